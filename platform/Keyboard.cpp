#include "platform/Keyboard.h"

#include <deque>
#include <utility>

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

namespace {

struct LayoutState {
  // A deque keeps the references handed out valid while layouts are added.
  std::deque<KeyboardLayout> layouts{{"U.S.", 0, 0}};
  SInt32 current = 0;  // identifier of the current layout
  SInt16 keyScript = 0;
  std::vector<std::pair<SInt16, SInt32>> scriptKeys;  // script -> layout identifier
  std::vector<SInt16> keyScriptCalls;
  SInt16 inputScript = 0;
};

LayoutState& Layouts() {
  static LayoutState state;
  return state;
}

}  // namespace

OSStatus KLGetKeyboardLayoutWithName(const std::string& name, KeyboardLayoutRef* layout) {
  for (const KeyboardLayout& l : Layouts().layouts)
    if (l.name == name) {
      *layout = &l;
      return noErr;
    }
  return kKLLayoutNotFoundErr;
}

OSStatus KLGetKeyboardLayoutWithIdentifier(SInt32 identifier, KeyboardLayoutRef* layout) {
  for (const KeyboardLayout& l : Layouts().layouts)
    if (l.identifier == identifier) {
      *layout = &l;
      return noErr;
    }
  return kKLLayoutNotFoundErr;
}

OSStatus KLGetCurrentKeyboardLayout(KeyboardLayoutRef* layout) {
  if (KLGetKeyboardLayoutWithIdentifier(Layouts().current, layout) == noErr) return noErr;
  return KLGetKeyboardLayoutWithIdentifier(0, layout);
}

OSStatus KLSetCurrentKeyboardLayout(KeyboardLayoutRef layout) {
  if (!layout) return paramErr;
  Layouts().current = layout->identifier;
  return noErr;
}

SInt32 GetScriptVariable(SInt16 script, SInt16 selector) {
  LayoutState& s = Layouts();
  if (selector == smKeyScript) return s.keyScript;
  if (selector != smScriptKeys) return 0;
  if (script == -2) script = s.keyScript;
  for (const auto& [sc, id] : s.scriptKeys)
    if (sc == script) return id;
  return 0;
}

OSErr SetScriptVariable(SInt16 script, SInt16 selector, SInt32 value) {
  LayoutState& s = Layouts();
  if (selector != smScriptKeys) return paramErr;
  if (script == -2) script = s.keyScript;
  for (auto& [sc, id] : s.scriptKeys)
    if (sc == script) {
      id = value;
      return noErr;
    }
  s.scriptKeys.emplace_back(script, value);
  return noErr;
}

void KeyScript(SInt16 code) {
  LayoutState& s = Layouts();
  s.keyScriptCalls.push_back(code);
  // 254 forces the Unicode layouts' group; other codes name a script, with
  // the force bit 0x80. Negative codes (next script and the like) are verbs
  // a headless keyboard has no use for.
  if (code == 254)
    s.keyScript = kKeyboardUnicodeGroup;
  else if (code >= 0)
    s.keyScript = SInt16(code & 0x7F);
}

void platform::sim::AddKeyboardLayout(const std::string& name, SInt32 identifier, SInt16 group) {
  auto& layouts = Layouts().layouts;
  for (KeyboardLayout& l : layouts)
    if (l.identifier == identifier) {
      l = {name, identifier, group};
      return;
    }
  layouts.push_back({name, identifier, group});
}

void platform::sim::ResetKeyboardLayouts() { Layouts() = LayoutState(); }

const std::vector<SInt16>& platform::sim::KeyScriptCalls() { return Layouts().keyScriptCalls; }

SInt16 GetTextServiceInputScript() { return Layouts().inputScript; }

void platform::sim::SetTextServiceInputScript(SInt16 script) { Layouts().inputScript = script; }
