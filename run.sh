#!/usr/bin/env bash
# Installs what is missing, builds the program (in build-run/, apart from the
# tests' build/, so that ./test.sh may run meanwhile), and starts Quillox in
# the current directory.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
. "$here/scripts/setup.sh"
start_dir=$(pwd)
cd "$here"
quillox_install "${QUILLOX_RUN_PACKAGES[@]}"
quillox_build_program build-run
cd "$start_dir"
exec "$here/build-run/quillox"
