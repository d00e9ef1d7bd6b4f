/*
 * Block 0 keeps u(t) until the fourth stage overwrites it, so the closing combination uses only
 * later stages.
 */
#pragma once
// Five-stage fourth-order strong-stability-preserving Runge-Kutta method
// (Spiteri and Ruuth), on three stage blocks.

#include "time/timeStepScheme.h"

class RK45 : public timeStepScheme {
public:
    RK45();
    explicit RK45(reader& in);
    using timeStepScheme::solve;
    double solve(mooringSystem& system) override;

    double m_beta10;
    double m_beta21;
    double m_beta32;
    double m_beta43;
    double m_beta53;
    double m_beta54;
    // u(t) takes the remainder in stages two to four, here 1 - 0.5556 = 0.4444.
    double m_alpha21;
    double m_alpha32;
    double m_alpha43;
    double m_alpha52;
    double m_alpha53;
    double m_alpha54;

protected:
    void stages(mooringSystem& system, const double& t, const double& dt) override;
    bool stagesOnGroups() const override { return true; }

private:
    // Also sets the stage count to 3, so both constructors call it.
    void setCoefficients();
};
