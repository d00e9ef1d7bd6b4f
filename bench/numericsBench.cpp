// Per-element kernels of the cable right-hand side at orders 4 and 8: time per
// call, and the number of heap allocations made inside the timed loop, counted
// by replacing the global operator new. Any allocation there fails the run.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <iostream>
#include <vector>

#include "allocationCounter.h"
#include "numerics/basis.h"
#include "numerics/matrixOp.h"

namespace {

// Each benchmark builds its operands for the order given as its argument, then hands one kernel
// call as a lambda to timed, which runs it in the measured loop and compares the allocation
// counter before and after. A nonzero difference marks that benchmark as failed and sets this
// flag. Nothing resets the flag, so main can read it once all benchmarks have run and turn it into
// the exit status.
bool allocated = false;

const int d = 3; // components per point

// Operands of one element of order p with q = p + 2 points.
struct element {
    // Order 4 gives P1 = 5 and q = 6, hence 15 modal and 18 nodal values; order 8 gives 27 and 30.
    // As P1 < q, out has room for a result of either size.
    explicit element(int p)
        : b(p, p + 2, 0), P1(p + 1), q(p + 2), modes(d * P1), nodal(d * q), out(d * q),
          other(d * q) {
        for (int i = 0; i < d * P1; ++i)
            modes[i] = 1.0 / (1 + i);
        for (int i = 0; i < d * q; ++i) {
            nodal[i] = 0.5 + 0.01 * i;
            other[i] = 1.5 - 0.02 * i;
        }
    }
    basis b;
    // Must stay declared before the vectors: members are initialised in declaration order, and the
    // vector sizes are computed from P1 and q.
    int P1, q;
    std::vector<double> modes, nodal, out, other;
};

// Runs body in the timed loop and reports the allocations made there.
template <class F> void timed(benchmark::State& state, F body) {
    // Callers construct their element before this reading, so its vectors and basis do not count.
    const long before = tarvoTest::heapAllocations();
    for (auto _ : state) {
        body();
        // Makes the compiler treat the results as observed, so that it cannot drop the kernel's
        // stores.
        benchmark::ClobberMemory();
    }
    // Taken before state.counters is touched, because inserting into that map allocates too.
    const long made = tarvoTest::heapAllocations() - before;
    state.counters["allocations"] = static_cast<double>(made);
    if (made != 0) {
        allocated = true;
        state.SkipWithError("heap allocation inside the kernel");
    }
}

void MV(benchmark::State& state) {
    element e(static_cast<int>(state.range(0)));
    timed(state,
          [&] { matrixOp::MV(e.P1, e.q, e.b.m_fwdTrans.data(), e.nodal.data(), e.out.data()); });
}

void blockMV(benchmark::State& state) {
    element e(static_cast<int>(state.range(0)));
    const double s = 0.25;
    timed(state, [&] {
        matrixOp::blockMV(d, e.P1, e.P1, s, e.b.m_wdmFlux.data(), e.modes.data(), e.out.data());
    });
}

void bwdTrans(benchmark::State& state) {
    element e(static_cast<int>(state.range(0)));
    const int n = 1;
    timed(state, [&] { e.b.bwdTrans(e.out.data(), e.modes.data(), n); });
}

void fwdTrans(benchmark::State& state) {
    element e(static_cast<int>(state.range(0)));
    const int n = 1;
    timed(state, [&] { e.b.fwdTrans(e.out.data(), e.nodal.data(), n); });
}

void crossProductAll(benchmark::State& state) {
    element e(static_cast<int>(state.range(0)));
    timed(state, [&] {
        matrixOp::crossProductAll(e.q, e.nodal.data(), e.other.data(), e.out.data(), e.q);
    });
}

void crossProductAllAdd(benchmark::State& state) {
    element e(static_cast<int>(state.range(0)));
    timed(state, [&] {
        matrixOp::crossProductAllAdd(e.q, e.nodal.data(), e.other.data(), e.out.data(), e.q);
    });
}

void axpy(benchmark::State& state) {
    element e(static_cast<int>(state.range(0)));
    const double s = 1e-3;
    timed(state, [&] { matrixOp::axpy(d * e.q, s, e.nodal.data(), e.out.data()); });
}

} // namespace

// Arg supplies the order that state.range(0) returns.
BENCHMARK(MV)->Arg(4)->Arg(8);
BENCHMARK(blockMV)->Arg(4)->Arg(8);
BENCHMARK(bwdTrans)->Arg(4)->Arg(8);
BENCHMARK(fwdTrans)->Arg(4)->Arg(8);
BENCHMARK(crossProductAll)->Arg(4)->Arg(8);
BENCHMARK(crossProductAllAdd)->Arg(4)->Arg(8);
BENCHMARK(axpy)->Arg(4)->Arg(8);

int main(int argc, char** argv) {
    // Initialize removes the library's own flags from argv, so it has to precede the check for
    // leftover arguments.
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    if (allocated) {
        std::cout << "FAILED: a kernel allocated on the heap inside its timed loop" << std::endl;
        return 1;
    }
    return 0;
}
