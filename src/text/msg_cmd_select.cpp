// Commands 96 (message settings and marks) and 97 (message query).
#include "base/base.h"
#include "graphics/graphics.h"
#include "text/text_args.h"
#include "text/text_internal.h"
#include "vm/cmd.h"
#include "vm/vm.h"

namespace {

bool IsOne(int id) { return Arg_Given(id) && Arg_Int(id, 0) == 1; }

// Layer_Record can give null, and then no mark is written.
void SetMessageMark(ObjNode* node, uint8_t v) {
  if (LayerImage* rec = Layer_Record(node)) rec->messageLayer = v;
}

// Id 0: the message layer by path; 0, or -1 after 101250.
int SelectLayer(const char* path) {
  MessageRec& m = *g_MsgCurrent;
  char resolved[kObjPathMax];
  ObjTreeRoot& tree = g_TreeRoots[kTreeLayer];
  // A path that does not resolve returns -1 before any mark or layer changes.
  if (Obj_ResolvePath(resolved, path, tree.curPath, false) < 0) return -1;
  SetMessageMark(m.layer, 0);
  ObjNode* node = Obj_FindByPath(tree.root, resolved, kObjFindLeaf | kObjFindQuiet);
  if (!node) {  // the old layer stays the message layer
    Err_ScriptF(kErrLayerNotFound, 1, Flow_CmdName(kCmdMsgSelect), resolved);
    return -1;
  }
  m.layer = node;
  SetMessageMark(node, 1);
  return 0;
}

// The marks of ids 15, 11, 12, 13, 14 and the clear of id 16, in that
// order. 0 go on, -1 yield or failure.
int32_t AppendMarks() {
  MessageRec& m = *g_MsgCurrent;
  if (IsOne(msgarg::kClick)) {
    if (!Msg_AppendControl('C', true)) return -1;
    // A non-zero text mode returns -1 right after the click mark is appended, so the other marks
    // and the clear wait for a later call.
    if (m.textMode != 0) return -1;  // the task yields at the mark
  }
  const struct {
    uint8_t id, op;
  } kMarks[] = {{msgarg::kNewLine, 'R'}, {msgarg::kPage, 'P'}, {msgarg::kNewLine2, 'r'},
                {msgarg::kPage2, 'p'}};
  // The marks go in table order, and the first one that does not fit stops the rest.
  for (const auto& mk : kMarks)
    if (IsOne(mk.id) && !Msg_AppendControl(mk.op, true)) return -1;
  if (IsOne(msgarg::kClear)) {
    // The flag is set first because Msg_ResetRecord returns at once while needsReset is 0.
    m.needsReset = 1;
    Msg_ResetRecord();
  }
  return 0;
}

}  // namespace

int32_t Cmd_MsgSelect() {
  if (Cmd_FetchArgs(kCmdMsgSelect) != 0) return -1;
  MessageRec& m = *g_MsgCurrent;
  // A layer id that is given with a null string is skipped.
  if (const char* path = Arg_Str(msgarg::kLayer); Arg_Given(msgarg::kLayer) && path)
    if (SelectLayer(path) != 0) return -1;
  if (Arg_Given(msgarg::kMode)) m.textMode = int8_t(Arg_Int(msgarg::kMode, 0));
  for (int k = 0; k < kMsgAdvanceKeyCount; ++k) {
    int id = msgarg::kKey0 + k;
    if (!Arg_Given(id)) continue;
    int64_t v = Arg_Int(id, 0);
    // A value of 0 becomes kMsgNoKey, and any other value is stored as given.
    g_MsgAdvanceKeys[k] = v == 0 ? kMsgNoKey : int32_t(v);
  }
  if (Arg_Given(msgarg::kDelay)) m.delay = int32_t(Arg_Int(msgarg::kDelay, 0));
  // When AppendMarks yields or fails, the three closing settings after it are not applied in this
  // call.
  if (AppendMarks() != 0) return -1;
  if (Arg_Given(msgarg::kCloseNewLine)) m.closeNewLine = int32_t(Arg_Int(msgarg::kCloseNewLine, 0));
  if (Arg_Given(msgarg::kClosePage)) m.closePage = int32_t(Arg_Int(msgarg::kClosePage, 0));
  if (Arg_Given(msgarg::kCloseClick)) m.closeClick = int32_t(Arg_Int(msgarg::kCloseClick, 0));
  return 0;
}

int32_t Cmd_MsgQuery() {
  if (Cmd_FetchArgs(kCmdMsgQuery) != 0) return -1;
  const MessageRec& m = *g_MsgCurrent;
  const int64_t values[] = {m.textMode,     m.penX,      m.penY,      m.waiting,
                            m.closeNewLine, m.closePage, m.closeClick};
  uint32_t var = 0;
  int64_t index = 0;
  // Without an output variable the command does nothing and still returns 0.
  if (!Arg_LastElement(msgquery::kOut, &var, &index)) return 0;
  // Only the first given id from the mode to the click-close setting is stored, taken from values
  // at id - 1.
  for (int id = msgquery::kMode; id <= msgquery::kCloseClick; ++id) {
    if (!Arg_Given(id)) continue;
    Var_SetIntElement(var, index, values[id - 1]);
    break;
  }
  return 0;
}
