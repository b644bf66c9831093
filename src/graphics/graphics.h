// Layer graphics (layer 5 of 10: above platform, base, files and vm): layer
// images and their commands, pixel spans, blend tables, compositor, workers,
// codecs. The public face of src/graphics/.
// The folder's files sit in rooms, lowest first: pixel/ (pixel spans, blend
// rows, the worker pool), layer/ (layer images and their trees' upkeep),
// image/ (the codecs), cg/ (command 1 and the layer operations); a room
// includes only its own headers and those of the rooms below it, and of the
// top only the limits, the hooks, the layer operations' face and the
// compositor's header, which include nothing of the folder but the hooks.
// The compositor, the object commands and the save pictures sit at the top
// beside this face.
#pragma once

#include "graphics/graphics_limits.h"
#include "graphics/graphics_hooks.h"
#include "graphics/pixel/pixel_ops.h"
#include "graphics/pixel/blend.h"
#include "graphics/layer/layer_image.h"
#include "graphics/pixel/workers.h"
#include "graphics/compositor.h"
#include "graphics/image/image_codec.h"
#include "graphics/cg/cg_setup.h"
#include "graphics/layer_save_hooks.h"
