// The elements the base draws itself rather than leaving to the looks:
// boolean fields, combo boxes, bevel buttons and tab controls, with the small
// arrow and triangle helpers the looks share.
#include <algorithm>

#include "forms/looks/VI_BevelInfoBlock.h"
#include "forms/looks/ui/VI_Handler.h"
#include "forms/looks/ui/VI_TabInfoBlock.h"
#include "framework/core/VLookHandler.h"
#include "framework/system/CachedBitmaps.h"
#include "framework/system/ColorIconDrawing.h"
#include "framework/system/SystemColors.h"
#include "framework/system/TextBoxes.h"
#include "platform/Script.h"
#include "platform/draw/QuickDraw.h"
#include "platform/draw/Regions.h"
#include "platform/draw/TextMetrics.h"

namespace forms {

namespace {

// The framework look colour of an index set as the fore or background
// colour; without a framework look the port's colours stay.
void UseFrameworkColor(SInt32 index, bool background) {
  // The index refers to the colours of look handler 3, not to those of the look that is drawing.
  VI_UseFrameworkColor(GetLookHandler(3), index, background);
}

// QuickDraw draws both end pixels and its pen hangs below and to the right of the point. That is
// why callers use right - 1 and bottom - 1 to stay inside a rectangle.
void Line(SInt16 h1, SInt16 v1, SInt16 h2, SInt16 v2) {
  MoveTo(h1, v1);
  LineTo(h2, v2);
}

void Span(SInt16 h1, SInt16 h2, SInt16 v) { Line(h1, v, h2, v); }
void Column(SInt16 h, SInt16 v1, SInt16 v2) { Line(h, v1, h, v2); }

}  // namespace

// Draws one unwrapped line, centred vertically and clipped to `r`. Code 9 aligns right, 11
// centres, and other codes start at the left edge. The port's font, colours and text mode are used
// as they stand.
void VI_Handler::DrawObjectText(VIObj& object, const UInt8* text, SInt16 length, const Rect& r,
                                SInt16 justification, SInt16 style, bool flag) {
  (void)object, (void)style, (void)flag;
  if (length <= 0 || text == nullptr) return;
  // Left by default reads from the right in a right-to-left script.
  if (justification == 0 && GetSysDirection() == -1) justification = 9;
  RgnHandle saved = NewRgn();
  RgnHandle clip = NewRgn();
  if (saved == nullptr || clip == nullptr) {
    if (saved != nullptr) DisposeRgn(saved);
    if (clip != nullptr) DisposeRgn(clip);
    return;
  }
  GetClip(saved);
  RectRgn(clip, &r);
  // Intersecting with the clip already in force keeps the text from spilling outside what the
  // caller allowed.
  SectRgn(clip, saved, clip);
  SetClip(clip);
  FontInfo info;
  GetFontInfo(&info);
  const SInt16 width = TextWidth(text, 0, length);
  SInt16 h = r.left;
  if (justification == 9) h = SInt16(r.right - width);
  // Text wider than the box gets a start left of it: a 60-pixel text in a 40-pixel box starts at
  // left - 10, so both ends are cut equally by the clip.
  if (justification == 11) h = SInt16(r.left + (r.right - r.left - width) / 2);
  const SInt16 lineHeight = SInt16(info.ascent + info.descent);
  // MoveTo wants the baseline, hence the ascent. With top 10, bottom 30, ascent 9 and descent 3,
  // the line is 12 high and the baseline falls at 10 + 4 + 9 = 23.
  const SInt16 v = SInt16(r.top + (r.bottom - r.top - lineHeight) / 2 + info.ascent);
  MoveTo(h, v);
  DrawText(text, 0, length);
  SetClip(saved);
  DisposeRgn(saved);
  DisposeRgn(clip);
}

// Lends the same description to DrawRadioCheck, once as a check box or twice as radio buttons, by
// rewriting its fields. All of them must be back in place on return, since the caller still holds
// the object.
void VI_Handler::DrawBooleanField(VIObj& object) {
  Str63 label1, label2;
  const bool two = object.SplitBooleanLabels(label2, label1);
  const Rect savedRect = object.rect;
  const ConstStringPtr savedTitle = object.title;
  const UInt8 savedFlags = object.flags;
  const SInt32 savedValue = object.value;
  if (two) {
    FontInfo info;
    GetFontInfo(&info);
    const SInt16 lineHeight = SInt16(info.ascent + info.descent + info.leading);
    const SInt16 middle = SInt16(savedRect.top + (savedRect.bottom - savedRect.top) / 2);
    SInt16 x = savedRect.left;
    for (ConstStringPtr label :
         {static_cast<ConstStringPtr>(label1), static_cast<ConstStringPtr>(label2)}) {
      const SInt16 labelWidth = StringWidth(label);
      // A button is 12 pixels high around the middle and 40 wider than its label, and the next one
      // starts where it ends.
      Rect button = {SInt16(middle - 6), x, SInt16(middle + 6), SInt16(x + labelWidth + 40)};
      // Grows the box for taller fonts. A line height of 15 gives (15 + 2 - 12) / 2 = 2 pixels
      // more at the top and bottom, so 16 in all.
      if (lineHeight > 12) InsetRect(&button, 0, SInt16(-((lineHeight + 2 - 12) / 2)));
      object.SetRect(button);
      object.category = kLookRadioButton;
      object.title = label;
      // Focus is shown only on the button that is on, so just one of the pair carries it.
      const bool focus = (savedFlags & kVIHasFocus) && object.value != 0;
      object.flags = UInt8(focus ? (savedFlags | kVIHasFocus) : (savedFlags & ~kVIHasFocus));
      DrawRadioCheck(object);
      // The second button shows the opposite of the first. A value of 5 draws label1 on and turns
      // to 0 for label2; a value of 0 draws label1 off and turns to 1.
      object.value = object.value == 0 ? 1 : 0;
      x = SInt16(x + labelWidth + 40);
    }
  } else {
    object.category = kLookCheckBox;
    DrawRadioCheck(object);
  }
  object.SetRect(savedRect);
  // The title points at a label on this function's stack after the loop, so it must be restored
  // before returning.
  object.title = savedTitle;
  object.flags = savedFlags;
  object.value = savedValue;
  object.category = kLookBooleanField;
}

// Paints from the outside in: background, two nested edges, the arrow button at the right, then
// the text box. The later parts overwrite what the earlier fills left beneath them.
void VI_Handler::DrawComboBox(VIObj& object) {
  // This test can itself paint the grey mark of a hidden pop-up, so it has to run before anything
  // else is drawn here.
  if (VI_IsHiddenPopup(object)) return;
  const Rect r = object.rect;
  UseFrameworkColor(17, true);
  EraseRect(&r);
  UseFrameworkColor(20, false);
  Line(r.left, SInt16(r.bottom - 1), SInt16(r.right - 1), SInt16(r.bottom - 1));
  LineTo(SInt16(r.right - 1), r.top);
  UseFrameworkColor(21, false);
  Line(r.left, SInt16(r.bottom - 2), r.left, r.top);
  LineTo(SInt16(r.right - 2), r.top);
  UseFrameworkColor(22, false);
  Line(SInt16(r.left + 1), SInt16(r.bottom - 3), SInt16(r.left + 1), SInt16(r.top + 1));
  LineTo(SInt16(r.right - 3), SInt16(r.top + 1));
  const bool available = (object.flags & kVIAvailable) != 0;
  // The arrow is 16 pixels wide, 2 in from the right edge. For a box from 20 to 120 it spans 102
  // to 118, and the text area runs from 22 to 101.
  const Rect arrow = {SInt16(r.top + 2), SInt16(r.right - 18), SInt16(r.bottom - 2),
                      SInt16(r.right - 2)};
  VI_DrawArrowButton(arrow, kVIArrowDown, available);
  Rect text = {SInt16(r.top + 2), SInt16(r.left + 2), SInt16(r.bottom - 2), SInt16(arrow.left - 1)};
  // Only type 26 shows focus inside the text box, with its own background and a grey dotted frame.
  // Other types with focus are drawn like those without it.
  if (available && (object.flags & kVIHasFocus) && object.type == 26) {
    UseFrameworkColor(30, true);
    EraseRect(&text);
    Pattern gray;
    PenPat(GetQDGlobalsGray(&gray));
    FrameRect(&text);
    PenNormal();
    UseFrameworkColor(28, false);
  } else {
    UseFrameworkColor(available ? 0 : 17, true);
    EraseRect(&text);
  }
  InsetRect(&text, 2, 0);
  TextMode(srcOr);
  if (object.title != nullptr)
    DrawObjectText(object, object.title + 1, object.title[0], text, object.justification,
                   object.type == 26 ? 11 : 0, true);
}

// Splits the button into the arrow strip, the remaining bounds and the content area for picture
// and title. Bounds and strip are stored in `bevel`, while the content goes back through the
// pointer.
void VI_Handler::LayoutBevelButton(Rect* content, const VIObj& object, VI_BevelInfoBlock& bevel) {
  Rect bounds = object.rect;
  Rect arrow = {0, 0, 0, 0};
  *content = object.rect;
  if (bevel.arrowKind != VI_BevelInfoBlock::kNoArrow) {
    // Only these two kinds give up 11 pixels for the arrow. A button from 0 to 80 then has bounds
    // up to 69 and content from 2 to 67. Other kinds with an arrow keep the full rectangle and get
    // an empty arrow rectangle.
    if (bevel.bevelKind == 7 || bevel.bevelKind == 1969) {
      arrow = object.rect;
      arrow.left = SInt16(arrow.right - 11);
      bounds.right = SInt16(bounds.right - 11);
      *content = bounds;
      InsetRect(content, 2, 2);
    }
  } else if (bevel.bevelKind != 0) {
    InsetRect(content, 2, 2);
  }
  bevel.arrowRect = arrow;
  bevel.bounds = bounds;
}

// The base draws a frame for kind 7 alone and leaves others to overriding looks. It changes the
// port's fore and back colours without restoring them, so DrawBevelButton saves them around the
// call.
void VI_Handler::DrawBevelFrame(VIObj& object, const Rect& r, SInt16 state, bool, SInt16 kind,
                                SInt16 arrowKind) {
  if (kind != 7) return;
  SInt32 light = -50;
  // State 3 matches none of the branches below, so a forced button gets the resting fill whatever
  // its value or real state.
  if (object.forceActive) state = 3;
  SInt32 fill = -50;
  if (state == 1) {
    fill = -51;
  } else if (state == 4) {
    light = -51;
    // In states 4 and 0 a nonzero value picks the other fill, so a button that is on stays
    // distinguishable. State 1 ignores the value.
    fill = object.value != 0 ? -52 : -50;
  } else if (state == 0) {
    fill = object.value != 0 ? -52 : -50;
  }
  RGBColor pen = {0, 0, 0}, back = {0xFFFF, 0xFFFF, 0xFFFF}, lightColor = back;
  GetSystemColor(-7, &pen);
  GetSystemColor(fill, &back);
  GetSystemColor(light, &lightColor);
  RGBForeColor(&pen);
  RGBBackColor(&back);
  EraseRect(&r);
  // With arrow kind 2 the strip is a part of its own, so in these two states it is filled in the
  // second colour to set it apart from the body. It must follow the full erase, which would cover
  // it.
  if ((state == 4 || state == 1) && arrowKind == 2) {
    Rect part = r;
    part.left = SInt16(part.right - 11);
    RGBBackColor(&lightColor);
    EraseRect(&part);
    RGBBackColor(&back);
  }
  FrameRect(&r);
  if (arrowKind == 0) return;
  // The divider belongs to arrow kind 2 only. Other nonzero kinds get the triangle without a line.
  if (arrowKind == 2) Column(SInt16(r.right - 11), r.top, SInt16(r.bottom - 1));
  UseFrameworkColor((object.flags & kVIAvailable) ? 10 : 21, false);
  Rect part = r;
  part.left = SInt16(part.right - 11);
  VI_DrawTriangle(part, 5, false);
}

namespace {

// The bevel kinds whose frame the look draws; the picture kinds (4, 1966,
// 1967) and the others show only their pictures and title.
bool BevelKindHasFrame(SInt16 kind) {
  switch (kind) {
    case 0:
    case 2:
    case 3:
    case 1969:
    case 1970:
    case 1971:
    case 1972:
    case 2000:
    case 2001:
    case 2002:
    case 2010:
    case 2011: return true;
    default: return kind >= 5 && kind <= 9;
  }
}

// A multi-line bevel title's box reaches this far beyond its rectangle on
// each side; the text-box code of a centred box.
constexpr SInt16 kMultiLineTitleMargin = 50;
constexpr SInt16 kTextBoxCentred = 1;

// Clips to `r` within `saved` (the clip the drawing started with).
void ClipWithin(RgnHandle saved, const Rect& r) {
  RgnHandle clip = NewRgn();
  if (clip == nullptr) return;
  RectRgn(clip, &r);
  if (saved != nullptr) SectRgn(clip, saved, clip);
  SetClip(clip);
  DisposeRgn(clip);
}

}  // namespace

// Lays out first, then paints frame, background, icon, title and arrow in that order, so each lies
// over the one before. Without a parsed info block, or with the plain kind, it falls back to a
// simple 3D frame.
void VI_Handler::DrawBevelButton(VIObj& object) {
  VI_BevelInfoBlockRef holder(object);
  VI_BevelInfoBlock* bevel = holder.get();
  SInt16 state = SInt16(object.state);
  // A radio bevel that is on draws as at rest when shown selected.
  if (object.type == 20 && object.value == 1 && state == kVIStateSelected) state = 0;
  // The icon, title, background and arrow rectangles used below come from this update, so it must
  // run before any drawing.
  if (bevel != nullptr) bevel->UpdateLayout(object, this);
  RgnHandle savedClip = NewRgn();
  if (savedClip != nullptr) GetClip(savedClip);
  if (bevel != nullptr && bevel->parsed && bevel->bevelKind != VI_BevelInfoBlock::kPlainFrame) {
    const bool available = (object.flags & kVIAvailable) != 0;
    const RGBColor white = {0xFFFF, 0xFFFF, 0xFFFF};
    RGBColor savedFore, savedBack;
    if (BevelKindHasFrame(bevel->bevelKind)) {
      GetForeColor(&savedFore);
      GetBackColor(&savedBack);
      DrawBevelFrame(object, object.rect, state, available, bevel->bevelKind, bevel->arrowKind);
      RGBForeColor(&savedFore);
      RGBBackColor(&savedBack);
    }
    if (bevel->background != nullptr) {
      ClipWithin(savedClip, object.rect);
      if (bevel->bevelKind == VI_BevelInfoBlock::kPictureStrip ||
          bevel->bevelKind == VI_BevelInfoBlock::kStretchedBackground)
        bevel->background->Draw(&bevel->backgroundRect, true, white);
      else if (bevel->bevelKind == VI_BevelInfoBlock::kTiledBackground)
        bevel->background->DrawTiled(&bevel->backgroundRect, true, white);
    }
    const bool pressedStrip =
        bevel->bevelKind == VI_BevelInfoBlock::kPictureStrip && state == kVIStatePressed;
    if (bevel->icon != nullptr && bevel->showIcon) {
      // The strip is drawn whole and the clip lets only the icon's own rectangle show. A pressed
      // strip moves both by the same offset, so the same part of the picture stays visible and
      // merely shifts.
      Rect iconClip = bevel->iconRect;
      Rect strip = bevel->iconStripRect;
      if (pressedStrip) {
        OffsetRect(&iconClip, bevel->pressedOffset, bevel->pressedOffset);
        OffsetRect(&strip, bevel->pressedOffset, bevel->pressedOffset);
      }
      Rect clip;
      // An icon that lies wholly outside the content area is skipped.
      if (SectRect(&iconClip, &bevel->contentRect, &clip)) {
        ClipWithin(savedClip, clip);
        bevel->icon->Draw(&strip, true, white);
      }
    }
    if (bevel->showTitle && bevel->title[0] > 0 && !EmptyRect(&bevel->titleRect)) {
      GetForeColor(&savedFore);
      GetBackColor(&savedBack);
      Rect titleRect = bevel->titleRect;
      if (state == kVIStatePressed)
        OffsetRect(&titleRect, bevel->pressedOffset, bevel->pressedOffset);
      TextMode(srcOr);
      Rect clip;
      if (SectRect(&titleRect, &object.rect, &clip)) ClipWithin(savedClip, clip);
      // The look may colour the title itself. Grey is used only if it returned false and the
      // button is unavailable.
      if (!SetBevelTextColor(object, titleRect, state, available, bevel->bevelKind,
                             bevel->arrowKind) &&
          !available) {
        RGBColor grey;
        GetSystemColor(-15, &grey);
        RGBForeColor(&grey);
      }
      CGrafPtr port = nullptr;
      GDHandle device = nullptr;
      GetGWorld(&port, &device);
      // The face is remembered so that the hover underline, added in states 1 to 3, does not stay
      // in the port.
      const Style face = GetPortTextFace(port);
      if (bevel->underlineOnHover && state >= 1 && state <= 3) TextFace(Style(face | underline));
      if (bevel->multiLineTitle) {
        // Lines broken by the title's escapes, centred in a box wider than
        // the title's so no line wraps again; the clip keeps it in place.
        Rect box = titleRect;
        // Widening both sides equally keeps the centre: a title box 60 wide becomes 160 around the
        // same middle.
        InsetRect(&box, -kMultiLineTitleMargin, 0);
        DrawTextInBox(bevel->title + 1, bevel->title[0], box, kTextBoxCentred);
      } else {
        DrawObjectText(object, bevel->title + 1, bevel->title[0], titleRect, 8, 11, true);
      }
      TextFace(face);
      RGBForeColor(&savedFore);
      RGBBackColor(&savedBack);
    }
    // The arrow may lie outside the icon's or title's clip, so the starting clip has to return
    // before it is drawn.
    if (savedClip != nullptr) SetClip(savedClip);
    if (bevel->arrowKind != VI_BevelInfoBlock::kNoArrow &&
        !(bevel->bevelKind == 3 && !bevel->showIcon))
      DrawPopupArrow(object, bevel->arrowRect, state, available, bevel->bevelKind);
  } else {
    // An unusable plain bevel shows engraved what lies inside it.
    if (!(object.flags & kVIAvailable)) EmbossRectContents(&object.rect);
    Draw3DFrame(object);
  }
  if (savedClip != nullptr) {
    SetClip(savedClip);
    DisposeRgn(savedClip);
  }
}

// The items pointer means different things in different categories, so it is cast only for tab
// controls. Callers get null for others and must check.
VI_TabInfoBlock* VI_TabsOf(const VIObj& object) {
  return object.category == kLookTabControl ? static_cast<VI_TabInfoBlock*>(object.items) : nullptr;
}

// Computes the tab and pane rectangles, which tabs show and whether arrows are needed, from the
// port's current font. Drawing and click tracking both call it first, so the same font must be set
// for both or clicks would miss the drawn tabs. It also resets the object's justification.
void VI_Handler::LayoutTabs(VIObj& object) {
  VI_TabInfoBlock* t = VI_TabsOf(object);
  if (t == nullptr) return;
  CGrafPtr port = nullptr;
  GDHandle device = nullptr;
  GetGWorld(&port, &device);
  t->textSize = GetPortTextSize(port);
  FontInfo info;
  GetFontInfo(&info);
  const SInt16 fh = SInt16(info.ascent + info.descent + info.leading);
  object.justification = 0;
  // The taller of a text line and the highest picture decides. With a font height of 12 and a
  // picture of 16, d is 18 and the tabs are 25 high.
  const SInt16 d = std::max<SInt16>(fh, SInt16(t->highestPicture + 2));
  t->tabHeight = SInt16(d + 7);
  t->lastVisibleTab = SInt16(t->tabCount - 1);
  const Rect& r = object.rect;
  t->bandRect = Rect{r.top, r.left, SInt16(r.top + t->tabHeight), r.right};
  t->paneRect = Rect{SInt16(r.top + t->tabHeight), r.left, r.bottom, r.right};
  t->orientation = 0;
  t->titlesHidden = 0;
  const SInt32 available = t->bandRect.right - t->bandRect.left;
  const auto titleWidth = [](const VI_TabInfoBlock::Tab& tab) -> SInt32 {
    return tab.title[0] > 0 ? TextWidth(tab.title, 1, tab.title[0]) + 2 : 0;
  };
  SInt32 total = 0;
  bool everyTabHasPicture = t->tabCount > 0;
  for (SInt16 i = 0; i < t->tabCount; ++i) {
    const VI_TabInfoBlock::Tab& tab = t->tabs[size_t(i)];
    const SInt32 tw = titleWidth(tab);
    const SInt32 pw = tab.pictureWidth;
    // A tab with picture and title has 4 pixels between them, and every tab has 8 of padding. A
    // picture of 16 with a title width of 32 makes 60.
    total += (pw > 0 && tw > 0 ? pw + tw + 4 : pw + tw) + 8;
    if (tab.pictureReference == 0) everyTabHasPicture = false;
  }
  // Three tabs of 60 give 180 - 2 + 4 = 182. This total only settles the scroll position and the
  // hiding of titles; the walk below decides where the band is really cut.
  total = total - (t->tabCount - 1) + 4;
  if (t->firstVisibleTab != 0 || available < total) {
    // The band has become wide enough for everything, so an earlier scroll position is dropped.
    if (total < available) {
      t->firstVisibleTab = 0;
    } else if (everyTabHasPicture) {
      SInt32 picturesOnly = -(t->tabCount - 1) + 4;
      for (const VI_TabInfoBlock::Tab& tab : t->tabs) picturesOnly += tab.pictureWidth + 8;
      // Tabs that fit as pictures alone need no scrolling either, so the first tab comes back into
      // view.
      if (picturesOnly < available && t->firstVisibleTab != 0) t->firstVisibleTab = 0;
      t->titlesHidden = 1;
    }
  }
  bool truncated = false;
  SInt32 x = t->bandRect.left;
  for (SInt16 i = std::max<SInt16>(t->firstVisibleTab, 0); i <= t->lastVisibleTab; ++i) {
    VI_TabInfoBlock::Tab& tab = t->tabs[size_t(i)];
    SInt32 w = t->titlesHidden ? 0 : titleWidth(tab);
    const SInt32 pw = tab.pictureWidth;
    w = w > 0 && pw > 0 ? w + pw + 4 : (w > 0 ? w : pw);
    if (i == t->firstVisibleTab) x += 2;
    const SInt32 right = x + w + 8;
    // The selected tab is 2 pixels wider on each side and 2 higher than its neighbours, and
    // reaches one row into the pane. It therefore overlaps the tabs beside it, though the running
    // position ignores that.
    if (tab.selected)
      tab.rect =
          Rect{t->bandRect.top, SInt16(x - 2), SInt16(t->bandRect.bottom + 1), SInt16(x + w + 10)};
    else
      tab.rect = Rect{SInt16(t->bandRect.top + 2), SInt16(x), t->bandRect.bottom, SInt16(right)};
    // The tab that crosses the edge still counts as visible, so it is drawn in part. Tabs after it
    // keep whatever rectangles they had and must not be used.
    if (t->bandRect.right < right) {
      t->lastVisibleTab = i;
      truncated = true;
      break;
    }
    x = right;
  }
  t->scrollArrowsShown = (truncated || t->firstVisibleTab != 0) ? 1 : 0;
  if (t->scrollArrowsShown) {
    const Rect& band = t->bandRect;
    t->forwardArrowRect =
        Rect{band.top, SInt16(band.right - 16), SInt16(band.top + 16), band.right};
    t->backArrowRect =
        Rect{band.top, SInt16(band.right - 32), SInt16(band.top + 16), SInt16(band.right - 16)};
    // With arrows shown, less room is left: 32 pixels for the two arrows and 5 before them. The
    // first tab to cross that line becomes the last visible one.
    for (SInt16 i = std::max<SInt16>(t->firstVisibleTab, 0); i <= t->lastVisibleTab; ++i)
      if (t->tabs[size_t(i)].rect.right > band.right - 37) {
        t->lastVisibleTab = i;
        break;
      }
  }
  TextSize(t->textSize);
}

namespace {

// The zigzag edge's sideways step of run n (from 0): 0, +1, 0, -1.
SInt16 ZigzagOffset(SInt32 n) {
  static constexpr SInt16 kOffsets[4] = {0, 1, 0, -1};
  return kOffsets[n % 4];
}

// The selected tab when the band shows it.
const VI_TabInfoBlock::Tab* VisibleSelectedTab(const VI_TabInfoBlock& t) {
  // Depends on the range LayoutTabs has worked out. A selection of -1 also fails the first test
  // and gives null.
  if (t.selectedTab < std::max<SInt16>(t.firstVisibleTab, 0) || t.selectedTab > t.lastVisibleTab)
    return nullptr;
  return t.GetTab(t.selectedTab);
}

// Clips to `r` within `region`.
void ClipWithinRegion(RgnHandle region, const Rect& r) {
  RgnHandle clip = NewRgn();
  if (clip == nullptr) return;
  RectRgn(clip, &r);
  if (region != nullptr) SectRgn(clip, region, clip);
  SetClip(clip);
  DisposeRgn(clip);
}

}  // namespace

// Gives the area in which tabs may be drawn, within the current clip. The caller disposes of the
// region, and null means no tab control or no memory. It reads the stored rectangles, so
// LayoutTabs must have run.
RgnHandle VI_TabsClipRegion(const VIObj& object) {
  const VI_TabInfoBlock* t = VI_TabsOf(object);
  if (t == nullptr) return nullptr;
  RgnHandle area = NewRgn();
  RgnHandle clip = NewRgn();
  if (area == nullptr || clip == nullptr) {
    if (area != nullptr) DisposeRgn(area);
    if (clip != nullptr) DisposeRgn(clip);
    return nullptr;
  }
  const Rect& band = t->bandRect;
  const VI_TabInfoBlock::Tab* selected = VisibleSelectedTab(*t);
  if (!t->scrollArrowsShown) {
    RectRgn(area, &band);
    // The selected tab reaches below the band, so its rectangle is added or its lower edge would
    // be cut off.
    if (selected != nullptr) {
      RectRgn(clip, &selected->rect);
      UnionRgn(area, clip, area);
    }
  } else {
    // The band's outline, its right end a zigzag of 2-pixel runs 3 pixels
    // apart, traced into a region with the pen hidden.
    const SInt16 x0 = SInt16(t->backArrowRect.left - 5);
    const SInt16 bottom =
        selected != nullptr ? std::max<SInt16>(band.bottom, selected->rect.bottom) : band.bottom;
    OpenRgn();
    MoveTo(band.left, band.top);
    LineTo(x0, band.top);
    SInt16 x = x0;
    // Starting from x0 = 100 and top 0, the edge runs at 100 for rows 0 to 2, 101 from 3 to 5, 100
    // from 6 to 8 and 99 from 9 to 11, then repeats. The last run is stopped at the band's bottom.
    for (SInt32 n = 0, y = band.top; y < band.bottom; ++n, y += 3) {
      x = SInt16(x0 + ZigzagOffset(n));
      LineTo(x, SInt16(y));
      LineTo(x, SInt16(std::min<SInt32>(y + 2, band.bottom)));
    }
    LineTo(x, bottom);
    LineTo(band.left, bottom);
    LineTo(band.left, band.top);
    CloseRgn(area);
  }
  GetClip(clip);
  // The intersection comes last because the traced outline takes no account of the port's clip.
  SectRgn(area, clip, area);
  DisposeRgn(clip);
  return area;
}

// Draws the pane first, with a gap for the selected tab, then the visible tabs, the torn edge and
// the arrows. The clip changes at nearly every stage, and the one found on entry is put back at
// the end.
void VI_Handler::DrawTabControl(VIObj& object) {
  VI_TabInfoBlock* t = VI_TabsOf(object);
  if (t == nullptr) return;
  // The rectangles and the visible range used throughout come from here, including those behind
  // the `selected` pointer.
  LayoutTabs(object);
  RgnHandle saved = NewRgn();
  if (saved == nullptr) return;
  GetClip(saved);
  const VI_TabInfoBlock::Tab* selected = VisibleSelectedTab(*t);
  // The pane's frame stops where the selected tab merges with it.
  if (selected != nullptr) {
    RgnHandle paneClip = NewRgn();
    RgnHandle hole = NewRgn();
    if (paneClip != nullptr && hole != nullptr) {
      RectRgn(hole, &selected->rect);
      // Cutting the tab's rectangle out of the clip leaves the pane's top line open beneath it, so
      // tab and pane look like one surface.
      DiffRgn(saved, hole, paneClip);
      SetClip(paneClip);
    }
    if (paneClip != nullptr) DisposeRgn(paneClip);
    if (hole != nullptr) DisposeRgn(hole);
  }
  const Rect p = t->paneRect;
  UseFrameworkColor(20, false);
  Line(p.left, SInt16(p.bottom - 1), p.left, p.top);
  LineTo(SInt16(p.right - 2), p.top);
  UseFrameworkColor(21, false);
  Line(SInt16(p.right - 2), SInt16(p.top + 1), SInt16(p.right - 2), SInt16(p.bottom - 2));
  LineTo(SInt16(p.left + 1), SInt16(p.bottom - 2));
  UseFrameworkColor(22, false);
  Line(SInt16(p.right - 1), p.top, SInt16(p.right - 1), SInt16(p.bottom - 1));
  LineTo(p.left, SInt16(p.bottom - 1));
  SetClip(saved);
  // Taken after the starting clip is restored. Otherwise the hole cut for the pane would remain
  // and the selected tab could not be drawn.
  RgnHandle tabsRegion = VI_TabsClipRegion(object);
  if (tabsRegion != nullptr) SetClip(tabsRegion);
  FontInfo info;
  GetFontInfo(&info);
  const SInt16 first = std::max<SInt16>(t->firstVisibleTab, 0);
  for (SInt16 i = first; i <= t->lastVisibleTab; ++i) {
    const VI_TabInfoBlock::Tab& tab = t->tabs[size_t(i)];
    const SInt16 s = tab.selected ? 1 : 0;
    // A tab never draws over the selected one beside it.
    Rect clip = tab.rect;
    // The selected tab overlaps its neighbours by 2 pixels. If one ends at 50 and the selected one
    // starts at 48, the neighbour is clipped at 48, whichever of the two is drawn first.
    if (i > first && t->tabs[size_t(i - 1)].selected)
      clip.left = std::max(clip.left, t->tabs[size_t(i - 1)].rect.right);
    if (i < t->lastVisibleTab && t->tabs[size_t(i + 1)].selected)
      clip.right = std::min(clip.right, t->tabs[size_t(i + 1)].rect.left);
    ClipWithinRegion(tabsRegion, clip);
    const SInt16 T = tab.rect.top, L = tab.rect.left, B = tab.rect.bottom, R = tab.rect.right;
    UseFrameworkColor(20, false);
    // A selected tab's sides start 2 rows lower, and the clip trims them to its rectangle.
    Line(L, SInt16(B + 2 * s), L, SInt16(T + 2));
    LineTo(SInt16(L + 2), T);
    LineTo(SInt16(R - 3), T);
    UseFrameworkColor(21, false);
    Line(SInt16(R - 2), SInt16(B + 2 * s), SInt16(R - 2), SInt16(T + 2));
    UseFrameworkColor(22, false);
    Line(SInt16(R - 1), SInt16(B + 2 * s), SInt16(R - 1), SInt16(T + 2));
    LineTo(SInt16(R - 2), SInt16(T + 1));
    Rect box = {SInt16(T + 2), SInt16(L + 4), SInt16(B - 3), SInt16(R - 4)};
    if (tab.pictureReference != 0) {
      if (auto draw = TabPictureHooks().drawPicture) draw(tab.pictureReference, box, tab.enabled);
      // The title moves past the picture. The box's insets of 4 on each side make up the 8 pixels
      // of padding counted in LayoutTabs.
      if (tab.pictureWidth > 0) box.left = SInt16(box.left + tab.pictureWidth + 2);
    }
    if (!t->titlesHidden && tab.title[0] > 0) {
      UseFrameworkColor(tab.enabled ? 26 : 29, false);
      const SInt16 boxHeight = SInt16(box.bottom - box.top);
      MoveTo(box.left, SInt16(box.top + info.ascent +
                              (boxHeight - info.ascent - info.descent - info.leading) / 2));
      TextMode(srcOr);
      DrawText(tab.title, 1, tab.title[0]);
      TextMode(srcCopy);
    }
    if (tabsRegion != nullptr) SetClip(tabsRegion);
  }
  // The torn edge of a band cut short before the arrows: two zigzag runs,
  // dark then light, one pixel apart.
  if (t->scrollArrowsShown && t->lastVisibleTab >= first &&
      t->tabs[size_t(t->lastVisibleTab)].rect.right > t->backArrowRect.left - 5) {
    const Rect& last = t->tabs[size_t(t->lastVisibleTab)].rect;
    const struct {
      SInt32 color;
      SInt16 top, x;
    } edges[] = {{22, last.top, SInt16(t->backArrowRect.left - 6)},
                 {21, SInt16(last.top + 1), SInt16(t->backArrowRect.left - 7)}};
    for (const auto& edge : edges) {
      UseFrameworkColor(edge.color, false);
      SInt32 n = 0;
      // Uses the same step pattern as the clip region's edge, in unbroken runs of 3 rows, and
      // stops short of the tab's bottom.
      for (SInt32 y = edge.top; y < last.bottom - 4; y += 3, ++n) {
        const SInt16 x = SInt16(edge.x + ZigzagOffset(n));
        Line(x, SInt16(y), x, SInt16(std::min<SInt32>(y + 3, last.bottom) - 1));
      }
    }
  }
  if (tabsRegion != nullptr) DisposeRgn(tabsRegion);
  SetClip(saved);
  DisposeRgn(saved);
  // The arrows lie outside the tabs' region, so they can be drawn only after the starting clip is
  // back.
  if (t->scrollArrowsShown) {
    VI_DrawArrowButton(t->forwardArrowRect, kVIArrowRight, true);
    VI_DrawArrowButton(t->backArrowRect, kVIArrowLeft, true);
  }
}

// Leaves the index of a newly selected tab in object.result, or -1 if the selection did not
// change. Scrolling, a disabled tab, the tab already selected and a miss all give -1. Nothing is
// redrawn here.
void VI_Handler::TrackTabClick(VIObj& object, Point where) {
  VI_TabInfoBlock* t = VI_TabsOf(object);
  if (t == nullptr) {
    object.result = -1;
    return;
  }
  // Brings the rectangles up to date before the click is tested against them.
  LayoutTabs(object);
  object.result = t->selectedTab;
  // The arrows are tested before the tabs because a tab's rectangle may run on underneath them.
  if (t->scrollArrowsShown) {
    if (PtInRect(where, &t->backArrowRect)) {
      (void)t->ScrollBack();
      object.result = -1;
      return;
    }
    if (PtInRect(where, &t->forwardArrowRect)) {
      // Requiring the last tab to be visible guarantees that this layout has set its rectangle,
      // which the loop below relies on.
      if (!t->ScrollForward() && t->lastVisibleTab == t->tabCount - 1 && t->tabCount > 0) {
        // The last tab under the arrows: the band moves tab by tab until
        // it is clear of them.
        const SInt32 limit = t->bandRect.right - 32;
        // With tabs ending at 62, 122 and 182 and a limit of 168, one step of the first tab's 60
        // pixels brings the last to 122 and the loop ends. The second condition stops it at a
        // single tab that is too wide to clear the arrows.
        while (t->tabs[size_t(t->tabCount - 1)].rect.right > limit &&
               t->firstVisibleTab < t->lastVisibleTab) {
          const VI_TabInfoBlock::Tab& first = t->tabs[size_t(t->firstVisibleTab)];
          const SInt16 shift = SInt16(first.rect.right - first.rect.left);
          for (SInt16 i = t->firstVisibleTab; i < t->tabCount; ++i)
            OffsetRect(&t->tabs[size_t(i)].rect, SInt16(-shift), 0);
          ++t->firstVisibleTab;
        }
      }
      object.result = -1;
      return;
    }
  }
  SInt16 hit = -1;
  for (SInt16 i = std::max<SInt16>(t->firstVisibleTab, 0); i <= t->lastVisibleTab; ++i) {
    VI_TabInfoBlock::Tab& tab = t->tabs[size_t(i)];
    if (!PtInRect(where, &tab.rect)) continue;
    // A disabled tab ends the search, so the click cannot reach another tab overlapping it.
    if (!tab.enabled) break;
    hit = i;
    if (i != t->selectedTab) {
      tab.selected = 1;
      if (VI_TabInfoBlock::Tab* before = t->GetTab(t->selectedTab)) before->selected = 1;
    }
    break;
  }
  if (hit != -1 && hit != t->selectedTab && hit <= t->lastVisibleTab) {
    if (VI_TabInfoBlock::Tab* before = t->GetTab(t->selectedTab)) before->selected = 0;
    t->selectedTab = hit;
    // The selected tab has a larger rectangle than the others, so moving the selection makes the
    // old layout wrong.
    LayoutTabs(object);
    object.result = hit;
  } else {
    object.result = -1;
  }
}

// Without `corner`, draws a centred triangle pointing down, each row 2 pixels shorter. Width 5 in
// a box 11 by 20 gives rows of 5, 3 and 1 pixels, starting 9 below the top and 3 from the left.
// With `corner`, slanting lines fill the lower right half instead.
void VI_DrawTriangle(const Rect& r, SInt16 width, bool corner) {
  const SInt16 w = SInt16(r.right - r.left);
  const SInt16 h = SInt16(r.bottom - r.top);
  if (corner) {
    for (SInt16 column = 0; column < w; ++column)
      Line(SInt16(r.left + column), r.bottom, r.right, SInt16(r.top + column));
    return;
  }
  SInt16 v = SInt16(r.top + h / 2 - ((width / 2 + 1) / 2));
  SInt16 left = SInt16(r.left + w / 2 - width / 2);
  for (SInt16 row = width; row > 0; row = SInt16(row - 2), ++v, ++left)
    Span(left, SInt16(left + row - 1), v);
}

// Builds the arrow from four lines of 7, 5, 3 and 1 pixels, in the current fore colour. The point
// lies on mx - 1 for up and down and on my - 1 for the sideways ones. Any direction other than up,
// down or right draws the left arrow.
void VI_DrawSmallArrow(const Rect& r, SInt16 direction) {
  const SInt16 mx = SInt16(r.left + (r.right - r.left) / 2);
  const SInt16 my = SInt16(r.top + (r.bottom - r.top) / 2);
  switch (direction) {
    case kVIArrowUp:
      Span(SInt16(mx - 4), SInt16(mx + 2), SInt16(my + 1));
      Span(SInt16(mx - 3), SInt16(mx + 1), my);
      Span(SInt16(mx - 2), mx, SInt16(my - 1));
      Span(SInt16(mx - 1), SInt16(mx - 1), SInt16(my - 2));
      break;
    case kVIArrowDown:
      Span(SInt16(mx - 4), SInt16(mx + 2), SInt16(my - 2));
      Span(SInt16(mx - 3), SInt16(mx + 1), SInt16(my - 1));
      Span(SInt16(mx - 2), mx, my);
      Span(SInt16(mx - 1), SInt16(mx - 1), SInt16(my + 1));
      break;
    case kVIArrowRight:
      Column(SInt16(mx - 2), SInt16(my - 4), SInt16(my + 2));
      Column(SInt16(mx - 1), SInt16(my - 3), SInt16(my + 1));
      Column(mx, SInt16(my - 2), my);
      Column(SInt16(mx + 1), SInt16(my - 1), SInt16(my - 1));
      break;
    default:
      Column(SInt16(mx + 1), SInt16(my - 4), SInt16(my + 2));
      Column(mx, SInt16(my - 3), SInt16(my + 1));
      Column(SInt16(mx - 1), SInt16(my - 2), my);
      Column(SInt16(mx - 2), SInt16(my - 1), SInt16(my - 1));
      break;
  }
}

void VI_DrawArrowButton(const Rect& r, SInt16 direction, bool available) {
  UseFrameworkColor(17, true);
  EraseRect(&r);
  UseFrameworkColor(20, false);
  Line(SInt16(r.left + 1), SInt16(r.bottom - 2), SInt16(r.left + 1), SInt16(r.top + 1));
  LineTo(SInt16(r.right - 2), SInt16(r.top + 1));
  UseFrameworkColor(22, false);
  Line(r.left, SInt16(r.bottom - 1), SInt16(r.right - 1), SInt16(r.bottom - 1));
  LineTo(SInt16(r.right - 1), r.top);
  // Drawn after the first edge on purpose, as it overwrites the two corner pixels they share.
  UseFrameworkColor(21, false);
  Line(SInt16(r.left + 1), SInt16(r.bottom - 2), SInt16(r.right - 2), SInt16(r.bottom - 2));
  LineTo(SInt16(r.right - 2), SInt16(r.top + 1));
  if (available) {
    UseFrameworkColor(10, false);
    VI_DrawSmallArrow(r, direction);
    return;
  }
  // An unavailable arrow is drawn twice for an engraved look: a copy one pixel down and right,
  // then the arrow itself over it. The other order would let the copy cover part of the arrow.
  Rect shifted = r;
  OffsetRect(&shifted, 1, 1);
  UseFrameworkColor(20, false);
  VI_DrawSmallArrow(shifted, direction);
  UseFrameworkColor(21, false);
  VI_DrawSmallArrow(r, direction);
}

// Besides answering, this paints a grey pattern over the rectangle when the hidden pop-up is
// forced active. Call it once per drawing, with the port set up. It also leaves the text mode at
// srcOr in that case.
bool VI_IsHiddenPopup(const VIObj& object) {
  // The title must be exactly one character long. A longer title that merely starts with "!" is
  // not hidden.
  const bool hidden = object.type == 26 && object.title != nullptr && object.title[0] == 1 &&
                      object.title[1] == '!';
  if (hidden && object.forceActive) {
    Pattern gray;
    const Rect r = object.rect;
    PenPat(GetQDGlobalsGray(&gray));
    PenMode(patOr);
    TextMode(srcOr);
    PaintRect(&r);
    PenNormal();
  }
  return hidden;
}

}  // namespace forms
