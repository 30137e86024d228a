// The theme look's tab control: its layout, the theme's pane and tabs, the
// title procedure and the scroll buttons. Hit testing stays the base's.
#include <algorithm>
#include <cstring>

#include "forms/looks/ui/VI_Handler_MacTheme.h"
#include "forms/looks/ui/VI_TabInfoBlock.h"
#include "platform/CFBase.h"
#include "platform/CFString.h"
#include "platform/TransferModes.h"
#include "platform/draw/QuickDraw.h"
#include "platform/draw/Regions.h"
#include "platform/draw/TextMetrics.h"
#include "platform/draw/Theme.h"

namespace forms {

namespace {

// What the title procedure is told for one DrawThemeTab call. The theme may
// call the procedure more than once for a tab: `titleDrawn` keeps it to one
// title.
struct MacThemeTabUserData {
  // The pointers are borrowed. DrawTabControl builds this record on its stack for one DrawThemeTab
  // call, so the title procedure must not keep it.
  const VIObj* object = nullptr;
  const VI_TabInfoBlock* tabs = nullptr;
  SInt16 tab = 0;
  bool titleDrawn = false;
};

bool HorizontalBand(SInt16 orientation) {
  return orientation == kThemeTabNorth || orientation == kThemeTabSouth;
}

// Measures a Pascal string, whose first byte is its length, in the current port's font and size;
// the caller must have set the size the title will be drawn in. An empty title or a failed
// measurement gives 0, and the tab then counts as having no title.
SInt16 TitleWidth(ConstStr255Param title) {
  if (title[0] == 0) return 0;
  CFStringRef text =
      CFStringCreateWithBytes(nullptr, title + 1, title[0], kCFStringEncodingMacRoman, false);
  if (text == nullptr) return 0;
  Point size = {0, 0};
  SInt16 baseline = 0;
  const OSStatus measured = GetThemeTextDimensions(text, kThemeCurrentPortFont, kThemeStateActive,
                                                   false, &size, &baseline);
  CFRelease(text);
  return measured == noErr ? size.h : SInt16(0);
}

// A tab's length along the band: picture and title with the gap between
// them, and the inner margin at both ends.
SInt32 TabLength(SInt32 picture, SInt32 title, SInt32 gap, SInt32 margin) {
  // The gap counts only when both parts are there. Picture 16, title 40, gap 4 and margin 12 give
  // 60 + 24 = 84; the title alone gives 40 + 24 = 64.
  const SInt32 content = picture != 0 && title != 0 ? picture + title + gap : picture + title;
  return content + 2 * margin;
}

SInt32 PictureAlong(const VI_TabInfoBlock::Tab& tab, SInt16 orientation) {
  if (tab.pictureReference == 0) return 0;
  return HorizontalBand(orientation) ? tab.pictureWidth : tab.pictureHeight;
}

struct TextSizeKeeper {
  // Restores the port's text size when the scope ends, on early returns too. The same port must be
  // current at both ends, because TextSize acts on the current one.
  TextSizeKeeper() {
    CGrafPtr port = nullptr;
    GDHandle device = nullptr;
    GetGWorld(&port, &device);
    size = GetPortTextSize(port);
  }
  ~TextSizeKeeper() { TextSize(size); }
  TextSizeKeeper(const TextSizeKeeper&) = delete;
  TextSizeKeeper& operator=(const TextSizeKeeper&) = delete;
  SInt16 size = 0;
};

// The torn edge's offsets across its strokes, one per 3-pixel stroke.
SInt16 TornOffset(SInt32 n) {
  // The pattern repeats every 12 pixels. The index must not be negative, or the remainder would
  // reach outside the table.
  static constexpr SInt16 kOffsets[4] = {0, 1, 0, -1};
  return kOffsets[n % 4];
}

// Where the band is torn: the back arrow's near edge less 5 pixels (large
// tabs) or 4 (small), along the band.
SInt16 TornEdge(const VI_TabInfoBlock& t) {
  // A back arrow starting at 268 gives 263 for large tabs and 264 for small ones. The scroll
  // arrows must have been laid out before this is called.
  const SInt16 inset = t.tabHeight < 21 ? 4 : 5;
  return SInt16(HorizontalBand(t.orientation) ? t.backArrowRect.left - inset
                                              : t.backArrowRect.top - inset);
}

// The tabs' area: the band, or with scroll arrows the band cut at its
// torn edge (a zigzag of 3-pixel strokes facing the back arrow), traced with
// the pen hidden; within the current clip. Null when memory is short.
RgnHandle ThemeTabsRegion(const VI_TabInfoBlock& t) {
  // The caller owns the returned region and must dispose it. The second region only holds the clip
  // and is gone before the return.
  RgnHandle area = NewRgn();
  RgnHandle clip = NewRgn();
  if (area == nullptr || clip == nullptr) {
    if (area != nullptr) DisposeRgn(area);
    if (clip != nullptr) DisposeRgn(clip);
    return nullptr;
  }
  const Rect& b = t.bandRect;
  if (t.scrollArrowsShown == 0) {
    RectRgn(area, &b);
  } else {
    const SInt16 edge = TornEdge(t);
    PenState pen;
    // Tracing moves the pen, so its state is saved and put back once the region is closed.
    GetPenState(&pen);
    OpenRgn();
    if (HorizontalBand(t.orientation)) {
      MoveTo(b.left, b.top);
      LineTo(edge, b.top);
      SInt16 x = edge;
      // Each turn jogs sideways at the top of a stroke and then goes down 3 pixels. With the edge
      // at 263 the strokes lie at 263, 264, 263, 262 and so on. The min ends the last stroke at
      // the band's bottom when its height is no multiple of 3.
      for (SInt32 n = 0, y = b.top; y < b.bottom; ++n, y += 3) {
        x = SInt16(edge + TornOffset(n));
        LineTo(x, SInt16(y));
        LineTo(x, SInt16(std::min<SInt32>(y + 3, b.bottom)));
      }
      LineTo(x, b.bottom);
      LineTo(b.left, b.bottom);
      // The outline has to come back to its starting point to enclose an area.
      LineTo(b.left, b.top);
    } else {
      MoveTo(b.left, b.top);
      LineTo(b.right, b.top);
      LineTo(b.right, edge);
      SInt16 y = edge;
      // On an upright band the tear runs from right to left along the bottom, so the outline keeps
      // going round in the same direction.
      for (SInt32 n = 0, x = b.right; x > b.left; ++n, x -= 3) {
        y = SInt16(edge + TornOffset(n));
        LineTo(SInt16(x), y);
        LineTo(SInt16(std::max<SInt32>(x - 3, b.left)), y);
      }
      LineTo(b.left, y);
      LineTo(b.left, b.top);
    }
    CloseRgn(area);
    SetPenState(&pen);
  }
  GetClip(clip);
  // SetClip replaces the clip instead of narrowing it. Without this intersection the tabs could
  // paint outside what the caller had allowed.
  SectRgn(area, clip, area);
  DisposeRgn(clip);
  return area;
}

// The torn edge over the last visible tab, when that tab reaches past it:
// two zigzags of 3-pixel strokes in the dark shadow and, one pixel nearer
// and later, the dark highlight of the buttons, clipped to the tab's own
// region within `area`. False when nothing was drawn.
bool DrawTornEdge(const VI_TabInfoBlock& t, const VI_TabInfoBlock::Tab& tab, ThemeTabStyle style,
                  bool active, SInt16 depth, RgnHandle area) {
  const bool horizontal = HorizontalBand(t.orientation);
  const SInt16 edge = TornEdge(t);
  // A tab that ends before the tear is whole, so there is nothing to draw and the caller learns
  // that it is not torn.
  if ((horizontal ? tab.rect.right : tab.rect.bottom) <= edge) return false;
  RgnHandle shape = NewRgn();
  RgnHandle saved = NewRgn();
  if (shape == nullptr || saved == nullptr) {
    if (shape != nullptr) DisposeRgn(shape);
    if (saved != nullptr) DisposeRgn(saved);
    return false;
  }
  bool drawn = false;
  GetClip(saved);
  // The theme reports the tab's real outline, and clipping to it keeps the strokes off the
  // surroundings of its slanted or rounded ends.
  if (GetThemeTabRegion(&tab.rect, style, ThemeTabDirection(t.orientation), shape) == noErr) {
    if (area != nullptr) SectRgn(shape, area, shape);
    SetClip(shape);
    // The strokes lie just inside the cut made by ThemeTabsRegion. With the back arrow at 268 and
    // large tabs the cut is at 263, the shadow at 262 and the highlight at 261, each shifted by
    // the same zigzag offsets.
    const SInt16 near = horizontal ? t.backArrowRect.left : t.backArrowRect.top;
    const struct {
      ThemeBrush brush;
      SInt16 at;
      SInt16 start;
    } passes[] = {
        {active ? kThemeBrushButtonActiveDarkShadow : kThemeBrushButtonInactiveDarkShadow,
         SInt16(near - 6), 0},
        {active ? kThemeBrushButtonActiveDarkHighlight : kThemeBrushButtonInactiveDarkHighlight,
         SInt16(near - 7), 1},
    };
    drawn = true;
    for (const auto& pass : passes) {
      if (SetThemePen(pass.brush, depth, depth > 7) != noErr) {
        drawn = false;
        break;
      }
      // For a tab from 0 to 24 the shadow strokes start at 0, 3, up to 18 and the highlight
      // strokes at 1, 4, up to 19; neither starts in the last 4 pixels.
      const SInt32 from = (horizontal ? tab.rect.top : tab.rect.left) + pass.start;
      const SInt32 to = (horizontal ? tab.rect.bottom : tab.rect.right) - 4;
      for (SInt32 n = 0, v = from; v < to; ++n, v += 3) {
        const SInt16 across = SInt16(pass.at + TornOffset(n));
        if (horizontal) {
          // Both end points are painted, so going to v + 2 makes a stroke of 3 pixels.
          MoveTo(across, SInt16(v));
          LineTo(across, SInt16(v + 2));
        } else {
          MoveTo(SInt16(v), across);
          LineTo(SInt16(v + 2), across);
        }
      }
    }
  }
  // Reached with or without a tab region, so the caller's clip comes back in either case.
  SetClip(saved);
  DisposeRgn(saved);
  DisposeRgn(shape);
  return drawn;
}

// A title across a vertical band: drawn level in black on white into a
// square offscreen whose side is twice the box's larger side, turned a
// quarter (counter-clockwise for the left band, so it reads bottom to top;
// clockwise for the right band) into a second one, and its middle, the
// box's size, copied into the box with adMin so that only the darker text
// pixels reach the port. Both offscreens are 32-bit, where the quarter turn
// is pixel-exact; when one cannot be made the title stays undrawn.
void DrawRotatedTitle(ConstStr255Param title, CFStringRef text, ThemeDrawState state,
                      const Rect& box, bool counterClockwise, bool systemX) {
  // A box 18 wide and 60 high gets a square of 2 * 60 = 120. The test rejects empty boxes and
  // sides above 4096, which also keeps the side within 16 bits for the rectangles below.
  const SInt32 width = box.right - box.left, height = box.bottom - box.top;
  const SInt32 side = 2 * std::max(width, height);
  if (width <= 0 || height <= 0 || side > 4096) return;
  CGrafPtr port = nullptr;
  GDHandle device = nullptr;
  GetGWorld(&port, &device);
  const Rect square = {0, 0, SInt16(side), SInt16(side)};
  GWorldPtr level = nullptr;
  GWorldPtr turned = nullptr;
  // The pointers are set back to null on failure so that the tests below dispose only what was
  // really made.
  if (NewGWorld(&level, 32, &square, nullptr, nullptr, 0) != noErr) level = nullptr;
  if (level != nullptr && NewGWorld(&turned, 32, &square, nullptr, nullptr, 0) != noErr)
    turned = nullptr;
  if (level == nullptr || turned == nullptr) {
    if (level != nullptr) DisposeGWorld(level);
    return;
  }
  const RGBColor black = {0, 0, 0};
  const RGBColor white = {0xFFFF, 0xFFFF, 0xFFFF};
  SetGWorld(level, nullptr);
  (void)NormalizeThemeDrawingState();
  // The new offscreen port has text settings of its own; the title must take those of the port it
  // will end up in, or it would not match the width measured in the layout.
  TextFont(GetPortTextFont(port));
  TextSize(GetPortTextSize(port));
  TextFace(GetPortTextFace(port));
  RGBForeColor(&black);
  RGBBackColor(&white);
  EraseRect(&square);
  if (systemX) {
    Point size = {0, 0};
    SInt16 baseline = 0;
    if (GetThemeTextDimensions(text, kThemeCurrentPortFont, state, false, &size, &baseline) ==
        noErr) {
      // Centres the line's height with a correction of half the baseline value. For side 120,
      // height 16 and baseline -4 the top is (120 - 2 - 16) / 2 = 51. The line box spans the whole
      // side, and justification 1 centres the text in it.
      const SInt16 top = SInt16((side + baseline / 2 - size.v) / 2);
      Rect line = {top, 0, SInt16(top + size.v), SInt16(side)};
      DrawThemeTextBox(text, kThemeCurrentPortFont, state, false, &line, 1, nullptr);
    }
  } else {
    FontInfo info;
    GetFontInfo(&info);
    // Before 10.0 the baseline goes a quarter of the line height below the middle: ascent 12,
    // descent 3 and leading 1 with side 120 give 60 + 4 = 64.
    MoveTo(SInt16(side / 2 - StringWidth(title) / 2),
           SInt16(side / 2 + (info.ascent + info.descent + info.leading) / 4));
    DrawString(title);
  }
  PixMapHandle from = GetGWorldPixMap(level);
  PixMapHandle to = GetGWorldPixMap(turned);
  // The pixel addresses may be used only while the pixels are locked, so the turn depends on both
  // locks.
  if (LockPixels(from) && LockPixels(to)) {
    const auto* source = reinterpret_cast<const UInt8*>(GetPixBaseAddr(from));
    auto* target = reinterpret_cast<UInt8*>(GetPixBaseAddr(to));
    // Rows can be padded, so they must be stepped by their row bytes and not by side * 4.
    const SInt32 sourceRow = GetPixRowBytes(from), targetRow = GetPixRowBytes(to);
    for (SInt32 y = 0; y < side; ++y)
      for (SInt32 x = 0; x < side; ++x) {
        // With side 120 the pixel at x 100, y 60 goes to x 60, y 19 when turned counter-clockwise,
        // so the end of the title comes out on top. Clockwise it goes to x 59, y 100.
        const SInt32 tx = counterClockwise ? y : side - 1 - y;
        const SInt32 ty = counterClockwise ? side - 1 - x : x;
        // Copies one whole pixel, which is 4 bytes at the depth of 32 asked for above.
        std::memcpy(target + ty * targetRow + tx * 4, source + y * sourceRow + x * 4, 4);
      }
  }
  // The colours below belong to the destination port, so it must be current again before they are
  // read and set.
  SetGWorld(port, device);
  RGBColor fore, back;
  GetForeColor(&fore);
  GetBackColor(&back);
  // CopyBits tints the copied pixels with the port's colours. Only black on white brings them
  // across unchanged, so the port's own colours are set aside for the copy.
  RGBForeColor(&black);
  RGBBackColor(&white);
  // For a box of 18 by 60 and side 120 this is 30, 51, 90, 69. It has exactly the box's size, so
  // CopyBits does not scale.
  const Rect middle = {SInt16((side - height) / 2), SInt16((side - width) / 2),
                       SInt16((side - height) / 2 + height), SInt16((side - width) / 2 + width)};
  CopyBits(GetPortBitMapForCopyBits(turned), GetPortBitMapForCopyBits(port), &middle, &box, adMin,
           nullptr);
  RGBForeColor(&fore);
  RGBBackColor(&back);
  DisposeGWorld(turned);
  DisposeGWorld(level);
  if (!systemX) Move(SInt16(height), 0);
}

}  // namespace

// First picks the tab size and the band, then measures the tabs, drops titles if that may help,
// places the tabs, and finally adds arrows if some are still out of reach. Results go into the tab
// block, which the drawing reads. Only tabs from the first to the last visible one get a fresh
// rectangle; the others may hold old values.
void VI_Handler_MacTheme::LayoutTabs(VIObj& object) {
  VI_TabInfoBlock* t = VI_TabsOf(object);
  if (t == nullptr) return;
  const bool systemX = SystemVersion() >= kMacThemeSystemX;
  TextSizeKeeper keepSize;
  FontInfo info;
  GetFontInfo(&info);
  SInt16 h = SInt16(info.ascent + info.descent + info.leading);
  const SInt16 justification = object.justification;
  const bool acrossIsHeight = justification == 0 || justification == 9;
  const SInt16 pictureAcross = SInt16((acrossIsHeight ? t->highestPicture : t->widestPicture) + 2);
  // Text and picture must both stay below 16 for small tabs. A text height of 15 with a picture of
  // 13 gives 15 and small tabs; a picture of 14 gives 16 and large ones.
  const bool small = std::max(h, pictureAcross) < 16;
  t->tabHeight = small ? 16 : 21;
  t->textSize = keepSize.size;
  // Text too tall for a large tab is brought down to a fixed size. The chosen size is stored
  // because the drawing must use the same one the widths are measured in.
  if (!small && h >= 21) {
    t->textSize = systemX ? 13 : 14;
    TextSize(t->textSize);
    GetFontInfo(&info);
    h = SInt16(info.ascent + info.descent + info.leading);
  }
  // The band reaches into the pane. For large tabs from 10.0 on it is 24 deep while the pane
  // starts at 23; before 10.0 the pane starts at 21.
  const SInt16 thickness = SInt16(t->tabHeight + 3);
  const Rect& r = object.rect;
  t->paneRect = r;
  const SInt16 paneShift = SInt16(t->tabHeight + (systemX ? 2 : 0));
  switch (justification) {
    case 0:
      t->bandRect = Rect{r.top, r.left, SInt16(r.top + thickness), r.right};
      t->orientation = kThemeTabNorth;
      t->paneRect.top = SInt16(t->paneRect.top + paneShift);
      break;
    case 9:
      t->bandRect = Rect{SInt16(r.bottom - thickness), r.left, r.bottom, r.right};
      t->orientation = kThemeTabSouth;
      t->paneRect.bottom = SInt16(t->paneRect.bottom - paneShift);
      break;
    case 11:
      t->bandRect = Rect{r.top, r.left, r.bottom, SInt16(r.left + thickness)};
      t->orientation = kThemeTabWest;
      t->paneRect.left = SInt16(t->paneRect.left + paneShift);
      break;
    default:
      t->bandRect = Rect{r.top, SInt16(r.right - thickness), r.bottom, r.right};
      t->orientation = kThemeTabEast;
      t->paneRect.right = SInt16(t->paneRect.right - paneShift);
      break;
  }
  // These defaults mean that everything fits. They must be set before the early returns below,
  // since they replace the results of the previous layout.
  t->lastVisibleTab = SInt16(t->tabCount - 1);
  t->titlesHidden = 0;
  t->scrollArrowsShown = 0;
  const SInt32 endMargin = !systemX ? 4 : small ? 5 : 6;
  const SInt32 innerMargin = small && systemX ? 10 : 12;
  const SInt32 gap = small ? 3 : 4;
  const bool horizontal = HorizontalBand(t->orientation);
  const SInt32 bandStart = horizontal ? t->bandRect.left : t->bandRect.top;
  const SInt32 bandEnd = horizontal ? t->bandRect.right : t->bandRect.bottom;
  const SInt32 length = bandEnd - bandStart;
  // The stored count and the list can differ in length; the smaller one keeps every index valid.
  const SInt16 count = std::min<SInt16>(t->tabCount, SInt16(t->tabs.size()));
  if (count <= 0) return;
  // From 10.0 on neighbouring tabs share one pixel, so three large tabs start with 2 * 6 - 2 = 10
  // before their own lengths are added.
  SInt32 total = 2 * endMargin - (systemX ? count - 1 : 0);
  bool everyTabHasPicture = true;
  for (SInt16 i = 0; i < count; ++i) {
    VI_TabInfoBlock::Tab& tab = t->tabs[size_t(i)];
    SInt32 w = TitleWidth(tab.title);
    // An empty title must stay at 0, as TabLength would otherwise add a gap for it.
    if (systemX && w != 0) w += 2;
    tab.titleWidth = SInt16(std::min<SInt32>(w, 0x7FFF));
    if (tab.pictureReference == 0) everyTabHasPicture = false;
    total += TabLength(PictureAlong(tab, t->orientation), w, gap, innerMargin);
  }
  if (t->firstVisibleTab != 0 || total > length) {
    // Tabs that were scrolled go back to the first one as soon as the whole row fits again.
    if (total < length) {
      t->firstVisibleTab = 0;
    } else if (everyTabHasPicture) {
      // Measures the row again with pictures only. The titles stay hidden even if this is still
      // too long, and the arrows then take over.
      total = 2 * endMargin - (systemX ? count - 1 : 0);
      for (SInt16 i = 0; i < count; ++i)
        total += TabLength(PictureAlong(t->tabs[size_t(i)], t->orientation), 0, gap, innerMargin);
      if (total < length && t->firstVisibleTab != 0) t->firstVisibleTab = 0;
      t->titlesHidden = 1;
    }
  }
  // The stored first tab may lie beyond a list that has become shorter. There is at least one tab
  // here, so the range is valid.
  t->firstVisibleTab = std::clamp<SInt16>(t->firstVisibleTab, 0, SInt16(count - 1));
  SInt32 start = bandStart;
  // A row of 200 in a band of 300 starts 50 pixels in, plus the end margin.
  if (systemX && total < length) start += (length - total) / 2;
  start += endMargin;
  bool passed = false;
  for (SInt16 i = t->firstVisibleTab; i < count; ++i) {
    VI_TabInfoBlock::Tab& tab = t->tabs[size_t(i)];
    const SInt32 w = t->titlesHidden ? 0 : tab.titleWidth;
    const SInt32 end = start + TabLength(PictureAlong(tab, t->orientation), w, gap, innerMargin);
    // Long rows can pass the 16-bit range of a Rect, so positions are held at its limits instead
    // of wrapping round.
    const auto at = [](SInt32 v) { return SInt16(std::clamp<SInt32>(v, -32768, 32767)); };
    if (horizontal)
      tab.rect = Rect{t->bandRect.top, at(start), t->bandRect.bottom, at(end)};
    else
      tab.rect = Rect{at(start), t->bandRect.left, at(end), t->bandRect.right};
    // The first tab to pass the band's end is the last one placed; it is shown cut off.
    if (end > bandEnd) {
      t->lastVisibleTab = i;
      passed = true;
      break;
    }
    start = end - (systemX ? 1 : 0);
  }
  // A scrolled row keeps its arrows even if the remaining tabs fit, because the hidden ones before
  // them must stay reachable.
  if (!passed && t->firstVisibleTab == 0) return;
  t->scrollArrowsShown = 1;
  const SInt16 side = small ? 14 : 16;
  const Rect& b = t->bandRect;
  switch (t->orientation) {
    case kThemeTabNorth:
      t->forwardArrowRect = Rect{r.top, SInt16(r.right - side), SInt16(r.top + side), r.right};
      break;
    case kThemeTabSouth:
      t->forwardArrowRect =
          Rect{SInt16(b.bottom - side), SInt16(r.right - side), b.bottom, r.right};
      break;
    case kThemeTabEast:
      t->forwardArrowRect =
          Rect{SInt16(r.bottom - side), SInt16(r.right - side), r.bottom, r.right};
      break;
    default:
      t->forwardArrowRect = Rect{SInt16(r.bottom - side), r.left, r.bottom, SInt16(r.left + side)};
      break;
  }
  // The forward arrow sits at the far end of the band, and the back arrow directly before it.
  t->backArrowRect = t->forwardArrowRect;
  if (horizontal)
    OffsetRect(&t->backArrowRect, SInt16(-side), 0);
  else
    OffsetRect(&t->backArrowRect, 0, SInt16(-side));
  // This is the torn edge as TornEdge computes it: two arrows of 16 plus 5 make 37, two of 14 plus
  // 4 make 32.
  const SInt32 limit = bandEnd - (small ? 32 : 37);
  // With arrows there is less room, so the last visible tab is looked up again. If the first pass
  // stopped at a tab, that tab is past this limit too, so the search never reaches rectangles that
  // were not placed.
  for (SInt16 i = t->firstVisibleTab; i < count; ++i) {
    const Rect& tr = t->tabs[size_t(i)].rect;
    if ((horizontal ? tr.right : tr.bottom) > limit) {
      t->lastVisibleTab = i;
      break;
    }
  }
}

// The theme calls this back from DrawThemeTab. It draws the picture first, takes its space off the
// box and puts the title into the rest, with the drawing state saved before and restored after.
void VI_Handler_MacTheme::DrawTabTitle(const Rect* bounds, ThemeTabStyle style,
                                       ThemeTabDirection direction, SInt16, Boolean,
                                       URefCon userData) {
  auto& data = *reinterpret_cast<MacThemeTabUserData*>(userData);
  if (data.titleDrawn || data.tabs == nullptr) return;
  data.titleDrawn = true;
  const VI_TabInfoBlock::Tab* tab = data.tabs->GetTab(data.tab);
  if (tab == nullptr) return;
  ThemeDrawingState saved = nullptr;
  if (GetThemeDrawingState(&saved) != noErr) saved = nullptr;
  NormalizeThemeDrawingState();
  // Must be the size LayoutTabs measured with, or the title would not fit its tab.
  TextSize(data.tabs->textSize);
  ThemeTextColor colour = kThemeTextColorTabFrontActive;
  ThemeDrawState state = kThemeStateActive;
  const bool systemX = SystemVersion() >= kMacThemeSystemX;
  if (systemX) {
    // The style chosen by DrawTabControl decides both the text colour and the state for the text
    // calls. Styles not listed keep the active front values set above.
    switch (style) {
      case kThemeTabNonFront: colour = kThemeTextColorTabNonFrontActive, state = 0; break;
      case kThemeTabNonFrontPressed:
        colour = kThemeTextColorTabNonFrontPressed, state = kThemeStatePressed;
        break;
      case kThemeTabNonFrontInactive: colour = kThemeTextColorTabNonFrontInactive, state = 0; break;
      case kThemeTabFrontInactive: colour = kThemeTextColorTabFrontInactive, state = 0; break;
      case kThemeTabNonFrontUnavailable:
        colour = kThemeTextColorTabNonFrontInactive, state = kThemeStateUnavailableInactive;
        break;
      case kThemeTabFrontUnavailable:
        colour = kThemeTextColorTabFrontInactive, state = kThemeStateUnavailable;
        break;
      default: break;
    }
  } else {
    state = 0;
    if (style == kThemeTabFrontInactive) colour = kThemeTextColorTabFrontInactive;
    if (style == kThemeTabNonFrontInactive) colour = kThemeTextColorTabNonFrontInactive;
  }
  SetThemeTextColor(colour, 32, true);
  const bool small = data.tabs->tabHeight < 21;
  Rect box = *bounds;
  if (tab->pictureReference != 0 && TabPictureHooks().drawPicture != nullptr) {
    // The picture box takes the picture's height along the band and its
    // width across it, as stored forms were designed with.
    const SInt16 along = tab->pictureHeight, across = tab->pictureWidth;
    Rect picture;
    if (HorizontalBand(direction)) {
      // Centres the picture across the band: 16 pixels in a tab 20 high start 2 below its top.
      const SInt16 top = SInt16(bounds->top + (bounds->bottom - bounds->top - across) / 2);
      picture = Rect{top, bounds->left, SInt16(top + across), SInt16(bounds->left + along)};
      // The gap is the same 3 or 4 pixels the layout reckoned with, and the title box begins after
      // it.
      if (along != 0) box.left = SInt16(picture.right + (small ? 3 : 4));
    } else {
      const SInt16 left = SInt16(bounds->left + (bounds->right - bounds->left - across) / 2);
      picture = Rect{bounds->top, left, SInt16(bounds->top + along), SInt16(left + across)};
      if (along != 0) box.top = SInt16(picture.bottom + (small ? 3 : 4));
    }
    TabPictureHooks().drawPicture(tab->pictureReference, picture, tab->enabled != 0);
  }
  if (data.tabs->titlesHidden == 0 && tab->title[0] != 0) {
    CFStringRef text = CFStringCreateWithBytes(nullptr, tab->title + 1, tab->title[0],
                                               kCFStringEncodingMacRoman, false);
    Point size = {0, 0};
    SInt16 baseline = 0;
    if (text != nullptr && !HorizontalBand(direction)) {
      DrawRotatedTitle(tab->title, text, state, box, direction == kThemeTabWest, systemX);
    } else if (text != nullptr && GetThemeTextDimensions(text, kThemeCurrentPortFont, state, false,
                                                         &size, &baseline) == noErr) {
      const SInt16 height = SInt16(box.bottom - box.top);
      // Centres the title with the same half-baseline idea: box height 20, text height 15 and
      // baseline -4 move the top down by (20 - 15 + 2) / 2 = 3. The bottom is then set from the
      // new top.
      box.top = SInt16(box.top + (height - size.v - baseline / 2) / 2);
      box.bottom = SInt16(box.top + size.v);
      DrawThemeTextBox(text, kThemeCurrentPortFont, state, false, &box, 1, nullptr);
    }
    if (text != nullptr) CFRelease(text);
  }
  // The second argument also disposes the saved state, so it must not be used afterwards.
  if (saved != nullptr) SetThemeDrawingState(saved, true);
}

// Lays out afresh, then draws the pane, the tabs from first to last visible, the torn edge and the
// arrows. The clip changes between these steps and goes back to the saved one after each. If the
// pane fails, the rest is skipped but the cleanup still runs.
void VI_Handler_MacTheme::DrawTabControl(VIObj& object) {
  VI_TabInfoBlock* t = VI_TabsOf(object);
  if (t == nullptr) return;
  TextSizeKeeper keepSize;
  RgnHandle savedClip = NewRgn();
  RgnHandle work = NewRgn();
  if (savedClip == nullptr || work == nullptr) {
    if (savedClip != nullptr) DisposeRgn(savedClip);
    if (work != nullptr) DisposeRgn(work);
    return;
  }
  GetClip(savedClip);
  LayoutTabs(object);
  const ThemeDrawState state = DrawState(object);
  const bool systemX = SystemVersion() >= kMacThemeSystemX;
  bool drawn = true;
  // With the pane option only a 9-pixel strip along the pane's top shows.
  if (t->paneOption != 0) {
    Rect below = t->paneRect;
    below.top = SInt16(below.top + 9);
    RectRgn(work, &below);
    // The strip is made by taking everything below it out of the caller's clip, so that clip still
    // holds.
    DiffRgn(savedClip, work, work);
    SetClip(work);
  }
  // While the port records a picture the pane goes in as pixels, drawn
  // offscreen and copied back, as a picture cannot hold the theme's pane.
  const bool throughOffscreen = object.drawingContext.recordingPicture != 0 &&
                                !object.drawingContext.HasOffscreen() &&
                                object.drawingContext.BeginOffscreen(t->paneRect, nullptr) == noErr;
  if (DrawThemeTabPane(&t->paneRect, state) != noErr) drawn = false;
  if (throughOffscreen) object.drawingContext.EndOffscreen();
  SetClip(savedClip);
  const SInt16 count = std::min<SInt16>(t->tabCount, SInt16(t->tabs.size()));
  if (drawn && count > 0) {
    // LayoutTabs put the old text size back when it returned, so the tab size has to be set again.
    TextSize(t->textSize);
    RgnHandle area = ThemeTabsRegion(*t);
    // Without a region the tabs are drawn in the caller's clip, uncut, rather than not at all.
    if (area != nullptr) SetClip(area);
    const SInt16 last = std::min<SInt16>(t->lastVisibleTab, SInt16(count - 1));
    bool torn = false;
    ThemeTabStyle lastStyle = kThemeTabNonFront;
    bool allDrawn = true;
    for (SInt16 i = std::max<SInt16>(t->firstVisibleTab, 0); i <= last; ++i) {
      const VI_TabInfoBlock::Tab& tab = t->tabs[size_t(i)];
      const bool front = i == t->selectedTab;
      ThemeTabStyle style;
      // Only the plain inactive state ends here. A disabled control in an inactive window has a
      // state of its own and goes on to the unavailable styles, which before 10.0 are replaced by
      // the inactive ones.
      if (state == kThemeStateInactive)
        style = front ? kThemeTabFrontInactive : kThemeTabNonFrontInactive;
      else if (tab.enabled != 0 && (object.flags & kVIAvailable) != 0)
        style = front ? kThemeTabFront : kThemeTabNonFront;
      else if (systemX)
        style = front ? kThemeTabFrontUnavailable : kThemeTabNonFrontUnavailable;
      else
        style = front ? kThemeTabFrontInactive : kThemeTabNonFrontInactive;
      MacThemeTabUserData data;
      data.object = &object;
      data.tabs = t;
      data.tab = i;
      lastStyle = style;
      // The title procedure is made in Open, so the look must be open when this runs.
      if (DrawThemeTab(&tab.rect, style, ThemeTabDirection(t->orientation), tabTitleProc_,
                       reinterpret_cast<URefCon>(&data)) != noErr) {
        allDrawn = false;
        break;
      }
    }
    if (allDrawn && t->scrollArrowsShown != 0 && last >= 0)
      torn = DrawTornEdge(*t, t->tabs[size_t(last)], lastStyle, state != kThemeStateInactive,
                          Depth(object), area);
    if (area != nullptr) DisposeRgn(area);
    // The arrows lie beyond the torn edge and would be clipped away by the tabs' region.
    SetClip(savedClip);
    if (t->scrollArrowsShown != 0) {
      const bool active = IsActive(object);
      const bool horizontal = HorizontalBand(t->orientation);
      ThemeButtonDrawInfo back = {0, 0, 0};
      // At the first tab there is nothing to go back to. In an inactive window both arrows simply
      // take the control's state.
      back.state =
          t->firstVisibleTab == 0 && active ? ThemeDrawState(kThemeStateUnavailable) : state;
      DrawThemeButton(&t->backArrowRect, kThemeSmallBevelButton, &back, nullptr, eraseProc_,
                      iconLabelProc_, horizontal ? 9001 : 9000);
      ThemeButtonDrawInfo forward = {0, 0, 0};
      // Forward stays available while tabs follow, or the last one shows
      // torn on a horizontal band.
      forward.state = last < count - 1 || (torn && horizontal) || !active
                          ? state
                          : ThemeDrawState(kThemeStateUnavailable);
      DrawThemeButton(&t->forwardArrowRect, kThemeSmallBevelButton, &forward, nullptr, eraseProc_,
                      iconLabelProc_, horizontal ? 9003 : 9002);
    }
  }
  SetClip(savedClip);
  DisposeRgn(savedClip);
  DisposeRgn(work);
}

}  // namespace forms
