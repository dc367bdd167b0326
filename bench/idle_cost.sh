#!/usr/bin/env bash
# CPU time of the real program while nobody uses it, under a private X server:
# the pointer resting over the edit view, then moving across it, next to a bare
# toolkit program that wakes every 30 ms to do nothing (and, for the moves, the
# same program tracking the pointer). Then the memory the program holds with
# two 4096 x 4096 sheets against two blank ones.
#   bench/idle_cost.sh BUILD_DIR        (IDLE_SECONDS=10 by default)
set -euo pipefail

build=$(cd "${1:?usage: $0 BUILD_DIR}" && pwd)
seconds=${IDLE_SECONDS:-10}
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

Xvfb -displayfd 3 -screen 0 1280x1024x24 -dpi 96 -nolisten tcp -noreset \
  3>"$scratch/display" 2>"$scratch/xvfb.log" &
xvfb=$!
pids+=("$xvfb")
for _ in $(seq 100); do
  grep -q '^[0-9]' "$scratch/display" 2>/dev/null && break
  sleep 0.1
done
grep -q '^[0-9]' "$scratch/display" || { echo "idle_cost: Xvfb gave no display" >&2; cat "$scratch/xvfb.log" >&2; exit 1; }
display=":$(head -n 1 "$scratch/display")"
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

# Measures pid (and the X server) for $seconds; prints "ticks% ns% xvfb%".
measure() {
  local pid=$1 t0 n0 x0 w0 t1 n1 x1 w1
  t0=$(ticks "$pid"); n0=$(run_ns "$pid"); x0=$(run_ns "$xvfb"); w0=$(date +%s%N)
  sleep "$seconds"
  kill -0 "$pid" 2>/dev/null || { echo "idle_cost: process $pid ended during the measurement" >&2; exit 1; }
  t1=$(ticks "$pid"); n1=$(run_ns "$pid"); x1=$(run_ns "$xvfb"); w1=$(date +%s%N)
  awk -v t=$((t1 - t0)) -v n=$((n1 - n0)) -v x=$((x1 - x0)) -v w=$((w1 - w0)) -v hz="$hz" \
    'BEGIN { printf "%.3f %.3f %.3f\n", 100 * t / hz / (w / 1e9), 100 * n / w, 100 * x / w }'
}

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

# measure for pid while the pointer moves across window. The mover is waited
# for here, so it ends with the measurement even in a subshell.
measure_while_moving() {
  local window=$1 pid=$2 mover
  move_pointer "$window" &
  mover=$!
  measure "$pid"
  wait "$mover" 2>/dev/null || true
}

vm_rss_kb() { awk '/^VmRSS:/ { print $2 }' "/proc/$1/status"; }

# Waits until the process's resident size stays put (its sheets are loaded).
settled_rss_kb() {
  local pid=$1 last=-1 now same=0
  for _ in $(seq 60); do
    sleep 0.5
    now=$(vm_rss_kb "$pid")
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

# The floor and the program rest side by side and are measured over the same
# seconds, so that what else the machine does weighs on both alike.
mkdir "$scratch/floor" "$scratch/blank"
start_in "$scratch/floor" "$floor"
floor_pid=$started
xdo windowmove "$(window_of "$floor_pid")" 0 0
start_in "$scratch/blank" "$quillox"
blank_pid=$started
window=$(window_of "$blank_pid")
xdo windowmove "$window" 400 540
window=$(window_of "$blank_pid")
blank_rss=$(settled_rss_kb "$blank_pid")
sleep "$settle"
read -r floor_ticks floor_ns rest_ticks rest_ns rest_x < <(measure_pair "$floor_pid" "$blank_pid")
stop "$floor_pid"

read -r move_ticks move_ns move_x < <(measure_while_moving "$window" "$blank_pid")
stop "$blank_pid"

# The bare window tracking the pointer while it moves: what the toolkit
# itself pays for the moves.
mkdir "$scratch/floor_moving"
start_in "$scratch/floor_moving" "$floor" --track-pointer
floor_pid=$started
window=$(window_of "$floor_pid")
sleep "$settle"
read -r floor_move_ticks floor_move_ns floor_move_x < <(measure_while_moving "$window" "$floor_pid")
stop "$floor_pid"

mkdir "$scratch/large"
"$write_sheet" "$scratch/large/material.bmp" 4096 4096
"$write_sheet" "$scratch/large/edit.bmp" 4096 4096
printf '"%s",END,"%s"\r\n' "$scratch/large/material.bmp" "$scratch/large/edit.bmp" >"$scratch/large/QLX.INI"
start_in "$scratch/large" "$quillox"
large_pid=$started
window_of "$large_pid" >/dev/null
large_rss=$(settled_rss_kb "$large_pid")
stop "$large_pid"

awk -v s="$seconds" \
  -v ft="$floor_ticks" -v fn="$floor_ns" \
  -v fmt="$floor_move_ticks" -v fmn="$floor_move_ns" -v fmx="$floor_move_x" \
  -v rt="$rest_ticks" -v rn="$rest_ns" -v rx="$rest_x" \
  -v mt="$move_ticks" -v mn="$move_ns" -v mx="$move_x" \
  -v blank="$blank_rss" -v large="$large_rss" 'BEGIN {
  printf "\nIdle cost, %d s each, CPU time as a share of one core (the floor and the resting\n", s
  printf "program side by side over the same seconds; the X server column covers both)\n"
  printf "  %-34s %10s %10s %12s %10s\n", "", "ticks", "schedstat", "vs floor", "X server"
  printf "  %-34s %9.2f%% %9.3f%% %12s %10s\n", "bare Qt window, 30 ms timer", ft, fn, "1.00x", "(both)"
  printf "  %-34s %9.2f%% %9.3f%% %11.2fx %9.3f%%\n", "quillox, pointer resting", rt, rn, (fn > 0 ? rn / fn : 0), rx
  printf "  %-34s %9.2f%% %9.3f%% %11.2fx %9.3f%%\n", "bare Qt window, tracking the moves", fmt, fmn, (fn > 0 ? fmn / fn : 0), fmx
  printf "  %-34s %9.2f%% %9.3f%% %11.2fx %9.3f%%\n", "quillox, pointer moving", mt, mn, (fn > 0 ? mn / fn : 0), mx
  sheet_pixels = 2 * 4096 * 4096 - 2 * 512 * 512
  printf "\nMemory (VmRSS)\n"
  printf "  %-34s %8.1f MB\n", "quillox, two blank 512 x 512 sheets", blank / 1024
  printf "  %-34s %8.1f MB   %.2f bytes per sheet pixel\n", "quillox, two 4096 x 4096 sheets", large / 1024,
    (large - blank) * 1024 / sheet_pixels
  # For bench.sh, which holds them against their goals.
  printf "\nfigure idle_resting_vs_floor %.3f\n", (fn > 0 ? rn / fn : -1)
  printf "figure idle_moving_vs_floor %.3f\n", (fn > 0 ? mn / fn : -1)
  printf "figure xserver_resting_percent %.3f\n", rx
  printf "figure idle_moving_vs_moving_floor %.3f\n", (fmn > 0 ? mn / fmn : -1)
}'
