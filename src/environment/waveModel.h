#pragma once
// Fluid kinematics at probe points. The base model has no waves: it chooses
// water or air density by the still water level and, when a current or wind is
// given, sets the uniform current below and the uniform wind above the still
// water level. The velocities of an external flow are left alone, so that it
// stays in effect. Derived models (regularWave) add wave kinematics to the
// current and wind.
//
// Arrays of d*n values are component-major (component c of point i at c*n + i,
// the last component vertical, up); densities hold n values. This holds for
// the fluid states of cables and bodies alike.

#include <memory>
#include <vector>

class globals;
class reader;
class fluidState;

class waveModel {
public:
    /// Still water under the settings at load, depth from the still water level down
    /// to a ground at -1e6.
    waveModel();
    /// Reads "wave.depth" (default: still water level - "ground.level"),
    /// "wave.current.amplitude" and "wave.wind.amplitude" (d values each); keeps the
    /// reader's settings.
    explicit waveModel(reader& input);
    virtual ~waveModel();

    /// Fills the densities of one object's fluid state for time t from its positions,
    /// and its velocities (current, wind) when either is given and no external flow
    /// has set them.
    virtual void evaluate(const double& t, fluidState& fluid);
    /// Densities by elevation, velocities the current below and the wind above the
    /// still water level (zero without them), accelerations zero; d*n, d*n, d*n, n values.
    virtual void evaluate(const double& t, int n, const double* positions, double* velocity,
                          double* acceleration, double* density);
    /// Surface elevation above the still water level at n horizontal positions (zeros here).
    virtual void eta(const double& t, int n, const double* x, const double* y, double* out);
    /// Adds the current at time t and elevation z to one point's velocity whose
    /// components lie stride apart: its depth profile ("current.profile") times its
    /// start ramp ("current.rampTime").
    virtual void addCurrentToPoint(double t, int stride, const double& z, double* u);
    /// The current's start ramp at time t (1 without one): computed once per
    /// evaluation of many points and handed to addCurrent.
    double currentRamp(double t) const;
    /// Adds r times the current's profile at elevation z to one point's velocity.
    void addCurrent(double r, int stride, double z, double* u) const;
    /// Adds the wind to one point's velocity whose components lie stride apart.
    virtual void addWindToPoint(int stride, const double& z, double* u);
    /// Writes the model's parameters on the console.
    virtual void print();

    /// Wave number k of the linear dispersion relation omega^2 = g k tanh(k h) at
    /// depth h (h <= 0 or infinite: deep water, k = omega^2 / g).
    static double waveNumber(double omega, double depth, double g);
    /// The start ramp of the waves at time t: r = (1 - cos(pi t / T)) / 2 for t in
    /// [0, T] ("wave.rampTime" T; 1 after it and without one) and its rate dr/dt,
    /// so that ramped kinematics r u have the acceleration r a + dr u. r and dr are
    /// continuous (the ramp is C1): no impulsive start.
    void ramp(double t, double& r, double& dr) const;
    /// The same ramp over time T (none for T <= 0).
    static void ramp(double T, double t, double& r, double& dr);

    /// Hands an external flow to the objects' fluid states. u and a hold 3 values
    /// per point (point-major), rho one per point, for all objects in order, object j
    /// with counts[j] points. Each block is transposed to component-major before
    /// fluidState::setFluid. Outside dimension d = 3 only a warning is printed.
    /// work holds the transposed blocks (grown when too small), so that repeated calls
    /// allocate nothing.
    static void distributeExternalFlow(const double& t, int d,
                                       const std::vector<fluidState*>& states,
                                       const std::vector<int>& counts, const double* u,
                                       const double* a, const double* rho,
                                       std::vector<double>& work);

    double m_depth;
    std::vector<double> m_current;
    std::vector<double> m_wind;
    bool m_isActive;
    bool m_hasCurrent;
    bool m_hasWind;
    double m_rampTime;
    /// Current profile: uniform (m_current everywhere below the level), a power law
    /// m_current ((z - bed) / depth)^m_currentExponent, or a table of depths below
    /// the level (ascending) and horizontal velocities (x, y) interpolated linearly.
    enum class currentProfile { uniform, powerLaw, table };
    currentProfile m_currentProfile;
    double m_currentExponent;
    double m_currentDepth;
    std::vector<double> m_currentTableDepth;
    std::vector<double> m_currentTableU;
    std::vector<double> m_currentTableV;
    double m_currentRampTime;
    /// x to the power m_currentExponent for x in [0, 1], without pow: x = m 2^e
    /// (frexp), m^a from cubic Hermite pieces between exact values on [1/2, 1]
    /// (relative error about 1e-15) and 2^(e a) from a table.
    double powerProfile(double x) const;
    /// The settings of the instance the model belongs to.
    std::shared_ptr<const globals> m_globals;

protected:
    /// Cubic coefficients of m^a on the pieces of [1/2, 1], and 2^(e a) for
    /// e = 1, 0, -1, ... (filled for a power law with an exponent other than 1).
    std::vector<double> m_powerPieces;
    std::vector<double> m_powerOfTwo;
    void buildPowerProfile();
    /// Reads the current's profile and ramp ("current.*").
    void readCurrentProfile(reader& input);
    /// Water density at or below the still water level, air density above.
    void densitiesByElevation(int n, const double* positions, double* density) const;
};
