#pragma once
// Everything outside the lines that loads them: gravity and buoyancy, seabed
// contact (m_ground) and the fluid motion of the wave model (m_waves), which
// feeds drag and fluid inertia. The environment owns both models.
//
// Forces are computed in physical units (N/m) at a cable's quadrature points,
// d*n values component-major (component c of point i at c*n + i, the last
// component vertical, up); the caller converts them to the cable's units.

#include <memory>

class globals;
class reader;
class cable;
class groundModel;
class waveModel;

class environment {
public:
    /// No wave model and no ground model yet; the settings at load.
    environment();
    /// set(input).
    explicit environment(reader& input);
    ~environment();

    environment(const environment&) = delete;
    environment& operator=(const environment&) = delete;

    /// Keeps the reader's settings, reads "ground.level", then creates the ground model
    /// and the wave model.
    void set(reader& input);

    /// A new ground model from "ground.type": none given or
    /// d = 1 gives the contact-free base model; an unknown name is fatal.
    static std::unique_ptr<groundModel> groundFactory(reader& input);

    /// force (d*n, N/m) = external force per unit length at the cable's quadrature points
    /// at time t: weight and buoyancy, seabed contact, drag and fluid inertia. Fills the
    /// cable's fluid state. The point positions and the line velocity come from m_nodal,
    /// so getStrain must have run for this stage. work is scratch of (d + 1)*n values (the line's
    /// velocities, then the seabed's averaging) and must not be one of the cable's own
    /// work arrays (its drag uses them).
    void evaluate(double t, cable* line, double* force, double* work);

    double m_groundLevel;
    /// Set while the static loop runs: line drag from the fluid velocity alone (the
    /// steady load on a line at rest), not from the velocity relative to the line.
    bool m_staticLoads = false;
    std::unique_ptr<waveModel> m_waves;
    std::unique_ptr<groundModel> m_ground;
    /// The settings of the instance the environment belongs to.
    std::shared_ptr<const globals> m_globals;
};
