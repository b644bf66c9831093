// Command schema entries of the layer graphics: command 1 (layer set-up)
// and command 3 (delete layer). The names are the program side's; a game's
// command table names the same ids its own way.
#include <iterator>

#include "graphics/cg/cg_setup.h"
#include "graphics/layer/layer_image.h"
#include "vm/cmd.h"

namespace {

using namespace cgarg;

// Argument schema of command 1: each row pairs a cgarg id with its program-side name and its kind
// (text or integer), with 0 in the last two fields of every row. Three of the gv ids have no
// constant of their own and are written as offsets from kGpuV0.
constexpr CmdArgSchema kCgArgs[] = {
    {kPath, "path", kArgText, 0, 0},        {kNumber, "num", kArgInt, 0, 0},
    {kVisible, "show", kArgInt, 0, 0},      {kOpacity, "alpha", kArgInt, 0, 0},
    {kX, "x", kArgInt, 0, 0},               {kY, "y", kArgInt, 0, 0},
    {kKey, "order", kArgInt, 0, 0},         {kWidth, "w", kArgInt, 0, 0},
    {kHeight, "h", kArgInt, 0, 0},          {kUpload, "tex", kArgInt, 0, 0},
    {kGpuLayer, "gpulayer", kArgInt, 0, 0}, {kGpuPresent, "gpuframe", kArgInt, 0, 0},
    {kX100, "x100", kArgInt, 0, 0},         {kY100, "y100", kArgInt, 0, 0},
    {kZoomX, "zoomx", kArgInt, 0, 0},       {kZoomY, "zoomy", kArgInt, 0, 0},
    {kGpuF0, "gf0", kArgInt, 0, 0},         {kGpuF1, "gf1", kArgInt, 0, 0},
    {kGpuF2, "gf2", kArgInt, 0, 0},         {kGpuV0, "gv0", kArgInt, 0, 0},
    {kGpuV0 + 1, "gv1", kArgInt, 0, 0},     {kGpuV0 + 2, "gv2", kArgInt, 0, 0},
    {kGpuV0 + 3, "gv3", kArgInt, 0, 0},     {kGpuV4, "gv4", kArgInt, 0, 0},
    {kGpuLevel, "glevel", kArgInt, 0, 0},   {kGpuColour, "gcolor", kArgInt, 0, 0},
    {kGpuByte, "gbyte", kArgInt, 0, 0},     {kGpuName, "gname", kArgText, 0, 0},
    {kGpuLevel2, "glevel2", kArgInt, 0, 0}, {kShrink, "shrink", kArgInt, 0, 0},
    {kFile, "file", kArgText, 0, 0},        {kShare, "share", kArgText, 0, 0},
    {kAlphaFrom, "alphafrom", kArgText, 0, 0}, {kMaskLevel, "masklevel", kArgInt, 0, 0},
    {kMaskPath, "mask", kArgText, 0, 0},    {kMaskNumber, "masknum", kArgInt, 0, 0},
    {kMaskGradient, "maskgrad", kArgInt, 0, 0}, {kBlendMode, "blend", kArgInt, 0, 0},
    {kExtra0, "v43", kArgInt, 0, 0},        {kExtra1, "v44", kArgInt, 0, 0},
};
// Command 3's two arguments, which Cmd_DeleteObject joins into one path as "path.number" when the
// number is given.
constexpr CmdArgSchema kDelArgs[] = {
    {delarg::kPath, "path", kArgText, 0, 0},
    {delarg::kNumber, "num", kArgInt, 0, 0},
};

// Each row binds a command id, a name, a handler, an argument count and the schema. The counts
// come from cgarg::kCount and delarg::kCount rather than from the length of these tables.
constexpr CmdSchemaEntry kGraphicsCmds[] = {
    CmdRow(1, "cg", Cmd_CgSetup, cgarg::kCount, kCgArgs),
    CmdRow(3, "cgdel", Cmd_DeleteObject, delarg::kCount, kDelArgs),
};

}  // namespace

// Adds both rows, commands 1 and 3, in one call.
void CmdSchema_RegisterGraphics() { CmdSchema_Add(kGraphicsCmds); }
