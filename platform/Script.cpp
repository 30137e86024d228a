// Shift-JIS is the double-byte rule set: a byte 0x81-0x9F or 0xE0-0xFC opens
// a two-byte character; the byte after it, whatever its value, closes it.
#include "platform/Script.h"

namespace {

ScriptCode gSystemScript = smRoman;

bool IsLeadByte(UInt8 b) { return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC); }

}  // namespace

SInt16 CharacterByteType(const void* textBuf, SInt16 textOffset, ScriptCode script) {
  if (script < 0) script = gSystemScript;
  if (script != smJapanese || textOffset < 0) return smSingleByte;
  const UInt8* p = static_cast<const UInt8*>(textBuf);
  SInt32 i = 0;
  while (i < textOffset) i += IsLeadByte(p[i]) ? 2 : 1;
  if (i > textOffset) return smLastByte;
  return IsLeadByte(p[i]) ? smFirstByte : smSingleByte;
}

ScriptCode GetSystemScript() { return gSystemScript; }

namespace platform::sim {
void SetDoubleByteScript(bool on) {
  gSystemScript = on ? ScriptCode(smJapanese) : ScriptCode(smRoman);
}
}  // namespace platform::sim
