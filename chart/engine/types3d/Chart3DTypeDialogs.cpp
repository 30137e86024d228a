/*
 * Runs a plan's callbacks around one options dialog: beforeLoad while it is being made, setUp
 * between Enter and Leave, readBack while the dialog still exists. The state pointer is handed to
 * each unchanged.
 */
#include "chart/engine/types3d/Chart3DTypeDialogs.h"

#include "chart/base/ChartHostWrappers.h"
#include "chart/engine/core/ChartOptionsDialog.h"

bool Chart3DRunTypeDialog(const Chart3DDialogPlan& plan, void* state) {
  ChartOptionsDialog dialog(plan.formName, plan.titleItem, [&](ChartDialogRef made) {
    if (plan.beforeLoad != nullptr) plan.beforeLoad(made, state);
  });
  if (!dialog.Loaded()) return false;
  dialog.Enter();
  if (plan.setUp != nullptr) plan.setUp(dialog.Dialog(), state);
  dialog.Leave();
  const bool accepted = dialog.Run({});
  if (accepted && plan.readBack != nullptr) plan.readBack(dialog.Dialog(), state);
  return accepted;
}
