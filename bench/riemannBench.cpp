// The right-hand side of one cable, the innermost work of a run: the Riemann
// solver alone (external force, three equations, added-mass correction) and a
// whole stage of one cable (field evaluation, end exchange, tension, solver),
// for meshes of 10, 50 and 200 elements of order 4 in 3D with gravity, drag and
// added mass. Reports the heap allocations made inside the timed loop (counted
// by replacing the global operator new); any allocation fails the run.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

#include "allocationCounter.h"
#include "cable/cable.h"
#include "cable/riemannSolver.h"
#include "environment/environment.h"
#include "io/globals.h"
#include "io/reader.h"
#include "numerics/numLib.h"

namespace {

bool allocated = false;

// One hanging, moving cable of nel elements with its environment and solver.
struct setup {
    explicit setup(int nel) {
        const char* base = std::getenv("TMPDIR");
        std::string dir = std::string(base && *base ? base : P_tmpdir) + "/tarvoBench.XXXXXX";
        if (!mkdtemp(dir.data())) std::exit(1);
        const std::string file = dir + "/input.txt";
        std::ofstream(file) << "dimensionNumber = 3;\n"
                               "cableType.gamma0 = 50;\ncableType.diameter = 0.1;\n"
                               "cableType.CDn = 1.2;\ncableType.CDt = 0.1;\n"
                               "cableType.CMn = 1;\ncableType.CMt = 0.2;\n"
                               "cableType.materialModel.type = biLinear;\n"
                               "cableType.materialModel.EA = 1e8;\n"
                               "cable1.startVertex = 1;\ncable1.endVertex = 2;\n"
                               "cable1.length = 200;\ncable1.mesh.N = "
                            << nel << ";\n";
        reader in;
        in.input().open(file);
        in.settings().set(3, {0.0, 0.0, -9.81}, 1025.0, 1.2, 0.0);
        line = std::make_unique<cable>(in, "cable1", lib);
        env = std::make_unique<environment>(in);
        solver.init(in);
        std::remove(file.c_str());
        rmdir(dir.c_str());

        const std::vector<double> s = line->sPlot();
        const int nq = int(s.size());
        std::vector<double> r(3 * nq, 0.0), q(3 * nq, 0.0), v(3 * nq, 0.0);
        for (int j = 0; j < nq; ++j) {
            r[j] = 0.9 * s[j];
            r[2 * nq + j] = -50.0 + 0.001 * (s[j] - 100.0) * (s[j] - 100.0);
            q[j] = 0.9;
            q[2 * nq + j] = 0.002 * (s[j] - 100.0);
            v[nq + j] = 0.5;
            v[2 * nq + j] = 0.1;
        }
        line->setInitialCondition(r.data(), q.data(), v.data());
        stage();
    }

    // One stage of this cable: what the system does for it in one evaluation, with
    // each end handed its own values back.
    void stage() {
        double x[3], t[3], u[3], F[6];
        for (int vtx : {1, 2}) {
            line->vertexValues(vtx, x, t, u);
            line->setVertexValues(vtx, x, t, u);
        }
        line->getStrain();
        line->getMoment();
        for (int vtx : {1, 2}) {
            line->vertexForces(vtx, F);
            line->setVertexForces(vtx, F);
        }
        line->getTension(0.0);
        for (int vtx : {1, 2}) {
            line->vertexForces(vtx, F);
            line->setVertexForces(vtx, F);
        }
        solver.solve(line.get(), 0.0, *env);
    }

    numLib lib{4, 0, 2};
    std::unique_ptr<cable> line;
    std::unique_ptr<environment> env;
    riemannSolver solver{lib};
};

template <class F> void timed(benchmark::State& state, F body) {
    const long before = tarvoTest::heapAllocations();
    for (auto _ : state) {
        body();
        benchmark::ClobberMemory();
    }
    const long made = tarvoTest::heapAllocations() - before;
    state.counters["allocations"] = static_cast<double>(made);
    if (made != 0) {
        allocated = true;
        state.SkipWithError("heap allocation inside the timed loop");
    }
}

void riemannSolve(benchmark::State& state) {
    setup s(static_cast<int>(state.range(0)));
    timed(state, [&] { s.solver.solve(s.line.get(), 0.0, *s.env); });
}

void cableStage(benchmark::State& state) {
    setup s(static_cast<int>(state.range(0)));
    timed(state, [&] { s.stage(); });
}

} // namespace

BENCHMARK(riemannSolve)->Arg(10)->Arg(50)->Arg(200);
BENCHMARK(cableStage)->Arg(10)->Arg(50)->Arg(200);

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    if (allocated) {
        std::cout << "FAILED: the cable right-hand side allocated on the heap" << std::endl;
        return 1;
    }
    return 0;
}
