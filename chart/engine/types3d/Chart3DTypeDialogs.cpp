#include "chart/engine/types3d/Chart3DTypeDialogs.h"

#include "chart/base/ChartHostWrappers.h"
#include "platform/Resources.h"
#include "platform/draw/QuickDraw.h"

bool Chart3DRunTypeDialog(const Chart3DDialogPlan& plan, void* state) {
  GrafPtr savedPort = nullptr;
  GetPort(&savedPort);
  ChartDialogRef dialog = ChartNewDialog();
  if (dialog == nullptr) return false;
  if (plan.beforeLoad != nullptr) {
    void* context = nullptr;
    ChartPushDialogContext(dialog, &context);
    plan.beforeLoad(dialog, state);
    ChartPopDialogContext(dialog, context);
  }
  Str255 title = {0};
  GetIndString(title, kChart3DDialogTitles, plan.titleItem);
  const Rect placement{0, 0, 0, 0};
  ChartDialogRef loaded = ChartLoadDialogForm(plan.formName, title, &placement, 1, 5, 0, dialog);
  bool accepted = false;
  if (loaded != nullptr) {
    dialog = loaded;
    ChartEnterDialog(dialog);
    if (plan.setUp != nullptr) plan.setUp(dialog, state);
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
    if (accepted && plan.readBack != nullptr) plan.readBack(dialog, state);
  }
  ChartDisposeDialog(dialog);
  if (savedPort != nullptr) SetPort(savedPort);
  return accepted;
}
