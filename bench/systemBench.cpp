// The right-hand side of the bench case's line as the time schemes call it:
// mooringSystem::solve (boundary conditions, vertex exchanges, strain, tension,
// the three cable equations with gravity, seabed contact, drag and added mass),
// built from examples/catenary.m with the number of elements and the order
// given, and advanced 200 stable steps from the catenary start, so that the
// line has begun to move.
//
//   systemSolve/nel        order 4, nel elements (3, 10, 40, 160)
//   systemScaling/nel      order 4, 10 .. 320 elements: time per element
//   systemSolveOrder/P     40 elements of order P (2, 4, 8); the cable reads
//                          order 4 from its input, so the mesh is raised or
//                          lowered to P after the start (modes carried over,
//                          higher ones zero) before the line is advanced
//   vertexValues, vertexForces   the exchanges of one evaluation, 10 elements
//
// Counters: per_element and per_point are the time of one evaluation divided by
// the elements and the quadrature points; allocations counts heap tarvoTest::heapAllocations()
// inside the timed loop (any is an error, and the executable then exits 1).
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "allocationCounter.h"
#include "cable/cable.h"
#include "io/reader.h"
#include "numerics/numLib.h"
#include "system/mooringSystem.h"
#include "time/timeStepScheme.h"
#include "time/timeStepSchemeFactory.h"

namespace {

bool allocated = false;

std::string tempDirectory() {
    const char* base = std::getenv("TMPDIR");
    std::string dir = std::string(base && *base ? base : P_tmpdir) + "/tarvoBench.XXXXXX";
    if (!mkdtemp(dir.data())) std::exit(1);
    return dir;
}

// Raises or lowers every element of line to order P: the first min(P, 4) + 1
// modes of every component are kept, the others are zero.
void setOrder(mooringSystem& system, cable& line, int P) {
    cableState& s = line.m_state;
    const int d = s.m_dim, oldN = s.m_nModes;
    const int q = P + system.m_lib.m_qPointsAdded;
    line.setContainerSizes(0, std::max(P, s.m_maxP));
    const std::vector<double> old(s.m_q[0], s.m_q[0] + 3 * d * oldN);
    const std::vector<double> oldLag(s.m_lag.begin(), s.m_lag.begin() + d * oldN);
    const std::vector<element> oldElements = s.m_elements;
    const int N = int(oldElements.size()) * (P + 1);
    s.m_nModes = N;
    s.m_nQuad = int(oldElements.size()) * q;
    for (element& e : s.m_elements) {
        e.updatePolyOrder(P);
        e.updateQuadOrder(q);
    }
    s.updateDependencies();
    line.fitArraysToMesh();
    auto convert = [&](int components, const double* in, double* out) {
        for (int c = 0; c < components; ++c) {
            int from = c * oldN, to = c * N;
            for (const element& e : oldElements) {
                for (int k = 0; k <= P; ++k)
                    out[to + k] = 0.0;
                system.m_lib.pAdaptModes(P, out + to, e.m_polyOrder, in + from);
                from += e.m_polyOrder + 1;
                to += P + 1;
            }
        }
    };
    convert(3 * d, old.data(), s.m_q[0]);
    convert(d, oldLag.data(), s.m_lag.data());
    system.updatePointSize();
}

// The bench case with nel elements of order P, 200 steps after the start.
struct benchCase {
    benchCase(int nel, int P) {
        directory = tempDirectory();
        const std::string results = directory + "/results";
        const std::vector<std::string> options = {"-f",
                                                  std::string(TARVO_SOURCE_DIR) +
                                                      "/examples/catenary.m",
                                                  "-o",
                                                  results,
                                                  "-addInput",
                                                  "cable1.mesh.N",
                                                  std::to_string(nel),
                                                  "print.format",
                                                  "binary",
                                                  "print.dt",
                                                  "10"};
        reader in(options);
        scheme = timeStepSchemeFactory::create(in);
        system = std::make_unique<mooringSystem>(0);
        system->setup(in, 0.0);
        line = system->m_cables.front();
        if (P != line->m_state.m_elements.front().m_polyOrder) setOrder(*system, *line, P);
        // Fine meshes are bound by the internal damping (an explicit diffusion limit
        // that falls with the square of the point spacing), coarse ones by the waves.
        const double ratio = (40.0 / nel) * (4.0 / P);
        scheme->m_cfl = std::min(1.0, 0.4 * ratio * ratio);
        time = 200.0 * scheme->m_cfl * system->cflCondition();
        scheme->solve(*system, 0.0, time);
    }
    ~benchCase() {
        system.reset();
        std::error_code ignored;
        std::filesystem::remove_all(directory, ignored);
    }
    std::string directory;
    std::unique_ptr<timeStepScheme> scheme;
    std::unique_ptr<mooringSystem> system;
    cable* line = nullptr;
    double time = 0.0;
};

template <class F> void timed(benchmark::State& state, const cable& line, F body) {
    const long before = tarvoTest::heapAllocations();
    for (auto _ : state) {
        body();
        benchmark::ClobberMemory();
    }
    const long made = tarvoTest::heapAllocations() - before;
    const double nel = double(line.m_state.m_elements.size());
    const double nq = double(line.m_state.m_nQuad);
    using C = benchmark::Counter;
    state.counters["per_element"] = C(nel, C::kIsIterationInvariantRate | C::kInvert);
    state.counters["per_point"] = C(nq, C::kIsIterationInvariantRate | C::kInvert);
    state.counters["points"] = nq;
    state.counters["allocations"] = double(made);
    if (made != 0) {
        allocated = true;
        state.SkipWithError("heap allocation inside the timed loop");
    }
}

void systemSolveAt(benchmark::State& state, int nel, int P) {
    benchCase b(nel, P);
    timed(state, *b.line, [&] { b.system->solve(b.time); });
}

void systemSolve(benchmark::State& state) {
    systemSolveAt(state, int(state.range(0)), 4);
}

void systemScaling(benchmark::State& state) {
    systemSolveAt(state, int(state.range(0)), 4);
}

void systemSolveOrder(benchmark::State& state) {
    systemSolveAt(state, 40, int(state.range(0)));
}

void vertexValues(benchmark::State& state) {
    benchCase b(10, 4);
    timed(state, *b.line, [&] { b.system->updateVertexValues(); });
}

void vertexForces(benchmark::State& state) {
    benchCase b(10, 4);
    timed(state, *b.line, [&] { b.system->updateVertexTension(); });
}

} // namespace

BENCHMARK(systemSolve)->Arg(3)->Arg(10)->Arg(40)->Arg(160);
BENCHMARK(systemScaling)->Arg(10)->Arg(20)->Arg(40)->Arg(80)->Arg(160)->Arg(320);
BENCHMARK(systemSolveOrder)->Arg(2)->Arg(4)->Arg(8);
BENCHMARK(vertexValues);
BENCHMARK(vertexForces);

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    if (allocated) {
        std::cout << "FAILED: the system's right-hand side allocated on the heap" << std::endl;
        return 1;
    }
    return 0;
}
