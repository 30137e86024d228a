// The text object record drawn and measured by the program, 8-bit text in a
// box, and drags over and drops on the object.
//
// Unfocused own-drawn fields look like labels: their text is laid out as
// one box in the record's style, the engine object kept invisible. A box
// that must stay on one line is widened by 16,000 pixels away from its
// alignment, and at most 16,000 / (the size in points) characters are laid
// out, so a long single line never costs more than what can show.
#include <algorithm>
#include <cstring>
#include <vector>

#include "framework/system/ATSUIText.h"
#include "framework/system/SystemServices.h"
#include "framework/system/VScrap.h"
#include "framework/ui/controls/text/MLTETextInternal.h"
#include "framework/ui/views/VCursor.h"
#include "framework/ui/views/VDragDropDragger.h"
#include "framework/ui/views/VDragScrap.h"
#include "framework/ui/views/VDragger.h"
#include "framework/ui/views/VPainter.h"
#include "platform/Clock.h"
#include "platform/Events.h"
#include "platform/Memory.h"
#include "platform/draw/LineBreak.h"
#include "platform/draw/TextMetrics.h"
#include "platform/ui/TextObjectDrags.h"
#include "platform/ui/Windows.h"

namespace {

constexpr SInt32 kDrawingSingleLineSpan = 16000;
// Caps the bytes measured for one line of a single-byte script and for the one-line box, so the
// width tables stay at 1,001 entries or fewer there.
constexpr SInt32 kDrawingMaxMacLineBytes = 1000;
constexpr UInt32 kDrawingDragStartDelay = 5;  // ticks between auto-scroll steps, down to 2
constexpr SInt32 kDrawingDragEdge = 10;       // pixels at the view's edges that scroll

// A justification other than right or centre, full justification included, is laid out from the
// start.
Fract DrawingFlushnessOf(SInt32 justification) {
  switch (justification) {
    case kTXNFlushRight: return kATSUEndAlignment;
    case kTXNCenter: return kATSUCenterAlignment;
    default: return kATSUStartAlignment;
  }
}

SInt32 DrawingJustification(MLTEText* t) { return SInt32(MLTEGetControl(t, kTXNJustificationTag)); }

// The engine reports bytes and the result counts 16-bit units, so 10 bytes give 5 units. If the
// handle holds less than was reported, nothing is copied and the units stay zero.
std::vector<UniChar> DrawingObjectText(MLTEText* t) {
  std::vector<UniChar> text;
  Handle h = NewHandle(0);
  const UInt64 bytes = MLTEGetText(t, h, 0, -1);
  text.resize(bytes / 2);
  if (!text.empty() && UInt64(GetHandleSize(h)) >= bytes) std::memcpy(text.data(), *h, bytes);
  DisposeHandle(h);
  return text;
}

// The style's size in whole points (12 when it has none).
SInt32 DrawingStylePoints(MLTEText* t) {
  // Fixed keeps whole points in the upper 16 bits, so 12.5 gives 12. A size under one point gives
  // 1, since MLTEDrawTextBox divides by the result.
  Fixed size = 0;
  if (ATSUGetAttribute(t->atsuStyle, kATSUSizeTag, sizeof size, &size, nullptr) != noErr ||
      size <= 0)
    return 12;
  return std::max<SInt32>(size >> 16, 1);
}

bool DrawingUnderlined(MLTEText* t) {
  Boolean on = false;
  (void)ATSUGetAttribute(t->atsuStyle, kATSUQDUnderlineTag, sizeof on, &on, nullptr);
  return on;
}

// Changes the shared style in place, so a caller that wants underlining just for a measurement has
// to put the old value back.
void DrawingSetUnderline(MLTEText* t, bool on) {
  Boolean value = on;
  ATSUAttributeTag tag = kATSUQDUnderlineTag;
  ByteCount size = sizeof value;
  ATSUAttributeValuePtr ptr = &value;
  (void)ATSUSetAttributes(t->atsuStyle, 1, &tag, &size, &ptr);
}

// The box goes in as the layout frame and comes back as the laid-out rectangle unless the options
// forbid the update; DrawingNaturalWidth and the measuring path of MLTEDrawTextBox depend on that.
OSStatus DrawingBoxCall(MLTEText* t, const UniChar* chars, UInt32 count, Rect* box, UInt32 options,
                        Fract flushness) {
  TXNTextBoxOptionsData data{};
  data.optionTags = options;
  data.flushness = flushness;
  return TXNDrawUnicodeTextBox(chars, count, box, t->atsuStyle, &data);
}

// The width of a text laid out without wrap, from the left.
SInt32 DrawingNaturalWidth(MLTEText* t, const UniChar* chars, UInt32 count) {
  // The largest box 16-bit coordinates allow, so the frame sets no narrower limit on the text. A
  // failed layout counts as width 0.
  Rect box{0, 0, 32767, 32767};
  if (DrawingBoxCall(t, chars, count, &box,
                     kTXNSetFlushnessMask | kTXNSetJustificationMask | kTXNUseFontFallBackMask |
                         kTXNDontWrapTextMask | kTXNDontDrawTextMask,
                     kATSUStartAlignment) != noErr)
    return 0;
  return box.right - box.left;
}

}  // namespace

// Fills the style from the object's attributes once and then keeps it: while styleValid is 1 the
// call returns at once. Code that changes the font, size, colour or face must reset styleValid, or
// the own-drawn text keeps its old look.
void MLTEBuildStyle(MLTEText* t) {
  if (t->styleValid == 1 || !t->object) return;
  t->styleValid = 1;
  (void)ATSUClearStyle(t->atsuStyle);
  Str255 name = {0};
  RGBColor color{};
  TXNTypeAttributes a[4]{};
  a[0].tag = kTXNQDFontColorAttribute;
  a[0].size = kTXNQDFontColorAttributeSize;
  a[0].data.dataPtr = &color;
  a[1].tag = kTXNQDFontNameAttribute;
  a[1].size = kTXNFontNameAttributeSize;
  a[1].data.dataPtr = name;
  a[2].tag = kTXNQDFontSizeAttribute;
  a[2].size = kTXNFontSizeAttributeSize;
  a[3].tag = kTXNQDFontStyleAttribute;
  a[3].size = kTXNQDFontStyleAttributeSize;
  TXNContinuousFlags flags = 0;
  (void)platform::TXNGetContinuousTypeAttributesInRange(t->object, 0, kTXNEndOffset, &flags, 4, a);
  // A requested name or size wins over what the object reports. The name is a Pascal string, so a
  // zero first byte means none was requested; for the size that mark is -1. A requested 12 becomes
  // 12 << 16, the same Fixed form the engine returns.
  const UInt8* family = t->requestedFontName[0] ? t->requestedFontName : name;
  Fixed size =
      t->requestedFontSize != -1 ? Fixed(t->requestedFontSize << 16) : Fixed(a[2].data.dataValue);
  const auto face = FMFontStyle(a[3].data.dataValue & 0xFF);
  FMFont font = 0;
  FMFontStyle intrinsic = 0;
  // The face takes part in the lookup, so a bold face can pick another font of the family. Bold is
  // not set as an attribute below; italic and underline are, from bits 2 and 4.
  const FMFontFamily fam = FMGetFontFamilyFromName(family);
  const bool haveFont =
      fam != -1 && FMGetFontFromFontFamilyInstance(fam, face, &font, &intrinsic) == noErr;
  Boolean italic = (face & 2) != 0, underline = (face & 4) != 0;
  ATSUFontID fontID = font;
  ATSUAttributeTag tags[] = {kATSUColorTag, kATSUFontTag, kATSUSizeTag, kATSUQDItalicTag,
                             kATSUQDUnderlineTag};
  ByteCount sizes[] = {sizeof color, sizeof fontID, sizeof size, sizeof italic, sizeof underline};
  ATSUAttributeValuePtr values[] = {&color, &fontID, &size, &italic, &underline};
  if (haveFont) {
    (void)ATSUSetAttributes(t->atsuStyle, 5, tags, sizes, values);
  } else {
    // Without a font the font tag is left out, because fontID would still be 0. Colour, size,
    // italic and underline are set all the same, and the cleared style keeps its default font.
    ATSUAttributeTag rest[] = {kATSUColorTag, kATSUSizeTag, kATSUQDItalicTag, kATSUQDUnderlineTag};
    ByteCount restSizes[] = {sizeof color, sizeof size, sizeof italic, sizeof underline};
    ATSUAttributeValuePtr restValues[] = {&color, &size, &italic, &underline};
    (void)ATSUSetAttributes(t->atsuStyle, 4, rest, restSizes, restValues);
  }
}

// The character echoed for each of a password's.
constexpr UniChar kDrawingPasswordBullet = 0x2022;

// Draws the text when draw is true; otherwise measures it and writes the laid-out rectangle to the
// box. A null text means the object's own, and count is then replaced by its length. Drawing
// leaves the box as the caller passed it.
void MLTEDrawTextBox(MLTEText* t, Rect* box, const UniChar* text, UInt32 count, bool draw) {
  if (!t->object) return;
  UInt32 options = kTXNSetFlushnessMask | kTXNSetJustificationMask | kTXNUseFontFallBackMask;
  const SInt32 just = DrawingJustification(t);
  Fract flushness = DrawingFlushnessOf(just);
  const bool noWrap = MLTEGetControl(t, kTXNWordWrapStateTag) == kTXNNoAutoWrap;
  // The widening is done on a copy, since the original box is still needed for erasing and for the
  // right-aligned cases below.
  Rect work = *box;
  if (draw && noWrap) {
    options |= kTXNDontWrapTextMask;
    // Right-aligned text grows to the left, so a box from 10 to 70 becomes -15990 to 70 and the
    // text still ends at 70. Centred text grows by 8,000 on both sides, which keeps its middle.
    // The right side is held at 32767, the limit of a 16-bit coordinate.
    if (just == kTXNFlushRight) {
      work.left = SInt16(work.left - kDrawingSingleLineSpan);
    } else if (just == kTXNCenter) {
      work.right = SInt16(std::min<SInt32>(work.right + kDrawingSingleLineSpan / 2, 32767));
      work.left = SInt16(work.left - kDrawingSingleLineSpan / 2);
    } else {
      work.right = SInt16(std::min<SInt32>(work.right + kDrawingSingleLineSpan, 32767));
    }
  }
  if (!draw) {
    // Unwrapped text is measured in a box at 0,0 that has nothing to do with the caller's, so the
    // differences of the returned sides are what counts. Wrapped text keeps the caller's box,
    // whose width decides where the lines break.
    if (noWrap) {
      options |= kTXNDontWrapTextMask;
      work = (just == kTXNFlushRight || just == kTXNCenter) ? Rect{0, 0, 0, 0}
                                                            : Rect{0, 0, 32767, 32767};
    }
    options |= kTXNDontDrawTextMask;
  }
  if (draw && !t->transparent) {
    RGBColor saved{};
    GetBackColor(&saved);
    // The packed colour has red in its low byte, then green, then blue. Multiplying by 257 spreads
    // 8 bits over 16: 0xFF becomes 0xFFFF and 0x80 becomes 0x8080.
    const auto packed = UInt32(t->backColor);
    const RGBColor back{UInt16((packed & 0xFF) * 257), UInt16(((packed >> 8) & 0xFF) * 257),
                        UInt16(((packed >> 16) & 0xFF) * 257)};
    RGBBackColor(&back);
    // Erases the caller's box and not the widened one, which would wipe out what stands beside the
    // field.
    EraseRect(box);
    RGBBackColor(&saved);
  }
  // Has to come before the measuring and the size lookup below, which both read the style.
  MLTEBuildStyle(t);
  // Lives to the end of the function because chars may point into it until the last layout call.
  std::vector<UniChar> own;
  const UniChar* chars = text;
  if (!text) {
    own = DrawingObjectText(t);
    chars = own.data();
    count = UInt32(own.size());
  }
  // With password echo on the program shows and measures bullets, as the
  // engine does: a field drawn while unfocused never shows its text.
  if (t->passwordOn) {
    // The count alone decides the result, so three characters become three bullets whether they
    // came from the caller or the object. Filling the vector can move its buffer, so chars is
    // taken from it again.
    own.assign(count, kDrawingPasswordBullet);
    chars = own.data();
  }
  if (draw && noWrap) {
    if (just == kTXNFlushRight) {
      // Text wider than its box would show its end if it stayed right-aligned. It is laid out from
      // the box's left edge instead, so its beginning shows and the clip cuts the rest.
      const SInt32 width = DrawingNaturalWidth(t, chars, count);
      if (width > box->right - box->left) {
        work = Rect{box->top, box->left, box->bottom,
                    SInt16(std::min<SInt32>(box->right + kDrawingSingleLineSpan, 32767))};
        flushness = kATSUStartAlignment;
      } else if (count && chars[count - 1] == ' ') {
        // Trailing spaces keep their place at the right edge: they are
        // measured underlined, which gives blanks their width.
        std::vector<UniChar> spaced(chars, chars + count);
        spaced.push_back(' ');
        // The underline is switched on just for this measurement and put back at once, because the
        // style stays cached and the drawing below uses it too.
        const bool wasUnderlined = DrawingUnderlined(t);
        DrawingSetUnderline(t, true);
        const SInt32 spacedWidth = DrawingNaturalWidth(t, spaced.data(), UInt32(spaced.size()));
        DrawingSetUnderline(t, wasUnderlined);
        // The measured string has one blank more than the text. With "a" 6, "b" 7 and blanks of 6,
        // "ab" and two blanks measure 31, so the text starts 31 pixels left of the box's right
        // edge.
        work = Rect{box->top, SInt16(box->right - spacedWidth), box->bottom,
                    SInt16(std::min<SInt32>(box->right + kDrawingSingleLineSpan, 32767))};
        flushness = kATSUStartAlignment;
      }
    }
    // At 12 points 1,333 characters remain. Of 2,000, left alignment keeps the first 1,333, right
    // alignment skips the first 667, and centring skips 333 in front and leaves off 334 behind.
    const UInt32 maximum = UInt32(kDrawingSingleLineSpan / DrawingStylePoints(t));
    if (count > maximum) {
      if (just == kTXNFlushRight)
        chars += count - maximum;
      else if (just == kTXNCenter)
        chars += (count - maximum) / 2;
      count = maximum;
    }
    options |= kTXNDontUpdateBoxRectMask;
  }
  // The rectangle is handed back for a successful measurement alone; after a failure the caller's
  // box is as it was.
  if (DrawingBoxCall(t, chars, count, &work, options, flushness) == noErr && !draw) *box = work;
}

// Draws through the overlap of the port's clip and the box. Without it a single line laid out in
// the widened box would run across its neighbours.
void MLTEDrawClipped(MLTEText* t, GWorldPtr port, const Rect* box, const UniChar* text,
                     UInt32 count) {
  GrafPtr saved = nullptr;
  GetPort(&saved);
  SetPort(port);
  RgnHandle clip = NewRgn();
  // The clip belongs to the port, so it is read after the switch to that port and restored before
  // the switch back.
  GetClip(clip);
  RgnHandle boxRgn = NewRgn();
  RectRgn(boxRgn, box);
  RgnHandle both = NewRgn();
  SectRgn(clip, boxRgn, both);
  SetClip(both);
  Rect work = *box;
  MLTEDrawTextBox(t, &work, text, count, true);
  SetClip(clip);
  DisposeRgn(both);
  DisposeRgn(boxRgn);
  DisposeRgn(clip);
  SetPort(saved);
}

void MLTEDraw(MLTEText* t, GWorldPtr port) {
  if (!t->object) return;
  // The own-drawn path passes no text, so MLTEDrawTextBox fetches the object's. A null port means
  // the window's port, and with no window either nothing is drawn.
  if (t->ownDrawUnfocused && !t->focused) {
    Rect view{};
    MLTEGetViewRect(t, &view);
    CGrafPtr target = port ? port : (t->window ? GetWindowPort(t->window) : nullptr);
    if (target) MLTEDrawClipped(t, target, &view, nullptr, 0);
    return;
  }
  if (MLTEModernSystem() || t->focused) {
    TXNDraw(t->object, port);
    return;
  }
  // Option 11 is on just while the engine draws, and its earlier value returns afterwards, so the
  // caller sees no change.
  const SInt32 wasReadOnly = MLTEGetOption(t, 11);
  MLTESetOption(t, 11, 1);
  TXNDraw(t->object, port);
  MLTESetOption(t, 11, wasReadOnly);
}

// A given text is laid out with the record's style; a null text asks the engine for the bounds of
// what the object holds. Without an object, or when the engine fails, width and height are not
// written, so callers set them beforehand.
void MLTEMeasure(MLTEText* t, SInt32* width, SInt32* height, const UniChar* text, UInt32 count) {
  if (!t->object) return;
  if (text) {
    Rect box{};
    MLTEGetViewRect(t, &box);
    MLTEDrawTextBox(t, &box, text, count, false);
    *width = box.right - box.left;
    *height = box.bottom - box.top;
    return;
  }
  TXNLongRect bounds{};
  if (TXNGetRectBounds(t->object, nullptr, nullptr, &bounds) != noErr) return;
  *width = bounds.right - bounds.left;
  *height = bounds.bottom - bounds.top;
}

// Returns the count that includes the first character crossing the width, not the count that fits;
// callers step back from there. With ends at 6, 13, 19 and 24, a width of 14 gives 3. When
// everything fits the result is length. Widths are those of the current port's font, and the
// widths array needs room for one entry more than the result.
SInt32 MLTEFitChars(MLTEText* t, SInt32 length, const UInt8* text, SInt16* widths, SInt32 width) {
  SInt32 lo = 0, hi = length;
  // The first count whose width exceeds the width.
  while (lo < hi) {
    SInt32 mid = (lo + hi) / 2;
    if (MLTETwoByteScript())
      while (mid > 0 && text[mid - 1] >= 0x81 && text[mid - 1] <= 0xFC) --mid;
    if (TextWidth(text, 0, SInt16(mid + 1)) > width)
      hi = mid;
    else
      lo = mid + 1;
  }
  const SInt32 fit = std::min(lo + 1, length);
  (void)t;
  if (widths) MeasureText(SInt16(fit), text, widths);
  return fit;
}

// Returns how many bytes the next line takes: 0 for an empty text, otherwise at least 1, so a loop
// over the lines moves on even when the box is narrower than a character.
SInt32 MLTEFindLineBreak(MLTEText* t, const UInt8* text, SInt32 n, SInt32 width) {
  if (n <= 0) return 0;
  if (MLTETwoByteScript()) {
    Fixed w = Fixed(width) << 16;
    SInt32 offset = 0;
    // An overflow result means that the text ran out before the width did, so the line takes all
    // of it.
    if (StyledLineBreak(text, n, 0, n, 0, &w, &offset) == smBreakOverflow) return n;
    return std::max<SInt32>(offset, 1);
  }
  const SInt32 m = std::min(n, kDrawingMaxMacLineBytes);
  std::vector<SInt16> widths(size_t(m) + 1);
  SInt32 fit = MLTEFitChars(t, m, text, widths.data(), width);
  // MLTEFitChars gives a count wider than the width unless everything fits, so this test tells the
  // two cases apart.
  if (widths[size_t(fit)] <= width) return fit;  // the whole part fits
  while (fit > 1 && widths[size_t(fit)] >= width) --fit;
  SInt32 space = fit;
  while (space > 0 && text[space - 1] != ' ') --space;
  if (space > 0) fit = space;
  return std::max<SInt32>(fit, 1);
}

void MLTEDrawMacTextBox(MLTEText* t, GWorldPtr port, const Rect* box, const Rect* other,
                        const UInt8* text, SInt32 n) {
  const Rect r = other ? *other : *box;
  if (n <= 0 || !text) return;
  const SInt32 just = DrawingJustification(t);
  GrafPtr saved = nullptr;
  GetPort(&saved);
  SetPort(port);
  FontInfo info{};
  GetFontInfo(&info);
  const SInt32 lineHeight = info.ascent + info.descent + info.leading;
  const SInt32 boxWidth = r.right - r.left;
  // Left-aligned lines start one pixel inside the box; right-aligned and centred ones use its full
  // width.
  auto xFor = [&](SInt32 lineWidth) {
    if (just == kTXNFlushRight) return r.left + (boxWidth - lineWidth);
    if (just == kTXNCenter) return r.left + (boxWidth - lineWidth) / 2;
    return r.left + 1;
  };
  // Lines are broken when the box is at least one and a half lines high. For lines of 13 pixels, a
  // height of 20 passes (39 <= 40) and 19 gives a single line (39 > 38).
  if (lineHeight * 3 <= (r.bottom - r.top) * 2) {
    SInt32 at = 0, top = r.top;
    bool first = true;
    while (top < r.bottom && at < n) {
      SInt32 end = at;
      while (end < n && text[end] != 13) ++end;
      // An empty paragraph gives 0 here; the return is then skipped below and the top still moves
      // down, which leaves a blank line.
      SInt32 len = MLTEFindLineBreak(t, text + at, end - at, boxWidth);
      SInt32 shown = len;
      // Blanks at the end of a broken line would push right-aligned or centred text off its place,
      // so they are not counted. A text that is one line in all keeps them.
      if ((just == kTXNFlushRight || just == kTXNCenter) && (at + len != n || !first))
        while (shown > 0 && text[at + shown - 1] == ' ') --shown;
      const SInt32 w = TextWidth(text + at, 0, SInt16(shown));
      DrawTextATSUI(text + at, shown, SInt16(xFor(w)), SInt16(top + info.ascent));
      at += len;
      // After a line, either one return is taken, or the blanks and control characters up to the
      // next return are skipped, so a wrapped line does not begin with a blank.
      if (at < n && text[at] == 13) {
        ++at;
      } else {
        while (at < n && text[at] < 0x21 && text[at] != 13) ++at;
      }
      top += lineHeight;
      first = false;
    }
  } else {
    SInt32 len = 0;
    while (len < n && len < kDrawingMaxMacLineBytes && text[len] != 13) ++len;
    if (TextWidth(text, 0, SInt16(len)) > boxWidth) {
      std::vector<SInt16> widths(size_t(len) + 1);
      // Here a line exactly as wide as the box is kept, unlike in MLTEFindLineBreak. For "abcdef"
      // with ends at 6, 13, 18 and 24 in a box of 20, the count goes from 4 back to 3.
      SInt32 fit = MLTEFitChars(t, len, text, widths.data(), boxWidth);
      while (fit > 1 && widths[size_t(fit)] > boxWidth) --fit;
      if (MLTETwoByteScript() && fit > 0 && text[fit - 1] >= 0x81 && text[fit - 1] <= 0xFC) --fit;
      len = std::max<SInt32>(fit, 1);
    }
    const SInt32 w = TextWidth(text, 0, SInt16(len));
    DrawTextATSUI(text, len, SInt16(xFor(w)), SInt16(r.top + info.ascent));
  }
  SetPort(saved);
}

// Moves the caret that shows where a drop would land. A kind of 0 starts afresh, 1 takes the caret
// away, and others move it. A caret is removed by drawing the same line a second time, so
// dropCaretShown must match what is on the screen and both drawings need the same painter
// settings.
void MLTEDrawDropCaret(MLTEText* t, VDragger* dragger, Point where, SInt32 kind,
                       VPainter* painter) {
  (void)dragger;
  const PainterColor lineColor = painter->GetLineColor();
  Pattern pattern{};
  painter->GetLinePatternData(&pattern);
  const double lineWidth = painter->GetLineWidth();
  const SInt16 mode = painter->GetDrawingMode();
  painter->SetLineColor(10);
  painter->SetLinePattern(6);
  painter->SetLineWidth(1);
  painter->SetDrawingMode(2);
  Rect view{};
  MLTEGetViewRect(t, &view);
  auto drawAt = [&](SInt32 offset) {
    SInt32 h = 0, v = 0;
    MLTEOffsetToPoint(t, offset, &h, &v);
    Fixed lineW = 0, lineH = 0;
    (void)MLTEGetLineMetrics(t, 0, &lineW, &lineH);
    const SInt32 x = view.left + h, y = view.top + v + 1;
    painter->DrawLine(x, y, x, y + (lineH >> 16) - 1);
  };
  // Forgets an earlier caret without drawing, so one that is still on the screen has to be removed
  // first with kind 1.
  if (kind == 0) t->dropCaretShown = t->dropCaretTarget = -1;
  if (kind == 1) {
    if (t->dropCaretShown != -1) drawAt(t->dropCaretShown);
    t->dropCaretShown = t->dropCaretTarget = -1;
  } else {
    SInt32 target = MLTEPointToOffset(t, where.h - view.left, where.v - view.top);
    SInt32 s = 0, e = 0;
    MLTEGetSelection(t, &s, &e);
    if (target != -1) {
      SInt32 sh = 0, sv = 0, eh = 0, ev = 0;
      MLTEOffsetToPoint(t, s, &sh, &sv);
      MLTEOffsetToPoint(t, e, &eh, &ev);
      const SInt32 ph = where.h - view.left;
      // Hides the caret over the selection. The offsets at its two ends are shared with the text
      // outside, so there the horizontal position decides: with a selection from 6 to 11, a point
      // just left of the start keeps target 6.
      if ((target > s && target < e) || (target == s && s != e && ph >= sh) ||
          (target == e && s != e && eh >= ph))
        target = -1;
    }
    t->dropCaretTarget = target;
    // Drawing an unchanged target again would remove its caret, so nothing happens until the
    // target moves.
    if (target != t->dropCaretShown) {
      if (target != -1) drawAt(target);
      if (t->dropCaretShown != -1) drawAt(t->dropCaretShown);
      t->dropCaretShown = target;
    }
  }
  painter->SetLineColorValue(lineColor);
  painter->SetLinePatternData(pattern);
  painter->SetLineWidth(lineWidth);
  painter->SetDrawingMode(mode);
}

// Sets the cursor, scrolls while the pointer is held near an edge that may scroll, and keeps the
// drop caret up to date. It does not return before the scrolling stops or the button is up.
void MLTETrackDrag(MLTEText* t, VDragger* dragger, Point where, SInt32 kind, VPainter* painter) {
  const bool canH = MLTEGetOption(t, 4) || MLTEGetOption(t, 5);
  const bool canV = MLTEGetOption(t, 2) || MLTEGetOption(t, 3);
  if (VCursor* cursor = TheCursor()) {
    // A drop from elsewhere, or from this frame with Option, copies.
    const bool fromHere =
        dragger->GetSource() && static_cast<void*>(dragger->GetSource()) == t->dropRefCon;
    const bool copies = kind != 1 && (!fromHere || SysIsOptionKeyDown());
    cursor->Set(copies ? kDragDropCursor : 0);
  }
  Rect view{};
  MLTEGetViewRect(t, &view);
  UInt32 delay = kDrawingDragStartDelay;
  Point last{};
  GetGlobalMouse(&last);
  bool stepped = false;
  do {
    stepped = false;
    const SInt32 h = where.h - view.left, v = where.v - view.top;
    const SInt32 width = view.right - view.left, height = view.bottom - view.top;
    SInt32 dh = 0, dv = 0;
    if (canH) {
      // The step grows with the distance past the 10-pixel margin. In a view 100 wide, h = 5 gives
      // -5, h = 95 gives 5, and a point outside gives still more.
      if (h < kDrawingDragEdge)
        dh = h - kDrawingDragEdge;
      else if (h > width - kDrawingDragEdge)
        dh = kDrawingDragEdge - (width - h);
    }
    if (canV) {
      if (v < kDrawingDragEdge)
        dv = v - kDrawingDragEdge;
      else if (v > height - kDrawingDragEdge)
        dv = kDrawingDragEdge - (height - v);
    }
    if (dh > 0) {
      // Not past the end of the text: its right end measured from offset 0.
      SInt32 h0 = 0, v0 = 0;
      MLTEOffsetToPoint(t, 0, &h0, &v0);
      SInt32 textWidth = 0, textHeight = 0;
      MLTEMeasure(t, &textWidth, &textHeight, nullptr, 0);
      // h0 is negative once the text has scrolled. With a text 240 wide, a view of 100 and steps
      // of 5, scrolling goes on from h0 = -135 and stops at -140, where the text's end meets the
      // view's edge.
      if (h0 + textWidth - dh < width) dh = 0;
    }
    if (dh || dv) {
      const UInt32 before = TickCount();
      {
        MLTENoDrawLift lift(t);
        // The caret goes before the text scrolls and returns after it, since the second drawing
        // must hit the same pixels as the first.
        MLTEDrawDropCaret(t, dragger, where, 1, painter);
        SInt32 sv = dv, sh = dh;
        (void)TXNScroll(t->object, kTXNScrollUnitsInPixels, kTXNScrollUnitsInPixels, &sv, &sh);
        MLTEDrawDropCaret(t, dragger, where, 0, painter);
      }
      // Polling the button lets the clock run (a scripted mouse path steps it).
      while (UInt32(TickCount() - before) < delay && Button()) {
      }
      // The waits run 5, 4, 3 and then 2 ticks, so a held drag speeds up.
      if (delay > 2) --delay;
      Point now{};
      GetGlobalMouse(&now);
      where.h = SInt16(where.h + now.h - last.h);
      where.v = SInt16(where.v + now.v - last.v);
      last = now;
      stepped = true;
    }
    MLTEDrawDropCaret(t, dragger, where, kind, painter);
  } while (stepped && SysPlainMouseDown(false));
}

// Hands the dropped text to the callback and returns the callback's result, or 0 when nothing was
// handed over. A drop from elsewhere is accepted anywhere; one from the same source has to land
// outside the selection. The callback must be set, which MLTEReceiveDrop checks before coming
// here.
SInt32 MLTEReceiveDropFrom(MLTEText* t, VScrap* scrap, bool fromSameSource, Point where,
                           const DragDropInfo* info) {
  SInt32 result = 0;
  bool accept = !fromSameSource;
  if (fromSameSource) {
    Rect view{};
    MLTEGetViewRect(t, &view);
    const SInt32 ph = where.h - view.left, pv = where.v - view.top;
    const SInt32 offset = MLTEPointToOffset(t, ph, pv);
    SInt32 s = 0, e = 0, sh = 0, sv = 0, eh = 0, ev = 0, nh = 0, nv = 0;
    MLTEGetSelection(t, &s, &e);
    if (offset == s) {
      MLTEOffsetToPoint(t, s, &sh, &sv);
      accept = ph <= sh;
    } else if (offset == e) {
      MLTEOffsetToPoint(t, e, &eh, &ev);
      MLTEOffsetToPoint(t, e + 1, &nh, &nv);
      // Where the position after the selection's end gives the same point as the end itself, a
      // drop there counts just with Option down.
      accept = (eh == nh && ev == nv) ? info && info->optionDown : ph >= nh;
    } else {
      accept = offset < s || offset > e;
    }
  }
  if (accept && scrap) {
    // Unicode text is preferred and goes out as kind 2; 8-bit text is the fallback, as kind 3.
    SInt32 kind = 2;
    OSType flavor = kTXNUnicodeTextData;
    if (!scrap->HasFlavor(flavor)) {
      kind = 3;
      flavor = kTXNTextData;
    }
    if (scrap->HasFlavor(flavor)) {
      const SInt32 declared = scrap->GetFlavorSize(flavor);
      Handle data = scrap->GetFlavorData(flavor);
      // The size the scrap declares and the bytes it handed over agree
      // before anything is copied; the copy gets two zero bytes after them.
      const UInt64 held = data ? UInt64(GetHandleSize(data)) : 0;
      if (data && declared >= 0 && UInt64(declared) <= held) {
        std::vector<UInt8> copy(UInt64(declared) + 2, 0);
        HLock(data);
        std::memcpy(copy.data(), *data, UInt64(declared));
        HUnlock(data);
        // The copy lasts for this call alone, so a callback that wants the bytes later has to copy
        // them.
        result = t->dropCallback(t, copy.data(), UInt64(declared), kind, where, fromSameSource,
                                 info, t->dropRefCon);
      }
      // The handle from the scrap is this function's to free, whether or not its size was
      // accepted.
      if (data) DisposeHandle(data);
    }
  }
  t->dropCaretShown = t->dropCaretTarget = -1;
  return result;
}

SInt32 MLTEReceiveDrop(MLTEText* t, VDragger* dragger, Point where, const DragDropInfo* info) {
  SInt32 result = 0;
  if (!t->dropCallback) {
    // The Drag Manager model keeps no sender-window attribute: every drop
    // the engine takes itself is a copy.
    result = TXNDragReceiver(t->object, t->frameID, t->window, dragger->GetDragRef(), false);
    t->dropCaretShown = t->dropCaretTarget = -1;
    return result;
  }
  // A dragger of another type has no scrap to give; the drop then ends with 0 and the caret marks
  // are still reset.
  auto* dd = dynamic_cast<VDragDropDragger*>(dragger);
  VScrap* scrap = dd ? dd->GetScrap() : nullptr;
  // The callback's refCon doubles as the identity of the owning frame, so it must be the same
  // pointer the dragger returns as its source.
  const bool same =
      dragger->GetSource() && static_cast<void*>(dragger->GetSource()) == t->dropRefCon;
  return MLTEReceiveDropFrom(t, scrap, same, where, info);
}
