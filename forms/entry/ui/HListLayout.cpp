/*
 * Computes a list's geometry on the screen and keeps its rows, scroll bar and in-place editor in
 * step. Layout derives the row height, icon column and rectangles from the font and pictures, then
 * settles the selection, and sizes the bar last because its range needs all of these. While the
 * bar is tracked, the action routine receives just a control and a part code, so the list reaches
 * it through CurrentHList, and the thumb's previous value is shared the same way; both must be set
 * before the click is handled. firstVisible and the bar's value are the same zero-based row
 * offset, while selectedRow counts from 1.
 */
#include "forms/entry/ui/HListLayout.h"

#include <algorithm>

#include "forms/entry/HListRows.h"
#include "forms/entry/HListSelection.h"
#include "framework/core/IconCache.h"
#include "framework/system/PictureResources.h"
#include "platform/Endian.h"
#include "platform/Events.h"
#include "platform/Memory.h"
#include "platform/draw/QuickDraw.h"
#include "platform/draw/TextMetrics.h"
#include "platform/ui/Appearance.h"
#include "platform/ui/Windows.h"
#include "shell/ui/WindowUpdates.h"

namespace forms {

namespace {

// Out-of-range values stop at the nearest limit instead of wrapping: 40000 gives 32767, where a
// plain cast would give -25536.
SInt16 PinToShort(SInt32 value) {
  return static_cast<SInt16>(std::clamp<SInt32>(value, -32768, 32767));
}

SInt16 Height(const Rect& r) { return static_cast<SInt16>(r.bottom - r.top); }

void InvalidateInWindow(WindowRef window, const Rect& r) {
  if (window && IsValidWindowPtr(window)) shell::AddWindowUpdateRect(window, &r);
}

// The frame of a picture whose data starts with the size word and the
// frame, big-endian as stored.
void PictureFrameSize(Handle picture, SInt16* height, SInt16* width) {
  // Ten bytes cover the size word and four 2-byte coordinates. For a missing or shorter handle the
  // outputs keep the caller's values, which is why GetPictureByRef zeroes them first.
  if (!picture || !*picture || GetHandleSize(picture) < 10) return;
  const auto* bytes = reinterpret_cast<const UInt8*>(*picture);
  const auto top = static_cast<SInt16>(platform::ReadBE16(bytes + 2));
  const auto left = static_cast<SInt16>(platform::ReadBE16(bytes + 4));
  const auto bottom = static_cast<SInt16>(platform::ReadBE16(bytes + 6));
  const auto right = static_cast<SInt16>(platform::ReadBE16(bytes + 8));
  *height = PinToShort(SInt32(bottom) - top);
  *width = PinToShort(SInt32(right) - left);
}

// A global point in the coordinates of the bar's window.
Point LocalToBarWindow(ControlRef bar, Point global) {
  // GlobalToLocal converts by the current port, so the window's port is made current for the call
  // and the former one put back.
  GrafPtr formerPort = nullptr;
  GetPort(&formerPort);
  if (WindowRef window = GetControlOwner(bar)) SetPortWindowPort(window);
  GlobalToLocal(&global);
  SetPort(formerPort);
  return global;
}

}  // namespace

Handle GetPictureByRef(PictureRef ref, SInt16* height, SInt16* width) {
  *height = 0;
  *width = 0;
  const auto id = static_cast<SInt16>(ref & 0xFFFF);
  switch (GetPictureRefKind(ref)) {
    case PictureRefKind::kIcon: {
      AIcon icon(static_cast<SInt16>(ref), true);
      icon.GetSize(width, height);
      return nullptr;
    }
    case PictureRefKind::kResourcePicture: {
      Str255 noName = {0};
      // The resource is looked up under the negated low word: 200 in the reference asks for
      // resource -200.
      Handle picture = GetPictureResource(static_cast<SInt16>(-id), noName);
      PictureFrameSize(picture, height, width);
      return picture;
    }
    case PictureRefKind::kStructurePicture: {
      StructurePictureAccess& access = CurrentStructurePictureAccess();
      Handle picture = access.structurePicture ? access.structurePicture(id) : nullptr;
      PictureFrameSize(picture, height, width);
      return picture;
    }
    case PictureRefKind::kNone: break;
  }
  return nullptr;
}

// Returns the bar's value as read back after the change, since a smaller maximum can lower it; 0
// when there is no valid bar. A bar hidden on entry stays hidden and adds no update area.
SInt16 SetHListScrollBarRange(HListRecord* list, SInt16 viewSize, SInt16 maximum) {
  auto bar = static_cast<ControlRef>(list->scrollBar);
  if (!bar || !IsValidControlHandle(bar)) return 0;
  // A shown bar would draw at each change: hidden meanwhile, then left to
  // the window's next update.
  const bool shown = IsControlVisible(bar);
  if (shown) SetControlVisibility(bar, false, false);
  SetControlViewSize(bar, viewSize);
  SetControlMaximum(bar, maximum);
  if (shown) {
    SetControlVisibility(bar, true, false);
    Rect bounds;
    GetControlBounds(bar, &bounds);
    InvalidateInWindow(GetControlOwner(bar), bounds);
  }
  return GetControlValue(bar);
}

void SetHListScrollBarValue(HListRecord* list, SInt16 value) {
  auto bar = static_cast<ControlRef>(list->scrollBar);
  if (bar && IsValidControlHandle(bar)) SetControlValue(bar, value);
}

void InstallHListInArea(HListRecord* list, Handle objectRecord, ControlRef existingBar,
                        WindowRef host, SInt16 filterMode, const UInt8* filter, bool selectFirst) {
  if (!IsHListValid(list)) return;
  GrafPtr formerPort = nullptr;
  GetPort(&formerPort);
  if (host) SetPortWindowPort(host);
  if (!existingBar) list->scrollBar = nullptr;
  list->popupPrepared = 0;

  // The item is remembered rather than its row number, because the row update below can renumber
  // rows: with one item inserted above, row 2 becomes row 3.
  HListItemHandle selected = GetHListSelectedItem(list);
  // kHListFilterKeep matches neither branch, and nor does kHListFilterSet with a null filter: both
  // leave the present filter in force.
  if (filterMode == kHListFilterOff) {
    list->filterOn = 0;
  } else if (filterMode == kHListFilterSet && filter) {
    list->filterOn = 1;
    std::copy(filter, filter + sizeof(list->filterSet), list->filterSet);
  }

  FontInfo info{};
  platform::FontMetricsFor(list->listFont, list->listSize, 0, &info);
  const HListRowMetrics metrics =
      PadHListRowMetrics(info.ascent, info.descent, info.leading, list->minRowHeight);
  list->fontAscent = metrics.ascent;
  list->fontDescent = metrics.descent;
  list->fontLeading = metrics.leading;
  list->fontWidMax = info.widMax;
  // At least 1, as the row height is a divisor below.
  list->rowHeight = metrics.rowHeight > 0 ? metrics.rowHeight : 1;

  const PictureRef collapsedIcon =
      list->expandIconRef ? list->expandIconRef
                          : (list->triangleStyle ? kHListTriangleIcon : kHListTreeLineIcon);
  SInt16 h1 = 0, w1 = 0, h2 = 0, w2 = 0;
  GetPictureByRef(collapsedIcon, &h1, &w1);
  // The column fits the wider of two pictures with neighbouring references, plus 4 pixels: widths
  // 9 and 12 give 16.
  GetPictureByRef(collapsedIcon + 1, &h2, &w2);
  list->indentWidth = static_cast<SInt16>(std::max(w1, w2) + 4);
  list->iconHeight = std::max(h1, h2);

  list->frameRect = list->areaRect;
  list->listRect = list->areaRect;
  InsetRect(&list->listRect, 1, 1);

  // The rows must be current before the selection and the bar's maximum read rowCount.
  UpdateHListIfDirty(list);
  // Rounds up to count a partly shown last row: 148 pixels of 40-pixel rows give 187 / 40 = 4.
  list->visibleRows = (Height(list->listRect) + list->rowHeight - 1) / list->rowHeight;

  const bool wasInstalled = list->installed != 0;
  if (selected) {
    const SInt32 formerFirst = list->firstVisible;
    if (!wasInstalled) list->firstVisible = 0;
    // A list laid out before keeps its scroll position: the same tag does
    // not scroll. The tag of the program's last selection stays.
    const SInt32 formerTag = list->selectionTag;
    // An item no longer in the list leaves the selection as it was.
    SelectHListItem(list, selected, false, wasInstalled ? formerTag : -1);
    list->selectionTag = formerTag;
    if (list->firstVisible != formerFirst) InvalidateInWindow(host, list->listRect);
  } else {
    list->firstVisible = 0;
    // 0 stands for no selection; an empty list stays at 0 even with selectFirst.
    list->selectedRow = selectFirst && list->rowCount > 0 ? 1 : 0;
    if (list->selectedRow == 1) {
      if (HListItemHandle first = GetHListRowItem(list, 1)) (**first).marked = 1;
    }
  }

  if (host) {
    SInt32 metric = 16;
    // Set again on failure, so that the width does not depend on what a failed call left in
    // metric.
    if (GetThemeMetric(kThemeMetricScrollBarWidth, &metric) != noErr) metric = 16;
    const auto barWidth = static_cast<SInt16>(metric);
    ControlRef bar = existingBar;
    if (!bar) {
      // One routine pointer, made on first use, serves the bars created here and is kept because
      // they go on calling it.
      static const ControlActionUPP action = NewControlActionUPP(&HListScrollBarAction);
      const Rect r{list->frameRect.top, static_cast<SInt16>(list->frameRect.right - barWidth),
                   list->frameRect.bottom, list->frameRect.right};
      if (CreateScrollBarControl(host, &r, 0, 0, 0, 0, true, action, &bar) != noErr) bar = nullptr;
      if (bar) {
        SetControlVisibility(bar, false, false);
        SetControlReference(bar, HListReference(list));
      }
    }
    list->scrollBar = bar;
    if (bar) {
      // Rounds down, unlike visibleRows, so that the last row can be scrolled wholly into view: 40
      // rows with 3 whole ones showing give a maximum of 37, which puts rows 38 to 40 on the
      // screen.
      const SInt32 viewSize = Height(list->listRect) / list->rowHeight;
      IgnoreStatus(
          SetHListScrollBarRange(list, PinToShort(viewSize),
                                 PinToShort(std::max<SInt32>(list->rowCount - viewSize, 0))),
          "the value is set next");
      // Set after the range: a new bar starts with a maximum of 0 and could hold no other value.
      SetHListScrollBarValue(list, PinToShort(list->firstVisible));
      if (!list->enabled) HiliteControl(bar, kControlInactivePart);
    }
    // Narrowed only now, since a new bar is placed from the full frame. One pixel less than the
    // bar's width is taken, so the frame overlaps the bar by a column: with a 16-pixel bar and a
    // right edge of 210, the bar starts at 194 and the frame ends at 195.
    list->listRect.right = static_cast<SInt16>(list->listRect.right - (barWidth - 1));
    list->frameRect.right = static_cast<SInt16>(list->frameRect.right - (barWidth - 1));
    // A bar the owner hid stays hidden; a bar made here is shown now.
    if (bar && !existingBar) SetControlVisibility(bar, true, false);
  } else {
    list->scrollBar = existingBar;
  }
  (void)objectRecord;

  list->editPending = 0;
  list->installed = 1;
  list->relayoutNeeded = 0;
  SetPort(formerPort);
}

void HListScrollBarAction(ControlRef control, ControlPartCode part) {
  HListRecord* list = CurrentHList();
  if (!IsHListValid(list) || !control) return;
  SInt32 old = GetControlValue(control);
  SInt32 next = old;
  switch (part) {
    // The arrows return at once because the row scrolling moves the bar, firstVisible and the
    // editor itself.
    case kControlUpButtonPart: ScrollHListUpOneRow(list); return;
    case kControlDownButtonPart: ScrollHListDownOneRow(list); return;
    // A page keeps one row in common with the last view: with 4 visible rows, 10 goes up to 7 or
    // down to 13.
    case kControlPageUpPart: next = old - list->visibleRows + 1; break;
    case kControlPageDownPart: next = old + list->visibleRows - 1; break;
    case kControlIndicatorPart:
      // The control already holds the thumb's value: the step is measured
      // from the value the last step left.
      old = PreviousHListThumbValue();
      next = GetControlValue(control);
      SetPreviousHListThumbValue(static_cast<SInt16>(next));
      break;
    default: return;
  }
  next = std::clamp<SInt32>(next, 0, GetControlMaximum(control));
  // Ends the step without a redraw when nothing moved, as with a thumb held still or a page at
  // either end.
  if (next == old) return;
  SetControlValue(control, PinToShort(next));
  list->firstVisible = next;
  const SInt16 rowHeight = HListEffectiveRowHeight(list);
  // The editor moves against the scroll, by pixels: from row 10 to 7 with 20-pixel rows it moves
  // by +60, down along with its row.
  if (list->editor && HListView().moveEditor)
    HListView().moveEditor(list, PinToShort(SInt32(rowHeight) * (old - next)));
  if (HListView().drawList) HListView().drawList(list, list->dialogMode == 0);
}

void TrackHListScrollBar(HListRecord* list, const EventRecord* event, ControlRef control) {
  if (!IsHListValid(list) || !control || !event) return;
  HListRecord* former = CurrentHList();
  SetCurrentHList(list);
  list->editPending = 0;
  // Seeds the value from which the first thumb step is measured; by then the control already holds
  // the dragged value.
  SetPreviousHListThumbValue(GetControlValue(control));
  const Point local = LocalToBarWindow(control, event->where);
  // ControlOwnAction runs the routine attached to the control itself, so a bar handed to
  // InstallHListInArea must already carry HListScrollBarAction for the rows to follow. The current
  // list is restored only after this call has finished tracking.
  IgnoreStatus(HandleControlClick(control, local, event->modifiers, ControlOwnAction()),
               "the list follows the bar through its action routine");
  SetCurrentHList(former);
}

bool TrackHListClickInScrollBar(HListRecord* list, const EventRecord* event) {
  if (!IsHListValid(list) || !event || !HListHasScrollBar(list)) return false;
  auto bar = static_cast<ControlRef>(list->scrollBar);
  if (!IsValidControlHandle(bar) || !IsControlVisible(bar)) return false;
  if (TestControl(bar, LocalToBarWindow(bar, event->where)) == kControlNoPart) return false;
  TrackHListScrollBar(list, event, bar);
  return true;
}

}  // namespace forms
