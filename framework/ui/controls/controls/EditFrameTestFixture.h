// Test support for the controls that edit text in a native edit frame (the
// edit box, the editable drop-downs): the controls' window and command host,
// every family drawn with the test font, and keys typed as the user types
// them (text/TypedKeysForTests.h).
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "framework/core/VUniString.h"
#include "framework/system/HostCallback.h"
#include "framework/system/VQ7Event.h"
#include "framework/ui/controls/controls/ControlsTestFixture.h"
#include "framework/ui/controls/text/MLTEText.h"
#include "framework/ui/controls/text/TypedKeysForTests.h"
#include "framework/ui/views/VKeySwitch.h"
#include "platform/Events.h"
#include "platform/Scrap.h"
#include "platform/draw/Fonts.h"
#include "platform/draw/TextObjects.h"

namespace controls::test {

// The virtual key codes of the keys the tests type.
enum : UInt8 {
  kVKeyA = 0,
  kVKeyX = 7,
  kVKeyB = 11,
  kVKey1 = 18,
  kVKey2 = 19,
  kVKeyMinus = 27,
  kVKeyReturn = 36,
  kVKeyTab = 48,
  kVKeyDelete = 51,
  kVKeyEscape = 53,
  kVKeyEnter = 76,
  kVKeyLeft = 123,
  kVKeyRight = 124,
  kVKeyDown = 125,
  kVKeyUp = 126,
};

// A key: its character byte, virtual key code and modifiers.
struct TypedKey {
  UInt8 character;
  UInt8 keyCode;
  UInt16 modifiers = 0;
};

inline const TypedKey kTab{9, kVKeyTab}, kReturn{13, kVKeyReturn}, kEnter{3, kVKeyEnter},
    kUp{0x1E, kVKeyUp}, kDown{0x1F, kVKeyDown}, kLeft{0x1C, kVKeyLeft}, kRight{0x1D, kVKeyRight},
    kEscape{0x1B, kVKeyEscape}, kDelete{8, kVKeyDelete};

// The character key of a letter, digit or '-' (the US layout's codes).
inline TypedKey CharKey(char c, UInt16 modifiers = 0) {
  UInt8 code = 0;
  switch (c) {
    case 'a': code = kVKeyA; break;
    case 'b': code = kVKeyB; break;
    case 'x': code = kVKeyX; break;
    case '1': code = kVKey1; break;
    case '2': code = kVKey2; break;
    case '-': code = kVKeyMinus; break;
    default: code = 0; break;
  }
  return {UInt8(c), code, modifiers};
}

class EditFrameTest : public ControlsTest {
 protected:
  void SetUp() override {
    ControlsTest::SetUp();
    platform::sim::DrawEveryFamilyWithTestFont(true);
    platform::sim::ResetTextObjects();
    MLTEResetProgramState();
    keys_.Install();
  }
  void TearDown() override {
    window_.reset();
    keys_.Release();
    MLTEResetProgramState();
    platform::sim::ResetTextObjects();
    platform::sim::ResetScrap();
    platform::sim::ResetEvents();
    platform::sim::DrawEveryFamilyWithTestFont(false);
    platform::sim::ResetFonts();
    ControlsTest::TearDown();
  }

  // Types the key into the frame (the window's focus manager when null);
  // answers what the frame's HandleKey answered.
  SInt32 Type(VFrame* to, const TypedKey& k) {
    return keys_.Type(window_.get(), to, k.character, k.keyCode, k.modifiers);
  }
  // Types each character of the text.
  void TypeText(VFrame* to, const std::string& text) {
    for (char c : text) (void)Type(to, CharKey(c));
  }

  text::test::TypedKeyQueue keys_;
};

}  // namespace controls::test
