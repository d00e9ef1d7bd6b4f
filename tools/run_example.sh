#!/usr/bin/env bash
# Builds tarvo (installing what is missing), runs the driver on the catenary
# example into build/examples/catenary, then shows the effective input and the
# results directory. Exits with the driver's exit status.
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
bash "$root/tools/setup.sh"

input="$root/examples/catenary.m"
results="$root/build/examples/catenary"
mkdir -p "$root/build/examples"

echo
echo "== build/tarvo -f examples/catenary.m -o build/examples/catenary"
status=0
"$root/build/tarvo" -f "$input" -o "$results" || status=$?

if [[ ! -f "$results/setup.txt" ]]; then
    echo "tarvo did not set the run up (exit status $status)."
    exit $((status == 0 ? 1 : status))
fi

echo
echo "== Effective input: build/examples/catenary/setup.txt"
cat "$results/setup.txt"
echo
echo "== Results directory: build/examples/catenary"
ls -l "$results"

if ((status != 0)); then
    echo
    echo "tarvo stopped with exit status $status after setting the run up (see its message above)."
fi
exit "$status"
