// Command 3: deletes a layer (a leaf, or a group with everything below it).
#include <cstdio>

#include "graphics/cg/cg_setup.h"
#include "graphics/graphics_limits.h"
#include "graphics/layer/layer_image.h"
#include "vm/cmd.h"
#include "vm/vm.h"

// Command 3 takes the path and an optional number; a given number is joined on as ".N" (path "bg"
// with number 3 becomes "bg.3"), cut short by snprintf at kCgPathMax.
int32_t Cmd_DeleteObject() {
  if (Cmd_FetchArgs(3) != 0) return -1;
  char path[kCgPathMax];
  const char* given = Arg_Str(delarg::kPath, "");
  if (Arg_Given(delarg::kNumber))
    std::snprintf(path, sizeof path, "%s.%lld", given, (long long)Arg_Int(delarg::kNumber, 0));
  else
    std::snprintf(path, sizeof path, "%s", given);
  char resolved[kObjPathMax];
  ObjTreeRoot& tree = g_TreeRoots[kTreeLayer];
  int32_t mode = Obj_ResolvePath(resolved, path, tree.curPath, false);
  if (mode < 0) return -1;
  // Mode 1 means the path names a group, so it is looked up as a group and later deleted with its
  // subtree; otherwise a leaf is found and released.
  ObjNode* node = Obj_FindByPath(tree.root, resolved, mode == 1 ? kObjFindGroup : kObjFindLeaf);
  // A missing layer, one without a record, or the tree root is left in place and the command still
  // returns 0.
  if (!node || !node->record || node == tree.root) return 0;
  Layer_MarkDirty(node);
  if (mode == 1) Obj_DeleteTree(node);
  else Obj_Release(node);
  return 0;
}
