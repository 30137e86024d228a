// Key translation of the headless keyboard: the US layout of the machines
// the program was written for, so virtual key codes from scripted key
// presses become the characters a user of that layout would type.
//
// There is no other layout and no dead-key composition yet: the state
// argument of KeyTranslate is kept for the callers and left at 0.
#pragma once

#include <string>
#include <vector>

#include "platform/MacTypes.h"

// Modifier bits of the keycode argument of KeyTranslate (bits 8-15).
enum : UInt16 {
  kKeyTranslateCommand = 0x0100,
  kKeyTranslateShift = 0x0200,
  kKeyTranslateCapsLock = 0x0400,
  kKeyTranslateOption = 0x0800,
};

// The character of virtual key (keycode & 0x7F) under the modifiers in bits
// 8-15, in the low byte of the answer (Mac Roman); 0 for keys without a
// character. transData names the layout: null (the only one) is US.
UInt32 KeyTranslate(const void* transData, UInt16 keycode, UInt32* state);

// ---- Keyboard layouts and the keyboard script.
//
// A headless server types through the US table above whatever layout is
// current: making a layout current is recorded (so the program's switching
// decisions can be checked) and changes nothing else. The layouts known are
// "U.S." (identifier 0, Roman) and whatever a test or host registers.

struct KeyboardLayout {
  std::string name;
  SInt32 identifier = 0;
  // The script group: 0 Roman, 1 Japanese ... 126 the Unicode layouts.
  SInt16 group = 0;
};
using KeyboardLayoutRef = const KeyboardLayout*;

enum : SInt16 { kKeyboardUnicodeGroup = 126 };
enum : OSStatus { kKLLayoutNotFoundErr = -25340 };

// The layout of that name or identifier; kKLLayoutNotFoundErr when none.
OSStatus KLGetKeyboardLayoutWithName(const std::string& name, KeyboardLayoutRef* layout);
OSStatus KLGetKeyboardLayoutWithIdentifier(SInt32 identifier, KeyboardLayoutRef* layout);
OSStatus KLGetCurrentKeyboardLayout(KeyboardLayoutRef* layout);
OSStatus KLSetCurrentKeyboardLayout(KeyboardLayoutRef layout);

// Script Manager variables of the keyboard.
enum : SInt16 {
  smKeyScript = 22,   // the keyboard script
  smScriptKeys = 32,  // per script: the layout identifier in use
};
// The keyboard script (smKeyScript, any script) or a script's layout
// (smScriptKeys; script -2 is the keyboard script).
SInt32 GetScriptVariable(SInt16 script, SInt16 selector);
OSErr SetScriptVariable(SInt16 script, SInt16 selector, SInt32 value);
// Makes a script the keyboard script; bit 0x80 of code forces it.
void KeyScript(SInt16 code);
// The script of the text services' current input language (0 Roman).
SInt16 GetTextServiceInputScript();

namespace platform::sim {
// Makes a layout known (replacing one with the same identifier).
void AddKeyboardLayout(const std::string& name, SInt32 identifier, SInt16 group);
// Back to "U.S." alone, current, with script variables and key script reset.
void ResetKeyboardLayouts();
// Sets what GetTextServiceInputScript answers.
void SetTextServiceInputScript(SInt16 script);
// The codes KeyScript received, oldest first, since the last reset.
const std::vector<SInt16>& KeyScriptCalls();
}  // namespace platform::sim
