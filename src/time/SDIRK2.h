#pragma once
// Two-stage, second-order, L-stable singly diagonally implicit Runge-Kutta
// method (gamma = 1 - 1/sqrt(2), stiffly accurate) over the whole staged state:
//
//   U1 = u0 + gamma h L(t + gamma h, U1)
//   U2 = u0 + (1 - gamma) h K1 + gamma h L(t + h, U2),   u(t + h) = U2,
//
// with h = dt / (each object's time scale) and K1 = (U1 - u0) / (gamma h). Each
// stage is solved by Newton's method on F(U) = U - base - gamma h L(U); L is the
// system's right-hand side, evaluated through stage block 1 as the explicit
// schemes evaluate theirs. The strain rate of every cable is the stage's own
// rate (U - base) / (gamma h) of its tangent block, so the internal damping is
// implicit as well.
//
// Newton matrix: I - gamma h dL/dU by finite differences, in unknowns ordered
// element by element (cable elements in mesh order, then every body as one
// group). Which groups couple is probed once, by perturbing each group alone
// (an element with its two neighbours, a line end with the bodies and lines of
// its vertex); groups that share no row are perturbed together, so a line costs
// 3 x (unknowns per element) evaluations per matrix. Where the couplings of the
// groups form chains (each group coupled to at most two others: lines end to end,
// a body between two lines or at either end of one), the groups are renumbered
// along them, the matrix is block tridiagonal and factorised by block LU, pivoting
// inside the blocks; otherwise (three or more lines at one vertex or body), and
// when a diagonal block of the block LU is singular, by a band LU with partial
// pivoting over the whole band. It is kept
// across steps while Newton converges, rebuilt at the current iterate when the
// observed convergence rate would not reach the tolerance in the iterations left,
// and rebuilt at the start of every coupled interval (so that a repeated coupling
// step starts from the same matrix and gives the same result). When Newton with the
// matrix in use converges slowly, the updates come from GMRES preconditioned by it
// (one right-hand side per iteration); the matrix is rebuilt only when these are slow
// too. Updates that raise the residual are halved (backtracking). Stage 1 starts
// from the rate of the last accepted step, stage 2 from the extrapolation of stage 1.
// A step that fails with a fresh matrix is taken as two half steps (at most 12
// halvings); the next step starts at the length the last one ended with and
// doubles it after a run of successful pieces. Since the strain
// rate of a stage is (U - base) / (gamma h), the matrix is kept as dL/dU and
// dL/d(strain rate), which give it for any step without new evaluations; on the
// shortest piece the best iterate is taken when its update is below 1e-3 of its
// block. The lines' slack switch and the seabed's contact switch are smoothed over
// small bands (time.smoothStrain, time.smoothDepth) so that Newton has derivatives.
//
// With time.tolerance > 0 the steps are error-controlled: the embedded first-order
// solution u0 + h K1 gives the estimate h gamma (K2 - K1), filtered through the
// Newton matrix; the controller divides each interval the time loop hands over.
//
// Lines with an adaptive mesh, a slope limiter or position integration are
// refused: each changes the unknowns inside an evaluation.

#include <cmath>
#include <string>
#include <vector>

#include "numerics/bandMatrix.h"
#include "numerics/blockTridiagonalMatrix.h"
#include "time/timeStepScheme.h"

class SDIRK2 : public timeStepScheme {
public:
    SDIRK2();
    explicit SDIRK2(reader& in);
    using timeStepScheme::solve;
    double solve(mooringSystem& system) override;

    const double m_gamma;
    /// "time.newtonTolerance": Newton stops when every update is below this
    /// fraction of the largest unknown of its block (position, tangent, momentum of
    /// a line; a body's state).
    double m_newtonTolerance = 1e-10;
    /// "time.newtonIterations": iterations allowed per stage.
    int m_maxIterations = 60;
    /// "time.smoothStrain": strain band over which the lines' slack switch is smoothed.
    double m_smoothStrain = 1e-5;
    /// "time.smoothDepth": penetration band [m] over which the seabed contact is smoothed.
    double m_smoothDepth = 1e-4;

    /// Counters over the run: Newton matrices built, Newton iterations, failed
    /// stage solves (each one halves a step), right-hand sides evaluated.
    long m_jacobians = 0;
    long m_iterations = 0;
    long m_failures = 0;
    long m_evaluations = 0;
    /// LU factorisations and their wall time; of them, those taken by the band LU
    /// because a diagonal block of the block LU was singular.
    long m_factorisations = 0;
    long m_bandFallbacks = 0;
    /// Largest error of the block LU's check on a known solution over the run.
    double m_worstCheck = 0.0;
    double m_factorSeconds = 0.0;
    /// Stage solves that stopped short of the tolerance (see newton) and their
    /// largest relative update.
    long m_stalled = 0;
    /// Newton updates halved because they increased the residual.
    long m_lineSearchCuts = 0;
    /// "time.tolerance", "time.absoluteTolerance": with a tolerance above 0 every step
    /// keeps its error estimate below tolerance x |u| + absoluteTolerance x (largest |u|
    /// of its block) for every unknown; 0: fixed steps of time.dt.
    double m_tolerance = 0.0;
    double m_absoluteTolerance = 0.0;
    /// Steps accepted (pieces of halved steps and controller steps included), rejected
    /// by the error estimate, and the shortest and longest accepted.
    long m_accepted = 0;
    long m_rejected = 0;
    double m_shortestStep = HUGE_VAL;
    double m_longestStep = 0.0;
    /// The step range in words, as the console and the run summary show it.
    std::string stepReport() const;
    double m_worstStalled = 0.0;
    /// Stage solves that went on by Krylov iterations, the iterations (one right-hand
    /// side each), and Krylov solves that stopped short of their forcing term.
    long m_krylovSolves = 0;
    long m_krylovIterations = 0;
    long m_krylovShort = 0;
    /// Newton matrices by the reason they were built (indices below).
    enum rebuildReason { atStart, afterSlowStage, afterFailure, atIterate };
    long m_rebuilds[4] = {0, 0, 0, 0};
    /// Take the block LU where the unknowns allow it (set before the first step; off,
    /// the band LU serves every system, for comparisons).
    bool m_allowBlockLU = true;
    /// The Newton matrix is factorised by the block LU (known after the first step).
    bool usesBlockLU() const { return m_blockStructure; }
    /// "time.krylovDimension": Krylov iterations allowed per Newton update before a
    /// new matrix is built (0: none, a new matrix whenever Newton converges slowly).
    int m_krylovDimension = 20;

protected:
    void stages(mooringSystem& system, const double& t, const double& dt) override;

private:
    /// Unknown maps, groups, coupling probe, colours and band widths (first step).
    void build(mooringSystem& system, double t);
    void refuseUnsupported(const mooringSystem& system) const;
    /// Groups renumbered along chains of couplings (see build); false when they stay.
    bool orderAlongPaths();
    /// m_runs from the unknown map.
    void copyRuns();
    /// m_rateOf from m_lagUnknown.
    void rateEntries();
    /// One step from m_u0 over dt; on success m_u0 holds the new state.
    bool step(mooringSystem& system, double t, double dt, bool lastResort);
    /// Newton on F(U) = U - base - c L(t, U) (c = gamma dt, per object divided by
    /// its time scale); U holds the guess and receives the solution. lastResort: the
    /// shortest piece of a step, which takes its best iterate when that is close.
    bool newton(mooringSystem& system, double t, double c, const std::vector<double>& base,
                std::vector<double>& U, bool lastResort);
    /// F = U - base - c L(t, U), with the stage strain rate of every line.
    void residual(mooringSystem& system, double t, double c, const std::vector<double>& base,
                  const std::vector<double>& U, std::vector<double>& F);
    /// Error-controlled steps over [t, t + dt]; returns the last one.
    double controlledSteps(mooringSystem& system, double t, double dt);
    /// Error norm of the step just solved (m_U from m_u0 with c = gamma h): 1 at the tolerance.
    double errorNorm(double c);
    /// The accepted state and its stage rate (of the last step's c) into the objects.
    void finishStep(mooringSystem& system, double c);
    /// The stage strain rates of U into m_lag.
    void closure(double c, const std::vector<double>& base, const std::vector<double>& U);
    /// L = L(t, U) with the lines' strain-rate sources set to lag.
    void evaluate(mooringSystem& system, double t, const std::vector<double>& U,
                  const std::vector<double>& lag, std::vector<double>& L);
    /// dL/dU and dL/d(strain rate) at U by coloured finite differences, then assemble(c).
    bool jacobian(mooringSystem& system, double t, double c, const std::vector<double>& base,
                  const std::vector<double>& U);
    /// The Newton matrix of c from the stored derivatives, factorised; false if singular.
    bool assemble(double c);
    /// The Newton matrix in use is that of c (to rounding).
    bool sameStep(double c) const;
    /// Root mean square of F relative to the block scales of m_normScale.
    double residualNorm(const std::vector<double>& F) const;
    /// Largest |U| of every block into m_blockScale.
    void blockScales(const std::vector<double>& U);
    /// Newton update delta of the residual F at U by GMRES, preconditioned by the
    /// factorised matrix; false when it stopped short of its forcing term.
    bool krylov(mooringSystem& system, double t, double c, const std::vector<double>& base,
                const std::vector<double>& U, const std::vector<double>& F,
                std::vector<double>& delta);
    /// Entry (i, j) of dL/dU or (rates) dL/d(strain rate); the rows of a group are
    /// contiguous from their first.
    double* derivative(bool rates, int i, int j);
    /// x = M^-1 x with the factors of the Newton matrix in use.
    void solveNewton(double* x) const;
    /// Finite-difference increment of unknown i.
    double increment(const std::vector<double>& U, int i) const;

    void gather(mooringSystem& system, int stage, bool derivatives, std::vector<double>& v) const;
    void scatter(mooringSystem& system, int stage, bool derivatives,
                 const std::vector<double>& v) const;

    bool m_built = false;
    int m_level = 0;                     // halving level of the last piece of the last fixed step
    int m_levelRun = 0;                  // pieces accepted in a row at that level
    long m_pieces = 0;                   // steps attempted (each solves two stages)
    double m_firstStep = 0.0;            // first controller step (time.dt)
    double m_h = 0.0;                    // next controller step
    double m_error = 0.0;                // error norm of the last step
    std::vector<double> m_est;           // its error estimate
    std::vector<double> m_Kprev, m_Knew; // stage-2 rate of the last accepted step, of this one
    bool m_refresh = true;               // build a new Newton matrix before the next solve
    int m_refreshReason = atStart;       // why (an index of m_rebuilds)
    double m_jacobianC = 0.0;            // gamma dt of the matrix in use
    int m_freshIterations = 0;           // iterations of the last solve with a fresh matrix
    long m_jacobianStep = -1;            // step count when the matrix was built
    int m_n = 0;
    std::vector<int> m_object; // staged object of each unknown
    std::vector<int> m_offset; // its entry in the object's stage block
    struct copyRun {
        int object, offset, first, length; // unknowns [first, first + length) of one object
    };
    std::vector<copyRun> m_runs; // the unknowns as runs of consecutive entries
    std::vector<double> m_invScale;
    std::vector<int> m_block; // convergence block of each unknown
    int m_nBlocks = 0;
    std::vector<int> m_groupStart;              // unknowns of group g: [start g, start g+1)
    std::vector<std::vector<int>> m_neighbours; // row groups that column group g reaches
    std::vector<std::vector<int>> m_colours;    // column groups perturbed together
    std::vector<int> m_colourWidth;             // largest group of each colour
    std::vector<double*> m_lagEntry;            // strain-rate source of each line ...
    std::vector<int> m_lagUnknown;              // ... and its tangent unknown
    bandMatrix m_matrix;                        // Newton matrix, factorised
    blockTridiagonalMatrix m_blockMatrix;       // the same by blocks, where they fit
    bool m_blockStructure = false;              // groups couple to their neighbours only
    bool m_onBlocks = false;                    // the factors in use are m_blockMatrix's
    bool m_blocksCovered = false;               // every block entry written by assemble
    bandMatrix m_dLdU;                          // dL/dU at a fixed strain rate
    bandMatrix m_dLdRate;                       // dL/d(strain-rate source), tangent columns only
    blockTridiagonalMatrix m_dLdUBlocks;        // the two by blocks, where they fit
    blockTridiagonalMatrix m_dLdRateBlocks;
    std::vector<int> m_rateOf; // strain-rate entry of each unknown, -1 if none
    std::vector<double> m_lag, m_lagp, m_lag0, m_L0, m_Lp, m_guess, m_best, m_before;
    std::vector<double> m_u0, m_base, m_U, m_F, m_Fp, m_Up, m_delta, m_L, m_K1;
    std::vector<double> m_blockScale, m_blockDelta, m_Uprev, m_normScale;
    std::vector<double> m_unknownScale; // m_normScale of the block of each unknown
    std::vector<double> m_eps;          // increments of the current colour
    std::vector<double> m_krylovV, m_krylovZ, m_krylovH, m_krylovG, m_krylovCos, m_krylovSin,
        m_krylovY; // Krylov basis and its Hessenberg matrix, sized once
};
