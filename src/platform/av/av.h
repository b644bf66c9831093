// platform/av: the audio device and its mixer, WAV decoding and movie decoding; uses
// platform/os (the decoder's thread), SDL's audio and FFmpeg.
#pragma once

#include "platform/av/audio.h"
#include "platform/av/audio_wavdec.h"
#include "platform/av/video.h"
