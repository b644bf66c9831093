// The E-mote host inside src/media/: the library's entry table, the table
// of held players and the calls the commands make, shared by emote_lib.cpp,
// emote_host.cpp, emote_motion.cpp, emote_cmd.cpp and media_setup.cpp. What
// the renderer and the shell call is on the face (media/media.h).
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

#include "media/emote_abi.h"
#include "platform/os/os.h"

struct LayerImage;

// Times go to the player as milliseconds x 0.06.
constexpr float kEmoteTimeScale = 0.06f;

// ---- Library (emote_lib.cpp) ------------------------------------------------
// The library's module, its entries by number, the available flag and the
// driver object (null until the renderer made one).
struct EmoteEntryTable {
  DynLib module;
  void* entry[kEmoteEntryMaxOrdinal + 1] = {};
  uint8_t available = 0;
  void* driver = nullptr;
};
extern EmoteEntryTable g_EmoteEntry;

// The same as Emote_LoadDriver from one folder (a host path; empty: the
// system's search path).
int Emote_LoadDriverFrom(const std::string& folder);
// Drops the library (shut-down, after every player went; tests).
void Emote_UnloadLibrary();
// Entry N of the library as its type, null without the library.
template <typename Fn>
inline Fn Emote_Fn(int ordinal) {
  return g_EmoteEntry.available ? reinterpret_cast<Fn>(g_EmoteEntry.entry[ordinal]) : nullptr;
}

// ---- Players (emote_host.cpp, emote_motion.cpp) -------------------------------
constexpr int kEmoteObjectMax = 128;
constexpr size_t kEmoteStateBytes = 4096;   // state text and timelines buffer
constexpr size_t kEmoteNameBytes = 512;     // a stored motion name
// The layers that hold a player (null = free slot).
extern LayerImage* g_EmoteObjects[kEmoteObjectMax];
// The saturation handed to the pixel filter during a load (128 = unchanged).
extern int32_t g_EmoteSaturation;
// Time each held player still has to be advanced by, in milliseconds, by
// slot of g_EmoteObjects: set by the frame pacing, taken by the GPU walk
// when it draws the player. Frame thread.
extern float g_EmotePendingMs[kEmoteObjectMax];

// The loader of ".psb" layers (installed as the image loader's hook while
// the library is available): 0, or -1 after its box.
int Emote_LoadPsb(LayerImage* rec, const uint8_t* data, size_t size, const char* name);
// 0 ok, 1 after one of its boxes (already loaded, load failed, table full).
int Emote_CreatePlayer(LayerImage* rec, const uint8_t* data, size_t size);
void Emote_ReleaseObject(LayerImage* rec);
// The player of `from` now lives in `to` (the layer effects that move a
// picture): its table slot and stored names and state follow it.
void Emote_MovePlayer(LayerImage* from, LayerImage* to);
// Releases the player and frees the stored names and state (layer release).
void Emote_DropLayer(LayerImage* rec);
// Every held player released, then the driver dropped (shut-down).
void Emote_ReleaseAll();
void Emote_SaturationFilter(uint8_t* pixels, uint32_t bytes);

void Emote_SetParamAll(int which, float v);  // which 0 A, 1 B, 2 C
void Emote_SetFlagAndCall(LayerImage* rec, uint8_t flag);
void Emote_SetFiveValues(LayerImage* rec, const float v[5]);
void Emote_FreePlayer(LayerImage* rec);
void Emote_Call253(LayerImage* rec);
void Emote_Call212(LayerImage* rec, int32_t on);
int Emote_Query244(LayerImage* rec, const char* name);
int Emote_Query252(LayerImage* rec);

void Emote_ApplyMotion(LayerImage* rec, const char* name);
void Emote_StopMotion(LayerImage* rec, const char* name);
void Emote_PlayMotionBlend(LayerImage* rec, const char* name, int64_t timeMs, float ratio);
void Emote_StopMotionTimed(LayerImage* rec, const char* name, int64_t timeMs);
int Emote_QueryMotion(LayerImage* rec, const char* name);
// Passes every "name￡value￡" pair (value in thousandths) to the player.
void Emote_ApplyVariables(LayerImage* rec, const char* stateText);
// The player's timelines as "name￡ms￡" pairs into `out` (`cap` bytes); a
// pair that does not fit is left out. Returns the length.
size_t Emote_ReadTimelines(LayerImage* rec, char* out, size_t cap);

// ---- Commands 12 and 13 (emote_cmd.cpp) ---------------------------------------
int32_t Cmd_Emote();
int32_t Cmd_EmoteValue();

namespace emote {
// A box without caption with a UTF-8 text of the engine's.
void Box(const char* utf8);
// A script's Shift-JIS text as the UTF-8 the library takes.
std::string Utf8(const char* sjis);
// The layer's slot in g_EmoteObjects (null: the first free one), or -1.
int SlotOf(const LayerImage* rec);
// The layer's player handle while the library is there, else null.
void* Handle(const LayerImage* rec);
// Every layer of the table through `release`, the slots cleared, then the
// driver dropped (entry 102).
void ReleasePlayersAndDriver(void (*release)(LayerImage* rec));
}  // namespace emote
