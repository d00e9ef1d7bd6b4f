#!/usr/bin/env bash
# Builds tarvo (installing what is missing) and runs the whole test suite.
# Exits non-zero when a test fails.
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
bash "$root/tools/setup.sh"

jobs="$(nproc 2> /dev/null || echo 2)"
ctest --test-dir "$root/build" -j "$jobs" --output-on-failure
