// Movies inside src/media/: one at a time, over window 0. Commands 71 (set,
// play, stop), 72 (close) and 73 (query) in movie_cmd.cpp, the player's
// state in movie_player.cpp; the shell's calls are on media/movie_player.h.
// Everything here runs on the thread that runs the frame.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

constexpr int32_t kMovieVolumeFull = 256;
// Memory ran out opening or decoding a movie.
constexpr int32_t kMovieErrNoMemory = 100010;

// 1 while a player holds the movie (playing or stopped), until command 72
// or the end. Frame thread.
extern int32_t g_MovieMciOpen;
extern int32_t g_MovieVolume;  // 0..256
extern int32_t g_MovieX, g_MovieY, g_MovieWidth, g_MovieHeight;

int32_t Cmd_MoviePlay();
int32_t Cmd_MovieStop();
int32_t Cmd_MovieQuery();

// Where a movie's bytes are: a loose file on disk, or a copy of a pack,
// compiler-store or cache entry in memory.
struct MovieSource {
  std::string hostPath;
  std::vector<uint8_t> bytes;
};
// Looks an engine-form name up over the file sources; with `load` a file
// that is not loose is read into memory. 0 found, 1 found nowhere, -1 the
// pack source failed, -2 the entry failed to load (reported by the loader),
// -3 no memory for the copy (not reported).
int Movie_FindSource(const char* engineName, bool load, MovieSource* out);

// The answer of command 73 slot 6 for a file's first five bytes (fewer when
// the file is shorter): 1 MPEG-1 pack header, 2 MPEG-2, 255 anything else.
int32_t Movie_ProbeKind(const uint8_t* head, size_t size);
// The mixer volume (hundredths of a decibel) of a script volume 0..256 by
// the player setting: linear in amplitude (v x 1000 / 256 of full scale) for
// the default player, 4000 x log10(v / 256) for the graph player.
int32_t Movie_VolumeMb(int32_t volume, bool graphPlayer);

// The movie file name in the engine's form ("" when none).
const char* Movie_File();
void Movie_SetFile(const char* engineName);
// Starts the stored movie from its beginning: 0, or -1 after the failure
// was reported (nothing plays then).
int Movie_Start();
// Holds the movie; the player stays open.
void Movie_Stop();
// g_MovieVolume to the player.
void Movie_ApplyVolume();
// Stops and drops the player, keeping the file, rectangle and volume.
void Movie_ClosePlayer();
// Everything back to no movie (shut-down, tests).
void Movie_Reset();
// Routes the movie decoder's own messages to the engine's trace at error
// level (start-up).
void Movie_InstallLog();
