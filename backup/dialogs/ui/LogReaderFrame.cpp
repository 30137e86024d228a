/*
 * Fills the whole frame with a single log list and makes that list the frame's main view.
 */
#include "backup/dialogs/ui/LogReaderFrame.h"

#include "framework/core/VUniString.h"

LogReaderFrame::LogReaderFrame(VDialQ7* ownerDialog, AreaSetupRecord* setup)
    : VPlugIn(ownerDialog, VStr<40>("LogReader"), setup) {
  const VRect whole(0, 0, GetWidth(), GetHeight());
  list_ = new LogReaderListView(this, &whole);
  SetMainView(list_);
}
