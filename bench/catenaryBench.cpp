// The catenary start of one line of the bench case (350 m chain, anchor on the
// seabed at 100 m depth, fairlead 320 m away and 90 m higher): the whole start
// (grid search of 1000 x 1999 points, then Newton), each part alone, and the plain
// double loop over the grid that the pruned search reproduces point for point.
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "initial/catenaryQuasiStaticState.h"

namespace {

const double w = (110.0 - 1000.0 * 0.0153938) * 9.81;

catenaryQuasiStaticState benchLine() {
    return catenaryQuasiStaticState(3, 9.81, 5e8, w, 350.0, -100.0, {0.0, 0.0, -100.0},
                                    {320.0, 0.0, -10.0});
}

void catenaryStart(benchmark::State& state) {
    catenaryQuasiStaticState line = benchLine();
    for (auto _ : state) {
        line.m_unknowns = line.preconditioner({line.m_span, line.m_rise});
        line.solve();
        benchmark::DoNotOptimize(line.m_unknowns.data());
    }
    state.counters["H"] = line.m_unknowns[0];
    state.counters["V"] = line.m_unknowns[1];
}
BENCHMARK(catenaryStart)->Unit(benchmark::kMillisecond);

void gridSearch(benchmark::State& state) {
    const catenaryQuasiStaticState line = benchLine();
    for (auto _ : state) {
        std::vector<double> x = line.preconditioner({line.m_span, line.m_rise});
        benchmark::DoNotOptimize(x.data());
    }
}
BENCHMARK(gridSearch)->Unit(benchmark::kMillisecond);

void newtonFromGrid(benchmark::State& state) {
    const catenaryQuasiStaticState line = benchLine();
    const std::vector<double> start = line.preconditioner({line.m_span, line.m_rise});
    for (auto _ : state) {
        std::vector<double> x = start;
        line.solveCatenary({line.m_span, line.m_rise}, x);
        benchmark::DoNotOptimize(x.data());
    }
}
BENCHMARK(newtonFromGrid)->Unit(benchmark::kMicrosecond);

// Every grid point evaluated in loop order, for comparison.
void plainGridLoop(benchmark::State& state) {
    const catenaryQuasiStaticState line = benchLine();
    std::vector<double> t(1000);
    for (int k = 0; k < 1000; ++k)
        t[k] = std::pow(10.0, -6.0 + 18.0 * k / 999.0);
    for (auto _ : state) {
        double best = 1e32;
        double x[2], out[4], bestX[2] = {0.0, 0.0};
        for (int i = 0; i < 1000; ++i)
            for (int j = 0; j < 1999; ++j) {
                x[0] = t[i];
                x[1] = j < 1000 ? -t[999 - j] : t[j - 999];
                line.evaluateCatenary(x, out);
                const double dx = out[0] - line.m_span;
                const double dz = out[1] - line.m_rise;
                const double eps = std::sqrt(dx * dx + dz * dz);
                if (eps < best) {
                    best = eps;
                    bestX[0] = x[0];
                    bestX[1] = x[1];
                }
            }
        benchmark::DoNotOptimize(bestX);
    }
}
BENCHMARK(plainGridLoop)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
