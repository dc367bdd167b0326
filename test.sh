#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test: the unit and
# end-to-end tests, the unit tests again under AddressSanitizer and UBSan and
# those of the threaded code under ThreadSanitizer, the layout of the files
# (scripts/style_check.sh), and (with clang 14 at hand) a short run of each
# fuzz target. Every step runs even when one before it failed; the script
# fails when any of them did, and its last line counts the tests of the main
# run.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
. "$here/scripts/setup.sh"
cd "$here"
quillox_install "${QUILLOX_TEST_PACKAGES[@]}"
quillox_build build -DQUILLOX_BENCH=ON

results=$(mktemp)
trap 'rm -f "$results"' EXIT
failed_steps=()
ctest --preset default --test-dir build -j "$(nproc)" --output-junit "$results" || failed_steps+=("the tests")
"$here/scripts/sanitize.sh" || failed_steps+=("the tests under the sanitizers")
"$here/scripts/style_check.sh" || failed_steps+=("the layout check")
if command -v clang++-14 >/dev/null; then
  "$here/scripts/fuzz.sh" || failed_steps+=("fuzzing")
fi

# The main run's count, from ctest's JUnit report. A test that did not run
# counts as failed (a missing executable, say), unless it was skipped on
# purpose; no report at all is one failure.
counts=$(awk '
  /<testcase / {
    status = $0; sub(/.* status="/, "", status); sub(/".*/, "", status)
    if (status == "run") passed++
    else if (status == "notrun") waiting = 1
    else if (status != "disabled") failed++
  }
  /<skipped / && waiting {
    if ($0 !~ /message="SKIP_/) failed++
    waiting = 0
  }
  END { printf "%d %d\n", passed, failed }' "$results") || counts="0 1"
[ -s "$results" ] || counts="0 1"
read -r passed failed <<<"$counts"

for step in "${failed_steps[@]}"; do
  echo "test.sh: $step failed" >&2
done
echo "tests: ${passed} passed, ${failed} failed"
[ "${#failed_steps[@]}" -eq 0 ]
