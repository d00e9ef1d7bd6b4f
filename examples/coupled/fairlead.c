/* Coupling from C: moves the fairlead of fairlead.m (condition bc2, an
 * "externalPoint") through the C interface of libtarvo.so, as an iterating
 * hydrodynamics solver would.
 *
 * The fairlead surges as x = 320 + 5 (1 - cos(2 pi 0.1 t)) m: a sinusoidal
 * motion of 5 m amplitude that starts at rest at the listed fairlead
 * position. Every coupling step of 0.1 s hands its position to tarvo and
 * takes back the force that the fairlead exerts on the line (the end force
 * of the line, pointing out of it; see tarvo.h). Every REPEAT-th step is
 * first solved with a predicted position and then solved again with the
 * corrected one, passing the same previous time: tarvo restores the state of
 * the step's start, so the force of the correction depends on the corrected
 * position only and the history equals that of a run without repeats. The
 * force is printed once per second; the results go to ./fairleadResults.
 *
 *     coupled_fairlead_c [INPUT] [END_TIME] [REPEAT]
 *
 * INPUT defaults to fairlead.m, END_TIME to 20 s, REPEAT to 3 (0: never).
 */
#include <math.h>
#include <stdio.h>
#include <stdlib.h>

#include "tarvo.h"

static const double pi = 3.14159265358979323846;

/* Fairlead position [m] at time t [s]. */
static void fairlead(double t, double x[3]) {
    x[0] = 320.0 + 5.0 * (1.0 - cos(2.0 * pi * 0.1 * t));
    x[1] = 0.0;
    x[2] = -10.0;
}

int main(int argc, char** argv) {
    const char* input = argc > 1 ? argv[1] : "fairlead.m";
    const double end = argc > 2 ? atof(argv[2]) : 20.0;
    const int repeat = argc > 3 ? atoi(argv[3]) : 3;
    const double dt = 0.1;
    const int steps = (int)floor(end / dt + 0.5);
    double x[3], last[3], guess[3], force[3] = {0.0, 0.0, 0.0};
    double t, tPrev = 0.0;
    int instance, step, j;

    fairlead(0.0, x);
    instance = tarvoInit(input, 3, x, 0.0);
    printf("%8s%11s%11s%11s%11s\n", "t [s]", "Fx [kN]", "Fy [kN]", "Fz [kN]", "|F| [kN]");
    for (step = 1; step <= steps; ++step) {
        t = step * dt;
        for (j = 0; j < 3; ++j)
            last[j] = x[j];
        fairlead(t, x);
        if (repeat > 0 && step % repeat == 0) {
            /* Predictor: the fairlead where it was; the force is discarded. */
            for (j = 0; j < 3; ++j)
                guess[j] = last[j];
            tarvoSolveIndex(guess, force, tPrev, t, instance);
        }
        /* The step itself, or its correction with the same previous time. */
        tarvoSolveIndex(x, force, tPrev, t, instance);
        tPrev = t;
        if (step % 10 == 0 || step == steps)
            printf("%8.2f%11.3f%11.3f%11.3f%11.3f\n", t, force[0] / 1e3, force[1] / 1e3,
                   force[2] / 1e3,
                   sqrt(force[0] * force[0] + force[1] * force[1] + force[2] * force[2]) / 1e3);
    }
    tarvoCloseIndex(instance);
    return 0;
}
