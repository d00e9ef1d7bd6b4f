/* Uses the C interface from C through libtarvo.so: instance life cycle and
 * the answers for numbers that are not open. */
#define _POSIX_C_SOURCE 200809L
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include "tarvo.h"

/* Failed checks only add to this count, so the later checks and the removal of the temporary files
   still run; main turns a nonzero count into exit status 1. */
static int failures = 0;

static void check(int ok, const char* what) {
    if (!ok) {
        printf("FAILED: %s\n", what);
        ++failures;
    }
}

int main(void) {
    const char* base = getenv("TMPDIR");
    /* Each buffer is larger than the one its path is built from, so the suffix fits: input adds 7
       characters to dir (4096 to 4200), setup adds 10 to out (4200 to 4300). */
    char dir[4096];
    char input[4200];
    char out[4200];
    char setup[4300];
    FILE* file;
    int first;

    /* An unset or empty TMPDIR falls back to /tmp. mkdtemp then replaces the XXXXXX in dir itself,
       so the paths below must be built after it. */
    snprintf(dir, sizeof dir, "%s/tarvoCTest.XXXXXX", base && *base ? base : "/tmp");
    if (!mkdtemp(dir)) {
        printf("FAILED: cannot make a temporary directory\n");
        return 1;
    }
    snprintf(input, sizeof input, "%s/case.m", dir);
    snprintf(out, sizeof out, "%s/out", dir);
    snprintf(setup, sizeof setup, "%s/setup.txt", out);
    file = fopen(input, "w");
    if (!file) return 1;
    fprintf(file, "API.output = %s;\nAPI.reboot = no;\n", out);
    fclose(file);

    /* These checks must precede the first tarvoInit, which sets the process-wide flag. */
    check(!globalIsInitialised, "not initialised before the first instance");
    check(!globalTarvoTestIndex(0) && !globalTarvoTestIndex(-1), "nothing open at the start");
    check(tarvoGetNumberOfPointsIndex(3) == -1, "point count of a number never created");

    first = tarvoInit(input, 0, NULL, 0.0);
    check(first == 0, "first instance is 0");
    check(globalIsInitialised, "initialised after tarvoInit");
    check(globalTarvoTestIndex(0), "instance 0 open");
    check(tarvoGetNumberOfPoints() == 0, "an empty system has no probe points");
    /* Null arrays are accepted here because no points or coupled values are exchanged through
       them. */
    tarvoGetPositions(0, NULL);
    tarvoSetFlow(0, NULL, NULL, NULL, 0.0);
    check(tarvoSolveWithVelocities(NULL, NULL, NULL, 0.0, 0.1) == 0,
          "a step with velocities of an instance without coupled values");
    tarvoClose();
    check(!globalTarvoTestIndex(0), "instance 0 closed");
    check(tarvoSolveWithVelocitiesIndex(NULL, NULL, NULL, 0.1, 0.2, 0) == 1,
          "a step with velocities of a closed instance returns 1");
    check(tarvoGetNumberOfPoints() == -1, "point count of a closed instance");
    /* Closing instance 0 does not free its number, so the same input now gives 1. */
    check(tarvoInit(input, 0, NULL, 0.0) == 1, "numbers are not reused");
    tarvoCloseIndex(1);

    /* The status forms: a directory as input is an error that the caller survives. */
    {
        /* Starts at a value that is neither -1 nor a number in use, so the check below proves that
           the failed call wrote it. */
        int index = 5;
        char message[256];
        check(tarvoInitStatus(dir, 0, NULL, 0.0, &index) == TARVO_ERROR, "a directory is an error");
        check(index == -1, "no instance after an error");
        check(tarvoGetLastError(message, (int)sizeof message) > 0, "the message is kept");
        check(strstr(message, "is not a regular file but a directory") != NULL,
              "the message says what is wrong");
        /* The failed call used up no number: after 0 and 1 comes 2. */
        check(tarvoInitStatus(input, 0, NULL, 0.0, &index) == TARVO_OK && index == 2,
              "the next instance is created");
        check(tarvoCloseStatusIndex(index) == TARVO_OK, "closing an open instance");
        check(tarvoCloseStatusIndex(index) == TARVO_ERROR, "closing it again is an error");
    }

    /* rmdir removes only empty directories, so the contents go first. */
    remove(setup);
    rmdir(out);
    remove(input);
    rmdir(dir);
    printf("%s\n", failures ? "C interface test failed" : "C interface test passed");
    return failures ? 1 : 0;
}
