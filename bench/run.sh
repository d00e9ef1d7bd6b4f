#!/usr/bin/env bash
# Builds the benchmarks (Release, TARVO_BUILD_BENCH=ON) into build-bench/ at the
# repository root and runs them: the micro-benchmarks, the bench case at several
# meshes and schemes, and a converged reference run. Writes bench/results.md and
# bench/costAccuracy.png. Options are passed to bench/runBench.py (--help lists
# them); the whole run takes about 20 to 30 minutes (one core for the timed runs).
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="$root/build-bench"
jobs="$(nproc 2> /dev/null || echo 2)"

cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DTARVO_BUILD_BENCH=ON \
    -DTARVO_BUILD_TESTS=OFF > /dev/null
cmake --build "$build" -j "$jobs" --target bench_case bench_system bench_catenary tarvo_driver

/usr/bin/python3 "$root/bench/runBench.py" --build "$build" "$@"
# The output-cost section (system calls, callgrind instruction counts); runBench.py
# rewrites results.md, so this section is added after it.
/usr/bin/python3 "$root/bench/outputBench.py" --build "$build"
# Cost against accuracy at every target, graded and uniform meshes (about 20 minutes),
# its own section and bench/costAccuracy.png.
/usr/bin/python3 "$root/bench/costAccuracy.py" --build "$build"
# The implicit scheme on the fine-mesh damped line (a few minutes), its own section.
exec /usr/bin/python3 "$root/bench/implicitBench.py" --build "$build"
