#include "platform/draw/LineBreak.h"

#include <algorithm>

#include "platform/Script.h"
#include "platform/draw/TextMetrics.h"

StyledLineBreakCode StyledLineBreak(const void* textPtr, SInt32 textLen, SInt32 textStart,
                                    SInt32 textEnd, SInt32, Fixed* textWidth, SInt32* textOffset) {
  textEnd = std::clamp<SInt32>(textEnd, 0, std::max<SInt32>(textLen, 0));
  textStart = std::clamp<SInt32>(textStart, 0, textEnd);
  if (!textPtr || !textWidth) {
    if (textOffset) *textOffset = textStart;
    return smBreakChar;
  }
  const auto* text = static_cast<const UInt8*>(textPtr);
  const SInt64 limit = SInt64(*textWidth) >> 16;
  SInt64 used = 0;
  SInt32 at = textStart, lastBlankEnd = -1;
  SInt64 usedAtBlank = 0;
  while (at < textEnd) {
    // One character: two bytes when a double-byte script starts one here.
    SInt32 next = at + 1;
    if (CharacterByteType(text + textStart, SInt16(std::min<SInt32>(at - textStart, 32767)),
                          smSystemScript) == smFirstByte &&
        next < textEnd)
      ++next;
    const SInt64 w = TextWidth(text, SInt16(std::min<SInt32>(at, 32767)), SInt16(next - at));
    if (used + w > limit) break;
    used += w;
    at = next;
    if (text[at - 1] == ' ') {
      lastBlankEnd = at;
      usedAtBlank = used;
    }
  }
  if (at >= textEnd) {
    *textWidth -= Fixed(used << 16);
    if (textOffset) *textOffset = textEnd;
    return smBreakOverflow;
  }
  if (lastBlankEnd > 0) {
    if (textOffset) *textOffset = lastBlankEnd;
    *textWidth -= Fixed(usedAtBlank << 16);
    return smBreakWord;
  }
  if (textOffset) *textOffset = at;
  *textWidth -= Fixed(used << 16);
  return smBreakChar;
}
