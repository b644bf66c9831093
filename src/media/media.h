// Media players (layer 8 of 10: above sound, below render and the shell):
// the host of the animated-character (E-mote) player library, the Flash host
// and movies. The public face of src/media/: what the renderer and the shell
// call. The movie's frame gate and its end message have a face of their own
// (media/movie_player.h).
//
// Inside: media_internal.h (window 0's geometry, file names, rectangle
// arguments: media_common.cpp), emote_internal.h (the library and the
// players: emote_lib.cpp, emote_host.cpp, emote_motion.cpp, emote_cmd.cpp),
// flash_internal.h (flash_host.cpp, flash_cmd.cpp), movie_internal.h
// (movie_player.cpp, movie_cmd.cpp), media_args.h (the commands' argument
// ids), emote_abi.h (the player library's binary interface); the command
// table and the hooks in media_setup.cpp.
//
// Everything here runs on the thread that runs the frame. The renderer calls
// the E-mote host after making or resetting its device and while drawing;
// the shell calls the start-up and shut-down functions and installs the
// window hook that tells the players where window 0's picture is.
#pragma once
#include <cstdint>

struct LayerImage;
struct PlatWindow;

// ---- Window 0 as the players see it (installed by the shell) -------------
struct MediaWindowInfo {
  int32_t logicalW = 0, logicalH = 0;  // the picture's logical size
  int32_t shownW = 0, shownH = 0;      // the size it is drawn at
  int32_t screenW = 0, screenH = 0;    // the area it is fitted into
  int32_t boxX = 0, boxY = 0;          // letter-box offsets
  int32_t fitMode = 1;                 // screen-mode fit: 2 keeps the aspect
  PlatWindow* handle = nullptr;
};
using MediaWindowFn = void (*)(MediaWindowInfo* out);
// The players' hooks, installed by the shell at start-up.
struct MediaHooks {
  // Fills `out` with window 0's sizes; while null every size reads 0.
  MediaWindowFn mediaWindowHook = nullptr;
};
extern MediaHooks g_MediaHooks;

// ---- E-mote library and players (the renderer's and the shell's calls) ----
// Start-up: loads the player library from the executable's folder (or the
// system's library path) when the driver probe library loads, and resolves
// its entries. Without it the feature is off. Always 0.
int Emote_LoadDriver();
// True while the player library is loaded and complete.
bool Emote_Available();

// Once, when there is no driver: entry 2 with the device. 0 ok, 1 failure.
int Emote_InitDevice(void* device);
// Around a device reset (the renderer): save, release every player and the
// driver; after the new driver and the reload, restore.
void Emote_SaveStates();
void Emote_ReleaseForReset();
void Emote_RestoreAll();

// The values and calls the GPU walk makes on a layer's player.
void Emote_SetParamA(LayerImage* rec, float v);
void Emote_SetParamB(LayerImage* rec, float v);
void Emote_SetParamC(LayerImage* rec, float v);
void Emote_ForObject(LayerImage* rec, uint8_t flag);
int Emote_QueryHandle(LayerImage* rec);
void Emote_DriverCall(uint32_t value);
void Emote_SetDrawParam220(LayerImage* rec, float v, int32_t n);
void Emote_SetDrawParam222(LayerImage* rec, float v);
void Emote_SetDrawParam224(LayerImage* rec, float v);
void Emote_SetColour226(LayerImage* rec, uint32_t colour);
// Advances the layer's player by `elapsedMs` (ordinal 254 takes 1/60 s).
void Emote_AdvanceTime(LayerImage* rec, float elapsedMs);
// The pending time of the layer's player, cleared; 0 for a layer that is
// not held.
float Emote_TakePending(const LayerImage* rec);

// True when a held player answers that it plays (entry 255, then entry
// 252); asked every frame, so that a player that animates by itself gets
// its layer drawn again though nothing else changed. False without the
// library.
bool Emote_AnyPlaying();
// The frame pacing's turn: players the GPU did not draw are advanced by
// what they still had pending, then every player gets the time since the
// previous turn (16.666 ms after a pause of more than ten seconds).
void Emote_PaceFrame(uint32_t elapsedMs);

// ---- Start-up and the command table -----------------------------------------
// Installs the image loader's and the layer release's hooks (tables set-up).
void Media_InstallHooks();
// Registers commands 12, 13, 23-25 and 71-73 with the command schema.
void CmdSchema_RegisterMedia();
// Shut-down: the movie, players, the driver, the Flash control and window.
void Media_Shutdown();
