// platform/av: the audio device and its mixer, WAV decoding and movie decoding; uses
// platform/os, platform/fonts, platform/display and platform/gl.
#pragma once

#include "platform/av/audio.h"
#include "platform/av/audio_wavdec.h"
#include "platform/av/video.h"
