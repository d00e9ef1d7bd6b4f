// Stand-alone driver: one simulation from the command line. The whole run
// happens while the driver object is constructed; destroying it finalises the
// result files.
#include "api/tarvo.h"

int main(int argc, const char** argv) {
    tarvo* run = new tarvo(argc, argv);
    delete run;
    return 0;
}
