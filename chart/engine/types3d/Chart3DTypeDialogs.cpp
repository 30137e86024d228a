#include "chart/engine/types3d/Chart3DTypeDialogs.h"

#include "chart/base/ChartHostWrappers.h"
#include "platform/Resources.h"
#include "platform/draw/QuickDraw.h"

bool Chart3DRunTypeDialog(const Chart3DDialogSteps& steps, void* state) {
  GrafPtr savedPort = nullptr;
  GetPort(&savedPort);
  ChartDialogRef dialog = ChartNewDialog();
  if (dialog == nullptr) return false;
  if (steps.beforeLoad != nullptr) {
    void* context = nullptr;
    ChartPushDialogContext(dialog, &context);
    steps.beforeLoad(dialog, state);
    ChartPopDialogContext(dialog, context);
  }
  Str255 title = {0};
  GetIndString(title, kChart3DDialogTitles, steps.titleItem);
  const Rect placement{0, 0, 0, 0};
  ChartDialogRef loaded = ChartLoadDialogForm(steps.formName, title, &placement, 1, 5, 0, dialog);
  bool accepted = false;
  if (loaded != nullptr) {
    dialog = loaded;
    ChartEnterDialog(dialog);
    if (steps.setUp != nullptr) steps.setUp(dialog, state);
    ChartLeaveDialog(dialog);
    // A pass that ends on a click names the object clicked; one that names
    // nothing and has not ended came from a host that did not serve it, and
    // ends the dialog as cancelled rather than asking for ever.
    UInt8 cancelled = 1;
    for (;;) {
      Str255 object = {0};
      if (ChartOpenDialogWindow(dialog, object, &cancelled)) break;
      if (object[0] == 0) {
        cancelled = 1;
        break;
      }
    }
    accepted = cancelled == 0;
    if (accepted && steps.readBack != nullptr) steps.readBack(dialog, state);
  }
  ChartDisposeDialog(dialog);
  if (savedPort != nullptr) SetPort(savedPort);
  return accepted;
}
