// The layout of a tab control (display kind 16) over an array or a
// hierarchical list: the tabs' labels are the choice items of the value
// (ChoiceItems.h), each as wide as its text plus 10 pixels (a list item's
// icon and 2 more); the layout says which tab shows first, how tall the
// tabs are and whether they fit. The look draws and tracks the tabs from
// it; under the theme look (5) the tabs scroll themselves.
#pragma once

#include <vector>

#include "platform/MacTypes.h"

namespace forms {

class VFormObject;

// Layout flags.
enum : UInt8 {
  kTabsOverflow = 1,  // the tabs do not fit: the look shows scroll arrows
  kTabIconsOnly = 2,  // only the icons fit
  kTabsLaidOut = 4,
};

struct TabControlLayout {
  SInt32 firstVisible = 0;  // 1-based; 0 before the first layout
  SInt16 tabHeight = 0;     // the font's (or the tallest icon's) height + 5
  UInt8 flags = 0;
  SInt32 currentTab = 0;  // the selected element or item
  // widths[i] is tab i + 1's width; sums[i] the widths of tabs 1 to i + 1.
  std::vector<SInt32> widths;
  std::vector<SInt64> sums;
};

// Lays the object's tabs out again into `layout` (which keeps the first
// visible tab between layouts). A value that is neither an array nor a
// live list gives no tabs. Nothing for an object of another kind.
void LayoutTabControl(VFormObject* object, TabControlLayout& layout);

}  // namespace forms
