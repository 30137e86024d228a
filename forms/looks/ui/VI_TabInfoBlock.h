// VI_TabInfoBlock: the tabs of a tab control as the looks lay out, draw and
// hit-test them (VI_Handler::LayoutTabs, DrawTabControl, TrackTabClick):
// each tab's title, picture reference, enabled and selected marks and, once
// laid out, its rectangle; the band, pane and arrow rectangles; and which
// tabs the band shows.
#pragma once

#include <vector>

#include "framework/core/VObject.h"
#include "platform/MacTypes.h"

namespace forms {

// The tab pictures, which the picture layer of the forms above measures
// and draws: installed by app/AppearanceServices.cpp. An empty member
// leaves every tab picture 0 by 0 and undrawn.
struct VITabPictureHooks {
  // The size of a picture reference's picture (0 by 0 for none).
  void (*pictureSize)(SInt32 reference, SInt16* height, SInt16* width) = nullptr;
  // Draws it into r, dimmed for a disabled tab.
  void (*drawPicture)(SInt32 reference, const Rect& r, bool enabled) = nullptr;
};
VITabPictureHooks& TabPictureHooks();

class VI_TabInfoBlock : public VObject {
 public:
  // The longest tab title kept; a longer one is cut.
  enum { kTitleLimit = 79 };

  struct Tab {
    Str255 title = {0};  // at most kTitleLimit characters
    Rect rect = {0, 0, 0, 0};
    SInt32 pictureReference = 0;
    UInt8 enabled = 1;
    UInt8 selected = 0;
    SInt16 titleWidth = 0;
    // The picture's size, measured when the tab is set.
    SInt16 pictureWidth = 0;
    SInt16 pictureHeight = 0;
  };

  VI_TabInfoBlock() = default;
  ~VI_TabInfoBlock() override;

  // Makes room for `count` tabs, each empty and enabled.
  void SetTabCount(SInt16 count);
  // Fills tab `index` (ignored outside 0..count-1): the title cut at 79
  // characters (none: empty); its picture's size raises the widest and
  // highest picture.
  void SetTab(SInt16 index, ConstStr255Param title, bool isSelected, bool isEnabled,
              SInt32 pictureReference);
  // Tabs from an array's element texts, `current` the array's current
  // element (from 1; outside 1..count the first), `firstVisible` the
  // object's first visible tab (from 1). `readable` elements were read: the
  // count is cut to them, so no tab shows text that was never read.
  void FillFromTitles(const std::vector<std::vector<UInt8>>& titles,
                      const std::vector<bool>& enabledTabs, SInt16 current, SInt16 firstVisible,
                      SInt16 readable);
  // The tab at 0..count-1; -1 the selected one when there is one; null
  // otherwise.
  Tab* GetTab(SInt16 index);
  const Tab* GetTab(SInt16 index) const;
  // The band scrolled back or forward by one tab; false when it cannot.
  bool ScrollBack();
  bool ScrollForward();

  SInt16 tabCount = 0;
  SInt16 selectedTab = 0;
  SInt16 firstVisibleTab = 0;
  SInt16 lastVisibleTab = -1;
  UInt8 titlesHidden = 0;
  UInt8 scrollArrowsShown = 0;
  UInt8 paneOption = 0;
  SInt16 tabsWithPicture = 0;
  SInt16 textSize = 0;
  Rect bandRect = {0, 0, 0, 0};
  Rect paneRect = {0, 0, 0, 0};
  SInt16 orientation = 0;
  SInt16 tabHeight = 0;
  SInt16 widestPicture = 0;
  SInt16 highestPicture = 0;
  Rect backArrowRect = {0, 0, 0, 0};
  Rect forwardArrowRect = {0, 0, 0, 0};
  std::vector<Tab> tabs;
};

}  // namespace forms
