// Command 89: facts about a sound, stored into the variable element that
// argument 23 names.
#include <cstdlib>
#include <cstring>
#include <string>

#include "base/base.h"
#include "base/bytes.h"
#include "sound/sound_internal.h"
#include "vm/cmd.h"

namespace {

using namespace sndq;

// Holds either text or a number; isText decides which field Store reads.
struct Answer {
  bool isText = false;
  int64_t num = 0;
  std::string text;
};

Answer Num(int64_t v) {
  Answer a;
  a.num = v;
  return a;
}

// Stores through the target's element setters by the variable's type.
void Store(const Answer& v) {
  uint32_t var = 0;
  int64_t index = 0;
  // With no resolvable target element, nothing is stored and the call still succeeds.
  if (!Arg_LastElement(kOut, &var, &index)) return;
  uint8_t type = Cmd_VarType(var);
  // A string variable (type 3) takes text as is and a number as decimal text, e.g. 42 becomes
  // "42".
  if (type == 3) {
    if (v.isText) Var_SetStringElementN(var, index, v.text.data(), v.text.size());
    else Var_SetStringElement(var, index, std::to_string(v.num).c_str());
  } else if (!v.isText) {
    // A text answer to a non-string variable is dropped; type 2 gets the number as a double, every
    // other type as an integer.
    if (type == 2) Var_SetDoubleElement(var, index, double(v.num));
    else Var_SetIntElement(var, index, v.num);
  }
}

// |sample| at the play cursor of channel `right` (the only channel of a
// mono sound), or -1 without a readable buffer.
int64_t Level(SoundRec* rec, bool right) {
  const SndFormat& f = rec->format;
  // Only 8- or 16-bit mono or stereo buffers are read.
  if (!rec->buffer || (f.channels != 1 && f.channels != 2) || (f.bits != 8 && f.bits != 16)) return -1;
  uint32_t p = 0;
  if (PlatAudioBuf_GetPosition(rec->buffer.get(), &p, nullptr) != kAudioOk) return -1;
  PlatAudioLock lock;
  if (PlatAudioBuf_Lock(rec->buffer.get(), p, f.blockAlign, &lock) != kAudioOk) return -1;
  // The whole frame must lie in the first locked part.
  if (lock.bytes1 < f.blockAlign) return -1;
  // Mono always reads channel 0, even when the right channel is asked for.
  int ch = right && f.channels == 2 ? 1 : 0;
  // 8-bit samples are unsigned around 128: byte 20 gives |20 - 128| = 108.
  if (f.bits == 8) return std::abs(int(lock.part1[ch]) - 128);
  const uint8_t* b = lock.part1 + ch * 2;
  return std::abs(int(int16_t(Bytes_GetU16(b))));
}

// The answer of the first given of ids 1..7; false when none is given.
bool FirstOfSeven(SoundRec* rec, Answer* out) {
  const int8_t state = rec->state;
  // Indexed by id, so slot 0 is never read; the state entry is 1 from kSndRamping upwards.
  const int64_t values[8] = {0,          rec->kind ? 1 : 0, rec->enabled, state >= kSndRamping ? 1 : 0,
                             rec->paused, rec->volume,      rec->pan,     rec->freq};
  // The lowest given id wins; any other given ids are ignored.
  for (int id = kHasKind; id <= kFreq; ++id) {
    if (!Arg_Given(id)) continue;
    *out = Num(values[id]);
    return true;
  }
  return false;
}

// The answer of one of ids 8..22.
Answer Fact(SoundRec* rec, int id) {
  switch (id) {
    case kKind: return Num(rec->kind);
    case kName: {
      Answer a;
      a.isText = true;
      a.text = rec->fileName;
      return a;
    }
    case kStart: return Num(rec->startPos);
    case kLoop: return Num(rec->loopPos);
    case kEnd: return Num(rec->endPos);
    case kTotal: return Num(rec->totalPlays);
    case kDone: return Num(rec->playsDone);
    // Played milliseconds: 88200 bytes at 176400 bytes/s gives 500; 0 when avgBytes is 0, avoiding
    // a division by zero.
    case kPosition: return Num(rec->avgBytes ? rec->playedBytes * 1000 / rec->avgBytes : 0);
    case kLength: return Num(rec->lengthMs);
    case kChannels: return Num(rec->format.channels);
    case kBits: return Num(rec->format.bits);
    case kRate: return Num(rec->format.rate);
    case kLevelL: return Num(Level(rec, false));
    case kLevelR: return Num(Level(rec, true));
    default: return Num(rec->encoding);
  }
}

}  // namespace

int32_t Cmd_SoundQuery() {
  if (Cmd_FetchArgs(89)) return -1;
  char path[kObjPathMax];
  ObjNode *parent = nullptr, *node = nullptr;
  if (Snd_FindNode(Arg_Str(kPath), path, &parent, &node, true) < 0) return -1;
  SoundRec* rec = Snd_Record(node);
  if (!rec) {
    Answer none;
    uint32_t var = 0;
    int64_t index = 0;
    // With no record, a string target gets empty text and any other target gets 0.
    none.isText = Arg_LastElement(kOut, &var, &index) && Cmd_VarType(var) == 3;
    Store(none);
    return 0;
  }
  Answer a;
  bool first;
  {
    // The lock covers only the record reads; Store runs after it is released.
    std::lock_guard<std::mutex> lock(g_SoundLock);
    first = FirstOfSeven(rec, &a);
  }
  if (first) {
    Store(a);
    return 0;
  }
  static constexpr int kOrder[] = {kKind, kName, kStart, kLoop, kEnd, kTotal, kDone, kPosition,
                                   kLength, kChannels, kBits, kRate, kLevelL, kLevelR, kEncoding};
  // Every given id is stored into the same element in this order, so the last one given leaves the
  // final value.
  for (int id : kOrder) {
    if (!Arg_Given(id)) continue;
    {
      std::lock_guard<std::mutex> lock(g_SoundLock);
      a = Fact(rec, id);
    }
    Store(a);
  }
  return 0;
}
