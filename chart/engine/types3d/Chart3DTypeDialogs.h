// The options dialogs of the 3D surface, triangle and spike charts run on
// the host's form dialogs (chart/base/ChartHostWrappers.h): a dialog made,
// titled with an item of 'STR#' 14507, its form loaded with the options'
// window arguments (1, 5, 0) over the form's own placement, its variables
// set inside one batch of changes, the dialog run until it ends, the
// variables read back only when it was accepted, and the dialog closed with
// the current port put back. Headless the daemon's policy answers: the
// form's default button with the values as loaded, so a dialog nobody
// answers stores what the chart held.
#pragma once

#include "platform/MacTypes.h"

using ChartDialogRef = void*;

// The resource the dialogs' titles come from.
inline constexpr SInt16 kChart3DDialogTitles = 14507;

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
