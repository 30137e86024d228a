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

// Script Manager variables: smEnabled (4) the enabled scripts, one here
// (the Roman script); other selectors answer 0.
enum : SInt16 { smEnabled = 4 };
SInt32 GetScriptManagerVariable(SInt16 selector);
// The system's line direction: 0 left to right (a server's), -1 right to left.
SInt16 GetSysDirection();
// Length of the text without its trailing blanks (spaces and tabs).
SInt32 VisibleLength(const void* textPtr, SInt32 textLength);

namespace platform::sim {
// Sets the line direction GetSysDirection answers (tests of right-to-left
// layout); 0 again after ResetSysDirection.
void SetSysDirection(SInt16 direction);
void ResetSysDirection();
}  // namespace platform::sim

// TransliterateText's target: a format in the low byte (ASCII and native
// are both the Roman set here) and one case modifier, which is required:
// only case changes are supported.
enum : SInt16 {
  smTransAscii = 0,
  smTransNative = 1,
  smTransLower = 0x4000,
  smTransUpper = SInt16(0x8000),
};
// TransliterateText's source mask: which characters of the source change.
// In a double-byte script the one-byte ASCII characters are smMaskAscii1
// (or smMaskAscii) and the full-width Latin letters smMaskAscii2; in the
// Roman script smMaskAscii1 means the ASCII bytes too.
enum : SInt32 {
  smMaskAscii = 1,
  smMaskNative = 2,
  smMaskAscii1 = 4,
  smMaskAscii2 = 8,
  smMaskAll = -1,
};
// dstHandle becomes the text of srcHandle with the characters the mask
// selects changed to the target's case, through the case tables of
// TextUtils.h (accents kept) in the Roman script; in the double-byte script
// only one-byte and full-width Latin letters have a case, and a character
// is never split. paramErr for any other target or a script that is neither,
// nilHandleErr for a missing handle, memFullErr when dstHandle cannot grow;
// dstHandle is unchanged on every failure.
OSErr TransliterateText(Handle srcHandle, Handle dstHandle, SInt16 target, SInt32 srcMask,
                        ScriptCode script);

namespace platform::sim {
// Switches the system script between Roman (false) and Japanese (true).
void SetDoubleByteScript(bool on);
}  // namespace platform::sim
