#!/usr/bin/env bash
# An idle game's cost: the engine (build/tavren) runs a still picture whose
# script waits one frame a turn for ever (bench/make_idle_game.cpp), under
# xvfb-run with the null sound back end, pinned to one core. After it
# settles, the CPU time of every thread (the scheduler's run time in
# nanoseconds, /proc/PID/task/*/schedstat) over 10 s windows, best of N,
# and then the system calls of every thread over 10 s (strace -c -f), with
# the epoll sets the wait made among them (none once the game idles). Once
# with the frames on the main thread and once on the frame thread.
#
# The floor is a bare thread that wakes 60 times a second
# (bench/wake_floor.cpp): what the machine charges for the frames' wakes
# alone. On a virtual machine that charge moves with the host's load by a
# factor of three or more from one minute to the next, so besides a run of
# its own first, the floor also runs beside each engine run, on the next
# core, measured over the same windows: the engine's figure is read against
# the floor of the same moment.
#   bench/idle.sh [windows]   (default 3; IDLE_CORE chooses the core, default 2,
#   the floor beside it takes the next; IDLE_ENGINE another engine binary,
#   such as an older build to compare; IDLE_BUILD the build folder that holds
#   the engine and the bench tools, default build)
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${IDLE_BUILD:-$root/build}"
engine="${IDLE_ENGINE:-$build/tavren}"
writer="$build/bench/make_idle_game"
floor="$build/bench/wake_floor"
windows="${1:-3}"
core="${IDLE_CORE:-2}"
floorCore=$(((core + 1) % $(nproc)))
secs=10
[[ -x "$engine" && -x "$writer" && -x "$floor" ]] ||
  { echo "idle: build first (cmake --build ${build#$root/} --target tavren make_idle_game wake_floor)" >&2; exit 1; }
command -v strace >/dev/null || { echo "idle: strace is missing (apt-get install strace)" >&2; exit 1; }
work="$(mktemp -d)"
xvfb=""
cleanup() {
  [[ -n "$xvfb" ]] && kill "$xvfb" 2>/dev/null && wait "$xvfb" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT
source "$root/bench/idle_game.sh"
# Run time of every thread of the process, in nanoseconds. The clock-tick
# figures of /proc/PID/stat are too coarse here: one tick in a 10 s window
# is 0.1 % of a core.
cpu_ns() { cat /proc/"$1"/task/*/schedstat 2>/dev/null | awk '{s += $1} END {printf "%.0f", s}'; }

# The least CPU share of each process given over the same `windows`
# windows of `secs`, in their order, one line.
best_pct() {
  local -a best=() a=() b=()
  local i j pct
  for ((i = 0; i < windows; ++i)); do
    a=(); for j in "$@"; do a+=("$(cpu_ns "$j")"); done
    sleep "$secs"
    b=(); for j in "$@"; do b+=("$(cpu_ns "$j")"); done
    for ((j = 0; j < $#; ++j)); do
      pct="$(awk -v a="${a[$j]}" -v b="${b[$j]}" -v s="$secs" 'BEGIN{printf "%.2f", 100 * (b - a) / 1e9 / s}')"
      if [[ -z "${best[$j]:-}" ]] || awk "BEGIN{exit !($pct < ${best[$j]})}"; then best[$j]=$pct; fi
    done
  done
  echo "${best[*]}"
}

measure_floor() {
  taskset -c "$core" "$floor" &
  local pid=$! best
  sleep 1
  best="$(best_pct "$pid")"
  kill "$pid"; wait "$pid" 2>/dev/null || true
  echo "idle floor: $best % of a core (a bare thread waking 60 times a second; best of $windows x $secs s)"
}

measure() {  # mode folder [--frame-thread]
  local mode="$1" dir="$work/$2"
  idle_game_start "$dir" "$engine" "$writer" "${3:-}" taskset -c "$core"
  xvfb=$idle_runner
  local pid
  pid="$(idle_game_pid "^$dir/tavren\$")"
  taskset -c "$floorCore" "$floor" &
  local floorPid=$!
  sleep 3  # start-up, first frame, the picture shown
  local best floorBeside
  read -r best floorBeside <<<"$(best_pct "$pid" "$floorPid")"
  kill "$floorPid"; wait "$floorPid" 2>/dev/null || true
  local calls sets
  # strace prints its summary when the interrupt of `timeout` detaches it.
  timeout -s INT "$secs" strace -c -f -p "$pid" -o "$work/strace-$2.txt" >/dev/null 2>&1 || true
  calls="$(awk '$NF == "total" {print $4}' "$work/strace-$2.txt")"
  # The wait's epoll set is made once and again only when its descriptors
  # change: an idle game makes none.
  sets="$(awk '$NF == "epoll_create1" {print $4}' "$work/strace-$2.txt")"
  kill -TERM "$pid"  # the quit signal ends the engine the orderly way
  wait "$xvfb" || true
  xvfb=""
  echo "idle: $best % of a core, $((${calls:-0} / secs)) system calls a second ($mode; CPU best of $windows x $secs s; the floor beside it $floorBeside %)"
  echo "idle: ${sets:-0} wait sets made in $secs s ($mode)"
  [[ -n "${IDLE_VERBOSE:-}" ]] && cat "$work/strace-$2.txt"
  return 0
}

measure_floor
measure "main thread" main
measure "frame thread" frame --frame-thread
