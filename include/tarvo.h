/*
 * tarvo: mooring-line dynamics for coupled hydrodynamic solvers.
 *
 * The C interface of libtarvo.so. A caller creates numbered instances from
 * input files, advances each between its coupling times and closes it.
 * Every function acting on an instance comes in two forms: the form ending
 * in "Index" takes the instance number as its last argument, the plain form
 * acts on instance 0.
 *
 * Units are SI (m, kg, s, N). All arrays are plain arrays of double owned by
 * the caller; the library copies from and into them during the call and keeps
 * no pointer to them. An array may be NULL only when no value goes through it
 * (a NULL array that should hold values is fatal). Point arrays are
 * point-major: x, y, z of point 0, then of point 1, and so on (z vertical,
 * positive upwards).
 *
 * Calls on an instance number that is not open print a warning and do
 * nothing, except tarvoSolve/tarvoSolveIndex, which end the process with exit
 * status 1, and the point count, which returns -1. All messages go to
 * standard output.
 *
 * Errors. The calls above end the process (exit status 1) on an input error,
 * a count that does not match or a run that fails. Each of them except the
 * point count also has a form that returns a status instead (see "Calls that
 * return a status" below): TARVO_OK, or TARVO_ERROR with the message kept for
 * tarvoGetLastError. After an error the instance concerned is closed and its
 * result files are finalised; other instances go on.
 *
 * Threads. The registry of instances is guarded by a lock: creating, looking
 * up and closing instances may happen on different threads, and a long call on
 * one instance does not hold up the calls on another. Each instance is used by
 * one thread at a time. What instances still share is listed under
 * "Process-wide settings" below; while anything is shared there, instances are
 * advanced one after the other.
 *
 * Coupled conditions. The input file names them in "API.bcNames"; they take
 * part in the exchange in the order in which their "bc" keys stand in the
 * input file (the system order), not in the order of the names. Per coupling
 * time each condition takes and returns:
 *
 *   "externalPoint"      in:  3 values, the attachment point x, y, z [m]
 *                             (the vertex's listed location at the start);
 *                        out: 3 values, the force the attachment exerts ON
 *                             THE LINES, Fx, Fy, Fz [N]: the sum of the end
 *                             forces of the cables at that vertex, pointing
 *                             out of the cables (for a line hanging from a
 *                             fairlead, upwards).
 *   "externalRigidBody"  in:  6 values, the body's reference point x, y, z
 *                             [m], then roll, pitch, yaw [rad] (the body
 *                             turned by yaw about z, then by pitch about its
 *                             new y axis, then by roll about its new x axis);
 *                        out: 6 values, the load the lines exert ON THE
 *                             BODY about its reference point, world axes,
 *                             INTERLEAVED as Fx, Mx, Fy, My, Fz, Mz [N, N m]
 *                             (for lines hanging from the body, Fz < 0).
 *
 * So for the same attachment the two kinds return forces of opposite sign:
 * an "externalPoint" reports the reaction on the lines, an
 * "externalRigidBody" the load on the body.
 *
 * Instances and threads. Each instance has its own physical settings
 * (dimensionNumber, gravity, waterDensity, airDensity, waterLevel), output
 * format and time-scheme stages, so instances of different inputs run side by
 * side and may be advanced in any order. One thread per instance: each
 * instance may be stepped on a thread of its own, but never from two threads
 * at once; create and close instances from one thread.
 */
#ifndef TARVO_H
#define TARVO_H

#ifndef __cplusplus
#include <stdbool.h>
#endif

#if defined(__GNUC__)
#define TARVO_EXPORT __attribute__((visibility("default")))
#else
#define TARVO_EXPORT
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* True once any instance was initialised; never read by the library. */
TARVO_EXPORT extern bool globalIsInitialised;

/*
 * Creates an instance from the input file inputFile and returns its number
 * (0, 1, 2, ... in creation order; numbers are never reused). n is the number
 * of external input values (the degrees of freedom of all coupled conditions,
 * condition after condition in system order), x0 their n initial values (may
 * be NULL when n is 0), t0 the start time [s]. Input errors end the process
 * with exit status 1 (tarvoInitStatus returns them instead).
 */
TARVO_EXPORT int tarvoInit(const char* inputFile, int n, const double* x0, double t0);

/*
 * Advances the instance to the coupling time t [s]. X holds the n input
 * values given to tarvoInit (positions [m] or poses of the coupled points and
 * bodies, see above); F receives the output values of the coupled conditions
 * in the same order (3 per point, 6 per body), room for all of them provided
 * by the caller.
 *
 * With t0 <= t1 <= t2 = t the last three coupling times and b the stagger
 * fraction "API.staggerTimeFraction" (default 0), the call advances the lines
 * over [b t0 + (1 - b) t1, (1 - b) t2 + b t1] (with b = 0: from the previous
 * coupling time to t) while each coupled point moves along a quadratic in time
 * that starts where the last interval ended, with the velocity of the
 * quadratic through the three latest points, and passes through X at t. F
 * belongs to the end of that interval, (1 - b) t + b t1. The values returned
 * are also written to "APIoutput.dat" of the results directory.
 *
 * tPrev is the caller's previous coupling time. At or past the midpoint of the
 * last two coupling times the call is a new step: the state reached by the
 * last call is saved. Below the midpoint (or not a number) the call repeats
 * the last step: the state saved at its start is restored first, so F depends
 * only on the latest X (iterating solvers pass the same tPrev again). An
 * instance that is not open is fatal (exit status 1).
 */
TARVO_EXPORT void tarvoSolve(const double* X, double* F, double tPrev, double t);
TARVO_EXPORT void tarvoSolveIndex(const double* X, double* F, double tPrev, double t, int index);

/* Closes the instance and finalises its result files; warns if not open. */
TARVO_EXPORT void tarvoClose(void);
TARVO_EXPORT void tarvoCloseIndex(int index);

/*
 * Number of probe points (cable quadrature points, then rigid-body probe
 * points), or -1 with a warning if the instance is not open.
 */
TARVO_EXPORT int tarvoGetNumberOfPoints(void);
TARVO_EXPORT int tarvoGetNumberOfPointsIndex(int index);

/*
 * Writes the probe point positions [m] of the current state into positions:
 * 3 doubles per point, point-major; first the quadrature points of every cable
 * (cables in input order, each from its start vertex to its end vertex), then
 * the probe points of every rigid body. n must equal the probe point count
 * (fatal otherwise); warns and does nothing if the instance is not open.
 */
TARVO_EXPORT void tarvoGetPositions(int n, double* positions);
TARVO_EXPORT void tarvoGetPositionsIndex(int n, double* positions, int index);

/*
 * Hands the fluid state at the n probe points at time t [s] to the instance,
 * in the point order of tarvoGetPositions: velocity [m/s] and acceleration
 * [m/s^2], 3 doubles per point, point-major; density [kg/m^3], 1 double per
 * point. Velocity and acceleration hold for the following calls until set
 * again, unless the input has a wave model (which writes its own at every
 * evaluation); the density is set again at every evaluation from the point's
 * height (water or air density, by the water level). n must equal the probe
 * point count (fatal otherwise); warns and does nothing if the instance is
 * not open. Only three-dimensional runs use them (others warn).
 */
TARVO_EXPORT void tarvoSetFlow(int n, const double* velocity, const double* acceleration,
                               const double* density, double t);
TARVO_EXPORT void tarvoSetFlowIndex(int n, const double* velocity, const double* acceleration,
                                    const double* density, double t, int index);

/* ---- Calls that return a status ----
 *
 * Each returns TARVO_OK (0) on success. On an error it returns TARVO_ERROR
 * (1): the message, as printed on standard output, is kept for
 * tarvoGetLastError, and the instance (if it was open) is closed with its
 * result files finalised, as tarvoCloseIndex does; a later call on it is an
 * error. The process and the other instances go on.
 */
#define TARVO_OK 0
#define TARVO_ERROR 1

/*
 * As tarvoInit. On success *index (if not NULL) receives the instance number;
 * on an error it is -1 and no instance is created. An input file that is no
 * regular file (a directory, for example), a count n that does not match the
 * coupled conditions of the input, a start time or an entry of x0 that is not
 * finite are errors, as is every input error of the model.
 */
TARVO_EXPORT int tarvoInitStatus(const char* inputFile, int n, const double* x0, double t0,
                                 int* index);

/*
 * As tarvoSolve. Errors: an instance that is not open, a NULL array, an entry
 * of X that is not finite (refused before the lines see it), a coupling
 * time t that does not lie after the previous one (of the step repeated, for
 * a repeated step), and a failure of the run (a blow-up of the state, a result
 * file that cannot be written). After an error F holds no valid values.
 */
TARVO_EXPORT int tarvoSolveStatus(const double* X, double* F, double tPrev, double t);
TARVO_EXPORT int tarvoSolveStatusIndex(const double* X, double* F, double tPrev, double t,
                                       int index);

/* As tarvoClose; an instance that is not open is an error (no warning). */
TARVO_EXPORT int tarvoCloseStatus(void);
TARVO_EXPORT int tarvoCloseStatusIndex(int index);

/* As tarvoGetPositions and tarvoSetFlow; an instance that is not open, a
 * count n that differs from the probe point count, and flow values that are
 * not finite or a negative density are errors. */
TARVO_EXPORT int tarvoGetPositionsStatus(int n, double* positions);
TARVO_EXPORT int tarvoGetPositionsStatusIndex(int n, double* positions, int index);
TARVO_EXPORT int tarvoSetFlowStatus(int n, const double* velocity, const double* acceleration,
                                    const double* density, double t);
TARVO_EXPORT int tarvoSetFlowStatusIndex(int n, const double* velocity, const double* acceleration,
                                         const double* density, double t, int index);

/*
 * The message of the latest call of the calling thread that returned
 * TARVO_ERROR (empty if none did; a successful call leaves it as it is).
 * Copies at most size - 1 characters and a terminating zero into buffer
 * (nothing if buffer is NULL or size <= 0) and returns the full length of the
 * message, so a caller may ask with size 0 first.
 */
TARVO_EXPORT int tarvoGetLastError(char* buffer, int size);

/* ---- end of the calls that return a status ---- */

/* True if instance index is open (a negative index never is). */
TARVO_EXPORT bool globalTarvoTestIndex(int index);

/*
 * Coupling with host velocities. The calls below return a status as the calls
 * above do: TARVO_OK, or TARVO_ERROR with the message kept for
 * tarvoGetLastError and the instance closed with its files finalised.
 *
 * tarvoSolveWithVelocities(Index) is tarvoSolve(Index) with the rates V of
 * the n input values X as well (same layout): per "externalPoint" the
 * velocity of the attachment point vx, vy, vz [m/s]; per "externalRigidBody"
 * the rates of its pose, the velocity of the reference point [m/s] and the
 * roll, pitch and yaw rates [rad/s]. Each coupled point (each vertex of a
 * coupled body) then moves along the cubic Hermite through value and
 * velocity at the coupling times, so that the motion inside an interval
 * matches both. A fresh instance starts at rest at X0. Calls of
 * tarvoSolve(Index) and of these may be mixed: a call without velocities
 * moves the points as tarvoSolve does, and the Hermite is used again once the
 * latest coupling times (all three with a stagger fraction, the newest two
 * without) came with velocities; after a restart this takes that many calls.
 * Repeated steps (tPrev) work as for tarvoSolve. The errors are those of
 * tarvoSolveStatusIndex (V is checked as X is).
 */
TARVO_EXPORT int tarvoSolveWithVelocities(const double* X, const double* V, double* F, double tPrev,
                                          double t);
TARVO_EXPORT int tarvoSolveWithVelocitiesIndex(const double* X, const double* V, double* F,
                                               double tPrev, double t, int index);

#ifdef __cplusplus
}
#endif

#endif /* TARVO_H */
