#!/usr/bin/env bash
# An idle game's cost: the engine (build/tavren) runs a still picture whose
# script waits one frame a turn for ever (bench/make_idle_game.cpp), under
# xvfb-run with the null sound back end, pinned to one core. After it
# settles, the CPU time (user + system, every thread, from /proc/PID/stat)
# over 10 s windows, best of N, and then the system calls of every thread
# over 10 s (strace -c -f). Once with the frames on the main thread and once
# on the frame thread.
#   bench/idle.sh [windows]   (default 3; IDLE_CORE chooses the core, default 2;
#   IDLE_ENGINE another engine binary, such as an older build to compare)
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
engine="${IDLE_ENGINE:-$root/build/tavren}"
writer="$root/build/bench/make_idle_game"
windows="${1:-3}"
core="${IDLE_CORE:-2}"
secs=10
[[ -x "$engine" && -x "$writer" ]] || { echo "idle: build first (cmake --build build --target tavren make_idle_game)" >&2; exit 1; }
command -v strace >/dev/null || { echo "idle: strace is missing (apt-get install strace)" >&2; exit 1; }
work="$(mktemp -d)"
xvfb=""
cleanup() {
  [[ -n "$xvfb" ]] && kill "$xvfb" 2>/dev/null && wait "$xvfb" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT
ticks="$(getconf CLK_TCK)"

# utime + stime of the whole process, in clock ticks.
cpu_ticks() { awk '{print $14 + $15}' "/proc/$1/stat"; }

measure() {  # mode folder [--frame-thread]
  local mode="$1" dir="$work/$2"
  mkdir -p "$dir"
  cp "$engine" "$dir/tavren"
  "$writer" "$dir" ${3:-}
  (cd "$dir" && TAVREN_AUDIO=null SDL_AUDIODRIVER=dummy DBUS_SESSION_BUS_ADDRESS=disabled: \
     XDG_DATA_HOME="$dir/xdg" XDG_CONFIG_HOME="$dir/xdg" \
     exec xvfb-run -a -s "-screen 0 1280x1024x24" taskset -c "$core" "$dir/tavren") &
  xvfb=$!
  local pid="" i
  for ((i = 0; i < 100; ++i)); do
    sleep 0.1
    pid="$(pgrep -f -x "$dir/tavren" | head -n1 || true)"
    [[ -n "$pid" ]] && break
  done
  [[ -n "$pid" ]] || { echo "idle: the engine did not start" >&2; exit 1; }
  sleep 3  # start-up, first frame, the picture shown
  local best="" a b pct
  for ((i = 0; i < windows; ++i)); do
    a="$(cpu_ticks "$pid")"; sleep "$secs"; b="$(cpu_ticks "$pid")"
    pct="$(awk -v d="$((b - a))" -v t="$ticks" -v s="$secs" 'BEGIN{printf "%.2f", 100 * d / t / s}')"
    if [[ -z "$best" ]] || awk "BEGIN{exit !($pct < $best)}"; then best=$pct; fi
  done
  local calls
  # strace prints its summary when the interrupt of `timeout` detaches it.
  timeout -s INT "$secs" strace -c -f -p "$pid" -o "$work/strace-$2.txt" >/dev/null 2>&1 || true
  calls="$(awk '$NF == "total" {print $4}' "$work/strace-$2.txt")"
  kill -TERM "$pid"  # the quit signal ends the engine the orderly way
  wait "$xvfb" || true
  xvfb=""
  echo "idle: $best % of a core, $((${calls:-0} / secs)) system calls a second ($mode; CPU best of $windows x $secs s)"
  [[ -n "${IDLE_VERBOSE:-}" ]] && cat "$work/strace-$2.txt"
  return 0
}

measure "main thread" main
measure "frame thread" frame --frame-thread
