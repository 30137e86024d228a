// The items tool bars and status bars make from the entries of their
// resource: one table of item kinds for both, the status bar knowing fewer.
#pragma once

#include "platform/MacTypes.h"

class VFrame;
class VPainter;
class VResourceFile;
class VView;

enum class BarItemSet {
  kToolBar,    // every kind; an unknown one goes to VDockView::NewToolBarItem
  kStatusBar,  // no pattern or line-width chooser, no dock view factory
};

// A new item of the kind in the bar (its id, the painter and the file;
// command 0: the item's own resource names its command); null for a kind
// that makes none. A push button gets rollover highlighting.
VFrame* MakeBarItem(VView* bar, VPainter* painter, VResourceFile* file, OSType kind, SInt16 id,
                    BarItemSet set);
