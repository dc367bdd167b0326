#!/usr/bin/env bash
# Installs what is missing, builds as test.sh does, then runs the benchmarks
# (offscreen) and the idle and memory measurement (a private X server), and
# prints their figures. The full benchmark output goes to build/bench.log.
#   ./bench.sh                    (QUILLOX_BENCH_BUILD=DIR builds elsewhere)
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
. "$here/scripts/setup.sh"
cd "$here"
quillox_install "${QUILLOX_TEST_PACKAGES[@]}"
build=${QUILLOX_BENCH_BUILD:-build}
quillox_build "$build" -DQUILLOX_BENCH=ON >/dev/null

echo "Machine: $(nproc) CPUs, $(sed -n 's/^model name[[:space:]]*: //p' /proc/cpuinfo | head -n 1)," \
  "load average $(cut -d ' ' -f 1-3 /proc/loadavg)"
echo "Running the benchmarks (about a minute; details in $build/bench.log)..."
QT_QPA_PLATFORM=offscreen "$build/bench/quillox_bench" "$@" >"$build/bench.log" 2>&1 ||
  { tail -n 20 "$build/bench.log" >&2; exit 1; }
sed -n '/^Summary/,$p' "$build/bench.log"

echo
echo "Measuring the idle cost (about a minute)..."
"$here/bench/idle_cost.sh" "$build"
