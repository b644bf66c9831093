// The media players' place in the engine: their commands in the command
// schema, the hooks they install in the layers below, and their shut-down.
#include "graphics/cg_op.h"
#include "graphics/graphics.h"
#include "media/emote_internal.h"
#include "media/flash_internal.h"
#include "media/media.h"
#include "media/media_args.h"
#include "media/movie_internal.h"
#include "vm/cmd.h"

namespace {

// Rows of command 12 by the ids in media_args.h: every id from 0 to 23 has a row except kTarget
// (3), and path, motion and state are text.
constexpr CmdArgSchema kEmoteArgs[] = {
    {emotearg::kPath, "path", kArgText, 0, 0},       {emotearg::kNumber, "num", kArgInt, 0, 0},
    {emotearg::kFlag, "flag", kArgInt, 0, 0},        {emotearg::kCall212, "call212", kArgInt, 0, 0},
    {emotearg::kParamA, "a", kArgInt, 0, 0},         {emotearg::kParamB, "b", kArgInt, 0, 0},
    {emotearg::kParamC, "c", kArgInt, 0, 0},         {emotearg::kFive, "five", kArgInt, 0, 0},
    {emotearg::kFive0, "five0", kArgInt, 0, 0},      {emotearg::kFive1, "five1", kArgInt, 0, 0},
    {emotearg::kFive2, "five2", kArgInt, 0, 0},      {emotearg::kFive3, "five3", kArgInt, 0, 0},
    {emotearg::kFive4, "five4", kArgInt, 0, 0},      {emotearg::kCall253, "call253", kArgInt, 0, 0},
    {emotearg::kMotion, "motion", kArgText, 0, 0},   {emotearg::kApply, "apply", kArgInt, 0, 0},
    {emotearg::kStop, "stop", kArgInt, 0, 0},        {emotearg::kTime, "time", kArgInt, 0, 0},
    {emotearg::kRatio, "ratio", kArgInt, 0, 0},      {emotearg::kVarNames, "names", kArgInt, 0, 0},
    {emotearg::kVarValues, "values", kArgInt, 0, 0}, {emotearg::kVarCount, "count", kArgInt, 0, 0},
    {emotearg::kState, "state", kArgText, 0, 0},
};
// Command 13 reuses ids 0 and 1 of command 12, then the name at 2, the answer's element at 3 and
// the four questions at 4-7, eight rows in all.
constexpr CmdArgSchema kEmoteValueArgs[] = {
    {emotearg::kPath, "path", kArgText, 0, 0},
    {emotearg::kNumber, "num", kArgInt, 0, 0},
    {emotearg::kQueryName, "name", kArgText, 0, 0},
    {emotearg::kTarget, "target", kArgInt, 0, 0},
    {emotearg::kQueryPlaying, "playing", kArgInt, 0, 0},
    {emotearg::kQueryMotion, "motion", kArgInt, 0, 0},
    {emotearg::kQuery244, "query", kArgInt, 0, 0},
    {emotearg::kQueryTimelines, "timelines", kArgInt, 0, 0},
};
// Command 23: the file and its open value, then the rectangle at consecutive ids 2-5 (x, y, w, h)
// and a user value.
constexpr CmdArgSchema kFlashOpenArgs[] = {
    {flasharg::kFile, "file", kArgText, 0, 0}, {flasharg::kOpen, "open", kArgInt, 0, 0},
    {flasharg::kX, "x", kArgInt, 0, 0},        {flasharg::kY, "y", kArgInt, 0, 0},
    {flasharg::kWidth, "w", kArgInt, 0, 0},    {flasharg::kHeight, "h", kArgInt, 0, 0},
    {flasharg::kUser, "user", kArgInt, 0, 0},
};
// Command 25: one row for each question at ids 0-8, and the element that receives the answer at 9.
constexpr CmdArgSchema kFlashQueryArgs[] = {
    {flasharg::kQPlaying, "playing", kArgInt, 0, 0}, {flasharg::kQVariable, "tavrex", kArgInt, 0, 0},
    {flasharg::kQX, "x", kArgInt, 0, 0},             {flasharg::kQY, "y", kArgInt, 0, 0},
    {flasharg::kQWidth, "w", kArgInt, 0, 0},         {flasharg::kQHeight, "h", kArgInt, 0, 0},
    {flasharg::kQFrame, "frame", kArgInt, 0, 0},     {flasharg::kQUser, "user", kArgInt, 0, 0},
    {flasharg::kQFrames, "frames", kArgInt, 0, 0},   {flasharg::kQTarget, "target", kArgInt, 0, 0},
};

// The rectangle's ids 2-5 must stay consecutive: movie_cmd.cpp hands kX to Media_ApplyRectArgs,
// which reads ids kX to kX + 3 as x, y, width and height.
constexpr CmdArgSchema kMoviePlayArgs[] = {
    {moviearg::kFile, "file", kArgText, 0, 0}, {moviearg::kPlay, "play", kArgInt, 0, 0},
    {moviearg::kX, "x", kArgInt, 0, 0},        {moviearg::kY, "y", kArgInt, 0, 0},
    {moviearg::kWidth, "w", kArgInt, 0, 0},    {moviearg::kHeight, "h", kArgInt, 0, 0},
    {moviearg::kVolume, "volume", kArgInt, 0, 0},
};
// Command 73: six numeric questions, the file at 6 as text, the answer's element at 7;
// Cmd_MovieQuery answers only the first question given.
constexpr CmdArgSchema kMovieQueryArgs[] = {
    {moviearg::kQPlaying, "playing", kArgInt, 0, 0}, {moviearg::kQX, "x", kArgInt, 0, 0},
    {moviearg::kQY, "y", kArgInt, 0, 0},             {moviearg::kQWidth, "w", kArgInt, 0, 0},
    {moviearg::kQHeight, "h", kArgInt, 0, 0},        {moviearg::kQVolume, "volume", kArgInt, 0, 0},
    {moviearg::kQFile, "file", kArgText, 0, 0},      {moviearg::kQTarget, "target", kArgInt, 0, 0},
};

// Each row ties a command number and its script name to its handler, with the argument count and
// rows where the command takes any; 24 (flashclose) and 72 (movieclose) have neither.
constexpr CmdSchemaEntry kMediaCmds[] = {
    CmdRow(12, "emote", Cmd_Emote, emotearg::kCount, kEmoteArgs),
    CmdRow(13, "emotevalue", Cmd_EmoteValue, emotearg::kQueryCount, kEmoteValueArgs),
    CmdRow(23, "flash", Cmd_FlashOpen, flasharg::kCount, kFlashOpenArgs),
    CmdRow(24, "flashclose", Cmd_FlashClose),
    CmdRow(25, "flashvalue", Cmd_FlashQuery, flasharg::kQCount, kFlashQueryArgs),
    CmdRow(71, "movie", Cmd_MoviePlay, moviearg::kCount, kMoviePlayArgs),
    CmdRow(72, "movieclose", Cmd_MovieStop),
    CmdRow(73, "movievalue", Cmd_MovieQuery, moviearg::kQCount, kMovieQueryArgs),
};

}  // namespace

// All eight rows are added in one call.
void CmdSchema_RegisterMedia() { CmdSchema_Add(kMediaCmds); }

// Emote_Available is read once here, so the player library must already be loaded by
// Emote_LoadDriver before this runs; otherwise the ".psb" loader stays null for the whole run.
void Media_InstallHooks() {
  // The movie decoder's own log lines go to the engine's trace from here on.
  Movie_InstallLog();
  // Releasing a layer drops the E-mote player it holds.
  g_GfxHooks.layerHooks.releasePlayer = Emote_DropLayer;
  // The cg operations call Emote_MovePlayer when they move an E-mote layer's player.
  g_GfxHooks.cgOpHooks.moveEmote = Emote_MovePlayer;
  // ".psb" layers become players only while the library is there; without
  // it they stay 2 x 2 images.
  g_GfxHooks.psbLoader = Emote_Available() ? Emote_LoadPsb : nullptr;
}

void Media_Shutdown() {
  // The movie goes first and completely (player, file, rectangle and volume back to their
  // defaults), then every E-mote player and the driver, then the Flash control.
  Movie_Reset();
  Emote_ReleaseAll();
  Flash_Close();
}
