// Inside the movie player: the FFmpeg objects of one movie, the queue of
// converted pictures and the sound waiting for the mixer. Shared by
// video.cpp (open, clock, queue) and video_decode.cpp (the decoding).
#pragma once
extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libswresample/swresample.h>
#include <libswscale/swscale.h>
}

#include <atomic>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

#include "platform/av/audio.h"
#include "platform/av/video.h"

constexpr int32_t kVideoSideMax = 8192;       // the engine's largest picture side
constexpr size_t kVideoQueuePictures = 4;     // pictures decoded ahead
constexpr int64_t kVideoSoundLeadMs = 500;    // sound decoded ahead of the clock
constexpr int64_t kVideoSoundStaleMs = 250;   // unheard sound older than this goes
constexpr size_t kVideoHeldBytesMax = 16u << 20;  // picture packets read ahead for the sound
constexpr size_t kVideoHeldPacketsMax = 1024;
constexpr int kVideoPumpTurnsMax = 4096;      // packets one pump may read
constexpr int64_t kVideoClockSlackMs = 15;    // the clock follows the sound past this
constexpr int64_t kVideoDeviceStallMs = 200;  // a stream not drained this long: no clock
constexpr int64_t kVideoSoundGapMaxMs = 10000;  // longest silence a stamp may ask for
constexpr int64_t kVideoFrameGapMaxMs = 10000;  // longest time one picture stays
constexpr int64_t kVideoDefaultFrameMs = 40;
constexpr int kVideoDecoderThreadsMax = 16;   // FFmpeg's own advice for its threads

struct VideoFormatFree {
  void operator()(AVFormatContext* c) const { avformat_close_input(&c); }
};
struct VideoIoFree {
  void operator()(AVIOContext* io) const {
    if (io) av_freep(&io->buffer);
    avio_context_free(&io);
  }
};
struct VideoCodecFree {
  void operator()(AVCodecContext* c) const { avcodec_free_context(&c); }
};
struct VideoPacketFree {
  void operator()(AVPacket* p) const { av_packet_free(&p); }
};
struct VideoFrameFree {
  void operator()(AVFrame* f) const { av_frame_free(&f); }
};
struct VideoSwsFree {
  void operator()(SwsContext* s) const { sws_freeContext(s); }
};
struct VideoSwrFree {
  void operator()(SwrContext* s) const { swr_free(&s); }
};

struct VideoPicture {
  int64_t ms = 0;  // time on the movie's clock
  int32_t w = 0, h = 0;
  std::vector<uint32_t> px;
};

struct PlatVideo {
  // ---- Decoder side: touched only by the decoding thread (or by Step). ----
  std::vector<uint8_t> memory;  // the movie held in memory, if so
  size_t memPos = 0;
  int64_t readFaultAt = 0;      // reads fail from this byte on (0: never)
  std::unique_ptr<AVIOContext, VideoIoFree> io;
  std::unique_ptr<AVFormatContext, VideoFormatFree> fmt;
  int vIndex = -1, aIndex = -1;
  std::unique_ptr<AVCodecContext, VideoCodecFree> vdec, adec;
  std::unique_ptr<AVPacket, VideoPacketFree> pkt;
  std::unique_ptr<AVFrame, VideoFrameFree> frame;
  std::unique_ptr<SwsContext, VideoSwsFree> sws;
  std::unique_ptr<SwrContext, VideoSwrFree> swr;
  int swrInFormat = -1, swrInRate = 0;
  AVChannelLayout swrInLayout{};
  std::vector<int16_t> soundScratch;
  // Movie time 0 in FFmpeg's microseconds: the container's start, else the
  // first stamp of any stream. Pictures and sound are placed from it.
  int64_t originUs = AV_NOPTS_VALUE;
  int64_t lastPictureMs = -1;
  int64_t frameMs = kVideoDefaultFrameMs;
  bool eof = false;
  uint32_t maxFrames = 0;
  // Picture packets read ahead of their turn to reach the sound behind
  // them, and what the reading ended with (decoded once they are used).
  std::deque<std::unique_ptr<AVPacket, VideoPacketFree>> heldVideo;
  size_t heldBytes = 0;
  bool readEnd = false;
  PlatVideoError readError = PlatVideoError::None;

  // ---- Sound: the stream and the frames waiting for room in it. -----------
  // Sound is placed on the movie's clock by its stamps, counted in frames
  // of the output rate: `pending` holds the frames from movie frame
  // pendingFrame on, contiguous (gaps filled with silence, overlaps cut).
  PlatAudioStreamPtr stream;
  uint32_t streamFrames = 0;     // the stream's capacity
  uint32_t outRate = 0;
  std::vector<int16_t> pending;  // interleaved stereo, not yet queued
  size_t pendingAt = 0;          // frames of `pending` already queued
  int64_t pendingFrame = 0;      // movie frame of pending[0]
  int64_t soundNextFrame = 0;    // movie frame after the last one placed
  bool soundPlaced = false;      // pendingFrame and soundNextFrame hold
  int64_t soundFrames = 0;       // frames converted so far (queued, waiting or dropped)

  // ---- Shared, under `lock`. ---------------------------------------------
  mutable std::mutex lock;
  std::condition_variable wake;
  std::deque<VideoPicture> queue;
  bool done = false;               // the decoder has nothing more to give
  PlatVideoError error = PlatVideoError::None;
  int64_t endMs = 0;               // the movie's length on its clock
  uint32_t framesDecoded = 0;
  bool pictureTaken = false;
  int64_t clockBase = 0;           // caller time at movie time 0 while running
  int64_t clockHeld = 0;           // movie time while paused
  bool running = false;
  int64_t lastClockMs = 0;         // the movie time the caller saw last
  // The stream as the clock reads it: once live, stream frame i plays movie
  // frame pushEndFrame - (pushedFrames - i). Written by the decoder side.
  bool streamLive = false;
  int64_t pushedFrames = 0;
  int64_t pushEndFrame = 0;
  uint64_t lastPlayed = 0;         // the stream's played count seen last
  int64_t lastPlayedMs = 0;        // engine time when it last moved

  std::atomic<int32_t> outW{0}, outH{0};
  int32_t srcW = 0, srcH = 0;
  std::atomic<bool> stop{false};
  bool threaded = true;
  std::thread thread;
};

// video_decode.cpp: reads and decodes one packet; false once the data end
// (the queue then holds every picture and `done` is set).
bool Video_DecodeOne(PlatVideo& v);
// The same, where a failed allocation (a picture, the sound waiting, a
// packet read ahead) ends the movie with OutOfMemory instead of throwing:
// what the open and the decoding thread call.
bool Video_DecodeOneSafe(PlatVideo& v);
// video_sound.cpp: places `frames` converted frames that begin at movie
// frame `at` after the sound placed before (silence fills a gap, an
// overlap is cut).
void Video_PlaceSound(PlatVideo& v, const int16_t* data, int64_t frames, int64_t at);
// Hands as much waiting sound to the mixer's stream as fits: the first
// (and the first after the stream ran dry) placed at the clock, the part
// the clock has passed dropped. True when sound is still waiting.
bool Video_FeedSound(PlatVideo& v);
// The movie's time at the caller's `nowMs` (v.lock held): the caller's
// clock, kept to the mixer's played position while the sound plays.
int64_t Video_ClockAt(PlatVideo& v, uint64_t nowMs);
// Movie time of a stamp in `tb`, in units of 1 / `per` seconds.
int64_t Video_MovieTime(PlatVideo& v, int64_t ts, AVRational tb, int per);
// Whether the decoder should go on now (room for pictures, sound wanted).
bool Video_WantsMore(PlatVideo& v);
