# Sourced by bench/idle.sh and bench/idle_order.sh: the idle game
# (bench/make_idle_game) written into a folder of its own and run there
# under xvfb-run, with the null sound back end and its own settings folder.
#   idle_game_start <folder> <engine> <writer> <"" or --frame-thread> <launcher...>
#     copies the engine into the folder, writes the game and starts
#     `<launcher...> <folder>/tavren` in the background; idle_runner is the
#     xvfb-run process.
#   idle_game_pid <pgrep -f pattern>
#     prints the engine's process once it is there (at most 20 s).
idle_game_start() {
  local dir="$1" engine="$2" writer="$3" frame="$4"
  shift 4
  mkdir -p "$dir"
  cp "$engine" "$dir/tavren"
  "$writer" "$dir" $frame
  (cd "$dir" && TAVREN_AUDIO=null SDL_AUDIODRIVER=dummy DBUS_SESSION_BUS_ADDRESS=disabled: \
     XDG_DATA_HOME="$dir/xdg" XDG_CONFIG_HOME="$dir/xdg" \
     exec xvfb-run -a -s "-screen 0 1280x1024x24" "$@" "$dir/tavren") >/dev/null 2>&1 &
  idle_runner=$!
}

idle_game_pid() {
  local pid="" i
  for ((i = 0; i < 100; ++i)); do
    sleep 0.2
    pid="$(pgrep -f "$1" | head -n1 || true)"
    [[ -n "$pid" ]] && break
  done
  [[ -n "$pid" ]] || { echo "$(basename "$0"): the engine did not start" >&2; exit 1; }
  echo "$pid"
}
