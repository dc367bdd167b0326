#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
. "$here/scripts/setup.sh"
cd "$here"
quillox_install "${QUILLOX_PACKAGES[@]}"
quillox_build build -DQUILLOX_BENCH=ON
(cd build && ctest --output-on-failure -j "$(nproc)")
# The unit tests again under AddressSanitizer and UBSan, then a short fuzz run.
"$here/scripts/sanitize.sh"
if command -v clang++-14 >/dev/null; then
  "$here/scripts/fuzz.sh"
fi
