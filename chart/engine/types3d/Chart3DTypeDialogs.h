// The options dialogs of the 3D types, as a plan of what each sets and
// reads, run through the chart types' one options dialog
// (chart/engine/core/ChartOptionsDialog.h): the variables set before the
// form loads and inside one batch of changes after, the dialog run until
// it ends, the variables read back only when it was accepted. Headless the
// daemon's policy answers: the form's default button with the values as
// loaded, so a dialog nobody answers stores what the chart held.
#pragma once

#include "platform/MacTypes.h"

using ChartDialogRef = void*;

struct Chart3DDialogPlan {
  SInt16 titleItem = 0;
  const char* formName = nullptr;
  // Variables set before the form is loaded, inside the dialog's context
  // (ChartPushDialogContext ... ChartPopDialogContext); may be nil.
  void (*beforeLoad)(ChartDialogRef dialog, void* state) = nullptr;
  // Variables set inside ChartEnterDialog ... ChartLeaveDialog.
  void (*setUp)(ChartDialogRef dialog, void* state) = nullptr;
  // Variables read when the dialog was accepted, before it is closed.
  void (*readBack)(ChartDialogRef dialog, void* state) = nullptr;
};

// True when the dialog was accepted (readBack then ran). A dialog the host
// cannot make or a form it cannot load answers false and changes nothing.
bool Chart3DRunTypeDialog(const Chart3DDialogPlan& plan, void* state);
