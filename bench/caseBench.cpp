// bench_case: one stand-alone run, with the command line of the tarvo driver
// (-f INPUT -o RESULTS -addInput KEY VALUE ...), timed in its parts. It does
// what the driver does (scheme first, then the system, the start state, the
// first record, the time loop, closing and cleaning the result files) and
// prints, as "key = value" lines after the run's own output:
//   start_s        wall time of the start state (mooringSystem::setStartState)
//   loop_s         wall time of the time loop (the scheme's solve, output included)
//   loop_cpu_s     CPU time of the same (this thread)
//   steps          time steps taken; evaluations: right-hand sides (steps x those
//                  per step; SDIRK2 counts its Newton and Krylov evaluations)
//   peak_rss_kb    peak resident memory of the process (VmHWM)
//   alloc_*        heap allocations (global operator new, counted) during set-up,
//                  the first step, and every later step of the loop together.
// Exits with status 1 when a step after the first allocated, and with the run's
// status when the run stops on an error (its message printed, as by the driver).
#include <sys/resource.h>

#include <time.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <string>

#include "allocationCounter.h"
#include "io/reader.h"
#include "io/tarvoError.h"
#include "system/mooringSystem.h"
#include "time/AB3.h"
#include "time/RK3.h"
#include "time/RK45.h"
#include "time/SDIRK2.h"
#include "time/eulerFwd.h"
#include "time/timeStepSchemeFactory.h"

namespace {

using clockType = std::chrono::steady_clock;

double seconds(clockType::time_point a, clockType::time_point b) {
    return std::chrono::duration<double>(b - a).count();
}

// Peak resident memory of this process [kB]: VmHWM of /proc/self/status, which
// starts anew with the program (getrusage's maximum is carried over from the
// process that forked this one, such as a Python driver); getrusage without /proc.
long peakResidentKb() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.compare(0, 6, "VmHWM:") == 0) return std::atol(line.c_str() + 6);
    rusage usage;
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

// CPU time of the calling thread [s]: less disturbed than wall time on a busy machine.
double cpuSeconds() {
    timespec now;
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) + 1e-9 * double(now.tv_nsec);
}

// A scheme S that counts its steps and notes the allocation counter after the
// first and after the latest step. The steps themselves are S's.
template <class S> class observed : public S {
public:
    explicit observed(reader& in) : S(in) {}
    long m_steps = 0;
    long m_afterFirst = 0;
    long m_afterLast = 0;

protected:
    void stages(mooringSystem& system, const double& t, const double& dt) override {
        S::stages(system, t, dt);
        ++m_steps;
        if (m_steps == 1) m_afterFirst = tarvoTest::heapAllocations();
        m_afterLast = tarvoTest::heapAllocations();
    }
};

struct counts {
    long steps, afterFirst, afterLast;
};

template <class S> counts countsOf(timeStepScheme* scheme) {
    const observed<S>* o = static_cast<const observed<S>*>(scheme);
    return {o->m_steps, o->m_afterFirst, o->m_afterLast};
}

int benchRun(int argc, const char** argv);

} // namespace

int main(int argc, const char** argv) {
    try {
        return benchRun(argc, argv);
    } catch (const tarvoError& error) {
        return error.status(); // its message is on the console already
    }
}

namespace {

int benchRun(int argc, const char** argv) {
    const long atStart = tarvoTest::heapAllocations();
    reader input(argc, argv);
    const std::string outputName = input.outputname();

    // The factory's choice of scheme (and its message), then the same scheme observed.
    const std::string name = timeStepSchemeFactory::create(input)->m_name;
    timeStepScheme* scheme = nullptr;
    int evaluationsPerStep = 0;
    counts (*read)(timeStepScheme*) = nullptr;
    if (name == "RK45") {
        scheme = new observed<RK45>(input);
        evaluationsPerStep = 5;
        read = &countsOf<RK45>;
    } else if (name == "AB3") {
        scheme = new observed<AB3>(input);
        evaluationsPerStep = 1;
        read = &countsOf<AB3>;
    } else if (name == "eulerFwd") {
        scheme = new observed<eulerFwd>(input);
        evaluationsPerStep = 1;
        read = &countsOf<eulerFwd>;
    } else if (name == "SDIRK2") {
        scheme = new observed<SDIRK2>(input);
        read = &countsOf<SDIRK2>;
    } else if (name == "RK3") {
        scheme = new observed<RK3>(input);
        evaluationsPerStep = 3;
        read = &countsOf<RK3>;
    } else {
        std::cout << "bench_case: no observed version of time.scheme = " << name << std::endl;
        return 1;
    }

    long beforeLoop = 0;
    double startSeconds = 0.0, loopSeconds = 0.0, loopCpu = 0.0;
    counts c{0, 0, 0};
    long evaluations = 0;
    {
        mooringSystem system(0);
        system.initialise(input);
        const clockType::time_point t0 = clockType::now();
        system.setStartState(input, scheme->m_startTime);
        const clockType::time_point t1 = clockType::now();
        system.print(scheme->m_startTime);
        beforeLoop = tarvoTest::heapAllocations();
        const clockType::time_point t2 = clockType::now();
        const double c2 = cpuSeconds();
        scheme->solve(system);
        loopCpu = cpuSeconds() - c2;
        const clockType::time_point t3 = clockType::now();
        c = read(scheme);
        if (name == "SDIRK2")
            evaluations = static_cast<const SDIRK2*>(scheme)->m_evaluations;
        else
            evaluations = c.steps * evaluationsPerStep;
        startSeconds = seconds(t0, t1);
        loopSeconds = seconds(t2, t3);
        system.printCloseAndClean(outputName);
    }
    delete scheme;

    const long peakKb = peakResidentKb();
    const long laterSteps = c.steps > 1 ? c.steps - 1 : 0;
    const long laterAllocations = c.afterLast - c.afterFirst;
    std::cout << "scheme = " << name << "\n"
              << "start_s = " << startSeconds << "\n"
              << "loop_s = " << loopSeconds << "\n"
              << "loop_cpu_s = " << loopCpu << "\n"
              << "steps = " << c.steps << "\n"
              << "evaluations = " << evaluations << "\n"
              << "peak_rss_kb = " << peakKb << "\n"
              << "alloc_setup = " << beforeLoop - atStart << "\n"
              << "alloc_first_step = " << c.afterFirst - beforeLoop << "\n"
              << "alloc_later_steps = " << laterAllocations << "\n"
              << "later_steps = " << laterSteps << std::endl;
    if (laterAllocations != 0) {
        std::cout << "FAILED: " << laterAllocations << " heap allocations in " << laterSteps
                  << " steps after the first" << std::endl;
        return 1;
    }
    return 0;
}

} // namespace
