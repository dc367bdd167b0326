#!/usr/bin/env bash
# Builds everything with AddressSanitizer and UndefinedBehaviorSanitizer into
# build-asan/ and runs the unit tests there (the end-to-end tests, label e2e,
# are left to the normal build). Any report fails the run. The sanitizers'
# options and the leak suppressions (scripts/lsan.supp) come with the
# "sanitizers" presets of CMakePresets.json.
#   scripts/sanitize.sh [ctest options, e.g. --output-junit FILE]
set -euo pipefail
cd "$(dirname "$0")/.."

cmake --preset sanitizers >/dev/null
cmake --build --preset sanitizers -j "$(nproc)"
ctest --preset sanitizers -j "$(nproc)" "$@"
