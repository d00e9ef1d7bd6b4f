#pragma once
// Three-stage strong-stability-preserving Runge-Kutta method (third order) in
// Shu-Osher form, on two stage blocks: stage 0 keeps u(t), stage 1 the
// intermediate solutions.

#include "time/timeStepScheme.h"

class RK3 : public timeStepScheme {
public:
    RK3();
    explicit RK3(reader& in);
    using timeStepScheme::solve;
    double solve(mooringSystem& system) override;

    double m_alpha1;
    double m_alpha2;
    double m_alpha3;
    double m_beta1;
    double m_beta2;
    double m_beta3;

protected:
    void stages(mooringSystem& system, const double& t, const double& dt) override;
    bool stagesOnGroups() const override { return true; }
};
