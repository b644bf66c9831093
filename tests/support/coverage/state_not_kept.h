// The engine's mutable globals that the tests' reset (support/fresh_state.cpp)
// does not copy back by name, each with the reason it need not. The reset
// coverage test fails on any global of the engine library that is neither
// kept there nor named here, and on any name here the library no longer
// defines. A new global goes into fresh_state.cpp's Keep list, or here with
// its reason.
#pragma once
#include <string_view>

namespace coverage {

struct NotKept {
  std::string_view name;
  std::string_view why;  // "filled once: ...", a reset function, or what else owns it
};

// clang-format off
inline constexpr NotKept kNotKept[] = {
    // Filled once at start-up or by a one-time builder, the same in every
    // case (restoring them would empty a table its builder thinks is built).
    {"Blend_AddClamp", "filled once: blend tables"},
    {"Blend_SubClamp", "filled once: blend tables"},
    {"Blend_ModeLuts", "filled once: blend tables"},
    {"Blend_ProductTable", "filled once: blend tables"},
    {"Blend_RecipTable", "filled once: blend tables"},
    {"Blend_RowTable", "filled once: Pix_InitOps"},
    {"Blend_ScalarRows", "filled once: Pix_InitOps"},
    {"g_MaskWeightRule", "filled once: Pix_InitOps"},
    {"g_CpuFeatures", "filled once: the processor probe"},
    {"g_PixLevel", "filled once: Pix_InitOps"},
    {"g_PixelOps", "filled once: Pix_InitOps"},
    {"VarOp_IntTable", "filled once: the assignment operators"},
    {"VarOp_DblTable", "filled once: the assignment operators"},
    {"g_ExprEvalInt", "filled once: the evaluator's front ends"},
    {"g_ExprEvalFloat", "filled once: the evaluator's front ends"},
    {"g_ExprEvalDouble", "filled once: the evaluator's front ends"},
    {"g_ExprEvalStr", "filled once: the evaluator's front ends"},
    {"g_ExprOpHandlers", "made at compile time; only load mode (Expr_InitOpTable(0)) swaps its three variable entries, and the loader swaps them back"},
    {"g_CmdHandlers", "filled once: CmdSchema_FillHandlers from the schema"},
    {"g_SoundHandlers", "filled once: the sound thread's request table"},
    {"g_InkCountTable", "filled once: Tbl_InitDrawLuts"},
    {"g_CoverageTable", "filled once: Tbl_InitDrawLuts"},
    {"g_PackLenTable", "filled by Pack_InitNameTable, the same every time"},
    {"g_SceneKey", "filled by Pack_InitNameTable, the same every time"},
    {"g_FrameScramble", "constant pattern, written only by its own test"},
    {"g_DirectXVersion", "probe result, the same on one host"},
    {"g_ProcessorName", "probe result, the same on one host"},
    {"g_Gl", "GL entry points, loaded again with every context"},
    {"g_GlCalls", "a counter that tests read as a difference"},
    {"g_MsgCurrent", "created once by Msg_CreateRecord, never freed"},
    {"g_GpuDevice", "GL objects, a lock and an atomic, made and freed by the GPU device's start and release; its once-per-run flags are g_GpuOnce, kept whole"},
    {"g_EmoteEntry", "the library's entry points: Emote_UnloadLibrary"},
    // Locks: nothing to put back.
    {"g_SoundLock", "lock"},
    {"g_ScreenLock", "lock"},
    {"g_ScreenViewLock", "lock"},
    {"g_PlatPresentLock", "lock"},
    {"g_DropLock", "lock (points at g_SoundLock)"},
    // Owned by a release function the reset calls, or refilled before use.
    {"g_ArgCount", "refilled by Cmd_FetchArgs before every handler"},
    {"g_ArgGiven", "refilled by Cmd_FetchArgs before every handler"},
    {"g_ArgInt", "refilled by Cmd_FetchArgs before every handler"},
    {"g_ArgSlot", "refilled by Cmd_FetchArgs before every handler"},
    {"g_ArgStr", "refilled by Cmd_FetchArgs before every handler (buffers kept)"},
    {"g_BlitRect", "scratch written by each blit before it reads it"},
    {"g_Expr", "evaluator scratch: every run starts at sp 0 (its text buffers stay)"},
    {"g_CmdTable", "Script_FreeAll"},
    {"g_SceneList", "Script_FreeAll"},
    {"g_VarDefFile", "Script_FreeAll"},
    {"g_SceneTable", "Script_FreeAll"},
    {"g_LabelTable", "Script_FreeAll"},
    {"g_VarTable", "Script_FreeAll"},
    {"g_TreeRoots", "Obj_FreeSystemRoots"},
    {"g_MemCache", "File_ClearMemCache"},
    {"g_CompiledFiles", "File_StoreClear"},
    {"g_PackList", "Pack_Reset"},
    {"g_PackIndex", "Pack_Reset"},
    {"g_PackEntryTotal", "Pack_Reset"},
    {"g_PackUpdateSlots", "Pack_Reset"},
    {"g_SaveBuffers", "Save_FreeBuffers"},
    {"g_DroppedFiles", "g_DroppedFiles.Clear"},
    {"g_WindowRecs", "Win_DestroyAll"},
    {"g_WindowState", "Win_DestroyAll"},
    {"g_ScreenBuffer", "Screen_FreeBuffer"},
    {"g_MenuSets", "Menu_ShutDown"},
    {"g_DirectSound", "the sound thread's end (Snd_Shutdown path) closes and clears it"},
    {"g_SoundRing", "the sound thread's start and end"},
    {"g_SoundFocusPaused", "the sound thread's start and end"},
    {"g_FontFaces", "the font fixtures' own set-up and tear-down"},
    {"g_FontSlots", "the font fixtures' own set-up and tear-down"},
    {"g_EmoteObjects", "Emote_FreePlayer with each layer (the layer tree's release)"},
    {"g_EmotePendingMs", "Emote_FreePlayer with each layer (the layer tree's release)"},
    {"g_EmoteSaturation", "set by every player load before it is read"},
    {"g_FlashBackend", "Flash_Reset (media fixture)"},
    {"g_FlashOpen", "Flash_Reset (media fixture)"},
    {"g_FlashWindow", "Flash_Reset (media fixture)"},
    {"g_FlashControl", "Flash_Reset (media fixture)"},
    {"g_FlashControlCount", "Flash_Reset (media fixture)"},
    {"g_FlashTotalFrames", "Flash_Reset (media fixture)"},
    {"g_FlashUserValue", "Flash_Reset (media fixture)"},
    {"g_FlashX", "Flash_Reset (media fixture)"},
    {"g_FlashY", "Flash_Reset (media fixture)"},
    {"g_FlashWidth", "Flash_Reset (media fixture)"},
    {"g_FlashHeight", "Flash_Reset (media fixture)"},
    {"g_MovieMciOpen", "Movie_Reset (media fixture)"},
    {"g_MoviePlaying", "Movie_Reset (media fixture)"},
    {"g_MovieVolume", "Movie_Reset (media fixture)"},
    {"g_MovieX", "Movie_Reset (media fixture)"},
    {"g_MovieY", "Movie_Reset (media fixture)"},
    {"g_MovieWidth", "Movie_Reset (media fixture)"},
    {"g_MovieHeight", "Movie_Reset (media fixture)"},
    {"g_MsgAdvanceKeys", "Msg_CreateRecord, with the message record"},
    {"g_MsgShowAll", "Msg_CreateRecord, with the message record"},
    {"g_MsgCharClock", "written by the typing before it is read"},
    {"g_LineInput", "the line-input box's own open and close"},
    {"g_PlatMenuBarChosen", "installed once per process by the menus' command registration (Sys_RegisterCommands runs once); the popup test that swaps it puts it back itself"},
    {"s_pauseStart", "file-local; the frame timers' pause and resume pair"},
};
// clang-format on

}  // namespace coverage
