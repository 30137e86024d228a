/*
 * Turns a theme font role into a family, size and face, then measures, wraps, truncates or draws a
 * CFString with them. Measuring and boxed drawing take the same path, from role to font record,
 * from string to bytes and from bytes to line lengths, so both break lines at the same places. The
 * conversion to bytes may change the family in the font record, so it has to run before any
 * metrics are read. The remaining functions copy the current port's drawing settings into a heap
 * record, put them back, or set plain defaults.
 */
#include "platform/draw/Theme.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "platform/TextEncoding.h"
#include "platform/draw/Fonts.h"
#include "platform/draw/PortState.h"
#include "platform/draw/TextMetrics.h"

namespace {

// An entry has no family because ThemeTextOf gives systemFont to every role it finds here.
struct ThemeFontEntry {
  ThemeFontID id;
  SInt16 size;
  Style face;
};

// The current port's role is absent, since its values are known only at call time; ThemeTextOf
// answers it before searching here.
constexpr ThemeFontEntry kThemeFonts[] = {
    {kThemeSystemFont, 12, normal},
    {kThemeSmallSystemFont, 10, normal},
    {kThemeSmallEmphasizedSystemFont, 10, bold},
    {kThemeViewsFont, 12, normal},
    {kThemeEmphasizedSystemFont, 12, bold},
    {kThemeApplicationFont, 12, normal},
    {kThemeLabelFont, 10, normal},
    {kThemeMenuTitleFont, 12, normal},
    {kThemeMenuItemFont, 12, normal},
    {kThemeMenuItemMarkFont, 12, normal},
    {kThemeMenuItemCmdKeyFont, 12, normal},
    {kThemeWindowTitleFont, 12, bold},
    {kThemePushButtonFont, 12, normal},
    {kThemeUtilityWindowTitleFont, 10, bold},
    {kThemeAlertHeaderFont, 12, bold},
    {kThemeToolbarFont, 12, normal},
    {kThemeMiniSystemFont, 9, normal},
    {kThemeMiniEmphasizedSystemFont, 9, bold},
};

struct ThemeText {
  SInt16 font = systemFont;
  SInt16 size = 12;
  Style face = normal;
};

// Returns false, with *out untouched, for an id that is neither the port's role nor in the table;
// the callers turn that into paramErr. For the port's role a txSize of 0 or less means the default
// size, and having no port still succeeds with the system font.
bool ThemeTextOf(ThemeFontID id, ThemeText* out) {
  if (id == kThemeCurrentPortFont) {
    GrafPtr port = platform::draw::CurrentPort();
    if (port)
      *out = {port->txFont, port->txSize > 0 ? port->txSize : GetDefFontSize(), port->txFace};
    else
      *out = {systemFont, GetDefFontSize(), normal};
    return true;
  }
  for (const ThemeFontEntry& e : kThemeFonts)
    if (e.id == id) {
      *out = {systemFont, e.size, e.face};
      return true;
    }
  return false;
}

// Yields exactly one byte per UTF-16 unit, with "?" filling in for what cannot be converted.
// TruncateThemeText depends on this, because it uses one index for both the bytes and the string's
// units. A null text gives no bytes.
std::string MacRomanOf(CFStringRef text) {
  std::string bytes;
  const CFIndex n = text ? CFStringGetLength(text) : 0;
  for (CFIndex i = 0; i < n; ++i) {
    UInt8 b = '?';
    if (!UnicodeToMacRoman(CFStringGetCharacterAtIndex(text, i), &b)) b = '?';
    bytes.push_back(char(b));
  }
  return bytes;
}

// The bytes a theme text call draws: the text in Mac Roman, or, for a text
// made only of the menus' symbols that Mac Roman lacks (the check, the
// modifier keys, the arrows), their codes in the menu symbol family.
std::string ThemeBytesOf(CFStringRef text, ThemeText* t) {
  const CFIndex n = text ? CFStringGetLength(text) : 0;
  std::string codes;
  for (CFIndex i = 0; i < n; ++i) {
    const UniChar c = CFStringGetCharacterAtIndex(text, i);
    UInt8 b = 0;
    const UInt8 code = platform::MenuSymbolCode(c);
    // One character without a symbol code, or with a Mac Roman byte, sends the whole text down the
    // Mac Roman path. A check mark followed by a letter therefore becomes "?" and the letter, and
    // the family stays the role's.
    if (code == 0 || UnicodeToMacRoman(c, &b)) return MacRomanOf(text);
    codes.push_back(char(code));
  }
  if (codes.empty()) return MacRomanOf(text);
  // Callers must pass this changed record on to the metrics, line breaking and drawing, or the
  // codes would be measured and drawn as ordinary letters.
  t->font = kMenuSymbolFamily;
  return codes;
}

SInt32 ThemeTextWidth(const ThemeText& t, const std::string& bytes, size_t from, size_t count) {
  return platform::TextWidthFor(t.font, t.size, t.face,
                                reinterpret_cast<const UInt8*>(bytes.data()) + from, SInt32(count));
}

bool IsLineEnd(UInt8 b) { return b == '\r' || b == '\n'; }

}  // namespace

struct OpaqueThemeDrawingState {
  PenState pen{};
  RGBColor fore{}, back{};
  Pattern bkPat{};
  SInt16 txFont = 0, txSize = 0, txMode = srcOr;
  Style txFace = 0;
};

namespace platform {

// The counts add up to length, so callers walk the text by adding them to an offset. Empty text
// gives no lines, and a return at the very end does not open another one.
void ThemeLineBreaks(const UInt8* text, SInt32 length, SInt16 font, SInt16 size, Style face,
                     SInt32 width, bool wrap, std::vector<SInt32>* lineLengths) {
  lineLengths->clear();
  SInt32 start = 0;
  while (start < length) {
    SInt32 end = start;
    while (end < length && !IsLineEnd(text[end])) ++end;
    SInt32 take = end - start;
    if (wrap) {
      SInt32 fits = 0, used = 0, lastBlank = -1;
      // Adds up single byte widths until the next would pass the limit. With widths A 7, B 5 and
      // blank 6, "AB AB" in 20 reaches 18 after the blank; the next A would make 25, so the line
      // takes 3 bytes and the following one 2.
      while (fits < take) {
        const SInt32 w = platform::TextWidthFor(font, size, face, text + start + fits, 1);
        if (used + w > width) break;
        used += w;
        if (text[start + fits] == ' ') lastBlank = fits;
        ++fits;
      }
      // The minimum of one byte keeps the outer loop moving when even the first byte is wider than
      // the limit.
      if (fits < take) take = lastBlank >= 0 ? lastBlank + 1 : std::max<SInt32>(fits, 1);
    }
    // A line wrapped before its end must not count the line end yet. For an empty line this step
    // raises the count from 0 to 1, without which the loop would never advance.
    if (start + take == end && end < length) ++take;  // the line end belongs to its line
    lineLengths->push_back(take);
    start += take;
  }
}

}  // namespace platform

OSStatus GetThemeFont(ThemeFontID fontID, ScriptCode, Str255 outFontName, SInt16* outFontSize,
                      Style* outStyle) {
  ThemeText t;
  if (!ThemeTextOf(fontID, &t)) return paramErr;
  if (outFontName) GetFontName(t.font, outFontName);
  if (outFontSize) *outFontSize = t.size;
  if (outStyle) *outStyle = t.face;
  return noErr;
}

OSStatus GetThemeTextDimensions(CFStringRef text, ThemeFontID fontID, ThemeDrawState,
                                Boolean wrapToWidth, Point* ioBounds, SInt16* outBaseline) {
  ThemeText t;
  if (!text || !ioBounds || !ThemeTextOf(fontID, &t)) return paramErr;
  // The entry value of ioBounds->h is still needed as the wrap width below, so the results are
  // written only after all lines are measured.
  const std::string bytes = ThemeBytesOf(text, &t);
  FontInfo info{};
  platform::FontMetricsFor(t.font, t.size, t.face, &info);
  std::vector<SInt32> lines;
  platform::ThemeLineBreaks(reinterpret_cast<const UInt8*>(bytes.data()), SInt32(bytes.size()),
                            t.font, t.size, t.face, ioBounds->h, wrapToWidth, &lines);
  SInt32 widest = 0;
  size_t at = 0;
  for (SInt32 n : lines) {
    // Line ends and trailing blanks stay in the count that advances the offset but are left out of
    // the width.
    size_t visible = size_t(n);
    while (visible > 0 &&
           (IsLineEnd(UInt8(bytes[at + visible - 1])) || bytes[at + visible - 1] == ' '))
      --visible;
    widest = std::max(widest, ThemeTextWidth(t, bytes, at, visible));
    at += size_t(n);
  }
  // Empty text has no lines but is still given the height of one.
  const SInt32 lineCount = std::max<SInt32>(1, SInt32(lines.size()));
  const SInt32 lineHeight = info.ascent + info.descent + info.leading;
  ioBounds->h = SInt16(std::min<SInt32>(widest, 32767));
  // Leading counts only between lines: with ascent 9, descent 3 and leading 1, two lines take 2 *
  // 13 - 1 = 25. The cap keeps the value within a Point's 16 bits.
  ioBounds->v = SInt16(std::min<SInt32>(lineCount * lineHeight - info.leading, 32767));
  if (outBaseline) *outBaseline = SInt16(-info.descent);
  return noErr;
}

OSStatus DrawThemeTextBox(CFStringRef text, ThemeFontID fontID, ThemeDrawState, Boolean wrapToWidth,
                          const Rect* box, SInt16 just, void*) {
  ThemeText t;
  GrafPtr port = platform::draw::CurrentPort();
  // Every check comes before the port is touched, so a paramErr leaves its font, clip and pen as
  // they were.
  if (!text || !box || !port || !ThemeTextOf(fontID, &t)) return paramErr;
  const std::string bytes = ThemeBytesOf(text, &t);
  FontInfo info{};
  platform::FontMetricsFor(t.font, t.size, t.face, &info);
  std::vector<SInt32> lines;
  const SInt32 boxWidth = box->right - box->left;
  platform::ThemeLineBreaks(reinterpret_cast<const UInt8*>(bytes.data()), SInt32(bytes.size()),
                            t.font, t.size, t.face, boxWidth, wrapToWidth, &lines);

  // Drawn in the role's font and clipped to the box; the port's own state
  // comes back afterwards.
  const SInt16 savedFont = port->txFont, savedSize = port->txSize;
  const Style savedFace = port->txFace;
  const Point savedPen = port->pen.pnLoc;
  RgnHandle savedClip = NewRgn();
  GetClip(savedClip);
  RgnHandle clip = NewRgn();
  RectRgn(clip, box);
  // Intersecting with the clip already in force keeps the text from drawing where the caller had
  // excluded it.
  SectRgn(clip, savedClip, clip);
  SetClip(clip);
  DisposeRgn(clip);
  TextFont(t.font);
  TextSize(t.size);
  TextFace(t.face);

  SInt32 baseline = box->top + info.ascent;
  size_t at = 0;
  for (SInt32 n : lines) {
    // Stops at the first line whose top is at or below the box's bottom; a line that is only
    // partly inside is drawn and the clip cuts it.
    if (baseline - info.ascent >= box->bottom) break;
    size_t visible = size_t(n);
    while (visible > 0 && IsLineEnd(UInt8(bytes[at + visible - 1]))) --visible;
    // Trailing blanks take no room in the justification.
    size_t measured = visible;
    while (measured > 0 && bytes[at + measured - 1] == ' ') --measured;
    const SInt32 width = ThemeTextWidth(t, bytes, at, measured);
    // Any justification code other than 1 and -1 draws from the left edge. Text wider than the box
    // starts left of it when centred or flush right, and the clip trims it.
    SInt32 h = box->left;
    if (just == 1)  // centred
      h = box->left + (boxWidth - width) / 2;
    else if (just == -1)  // flush right
      h = box->right - width;
    MoveTo(SInt16(h), SInt16(baseline));
    DrawText(bytes.data(), SInt16(at), SInt16(visible));
    at += size_t(n);
    baseline += info.ascent + info.descent + info.leading;
  }

  TextFont(savedFont);
  TextSize(savedSize);
  TextFace(savedFace);
  SetClip(savedClip);
  DisposeRgn(savedClip);
  // MoveTo and DrawText move the pen, so its location is put back along with the font and clip.
  port->pen.pnLoc = savedPen;
  return noErr;
}

OSStatus TruncateThemeText(CFMutableStringRef text, ThemeFontID fontID, ThemeDrawState,
                           SInt16 pixelWidthLimit, TruncCode truncWhere, Boolean* outTruncated) {
  ThemeText t;
  // Cleared before the checks, so the flag is also defined when paramErr is returned.
  if (outTruncated) *outTruncated = false;
  if (!text || !ThemeTextOf(fontID, &t)) return paramErr;
  const std::string bytes = MacRomanOf(text);
  if (ThemeTextWidth(t, bytes, 0, bytes.size()) <= pixelWidthLimit) return noErr;
  const CFIndex n = CFStringGetLength(text);
  // The result is built from the original units, not the bytes, so a character measured as "?"
  // survives unchanged if it is kept.
  std::u16string units(size_t(n), u'\0');
  CFStringGetCharacters(text, CFRange{0, n}, reinterpret_cast<UniChar*>(units.data()));
  const UInt8 ellipsis = 0xC9;
  const SInt32 ellipsisWidth = platform::TextWidthFor(t.font, t.size, t.face, &ellipsis, 1);
  // Keep as many characters as fit beside the ellipsis: from the start
  // (truncEnd), or alternately from the start and the end (truncMiddle).
  size_t head = 0, tail = 0;
  // The ellipsis is paid for first and is put in even when it alone exceeds the limit, which
  // leaves a text of just the ellipsis.
  SInt32 used = ellipsisWidth;
  bool fromHead = true;
  while (head + tail < bytes.size()) {
    // Only truncMiddle alternates; any other code takes from the start alone. The first character
    // that does not fit ends the loop, even if a narrower one waits at the other end.
    const bool takeHead = truncWhere != truncMiddle || fromHead;
    const size_t index = takeHead ? head : bytes.size() - 1 - tail;
    const SInt32 w = ThemeTextWidth(t, bytes, index, 1);
    if (used + w > pixelWidthLimit) break;
    used += w;
    (takeHead ? head : tail)++;
    fromHead = !fromHead;
  }
  std::u16string result = units.substr(0, head);
  result.push_back(char16_t(kEllipsisCharacter));
  // With tail 0 this starts at the string's length, which substr accepts and answers with an empty
  // string.
  result += units.substr(units.size() - tail);
  CFStringRef replacement = CFStringCreateWithCharacters(
      nullptr, reinterpret_cast<const UniChar*>(result.data()), CFIndex(result.size()));
  CFStringReplaceAll(text, replacement);
  CFRelease(replacement);
  if (outTruncated) *outTruncated = true;
  return noErr;
}

OSStatus GetThemeDrawingState(ThemeDrawingState* outState) {
  GrafPtr port = platform::draw::CurrentPort();
  if (!outState || !port) return paramErr;
  // The caller owns this record until SetThemeDrawingState with inDisposeNow or
  // DisposeThemeDrawingState deletes it.
  auto* s = new OpaqueThemeDrawingState;
  s->pen = port->pen;
  s->fore = port->rgbFgColor;
  s->back = port->rgbBkColor;
  s->bkPat = port->bkPat;
  s->txFont = port->txFont;
  s->txSize = port->txSize;
  s->txFace = port->txFace;
  s->txMode = port->txMode;
  *outState = s;
  return noErr;
}

OSStatus SetThemeDrawingState(ThemeDrawingState state, Boolean inDisposeNow) {
  if (!state) return paramErr;
  // Without a current port nothing is restored, yet the call succeeds and still deletes the record
  // if asked to. With inDisposeNow false the record can be applied again.
  if (GrafPtr port = platform::draw::CurrentPort()) {
    SetPenState(&state->pen);
    MoveTo(state->pen.pnLoc.h, state->pen.pnLoc.v);
    RGBForeColor(&state->fore);
    RGBBackColor(&state->back);
    BackPat(&state->bkPat);
    port->txFont = state->txFont;
    port->txSize = state->txSize;
    port->txFace = state->txFace;
    port->txMode = state->txMode;
  }
  if (inDisposeNow) delete state;
  return noErr;
}

// Deleting null does nothing, so a null state returns noErr here, while SetThemeDrawingState
// rejects it.
OSStatus DisposeThemeDrawingState(ThemeDrawingState state) {
  delete state;
  return noErr;
}

OSStatus NormalizeThemeDrawingState() {
  GrafPtr port = platform::draw::CurrentPort();
  if (!port) return paramErr;
  PenNormal();
  const RGBColor black{0, 0, 0}, white{0xFFFF, 0xFFFF, 0xFFFF};
  RGBForeColor(&black);
  RGBBackColor(&white);
  // A pattern with no bits set paints only the background colour, which was just made white.
  const Pattern blank{};
  BackPat(&blank);
  TextMode(srcOr);
  return noErr;
}
