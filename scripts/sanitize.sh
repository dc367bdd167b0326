#!/usr/bin/env bash
# Builds everything with AddressSanitizer and UndefinedBehaviorSanitizer into
# build-asan/ and runs the unit tests there (the end-to-end tests, label e2e,
# are left to the normal build). Any report fails the run.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$root/build-asan

cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQUILLOX_SANITIZE=ON >/dev/null
cmake --build "$build" -j "$(nproc)"

# Leaks are checked, except inside the system libraries under the toolkit,
# which keep caches until exit.
printf 'leak:libfontconfig\nleak:libdbus\nleak:libX11\nleak:libxcb\n' >"$build/lsan.supp"
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1:strict_string_checks=1
export LSAN_OPTIONS=suppressions=$build/lsan.supp
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
cd "$build"
ctest --output-on-failure -LE e2e -j "$(nproc)"
