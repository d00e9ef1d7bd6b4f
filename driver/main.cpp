// Stand-alone driver: one simulation from the command line. The whole run
// happens while the driver object is constructed; destroying it finalises the
// result files. A fatal error has printed its message when it reaches main;
// the process ends with the status it carries.
#include <cstring>
#include <exception>
#include <iostream>

#include "api/tarvo.h"
#include "io/stopSignal.h"
#include "io/tarvoError.h"

namespace {

void printUsage() {
    std::cout << "Usage: tarvo [-f INPUT] [-o RESULTS] [options]\n"
                 "\n"
                 "Simulates the mooring system described by the input file and writes the\n"
                 "results into a results directory (effective input setup.txt, time.dat and\n"
                 "one set of files per line and body).\n"
                 "\n"
                 "Options:\n"
                 "  -f INPUT                 input file (default: tarvoInput.m)\n"
                 "  -o RESULTS, -output RESULTS\n"
                 "                           results directory (default: the input file name\n"
                 "                           without its extension)\n"
                 "  -startState [DIR]        restart from the results in DIR (default: the\n"
                 "                           results directory itself)\n"
                 "  -addInput KEY VALUE ...  extra assignments that override the input file\n"
                 "  -startTime T, -time.start T\n"
                 "                           start time [s]\n"
                 "  -endTime T, -time.end T  end time [s]\n"
                 "  -j N                     threads that evaluate the lines (default: the\n"
                 "                           input key threads, else 1)\n"
                 "  -h, --help               show this text and exit\n"
                 "\n"
                 "Ctrl-C or SIGTERM ends the run after the current step with every result file\n"
                 "complete and prints the command that continues it (exit status 130, 143).\n"
                 "\n"
                 "Input keys: docs/input.md (installed under share/doc/tarvo); results in\n"
                 "Python: docs/python.md; many load cases: docs/scaling.md.\n"
              << std::endl;
}

} // namespace

int main(int argc, const char** argv) {
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "-h") == 0 || std::strcmp(argv[i], "--help") == 0) {
            printUsage();
            return 0;
        }
    }
    // Ctrl-C and SIGTERM end the run between two steps with its files complete.
    stopSignal::install();
    int stoppedBy = 0;
    try {
        tarvo run(argc, argv);
        run.finish();
        stoppedBy = run.stoppedBy();
    } catch (const tarvoError& error) {
        return error.status();
    } catch (const std::exception& error) {
        std::cout << "FATAL ERROR: " << error.what() << std::endl;
        return 1;
    }
    return stoppedBy != 0 ? 128 + stoppedBy : 0;
}
