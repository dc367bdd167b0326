#!/usr/bin/env bash
# CPU time of the real program while nobody uses it, under a private X server:
# the pointer resting over the edit view, then moving across it, next to a bare
# toolkit program that wakes every 30 ms to do nothing (and, for the moves, the
# same program tracking the pointer, on a second X server with its own moves
# over the same seconds). Several rounds, resting and moving in turn; the
# ratios are medians with their spread. Then the memory the program holds
# with two 4096 x 4096 sheets against two blank ones.
#   bench/idle_cost.sh BUILD_DIR    (IDLE_SECONDS=5 a measurement, IDLE_ROUNDS=5 by default)
set -euo pipefail

build=$(cd "${1:?usage: $0 BUILD_DIR}" && pwd)
seconds=${IDLE_SECONDS:-5}
rounds=${IDLE_ROUNDS:-5}
quillox=$build/quillox
floor=$build/bench/quillox_idle_floor
write_sheet=$build/bench/quillox_write_sheet
for tool in Xvfb xdotool; do
  command -v "$tool" >/dev/null || { echo "idle_cost: $tool is missing" >&2; exit 1; }
done

scratch=$(mktemp -d)
pids=()
# Every process started here is stopped by its pid, the X server last.
cleanup() {
  local i
  for ((i = ${#pids[@]} - 1; i >= 0; i--)); do
    kill "${pids[i]}" 2>/dev/null || true
    wait "${pids[i]}" 2>/dev/null || true
  done
  rm -rf "$scratch"
}
trap cleanup EXIT

# Starts an X server on a free display; sets $display and $xvfb.
start_x() {
  local name=$1
  Xvfb -displayfd 3 -screen 0 1280x1024x24 -dpi 96 -nolisten tcp -noreset \
    3>"$scratch/$name.display" 2>"$scratch/$name.log" &
  xvfb=$!
  pids+=("$xvfb")
  for _ in $(seq 100); do
    grep -q '^[0-9]' "$scratch/$name.display" 2>/dev/null && break
    sleep 0.1
  done
  grep -q '^[0-9]' "$scratch/$name.display" || { echo "idle_cost: Xvfb gave no display" >&2; cat "$scratch/$name.log" >&2; exit 1; }
  display=":$(head -n 1 "$scratch/$name.display")"
}
# The second server only carries the bare window that tracks its own moves.
start_x second
second_display=$display
start_x main
mkdir -m 700 "$scratch/runtime"
mkdir "$scratch/config" "$scratch/cache"

# Starts a program on the private display in the given folder; sets $started.
start_in() {
  local dir=$1
  shift
  (cd "$dir" && exec env -u QT_QPA_PLATFORM -u WAYLAND_DISPLAY -u QT_SCALE_FACTOR -u QT_SCREEN_SCALE_FACTORS \
    -u QT_QPA_PLATFORMTHEME -u QT_STYLE_OVERRIDE -u XAUTHORITY -u SESSION_MANAGER \
    DISPLAY="$display" QT_QPA_PLATFORM=xcb XDG_RUNTIME_DIR="$scratch/runtime" \
    XDG_CONFIG_HOME="$scratch/config" XDG_CACHE_HOME="$scratch/cache" "$@") >"$dir/output.log" 2>&1 &
  started=$!
  pids+=("$started")
}

stop() {
  kill "$1" 2>/dev/null || true
  wait "$1" 2>/dev/null || true
}

xdo() { DISPLAY="$display" xdotool "$@"; }

# The shown window of a process, made the active one (the program polls the
# keyboard only then), with the pointer over its edit view.
window_of() {
  local pid=$1 window=""
  for _ in $(seq 100); do
    window=$(xdo search --onlyvisible --pid "$pid" 2>/dev/null | tail -n 1 || true)
    [ -n "$window" ] && break
    sleep 0.1
  done
  [ -n "$window" ] || { echo "idle_cost: no window for process $pid" >&2; exit 1; }
  xdo windowfocus --sync "$window"
  xdo mousemove --window "$window" 150 150
  echo "$window"
}

# CPU time: clock ticks (utime + stime of /proc/PID/stat) and nanoseconds run
# by all its threads (schedstat), which resolves what ticks cannot.
ticks() { sed 's/^.*) //' "/proc/$1/stat" | awk '{ print $12 + $13 }'; }
run_ns() {
  local total=0 ns _rest f
  for f in /proc/"$1"/task/*/schedstat; do
    read -r ns _rest <"$f" || continue
    total=$((total + ns))
  done
  echo "$total"
}
hz=$(getconf CLK_TCK)

# Measures two processes (and the X server) over the same $seconds; prints
# "ticks% ns% ticks% ns% xvfb%".
measure_pair() {
  local a=$1 b=$2 ta0 na0 tb0 nb0 x0 w0 ta1 na1 tb1 nb1 x1 w1
  ta0=$(ticks "$a"); na0=$(run_ns "$a"); tb0=$(ticks "$b"); nb0=$(run_ns "$b"); x0=$(run_ns "$xvfb"); w0=$(date +%s%N)
  sleep "$seconds"
  for pid in "$a" "$b"; do
    kill -0 "$pid" 2>/dev/null || { echo "idle_cost: process $pid ended during the measurement" >&2; exit 1; }
  done
  ta1=$(ticks "$a"); na1=$(run_ns "$a"); tb1=$(ticks "$b"); nb1=$(run_ns "$b"); x1=$(run_ns "$xvfb"); w1=$(date +%s%N)
  awk -v ta=$((ta1 - ta0)) -v na=$((na1 - na0)) -v tb=$((tb1 - tb0)) -v nb=$((nb1 - nb0)) -v x=$((x1 - x0)) \
    -v w=$((w1 - w0)) -v hz="$hz" 'BEGIN {
    printf "%.3f %.3f %.3f %.3f %.3f\n", 100 * ta / hz / (w / 1e9), 100 * na / w, 100 * tb / hz / (w / 1e9), 100 * nb / w,
      100 * x / w }'
}

# Moves the pointer across the edit view in small steps for about $seconds.
move_pointer() {
  local window=$1 steps=$((seconds * 50)) args=() i x y
  for ((i = 0; i < steps; i++)); do
    x=$((20 + (i * 3) % 320))
    y=$((20 + (i / 107 * 29) % 320))
    args+=(mousemove --window "$window" "$x" "$y" sleep 0.02)
  done
  xdo "${args[@]}" >/dev/null 2>&1
}

vm_kb() { awk -v key="$2:" '$1 == key { print $2 }' "/proc/$1/status"; }

# Waits until the process's resident size stays put (its sheets are loaded).
settled_rss_kb() {
  local pid=$1 last=-1 now same=0
  for _ in $(seq 60); do
    sleep 0.5
    now=$(vm_kb "$pid" VmRSS)
    if [ "$now" = "$last" ]; then
      same=$((same + 1))
      [ "$same" -ge 3 ] && break
    else
      same=0
    fi
    last=$now
  done
  echo "$last"
}

settle=2
main_display=$display

# Three programs run throughout: the floor and quillox resting side by side on
# one server, and the bare window that tracks the pointer on the other. A
# resting round measures the first two over the same seconds; a moving round
# moves the pointer across quillox's edit view and, on the other server, the
# same moves across the tracking window, and measures those two over the same
# seconds. Whatever else the machine does weighs on both of a pair alike.
mkdir "$scratch/floor" "$scratch/blank" "$scratch/floor_moving"
start_in "$scratch/floor" "$floor"
floor_pid=$started
xdo windowmove "$(window_of "$floor_pid")" 0 0
start_in "$scratch/blank" "$quillox"
blank_pid=$started
window=$(window_of "$blank_pid")
xdo windowmove "$window" 400 540
window=$(window_of "$blank_pid")
blank_rss=$(settled_rss_kb "$blank_pid")
display=$second_display
start_in "$scratch/floor_moving" "$floor" --track-pointer
track_pid=$started
track_window=$(window_of "$track_pid")
display=$main_display
sleep "$settle"

: >"$scratch/rounds"
for ((round = 1; round <= rounds; round++)); do
  read -r ft fn rt rn rx < <(measure_pair "$floor_pid" "$blank_pid")
  move_pointer "$window" &
  mover=$!
  (display=$second_display; move_pointer "$track_window") &
  track_mover=$!
  read -r mt mn tt tn mx < <(measure_pair "$blank_pid" "$track_pid")
  wait "$mover" "$track_mover" 2>/dev/null || true
  echo "$ft $fn $rt $rn $rx $mt $mn $tt $tn $mx" >>"$scratch/rounds"
done
stop "$track_pid"
stop "$floor_pid"
stop "$blank_pid"

mkdir "$scratch/large"
"$write_sheet" "$scratch/large/material.bmp" 4096 4096
"$write_sheet" "$scratch/large/edit.bmp" 4096 4096
printf '"%s",END,"%s"\r\n' "$scratch/large/material.bmp" "$scratch/large/edit.bmp" >"$scratch/large/QLX.INI"
start_in "$scratch/large" "$quillox"
large_pid=$started
window_of "$large_pid" >/dev/null
large_rss=$(settled_rss_kb "$large_pid")
large_hwm=$(vm_kb "$large_pid" VmHWM)
stop "$large_pid"

awk -v s="$seconds" -v n="$rounds" -v blank="$blank_rss" -v large="$large_rss" -v hwm="$large_hwm" '
  { for (i = 1; i <= 10; i++) v[NR, i] = $i }
  # The median of column c over the rounds, or of the ratio of columns c and d.
  function sorted(values, count,   i, j, t) {
    for (i = 2; i <= count; i++)
      for (j = i; j > 1 && values[j - 1] > values[j]; j--) { t = values[j]; values[j] = values[j - 1]; values[j - 1] = t }
  }
  function stat(c, d,   i, x) {
    for (i = 1; i <= NR; i++) x[i] = (d ? (v[i, d] > 0 ? v[i, c] / v[i, d] : 0) : v[i, c])
    sorted(x, NR)
    lo = x[1]; hi = x[NR]
    return (NR % 2 ? x[(NR + 1) / 2] : (x[NR / 2] + x[NR / 2 + 1]) / 2)
  }
  END {
    printf "\nIdle cost: %d rounds of %d s resting, then %d s moving; CPU time as a share of one core,\n", n, s, s
    printf "medians over the rounds, [lowest, highest] in brackets; each pair measured over the same seconds\n"
    printf "  %-36s %10s %10s   %-24s %10s\n", "", "ticks", "schedstat", "vs its floor", "X server"
    m = stat(2); printf "  %-36s %9.2f%% %9.3f%%   %-24s %10s\n", "bare Qt window, 30 ms timer", stat(1), m, "", "(both)"
    m = stat(4); r = stat(4, 2); rl = lo; rh = hi
    printf "  %-36s %9.2f%% %9.3f%%   %5.2fx [%.2f, %.2f]%5s %9.3f%%\n", "quillox, pointer resting", stat(3), m, r, rl, rh, "", stat(5)
    resting = r
    m = stat(9); printf "  %-36s %9.2f%% %9.3f%%   %-24s %10s\n", "bare Qt window tracking the moves", stat(8), m, "", "(own server)"
    m = stat(7); r = stat(7, 9); rl = lo; rh = hi
    printf "  %-36s %9.2f%% %9.3f%%   %5.2fx [%.2f, %.2f]%5s %9.3f%%\n", "quillox, pointer moving", stat(6), m, r, rl, rh, "", stat(10)
    moving = r
    vs_timer = stat(7, 2)
    sheet_pixels = 2 * 4096 * 4096 - 2 * 512 * 512
    printf "\nMemory\n"
    printf "  %-36s %8.1f MiB VmRSS\n", "quillox, two blank 512 x 512 sheets", blank / 1024
    printf "  %-36s %8.1f MiB VmRSS, %.1f MiB VmHWM   %.2f bytes per sheet pixel\n", "quillox, two 4096 x 4096 sheets",
      large / 1024, hwm / 1024, (large - blank) * 1024 / sheet_pixels
    floor_kb = blank + 2 * 4096 * 4096 * 4 / 1024
    printf "  %-36s %8.1f MiB (the blank program and 4 bytes per pixel of both sheets)\n", "the floor", floor_kb / 1024
    # For bench.sh, which holds them against their goals.
    printf "\nfigure idle_resting_vs_floor %.3f\n", resting
    printf "figure idle_moving_vs_moving_floor %.3f\n", moving
    printf "figure idle_moving_vs_floor %.3f\n", vs_timer
    printf "figure xserver_resting_percent %.3f\n", stat(5)
    printf "figure memory_vs_floor %.3f\n", large / floor_kb
    printf "figure memory_peak_vs_floor %.3f\n", hwm / floor_kb
    printf "figure memory_mib %.1f\n", large / 1024
    printf "figure memory_peak_mib %.1f\n", hwm / 1024
    printf "figure memory_floor_mib %.1f\n", floor_kb / 1024
  }' "$scratch/rounds"
