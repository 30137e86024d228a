// The Script Manager's byte classification. The program runs in the Roman
// script, where every byte is a character of its own; a double-byte script
// (Japanese, with Shift-JIS byte rules) can be switched on for tests and for
// hosts configured that way, so the program's double-byte paths run.
#pragma once

#include "platform/MacTypes.h"
#include "platform/TextUtils.h"

enum : ScriptCode {
  smSystemScript = -1,
  smCurrentScript = -2,
  smJapanese = 1,
};

// Results of CharacterByteType.
enum : SInt16 {
  smSingleByte = 0,
  smFirstByte = -1,
  smLastByte = 1,
  smMiddleByte = 2,
};

// Kind of the byte at textOffset of the text starting at textBuf (which must
// start on a character boundary): 0 a character of its own, -1 the first
// byte of a double-byte character, 1 its second byte. Always 0 in the Roman
// script.
SInt16 CharacterByteType(const void* textBuf, SInt16 textOffset, ScriptCode script);

// The script the system runs in: smRoman unless a double-byte one is set.
ScriptCode GetSystemScript();

namespace platform::sim {
// Switches the system script between Roman (false) and Japanese (true).
void SetDoubleByteScript(bool on);
}  // namespace platform::sim
