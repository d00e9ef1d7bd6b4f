#include "io/stopSignal.h"

#include <csignal>

namespace {

// Set by the handler, read by the time loop; a plain flag of this type is all
// that a signal handler may touch.
volatile std::sig_atomic_t g_received = 0;

extern "C" void noteSignal(int signal) {
    g_received = signal;
}

} // namespace

void stopSignal::install() {
    struct sigaction action {};
    action.sa_handler = noteSignal;
    sigemptyset(&action.sa_mask);
    // Writes interrupted by the signal go on (a failed write would stop the run as
    // a lost record); the handler is used once, a second signal ends the process.
    action.sa_flags = SA_RESTART | SA_RESETHAND;
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
}

int stopSignal::received() {
    return g_received;
}

void stopSignal::clear() {
    g_received = 0;
}
