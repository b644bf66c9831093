#include "platform/ui/msgbox.h"

#include <mutex>

#include "platform/os/signals.h"
#include "platform/ui/ui_dialog.h"
#include "platform/ui/ui_window.h"

namespace {

std::mutex g_BoxMutex;
MsgBoxRecorder g_Recorder;
bool g_Interactive = false;

std::string CaptionSjis(const MsgBoxRequest& r) {
  return r.defaultCaption ? std::string("Error") : r.caption;
}

UiIcon IconOf(MsgBoxIcon icon) {
  switch (icon) {
    case MsgBoxIcon::Error: return UiIcon::Error;
    case MsgBoxIcon::Warning: return UiIcon::Warning;
    case MsgBoxIcon::Info: return UiIcon::Info;
    case MsgBoxIcon::Question: return UiIcon::Question;
    default: return UiIcon::None;
  }
}

// The box drawn by the engine; false when it could not be shown.
bool ShowEngineBox(const MsgBoxRequest& r, int* answer) {
  UiDialogSpec spec;
  spec.caption = CaptionSjis(r);
  spec.text = r.text;
  spec.icon = IconOf(r.icon);
  int fallback = MsgBox_DefaultAnswer(r);
  int enterId = fallback;
  for (const MsgBoxButton& b : r.buttons)
    if (b.isDefault && b.enabled) enterId = b.id;
  for (const MsgBoxButton& b : r.buttons)
    spec.buttons.push_back({b.id, b.label, b.id == enterId, b.enabled, b.staysOpen});
  // Escape and the close box give the cancel answer, never a button the
  // user did not mean.
  spec.escapeId = fallback;
  spec.owner = r.owned ? PlatWin_FromIndex(0) : nullptr;
  spec.topmost = !r.owned;
  if (r.onStayingPress) spec.onStayingPress = [&r](int32_t id) { r.onStayingPress(id); };
  UiDialogResult res;
  if (!UiDialog_Run(spec, &res)) return false;
  *answer = res.id;
  return true;
}

}  // namespace

int MsgBox_DefaultAnswer(const MsgBoxRequest& r) {
  for (const MsgBoxButton& b : r.buttons)
    if (b.isCancel && b.enabled) return b.id;
  for (const MsgBoxButton& b : r.buttons)
    if (b.isDefault && b.enabled) return b.id;
  for (const MsgBoxButton& b : r.buttons)
    if (b.enabled) return b.id;
  return 1;
}

bool MsgBox_OnScreen() {
  std::lock_guard<std::mutex> lock(g_BoxMutex);
  return g_Interactive && UiWindow_HaveDisplay() && !PlatSignal_Pending();
}

int MsgBox_Show(const MsgBoxRequest& request) {
  if (!request.lineWritten) MsgBox_WriteReport(0, CaptionSjis(request), request.text);
  MsgBoxRecorder recorder;
  {
    std::lock_guard<std::mutex> lock(g_BoxMutex);
    recorder = g_Recorder;
  }
  if (recorder) return recorder(request);
  // A box the engine cannot draw answers at once: its line above is what
  // the player gets to read.
  int answer = MsgBox_DefaultAnswer(request);
  if (MsgBox_OnScreen()) ShowEngineBox(request, &answer);
  return answer;
}

void MsgBox_SetRecorder(MsgBoxRecorder recorder) {
  std::lock_guard<std::mutex> lock(g_BoxMutex);
  g_Recorder = std::move(recorder);
}

void MsgBox_SetInteractive(bool on) {
  std::lock_guard<std::mutex> lock(g_BoxMutex);
  g_Interactive = on;
}
