// Key translation of the headless keyboard: the US layout of the machines
// the program was written for, so virtual key codes from scripted key
// presses become the characters a user of that layout would type.
//
// There is no other layout and no dead-key composition yet: the state
// argument of KeyTranslate is kept for the callers and left at 0.
#pragma once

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
