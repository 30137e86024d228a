/*
 * Converts between key codes with fixed tables and keeps no state between calls. VirtualKeyToChar
 * turns a virtual key code into a key character, and CharCodeToVKey turns that character into a
 * key number, so the two chain: code 122 gives 158, which gives 5. AsciiCharToVKey stands apart
 * and takes raw ASCII, where backspace is 8 and shares number 37 with return.
 */
#include "framework/system/KeyCodes.h"

#include "platform/Keyboard.h"

SInt16 AsciiCharToVKey(SInt32 character) {
  // The signed cast sends 0x80-0xFF to the default as negatives: 0x8D becomes -115, while 0x10D
  // keeps 0x0D and gives 37.
  switch (SInt8(character & 0xFF)) {
    case 3: return 34;
    case 8: return 37;
    case 9: return 30;
    case 13: return 37;
    case 27: return 35;
    case 28: return 26;
    case 29: return 27;
    case 30: return 28;
    case 31: return 29;
    case 32: return 31;
    default: return 0;
  }
}

SInt16 CharCodeToVKey(SInt32 keyChar) {
  switch (keyChar) {
    case 9: return 30;
    case 13: return 37;
    case 32: return 31;
    case kKeyCharBackspace: return 33;
    case kKeyCharForwardDelete: return 21;
    case kKeyCharEnter: return 34;
    case kKeyCharEscape: return 35;
    case kKeyCharHelp: return 20;
    default: break;
  }
  // Home to down arrow must stay consecutive in the enum: 145 gives 22 + 145 - 138 = 29.
  if (keyChar >= kKeyCharHome && keyChar <= kKeyCharDownArrow)
    return SInt16(22 + keyChar - kKeyCharHome);
  // F13-F15 lie just below F1, hence the exclusive bound: 157 gives 19.
  if (keyChar >= kKeyCharF13 && keyChar < kKeyCharF1) return SInt16(17 + keyChar - kKeyCharF13);
  if (keyChar >= kKeyCharF1 && keyChar <= kKeyCharF1 + 11) return SInt16(5 + keyChar - kKeyCharF1);
  return 0;
}

UInt8 VirtualKeyToChar(SInt32 virtualKey) {
  const SInt32 code = virtualKey & 0x7F;
  switch (code) {
    case 18: return '1';
    case 19: return '2';
    case 20: return '3';
    case 21: return '4';
    case 22: return '6';
    case 23: return '5';
    case 25: return '9';
    case 26: return '7';
    case 28: return '8';
    case 29: return '0';
    case 36: return 13;
    case 44: return '=';
    case 48: return 9;
    case 49: return 32;
    case 51: return kKeyCharBackspace;
    case 52:
    case 76: return kKeyCharEnter;
    case 53: return kKeyCharEscape;
    case 65: return '.';
    case 67: return '*';
    case 69: return '+';
    case 75: return '/';
    case 78: return '-';
    case 91: return kKeyCharKeypad0 + 8;
    case 92: return kKeyCharKeypad0 + 9;
    case 105: return kKeyCharF13;
    case 107: return kKeyCharF13 + 1;
    case 113: return kKeyCharF13 + 2;
    case 114: return kKeyCharHelp;
    case 115: return kKeyCharHome;
    case 119: return kKeyCharEnd;
    case 116: return kKeyCharPageUp;
    case 121: return kKeyCharPageDown;
    case 117: return kKeyCharForwardDelete;
    case 123: return kKeyCharLeftArrow;
    case 124: return kKeyCharRightArrow;
    case 126: return kKeyCharUpArrow;
    case 125: return kKeyCharDownArrow;
    default: break;
  }
  // Keypad 0-7 run without a gap; 8 and 9 sit at 91 and 92 and are handled above.
  if (code >= 82 && code <= 89) return UInt8(kKeyCharKeypad0 + code - 82);
  // The index is the function key's number less one: 111 at index 11 gives 158 + 11 = 169.
  static const UInt8 kFunctionKeys[12] = {122, 120, 99, 118, 96, 97, 98, 100, 101, 109, 103, 111};
  for (int i = 0; i < 12; ++i)
    if (kFunctionKeys[i] == code) return UInt8(kKeyCharF1 + i);
  // The dead-key state starts afresh each time: a key read here never
  // composes with the one before.
  UInt32 state = 0;
  const UInt8 c = UInt8(KeyTranslate(nullptr, UInt16(code | kKeyTranslateShift), &state) & 0xFF);
  if ((c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z')) return c;
  return 0;
}
