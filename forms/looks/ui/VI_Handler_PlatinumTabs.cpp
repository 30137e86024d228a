// Look 4's tab control. Its tabs always sit on the top edge; the selected
// tab stands 2 pixels wider on each side than its place and 1 pixel lower
// than the band, over the pane's top line, and its neighbours are clipped
// so that they never paint over it. A band too narrow for its tabs ends in
// a torn edge before two arrow buttons of the look's own.
#include <algorithm>

#include "forms/looks/ui/VI_Handler_Platinum.h"
#include "forms/looks/ui/VI_TabInfoBlock.h"
#include "forms/looks/ui/VI_TabPictures.h"
#include "framework/core/VLookHandler.h"
#include "framework/system/SystemColors.h"
#include "platform/draw/QuickDraw.h"
#include "platform/draw/Regions.h"
#include "platform/draw/TextMetrics.h"

namespace forms {

namespace {

void TabLine(SInt32 h1, SInt32 v1, SInt32 h2, SInt32 v2) {
  MoveTo(SInt16(h1), SInt16(v1));
  LineTo(SInt16(h2), SInt16(v2));
}

// A colour of the framework look handler set as the fore or background
// colour; one it does not answer leaves the port's.
void TabFrameworkColor(VLookHandler* framework, SInt32 index, bool background) {
  VI_UseFrameworkColor(framework, index, background);
}

// One of the band's scroll buttons: a raised grey face and a black arrow,
// drawn whether or not there is anything left to scroll to.
void TabArrowButton(VLookHandler* framework, const Rect& b, SInt16 direction) {
  const auto color = [framework](SInt32 index, bool background) {
    TabFrameworkColor(framework, index, background);
  };
  color(17, true);
  EraseRect(&b);
  color(20, false);
  TabLine(b.left + 1, b.bottom - 2, b.left + 1, b.top + 1);
  LineTo(SInt16(b.right - 2), SInt16(b.top + 1));
  color(22, false);
  TabLine(b.left, b.bottom - 1, b.right - 1, b.bottom - 1);
  LineTo(SInt16(b.right - 1), b.top);
  color(21, false);
  TabLine(b.left + 1, b.bottom - 2, b.right - 2, b.bottom - 2);
  LineTo(SInt16(b.right - 2), SInt16(b.top + 1));
  color(10, false);
  const SInt32 y0 = b.top + (b.bottom - b.top) / 2 + 1 - 5;
  if (direction == kVIArrowRight) {
    const SInt32 k = b.left + (b.right - b.left) / 2 + 1;
    TabLine(k - 3, y0, k - 3, y0 + 6);
    TabLine(k - 2, y0 + 1, k - 2, y0 + 5);
    TabLine(k - 1, y0 + 2, k - 1, y0 + 4);
    TabLine(k, y0 + 3, k, y0 + 3);
  } else {
    const SInt32 k = b.left + (b.right - b.left) / 2;
    TabLine(k + 1, y0, k + 1, y0 + 6);
    TabLine(k, y0 + 1, k, y0 + 5);
    TabLine(k - 1, y0 + 2, k - 1, y0 + 4);
    TabLine(k - 2, y0 + 3, k - 2, y0 + 3);
  }
}

// The title's room: its width plus 2, none for an empty title.
SInt32 TabTitleWidth(const VI_TabInfoBlock::Tab& tab) {
  return tab.title[0] > 0 ? SInt32(TextWidth(tab.title, 1, tab.title[0])) + 2 : 0;
}

SInt32 TabPictureWidth(const VI_TabInfoBlock::Tab& tab) {
  SInt16 height = 0, width = 0;
  VI_MeasureTabPicture(tab.pictureReference, &height, &width);
  return std::max<SInt32>(width, 0);
}

// A tab's content width: title and picture side by side, 4 pixels apart.
SInt32 TabContentWidth(SInt32 titleWidth, SInt32 pictureWidth) {
  return titleWidth != 0 && pictureWidth != 0 ? titleWidth + pictureWidth + 4
                                              : titleWidth + pictureWidth;
}

// The horizontal offset of the n-th three-pixel run (from 1) of the zigzag
// the band is cut along before its scroll arrows.
SInt32 TabZigzagOffset(SInt32 n) {
  switch (n % 4) {
    case 2: return 1;
    case 0: return -1;
    default: return 0;
  }
}

// The region tabs are drawn in (a new region, or null when none can be
// made): the band and the visible selected tab, or with scroll arrows the
// band cut along a zigzag before them; within `clip`.
RgnHandle NewTabsRegion(const VI_TabInfoBlock& t, RgnHandle clip) {
  RgnHandle region = NewRgn();
  if (region == nullptr) return nullptr;
  const Rect& band = t.bandRect;
  if (!t.scrollArrowsShown) {
    RectRgn(region, &band);
    const VI_TabInfoBlock::Tab* selected =
        t.selectedTab >= t.firstVisibleTab && t.selectedTab <= t.lastVisibleTab
            ? t.GetTab(t.selectedTab)
            : nullptr;
    if (selected != nullptr) {
      RgnHandle tab = NewRgn();
      if (tab != nullptr) {
        RectRgn(tab, &selected->rect);
        UnionRgn(region, tab, region);
        DisposeRgn(tab);
      }
    }
  } else {
    const SInt32 x0 = t.backArrowRect.left - 5;
    PenState pen;
    GetPenState(&pen);
    OpenRgn();
    MoveTo(band.left, band.top);
    SInt32 n = 1;
    for (SInt32 y = band.top; y < band.bottom; y += 3, ++n) {
      const SInt32 x = x0 + TabZigzagOffset(n);
      LineTo(SInt16(x), SInt16(y));
      LineTo(SInt16(x), SInt16(std::min<SInt32>(y + 3, band.bottom)));
    }
    LineTo(band.left, band.bottom);
    LineTo(band.left, band.top);
    CloseRgn(region);
    SetPenState(&pen);
  }
  if (clip != nullptr) SectRgn(region, clip, region);
  return region;
}

}  // namespace

void VI_Handler_Platinum::LayoutTabs(VIObj& object) {
  VI_TabInfoBlock* t = VI_TabsOf(object);
  if (t == nullptr) return;
  CGrafPtr port = nullptr;
  GDHandle device = nullptr;
  GetGWorld(&port, &device);
  t->textSize = GetPortTextSize(port);
  FontInfo info;
  GetFontInfo(&info);
  const SInt32 fh = info.ascent + info.descent + info.leading;
  object.justification = 0;
  const SInt32 d = std::max<SInt32>(fh, t->highestPicture + 2);
  t->tabHeight = SInt16(d + 10);
  // The tab table decides the count the layout walks: a count beyond it
  // (or below 0) would read outside.
  const SInt16 count = SInt16(std::clamp<SInt32>(t->tabCount, 0, SInt32(t->tabs.size())));
  t->lastVisibleTab = SInt16(count - 1);
  const Rect& r = object.rect;
  t->orientation = 0;
  t->bandRect = Rect{r.top, r.left, SInt16(r.top + t->tabHeight), r.right};
  t->paneRect = Rect{SInt16(r.top + t->tabHeight), r.left, r.bottom, r.right};
  t->titlesHidden = 0;
  const SInt32 available = t->bandRect.right - t->bandRect.left;
  SInt32 total = 0;
  SInt32 picturesOnly = 0;
  for (SInt16 i = 0; i < count; ++i) {
    const VI_TabInfoBlock::Tab& tab = t->tabs[size_t(i)];
    const SInt32 pw = TabPictureWidth(tab);
    total += TabContentWidth(TabTitleWidth(tab), pw) + 8;
    picturesOnly += pw + 8;
  }
  total = total + 4 - (count - 1);
  picturesOnly = picturesOnly + 4 - (count - 1);
  if (t->firstVisibleTab != 0 || available < total) {
    if (total < available) {
      t->firstVisibleTab = 0;
    } else if (t->tabsWithPicture == count) {
      if (picturesOnly < available && t->firstVisibleTab != 0) t->firstVisibleTab = 0;
      t->titlesHidden = 1;
    }
  }
  if (t->firstVisibleTab < 0 || t->firstVisibleTab >= std::max<SInt16>(count, 1))
    t->firstVisibleTab = 0;
  const Rect& band = t->bandRect;
  bool truncated = false;
  SInt32 x = band.left;
  for (SInt16 i = t->firstVisibleTab; i <= t->lastVisibleTab; ++i) {
    VI_TabInfoBlock::Tab& tab = t->tabs[size_t(i)];
    const SInt32 w =
        TabContentWidth(t->titlesHidden ? 0 : TabTitleWidth(tab), TabPictureWidth(tab));
    const SInt32 left = x + (i == t->firstVisibleTab ? 2 : 0);
    const SInt32 right = left + w + 8;
    x = right;
    if (i == t->selectedTab)
      tab.rect = Rect{band.top, SInt16(left - 2), SInt16(band.bottom + 1), SInt16(right + 2)};
    else
      tab.rect = Rect{SInt16(band.bottom - (d + 8)), SInt16(left), band.bottom, SInt16(right)};
    if (band.right < right) {
      t->lastVisibleTab = i;
      truncated = true;
    }
  }
  t->scrollArrowsShown = (truncated || t->firstVisibleTab != 0) ? 1 : 0;
  if (t->scrollArrowsShown) {
    t->backArrowRect =
        Rect{band.top, SInt16(band.right - 32), SInt16(band.top + 16), SInt16(band.right - 16)};
    t->forwardArrowRect =
        Rect{band.top, SInt16(band.right - 16), SInt16(band.top + 16), band.right};
    for (SInt16 i = t->firstVisibleTab; i <= t->lastVisibleTab; ++i)
      if (t->tabs[size_t(i)].rect.right > band.right - 37) {
        t->lastVisibleTab = i;
        break;
      }
  }
  TextSize(t->textSize);
}

void VI_Handler_Platinum::DrawTabControl(VIObj& object) {
  VI_TabInfoBlock* t = VI_TabsOf(object);
  if (t == nullptr) return;
  LayoutTabs(object);
  RgnHandle saved = NewRgn();
  RgnHandle work = NewRgn();
  if (saved == nullptr || work == nullptr) {
    if (saved != nullptr) DisposeRgn(saved);
    if (work != nullptr) DisposeRgn(work);
    return;
  }
  GetClip(saved);
  RGBColor savedFore, savedBack;
  GetForeColor(&savedFore);
  GetBackColor(&savedBack);
  PenState savedPen;
  GetPenState(&savedPen);
  CGrafPtr port = nullptr;
  GDHandle device = nullptr;
  GetGWorld(&port, &device);
  const SInt16 savedMode = GetPortTextMode(port);
  PenNormal();
  VLookHandler* framework = GetFrameworkLookHandler();
  const auto lookColor = [this](SInt32 kind) {
    RGBColor c = {0, 0, 0};
    (void)GetLookColor(kind, &c);
    RGBForeColor(&c);
  };
  const auto frameworkColor = [framework](SInt32 index, bool background) {
    TabFrameworkColor(framework, index, background);
  };
  const bool selectedVisible = t->selectedTab >= t->firstVisibleTab &&
                               t->selectedTab <= t->lastVisibleTab &&
                               t->GetTab(t->selectedTab) != nullptr;

  // The pane's frame, with the selected tab standing over its top line.
  CopyRgn(saved, work);
  if (selectedVisible) {
    RgnHandle tab = NewRgn();
    if (tab != nullptr) {
      RectRgn(tab, &t->GetTab(t->selectedTab)->rect);
      DiffRgn(work, tab, work);
      DisposeRgn(tab);
    }
  }
  SetClip(work);
  const Rect p = t->paneRect;
  lookColor(-1);
  TabLine(p.left, p.top + 1, p.left, p.bottom - 2);
  TabLine(p.left + 1, p.bottom - 1, p.right - 2, p.bottom - 1);
  TabLine(p.left + 1, p.top, p.right - 2, p.top);
  TabLine(p.right - 1, p.bottom - 2, p.right - 1, p.top + 1);
  lookColor(-6);
  TabLine(p.left + 1, p.bottom - 2, p.left + 1, p.top + 1);
  LineTo(SInt16(p.right - 2), SInt16(p.top + 1));
  lookColor(-3);
  LineTo(SInt16(p.right - 2), SInt16(p.bottom - 2));
  LineTo(SInt16(p.left + 2), SInt16(p.bottom - 2));
  SetClip(saved);

  RgnHandle tabs = NewTabsRegion(*t, saved);
  if (tabs != nullptr) {
    SetClip(tabs);
    FontInfo info;
    GetFontInfo(&info);
    RGBColor grey4;
    PlatinumGrey(4, &grey4);
    for (SInt16 i = t->firstVisibleTab; i <= t->lastVisibleTab; ++i) {
      const VI_TabInfoBlock::Tab& tab = t->tabs[size_t(i)];
      const SInt32 s = i == t->selectedTab ? 1 : 0;
      const SInt32 L = tab.rect.left, T = tab.rect.top, R = tab.rect.right, B = tab.rect.bottom;
      Rect clip = tab.rect;
      if (i >= 1 && i - 1 == t->selectedTab) clip.left = t->tabs[size_t(i - 1)].rect.right;
      if (i + 1 == t->selectedTab && size_t(i + 1) < t->tabs.size())
        clip.right = t->tabs[size_t(i + 1)].rect.left;
      RectRgn(work, &clip);
      SectRgn(work, tabs, work);
      SetClip(work);
      if (s == 0) {
        RGBColor back;
        GetBackColor(&back);
        RGBBackColor(&grey4);
        const Rect face = {SInt16(T + 2), SInt16(L + 2), SInt16(B), SInt16(R - 1)};
        EraseRect(&face);
        RGBBackColor(&back);
      }
      lookColor(-1);
      TabLine(L, B + 2 * s, L, T + 2);
      LineTo(SInt16(L + 2), SInt16(T));
      LineTo(SInt16(R - 3), SInt16(T));
      LineTo(SInt16(R - 1), SInt16(T + 2));
      LineTo(SInt16(R - 1), SInt16(B + 2 * s));
      lookColor(s ? -4 : -5);
      TabLine(L + 1, B + 2 * s, L + 1, T + 2);
      LineTo(SInt16(L + 2), SInt16(T + 2));
      LineTo(SInt16(L + 2), SInt16(T + 1));
      LineTo(SInt16(R - 3), SInt16(T + 1));
      lookColor(-3);
      TabLine(R - 2, T + 2, R - 2, B + 2 * s);
      Rect box = tab.rect;
      InsetRect(&box, 4, 4);
      if (tab.pictureReference != 0) {
        SInt16 height = 0, width = 0;
        VI_MeasureTabPicture(tab.pictureReference, &height, &width);
        VI_DrawTabPicture(tab.pictureReference, box, tab.enabled != 0);
        if (width > 0) box.left = SInt16(box.left + width + 2);
      }
      if (!t->titlesHidden) {
        frameworkColor(26, false);
        const SInt32 lineHeight = info.ascent + info.descent + info.leading;
        MoveTo(box.left, SInt16(box.top + info.ascent + ((box.bottom - box.top) - lineHeight) / 2));
        TextMode(srcOr);
        DrawString(tab.title);
        TextMode(srcCopy);
      }
      SetClip(tabs);
    }
    const VI_TabInfoBlock::Tab* last = t->GetTab(t->lastVisibleTab);
    if (t->scrollArrowsShown && last != nullptr && last->rect.right > t->backArrowRect.left - 5) {
      // The torn edge: two jagged lines along the cut, dark then light.
      const SInt32 T = last->rect.top, B = last->rect.bottom;
      for (int pass = 0; pass < 2; ++pass) {
        frameworkColor(pass == 0 ? 22 : 21, false);
        SInt32 n = 0;
        for (SInt32 y = T + pass; y < B - 4; y += 3, ++n) {
          const SInt32 x = t->backArrowRect.left - 6 - pass + TabZigzagOffset(n + 1);
          TabLine(x, y, x, std::min<SInt32>(y + 3, B) - 1);
        }
      }
    }
    DisposeRgn(tabs);
  }
  SetClip(saved);
  if (t->scrollArrowsShown) {
    TabArrowButton(framework, t->forwardArrowRect, kVIArrowRight);
    TabArrowButton(framework, t->backArrowRect, kVIArrowLeft);
  }
  DisposeRgn(work);
  DisposeRgn(saved);
  TextMode(savedMode);
  SetPenState(&savedPen);
  RGBForeColor(&savedFore);
  RGBBackColor(&savedBack);
}

}  // namespace forms
