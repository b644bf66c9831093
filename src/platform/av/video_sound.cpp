// A movie's sound in step with its pictures: sound placed on the movie's
// clock by its stamps, handed to the mixer's stream from the clock's
// position on, and the clock itself kept to what the mixer has played (a
// device that plays a little slow or fast takes the pictures with it).
#include <algorithm>
#include <cstring>
#include <cstdio>
#include <cstdlib>

#include "platform/av/video_impl.h"

namespace {

// Stamps that differ by less than this from where the sound goes on are
// jitter: the sound stays contiguous.
int64_t Tolerance(const PlatVideo& v) { return std::max<int64_t>(1, v.outRate / 200); }

void DropPending(PlatVideo& v, int64_t frames) {
  const int64_t waiting = int64_t(v.pending.size() / 2 - v.pendingAt);
  v.pendingAt += size_t(std::clamp<int64_t>(frames, 0, waiting));
  if (v.pendingAt * 2 == v.pending.size()) {
    v.pendingFrame += int64_t(v.pendingAt);
    v.pending.clear();
    v.pendingAt = 0;
  }
}

// Queues `frames` of silence; the frames taken.
int64_t PushSilence(PlatVideo& v, int64_t frames) {
  static const int16_t kZero[2 * 1024] = {};
  int64_t took = 0;
  while (took < frames) {
    size_t n = size_t(std::min<int64_t>(frames - took, 1024));
    size_t got = PlatAudioStream_Push(v.stream.get(), kZero, n);
    took += int64_t(got);
    if (got < n) break;
  }
  return took;
}

// The stream is not playing placed sound (first feed, or it ran dry): the
// head of the waiting sound goes where the clock stands, the part the
// clock has passed dropped, a head still ahead preceded by silence. False
// when there is nothing left to start with.
bool StartStream(PlatVideo& v, int64_t clockMs) {
  const int64_t clockFrame = clockMs * int64_t(v.outRate) / 1000;
  int64_t head = v.pendingFrame + int64_t(v.pendingAt);
  if (head < clockFrame) {
    DropPending(v, clockFrame - head);
    if (v.pending.empty()) return false;
    head = v.pendingFrame + int64_t(v.pendingAt);
  }
  const int64_t silence = head - clockFrame;
  // Room for the silence and some sound after it, else later.
  if (silence + int64_t(v.outRate) / 10 > int64_t(v.streamFrames) - int64_t(PlatAudioStream_Queued(v.stream.get())))
    return false;
  const uint64_t played = PlatAudioStream_Played(v.stream.get());
  const int64_t queued = int64_t(PlatAudioStream_Queued(v.stream.get()));
  int64_t took = PushSilence(v, silence);
  std::lock_guard<std::mutex> hold(v.lock);
  v.pushedFrames = int64_t(played) + queued + took;
  v.pushEndFrame = clockFrame + took;
  v.streamLive = true;
  return true;
}

}  // namespace

int64_t Video_MovieTime(PlatVideo& v, int64_t ts, AVRational tb, int per) {
  if (v.originUs == AV_NOPTS_VALUE) v.originUs = av_rescale_q(ts, tb, AV_TIME_BASE_Q);
  return av_rescale_q(ts, tb, AVRational{1, per}) - av_rescale(v.originUs, per, AV_TIME_BASE);
}

void Video_PlaceSound(PlatVideo& v, const int16_t* data, int64_t frames, int64_t at) {
  if (!v.soundPlaced) {
    v.pendingFrame = at - int64_t(v.pending.size() / 2);
    v.soundNextFrame = at;
    v.soundPlaced = true;
  }
  const int64_t gap = at - v.soundNextFrame;
  const int64_t gapMax = kVideoSoundGapMaxMs * int64_t(v.outRate) / 1000;
  if (gap > Tolerance(v) && gap <= gapMax) {
    v.pending.resize(v.pending.size() + size_t(gap) * 2, 0);
    v.soundNextFrame += gap;
  } else if (gap < -Tolerance(v)) {
    // Sound for a time already placed: only what comes after it is kept.
    const int64_t cut = std::min(-gap, frames);
    data += cut * 2;
    frames -= cut;
  }
  if (frames <= 0) return;
  v.pending.insert(v.pending.end(), data, data + frames * 2);
  v.soundNextFrame += frames;
}

bool Video_FeedSound(PlatVideo& v) {
  if (v.pending.size() / 2 == v.pendingAt) return false;
  int64_t clock;
  bool live;
  {
    std::lock_guard<std::mutex> hold(v.lock);
    clock = v.lastClockMs;
    live = v.streamLive;
  }
  // A stream that ran dry lost its place: it starts again at the clock.
  if (live && PlatAudioStream_Queued(v.stream.get()) == 0) {
    std::lock_guard<std::mutex> hold(v.lock);
    v.streamLive = live = false;
  }
  if (!live && !StartStream(v, clock)) return v.pending.size() / 2 != v.pendingAt;
  const size_t waiting = v.pending.size() / 2 - v.pendingAt;
  const size_t took = PlatAudioStream_Push(v.stream.get(), v.pending.data() + v.pendingAt * 2, waiting);
  {
    std::lock_guard<std::mutex> hold(v.lock);
    v.pushedFrames += int64_t(took);
    v.pushEndFrame += int64_t(took);
  }
  DropPending(v, int64_t(took));
  if (v.pending.empty()) return false;
  // Sound nobody takes (no one drains the stream, the device is gone) is
  // dropped once the clock has passed it, so pictures never wait on it.
  const int64_t headMs = (v.pendingFrame + int64_t(v.pendingAt)) * 1000 / int64_t(v.outRate);
  if (headMs + kVideoSoundStaleMs < clock) {
    DropPending(v, int64_t(waiting));
    std::lock_guard<std::mutex> hold(v.lock);
    v.streamLive = false;
    return false;
  }
  return true;
}

int64_t Video_ClockAt(PlatVideo& v, uint64_t nowMs) {
  if (!v.running) return v.clockHeld;
  int64_t clock = std::max<int64_t>(0, int64_t(nowMs) - v.clockBase);
  if (!v.stream || !v.streamLive || v.outRate == 0) return clock;
  const uint64_t played = PlatAudioStream_Played(v.stream.get());
  if (played != v.lastPlayed) {
    v.lastPlayed = played;
    v.lastPlayedMs = int64_t(nowMs);
  }
  // Only a stream that is being drained tells the time.
  if (PlatAudioStream_Queued(v.stream.get()) == 0 || int64_t(nowMs) - v.lastPlayedMs > kVideoDeviceStallMs)
    return clock;
  const int64_t heard = (v.pushEndFrame - (v.pushedFrames - int64_t(played))) * 1000 / int64_t(v.outRate);
  // The mixer takes its sound in blocks: small differences are its steps,
  // larger ones the device's drift, which the clock then follows.
  if (std::abs(heard - clock) > kVideoClockSlackMs) {
    v.clockBase = int64_t(nowMs) - heard;
    clock = std::max<int64_t>(0, heard);
  }
  return clock;
}
