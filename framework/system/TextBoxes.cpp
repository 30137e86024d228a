/*
 * Breaks text into lines that fit a width, and measures or draws them in the current port's font.
 * Byte text goes through FindLineBreak, which uses the Script Manager's line breaking in a
 * double-byte script and a table of character positions otherwise. Drawing shares one template,
 * with a small struct for each kind of text supplying its measuring, breaking and drawing. The
 * loops rely on a break taking at least one character of a non-empty line; without that they would
 * not advance.
 */
#include "framework/system/TextBoxes.h"

#include <algorithm>
#include <vector>

#include "framework/system/TextSettings.h"
#include "platform/Memory.h"
#include "platform/Script.h"
#include "platform/draw/LineBreak.h"
#include "platform/draw/TextMetrics.h"
#include "platform/draw/UnicodeText.h"

namespace {

bool DoubleByteText() { return TextSettings().doubleByteScriptActive != 0; }

// The text calls take 16-bit counts, so a longer length is cut to 32767 instead of wrapping round.
SInt16 ClampCount(SInt32 n) { return SInt16(std::clamp<SInt32>(n, 0, 32767)); }

// Position tables up to this many entries live on the stack.
constexpr SInt32 kStackPositions = 256;

// Left-set lines start one pixel in, and 0 follows the system's direction. Centring shifts right,
// which rounds down: a 41 pixel line in a 100 pixel box starts at 29. A line wider than the box
// gets a negative offset when centred or set right.
SInt32 JustifiedOffset(SInt16 justification, SInt32 boxWidth, SInt32 lineWidth) {
  const bool rightToLeft = GetSysDirection() == -1;
  if (justification == -2 || (justification == 0 && !rightToLeft)) return 1;
  if (justification == 1) return (boxWidth - lineWidth) >> 1;
  if (justification == -1 || justification == 0) return boxWidth - lineWidth;
  return 0;
}

// Blanks at the end do not move a left-set line, but they would push a centred or right-set one
// off its place.
bool KeepsTrailingBlanks(SInt16 justification) {
  return justification == -2 || (justification == 0 && GetSysDirection() != -1);
}

}  // namespace

// Searches by halves so that only the characters needed are measured. The table needs count + 1
// entries, and the last one filled may lie beyond width, so callers walk back from it. With ten
// characters of 6 pixels and a width of 25 the search ends at lo = 4, hi = 5: the result is 5 and
// positions[5] is 30.
SInt16 MeasureTextPositions(SInt16 count, const UInt8* text, SInt16* positions, SInt16 width) {
  if (!positions) return 0;
  positions[0] = 0;
  if (!text || count <= 0) return 0;
  SInt32 lo = 0, hi = count;
  while (hi > lo + 1) {
    SInt32 mid = (lo + hi) / 2;
    if (DoubleByteText()) {
      while (mid > lo && CharacterByteType(text, SInt16(mid), smSystemScript) == smFirstByte) --mid;
      if (mid <= lo) break;
    }
    if (TextWidth(text, 0, SInt16(mid)) > width)
      hi = mid;
    else
      lo = mid;
  }
  MeasureText(SInt16(hi), text, positions);
  return SInt16(std::min<SInt32>(hi, count));
}

SInt32 FindLineBreak(const UInt8* text, SInt32 length, SInt16 width) {
  if (!text || length <= 0) return 0;
  if (DoubleByteText()) {
    // StyledLineBreak takes the room as a Fixed, with the whole pixels in the upper 16 bits.
    Fixed room = Fixed(SInt32(width) << 16);
    SInt32 offset = -1;
    const StyledLineBreakCode code = StyledLineBreak(text, length, 0, length, 0, &room, &offset);
    if (code == smBreakOverflow) return length;
    // A break before the first character would stop the callers advancing:
    // a line takes at least one character, two bytes for a two-byte one.
    if (offset <= 0)
      offset = (length > 1 && CharacterByteType(text, 0, smSystemScript) == smFirstByte) ? 2 : 1;
    return std::min(offset, length);
  }
  // A longer line is measured only this far, so the result can be less than length even when
  // everything measured fits.
  const SInt32 count = std::min(length, kMaxMeasuredLineLength);
  SInt16 onStack[kStackPositions + 1];
  SInt16* positions = onStack;
  Ptr block = nullptr;
  if (count + 1 > kStackPositions) {
    block = NewPtr(Size(count + 1) * Size(sizeof(SInt16)));
    // Without memory for the table the whole text counts as one line, so callers still advance.
    if (!block) return length;
    positions = reinterpret_cast<SInt16*>(block);
  }
  SInt32 n = MeasureTextPositions(SInt16(count), text, positions, width);
  if (positions[n] > width) {
    while (n > 0 && positions[n] > width) --n;
    // The result is the index of the blank, which therefore starts the remaining text. With room
    // for five characters of "one two", n goes from 5 back to 3. A blank just after the last
    // fitting character counts too, but one at index 0 does not, since that would give an empty
    // line.
    for (SInt32 i = n; i > 0; --i)
      if (text[i] <= ' ') {
        n = i;
        break;
      }
    if (n == 0) n = 1;
  }
  if (block) DisposePtr(block);
  return n;
}

void DrawTextAt(const UInt8* text, SInt32 length, SInt16 h, SInt16 v) {
  MoveTo(h, v);
  DrawText(text, 0, ClampCount(length));
}

namespace {

// The two kinds of text a box draws, bytes in the system script and UTF-16,
// share one layout: these say how each is measured, broken and drawn.
struct ByteBoxText {
  using Char = UInt8;
  static SInt32 Width(const UInt8* p, SInt32 n) { return TextWidth(p, 0, ClampCount(n)); }
  static SInt32 Break(const UInt8* p, SInt32 n, SInt16 width) { return FindLineBreak(p, n, width); }
  static SInt32 Visible(const UInt8* p, SInt32 n) { return VisibleLength(p, n); }
  static void Draw(const UInt8* p, SInt32 n, SInt16 h, SInt16 v) { DrawTextAt(p, n, h, v); }
  // A blank or control character after a line that the next line skips.
  static bool PassedOver(const UInt8* p) {
    // A return is left for the layout loop, which ends a line with it.
    if (*p >= 33 || *p == '\r') return false;
    // In a double-byte script a low value counts only when the byte is a character by itself.
    return !DoubleByteText() || CharacterByteType(p, 0, smSystemScript) == smSingleByte;
  }
  // The characters of the first n that fit on one line of boxWidth (at
  // least 1), *width their width.
  static SInt32 FitOneLine(const UInt8* text, SInt32 n, SInt32 boxWidth, SInt32* width) {
    *width = Width(text, n);
    if (*width > boxWidth) {
      SInt16 onStack[kStackPositions + 1];
      SInt16* positions = onStack;
      Ptr block = nullptr;
      if (n + 1 > kStackPositions) {
        block = NewPtr(Size(n + 1) * Size(sizeof(SInt16)));
        positions = block ? reinterpret_cast<SInt16*>(block) : nullptr;
      }
      // If the table could not be had, n and *width remain those of the whole text, and it is not
      // cut to the box.
      if (positions) {
        n = MeasureTextPositions(SInt16(n), text, positions, SInt16(boxWidth));
        while (n > 1 && positions[n] > boxWidth) --n;
        *width = positions[n];
      }
      if (block) DisposePtr(block);
    }
    // The cut may have fallen between the two bytes of a character. Bytes are dropped until the
    // last one kept completes a character, and the width is measured again.
    if (DoubleByteText()) {
      const SInt32 before = n;
      while (n > 0) {
        const SInt16 kind = CharacterByteType(text, SInt16(n - 1), smSystemScript);
        if (kind == smSingleByte || kind == smLastByte) break;
        --n;
      }
      if (n != before) *width = Width(text, n);
    }
    return n;
  }
};

// The second half of a surrogate pair; a cut just before such a unit would split the pair.
bool IsLowSurrogate(UniChar c) { return c >= 0xDC00 && c <= 0xDFFF; }

struct UnicodeBoxText {
  using Char = UniChar;
  static SInt32 Width(const UniChar* p, SInt32 n) { return UnicodeTextWidth(p, n); }
  // As FindLineBreak: before the last blank or control character that
  // fits, else after the last character that fits, at least one character;
  // a surrogate pair is never cut.
  static SInt32 Break(const UniChar* text, SInt32 length, SInt16 width) {
    if (!text || length <= 0) return 0;
    const SInt32 count = std::min(length, kMaxMeasuredLineLength);
    std::vector<SInt32> positions(size_t(count) + 1);
    MeasureUnicodeText(text, count, positions.data());
    if (positions[size_t(count)] <= width) return count;
    SInt32 n = count;
    while (n > 0 && positions[size_t(n)] > width) --n;
    for (SInt32 i = n; i > 0; --i)
      if (text[i] <= ' ') {
        n = i;
        break;
      }
    // A cut inside a pair moves in front of it. If that leaves nothing, the next line takes the
    // whole first character: with room for only the first half of a leading pair, n goes from 1 to
    // 0 and then to 2.
    if (n > 0 && n < count && IsLowSurrogate(text[n])) --n;
    if (n == 0) n = count > 1 && IsLowSurrogate(text[1]) ? 2 : 1;
    return n;
  }
  static SInt32 Visible(const UniChar* p, SInt32 n) {
    while (n > 0 && (p[n - 1] == ' ' || p[n - 1] == '\t')) --n;
    return n;
  }
  static void Draw(const UniChar* p, SInt32 n, SInt16 h, SInt16 v) {
    MoveTo(h, v);
    DrawUnicodeText(p, n);
  }
  static bool PassedOver(const UniChar* p) { return *p < 33 && *p != '\r'; }
  static SInt32 FitOneLine(const UniChar* text, SInt32 n, SInt32 boxWidth, SInt32* width) {
    *width = Width(text, n);
    if (*width <= boxWidth) return n;
    std::vector<SInt32> positions(size_t(n) + 1);
    MeasureUnicodeText(text, n, positions.data());
    SInt32 k = n;
    while (k > 1 && positions[size_t(k)] > boxWidth) --k;
    // A pair stays whole: the first one even when it is wider than the box.
    if (k < n && IsLowSurrogate(text[k])) k = k > 1 ? k - 1 : k + 1;
    *width = positions[size_t(k)];
    return k;
  }
};

// The return itself is not counted: text that starts with one gives 0, and text without one gives
// remaining.
template <class Char>
SInt32 LineLengthBeforeReturn(const Char* p, SInt32 remaining) {
  SInt32 n = 0;
  while (n < remaining && p[n] != '\r') ++n;
  return n;
}

template <class T>
void DrawBoxText(const typename T::Char* text, SInt32 length, const Rect& box,
                 SInt16 justification) {
  if (!text || length <= 0) return;
  FontInfo info{};
  GetFontInfo(&info);
  const SInt32 lineHeight = info.ascent + info.descent + info.leading;
  const SInt32 boxWidth = box.right - box.left;

  // Lines are wrapped only in a box taller than one and a half lines. At a line height of 12 the
  // limit is 18: a box 19 high wraps, one 18 high gets a single line.
  if (lineHeight * 3 / 2 < box.bottom - box.top) {
    // Starting above the top by the leading, which the baseline adds back, puts the first baseline
    // at the top plus the ascent, as in the single-line case.
    SInt32 y = box.top - info.leading;
    SInt32 at = 0;
    bool firstLine = true;
    // A line is drawn if it starts above the bottom, so the last one may reach below the box.
    while (y < box.bottom && at < length) {
      const typename T::Char* p = text + at;
      const SInt32 remaining = length - at;
      const SInt32 lineLength = LineLengthBeforeReturn(p, remaining);
      if (lineLength > 0) {
        SInt32 n = T::Break(p, lineLength, SInt16(boxWidth));
        // Trailing blanks are kept when the first line holds all the text; otherwise they are
        // trimmed before the width is taken, so that alignment goes by the visible part.
        if ((n < remaining || !firstLine) && !KeepsTrailingBlanks(justification))
          n = T::Visible(p, n);
        const SInt32 width = T::Width(p, n);
        T::Draw(p, n, SInt16(box.left + JustifiedOffset(justification, boxWidth, width)),
                SInt16(y + info.ascent + info.leading));
        // Blanks dropped from the end of the line are passed over below.
        at += std::max<SInt32>(n, 0);
      }
      firstLine = false;
      y += lineHeight;
      // One return is used up per line, so a second one in a row finds an empty line next and only
      // moves y down.
      if (at < length && text[at] == '\r') {
        ++at;
      } else {
        while (at < length && T::PassedOver(text + at)) ++at;
      }
    }
    return;
  }

  SInt32 width = 0;
  // Only the text before the first return is drawn here, cut to what fits the box.
  const SInt32 n =
      T::FitOneLine(text, std::min(LineLengthBeforeReturn(text, length), kMaxMeasuredLineLength),
                    boxWidth, &width);
  T::Draw(text, n, SInt16(box.left + JustifiedOffset(justification, boxWidth, width)),
          SInt16(box.top + info.ascent));
}

}  // namespace

void DrawTextInBox(const UInt8* text, SInt32 length, const Rect& box, SInt16 justification) {
  DrawBoxText<ByteBoxText>(text, length, box, justification);
}

void DrawUnicodeTextInBox(const UniChar* text, SInt32 length, const Rect& box,
                          SInt16 justification) {
  DrawBoxText<UnicodeBoxText>(text, length, box, justification);
}

SInt16 MeasureTextLines(const UInt8* text, SInt32 length, SInt16* widest, SInt16* height,
                        SInt16 width) {
  FontInfo info{};
  GetFontInfo(&info);
  const SInt16 lineHeight = SInt16(info.ascent + info.descent + info.leading);
  SInt32 wide = 0, high = 0;
  // With no text or no positive width both sizes are 0, but the line height is still returned.
  if (text && width > 0) {
    SInt32 at = 0;
    while (at < length) {
      high += lineHeight;
      const UInt8* p = text + at;
      const SInt32 line = LineLengthBeforeReturn(p, length - at);
      // An empty line has n = 0 and advances by its return below; any other advances by at least
      // one character.
      const SInt32 n = line > 0 ? FindLineBreak(p, line, width) : 0;
      // The extra pixel makes room for the one-pixel inset of a left-set line.
      wide = std::max<SInt32>(wide, TextWidth(p, 0, ClampCount(n)) + 1);
      at += n;
      if (at < length && text[at] == '\r') ++at;
    }
  }
  if (widest) *widest = SInt16(std::min<SInt32>(wide, 32767));
  if (height) *height = SInt16(std::min<SInt32>(high, 32767));
  return lineHeight;
}

// The first byte of a Pascal string is its length, and the characters follow it.
SInt16 MeasurePStringLines(ConstStr255Param text, SInt16* widest, SInt16* height, SInt16 width) {
  return MeasureTextLines(text ? text + 1 : nullptr, text ? text[0] : 0, widest, height, width);
}
