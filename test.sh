#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test: the unit and
# end-to-end tests, the unit tests again under AddressSanitizer and UBSan, and
# (with clang 14 at hand) a short run of each fuzz target.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
. "$here/scripts/setup.sh"
cd "$here"
quillox_install "${QUILLOX_TEST_PACKAGES[@]}"
quillox_build build -DQUILLOX_BENCH=ON

log=$(mktemp)
trap 'rm -f "$log"' EXIT
(cd build && ctest --output-on-failure -j "$(nproc)") | tee "$log"

"$here/scripts/sanitize.sh"
if command -v clang++-14 >/dev/null; then
  "$here/scripts/fuzz.sh"
fi

# The main run's count, last, where a reader of the log looks for it.
total=$(sed -n 's/.* tests failed out of \([0-9]*\)$/\1/p' "$log" | tail -n 1)
failed=$(sed -n 's/.*, \([0-9]*\) tests failed out of .*/\1/p' "$log" | tail -n 1)
echo "tests: $((total - failed)) passed, ${failed} failed"
