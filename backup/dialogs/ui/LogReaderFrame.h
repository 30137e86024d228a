// LogReaderFrame: the component frame the log viewer's dialog places in its
// form area "xBackupPlugin". It owns one LogReaderListView, its main view,
// and is otherwise the framework's component view.
#pragma once

#include "backup/dialogs/ui/LogReaderListView.h"
#include "framework/ui/controls/commands/VPlugIn.h"

class LogReaderFrame : public VPlugIn {
 public:
  // As VPlugIn's (a setup record places it in the area of the current
  // port's window); the list fills it.
  LogReaderFrame(VDialQ7* ownerDialog, AreaSetupRecord* setup);

  LogReaderListView& MainView() { return *list_; }

 private:
  LogReaderListView* list_;  // a child: goes with the frame
};
