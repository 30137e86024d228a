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

void PaperLine(SInt32 h1, SInt32 v1, SInt32 h2, SInt32 v2) {
  MoveTo(SInt16(h1), SInt16(v1));
  LineTo(SInt16(h2), SInt16(v2));
}

bool PaperSelectedTabVisible(const VI_TabInfoBlock& t) {
  return t.selectedTab >= 0 && t.selectedTab < t.tabCount && t.firstVisibleTab <= t.selectedTab &&
         t.selectedTab <= t.lastVisibleTab;
}

// Where tabs may draw, within `clip`: the band (with the selected tab when
// it shows); with the scroll arrows, only left of a torn edge 5 pixels
// before the back arrow, which zigzags by a pixel every 3 rows.
RgnHandle PaperTabAreaRegion(const VI_TabInfoBlock& t, RgnHandle clip) {
  RgnHandle area = NewRgn();
  RgnHandle piece = NewRgn();
  if (area == nullptr || piece == nullptr) {
    if (area != nullptr) DisposeRgn(area);
    if (piece != nullptr) DisposeRgn(piece);
    return nullptr;
  }
  const Rect& band = t.bandRect;
  const bool selected = PaperSelectedTabVisible(t);
  if (!t.scrollArrowsShown) {
    RectRgn(area, &band);
    if (selected) {
      RectRgn(piece, &t.tabs[size_t(t.selectedTab)].rect);
      UnionRgn(area, piece, area);
    }
  } else {
    static constexpr SInt16 kZigzag[4] = {-1, 0, 1, 0};
    const SInt32 x0 = SInt32(t.backArrowRect.left) - 5;
    SInt32 bottom = band.bottom;
    if (selected) bottom = std::max<SInt32>(bottom, t.tabs[size_t(t.selectedTab)].rect.bottom);
    SInt32 n = 1;
    for (SInt32 y = band.top; y < bottom; y += 3, ++n) {
      const Rect strip = {SInt16(y), band.left, SInt16(std::min<SInt32>(y + 3, bottom)),
                          SInt16(x0 + kZigzag[n % 4])};
      // Below the band only the selected tab's own columns.
      Rect part = strip;
      if (y >= band.bottom && selected) {
        const Rect& s = t.tabs[size_t(t.selectedTab)].rect;
        part.left = std::max(part.left, s.left);
        part.right = std::min(part.right, s.right);
      } else if (y + 3 > band.bottom && !selected) {
        part.bottom = std::min(part.bottom, band.bottom);
      }
      if (part.left < part.right && part.top < part.bottom) {
        RectRgn(piece, &part);
        UnionRgn(area, piece, area);
      }
    }
    if (selected) {
      const Rect& s = t.tabs[size_t(t.selectedTab)].rect;
      Rect left = s;
      left.right = std::min<SInt16>(left.right, SInt16(x0 - 1));
      if (left.left < left.right) {
        RectRgn(piece, &left);
        UnionRgn(area, piece, area);
      }
    }
  }
  if (clip != nullptr) SectRgn(area, clip, area);
  DisposeRgn(piece);
  return area;
}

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
  RgnHandle area = PaperTabAreaRegion(*t, saved);
  if (area != nullptr) SetClip(area);
  const bool horizontal = t->orientation == 0 || t->orientation == 1;
  const SInt16 first = std::max<SInt16>(t->firstVisibleTab, 0);
  const SInt16 last = std::min<SInt16>(t->lastVisibleTab, SInt16(t->tabCount - 1));
  for (SInt16 i = first; i <= last; ++i) {
    const VI_TabInfoBlock::Tab& tab = t->tabs[size_t(i)];
    Rect clip = tab.rect;
    if (i - 1 == t->selectedTab && i > 0) clip.left = t->tabs[size_t(i - 1)].rect.right;
    if (i + 1 == t->selectedTab && i + 1 < t->tabCount)
      clip.right = t->tabs[size_t(i + 1)].rect.left;
    PaperClipToRectIn(clip, area);
    const SInt32 tt = tab.rect.top, l = tab.rect.left, b = tab.rect.bottom, r = tab.rect.right;
    const SInt32 f = i == t->selectedTab ? 1 : 0;
    const SInt32 e = t->selectedTab == 0 ? 1 : 0;
    if (t->orientation == 0) {
      FrameworkForeColor(10);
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
    // Tab pictures are the picture layer's, which the looks do not reach;
    // as in the base layout a tab's picture takes no room.
    const Rect box = {SInt16(tt + 2), SInt16(l + 4), SInt16(b - 3), SInt16(r - 4)};
    if (!t->titlesHidden && tab.title[0] > 0) {
      FrameworkForeColor(26);
      const SInt32 boxHeight = SInt32(box.bottom) - box.top;
      MoveTo(box.left, SInt16(tt + 2 + info.ascent +
                              (boxHeight - (info.ascent + info.descent + info.leading)) / 2));
      TextMode(srcOr);
      DrawText(tab.title, 1, tab.title[0]);
      TextMode(srcCopy);
    }
    if (area != nullptr) SetClip(area);
  }
  if (t->scrollArrowsShown && last >= first && last >= 0) {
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
