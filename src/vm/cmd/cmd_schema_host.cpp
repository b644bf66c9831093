// Command schema entries of the host and engine commands.
#include <cstdio>
#include <iterator>

#include "vm/cmd.h"
#include "vm/cmd_schema.h"
#include "vm/host.h"

namespace {

using namespace hostarg;

// Commands 5 and 6 share this list.
constexpr CmdArgSchema kClipArgs[] = {{kClipGo, "go", kArgInt, 0, 0}, {kClipText, "text", kArgText, 0, 0}};
// Every text field is a text argument; the dialog-kind and option selectors are integers.
constexpr CmdArgSchema kDlgArgs[] = {
    {kDlgCaption, "caption", kArgText, 0, 0}, {kDlgMessage, "message", kArgText, 0, 0},
    {kDlgInitial, "initial", kArgText, 0, 0}, {kDlgText, "text", kArgText, 0, 0},
    {kDlgAnswer, "answer", kArgInt, 0, 0},    {kDlgOkCancel, "okcancel", kArgInt, 0, 0},
    {kDlgYesNo, "yesno", kArgInt, 0, 0},      {kDlgYesNoCancel, "yesnocancel", kArgInt, 0, 0},
    {kDlgInput, "input", kArgInt, 0, 0},      {kDlgLimit, "limit", kArgInt, 0, 0},
    {kDlgDefault, "default", kArgInt, 0, 0},  {kDlgIcon, "icon", kArgInt, 0, 0},
    {kDlgNone, "none", kArgInt, 0, 0},
};
// Shared by command 29 only: the frame rate and skip setting, both integers.
constexpr CmdArgSchema kFpsArgs[] = {{kFps, "fps", kArgInt, 0, 0}, {kSkip, "skip", kArgInt, 0, 0}};
constexpr CmdArgSchema kLabelArgs[] = {
    {kLabel, "label", kArgText, 0, 0}, {kLabelTarget, "target", kArgInt, 0, 0},
    {kLabelQuery, "query", kArgInt, 0, 0}};
// Key and value name are text; the target receives the result.
constexpr CmdArgSchema kRegArgs[] = {
    {kRegKey, "key", kArgText, 0, 0}, {kRegName, "name", kArgText, 0, 0},
    {kRegTarget, "target", kArgInt, 0, 0}};
// The four timer ids are consecutive from kSetTimer1, so the timer with number n has id kSetTimer1
// + n − 1.
constexpr CmdArgSchema kSetArgs[] = {
    {kSetSaver, "blocksaver", kArgInt, 0, 0}, {kSetInactive, "runinactive", kArgInt, 0, 0},
    {kSetWidth, "width", kArgInt, 0, 0},      {kSetHeight, "height", kArgInt, 0, 0},
    {kSetTimer1, "timer1", kArgInt, 0, 0},    {kSetTimer1 + 1, "timer2", kArgInt, 0, 0},
    {kSetTimer1 + 2, "timer3", kArgInt, 0, 0}, {kSetTimer1 + 3, "timer4", kArgInt, 0, 0},
};
// Ids 2-5 are literal numbers between the named constants.
constexpr CmdArgSchema kSysArgs[] = {
    {kSysFn, "fn", kArgInt, 0, 0},    {kSysTarget, "target", kArgInt, 0, 0},
    {2, "ref2", kArgInt, 0, 0},       {3, "ref3", kArgInt, 0, 0},
    {4, "ref4", kArgInt, 0, 0},       {5, "ref5", kArgInt, 0, 0},
    {kSysInitial, "initial", kArgText, 0, 0},
};

// Command 15's ids 2..120, one per command number 1..119, named at
// registration.
CmdArgSchema g_FlagArgs[kFlagsCount - kFlagsFirst];
// Eight bytes per name are enough for "f119" and its terminator, and snprintf truncates anything
// longer.
char g_FlagNames[kFlagsCount - kFlagsFirst][8];

// Row 15 points at g_FlagArgs, which holds ids and names only after CmdSchema_RegisterHost has
// run.
CmdSchemaEntry g_HostCmds[] = {
    CmdRow(5, "clipset", Cmd_SetClipboardText, 2, kClipArgs),
    CmdRow(6, "clipget", Cmd_GetClipboardText, 2, kClipArgs),
    CmdRow(7, "nop7", Cmd_Nop7),
    CmdRow(10, "dialog", Cmd_InputDialog, kDlgCount, kDlgArgs),
    CmdRow(15, "cmdflags", Cmd_SetCommandFlags, kFlagsCount, g_FlagArgs),
    CmdRow(16, "nop16", Cmd_Nop16),
    CmdRow(29, "framerate", Cmd_FrameRate, 2, kFpsArgs),
    CmdRow(53, "labelexists", Cmd_LabelExists, 3, kLabelArgs),
    CmdRow(67, "nop67", Cmd_Nop67),
    CmdRow(68, "nop68", Cmd_Nop68),
    CmdRow(69, "nop69", Cmd_Nop69),
    CmdRow(74, "nop74", Cmd_Nop74),
    CmdRow(76, "regread", Cmd_RegRead, 3, kRegArgs),
    CmdRow(86, "nop86", Cmd_Nop86),
    CmdRow(91, "settings", Cmd_Settings, 8, kSetArgs),
    CmdRow(99, "nop99", Cmd_Nop99),
    CmdRow(114, "sysfunc", Cmd_SysFunc, kSysCount, kSysArgs),
};

}  // namespace

// Entry i gets id i + kFlagsFirst and name "f" followed by i + 1, so i = 0 gives "f1". This is
// done before CmdSchema_Add so that lookups never see unnamed flags.
void CmdSchema_RegisterHost() {
  for (int i = 0; i < kFlagsCount - kFlagsFirst; ++i) {
    std::snprintf(g_FlagNames[i], sizeof g_FlagNames[i], "f%d", i + 1);
    g_FlagArgs[i] = {uint8_t(i + kFlagsFirst), g_FlagNames[i], kArgInt, 0, 0};
  }
  CmdSchema_Add(g_HostCmds);
}
