// platform/gl: the OpenGL context on a window or headless EGL, the GL call table and the
// calls the renderer makes; uses platform/os, platform/fonts and platform/display.
#pragma once

#include "platform/gl/gpu.h"
