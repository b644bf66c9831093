// Pending layer visibility and opacity, applied once per frame.
#include "graphics/cg/cg_setup.h"
#include "graphics/layer/layer_image.h"

void Cg_CommitPendingState(ObjNode* first) {
  for (ObjNode* n = first; n; n = n->next) {
    // Groups are walked depth first: their children are committed before the group's own record.
    if (n->kind == kObjKindGroup) Cg_CommitPendingState(n->first);
    LayerImage* r = Layer_Record(n);
    if (!r) continue;
    bool changed = false;
    // Each flag is cleared on commit, so a pending value is applied once; applying a value equal
    // to the current one changes nothing.
    if (r->pendingVisibleFlag) {
      r->pendingVisibleFlag = 0;
      changed |= r->visible != r->pendingVisible;
      r->visible = r->pendingVisible;
    }
    if (r->pendingOpacityFlag) {
      r->pendingOpacityFlag = 0;
      changed |= r->opacity != r->pendingOpacity;
      r->opacity = r->pendingOpacity;
    }
    // Only a real change forces a full redraw and marks the layer dirty.
    if (changed) {
      g_GfxRun.fullRedraw = 1;
      Layer_MarkDirty(n);
    }
  }
}
