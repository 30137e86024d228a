/*
 * Keeps what a tab control needs for layout and drawing: each tab's title, state and picture size,
 * the selected tab, and the first visible one. SetTabCount sizes the list, and SetTab then fills
 * the entries and keeps the largest picture width and height for the layout. FillFromTitles does
 * both from a list of texts, turning 1-based tab numbers into the 0-based ones stored here.
 * Pictures are measured through a program-wide hook, and without one their sizes stay 0.
 */
#include "forms/looks/ui/VI_TabInfoBlock.h"

#include <algorithm>
#include <cstring>

namespace forms {

VITabPictureHooks& TabPictureHooks() {
  static VITabPictureHooks hooks;
  return hooks;
}

VI_TabInfoBlock::~VI_TabInfoBlock() = default;

// Blanks every tab, including those that were already filled, so SetTab has to follow. A negative
// count gives no tabs.
void VI_TabInfoBlock::SetTabCount(SInt16 count) {
  tabCount = std::max<SInt16>(count, 0);
  tabs.assign(size_t(tabCount), Tab{});
}

void VI_TabInfoBlock::SetTab(SInt16 index, ConstStr255Param title, bool isSelected, bool isEnabled,
                             SInt32 pictureReference) {
  if (index < 0 || index >= tabCount || size_t(index) >= tabs.size()) return;
  Tab& tab = tabs[size_t(index)];
  // Longer titles are cut to kTitleLimit, and a null title becomes an empty one.
  const UInt8 length = title != nullptr ? std::min<UInt8>(title[0], kTitleLimit) : 0;
  tab.title[0] = length;
  if (length > 0) std::memcpy(tab.title + 1, title + 1, length);
  tab.pictureReference = pictureReference;
  tab.enabled = isEnabled ? 1 : 0;
  tab.selected = isSelected ? 1 : 0;
  tab.pictureWidth = tab.pictureHeight = 0;
  if (pictureReference == 0) return;
  ++tabsWithPicture;
  if (auto measure = TabPictureHooks().pictureSize) {
    SInt16 height = 0, width = 0;
    // The hook fills in the height before the width; negative sizes are stored as 0.
    measure(pictureReference, &height, &width);
    tab.pictureWidth = std::max<SInt16>(width, 0);
    tab.pictureHeight = std::max<SInt16>(height, 0);
    widestPicture = std::max(widestPicture, tab.pictureWidth);
    highestPicture = std::max(highestPicture, tab.pictureHeight);
  }
}

void VI_TabInfoBlock::FillFromTitles(const std::vector<std::vector<UInt8>>& titles,
                                     const std::vector<bool>& enabledTabs, SInt16 current,
                                     SInt16 firstVisible, SInt16 readable) {
  const SInt16 count = SInt16(std::min<size_t>(titles.size(), 32767));
  SInt16 n = (current < 1 || current > count) ? SInt16(1) : current;
  // A current number outside 1..count first becomes 1. A tab scrolled off before firstVisible then
  // leaves nothing selected: current 2 with firstVisible 3 gives n = -1, which matches no tab.
  if (n < firstVisible) n = -1;
  // Tabs after an element that could not be read are not shown at all.
  SetTabCount(std::clamp<SInt16>(readable, 0, count));
  for (SInt16 i = 1; i <= tabCount; ++i) {
    const std::vector<UInt8>& text = titles[size_t(i - 1)];
    Str255 title;
    title[0] = UInt8(std::min<size_t>(text.size(), 255));
    if (title[0] > 0) std::memcpy(title + 1, text.data(), title[0]);
    // A tab beyond the end of enabledTabs counts as enabled.
    const bool isEnabled = size_t(i - 1) >= enabledTabs.size() || enabledTabs[size_t(i - 1)];
    SetTab(SInt16(i - 1), title, i == n, isEnabled, 0);
  }
  // With nothing selected this is -2, not -1, so GetTab(-1) looks up -2 and answers null.
  selectedTab = SInt16(n - 1);
  firstVisibleTab = SInt16(std::max<SInt16>(firstVisible, 1) - 1);
}

VI_TabInfoBlock::Tab* VI_TabInfoBlock::GetTab(SInt16 index) {
  if (index == -1) index = selectedTab;
  if (index < 0 || index >= tabCount || size_t(index) >= tabs.size()) return nullptr;
  return &tabs[size_t(index)];
}

const VI_TabInfoBlock::Tab* VI_TabInfoBlock::GetTab(SInt16 index) const {
  return const_cast<VI_TabInfoBlock*>(this)->GetTab(index);
}

bool VI_TabInfoBlock::ScrollBack() {
  if (firstVisibleTab < 1) return false;
  --firstVisibleTab;
  return true;
}

// Stops once the last tab is in view: with 5 tabs, a lastVisibleTab of 4 answers false. Only
// firstVisibleTab moves here; lastVisibleTab keeps its value.
bool VI_TabInfoBlock::ScrollForward() {
  if (lastVisibleTab >= tabCount - 1) return false;
  ++firstVisibleTab;
  return true;
}

}  // namespace forms
