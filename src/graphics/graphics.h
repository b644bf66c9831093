// Layer graphics (layer 5 of 10: above platform, base, files and vm): layer
// images and their commands, pixel spans, blend tables, compositor, workers,
// codecs. The public face of src/graphics/.
#pragma once

#include "graphics/graphics_limits.h"
#include "graphics/pixel_ops.h"
#include "graphics/blend.h"
#include "graphics/layer_image.h"
#include "graphics/workers.h"
#include "graphics/compositor.h"
#include "graphics/image_codec.h"
#include "graphics/cg_setup.h"
#include "graphics/layer_save_hooks.h"
