// Shift-JIS is the double-byte rule set: a byte 0x81-0x9F or 0xE0-0xFC opens
// a two-byte character; the byte after it, whatever its value, closes it.
#include "platform/Script.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "platform/Memory.h"

namespace {

// Any negative script code passed to the functions below, such as smCurrentScript, resolves to
// this value.
ScriptCode gSystemScript = smRoman;

bool IsLeadByte(UInt8 b) { return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC); }

// Full-width Latin capitals and small letters of Shift-JIS (second bytes).
constexpr UInt8 kFullWidthLead = 0x82;
constexpr UInt8 kFullWidthCapitalA = 0x60, kFullWidthCapitalZ = 0x79;
constexpr UInt8 kFullWidthSmallA = 0x81, kFullWidthSmallZ = 0x9A;
// The distance is 0x81 - 0x60 = 0x21, so full-width small a (0x82 0x81) becomes capital A (0x82
// 0x60) by subtracting it from the second byte.
constexpr UInt8 kFullWidthCaseDistance = kFullWidthSmallA - kFullWidthCapitalA;

UInt8 AsciiCase(UInt8 c, bool upper) {
  if (upper && c >= 'a' && c <= 'z') return UInt8(c - 'a' + 'A');
  if (!upper && c >= 'A' && c <= 'Z') return UInt8(c - 'A' + 'a');
  return c;
}

// The largest value an SInt16 holds. A run of 40000 bytes goes through as 32767 and then 7233.
constexpr size_t kLongestRun = 32767;

void RomanCase(std::vector<UInt8>& text, bool upper, SInt32 mask) {
  const bool ascii = (mask & (smMaskAscii | smMaskAscii1)) != 0;
  const bool native = (mask & smMaskNative) != 0;
  // One run at a time through the case tables, so the tables' own rules
  // (accents kept) decide every selected byte.
  const size_t n = text.size();
  for (size_t i = 0; i < n;) {
    // A run is a stretch of bytes that are all selected or all left alone. With only the ASCII
    // mask, "ab" followed by 0x8E makes a selected run of two bytes and an unselected run of one;
    // with both masks it is a single run.
    const bool selected = text[i] < 0x80 ? ascii : native;
    size_t end = i + 1;
    while (end < n && (text[end] < 0x80 ? ascii : native) == selected) ++end;
    // The tables take 16-bit lengths: a longer run goes in pieces.
    for (size_t from = i; selected && from < end; from += kLongestRun) {
      Ptr run = reinterpret_cast<Ptr>(text.data() + from);
      const SInt16 length = SInt16(std::min(end - from, kLongestRun));
      if (upper)
        UppercaseText(run, length, smRoman);
      else
        LowercaseText(run, length, smRoman);
    }
    i = end;
  }
}

void DoubleByteCase(std::vector<UInt8>& text, bool upper, SInt32 mask) {
  const bool oneByte = (mask & (smMaskAscii | smMaskAscii1)) != 0;
  const bool fullWidth = (mask & smMaskAscii2) != 0;
  for (size_t i = 0; i < text.size();) {
    // A lead byte at the very end has no second byte to look at, so it is stepped over as a single
    // byte and stays unchanged.
    if (!IsLeadByte(text[i]) || i + 1 == text.size()) {
      if (oneByte && text[i] < 0x80) text[i] = AsciiCase(text[i], upper);
      ++i;
      continue;
    }
    UInt8& second = text[i + 1];
    if (fullWidth && text[i] == kFullWidthLead) {
      if (upper && second >= kFullWidthSmallA && second <= kFullWidthSmallZ)
        second = UInt8(second - kFullWidthCaseDistance);
      else if (!upper && second >= kFullWidthCapitalA && second <= kFullWidthCapitalZ)
        second = UInt8(second + kFullWidthCaseDistance);
    }
    // Both bytes are skipped together, so a second byte of 0x61 is never taken for the letter 'a'.
    i += 2;
  }
}

}  // namespace

OSErr TransliterateText(Handle srcHandle, Handle dstHandle, SInt16 target, SInt32 srcMask,
                        ScriptCode script) {
  if (srcHandle == nullptr || dstHandle == nullptr) return nilHandleErr;
  // smTransUpper is negative as an SInt16; working in unsigned 16 bits lets the two halves be
  // masked and compared as plain bit patterns.
  const UInt16 word = UInt16(target);
  const UInt16 format = word & 0x00FF;
  const UInt16 modifiers = word & 0xFF00;
  if (format != smTransAscii && format != smTransNative) return paramErr;
  // The whole high byte must equal one modifier. No modifier, both at once (0xC000) or any extra
  // bit is refused.
  if (modifiers != UInt16(smTransUpper) && modifiers != UInt16(smTransLower)) return paramErr;
  if (script < 0) script = gSystemScript;
  if (script != smRoman && script != smJapanese) return paramErr;

  const Size length = *srcHandle != nullptr ? GetHandleSize(srcHandle) : 0;
  // The work is done on a private copy, so srcHandle and dstHandle may be the same handle, and the
  // destination is not touched until the new text is ready.
  std::vector<UInt8> text(static_cast<size_t>(length));
  if (length > 0) std::memcpy(text.data(), *srcHandle, size_t(length));
  const bool upper = modifiers == UInt16(smTransUpper);
  if (script == smRoman)
    RomanCase(text, upper, srcMask);
  else
    DoubleByteCase(text, upper, srcMask);

  SetHandleSize(dstHandle, length);
  // MemError reports on the latest memory call, so it has to be read straight after the resize.
  // *dstHandle is read again only after that, because resizing can move the block.
  if (const OSErr err = MemError(); err != noErr) return err;
  if (length > 0) std::memcpy(*dstHandle, text.data(), size_t(length));
  return noErr;
}

SInt16 CharacterByteType(const void* textBuf, SInt16 textOffset, ScriptCode script) {
  if (script < 0) script = gSystemScript;
  if (script != smJapanese || textOffset < 0) return smSingleByte;
  const UInt8* p = static_cast<const UInt8*>(textBuf);
  // Wider than textOffset because the last step can pass it: from 32766, a two-byte character
  // leads to 32768, which an SInt16 cannot hold.
  SInt32 i = 0;
  while (i < textOffset) i += IsLeadByte(p[i]) ? 2 : 1;
  // Walking from the start is needed because a second byte can have a lead byte's value. For 'a',
  // 0x81, 0x81, 'b' and offset 2, i goes 0, 1, 3; having jumped over 2, that byte is a second
  // byte.
  if (i > textOffset) return smLastByte;
  return IsLeadByte(p[i]) ? smFirstByte : smSingleByte;
}

ScriptCode GetSystemScript() { return gSystemScript; }

namespace {
SInt16 gSysDirection = 0;
}  // namespace

SInt16 GetSysDirection() { return gSysDirection; }

SInt32 GetScriptManagerVariable(SInt16 selector) { return selector == smEnabled ? 1 : 0; }

SInt32 VisibleLength(const void* textPtr, SInt32 textLength) {
  if (!textPtr || textLength <= 0) return 0;
  const auto* text = static_cast<const UInt8*>(textPtr);
  // For "a \t" with length 3 this stops at 1; a text of blanks alone gives 0.
  while (textLength > 0 && (text[textLength - 1] == ' ' || text[textLength - 1] == '\t'))
    --textLength;
  return textLength;
}

namespace platform::sim {
void SetSysDirection(SInt16 direction) { gSysDirection = direction; }
void ResetSysDirection() { gSysDirection = 0; }
}  // namespace platform::sim

namespace platform::sim {
void SetDoubleByteScript(bool on) {
  gSystemScript = on ? ScriptCode(smJapanese) : ScriptCode(smRoman);
}
}  // namespace platform::sim
