#pragma once
// Damped pseudo-dynamic relaxation of a mooring system towards its discrete static
// equilibrium, at a fixed time (the conditions hold the ends where they are).
//
// Each pseudo step is one three-stage strong-stability-preserving Runge-Kutta step of
// the system's own right-hand side, taken with a fraction (at most 1) of the stable
// step, so that the loop is stable wherever the dynamics are. Damping is kinetic: the
// line momenta are set to zero whenever the kinetic energy of the lines falls, which
// removes the energy at its peaks without slowing the slow modes down; a viscous
// factor per pseudo step may be used instead.
//
// The residual is the largest modal value of the momentum derivative of any line
// (the unbalanced force per length), relative to the line's weight per length in
// air. The loop stops when it falls below the tolerance, and stops, restoring the
// state it started from, as soon as the state is not finite or the residual grows
// far beyond where it started. It also stops when the residual has not fallen by a
// tenth over 20 000 pseudo steps (stalled), keeping the state reached. In the loop the
// lines take the drag of the fluid on a line at rest: a steady current is a static load,
// and the drag of the pseudo motion would hold a line creeping downstream.
//
// Free bodies (solveBodies) are brought to balance by an outer secant iteration on their
// positions: with the lines relaxed and everything at rest, the net force on each body
// (weight, buoyancy, the line loads, the drag of a steady current) gives a step through
// an estimate of the lines' stiffness, which every step corrects (Broyden). A line's
// shape follows a moving end through the end's velocity, so each step is taken by
// driving the bodies at a constant velocity through the pseudo-time loop, the lines
// relaxing behind them. Orientations are kept.
//
// The implicit relaxation (settings::m_implicit) takes linearly implicit Euler pseudo
// steps of the lines with their momenta zero at the start of every step:
// (I - h J) dU = h L(U), J the Jacobian of the right-hand side by finite differences
// (banded element by element: an element couples to its two neighbours only). With a
// long step h this is Newton's method on the static equations; the mass term keeps the
// matrix regular where a slack or grounded part of a line has no stiffness. The step
// grows on every new best residual at rest and shrinks when a step is refused (residual
// above a hundred times the best), so a stiff chain on the seabed converges in tens of
// steps where the explicit loop needs thousands (its step is set by the axial waves, its
// slowest modes by the sag). Where the implicit steps do not converge (contact that flips
// at quadrature points near a sharp touchdown), the explicit loop takes over.

#include <functional>
#include <vector>

#include "numerics/bandMatrix.h"

class mooringSystem;

class staticRelaxation {
public:
    struct settings {
        double m_cfl = 0.1;         // fraction of the stable step, in (0, 1]
        int m_maxIter = 100;        // outer iterations
        int m_timeSteps = 100;      // pseudo steps per outer iteration
        double m_tolerance = 1e-3;  // residual at which the loop stops
        bool m_damp = true;         // damp the line momenta
        bool m_kinetic = true;      // kinetic damping (else the viscous factor)
        double m_relaxFactor = 0.9; // viscous factor per pseudo step
        double m_minGain = 1.0;     // an unconverged end state is kept only when the
                                    // residual fell by at least this factor
        bool m_fromStart = true;    // judge the end state against the start's residual
                                    // (off where the start's residual misleads: a
                                    // body out of balance)
        bool m_implicit = false;    // implicit pseudo steps (see above)
        int m_implicitSteps = 200;  // implicit pseudo steps at most
    };
    struct outcome {
        int m_iterations = 0; // outer iterations completed
        long m_steps = 0;     // pseudo steps taken
        double m_startResidual = 0.0;
        double m_residual = 0.0;     // residual of the final pseudo step
        double m_restResidual = 0.0; // residual of the final state at rest
        bool m_converged = false;
        bool m_diverged = false; // stopped: the start state was restored
        bool m_stalled = false;  // stopped: no progress over many pseudo steps
        bool m_rejected = false; // unconverged and not better by m_minGain: the start
                                 // state was restored
    };

    struct bodySettings {
        double m_tolerance = 1e-4; // net force on each body relative to the larger of
                                   // its weight and buoyancy
        int m_maxIter = 50;        // secant steps
        // Continuation over the switches of the seabed contact and the slack lines: the
        // first stage smooths them over these bands, every further stage over a tenth of
        // the last, the final stage not at all (the models as the dynamics use them).
        double m_smoothDepth = 0.02;     // penetration band of the first stage, m
        double m_smoothStrain = 1e-5;    // strain band of the first stage
        int m_smoothStages = 0;          // smoothed stages before the final one (0: none)
        bool m_measureStiffness = false; // the lines' stiffness at the bodies measured
                                         // (else the chord estimate only)
    };
    struct bodyOutcome {
        int m_iterations = 0; // secant steps taken
        long m_steps = 0;     // pseudo steps taken
        double m_startResidual = 0.0;
        double m_residual = 0.0;     // worst body residual of the final state at rest
        double m_lineResidual = 0.0; // line residual of the final state at rest
        bool m_converged = false;
        bool m_stalled = false;
        outcome m_lines;              // outcome of the last line relaxation
        std::vector<double> m_forces; // net force on every free body, 3 each, N
        std::vector<int> m_bodies;    // positions in the body list of the free bodies
        int m_stages = 1;             // stages run, the final unsmoothed one included
    };

    explicit staticRelaxation(mooringSystem& system);

    /// Right-hand side at t and its residual (see above); leaves the derivatives in
    /// derivative stage 0.
    double residual(double t);
    /// Runs the loop at time t [s]; reapply (may be empty) is called after every outer
    /// iteration. The line momenta are zero afterwards when s.m_damp is set.
    outcome run(double t, const settings& s, const std::function<void()>& reapply);

    /// Moves the free bodies (those without a condition at any of their vertices) until
    /// the net force on each is below b.m_tolerance, relaxing the lines with s at every
    /// trial position. Body velocities are zero afterwards; the state reached is kept.
    bodyOutcome solveBodies(double t, const settings& s, const bodySettings& b);

    /// True when the implicit relaxation can run on this system: fixed meshes, no slope
    /// limiter, no integrated positions (each changes the unknowns inside an evaluation).
    bool implicitPossible() const;
    /// Relaxes the lines only, the bodies held where they are (run with the bodies
    /// left out of the pseudo-time update).
    outcome relaxLines(double t, const settings& s);

private:
    /// One stage of solveBodies: the secant iteration with the models as they are set.
    bodyOutcome solveBodiesStage(double t, const settings& s, const bodySettings& b);
    /// Implicit relaxation of the lines at time t to s.m_tolerance (residual at rest).
    outcome runImplicit(double t, const settings& s);
    /// runImplicit; where it does not converge, the explicit loop from the same state.
    outcome implicitOrExplicit(double t, const settings& s);
    /// Jacobian of the momentum-free right-hand side of every line into m_bands (I - h J
    /// once assembled); false when an evaluation is not finite.
    bool lineJacobians(double t);
    /// Net force on every listed body (3 each, world frame, N) from the last right-hand
    /// side; returns the worst residual relative to the body's scale.
    double bodyForces(const std::vector<int>& bodies, std::vector<double>& F);
    /// Velocities of the free bodies: factor times m_drive (world frame), rotation none.
    void setBodyVelocities(double factor);
    /// Estimated stiffness of the lines at the free bodies (3n x 3n, N/m).
    void lineStiffness(std::vector<double>& K);
    double lineResidual() const;
    double kineticEnergy() const;
    void scaleMomenta(double factor);
    bool stateFinite() const;
    void save(std::vector<std::vector<double>>& to) const;
    void restore(const std::vector<std::vector<double>>& from);

    mooringSystem& m_system;
    std::vector<std::vector<double>> m_base;
    std::vector<int> m_freeBodies; // positions in the body list (solveBodies only)
    std::vector<double> m_drive;   // velocity of every driven body, 3 each, m/s
    long m_driveSteps = 0;         // pseudo steps the bodies are still driven

    // Implicit relaxation: per line the offsets of its unknowns element by element, the
    // first unknown of every element, the Jacobian (dense rows within the band).
    struct lineSystem {
        std::vector<int> m_offset;
        std::vector<int> m_elementStart; // one more than elements
        int m_band = 0;                  // half bandwidth
        std::vector<double> m_J;         // n x (2 band + 1), row i column j at i*w+j-i+band
        std::vector<double> m_rhs;       // right-hand side of the state, then the step
    };
    std::vector<lineSystem> m_lines;
    bandMatrix m_factor; // I - h J of one line at a time
};
