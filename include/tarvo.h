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
 * no pointer to them. Point arrays are point-major: x, y, z of point 0, then
 * of point 1, and so on (z vertical, positive upwards).
 *
 * Calls on an instance number that is not open print a warning and do
 * nothing, except tarvoSolve/tarvoSolveIndex, which end the process with exit
 * status 1, and the point count, which returns -1. All messages go to
 * standard output. Not thread-safe: call from one thread at a time.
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
 * with exit status 1.
 */
TARVO_EXPORT int tarvoInit(const char* inputFile, int n, const double* x0, double t0);

/*
 * Advances the instance from its last coupling time to t [s]. X holds the n
 * input values given to tarvoInit (positions [m] or poses of the coupled
 * points and bodies); F receives the output values of the coupled conditions
 * in the same order (forces [N], and moments [N m] for coupled bodies), room
 * for all of them provided by the caller. tPrev is the caller's previous
 * coupling time: at or past the midpoint of the last two coupling times the
 * call starts a new step, below it the last step is repeated from its saved
 * state. An instance that is not open is fatal (exit status 1).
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
 * Writes the probe point positions [m] into positions: 3 doubles per point,
 * point-major. n must equal the probe point count (fatal otherwise); warns
 * and does nothing if the instance is not open.
 */
TARVO_EXPORT void tarvoGetPositions(int n, double* positions);
TARVO_EXPORT void tarvoGetPositionsIndex(int n, double* positions, int index);

/*
 * Hands the fluid state at the n probe points at time t [s] to the instance:
 * velocity [m/s] and acceleration [m/s^2], 3 doubles per point, point-major;
 * density [kg/m^3], 1 double per point. n must equal the probe point count
 * (fatal otherwise); warns and does nothing if the instance is not open.
 */
TARVO_EXPORT void tarvoSetFlow(int n, const double* velocity, const double* acceleration,
                               const double* density, double t);
TARVO_EXPORT void tarvoSetFlowIndex(int n, const double* velocity, const double* acceleration,
                                    const double* density, double t, int index);

/* True if instance index is open (a negative index never is). */
TARVO_EXPORT bool globalTarvoTestIndex(int index);

#ifdef __cplusplus
}
#endif

#endif /* TARVO_H */
