/*
 * Sets up a motion quadratic in time from a start value, an end value and a start velocity, all
 * reduced to the run's dimensions before the acceleration is solved for. The place functions apply
 * the same reduction to external points and rates.
 */
#include "bc/quadraticInterpolationBC.h"

#include "numerics/matrixOp.h"

quadraticInterpolationBC::quadraticInterpolationBC() : coupledMotionBC() {}

quadraticInterpolationBC::quadraticInterpolationBC(reader& r, const std::string& name)
    : coupledMotionBC(r, name) {
    resizeMotion(m_dim);
    m_startValue = readExactlyThree(r, name + ".startValue");
    std::vector<double> endValue = readExactlyThree(r, name + ".endValue");
    m_startVelocity = readExactlyThree(r, name + ".startVelocity");
    matrixOp::projectToDim(m_dim, m_startValue);
    matrixOp::projectToDim(m_dim, endValue);
    matrixOp::projectToDim(m_dim, m_startVelocity);
    m_acceleration.assign(m_dim, 0.0);

    const double D = m_endTime - m_startTime;
    for (int j = 0; j < m_dim; ++j) {
        // Solves end = start + velocity D + factor a D^2 for a. With start 0, end 10, velocity 1,
        // D 2 and factor 0.5, a = 8 / 2 = 4. Without a duration, the end value becomes the start.
        if (D != 0.0)
            m_acceleration[j] =
                (endValue[j] - m_startValue[j] - m_startVelocity[j] * D) / (m_quadFactor * D * D);
        else
            m_startValue[j] = endValue[j];
    }
}

void quadraticInterpolationBC::place(const double* external, double* out) {
    toDim(external, out);
}

void quadraticInterpolationBC::placeRates(const double*, const double* rates, double* out) {
    toDim(rates, out);
}

void quadraticInterpolationBC::setCoefficients(const double& t, const double* x) {
    // The location has d components; the reset works on three-component
    // points, so widen it through the dimension map first.
    double point[3];
    toThree(x, point);
    double placed[3];
    toDim(point, placed);
    restAtPlaced(t, placed);
}
