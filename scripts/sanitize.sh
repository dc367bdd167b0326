#!/usr/bin/env bash
# Builds everything with AddressSanitizer and UndefinedBehaviorSanitizer into
# build-asan/ and runs the unit tests there (the end-to-end tests, label e2e,
# are left to the normal build); then with ThreadSanitizer into build-tsan/ and
# runs the tests of the code with threads of its own (label threads). Any
# report fails the run. The sanitizers' options and the suppressions
# (scripts/lsan.supp, scripts/tsan.supp) come with the presets of
# CMakePresets.json.
#   scripts/sanitize.sh [ctest options, e.g. --output-junit FILE]
set -euo pipefail
cd "$(dirname "$0")/.."

status=0
for preset in sanitizers tsan; do
  cmake --preset "$preset" >/dev/null
  if cmake --build --preset "$preset" -j "$(nproc)"; then
    ctest --preset "$preset" -j "$(nproc)" "$@" || status=1
  else
    status=1
  fi
done
exit "$status"
