// The elements the base draws itself rather than leaving to the looks:
// boolean fields, combo boxes, bevel buttons and tab controls, with the small
// arrow and triangle helpers the looks share.
#include <algorithm>

#include "forms/looks/VI_BevelInfoBlock.h"
#include "forms/looks/ui/VI_Handler.h"
#include "framework/core/VLookHandler.h"
#include "framework/system/SystemColors.h"
#include "platform/draw/QuickDraw.h"
#include "platform/draw/Regions.h"
#include "platform/draw/TextMetrics.h"

namespace forms {

namespace {

// The framework look colour of an index set as the fore or background
// colour; without a framework look the port's colours stay.
void UseFrameworkColor(SInt32 index, bool background) {
  VLookHandler* look = GetLookHandler(3);
  if (look == nullptr) return;
  const PackedRGB packed = look->GetColor(index);
  if (packed == kNoPackedRGB) return;
  RGBColor color;
  PackedRGBToRGBColor(packed, &color);
  if (background)
    RGBBackColor(&color);
  else
    RGBForeColor(&color);
}

void Line(SInt16 h1, SInt16 v1, SInt16 h2, SInt16 v2) {
  MoveTo(h1, v1);
  LineTo(h2, v2);
}

void Span(SInt16 h1, SInt16 h2, SInt16 v) { Line(h1, v, h2, v); }
void Column(SInt16 h, SInt16 v1, SInt16 v2) { Line(h, v1, h, v2); }

}  // namespace

void VI_Handler::DrawObjectText(VIObj& object, const UInt8* text, SInt16 length, const Rect& r,
                                SInt16 justification, SInt16 style, bool flag) {
  (void)object, (void)style, (void)flag;
  if (length <= 0 || text == nullptr) return;
  RgnHandle saved = NewRgn();
  RgnHandle clip = NewRgn();
  if (saved == nullptr || clip == nullptr) {
    if (saved != nullptr) DisposeRgn(saved);
    if (clip != nullptr) DisposeRgn(clip);
    return;
  }
  GetClip(saved);
  RectRgn(clip, &r);
  SectRgn(clip, saved, clip);
  SetClip(clip);
  FontInfo info;
  GetFontInfo(&info);
  const SInt16 width = TextWidth(text, 0, length);
  SInt16 h = r.left;
  if (justification == 9) h = SInt16(r.right - width);
  if (justification == 11) h = SInt16(r.left + (r.right - r.left - width) / 2);
  const SInt16 lineHeight = SInt16(info.ascent + info.descent);
  const SInt16 v = SInt16(r.top + (r.bottom - r.top - lineHeight) / 2 + info.ascent);
  MoveTo(h, v);
  DrawText(text, 0, length);
  SetClip(saved);
  DisposeRgn(saved);
  DisposeRgn(clip);
}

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
      Rect button = {SInt16(middle - 6), x, SInt16(middle + 6), SInt16(x + labelWidth + 40)};
      if (lineHeight > 12) InsetRect(&button, 0, SInt16(-((lineHeight + 2 - 12) / 2)));
      object.SetRect(button);
      object.category = kLookRadioButton;
      object.title = label;
      const bool focus = (savedFlags & kVIHasFocus) && object.value != 0;
      object.flags = UInt8(focus ? (savedFlags | kVIHasFocus) : (savedFlags & ~kVIHasFocus));
      DrawRadioCheck(object);
      object.value = object.value == 0 ? 1 : 0;
      x = SInt16(x + labelWidth + 40);
    }
  } else {
    object.category = kLookCheckBox;
    DrawRadioCheck(object);
  }
  object.SetRect(savedRect);
  object.title = savedTitle;
  object.flags = savedFlags;
  object.value = savedValue;
  object.category = kLookBooleanField;
}

void VI_Handler::DrawComboBox(VIObj& object) {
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
  const Rect arrow = {SInt16(r.top + 2), SInt16(r.right - 18), SInt16(r.bottom - 2),
                      SInt16(r.right - 2)};
  VI_DrawArrowButton(arrow, kVIArrowDown, available);
  Rect text = {SInt16(r.top + 2), SInt16(r.left + 2), SInt16(r.bottom - 2), SInt16(arrow.left - 1)};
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

void VI_Handler::LayoutBevelButton(Rect* content, const VIObj& object, VI_BevelInfoBlock& bevel) {
  Rect bounds = object.rect;
  Rect arrow = {0, 0, 0, 0};
  *content = object.rect;
  if (bevel.arrowKind != VI_BevelInfoBlock::kNoArrow) {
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

void VI_Handler::DrawBevelFrame(VIObj& object, const Rect& r, SInt16 state, bool, SInt16 kind,
                                SInt16 arrowKind) {
  if (kind != 7) return;
  SInt32 light = -50;
  if (object.forceActive) state = 3;
  SInt32 fill = -50;
  if (state == 1) {
    fill = -51;
  } else if (state == 4) {
    light = -51;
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
  if ((state == 4 || state == 1) && arrowKind == 2) {
    Rect part = r;
    part.left = SInt16(part.right - 11);
    RGBBackColor(&lightColor);
    EraseRect(&part);
    RGBBackColor(&back);
  }
  FrameRect(&r);
  if (arrowKind == 0) return;
  if (arrowKind == 2) Column(SInt16(r.right - 11), r.top, SInt16(r.bottom - 1));
  UseFrameworkColor((object.flags & kVIAvailable) ? 10 : 21, false);
  Rect part = r;
  part.left = SInt16(part.right - 11);
  VI_DrawTriangle(part, 5, false);
}

void VI_Handler::DrawBevelButton(VIObj& object) {
  VI_BevelInfoBlock* bevel = const_cast<VI_BevelInfoBlock*>(VI_BevelInfoOf(object));
  RgnHandle savedClip = NewRgn();
  if (savedClip != nullptr) GetClip(savedClip);
  if (bevel != nullptr && bevel->parsed && bevel->bevelKind != VI_BevelInfoBlock::kPlainFrame) {
    Rect content;
    LayoutBevelButton(&content, object, *bevel);
    bevel->contentRect = content;
    bevel->needsLayout = 0;
    const bool available = (object.flags & kVIAvailable) != 0;
    SInt16 state = SInt16(object.state);
    // A sticky bevel shown selected draws as at rest.
    if (object.type == 20 && state == kVIStateSelected) state = 0;
    DrawBevelFrame(object, object.rect, state, available, bevel->bevelKind, bevel->arrowKind);
    if (bevel->showTitle && bevel->title[0] > 0) {
      Rect titleRect = content;
      if (state == 1) OffsetRect(&titleRect, bevel->pressedOffset, bevel->pressedOffset);
      TextMode(srcOr);
      if (!SetBevelTextColor(object, titleRect, state, available, bevel->bevelKind,
                             bevel->arrowKind) &&
          !available) {
        RGBColor grey;
        GetSystemColor(-15, &grey);
        RGBForeColor(&grey);
      }
      DrawObjectText(object, bevel->title + 1, bevel->title[0], titleRect, 8, 11, true);
    }
    if (bevel->arrowKind != VI_BevelInfoBlock::kNoArrow &&
        !(bevel->bevelKind == 3 && !bevel->showIcon))
      DrawPopupArrow(object, bevel->arrowRect, state, available, bevel->bevelKind);
  } else {
    Draw3DFrame(object);
  }
  if (savedClip != nullptr) {
    SetClip(savedClip);
    DisposeRgn(savedClip);
  }
}

void VI_Handler::DrawTabControl(VIObj&) {
  // The tabs come from the description's tab description, which the tab
  // sources fill; without one nothing of the tabs is drawn.
}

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
  UseFrameworkColor(21, false);
  Line(SInt16(r.left + 1), SInt16(r.bottom - 2), SInt16(r.right - 2), SInt16(r.bottom - 2));
  LineTo(SInt16(r.right - 2), SInt16(r.top + 1));
  if (available) {
    UseFrameworkColor(10, false);
    VI_DrawSmallArrow(r, direction);
    return;
  }
  Rect shifted = r;
  OffsetRect(&shifted, 1, 1);
  UseFrameworkColor(20, false);
  VI_DrawSmallArrow(shifted, direction);
  UseFrameworkColor(21, false);
  VI_DrawSmallArrow(r, direction);
}

bool VI_IsHiddenPopup(const VIObj& object) {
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
