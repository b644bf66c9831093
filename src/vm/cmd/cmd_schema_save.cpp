// Command schema entries of the save data commands 84, 55 and 85.
#include <iterator>

#include "vm/cmd.h"
#include "vm/cmd_schema.h"
#include "vm/save_cmds.h"

namespace {

using namespace savearg;

// Ids 4-15 are all fetched as integers, including those named dbl and str.
constexpr CmdArgSchema kSaveArgs[] = {
    {kFile, "file", kArgText, 0, 0},       {kDno, "dno", kArgInt, 0, 0},
    {kLayer, "layer", kArgText, 0, 0},     {kNumber, "number", kArgInt, 0, 0},
    {4, "int1", kArgInt, 0, 0},            {5, "int2", kArgInt, 0, 0},
    {6, "int3", kArgInt, 0, 0},            {7, "int4", kArgInt, 0, 0},
    {8, "dbl1", kArgInt, 0, 0},            {9, "dbl2", kArgInt, 0, 0},
    {10, "dbl3", kArgInt, 0, 0},           {11, "dbl4", kArgInt, 0, 0},
    {12, "str1", kArgInt, 0, 0},           {13, "str2", kArgInt, 0, 0},
    {14, "str3", kArgInt, 0, 0},           {15, "str4", kArgInt, 0, 0},
    {kVar, "var", kArgInt, 0, 0},
};
// Ids come from the named read constants, whose order differs from kSaveArgs.
constexpr CmdArgSchema kReadArgs[] = {
    {kRFile, "file", kArgText, 0, 0},   {kRDno, "dno", kArgInt, 0, 0},
    {kRVar, "var", kArgInt, 0, 0},      {kRLayer, "layer", kArgText, 0, 0},
    {kRNumber, "number", kArgInt, 0, 0},
};
// Command 85 has no argument list.
constexpr CmdSchemaEntry kSaveCmds[] = {
    CmdRow(55, "saveread", Cmd_SaveRead, kRCount, kReadArgs),
    CmdRow(84, "savedata", Cmd_SaveData, kCount, kSaveArgs),
    CmdRow(85, "savefree", Cmd_SaveDataFreeAll),
};

}  // namespace

// CmdSchema_Init runs this before the file commands' registration, which therefore wins for any
// shared number.
void CmdSchema_RegisterSave() { CmdSchema_Add(kSaveCmds); }
