#!/usr/bin/env bash
# Installs what is missing, builds as test.sh does, then runs the benchmarks
# (offscreen) and the idle and memory measurement (a private X server), and
# prints their figures. The full benchmark output goes to build/bench.log.
#   ./bench.sh                    (QUILLOX_BENCH_BUILD=DIR builds elsewhere)
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
. "$here/scripts/setup.sh"
cd "$here"
quillox_install "${QUILLOX_BENCH_PACKAGES[@]}"
build=${QUILLOX_BENCH_BUILD:-build}
quillox_build "$build" -DQUILLOX_BENCH=ON >/dev/null

echo "Machine: $(nproc) CPUs, $(sed -n 's/^model name[[:space:]]*: //p' /proc/cpuinfo | head -n 1)," \
  "load average $(cut -d ' ' -f 1-3 /proc/loadavg)"
echo "Running the benchmarks (about a minute; details in $build/bench.log)..."
QT_QPA_PLATFORM=offscreen "$build/bench/quillox_bench" "$@" >"$build/bench.log" 2>&1 ||
  { tail -n 20 "$build/bench.log" >&2; exit 1; }
sed -n '/^Summary/,/^Figures/p' "$build/bench.log" | sed '$d'

echo
echo "Measuring the idle cost (about a minute)..."
"$here/bench/idle_cost.sh" "$build" >"$build/idle.log"
grep -v '^figure ' "$build/idle.log"

# Each measure of this round next to its goal, all from the run above.
{ grep '^figure ' "$build/bench.log"; grep '^figure ' "$build/idle.log"; } | awk '
  { value[$2] = $3 }
  function goal(key, what, limit, unit) {
    if (!(key in value) || value[key] < 0) {
      printf "  %-58s %9s %9s   %s\n", what, "-", sprintf("<= %.2f%s", limit, unit), "not measured"
      return
    }
    printf "  %-58s %9s %9s   %s\n", what, sprintf("%.2f%s", value[key], unit), sprintf("<= %.2f%s", limit, unit),
      (value[key] <= limit ? "met" : "NOT MET")
  }
  END {
    printf "\nGoals\n  %-58s %9s %9s\n", "measure", "now", "goal"
    goal("png_save_seconds", "PNG save of a 4096 x 4096 sheet (in its own thread)", 0.8, " s")
    goal("png_size_vs_peer", "  its file vs the peer library'"'"'s default (when installed)", 1.3, "x")
    goal("png_load_vs_toolkit", "PNG load of a 4096 x 4096 sheet vs the toolkit'"'"'s reader alone", 1.0, "x")
    goal("idle_resting_vs_floor", "idle, pointer resting, vs the 30 ms timer floor (median)", 1.2, "x")
    goal("idle_moving_vs_moving_floor", "idle, pointer moving, vs the bare window tracking (median)", 1.1, "x")
    goal("memory_vs_floor", "resident memory, two 4096 x 4096 sheets, vs the floor", 1.1, "x")
    if ("memory_peak_vs_floor" in value)
      printf "  %-58s %9s\n", "  (the peak, VmHWM, vs the same floor)", sprintf("%.2fx", value["memory_peak_vs_floor"])
    goal("xserver_resting_percent", "X server time caused while resting, of a core", 0.05, "%")
  }'

