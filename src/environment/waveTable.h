#pragma once
// Tabulated kinematics of a long-crested sea. Velocity and acceleration depend
// on (s, z, t) only, s = x cos b + y sin b the distance along the direction of
// travel, so they are tabulated on a grid in (s, z) at time levels
// t_k = k dt_w and interpolated: 4-point Lagrange in s (uniform nodes) and in z
// (nodes fine at the still water level, spacing growing with depth), cubic
// Hermite in time with the time derivatives, which come from the same sums
// (d/dt of the velocity is the acceleration, of the acceleration one factor
// omega more).
//
// The grid is built in tiles of 16 x 8 cells (with the nodes of their stencils)
// when a point first needs one; a tile holds the values of one time level. Its
// content is a pure function of (level, tile): results do not depend on the
// order in which tiles were built, the number of threads evaluating, or where a
// run was restarted. At most four levels are kept; their tiles' memory is
// reused, so after the first levels nothing is allocated unless the lines reach
// new ground.
//
// A level is built without transcendental functions: per component
// C_j = A_j omega_j exp(i(phi_j - omega_j t_k)) once per level, exp(i k_j s_n)
// once per s-node, the depth profiles once per z-node; a node's values are a
// few multiply-adds per component.
//
// Error: the spacings follow from the tolerance tau relative to the rms of the
// velocity and of the acceleration at the still water level (sigma_u,
// sigma_a): a quarter of tau each for the s, z and time interpolation (their
// worst-case bounds summed over the components), and a quarter for the
// components left out where they have decayed below it (deep tiles sum fewer
// components). The error at any point is then at most tau sigma.
//
// Points under water below the grid's last node fall back to the direct sum
// (finite depth: more than a margin below the seabed); in deep water the grid
// ends where every component has decayed, and below it the kinematics are zero
// within the tolerance.
//
// evaluate may be called from several threads at once: tiles are read under a
// shared lock and built under an exclusive one.

#include <atomic>
#include <cmath>
#include <memory>
#include <shared_mutex>
#include <vector>

class waveTable {
public:
    /// One component: amplitude A (m), omega (rad/s), k (1/m), phase (rad), and
    /// its depth profile (deep: exp(k z); otherwise cosh, sinh of k (z + h) times
    /// profileScale = 1 / (2 sinh(k h)) applied to exp(k(z+h)) +- exp(-k(z+h))).
    struct wave {
        double amplitude, omega, k, phase;
        bool deep;
        double profileScale;
        /// Horizontal and vertical depth profiles at z (from the still water level)
        /// in water of depth `depth`.
        void profiles(double depth, double z, double& fh, double& fv) const {
            if (deep) {
                fh = fv = std::exp(k * z);
            } else {
                const double E = std::exp(k * (z + depth)), inverse = 1.0 / E;
                fh = (E + inverse) * profileScale;
                fv = (E - inverse) * profileScale;
            }
        }
    };

    /// Builds the grid for the components at water depth h (z measured from the
    /// still water level) and tolerance tau (relative, > 0).
    waveTable(const std::vector<wave>& components, double depth, double tolerance);

    /// Unramped horizontal (along the direction) and vertical velocity and
    /// acceleration at n points (x, y, z), s = x dirX + y dirY, z above the still
    /// water level `level` get zeros; points outside the grid get NaN in uh (the
    /// caller sums them directly). The outputs may alias nothing of the inputs.
    void evaluate(double t, int n, const double* x, const double* y, const double* z, double dirX,
                  double dirY, double level, double* uh, double* uz, double* ah, double* az);

    /// True when the table stands in for the sum (false for a sea of zero height).
    bool usable() const { return m_usable; }

    double m_tolerance;
    double m_ds;               // s spacing (m)
    double m_dt;               // time between levels (s)
    std::vector<double> m_z;   // z nodes from the top down (m, from the still water level)
    bool m_zeroBelow;          // below the last node every component has decayed
    double m_sigmaU, m_sigmaA; // rms velocity and acceleration at the still water level
    int m_nActiveSurface;      // components summed at the surface
    /// Points handed to the direct sum, and all points evaluated.
    std::atomic<long> m_fallbacks{0};
    std::atomic<long> m_points{0};

private:
    static constexpr int Bs = 16, Bz = 8;          // cells per tile
    static constexpr int Ns = Bs + 3, Nz = Bz + 3; // nodes per tile
    static constexpr int tileSize = Ns * Nz * 6;
    static constexpr int Nslots = 4;

    struct slot {
        long level = 0;
        bool valid = false;
        std::vector<double> c;      // 2 J: C_j (re, im)
        std::vector<double*> tiles; // (ix - m_ixMin) * m_nzTiles + iz
    };

    bool m_usable;
    int m_J;
    std::vector<double> m_k, m_omega, m_a, m_phase; // sorted by k
    std::vector<double> m_G;                        // per z-node, 6 J profile values
    std::vector<int> m_activeTile;                  // components summed in each z-tile
    std::vector<double> m_zDen;                     // per interval, 4 Lagrange denominators
    std::vector<int> m_zIndex;                      // first interval of each cell below the level
    double m_zIndexScale = 0.0;                     // cells per metre
    int m_nzTiles;
    int m_lastInterval;                        // last interval with a full stencil
    long m_ixMin, m_ixMax;                     // s-tile range of the slots' tile arrays
    std::vector<std::vector<double>> m_sNodes; // exp(i k s) per s-tile, 2 J Ns values
    slot m_slots[Nslots];
    std::vector<std::unique_ptr<double[]>> m_pool; // owns every tile buffer
    std::vector<double*> m_free;
    std::vector<double> m_work; // 2 J: one s-node's C_j exp(i k_j s)
    std::shared_timed_mutex m_mutex;

    int interval(double z) const;
    slot* find(long level);
    slot& acquire(long level);
    double* tile(const slot& sl, long ix, int iz) const;
    void growRange(long ix);
    const double* sNodes(long ix);
    void build(slot& sl, long ix, int iz);
    /// Values of one point from its tiles in both levels; false when a tile is missing.
    bool point(const slot& a, const slot& b, double tau, double s, double z, double* out) const;
    /// Makes sure the tiles of point (s, z) exist in both levels.
    void prepare(slot& a, slot& b, double s, double z);
};
