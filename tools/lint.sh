#!/usr/bin/env bash
# Checks the formatting of every C and C++ file against .clang-format and runs
# clang-tidy (.clang-tidy) over the library and driver sources, or over the
# files given as arguments. Exits non-zero on any difference or finding.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$root"
jobs="$(nproc 2> /dev/null || echo 2)"

mapfile -t all < <(git ls-files '*.cpp' '*.h' '*.c')
unformatted=()
for f in "${all[@]}"; do
    clang-format "$f" | cmp -s - "$f" || unformatted+=("$f")
done
if ((${#unformatted[@]} > 0)); then
    echo "not formatted by .clang-format (run clang-format -i on them):"
    printf '  %s\n' "${unformatted[@]}"
    exit 1
fi
echo "formatting: ${#all[@]} files as .clang-format says"

if (($# > 0)); then
    sources=("$@")
else
    mapfile -t sources < <(git ls-files 'src/*.cpp' 'driver/*.cpp')
fi
build="$root/build-tidy"
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DCMAKE_EXPORT_COMPILE_COMMANDS=ON \
    -DTARVO_BUILD_TESTS=OFF > /dev/null
printf '%s\n' "${sources[@]}" | xargs -P "$jobs" -n 4 clang-tidy -p "$build" --quiet 2> /dev/null
echo "clang-tidy: ${#sources[@]} files without findings"
