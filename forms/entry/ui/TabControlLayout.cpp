// The tab control's layout: widths from the choice items' texts in the
// object's font, the overflow flags and the first visible tab that keeps
// the current tab in view.
#include "forms/entry/ui/TabControlLayout.h"

#include <algorithm>

#include "forms/entry/HListModel.h"
#include "forms/entry/ui/ChoiceItems.h"
#include "forms/entry/ui/HListLayout.h"
#include "forms/entry/ui/VFormObject_Control.h"
#include "forms/runtime/FormRecords.h"
#include "forms/runtime/ui/VFormObject.h"
#include "platform/Memory.h"
#include "platform/draw/TextMetrics.h"

namespace forms {

namespace {

// Added to a tab's text width, and used again below for a tab that shows its icon alone.
constexpr SInt32 kTabTextMargin = 10;
constexpr SInt32 kTabIconGap = 2;
constexpr SInt32 kTabHeightMargin = 5;
// What the tabs before the current one may leave of the width beside it.
constexpr SInt32 kCurrentTabRoom = 40;

}  // namespace

// Measures each tab, keeps running sums of the widths, then picks the overflow flags and the first
// visible tab from those sums. An object that isn't a tab control variable leaves `layout`
// untouched.
void LayoutTabControl(VFormObject* object, TabControlLayout& layout) {
  if (object == nullptr) return;
  Handle record = object->GetObjectRecord();
  if (FormObjectRecord::kind::Get(record) != kVariableObject ||
      VariableObjectRecord::displayKind::Get(record) != kTabControlKind)
    return;
  auto* control = dynamic_cast<VFormObject_Control*>(object);
  const SInt32 look = control != nullptr ? control->GetLookNumber() : 0;
  const bool laidOut = (layout.flags & kTabsLaidOut) != 0;
  // Under the theme look only the flags and the first visible tab are set; widths, sums, current
  // tab and height stay as the previous layout left them.
  if (look == kThemeLookNumber) {
    if (!laidOut || layout.firstVisible < 1) layout.firstVisible = 1;
    layout.flags = kTabsLaidOut;
    return;
  }
  // The scroll position survives from one layout to the next, except after an icons-only one. This
  // has to read the old flags before the next line overwrites them.
  if (!laidOut || (layout.flags & kTabIconsOnly) != 0) layout.firstVisible = 1;
  layout.flags = kTabsLaidOut;
  const SInt16 font = VariableObjectRecord::fontNumber::Get(record);
  const SInt16 size = VariableObjectRecord::fontSize::Get(record);
  const Style face = VariableObjectRecord::fontStyle::Get(record);
  FontInfo info{};
  platform::FontMetricsFor(font, size, face, &info);
  SInt32 height = info.ascent + info.descent + info.leading;
  const Rect r = object->GetRectInWindow(-1);
  const SInt64 room = SInt64(r.right - r.left) - 2;
  layout.widths.clear();
  layout.sums.clear();
  layout.currentTab = 0;

  LangValue value;
  if (!object->GetValue(&value, nullptr, false)) value.type = kUndefinedType;
  SInt32 currentWidth = 0;
  SInt64 total = 0;
  if (IsArrayType(value.type)) {
    const SInt32 count = CountChoiceItems(value);
    // A negative current element counts as 1, but 0 stays 0 and means no current tab, so
    // `currentWidth` stays 0 too. The upper bound turns 1 into 0 for an empty array.
    layout.currentTab =
        std::clamp<SInt32>(value.array.current < 0 ? 1 : value.array.current, 0, count);
    for (SInt32 i = 1; i <= count; ++i) {
      Str255 text;
      GetChoiceItemText(record, value, i, text);
      const SInt32 width =
          platform::TextWidthFor(font, size, face, text + 1, text[0]) + kTabTextMargin;
      total += width;
      layout.widths.push_back(width);
      layout.sums.push_back(total);
      if (i == layout.currentTab) currentWidth = width;
    }
    if (total > room) layout.flags |= kTabsOverflow;
  } else if (HListRecord* list = ChoiceSourceList(value)) {
    HListItemHandle selected = GetHListSelectedItem(list);
    SInt64 icons = 0;
    bool someWithoutIcon = false;
    SInt32 i = 0;
    for (HListItemHandle item = list->firstItem; item != nullptr; item = (**item).next) {
      ++i;
      Str255 text;
      GetHListItemText(item, text);
      SInt32 width = platform::TextWidthFor(font, size, face, text + 1, text[0]) + kTabTextMargin;
      SInt16 iconHeight = 0, iconWidth = 0;
      (void)GetPictureByRef((**item).iconRef, &iconHeight, &iconWidth);
      if (iconWidth > 0) {
        width += iconWidth + kTabIconGap;
        // What the tab would take with its icon alone: a 16-pixel icon beside 40 pixels of text
        // gives a width of 40 + 10 + 16 + 2 = 68, but adds only 26 here.
        icons += iconWidth + kTabTextMargin;
        height = std::max<SInt32>(height, iconHeight);
      } else {
        // A single item without an icon rules out the icons-only layout, as its tab would have
        // nothing to show.
        someWithoutIcon = true;
      }
      total += width;
      layout.widths.push_back(width);
      layout.sums.push_back(total);
      if (item == selected) {
        layout.currentTab = i;
        currentWidth = width;
      }
    }
    if (total > room)
      layout.flags |= (someWithoutIcon || icons > room) ? kTabsOverflow : kTabIconsOnly;
  }
  layout.tabHeight = SInt16(std::min<SInt32>(32767, height + kTabHeightMargin));

  if ((layout.flags & kTabsOverflow) == 0) {
    layout.firstVisible = 1;
    return;
  }
  // Without tabs the clamp below would get an upper bound of 0 under its lower bound of 1.
  if (layout.sums.empty()) return;
  const SInt32 current = std::clamp<SInt32>(layout.currentTab, 1, SInt32(layout.sums.size()));
  if (current < layout.firstVisible) {
    layout.firstVisible = current;
    return;
  }
  // The first tabs give way while those shown before the current one leave
  // it too little room.
  const SInt64 limit = room + 2 - currentWidth - kCurrentTabRoom;
  // With five tabs of 60 in a 200-pixel rectangle and tab 4 current, the limit is 198 + 2 - 60 -
  // 40 = 100. The tabs shown before tab 4 take 180, then 120, then 60, so the loop stops with tab
  // 3 first. If the limit is never met, the current tab itself becomes the first.
  while (layout.firstVisible < current) {
    const SInt64 shown =
        layout.sums[size_t(current - 2)] -
        (layout.firstVisible >= 2 ? layout.sums[size_t(layout.firstVisible - 2)] : 0);
    if (shown < limit) break;
    ++layout.firstVisible;
  }
}

}  // namespace forms
