#pragma once
// Forward Euler: u <- u + dt L(u). First order; one stage block (the
// process-wide stage count is left as it is).

#include "time/timeStepScheme.h"

class eulerFwd : public timeStepScheme {
public:
    eulerFwd();
    explicit eulerFwd(reader& in);
    using timeStepScheme::solve;
    double solve(mooringSystem& system) override;

protected:
    void stages(mooringSystem& system, const double& t, const double& dt) override;
};
