/*
 * Converts the bytes to Unicode, builds a style from the current port and draws both through the
 * text engine's box. The international manager does the conversion when there is one; otherwise
 * each byte is mapped by the port font's family. The style lives for one call, and the pen is
 * saved before the drawing and put back after it.
 */
#include "framework/system/ATSUIText.h"

#include <algorithm>
#include <vector>

#include "framework/system/FrameworkGlobals.h"
#include "framework/system/VIntlMgr.h"
#include "platform/draw/Fonts.h"
#include "platform/draw/QuickDraw.h"
#include "platform/draw/TextMetrics.h"
#include "platform/draw/TextObjects.h"

namespace {

// The box reaches this far right of the start: the line never wraps, and
// a box is 16-bit.
constexpr SInt32 kLineRoom = 16000;

// The port's font, size, face and colour as a style; the caller disposes.
ATSUStyle PortStyle(CGrafPtr port) {
  ATSUStyle style = nullptr;
  if (ATSUCreateStyle(&style) != noErr) return nullptr;
  const Style face = GetPortTextFace(port);
  // Only the bold bit takes part in the font lookup; italic and underline are set as attributes of
  // their own.
  FMFont font = 0;
  const bool haveFont =
      FMGetFontFromFontFamilyInstance(GetPortTextFont(port), FMFontStyle(face & bold), &font,
                                      nullptr) == noErr;
  ATSUFontID fontId = font;
  const SInt16 points = GetPortTextSize(port);
  // Fixed keeps the whole points in its upper 16 bits, so 12 points is 12 << 16. A size of zero or
  // less counts as 12.
  Fixed size = Fixed(points > 0 ? points : 12) << 16;
  RGBColor color{};
  GetForeColor(&color);
  // Bold also as a face of its own: a family the fonts do not know gives no
  // font, and QuickDraw still draws it bold.
  Boolean boldOn = (face & bold) != 0, italicOn = (face & italic) != 0,
          underlineOn = (face & underline) != 0;
  // Tags, sizes and values are parallel arrays and must keep the same order. The font comes last
  // so that a count of 5 leaves it out when no font was found.
  const ATSUAttributeTag tags[] = {kATSUSizeTag,     kATSUColorTag,       kATSUQDBoldfaceTag,
                                   kATSUQDItalicTag, kATSUQDUnderlineTag, kATSUFontTag};
  const ByteCount sizes[] = {sizeof size,     sizeof color,       sizeof boldOn,
                             sizeof italicOn, sizeof underlineOn, sizeof fontId};
  const ATSUAttributeValuePtr values[] = {&size, &color, &boldOn, &italicOn, &underlineOn, &fontId};
  if (ATSUSetAttributes(style, haveFont ? 6 : 5, tags, sizes, values) != noErr) {
    (void)ATSUDisposeStyle(style);
    return nullptr;
  }
  return style;
}

}  // namespace

void DrawTextATSUI(const void* text, SInt32 byteCount, SInt16 h, SInt16 v) {
  if (text == nullptr || byteCount <= 0) return;
  GrafPtr port = nullptr;
  GetPort(&port);
  if (port == nullptr) return;
  const auto* bytes = static_cast<const UInt8*>(text);
  std::vector<UniChar> units(static_cast<size_t>(byteCount));
  UniChar* end = units.data();
  if (VIntlMgr* intl = Framework().intlMgr) {
    const UInt8* from = bytes;
    (void)intl->ConvertTextRun(from, end, units.data() + units.size(), byteCount);
  } else {
    for (SInt32 i = 0; i < byteCount; ++i)
      *end++ = platform::FamilyByteToUnicode(GetPortTextFont(port), bytes[i]);
  }
  const SInt32 count = SInt32(end - units.data());
  if (count == 0) return;
  ATSUStyle style = PortStyle(port);
  if (style == nullptr) return;
  FontInfo info{};
  GetFontInfo(&info);
  // The top lies one ascent above v, which puts the baseline on v: with v 28 and ascent 12 the top
  // is 16. The right edge is capped, since h 20000 plus the room would give 36000, beyond 16 bits.
  Rect box{SInt16(v - info.ascent), h, SInt16(v + info.descent + info.leading),
           SInt16(std::min<SInt32>(SInt32(h) + kLineRoom, 32767))};
  Point pen{};
  GetPen(&pen);
  TXNTextBoxOptionsData options{};
  options.optionTags = kTXNSetFlushnessMask | kTXNDontWrapTextMask | kTXNDontUpdateBoxRectMask;
  options.flushness = kATSUStartAlignment;
  (void)TXNDrawUnicodeTextBox(units.data(), UniCharCount(count), &box, style, &options);
  (void)ATSUDisposeStyle(style);
  MoveTo(pen.h, pen.v);
}
