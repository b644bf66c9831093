// The movie's face to the shell: the frame driver's question whether a
// movie covers the screen, its call that shows the movie's picture, and the
// window procedure's handler of the movie's end. The commands and the
// player's state are inside (media/movie_internal.h).
//
// Threads: Movie_PresentFrame runs on the thread that runs the frame;
// Movie_OnNotify runs on the main thread (the window procedure) and only
// clears g_MoviePlaying. The decoding runs on the player's own thread
// (src/platform/av/video.h).
#pragma once
#include <atomic>
#include <cstdint>

// The kind of the engine message that carries the movie's end (the window
// procedure's movie kind).
constexpr int32_t kMovieEventKind = 3;

// Set while a movie plays: from a successful start until its end (or a
// failure during playback) is reported or a script stops it. The frame
// driver neither composes nor presents while it is set. Written by the
// frame thread and, at the end, by the window procedure.
extern std::atomic<uint8_t> g_MoviePlaying;

// Whether the movie covers the screen now (the frame driver's gate).
inline bool Movie_CoversScreen() { return g_MoviePlaying.load() != 0; }
// Once per frame while it covers the screen: shows the picture that is due
// over window 0 and, when the movie has ended or failed, posts its end to
// the window procedure. Also drops a player whose end was taken.
void Movie_PresentFrame();
// The window procedure's handler of the movie's end message: nonzero when
// it ended the playing movie (a message of an older movie is ignored).
int Movie_OnNotify(int32_t value);
