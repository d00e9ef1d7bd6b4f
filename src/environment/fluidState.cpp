/*
 * Stores the fluid at a fixed set of probe points and lets an external flow overwrite its
 * velocity, acceleration and density in one call.
 */
#include "environment/fluidState.h"

#include <algorithm>
#include <cstdlib>
#include <iostream>

#include "io/globals.h"
#include "io/tarvoError.h"

fluidState::fluidState()
    : m_valuesSet(false), m_hasAcceleration(false), m_nPoints(0), m_dimensionNumber(3),
      m_time(0.0) {}

// The arrays get their final size here, so a wave model or setFluid can write into them without
// allocating.
fluidState::fluidState(int n, const globals& settings)
    : m_valuesSet(false), m_hasAcceleration(false), m_nPoints(n),
      m_dimensionNumber(settings.m_dimensionNumber), m_time(0.0),
      m_positions(std::size_t(settings.m_dimensionNumber) * n, 0.0),
      m_velocity(std::size_t(settings.m_dimensionNumber) * n, 0.0),
      m_acceleration(std::size_t(settings.m_dimensionNumber) * n, 0.0),
      m_density(n, settings.m_rhoWater) {}

void fluidState::setFluid(const double& t, int n, const double* u, const double* a,
                          const double* rho) {
    // The copies below write into arrays sized at construction, so a larger n would run past their
    // ends. The message goes to the console as well as into the exception.
    if (n != m_nPoints) {
        std::cout << "FATAL ERROR: There is a missmatch between number of probes and number of "
                     "fluid properties available."
                  << std::endl;
        std::cout << " Fluid size : " << n << "\n number of probes stored: " << m_nPoints
                  << std::endl;
        std::cout << "exiting." << std::endl;
        throw tarvoError("There is a missmatch between number of probes (" +
                         std::to_string(m_nPoints) + ") and number of fluid properties (" +
                         std::to_string(n) + ").");
    }
    // One block of n values per component: 10 probes in 3-D give 30 velocities but only 10
    // densities.
    const int nd = m_dimensionNumber * n;
    m_time = t;
    std::copy(u, u + nd, m_velocity.begin());
    std::copy(a, a + nd, m_acceleration.begin());
    std::copy(rho, rho + n, m_density.begin());
    m_valuesSet = true;
    m_hasAcceleration = true;
}
