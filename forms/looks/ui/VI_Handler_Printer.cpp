/*
 * Resolves default colours for paper and draws radio buttons, check boxes, group boxes and tab
 * controls, leaving titles and tab layout to inherited routines. The long path is DrawTabControl:
 * it lays the tabs out before reading any rectangle, then draws the pane frame, the tabs in view,
 * the torn edge beside the scroll arrows and last the scroll buttons. These stages share the
 * port's clip, pen and foreground colour. The caller's clip is therefore kept in one region and
 * put back after the pane frame and again before the buttons.
 */
#include "forms/looks/ui/VI_Handler_Printer.h"

#include <algorithm>

#include "forms/looks/ui/VI_TabInfoBlock.h"
#include "framework/core/VLookHandler.h"
#include "framework/system/InterfaceColors.h"
#include "framework/system/SystemColors.h"
#include "platform/draw/QuickDraw.h"
#include "platform/draw/Regions.h"
#include "platform/draw/TextMetrics.h"

namespace forms {

namespace {

constexpr RGBColor kPaperBlack = {0, 0, 0};
constexpr RGBColor kPaperWhite = {0xFFFF, 0xFFFF, 0xFFFF};

// Takes SInt32 so that callers can add offsets to edges freely; the sums are narrowed to SInt16
// only here. The pen stays at the second point, and the outlines continue from there with LineTo.
void PaperLine(SInt32 h1, SInt32 v1, SInt32 h2, SInt32 v2) {
  MoveTo(SInt16(h1), SInt16(v1));
  LineTo(SInt16(h2), SInt16(v2));
}

// Also serves as the bounds check before t.tabs is indexed with selectedTab: a negative index or
// one past tabCount counts as not visible.
bool PaperSelectedTabVisible(const VI_TabInfoBlock& t) {
  return t.selectedTab >= 0 && t.selectedTab < t.tabCount && t.firstVisibleTab <= t.selectedTab &&
         t.selectedTab <= t.lastVisibleTab;
}

// Replaces the port's clip with r, cut down to area when there is one. SetClip copies the region,
// so the temporary is disposed of at once. If no region can be allocated, the clip stays as it
// was.
void PaperClipToRectIn(const Rect& r, RgnHandle area) {
  RgnHandle clip = NewRgn();
  if (clip == nullptr) return;
  RectRgn(clip, &r);
  if (area != nullptr) SectRgn(clip, area, clip);
  SetClip(clip);
  DisposeRgn(clip);
}

}  // namespace

void VI_Handler_Printer::GetDrawingColors(const VIObj& object, RGBColor* fore, RGBColor* back) {
  // Paper has one default, whatever the category: the record starts from
  // it, so a category without a colour of its own never reads what the
  // caller happened to leave there.
  const bool listed = object.category >= kLookBackground && object.category <= kLookComboBox;
  // The default markers differ: -1 stands for the default text colour and -2 for the default
  // background. A backColour of -1 therefore goes to GetSystemColor.
  if (object.foreColour == -1)
    *fore = listed ? InterfaceColors().text : kPaperBlack;
  else
    GetSystemColor(object.foreColour, fore);
  if (object.backColour == -2)
    *back = listed ? InterfaceColors().white : kPaperWhite;
  else
    GetSystemColor(object.backColour, back);
}

void VI_Handler_Printer::DrawRadioCheck(VIObj& object) { DrawRadioCheckBox(object, false); }

void VI_Handler_Printer::DrawGroupBox(VIObj& object) {
  const GroupBoxGap gap = DrawGroupBoxTitle(object);
  // Set after the title, so the frame does not depend on the foreground the title drawing leaves.
  FrameworkForeColor(10);
  FrameGroupBox(object.rect, gap);
}

void VI_Handler_Printer::DrawTabControl(VIObj& object) {
  VI_TabInfoBlock* t = VI_TabsOf(object);
  if (t == nullptr) return;
  LayoutTabs(object);
  RgnHandle saved = NewRgn();
  if (saved == nullptr) return;
  GetClip(saved);
  const bool selectedVisible = PaperSelectedTabVisible(*t);
  if (selectedVisible) {
    RgnHandle clip = NewRgn();
    if (clip != nullptr) {
      // Taking the selected tab's rectangle out of the clip leaves the pane frame open where that
      // tab meets it. The result goes into clip, so saved still holds the caller's clip for the
      // restore below.
      RectRgn(clip, &t->tabs[size_t(t->selectedTab)].rect);
      DiffRgn(saved, clip, clip);
      SetClip(clip);
      DisposeRgn(clip);
    }
  }
  FrameworkForeColor(10);
  FrameRect(&t->paneRect);
  SetClip(saved);

  FontInfo info;
  GetFontInfo(&info);
  RgnHandle area = VI_TabsClipRegion(object);
  if (area != nullptr) SetClip(area);
  const bool horizontal = t->orientation == 0 || t->orientation == 1;
  // Both ends are clamped to real indices. With no tabs, last becomes -1, the loop does not run
  // and the torn edge is skipped.
  const SInt16 first = std::max<SInt16>(t->firstVisibleTab, 0);
  const SInt16 last = std::min<SInt16>(t->lastVisibleTab, SInt16(t->tabCount - 1));
  for (SInt16 i = first; i <= last; ++i) {
    const VI_TabInfoBlock::Tab& tab = t->tabs[size_t(i)];
    // A tab never draws over the selected one beside it.
    Rect clip = tab.rect;
    if (i > first && t->tabs[size_t(i - 1)].selected)
      clip.left = std::max(clip.left, t->tabs[size_t(i - 1)].rect.right);
    if (i < last && t->tabs[size_t(i + 1)].selected)
      clip.right = std::min(clip.right, t->tabs[size_t(i + 1)].rect.left);
    PaperClipToRectIn(clip, area);
    const SInt32 tt = tab.rect.top, l = tab.rect.left, b = tab.rect.bottom, r = tab.rect.right;
    // For the selected tab f moves the right side of a top tab out by one: with r = 50 it is drawn
    // at 49 instead of 48.
    const SInt32 f = tab.selected ? 1 : 0;
    const SInt32 e = t->selectedTab == 0 ? 1 : 0;
    if (t->orientation == 0) {
      FrameworkForeColor(10);
      // One pen path: up the left side, across a two pixel corner cut, along the top and down to
      // the second cut. The right side is a separate line because its position depends on f.
      PaperLine(l, b + 2 * f + 2 * e, l, tt + 2);
      LineTo(SInt16(l + 2), SInt16(tt));
      LineTo(SInt16(r - 4), SInt16(tt));
      LineTo(SInt16(r - 2), SInt16(tt + 2));
      PaperLine(r - 2 + f, b + 2 * f, r - 2 + f, tt + 2);
    } else if (t->orientation == 1) {
      FrameworkForeColor(20);
      PaperLine(l, tt - 4 * f, l, b - 3);
      LineTo(SInt16(l + 2), SInt16(b - 1));
      FrameworkForeColor(22);
      LineTo(SInt16(r - 3), SInt16(b - 1));
      LineTo(SInt16(r - 1), SInt16(b - 3));
      LineTo(SInt16(r - 1), SInt16(tt - 3 * f));
      FrameworkForeColor(21);
      PaperLine(r - 2, tt - 2 * f, r - 2, b - 3);
      PaperLine(r - 3, b - 2, l + 2, b - 2);
    }
    Rect box = {SInt16(tt + 2), SInt16(l + 4), SInt16(b - 3), SInt16(r - 4)};
    if (tab.pictureReference != 0) {
      if (auto draw = TabPictureHooks().drawPicture) draw(tab.pictureReference, box, tab.enabled);
      if (tab.pictureWidth > 0) box.left = SInt16(box.left + tab.pictureWidth + 2);
    }
    if (!t->titlesHidden && tab.title[0] > 0) {
      FrameworkForeColor(26);
      const SInt32 boxHeight = SInt32(box.bottom) - box.top;
      // Centres the line of text in the box. With tt = 10, a box 13 high, ascent 9, descent 2 and
      // leading 1, the baseline is 10 + 2 + 9 + (13 - 12) / 2 = 21.
      MoveTo(box.left, SInt16(tt + 2 + info.ascent +
                              (boxHeight - (info.ascent + info.descent + info.leading)) / 2));
      TextMode(srcOr);
      DrawText(tab.title, 1, tab.title[0]);
      TextMode(srcCopy);
    }
    if (area != nullptr) SetClip(area);
  }
  if (t->scrollArrowsShown && last >= first && last >= 0) {
    // Sideways offsets of successive strokes. With backArrowRect.left = 100 the edge is drawn once
    // the last tab passes 95, in columns 94, 95, 94, 93 and so on. A stroke covers three pixels,
    // matching the step of 3, so no gaps appear.
    static constexpr SInt16 kZigzag[4] = {0, 1, 0, -1};
    const Rect& lastRect = t->tabs[size_t(last)].rect;
    FrameworkForeColor(10);
    if (horizontal && lastRect.right > t->backArrowRect.left - 5) {
      const SInt32 x = SInt32(t->backArrowRect.left) - 6;
      SInt32 k = 0;
      for (SInt32 y = lastRect.top; y < lastRect.bottom - 4; y += 3, ++k) {
        MoveTo(SInt16(x + kZigzag[k % 4]), SInt16(y));
        ::Line(0, 2);
      }
    } else if (!horizontal && lastRect.bottom > t->backArrowRect.top - 5) {
      const SInt32 y = SInt32(t->backArrowRect.top) - 6;
      SInt32 k = 0;
      for (SInt32 x = lastRect.left; x < lastRect.right - 4; x += 3, ++k) {
        MoveTo(SInt16(x), SInt16(y + kZigzag[k % 4]));
        ::Line(2, 0);
      }
    }
  }
  // The scroll buttons are drawn under the caller's clip, not under area, which this method has to
  // dispose of.
  SetClip(saved);
  if (area != nullptr) DisposeRgn(area);
  DisposeRgn(saved);
  if (t->scrollArrowsShown) {
    DrawTabScrollButton(t->forwardArrowRect, horizontal ? kVIArrowRight : kVIArrowDown);
    DrawTabScrollButton(t->backArrowRect, horizontal ? kVIArrowLeft : kVIArrowUp);
  }
}

void VI_Handler_Printer::DrawTabScrollButton(Rect& button, SInt16 direction) {
  // The frame and the arrow both in black: the frame does not take up
  // whatever foreground the titles left.
  FrameworkForeColor(10);
  FrameRect(&button);
  VI_DrawSmallArrow(button, direction);
}

}  // namespace forms
