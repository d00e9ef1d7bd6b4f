#!/usr/bin/env bash
# Regression set for changes that must not change results: runs each case below
# with two drivers (an old build and a new one) and compares every result file
# byte by byte. The cases cover the schemes, 2-D and 3-D, bending, seabed
# friction, waves, current, bodies and adaptivity; all write binary results.
#   tools/regression/compare.sh OLD_DRIVER NEW_DRIVER [WORK_DIR]
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
old="$1"; new="$2"; work="${3:-$root/build/regression}"
cases=(
    "rk3-3d|examples/catenary.m|time.end 4"
    "ab3-friction-current|examples/catenary.m|time.end 2 time.scheme AB3 time.cfl 0.2 ground.frictionCoeff 0.5 wave.type regular wave.amplitude 0 wave.k [0.01,0] wave.current.amplitude [0.5,0.2,0]"
    "euler-2d|examples/catenary.m|time.end 1 dimensionNumber 2 time.scheme eulerFwd time.cfl 0.1"
    "rk45-bending|examples/catenary.m|time.end 2 time.scheme RK45 cableType1.materialModel.EI 2e5"
    "waves|examples/taut.m|time.end 4"
    "bodies|examples/buoy.m|time.end 6"
    "adaptive|examples/snap.m|time.end 0.05"
)
status=0
cd "$root"
for entry in "${cases[@]}"; do
    IFS='|' read -r name input additions <<< "$entry"
    args="-f $input -addInput print.format binary $additions"
    rm -rf "$work/old/$name" "$work/new/$name"
    mkdir -p "$work/old" "$work/new"
    # shellcheck disable=SC2086
    "$old" $args -o "$work/old/$name" > "$work/old/$name.log" 2>&1 || { echo "$name: old driver failed"; status=1; continue; }
    # shellcheck disable=SC2086
    "$new" $args -o "$work/new/$name" > "$work/new/$name.log" 2>&1 || { echo "$name: new driver failed"; status=1; continue; }
    differ=()
    for f in "$work/old/$name"/*; do
        base="$(basename "$f")"
        [[ -f "$f" ]] || continue
        cmp -s "$f" "$work/new/$name/$base" || differ+=("$base")
    done
    if ((${#differ[@]} > 0)); then echo "$name: differs in ${differ[*]}"; status=1
    else echo "$name: identical ($(ls "$work/old/$name" | wc -l) files)"; fi
done
exit $status
