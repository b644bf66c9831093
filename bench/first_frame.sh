#!/usr/bin/env bash
# Start to first frame of the demo: runs build/examples/demo/game/tavren
# under xvfb-run (sound to SDL's disk driver, as scripts/demo does) with a
# small preloaded library that, at the first window update
# (SDL_UpdateWindowSurface) that shows a picture, prints the process's CPU
# time (user + system) and peak resident size (VmHWM); then it counts the
# next 60 presents (the demo typing its first message, the character
# walking) and prints the CPU time per present before it ends the process.
# Best of N runs.
#   bench/first_frame.sh [runs]   (default 5; pin with taskset -c N)
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
game="$root/build/examples/demo/game/tavren"
runs="${1:-5}"
[[ -x "$game" ]] || { echo "first_frame: build the demo first (cmake --build build --target demo_game)" >&2; exit 1; }
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
cat > "$work/hook.c" <<'C'
#define _GNU_SOURCE
#include <dlfcn.h>
#include <stdio.h>
#include <string.h>
#include <sys/resource.h>
#include <unistd.h>
// The leading fields of SDL2's SDL_Surface.
struct Surface { unsigned flags; void* format; int w, h, pitch; unsigned char* pixels; };
// A black window (cleared before the game's first frame) is not a frame.
static int AnyPicture(void* window) {
  struct Surface* (*get)(void*) = (struct Surface * (*)(void*))dlsym(RTLD_DEFAULT, "SDL_GetWindowSurface");
  struct Surface* s = get ? get(window) : 0;
  if (!s || !s->pixels) return 0;
  for (int y = 0; y < s->h; ++y)
    for (int x = 0; x < s->w * 4; ++x)
      if (s->pixels[(size_t)y * s->pitch + x] & 0xFF) return 1;
  return 0;
}
static double CpuSeconds(void) {
  struct rusage ru;
  getrusage(RUSAGE_SELF, &ru);
  return ru.ru_utime.tv_sec + ru.ru_stime.tv_sec + (ru.ru_utime.tv_usec + ru.ru_stime.tv_usec) / 1e6;
}
// Presents counted after the first picture: the demo types its first
// message over them (one frame each, the character walking).
enum { kTypingPresents = 60 };
int SDL_UpdateWindowSurface(void* window) {
  static int shown = 0;
  static double first = 0;
  int (*real)(void*) = (int (*)(void*))dlsym(RTLD_NEXT, "SDL_UpdateWindowSurface");
  int r = real(window);
  if (!shown && !AnyPicture(window)) return r;
  double cpu = CpuSeconds();
  if (shown++ == 0) {
    long hwm = 0;
    FILE* f = fopen("/proc/self/status", "r");
    char line[256];
    while (f && fgets(line, sizeof line, f))
      if (strncmp(line, "VmHWM:", 6) == 0) sscanf(line + 6, "%ld", &hwm);
    if (f) fclose(f);
    fprintf(stderr, "first-frame %.3f s CPU %.1f MB\n", cpu, hwm / 1024.0);
    first = cpu;
  } else if (shown == kTypingPresents + 1) {
    fprintf(stderr, "typing %.3f ms\n", (cpu - first) * 1e3 / kTypingPresents);
    fflush(stderr);
    _exit(0);
  }
  return r;
}
C
cc -O2 -shared -fPIC -o "$work/hook.so" "$work/hook.c" -ldl
best_cpu=""; best_mb=""; best_typing=""
for ((i = 0; i < runs; ++i)); do
  out="$(cd "$(dirname "$game")" && SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE="$work/sound.raw" \
        LD_PRELOAD="$work/hook.so" xvfb-run -a -s "-screen 0 1280x1024x24" "$game" 2>&1 | grep -E '^(first-frame|typing)' || true)"
  first="$(grep '^first-frame' <<<"$out" || true)"
  [[ -n "$first" ]] || { echo "first_frame: no frame was presented" >&2; exit 1; }
  read -r _ cpu _ _ mb _ <<<"$first"
  typing="$(awk '/^typing/ {print $2}' <<<"$out")"
  if [[ -z "$best_cpu" ]] || awk "BEGIN{exit !($cpu < $best_cpu)}"; then best_cpu=$cpu; fi
  if [[ -z "$best_mb" ]] || awk "BEGIN{exit !($mb < $best_mb)}"; then best_mb=$mb; fi
  if [[ -n "$typing" ]] && { [[ -z "$best_typing" ]] || awk "BEGIN{exit !($typing < $best_typing)}"; }; then best_typing=$typing; fi
done
echo "start to first frame: $best_cpu s CPU, $best_mb MB peak (best of $runs)"
[[ -n "$best_typing" ]] && echo "typing present (whole process, real clock): $best_typing ms CPU per present (best of $runs)"
