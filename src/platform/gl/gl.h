// platform/gl: the OpenGL context on a window or headless EGL, the GL call table and the
// calls the renderer makes; uses no other platform sub-folder (only libepoxy).
#pragma once

#include "platform/gl/gpu.h"
