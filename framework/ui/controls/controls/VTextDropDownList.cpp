// The text list of an open drop-down. Drawing walks only the rows from one
// above to one below the visible part; hovering redraws just the two rows
// whose highlight changes, straight through the list's painter; a keyboard
// move to a row that shows redraws the scroller off screen (no flicker) and
// a move to a hidden row only scrolls.
#include "framework/ui/controls/controls/VTextDropDownList.h"

#include <algorithm>

#include "framework/core/VArrayValue.h"
#include "framework/core/VObjectArrays.h"
#include "framework/system/KeyCodes.h"
#include "framework/system/SystemServices.h"
#include "framework/system/VIntlMgr.h"
#include "framework/ui/VSystemFonts.h"
#include "framework/ui/controls/controls/VControl.h"
#include "framework/ui/views/VKeySwitch.h"
#include "framework/ui/views/VPainter.h"
#include "framework/ui/views/VViewScroller.h"

namespace {

constexpr SInt32 kListBackgroundColor = 27;
constexpr SInt32 kListRowFont = 5;
// Ticks between two auto-scroll steps while the held mouse is outside.
constexpr UInt32 kAutoScrollTicks = 2;

}  // namespace

VTextDropDownList::VTextDropDownList(VView* parent, VArrayValue* items_, bool fontList_)
    : VScrolledView(parent), fontList(fontList_) {
  SetWidthFollowsView(true);
  if (VViewScroller* scroller = GetScroller()) scroller->SetHorizontalScrollBar(false, true);
  // Until here items is null, so whatever the calls above bring back into the list finds no rows.
  // Called from a constructor, Refresh runs this class's version even for a derived list.
  items = items_;
  Refresh(false);
}

VTextDropDownList::~VTextDropDownList() = default;

// The content height is worked out here alone and the list does not watch its array, so a change
// of the count reaches the bar and the scroll range through this call.
void VTextDropDownList::Refresh(bool showCurrent) {
  if (!fParent) return;
  const SInt32 count = items ? items->GetCount() : 0;
  // Multiplied in 64 bits and cut to the largest SInt32: with rows of 14 the product would
  // overflow past 153,391,689 elements.
  const SInt32 height = SInt32(std::min<SInt64>(SInt64(count) * lineHeight, 0x7FFFFFFF));
  // Unsigned, as the bar is wanted exactly when the rows do not fit.
  if (VViewScroller* scroller = GetScroller())
    scroller->SetVerticalScrollBar(UInt32(height) > UInt32(fHeight), true);
  SetContentSize(-1, height, true, 1);
  if (showCurrent && items) ShowItem(items->GetCurrentElement());
}

// In font mode the array still gives the count and the current row while the names come from the
// system list, so row i must mean the same font in both.
void VTextDropDownList::GetRowText(SInt32 row, VString& out) const {
  if (fontList) {
    SystemFonts().GetFontNameArray2().GetFormattedString(out, nullptr, row);
    return;
  }
  if (items) items->GetValue(out, row);
}

void VTextDropDownList::DrawRow(VPainter* painter, bool fontMode, const VString& text,
                                const VRect& row, SInt32 state) {
  // Narrowing the clip to the row keeps a long text or a tall font off its neighbours. MouseWithin
  // depends on this, as it repaints two rows alone.
  painter->SaveClip(false);
  painter->ClipToRect(row, true);
  painter->SetSystemFont(kListRowFont);
  if (fontMode) painter->SetFontName(text);
  painter->DrawBox(kBoxListRow, state, row.GetLeft(), row.GetTop(), row.GetWidth(), row.GetHeight(),
                   &text, nullptr);
  painter->RestoreClip();
}

namespace {

// The first row whose top is not above scrollV - lineHeight: the rows
// before it are skipped by Draw's walk.
SInt32 FirstDrawnRow(SInt32 scrollV, SInt32 lineHeight) {
  // For scrollV 98 and rows of 14, from is 84 and the answer (84 + 13) / 14 + 1 = 7, whose top is
  // 84. For scrollV 20, from is 6 and rounding up gives row 2.
  const SInt64 from = SInt64(scrollV) - lineHeight;
  if (from <= 0 || lineHeight <= 0) return 1;
  return SInt32((from + lineHeight - 1) / lineHeight + 1);
}

}  // namespace

void VTextDropDownList::Draw(VPainter* painter) {
  if (!painter) return;
  painter->SetFillColor(kListBackgroundColor);
  painter->FillRectCoords(fScrollH, fScrollV, fWidth, fHeight);
  if (!items) return;
  const SInt32 count = items->GetCount();
  const SInt32 current = items->GetCurrentElement();
  VStr<255> text;
  for (SInt32 i = FirstDrawnRow(fScrollV, lineHeight); i <= count; ++i) {
    const SInt64 y = SInt64(i - 1) * lineHeight;
    // With height 70 and scrollV 98 the limit is 182: row 14, at 182, is still drawn and row 15,
    // at 196, ends the walk.
    if (y > SInt64(fHeight) + lineHeight + fScrollV) break;
    GetRowText(i, text);
    DrawRow(painter, fontList, text, VRect(0, SInt32(y), fWidth, lineHeight),
            i == current ? kBoxStatePressed : kBoxStateOff);
  }
}

void VTextDropDownList::MouseWithin(const VPoint& contentPoint) {
  if (!items) return;
  const SInt32 count = items->GetCount();
  if (count <= 0 || lineHeight <= 0) return;
  SInt32 h = 0, v = 0;
  // Rows count from 1: v 31 gives 31 / 14 + 1 = 3. A point above the content is raised to row 1.
  contentPoint.Get(&h, &v);
  // The array clips the current element to its count: a point below the
  // rows stands for the last one, and that is the row drawn highlighted.
  const SInt32 hovered = std::clamp<SInt32>(v / lineHeight + 1, 1, count);
  const SInt32 current = items->GetCurrentElement();
  if (hovered == current) return;
  if (VPainter* painter = GetPainter()) {
    painter->SaveClip(false);
    painter->ClipToFrame(this, nullptr, true);
    painter->SetFillColor(0);
    VStr<255> text;
    for (SInt32 i = FirstDrawnRow(fScrollV, lineHeight); i <= count; ++i) {
      const SInt64 y = SInt64(i - 1) * lineHeight;
      if (y > SInt64(fHeight) + lineHeight + fScrollV) break;
      // The walk covers the same rows as Draw, so an old highlight scrolled out of reach is not
      // painted. With no current element (0) the hovered row alone matches.
      if (i != hovered && i != current) continue;
      GetRowText(i, text);
      DrawRow(painter, fontList, text, VRect(0, SInt32(y), fWidth, lineHeight),
              i == hovered ? kBoxStatePressed : kBoxStateOff);
    }
    painter->RestoreClip();
    ReleasePainter();
  }
  // Set even when there was no painter, and after the drawing, which takes its states from hovered
  // and not from the array.
  items->SetCurrentElement(hovered);
}

void VTextDropDownList::TrackMouse(const VPoint& point, bool entering) {
  VScrolledView::TrackMouse(point, entering);
  MouseWithin(ToContent(point));
}

void VTextDropDownList::ShowItem(SInt32 index) {
  if (!fParent || !items) return;
  const SInt32 current = items->GetCurrentElement();
  // The element changes before the scroll or the redraw, since Draw reads the highlight from the
  // array.
  if (index != current) items->SetCurrentElement(index);
  const SInt64 top = SInt64(index - 1) * lineHeight;
  const SInt64 bottom = top + lineHeight;
  const SInt64 v = fScrollV;
  // A row partly cut off counts as hidden and moves by the least that shows it whole: at scroll 0
  // and height 70, row 6 ends at 84, so the message asks for 14.
  if (top < v) {
    fParent->HandleMessage(this, kFrameMsgScrollV, intptr_t(top - v));
  } else if (v + fHeight < bottom) {
    fParent->HandleMessage(this, kFrameMsgScrollV, intptr_t(bottom - (v + fHeight)));
  } else if (index != current) {
    VPainter* painter = fParent->GetPainter();
    if (!painter) return;
    painter->ClipToFrame(fParent, nullptr, true);
    painter->BeginOffscreen(fParent);
    fParent->DrawTree(painter);
    painter->CopyOffscreen(false);
    fParent->ReleasePainter();
  }
}

bool VTextDropDownList::Click(VClic*) {
  // Zero lets the first step outside the list come without a wait. After a step at tick 100 the
  // next comes at 103 at the earliest, and the unsigned difference survives the counter's wrap.
  UInt32 lastStep = 0;
  while (SysPlainMouseDown(true)) {
    const UInt32 now = SysTickCount();
    SInt32 h = 0, v = 0;
    VFrame::GetMouse(&h, &v);  // the frame's coordinates, not the content's
    if (v < 0) {
      if (now - lastStep > kAutoScrollTicks) {
        ScrollTo(fScrollH, fScrollV - lineHeight, true, kInvalNow);
        lastStep = now;
      }
    } else if (v > fHeight) {
      if (now - lastStep > kAutoScrollTicks) {
        ScrollTo(fScrollH, fScrollV + lineHeight, true, kInvalNow);
        lastStep = now;
      }
    } else if (h >= 0 && h <= fWidth) {
      MouseWithin(VPoint(h + fScrollH, v + fScrollV));
    }
  }
  // Sent wherever the button comes up, so letting go outside the list still chooses the row last
  // made current.
  HandleMessage(this, kFrameMsgListChoice, 0);
  return true;
}

bool VTextDropDownList::ClickReleased(VClic*) {
  HandleMessage(this, kFrameMsgListChoice, 0);
  return true;
}

SInt32 VTextDropDownList::GetVerticalLineStep(bool) { return lineHeight; }

SInt32 VTextDropDownList::AdjustScrollDeltaV(SInt32 delta, SInt32) {
  // Truncation alone would turn a small delta into 0 and the list would not move: 3 becomes 14
  // here, while 30 becomes 28 below.
  if (delta > 0 && delta <= lineHeight) return lineHeight;
  if (delta < 0 && delta >= -lineHeight) return -lineHeight;
  return lineHeight * (delta / lineHeight);
}

SInt32 VTextDropDownList::HandleKey(const VKeySwitch& key) {
  if (!fParent) return 1;
  const SInt32 now = SInt32(SysTickCount());
  const SInt32 count = items ? items->GetCount() : 0;
  const SInt32 current = items ? items->GetCurrentElement() : 0;
  SInt32 answer = 0;
  switch (key.key) {
    case kKeyCharHome:
      // The whole content height is at least as far as the list can scroll, so the move ends at
      // the first row.
      fParent->HandleMessage(this, kFrameMsgScrollV, -intptr_t(fContentHeight));
      break;
    case kKeyCharEnd: fParent->HandleMessage(this, kFrameMsgScrollV, fContentHeight); break;
    case kKeyCharPageUp:
      fParent->HandleMessage(this, kFrameMsgScrollV, -intptr_t(GetVerticalPageStep(true)));
      break;
    case kKeyCharPageDown:
      fParent->HandleMessage(this, kFrameMsgScrollV, GetVerticalPageStep(false));
      break;
    case kKeyCharUpArrow:
      // From no current row (0) Up goes to the last one; on row 1 it stays.
      if (current != 1 && count > 0) {
        ShowItem(current > 1 ? current - 1 : count);
        fParent->HandleMessage(this, kFrameMsgListMovedByKey, 0);
      }
      break;
    case kKeyCharDownArrow:
      if (current != count) {
        ShowItem(current >= count ? std::max<SInt32>(current, 1) : current + 1);
        fParent->HandleMessage(this, kFrameMsgListMovedByKey, 0);
      }
      break;
    default:
      // Keys without a character, Tab, Return and Command keys end the
      // search and go on to the owner.
      if (key.commandKey || key.key == '\t' || key.key == '\r' || key.character == 0 ||
          key.character == '\r') {
        typed.Clear();
        answer = 1;
      } else {
        TypeAhead(key.character, now);
      }
      break;
  }
  // Kept after the switch, because TypeAhead measures its pause against the key before. Arrow and
  // page keys set it without clearing the text, so a letter soon after them extends the search.
  lastKeyTime = now;
  return answer;
}

void VTextDropDownList::TypeAhead(UniChar c, SInt32 now) {
  // Tick differences modulo 2^32.
  if (SInt32(UInt32(now) - UInt32(lastKeyTime)) >= kTypeAheadTicks) {
    typed.Clear();
    typed.AppendUniChar(c);
  } else if (typed.GetLength() < 255) {
    // A full buffer drops the character, but the search below still runs.
    typed.AppendUniChar(c);
  }
  if (!items) return;
  // The wildcard after the typed text matches every element it begins.
  VStr<255> search(typed);
  VIntlMgr* intl = GetDefaultIntlMgr();
  search.AppendUniChar(intl ? intl->GetWildcardChar() : kDefaultWildcard);
  // Four tries: an element the text begins, after the current row and then from the top, and after
  // that the first not smaller in the same two ranges. Starting past the current row makes a
  // second match reachable; wrapping may come back to the current row, which then counts as no
  // move.
  const SInt32 current = items->GetCurrentElement();
  SInt32 found = items->Find(search, current + 1, true, 0);
  if (found < 1) found = items->Find(search, 1, true, 0);
  if (found < 1) found = items->Find(search, current + 1, true, 2);
  if (found < 1) found = items->Find(search, 1, true, 2);
  if (found >= 1 && found != current) {
    ShowItem(found);
    // fParent is not null here, as HandleKey, which calls this, returns early without one.
    fParent->HandleMessage(this, kFrameMsgListMovedByKey, 0);
  }
}
