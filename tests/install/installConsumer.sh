#!/usr/bin/env bash
# Installs the build tree into a temporary prefix, then builds and runs a
# small program outside the tree against it: through find_package(tarvo),
# through pkg-config, and through pkg-config again after the installed tree
# was moved (the package must not hold absolute paths).
# The CMake-built consumer also creates a real instance from a short version
# of examples/catenary.m.
# Arguments: build directory, consumer source directory, C compiler,
# Fortran compiler (empty: no Fortran consumer), example input file, Python
# interpreter (empty: the installed Python package is not tried).
set -euo pipefail

build="$1"
source="$2"
cc="$3"
fc="${4:-}"
example="$5"
python="${6:-}"

work="$(mktemp -d "${TMPDIR:-/tmp}/tarvoInstall.XXXXXX")"
trap 'rm -rf "$work"' EXIT

fail() {
    echo "install test: $*"
    exit 1
}

# Runs a consumer and checks its output (kept in $out): the library's warning
# for the instance number that does not exist, then the consumer's own "ok".
check_run() {
    local name="$1"
    shift
    out="$("$@")" || fail "$name exited with status $?: $out"
    grep -q "WARNING: No tarvo index -1 available" <<< "$out" || fail "$name: no warning in: $out"
    grep -q "ok" <<< "$out" || fail "$name: did not finish: $out"
    echo "$name: passed"
}

prefix="$work/prefix"
cmake --install "$build" --prefix "$prefix" > "$work/install.log" || {
    cat "$work/install.log"
    fail "cmake --install failed"
}

for file in include/tarvo.h bin/tarvo; do
    [[ -e "$prefix/$file" ]] || fail "missing $file"
done
libdir="$(dirname "$(find "$prefix" -name 'libtarvo.so' | head -n 1)")"
[[ -n "$libdir" && -e "$libdir/libtarvo.so" ]] || fail "missing libtarvo.so"
soname="$(objdump -p "$libdir/libtarvo.so" | awk '/SONAME/ {print $2}')"
[[ -n "$soname" && -e "$libdir/$soname" ]] || fail "SONAME '$soname' not installed"
"$prefix/bin/tarvo" --help > "$work/help.txt" || fail "installed driver: --help failed"

# CMake package.
fortran_option=()
[[ -n "$fc" ]] && fortran_option=(-DCONSUMER_FORTRAN=ON -DCMAKE_Fortran_COMPILER="$fc")
cmake -S "$source" -B "$work/cmake-build" -DCMAKE_PREFIX_PATH="$prefix" \
    -DCMAKE_C_COMPILER="$cc" "${fortran_option[@]}" > "$work/configure.log" 2>&1 || {
    cat "$work/configure.log"
    fail "configuring the consumer with find_package(tarvo) failed"
}
cmake --build "$work/cmake-build" > "$work/build.log" 2>&1 || {
    cat "$work/build.log"
    fail "building the consumer with find_package(tarvo) failed"
}
# Assignments before the example's text override it (the first one wins).
printf 'API.output = %s;\nAPI.reboot = no;\ncable1.mesh.N = 5;\n' "$work/run" > "$work/case.m"
cat "$example" >> "$work/case.m"
check_run "find_package consumer" "$work/cmake-build/consumer" "$work/case.m"
grep -q "instance 0 has 30 probe points" <<< "$out" ||
    fail "the installed library did not build the example's 30 probe points"
[[ -n "$fc" ]] && check_run "find_package Fortran consumer" "$work/cmake-build/fconsumer"

# pkg-config, in place and after moving the installed tree.
pkg_build() {
    local root="$1" exe="$2"
    local pcdir
    pcdir="$(dirname "$(find "$root" -name tarvo.pc | head -n 1)")"
    local flags libs libdir
    flags="$(PKG_CONFIG_PATH="$pcdir" pkg-config --cflags tarvo)" || fail "pkg-config --cflags"
    libs="$(PKG_CONFIG_PATH="$pcdir" pkg-config --libs tarvo)" || fail "pkg-config --libs"
    libdir="$(PKG_CONFIG_PATH="$pcdir" pkg-config --variable=libdir tarvo)"
    # shellcheck disable=SC2086
    "$cc" $flags "$source/consumer.c" -o "$exe" $libs -Wl,-rpath,"$libdir" ||
        fail "building the consumer with pkg-config failed"
}
pkg_build "$prefix" "$work/pc-consumer"
check_run "pkg-config consumer" "$work/pc-consumer"

mv "$prefix" "$work/moved"
pkg_build "$work/moved" "$work/pc-moved"
check_run "pkg-config consumer of a moved installation" "$work/pc-moved"

# The installed Python package finds the installed library, also after the move.
if [[ -n "$python" ]]; then
    found="$(PYTHONPATH="$(dirname "$(find "$work/moved" -type d -name tarvo -path '*python3*' | head -n 1)")" \
        "$python" -B -c 'import tarvo; lib = tarvo.load_library(); print("loaded", lib.path, lib.number_of_points(-1))')" ||
        fail "the installed Python package cannot load the library: $found"
    loaded="$(grep "^loaded " <<< "$found")"
    [[ "$loaded" == "loaded $work/moved/"*" -1" ]] || fail "the installed Python package loaded: $found"
    # ... and the installed driver.
    driver="$(env -u TARVO_DRIVER PYTHONPATH="$(dirname "$(find "$work/moved" -type d -name tarvo -path '*python3*' | head -n 1)")" \
        "$python" -B -c 'import tarvo; print(tarvo.find_driver())')" ||
        fail "the installed Python package finds no driver: $driver"
    [[ "$driver" == "$work/moved/bin/tarvo" ]] || fail "the installed Python package found: $driver"
    echo "installed Python package: passed"
fi
