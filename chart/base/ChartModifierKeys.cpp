/*
 * Answers whether a modifier key is held at the moment of the call. Each query reads the whole
 * keyboard map afresh and tests one bit, so nothing is cached between calls.
 */
#include "chart/base/ChartModifierKeys.h"

#include "platform/Events.h"

namespace {

// Key code k is bit k mod 8 of byte k div 8 of the keyboard map.
bool KeyDown(int code) {
  KeyMapByteArray keys{};
  GetKeys(keys);
  // Shift, 56, is bit 0 of byte 7, while Command, 55, is bit 7 of byte 6.
  return ((keys[code / 8] >> (code % 8)) & 1) != 0;
}

constexpr int kCommandKey = 55;
constexpr int kShiftKey = 56;
constexpr int kOptionKey = 58;
constexpr int kControlKey = 59;

}  // namespace

bool ChartShiftKeyDown() { return KeyDown(kShiftKey); }
bool ChartOptionKeyDown() { return KeyDown(kOptionKey); }
bool ChartCommandKeyDown() { return KeyDown(kCommandKey); }
bool ChartControlKeyDown() { return KeyDown(kControlKey); }

void ChartGetModifiers(bool* shift, bool* option, bool* command, bool* control) {
  *shift = ChartShiftKeyDown();
  *option = ChartOptionKeyDown();
  *command = ChartCommandKeyDown();
  *control = ChartControlKeyDown();
}

void ChartGetShiftOption(bool* shift, bool* option) {
  *shift = ChartShiftKeyDown();
  *option = ChartOptionKeyDown();
}
