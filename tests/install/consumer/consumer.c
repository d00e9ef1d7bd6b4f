/* Links the installed libtarvo.so and asks for the point count of an
 * instance that does not exist: the library must answer -1 (and warn). With
 * an input file as first argument it also creates an instance, prints its
 * point count and closes it. */
#include <stdio.h>

#include <tarvo.h>

int main(int argc, char** argv) {
    int points;
    if (tarvoGetNumberOfPointsIndex(-1) != -1 || globalTarvoTestIndex(-1)) {
        printf("consumer: unexpected answer for instance -1\n");
        return 1;
    }
    if (argc > 1) {
        if (tarvoInit(argv[1], 0, NULL, 0.0) != 0) return 1;
        points = tarvoGetNumberOfPoints();
        printf("consumer: instance 0 has %d probe points\n", points);
        tarvoClose();
        if (points < 0) return 1;
    }
    printf("consumer: ok\n");
    return 0;
}
