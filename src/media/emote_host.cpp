// The engine's side of the player library: the table of held players,
// creating and releasing them, the saturation filter and the per-layer
// values and calls. Every wrapper tests the library, the driver or the
// layer's handle first, so without the library nothing happens.
#include <algorithm>
#include <cstdlib>
#include <string>

#include "base/base.h"
#include "graphics/graphics.h"
#include "media/emote_internal.h"
#include "media/media.h"
#include "platform/os/os.h"

// Slot table of layers holding a player. A null entry is a free slot. g_EmotePendingMs uses the
// same index, so a layer's pending time lives at its slot here.
LayerImage* g_EmoteObjects[kEmoteObjectMax] = {};
float g_EmotePendingMs[kEmoteObjectMax] = {};
int32_t g_EmoteSaturation = 128;

namespace emote {

void Box(const char* utf8) {
  const std::string text = Text_Utf8ToSjis(utf8);
  Sys_MessageBoxF("", "%s", text.c_str());
}

std::string Utf8(const char* sjis) { return Text_SjisToUtf8(sjis ? sjis : ""); }

// Linear scan over all kEmoteObjectMax slots. Passing null finds the first free slot.
int SlotOf(const LayerImage* rec) {
  for (int i = 0; i < kEmoteObjectMax; ++i)
    if (g_EmoteObjects[i] == rec) return i;
  return -1;
}

void* Handle(const LayerImage* rec) {
  // Null when the library is missing, even if the layer still holds a handle, so no wrapper that
  // tests it reaches an entry.
  return rec && g_EmoteEntry.available ? rec->emotePlayer : nullptr;
}

}  // namespace emote

using namespace emote;

// Returns 1 without the library or when entry 2 gives no driver. Returns 0 when a driver already
// exists, so the driver is made only once.
int Emote_InitDevice(void* device) {
  if (!Emote_Available()) return 1;
  if (g_EmoteEntry.driver) return 0;
  const EmoteDeviceBlock block = {device, nullptr, nullptr};
  g_EmoteEntry.driver = Emote_Fn<EmoteFn2>(2)(&block);
  return g_EmoteEntry.driver ? 0 : 1;
}

int Emote_CreatePlayer(LayerImage* rec, const uint8_t* data, size_t size) {
  if (!rec || !Emote_Available()) return 1;
  if (rec->emotePlayer) {
    Box("EmotePlayerがすでに読み込まれています.");
    return 1;
  }
  // The free slot is looked for before the player is made: a player made
  // for a full table would stay in the layer without ever being drawn.
  int slot = SlotOf(nullptr);
  if (slot < 0) {
    Box("EmotePlayer最大読込数をオーバーしました.");
    return 1;
  }
  void* handle = nullptr;
  Emote_Fn<EmoteFn119>(119)(g_EmoteEntry.driver, data, uint32_t(size), &handle);
  // handle starts null, so an entry that stores nothing counts as a failure.
  if (!handle) {
    Box("EmotePlayer読み込みに失敗しました.");
    return 1;
  }
  rec->emotePlayer = handle;
  g_EmoteObjects[slot] = rec;
  // Cleared so a reused slot does not carry over time left by the slot's previous player.
  g_EmotePendingMs[slot] = 0.0f;
  return 0;
}

// Without the library it returns 0 and leaves the layer untouched. Any earlier player is released
// first, so Emote_CreatePlayer's "already loaded" box is not reached from here. g_EmoteSaturation
// is set before entry 3 so the filter it is handed reads this layer's gpuLevel.
int Emote_LoadPsb(LayerImage* rec, const uint8_t* data, size_t size, const char* name) {
  if (!Emote_Available()) return 0;
  Emote_ReleaseObject(rec);
  rec->kind = 2;
  Str_CopySjis(rec->fileName, sizeof rec->fileName, name ? name : "");
  g_EmoteSaturation = int32_t(rec->gpuLevel);
  Emote_Fn<EmoteFn3>(3)(data, uint32_t(size), Emote_SaturationFilter);
  if (Emote_CreatePlayer(rec, data, size) != 0) {
    const std::string text = Text_Utf8ToSjis("E-mote 読込に失敗しました. = %s");
    Sys_MessageBoxF("", text.c_str(), name ? name : "");
    return -1;
  }
  Emote_Fn<EmoteFnHandle>(205)(rec->emotePlayer);  // start the new player
  return 0;
}

void Emote_ReleaseObject(LayerImage* rec) {
  if (!rec || !rec->emotePlayer) return;
  int slot = SlotOf(rec);
  // The slot is cleared even without the library. Entry 202 runs only when the library is present.
  if (slot >= 0) g_EmoteObjects[slot] = nullptr;
  if (Emote_Available()) Emote_Fn<EmoteFnHandle>(202)(rec->emotePlayer);
  rec->emotePlayer = nullptr;
  rec->kind = 1;
}

void Emote_DropLayer(LayerImage* rec) {
  if (!rec) return;
  std::free(rec->emoteState);
  std::free(rec->emoteMotion1);
  std::free(rec->emoteMotion3);
  rec->emoteState = rec->emoteMotion1 = rec->emoteMotion3 = nullptr;
  Emote_ReleaseObject(rec);
  // Emote_ReleaseObject returns early for a layer whose handle is null. This second lookup still
  // frees such a layer's slot.
  int slot = SlotOf(rec);  // a layer in the table without a handle
  if (slot >= 0) g_EmoteObjects[slot] = nullptr;
}

void Emote_MovePlayer(LayerImage* from, LayerImage* to) {
  if (!from || !to || from == to) return;
  int slot = SlotOf(from);
  if (slot >= 0) g_EmoteObjects[slot] = to;
  // What the host keeps for the player goes with it.
  std::swap(to->emoteState, from->emoteState);
  std::swap(to->emoteMotion1, from->emoteMotion1);
  std::swap(to->emoteMotion3, from->emoteMotion3);
  to->emoteRatio3 = from->emoteRatio3;
}

void emote::ReleasePlayersAndDriver(void (*release)(LayerImage* rec)) {
  // Every slot is nulled, whether or not it held a layer. The driver pointer is cleared even when
  // entry 102 could not be called.
  for (LayerImage*& rec : g_EmoteObjects) {
    if (rec) release(rec);
    rec = nullptr;
  }
  if (Emote_Available() && g_EmoteEntry.driver) Emote_Fn<EmoteFnDriver>(102)(g_EmoteEntry.driver);
  g_EmoteEntry.driver = nullptr;
}

void Emote_ReleaseAll() { ReleasePlayersAndDriver(Emote_DropLayer); }

// Per pixel B, G, R around their mean m: above 128 the distance to m grows
// by (p - 128) / 128, lowered so that no channel leaves 0..255 (the hue
// stays); below 128 each channel moves towards m.
void Emote_SaturationFilter(uint8_t* pixels, uint32_t bytes) {
  // Example, p = 255 so k = 127, pixel 200,100,60 with m = 120. For B, d = 80 gives 200 + 79 =
  // 279, so k drops to 55*128/80 = 88. The pixel then becomes 255,86,18. Because k only falls,
  // channels checked earlier still fit. Byte 3 is never touched, and a tail shorter than 4 bytes
  // is skipped.
  const int32_t p = g_EmoteSaturation;
  for (uint32_t i = 0; i + 4 <= bytes; i += 4) {
    uint8_t* px = pixels + i;
    int32_t c[3] = {px[0], px[1], px[2]};
    int32_t m = (c[0] + c[1] + c[2]) / 3;
    if (p >= 128) {
      int32_t k = p - 128;
      for (int32_t ch : c) {
        int32_t d = ch - m;
        if (d == 0) continue;
        int32_t cand = ch + ((d * k) >> 7);
        if (cand > 255) k = std::min(k, (255 - ch) * 128 / d);
        else if (cand < 0) k = std::min(k, -ch * 128 / d);
      }
      for (int n = 0; n < 3; ++n) px[n] = uint8_t(c[n] + (((c[n] - m) * k) >> 7));
    } else {
      int32_t k = 128 - p;
      // At p = 0, k is 128 and every channel becomes the truncated mean m.
      for (int n = 0; n < 3; ++n) px[n] = uint8_t(c[n] + (((m - c[n]) * k) >> 7));
    }
  }
}

namespace {
// Indexed by `which`: A, B, C go to entries 214, 218, 216.
constexpr int kParamEntry[3] = {214, 218, 216};  // A, B, C

// which must be 0..2, since it indexes both playerValues and kParamEntry. The clamped value is
// stored even when no handle exists.
void SetParam(LayerImage* rec, int which, float v) {
  if (!rec) return;
  v = std::clamp(v, 0.0f, 1.0f);
  rec->playerValues[which] = v;
  if (void* h = Handle(rec)) Emote_Fn<EmoteFnFloat>(kParamEntry[which])(h, v);
}
}  // namespace

void Emote_SetParamA(LayerImage* rec, float v) { SetParam(rec, 0, v); }
void Emote_SetParamB(LayerImage* rec, float v) { SetParam(rec, 1, v); }
void Emote_SetParamC(LayerImage* rec, float v) { SetParam(rec, 2, v); }
// which is passed through unchecked, so the same 0..2 rule applies.
void Emote_SetParamAll(int which, float v) {
  for (LayerImage* rec : g_EmoteObjects)
    if (rec) SetParam(rec, which, v);
}

void Emote_SetFlagAndCall(LayerImage* rec, uint8_t flag) {
  void* h = Handle(rec);
  if (!h) return;
  // The flag is stored only when a handle exists.
  rec->playerFlag = flag;
  Emote_Fn<EmoteFnByte>(208)(h, flag);
}

void Emote_ForObject(LayerImage* rec, uint8_t flag) {
  // Only for layers present in the table.
  if (SlotOf(rec) >= 0) Emote_SetFlagAndCall(rec, flag);
}

void Emote_SetFiveValues(LayerImage* rec, const float v[5]) {
  if (void* h = Handle(rec)) Emote_Fn<EmoteFn235>(235)(h, v[0], v[1], v[2], v[3], v[4]);
}
void Emote_FreePlayer(LayerImage* rec) {
  if (void* h = Handle(rec)) Emote_Fn<EmoteFnHandle>(236)(h);
}
void Emote_Call253(LayerImage* rec) {
  if (void* h = Handle(rec)) Emote_Fn<EmoteFnHandle>(253)(h);
}
void Emote_Call212(LayerImage* rec, int32_t on) {
  if (void* h = Handle(rec)) Emote_Fn<EmoteFnInt>(212)(h, on ? 1 : 0);
}
int Emote_Query244(LayerImage* rec, const char* name) {
  void* h = Handle(rec);
  // A null name reaches the library as an empty string.
  return h && Emote_Fn<EmoteFnNameQuery>(244)(h, Utf8(name).c_str()) != 0 ? 1 : 0;
}
int Emote_Query252(LayerImage* rec) {
  void* h = Handle(rec);
  return h && Emote_Fn<EmoteFnQuery>(252)(h) == 1 ? 1 : 0;
}
bool Emote_AnyPlaying() {
  if (!Emote_Available()) return false;
  for (LayerImage* rec : g_EmoteObjects) {
    void* h = Handle(rec);
    // A player counts as playing when entry 255 or entry 252 answers 1.
    if (h && (Emote_Fn<EmoteFnQuery>(255)(h) == 1 || Emote_Query252(rec))) return true;
  }
  return false;
}
// Answers 1 whenever a handle exists. Entry 256's result is not used.
int Emote_QueryHandle(LayerImage* rec) {
  void* h = Handle(rec);
  if (h) Emote_Fn<EmoteFnHandle>(256)(h);
  return h ? 1 : 0;
}
void Emote_AdvanceTime(LayerImage* rec, float elapsedMs) {
  // The time is scaled for the library: 16.666 ms goes to the library as about 1.0.
  if (void* h = Handle(rec)) Emote_Fn<EmoteFnFloat>(254)(h, elapsedMs * kEmoteTimeScale);
}
// Takes the pending time and clears it, so each slot's time is applied once.
float Emote_TakePending(const LayerImage* rec) {
  int slot = rec ? SlotOf(rec) : -1;
  if (slot < 0) return 0.0f;
  float ms = g_EmotePendingMs[slot];
  g_EmotePendingMs[slot] = 0.0f;
  return ms;
}
// Applies the time stored on the previous call, then stores this call's elapsed time. An elapsed
// time over 10000 ms counts as one frame: 25000 stores 16.666, while 33 stores 33.
void Emote_PaceFrame(uint32_t elapsedMs) {
  if (!Emote_Available()) return;
  constexpr float kLongPauseMs = 10000.0f, kOneFrameMs = 16.666f;
  for (int i = 0; i < kEmoteObjectMax; ++i) {
    if (!g_EmoteObjects[i]) continue;
    if (g_EmotePendingMs[i] != 0.0f) Emote_AdvanceTime(g_EmoteObjects[i], g_EmotePendingMs[i]);
    float ms = float(elapsedMs);
    g_EmotePendingMs[i] = ms > kLongPauseMs ? kOneFrameMs : ms;
  }
}
void Emote_DriverCall(uint32_t value) {
  if (Emote_Available() && g_EmoteEntry.driver) Emote_Fn<EmoteFn121>(121)(g_EmoteEntry.driver, value);
}
void Emote_SetDrawParam220(LayerImage* rec, float v, int32_t n) {
  if (void* h = Handle(rec)) Emote_Fn<EmoteFn220>(220)(h, v, n, 0, 0);
}
void Emote_SetDrawParam222(LayerImage* rec, float v) {
  if (void* h = Handle(rec)) Emote_Fn<EmoteFnFloat2>(222)(h, v, 0, 0);
}
void Emote_SetDrawParam224(LayerImage* rec, float v) {
  if (void* h = Handle(rec)) Emote_Fn<EmoteFnFloat2>(224)(h, v, 0, 0);
}
void Emote_SetColour226(LayerImage* rec, uint32_t colour) {
  // Shifts the colour up one byte and sets the low byte to 255. For example, 0x123456 becomes
  // 0x123456FF. A set top byte is lost in the unsigned wrap.
  if (void* h = Handle(rec)) Emote_Fn<EmoteFn226>(226)(h, colour * 256 + 255, 0, 0);
}
