#!/usr/bin/env bash
# Writes src/idle_turn.order, the link order of what an idle game's turns
# touch: the engine functions they run (in either frame mode) and the
# engine-wide data those functions address. The release build links them
# side by side (CMakeLists.txt), so that a turn after a 16 ms sleep, when
# the caches and address translations have gone cold, meets a handful of
# code and data pages instead of dozens. Run it again when the idle turn's
# path changes much, or when the test IdleOrder.NamesAreDefined fails (the
# linker skips names that no longer exist without a word; that test says so).
#   bench/idle_order.sh   (needs valgrind; builds tavren and make_idle_game)
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="$root/build"
out="$root/src/idle_turn.order"
for tool in valgrind callgrind_control objdump nm xvfb-run; do
  command -v "$tool" >/dev/null || { echo "idle_order: $tool is missing" >&2; exit 1; }
done
cmake --build "$build" --target tavren make_idle_game >/dev/null
engine="$build/tavren"
work="$(mktemp -d)"
trap 'pkill -f "$work/" 2>/dev/null || true; rm -rf "$work"' EXIT
source "$root/bench/idle_game.sh"

# The functions one run touches over 10 s of idle turns, by their link names.
profile() {  # folder [--frame-thread]
  local dir="$work/$1" pid
  idle_game_start "$dir" "$engine" "$build/bench/make_idle_game" "${2:-}" \
    valgrind --tool=callgrind --instr-atstart=no --demangle=no --callgrind-out-file="$dir/cg.out"
  local runner=$idle_runner
  pid="$(idle_game_pid "valgrind.bin .*$dir/tavren")"
  sleep 20  # start-up under valgrind, first frame, the picture shown
  callgrind_control -i on "$pid" >/dev/null
  sleep 10
  callgrind_control -d "$pid" >/dev/null
  callgrind_control -k "$pid" >/dev/null 2>&1 || true  # it reports the lost connection
  wait "$runner" || true
  cat "$dir"/cg.out.* | sed -n "s/^c\{0,1\}fn=([0-9]*) //p" | sed "s/'.*//"
}

{ profile main; profile frame --frame-thread; } | sort -u >"$work/touched"
# Symbols of the engine: address, size, kind, name.
nm -S --defined-only "$engine" | awk 'NF == 4' >"$work/symbols"
awk 'NR == FNR { want[$1] = 1; next } ($3 ~ /^[tTW]$/) && ($4 in want) { print $1, $2, $4 }' \
  "$work/touched" "$work/symbols" | sort >"$work/functions"
# The data each of those functions addresses (objdump names the target of
# every address it resolves), smallest first so that they pack together.
while read -r addr size name; do
  objdump -d --no-show-raw-insn --start-address=$((16#$addr)) \
    --stop-address=$((16#$addr + 16#$size)) "$engine" | grep -o '<[^>+]*' | tr -d '<'
done <"$work/functions" | sort -u >"$work/referenced"
awk 'NR == FNR { want[$1] = 1; next } ($3 ~ /^[bBdDrRV]$/) && ($4 in want) { print $2, $4 }' \
  "$work/referenced" "$work/symbols" | sort | awk '{ print $2 }' >"$work/data"
{ awk '{ print $3 }' "$work/functions"; cat "$work/data"; } >"$out"
echo "idle_order: $(wc -l <"$work/functions") functions and $(wc -l <"$work/data") data symbols in $out"
