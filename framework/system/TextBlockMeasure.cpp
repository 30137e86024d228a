/*
 * Measures a block of text by walking it line by line, keeping the largest width and adding up the
 * heights. Each piece becomes a temporary CFString that the theme measures and that is released at
 * once. The results are written only at the end, and either output pointer may be null.
 */
#include "framework/system/TextBlockMeasure.h"

#include <algorithm>

#include "platform/CFBase.h"
#include "platform/CFString.h"
#include "platform/draw/Theme.h"

namespace {

// One line's size through the theme; false when it cannot be measured.
bool MeasureLine(const UInt8* text, SInt32 length, SInt16 wrapWidth, bool wrap, Point* size) {
  *size = Point{0, 0};
  if (length <= 0) return true;
  CFStringRef line =
      CFStringCreateWithBytes(nullptr, text, length, kCFStringEncodingMacRoman, false);
  if (line == nullptr) return false;
  *size = Point{0, wrapWidth};
  SInt16 baseline = 0;
  const OSStatus measured =
      GetThemeTextDimensions(line, kThemeCurrentPortFont, kThemeStateActive, wrap, size, &baseline);
  CFRelease(line);
  return measured == noErr;
}

}  // namespace

void MeasureTextBlock(const UInt8* text, SInt32 length, SInt32* width, SInt32* height,
                      SInt16 maximumWidth, bool splitAtReturns, bool allowWrapping) {
  SInt32 wide = 0, high = 0;
  const SInt16 wrapWidth = maximumWidth > 0 ? maximumWidth : SInt16(32000);
  if (text != nullptr && length > 0) {
    SInt32 at = 0;
    while (at < length) {
      SInt32 end = length;
      if (splitAtReturns) {
        end = at;
        while (end < length && text[end] != '\r') ++end;
      }
      Point size;
      if (!MeasureLine(text + at, end - at, wrapWidth, allowWrapping, &size)) {
        // One line that fails clears what earlier lines added, so callers never get a partial
        // size.
        wide = high = 0;
        break;
      }
      // An empty line between returns still takes a line's height.
      if (end == at) {
        // MeasureLine gives 0 by 0 for no text, so the height is borrowed from a single letter.
        Point one;
        const UInt8 probe[] = {'A'};
        if (MeasureLine(probe, 1, wrapWidth, false, &one)) size.v = one.v;
        size.h = 0;
      }
      wide = std::max<SInt32>(wide, size.h);
      high += size.v;
      // This steps over the return. In "Yes\r" it reaches the length, 4, and no further line is
      // counted.
      at = end < length ? end + 1 : end;
    }
  }
  if (width != nullptr) *width = wide;
  if (height != nullptr) *height = high;
}
