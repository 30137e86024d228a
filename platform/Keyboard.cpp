#include "platform/Keyboard.h"

namespace {

// Unshifted and shifted characters of the US layout by virtual key code
// (0-50, the typing keys); 0 where a code names no typing key.
constexpr char kPlain[] = "asdfhgzxcv\0bqweryt123465=97-80]ou[ip\0lj'k;\\,/nm.\0 `";
constexpr char kShifted[] = "ASDFHGZXCV\0BQWERYT!@#$^%+(&_*)}OU{IP\0LJ\"K:|<?NM>\0 ~";
constexpr int kTypingKeys = 51;

}  // namespace

UInt32 KeyTranslate(const void*, UInt16 keycode, UInt32* state) {
  if (state) *state = 0;
  const int code = keycode & 0x7F;
  if (code >= kTypingKeys) return 0;
  const bool shift = (keycode & kKeyTranslateShift) != 0;
  char c = shift ? kShifted[code] : kPlain[code];
  if (!shift && (keycode & kKeyTranslateCapsLock) && c >= 'a' && c <= 'z') c = char(c - 32);
  return UInt8(c);
}
