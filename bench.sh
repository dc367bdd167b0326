#!/usr/bin/env bash
# Installs what is missing, builds as test.sh does, then runs the benchmarks
# (offscreen), the idle and memory measurement and the input-to-screen
# measurement (each on a private X server), and prints their figures. The
# full benchmark output goes to build/bench.log.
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
echo "Racing the PNG peers (about three minutes; PNG_ROUNDS=${PNG_ROUNDS:-5} alternating rounds)..."
: >"$build/png.log"
if [ -x "$build/bench/quillox_png_race" ]; then
  "$build/bench/quillox_png_race" "${PNG_ROUNDS:-5}" >"$build/png.log" 2>&1 || tail -n 20 "$build/png.log" >&2
  grep -v '^figure ' "$build/png.log"
else
  echo "  left out: the build has no libpng (scripts/setup.sh installs libpng-dev)"
fi

echo
echo "Measuring the idle cost (about a minute)..."
"$here/bench/idle_cost.sh" "$build" >"$build/idle.log"
grep -v '^figure ' "$build/idle.log"

echo
echo "Measuring input to screen (about a minute)..."
: >"$build/latency.log"
if [ -x "$build/bench/quillox_input_latency" ]; then
  "$build/bench/quillox_input_latency" "$build/bench/quillox_bare_stamp_window" >"$build/latency.log"
  grep -v '^figure ' "$build/latency.log"
else
  echo "  left out: the build has no end-to-end tests' harness (Xvfb, xdotool, openbox, wmctrl, libxtst-dev)"
fi

echo
echo "Measuring exec to the first painted window (about a minute)..."
: >"$build/start.log"
if [ -x "$build/bench/quillox_start_time" ]; then
  "$build/bench/quillox_start_time" "$build/quillox" "$build/bench/quillox_idle_floor" \
    "$build/bench/quillox_form_window" >"$build/start.log"
  grep -v '^figure ' "$build/start.log"
else
  echo "  left out: the build has no end-to-end tests' harness (Xvfb, xdotool, openbox, wmctrl, libxtst-dev)"
fi

echo
echo "Measuring the whole-sheet commands up to 16384 x 16384 (about two minutes)..."
QT_QPA_PLATFORM=offscreen "$build/bench/quillox_sheet_ops" >"$build/sheet_ops.log" 2>&1 ||
  { tail -n 20 "$build/sheet_ops.log" >&2; exit 1; }
grep -v '^figure \|^QStandardPaths' "$build/sheet_ops.log"

# Each measure of this round next to its goal, all from the run above.
{ grep '^figure ' "$build/bench.log"; grep '^figure ' "$build/png.log"; grep '^figure ' "$build/idle.log"
  grep '^figure ' "$build/latency.log"; grep '^figure ' "$build/start.log"; grep '^figure ' "$build/sheet_ops.log"; } |
  awk '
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
    goal("png_save_noise_vs_fastest", "PNG save 4096^2 noise vs the fastest of Pillow, libpng, Qt", 0.5, "x")
    goal("png_size_noise_vs_pillow", "  its file vs Pillow'"'"'s default", 1.05, "x")
    goal("png_save_map_vs_fastest", "PNG save 4096^2 painted map vs the fastest of the same", 0.5, "x")
    goal("png_size_map_vs_pillow", "  its file vs Pillow'"'"'s default", 1.05, "x")
    goal("png_load_noise_vs_fastest", "PNG load 4096^2 noise vs the fastest of Qt, Pillow, libspng", 0.7, "x")
    goal("png_load_map_vs_fastest", "PNG load 4096^2 painted map vs the fastest of the same", 0.7, "x")
    goal("png_load_noise_pillow_file_vs_fastest", "  the same loads of the files Pillow wrote: noise", 0.7, "x")
    goal("png_load_map_pillow_file_vs_fastest", "  painted map", 0.7, "x")
    goal("png_load_peak_noise8192_vs_sheet", "PNG load 8192^2 noise: peak memory vs the sheet'"'"'s pixels", 1.1, "x")
    goal("png_load_peak_noise_pillow_file_vs_sheet", "  4096^2 noise, the file Pillow wrote", 1.1, "x")
    goal("idle_resting_vs_floor", "idle, pointer resting, vs the 30 ms timer floor (median)", 1.15, "x")
    goal("idle_moving_vs_moving_floor", "idle, pointer moving, vs the bare window tracking (median)", 1.15, "x")
    goal("memory_vs_floor", "resident memory (VmRSS), two 4096 x 4096 sheets, vs the floor", 1.1, "x")
    goal("memory_peak_vs_floor", "  its peak while they load (VmHWM), vs the same floor", 1.1, "x")
    if ("memory_mib" in value)
      printf "  %-58s\n", sprintf("  (%.1f MiB, at the peak %.1f MiB; the floor %.1f MiB)", value["memory_mib"],
        value["memory_peak_mib"], value["memory_floor_mib"])
    goal("xserver_resting_percent", "X server time caused while resting, of a core", 0.05, "%")
    goal("redraw_material_view_vs_view_memcpy", "redraw_material_view vs a memcpy of the view", 3, "x")
    goal("encode_vs_memcpy", "save 4096 x 4096: encode vs memcpy of the file'"'"'s bytes", 2, "x")
    goal("encode_write_vs_write", "save: encode and write vs writing the bytes alone", 1.2, "x")
    goal("decode_vs_memcpy", "load 4096 x 4096: decode vs memcpy", 2.5, "x")
    goal("paste_held_percent_of_period", "pass with an 11 x 11 paste held, of the 30 ms period", 0.2, "%")
    goal("redraw_maximised_1x_vs_default", "maximised edit view redraw at 1x, per pixel, vs the default", 1.2, "x")
    goal("redraw_maximised_8x_vs_default", "maximised edit view redraw at 8x, per pixel, vs the default", 1.2, "x")
    goal("press_large_vs_default", "press to screen, screen-sized window vs the default (median)", 1.2, "x")
    goal("press_median_ms", "press to stamped chip on screen, median", 1.2, " ms")
    goal("press_p90_ms", "press to stamped chip on screen, p90", 3, " ms")
    goal("stroke_2000_lag_median_ms", "stroke, 2000 px/s: a chip entered to it on screen, median", 2, " ms")
    at_least("stroke_4000_painted", "serpentine at 4000 px/s: chips painted of 121", 121)
    goal("start_empty_vs_bare", "exec to first painted window, empty folder, vs a bare window", 1.3, "x")
    goal("start_large_vs_bare", "  the same with an 8192 x 8192 PNG edit sheet", 1.3, "x")
    if ("start_form_vs_bare" in value)
      printf "  %-58s\n", sprintf("  (the program'"'"'s window alone, without the editor: %.2fx)", value["start_form_vs_bare"])
    goal("sheet_ops_worst_ms", "whole-sheet commands up to 16384 x 16384: the longest stall", 50, " ms")
    goal("sheet_ops_fill_worst_ms", "  a fill of the whole sheet: the longest stall", 50, " ms")
  }
  function at_least(key, what, limit) {
    if (!(key in value)) {
      printf "  %-58s %9s %9s   %s\n", what, "-", ">= " limit, "not measured"
      return
    }
    printf "  %-58s %9s %9s   %s\n", what, value[key], ">= " limit, (value[key] >= limit ? "met" : "NOT MET")
  }'

