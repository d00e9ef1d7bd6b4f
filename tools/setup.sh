#!/usr/bin/env bash
# Installs what building and testing tarvo needs (Debian packages, when run as
# root) and builds the project into build/ at the repository root (Release).
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"

packages=(cmake g++ gfortran make pkg-config parallel libgtest-dev libbenchmark-dev
          python3 python3-numpy python3-matplotlib python3-pytest)
missing=()
for package in "${packages[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed"; then
        missing+=("$package")
    fi
done

if ((${#missing[@]} > 0)); then
    if [[ "$(id -u)" -eq 0 ]] && command -v apt-get > /dev/null; then
        echo "tarvo setup: installing ${missing[*]}"
        export DEBIAN_FRONTEND=noninteractive
        apt-get update -qq
        apt-get install -y -qq --no-install-recommends "${missing[@]}" > /dev/null
    else
        echo "tarvo setup: missing packages: ${missing[*]}"
        echo "tarvo setup: install them with: sudo apt-get install ${missing[*]}"
        echo "tarvo setup: trying to build with what is there."
    fi
fi

jobs="$(nproc 2> /dev/null || echo 2)"
cmake -S "$root" -B "$root/build" -DCMAKE_BUILD_TYPE=Release
cmake --build "$root/build" -j "$jobs"
