// The cost of one hand-out of the thread pool when calls come back to back, as in
// a run on threads: one task per worker that does (almost) nothing, shared out by
// run (claimed in turn) and by runAffine (fixed owners), at 2 to 15 threads; and
// 30 such tasks (the 30 lines of bench/threadsBench.py), where the caller and
// the first workers to arrive take over the tasks of the late ones. The time per
// iteration is the time of one call, the caller included.
#include <benchmark/benchmark.h>

#include <atomic>
#include <vector>

#include "system/threadPool.h"

namespace {

void poolRun(benchmark::State& state) {
    const int threads = int(state.range(0));
    const int tasks = state.range(1) > 0 ? int(state.range(1)) : threads;
    threadPool pool(threads);
    std::vector<double> out(tasks * 8, 0.0); // a cache line per task
    auto task = [&out](int i, int) { out[i * 8] += 1.0; };
    for (auto _ : state)
        pool.run(tasks, task);
    benchmark::DoNotOptimize(out.data());
}

void poolRunAffine(benchmark::State& state) {
    const int threads = int(state.range(0));
    const int tasks = state.range(1) > 0 ? int(state.range(1)) : threads;
    threadPool pool(threads);
    std::vector<int> begins(threads + 1);
    for (int w = 0; w <= threads; ++w)
        begins[w] = w * tasks / threads;
    std::vector<double> out(tasks * 8, 0.0);
    auto task = [&out](int i, int) { out[i * 8] += 1.0; };
    for (auto _ : state)
        pool.runAffine(begins.data(), task);
    benchmark::DoNotOptimize(out.data());
}

} // namespace

// Arguments: threads, tasks (0: one per worker).
BENCHMARK(poolRun)->ArgsProduct({{2, 4, 8, 15}, {0, 30}})->UseRealTime();
BENCHMARK(poolRunAffine)->ArgsProduct({{2, 4, 8, 15}, {0, 30}})->UseRealTime();
BENCHMARK_MAIN();
