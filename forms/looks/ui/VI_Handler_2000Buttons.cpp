// The grey 3D look's buttons and menus: push buttons, radio buttons and
// check boxes (colour icons beside titles that may wrap), pop-up menus and
// group boxes, with the small text layout their titles go through.
//
// Titles that wrap are laid out here rather than by a text engine: lines
// break at carriage returns and, when wrapping, after the last space that
// keeps a line within the rectangle (a word wider than the rectangle is
// broken at the last character that fits). Drawing clips to the rectangle
// and draws only the lines that fit whole, so a title never reaches outside
// the description.
#include <algorithm>
#include <vector>

#include "forms/looks/ui/VI_Handler_2000.h"
#include "framework/core/IconCache.h"
#include "framework/system/DrawingUtilities.h"
#include "framework/system/SystemColors.h"
#include "platform/Memory.h"
#include "platform/draw/QuickDraw.h"
#include "platform/draw/Regions.h"
#include "platform/draw/TextMetrics.h"

namespace forms {

namespace {

struct GreyTitleLine {
  SInt16 start = 0;
  SInt16 length = 0;
};

SInt16 GreyTitleLineHeight() {
  FontInfo info;
  GetFontInfo(&info);
  return SInt16(info.ascent + info.descent + info.leading);
}

std::vector<GreyTitleLine> GreyBreakLines(const UInt8* text, SInt16 length, SInt32 width,
                                          bool wrap) {
  std::vector<GreyTitleLine> lines;
  SInt16 at = 0;
  while (at <= length) {
    SInt16 end = at;
    while (end < length && text[end] != '\r') ++end;
    SInt16 lineStart = at;
    while (wrap && lineStart < end && TextWidth(text, lineStart, SInt16(end - lineStart)) > width) {
      // The longest run that fits, cut after its last space when it has one.
      SInt16 fit = lineStart;
      while (fit < end && TextWidth(text, lineStart, SInt16(fit + 1 - lineStart)) <= width) ++fit;
      SInt16 cut = fit;
      for (SInt16 i = fit; i > lineStart; --i)
        if (text[i - 1] == ' ') {
          cut = i;
          break;
        }
      if (cut == lineStart) cut = SInt16(lineStart + 1);
      lines.push_back(GreyTitleLine{lineStart, SInt16(cut - lineStart)});
      lineStart = cut;
    }
    lines.push_back(GreyTitleLine{lineStart, SInt16(end - lineStart)});
    if (end >= length) break;
    at = SInt16(end + 1);
  }
  return lines;
}

// Clips to r within the current clip; the caller puts `saved` back.
void GreyClipWithin(RgnHandle saved, const Rect& r) {
  RgnHandle clip = NewRgn();
  if (clip == nullptr) return;
  RectRgn(clip, &r);
  SectRgn(clip, saved, clip);
  SetClip(clip);
  DisposeRgn(clip);
}

}  // namespace

void VI_Handler_2000::MeasureEditorText(const EditorText& editor, SInt16* width, SInt16* height) {
  *width = *height = 0;
  if (editor.text == nullptr || editor.length <= 0) return;
  const std::vector<GreyTitleLine> lines =
      GreyBreakLines(editor.text, editor.length, editor.rect.right - editor.rect.left, editor.wrap);
  SInt32 widest = 0;
  for (const GreyTitleLine& line : lines)
    widest = std::max<SInt32>(widest, TextWidth(editor.text, line.start, line.length));
  *width = SInt16(std::min<SInt32>(widest, 0x7FFF));
  *height = SInt16(std::min<SInt32>(SInt32(lines.size()) * GreyTitleLineHeight(), 0x7FFF));
}

void VI_Handler_2000::DrawEditorText(const EditorText& editor) {
  if (editor.text == nullptr || editor.length <= 0 || EmptyRect(&editor.rect)) return;
  RgnHandle saved = NewRgn();
  if (saved == nullptr) return;
  GetClip(saved);
  GreyClipWithin(saved, editor.rect);
  RGBColor fore;
  GetForeColor(&fore);
  Fore(editor.color);
  FontInfo info;
  GetFontInfo(&info);
  const SInt32 lineHeight = info.ascent + info.descent + info.leading;
  const std::vector<GreyTitleLine> lines =
      GreyBreakLines(editor.text, editor.length, editor.rect.right - editor.rect.left, editor.wrap);
  SInt32 top = editor.rect.top;
  for (const GreyTitleLine& line : lines) {
    // A line is drawn only when it fits whole (the first one always).
    if (top != editor.rect.top && top + lineHeight > editor.rect.bottom) break;
    const SInt32 w = TextWidth(editor.text, line.start, line.length);
    const SInt32 h = editor.rightToLeft ? editor.rect.right - w : editor.rect.left;
    MoveTo(SInt16(h), SInt16(top + info.ascent));
    DrawText(editor.text, line.start, line.length);
    top += lineHeight;
  }
  Fore(fore);
  SetClip(saved);
  DisposeRgn(saved);
}

void VI_Handler_2000::DrawPushButton(VIObj& object) {
  PenState pen;
  GetPenState(&pen);
  RGBColor fore, back;
  GetForeColor(&fore);
  GetBackColor(&back);
  PenNormal();
  StandardBack(2);
  Rect r = object.rect;
  EraseRect(&r);
  const bool available = (object.flags & kVIAvailable) != 0;
  if ((object.flags & kVIDefaultButton) || object.state == kVIStatePressed ||
      object.state == kVIStateOutside) {
    StandardFore(0);
    FrameRect(&r);
    InsetRect(&r, 1, 1);
  }
  if (object.flags & kVIHasFocus) {
    StandardFore(0);
    Rect focus = r;
    InsetRect(&focus, 3, 3);
    focus.bottom = SInt16(focus.bottom - 1);
    focus.right = SInt16(focus.right - 1);
    Pattern gray, black;
    PenPat(GetQDGlobalsGray(&gray));
    FrameRect(&focus);
    PenPat(GetQDGlobalsBlack(&black));
  }
  if (object.state == kVIStatePressed) {
    StandardFore(1);
    FrameRect(&r);
  } else {
    UseFrameworkColor(22, false);
    FrameRect(&r);
    r.bottom = SInt16(r.bottom - 1);
    r.right = SInt16(r.right - 1);
    StandardFore(6);
    FrameRect(&r);
    StandardFore(1);
    Stroke(r.right - 1, r.top + 1, r.right - 1, r.bottom - 1);
    StrokeTo(r.left + 1, r.bottom - 1);
  }
  RGBForeColor(&fore);
  RGBBackColor(&back);
  CGrafPtr port = nullptr;
  GDHandle device = nullptr;
  GetGWorld(&port, &device);
  const SInt16 mode = GetPortTextMode(port);
  Rect t = object.rect;
  InsetRect(&t, 2, 2);
  TextMode(srcOr);
  StandardBack(2);
  const UInt8* text = object.title != nullptr ? object.title + 1 : nullptr;
  const SInt16 length = object.title != nullptr ? object.title[0] : 0;
  if (!available) {
    StandardFore(6);
    OffsetRect(&t, 1, 1);
    DrawObjectText(object, text, length, t, 11, 11, false);
    OffsetRect(&t, -1, -1);
    StandardFore(5);
    DrawObjectText(object, text, length, t, 11, 11, false);
  } else {
    if (object.value != 0 || object.state == kVIStatePressed) {
      t.top = SInt16(t.top + 1);
      t.left = SInt16(t.left + 1);
    }
    DrawObjectText(object, text, length, t, 11, 11, false);
  }
  TextMode(mode);
  RGBForeColor(&fore);
  RGBBackColor(&back);
  SetPenState(&pen);
}

SInt16 VI_Handler_2000::GlyphIconOffset(const VIObj& object) {
  SInt16 n = 0;
  if (object.category == kLookCheckBox || object.category == kLookBooleanField) {
    if (object.flags & kVIThreeState)
      n = SInt16(std::clamp<SInt32>(object.value, 0, 2));
    else
      n = object.value != 0 ? 1 : 0;
  } else {
    n = object.value != 0 ? 10 : 9;
  }
  if (!(object.flags & kVIAvailable))
    n = SInt16(n + 6);
  else if (object.state == kVIStatePressed)
    n = SInt16(n + 3);
  return n;
}

void VI_Handler_2000::DrawRadioCheck(VIObj& object) {
  const SInt32 T = object.rect.top, L = object.rect.left;
  const SInt32 width = object.width, height = object.height;
  {
    AIcon icon(SInt16(kGlyphIconBase + GlyphIconOffset(object)), false);
    if (icon.GetIcon() != nullptr) {
      const SInt32 top = T + ((height - kGlyphSize) >> 1);
      const Rect square = {SInt16(top), SInt16(L), SInt16(top + kGlyphSize),
                           SInt16(L + kGlyphSize)};
      icon.Draw(&square, false, false);
    }
  }
  CGrafPtr port = nullptr;
  GDHandle device = nullptr;
  GetGWorld(&port, &device);
  const SInt16 mode = GetPortTextMode(port);
  TextMode(srcOr);
  RGBColor fore, back;
  GetForeColor(&fore);
  GetBackColor(&back);
  EditorText editor;
  editor.text = object.title != nullptr ? object.title + 1 : nullptr;
  editor.length = object.title != nullptr ? object.title[0] : 0;
  editor.color = fore;
  const SInt32 editorHeight = height;
  editor.rect = Rect{SInt16(T), SInt16(L), SInt16(T + editorHeight), SInt16(L + width - 16)};
  SInt16 w = 0, h = 0;
  MeasureEditorText(editor, &w, &h);
  bool hasReturn = false;
  for (SInt16 i = 0; i < editor.length; ++i) hasReturn = hasReturn || editor.text[i] == '\r';
  if (w < width - 16 && !hasReturn) {
    const SInt32 lineHeight = GreyTitleLineHeight();
    OffsetRect(&editor.rect, SInt16(L + 16 - editor.rect.left),
               SInt16(T + (editorHeight - lineHeight) / 2 + 1 - editor.rect.top));
  } else {
    editor.wrap = true;
    MeasureEditorText(editor, &w, &h);
    if (h < height) OffsetRect(&editor.rect, 0, SInt16(T + (editorHeight - h) / 2 - T));
    OffsetRect(&editor.rect, 17, 1);
  }
  // The title stays inside the description, however far the layout moved it.
  Rect inside;
  const Rect bounds = object.rect;
  const auto drawClipped = [&] {
    EditorText clipped = editor;
    if (!SectRect(&editor.rect, &bounds, &inside)) return;
    clipped.rect = inside;
    DrawEditorText(clipped);
  };
  if (!(object.flags & kVIAvailable)) {
    const PackedRGB light = GetStandardColorPacked(6);
    if (light != kNoPackedRGB) LongToRGBColorQD(light, &editor.color);
    drawClipped();
    StandardFore(5);
    GetForeColor(&editor.color);
  } else {
    RGBForeColor(&fore);
    editor.color = fore;
  }
  OffsetRect(&editor.rect, -1, -1);
  drawClipped();
  TextMode(mode);
  RGBForeColor(&fore);
  RGBBackColor(&back);
  if ((object.flags & kVIHasFocus) && editor.length > 0) {
    const SInt32 top = T + ((height - h) >> 1) - 2;
    const Rect focus = {SInt16(top), SInt16(L + 14), SInt16(top + h + 4), SInt16(L + 18 + w)};
    // A title taller than the description keeps its frame inside it too.
    RgnHandle saved = NewRgn();
    if (saved == nullptr) return;
    GetClip(saved);
    GreyClipWithin(saved, bounds);
    PenState pen;
    GetPenState(&pen);
    Pattern gray;
    PenPat(GetQDGlobalsGray(&gray));
    FrameRect(&focus);
    SetPenState(&pen);
    SetClip(saved);
    DisposeRgn(saved);
  }
}

void VI_Handler_2000::DrawPopupMenu(VIObj& object) {
  if (VI_IsHiddenPopup(object)) return;
  const Rect r = object.rect;
  const SInt32 T = r.top, L = r.left, B = r.bottom, R = r.right;
  UseFrameworkColor(17, true);
  EraseRect(&r);
  UseFrameworkColor(20, false);
  Stroke(L, B - 2, L, T);
  StrokeTo(R - 2, T);
  Stroke(R - 14, T + 1, R - 14, B - 2);
  UseFrameworkColor(22, false);
  Stroke(L, B - 1, R - 1, B - 1);
  StrokeTo(R - 1, T);
  UseFrameworkColor(21, false);
  Stroke(L + 1, B - 2, R - 2, B - 2);
  StrokeTo(R - 2, T + 1);
  Stroke(R - 15, T + 1, R - 15, B - 2);
  Rect t = {SInt16(T + 2), SInt16(L + 4), SInt16(B - 2), SInt16(R - 16)};
  CGrafPtr port = nullptr;
  GDHandle device = nullptr;
  GetGWorld(&port, &device);
  const SInt16 mode = GetPortTextMode(port);
  TextMode(srcOr);
  const UInt8* text = object.title != nullptr ? object.title + 1 : nullptr;
  const SInt16 length = object.title != nullptr ? object.title[0] : 0;
  const bool available = (object.flags & kVIAvailable) != 0;
  if (available) {
    UseFrameworkColor(25, false);
    DrawObjectText(object, text, length, t, 0, 11, true);
  } else {
    OffsetRect(&t, 1, 1);
    UseFrameworkColor(20, false);
    DrawObjectText(object, text, length, t, 0, 11, true);
    OffsetRect(&t, -1, -1);
    UseFrameworkColor(29, false);
    DrawObjectText(object, text, length, t, 0, 11, true);
  }
  TextMode(mode);
  Rect a = {SInt16(T + 2), SInt16(R - 12), SInt16(B - 2), SInt16(R - 2)};
  if (available) {
    UseFrameworkColor(10, false);
    VI_DrawSmallArrow(a, kVIArrowDown);
  } else {
    OffsetRect(&a, 1, 1);
    UseFrameworkColor(20, false);
    VI_DrawSmallArrow(a, kVIArrowDown);
    OffsetRect(&a, -1, -1);
    UseFrameworkColor(21, false);
    VI_DrawSmallArrow(a, kVIArrowDown);
  }
}

void VI_Handler_2000::DrawGroupBox(VIObj& object) {
  const SInt32 T = object.rect.top, L = object.rect.left;
  const SInt32 B = object.rect.bottom, R = object.rect.right;
  FontInfo info;
  GetFontInfo(&info);
  SInt32 x0 = L + 7, x1 = R - 7;
  Handle title = static_cast<Handle>(object.items);
  const Size size = title != nullptr && *title != nullptr ? GetHandleSize(title) : 0;
  SInt16 w = 0;
  if (size > 0) {
    EditorText editor;
    editor.text = reinterpret_cast<const UInt8*>(*title);
    editor.length = SInt16(std::min<Size>(size, 0x7FFF));
    editor.rect = Rect{SInt16(T), SInt16(x0), SInt16(B), SInt16(x1)};
    GetForeColor(&editor.color);
    SInt16 h = 0;
    MeasureEditorText(editor, &w, &h);
    RgnHandle saved = NewRgn();
    if (saved != nullptr) GetClip(saved);
    if (w > x1 - x0) {
      if (saved != nullptr)
        GreyClipWithin(saved, Rect{SInt16(T), SInt16(x0), SInt16(B), SInt16(x1)});
    } else {
      switch (object.justification) {
        case 9: x0 = x1 - w; break;
        case 11:
          x0 = x0 + ((x1 - x0 - w) >> 1);
          x1 = x0 + w;
          break;
        case 0:
        case 8:
        case 10: x1 = x0 + w; break;
        default: break;
      }
    }
    // The title is drawn whole, one pixel left of its gap.
    editor.rect.left = SInt16(x0 - 1);
    editor.rect.right = SInt16(x0 - 1 + w);
    editor.rect.bottom = SInt16(std::max<SInt32>(B, T + h));
    CGrafPtr port = nullptr;
    GDHandle device = nullptr;
    GetGWorld(&port, &device);
    TextMode(srcOr);
    DrawEditorText(editor);
    if (saved != nullptr) {
      SetClip(saved);
      DisposeRgn(saved);
    }
    TextMode(srcCopy);
  }
  const SInt32 y = T + ((info.ascent + info.descent + info.leading) >> 1);
  const bool gap = w + 4 > 4;
  DrawEtchedGroupFrame(L, y, R, B, gap, x0, x1);
}

void VI_Handler_2000::DrawEtchedGroupFrame(SInt32 L, SInt32 y, SInt32 R, SInt32 B, bool gap,
                                           SInt32 x0, SInt32 x1) {
  UseFrameworkColor(21, false);
  if (gap)
    Stroke(x0 - 2, y, L, y);
  else
    MoveTo(SInt16(L), SInt16(y));
  StrokeTo(L, B - 2);
  StrokeTo(R - 2, B - 2);
  StrokeTo(R - 2, y);
  StrokeTo(gap ? x1 + 2 : L, y);
  UseFrameworkColor(20, false);
  if (gap)
    Stroke(x0 - 2, y + 1, L + 1, y + 1);
  else
    MoveTo(SInt16(L + 1), SInt16(y + 1));
  StrokeTo(L + 1, B - 3);
  Stroke(L, B - 1, R - 1, B - 1);
  StrokeTo(R - 1, y + 1);
  Move(-2, 0);
  StrokeTo(gap ? x1 + 2 : L + 1, y + 1);
}

}  // namespace forms
