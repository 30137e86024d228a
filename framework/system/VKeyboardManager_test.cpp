/*
 * Drives the keyboard manager through a fake host and a simulated platform that records key-script
 * calls and the current layout. A test first adds layouts and host answers, then calls Start,
 * because the settings are read while the framework starts; handlers installed later would miss
 * that. After that it asks for dialects or key translations and compares the platform's records
 * with what is expected. Two tests need no running framework and check only the built-in table and
 * the byte layout of an entry.
 */
#include "framework/system/VKeyboardManager.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "framework/core/FrameworkTestFixture.h"
#include "framework/system/FrameworkGlobals.h"
#include "framework/system/VIntlManagerRoot.h"
#include "platform/Keyboard.h"
#include "platform/Memory.h"

namespace {

// What a test wants the host to serve. ServeMapping gives every row the same dialect name, DC_X,
// so nothing in these tests may depend on that name for served rows.
struct Row {
  const char* keyboard;
  SInt32 id;
  SInt32 dialect;
  SInt16 mode;
};

// A host whose keyboard-mapping answer is set before the framework starts
// (the keyboards load their settings while it starts).
class KeyboardTest : public ::testing::Test {
 protected:
  // The simulated hooks, layouts and host handlers outlive a single test, so each test begins by
  // clearing them. The framework is not started here, since the test has to install its answers
  // first.
  void SetUp() override {
    platform::sim::ResetMemoryHooks();
    platform::sim::ResetKeyboardLayouts();
    FakeHost::Instance().Reset();
  }
  // Also runs after tests that never called Start, and twice after the last case of
  // LoadingSettings, so TermFramework has to cope with a framework that is not running.
  void TearDown() override {
    TermFramework();
    platform::sim::ResetKeyboardLayouts();
  }
  FakeHost& host() { return FakeHost::Instance(); }

  // The host answers 598 with a settings handle of these rows (version 2),
  // disposes it on 599 and records what 592 is asked to save.
  void ServeMapping(const std::vector<Row>& rows, SInt32 version = 2, SInt32 switching = 1) {
    // The rows are captured by value: the handler runs later, inside Start, when the braced list
    // given by the caller no longer exists.
    host().handlers[kHostSelReadKeyboardMapping] = [rows, version, switching](HostParamBlock* b) {
      KeyboardSettingsHeader h;
      h.version = version;
      h.switchingEnabled = switching;
      h.keyboardSync = 4;
      h.entryCount = SInt32(rows.size());
      // No rows give a handle of length zero and an entry count of 0, which is how the empty-list
      // case reaches the loader.
      h.entries = NewHandleClear(Size(rows.size()) * kKeyboardEntrySize);
      for (size_t i = 0; i < rows.size(); ++i) {
        VKeyboardInfo info(rows[i].keyboard, rows[i].id, rows[i].dialect, "DC_X", rows[i].mode);
        // Entries lie back to back, so row 2 begins at 2 * kKeyboardEntrySize. The handle is
        // dereferenced anew for each row, so no address is kept while the next info is built.
        WriteKeyboardEntry(reinterpret_cast<UInt8*>(*h.entries) + i * kKeyboardEntrySize, info);
      }
      b->handleOrPtr = NewKeyboardSettingsHandle(h);
    };
    host().handlers[kHostSelDisposeKeyboardMapping] = [this](HostParamBlock* b) {
      Handle h = static_cast<Handle>(b->handleOrPtr);
      // The entries handle is known only through the header stored in the outer handle, so it has
      // to go first.
      DisposeHandle(ReadKeyboardSettingsHeader(h).entries);
      DisposeHandle(h);
      ++disposed_;
    };
    host().handlers[kHostSelSaveKeyboardSettings] = [this](HostParamBlock* b) {
      saved_ = SInt32(static_cast<VKeyboardSettingsV2*>(b->handleOrPtr)->GetList().size());
    };
  }
  void Start() { ASSERT_EQ(InitFramework(&FakeHost::Callback, 0), noErr); }
  VKeyboardManager* keyboards() { return Framework().intlRoot->GetKeyboardManager(); }
  std::vector<SInt16> KeyScripts() { return platform::sim::KeyScriptCalls(); }
  // DisabledSwitching expects 0 here when nothing has chosen a layout.
  SInt32 CurrentLayout() {
    KeyboardLayoutRef l = nullptr;
    KLGetCurrentKeyboardLayout(&l);
    return l->identifier;
  }

  int disposed_ = 0;
  // Stays -1 until the host is asked to save, which keeps "never asked" apart from a saved list of
  // any length.
  SInt32 saved_ = -1;
};

// Checking both ends and the count pins the order: a row added or dropped in between would move
// the last one away from index 104.
TEST_F(KeyboardTest, BuiltInTableHasItsRowsInOrder) {
  SInt32 count = 0;
  const BuiltInKeyboard* table = BuiltInKeyboardTable(&count);
  ASSERT_EQ(count, 105);
  EXPECT_STREQ(table[0].dialectName, "DC_AFRIKAANS");
  EXPECT_STREQ(table[104].dialectName, "DC_VIETNAMESE");
  EXPECT_EQ(table[104].keyboardId, -31232);
  const BuiltInKeyboard* french = nullptr;
  for (SInt32 i = 0; i < count; ++i)
    if (table[i].dialect == 1036) french = &table[i];
  ASSERT_NE(french, nullptr);
  EXPECT_STREQ(french->keyboardName, "French");
  EXPECT_EQ(french->mode, kKeyboardMapByName);
  EXPECT_STREQ(table[1].keyboardName, "");  // Albanian: no keyboard
  EXPECT_EQ(table[1].mode, kKeyboardMapNone);
}

TEST_F(KeyboardTest, EntriesKeepTheirFieldsThroughTheHandleLayout) {
  // Filled with a non-zero byte, so that a terminator or field the writer forgets shows up instead
  // of passing as zero.
  std::vector<UInt8> entry(kKeyboardEntrySize, 0xEE);
  // The 300-character name is longer than its field: 254 characters are kept, and the terminator
  // follows at byte 508. The negative id shows that the sign survives the round trip.
  VKeyboardInfo in(std::string(300, 'k'), -17920, 1025, "DC_ARABIC_SAUDI_ARABIA", 2);
  WriteKeyboardEntry(entry.data(), in);
  UniChar unit;
  std::memcpy(&unit, entry.data() + 254 * 2, 2);
  EXPECT_EQ(unit, 0);  // a long name keeps its terminator in unit 254
  std::unique_ptr<VKeyboardInfo> out(ReadKeyboardEntry(entry.data()));
  EXPECT_EQ(out->keyboardName, std::string(254, 'k'));
  EXPECT_EQ(out->keyboardId, -17920);
  EXPECT_EQ(out->dialect, 1025);
  EXPECT_EQ(out->dialectName, "DC_ARABIC_SAUDI_ARABIA");
  EXPECT_EQ(out->mode, 2);
}

// Each case goes through a whole start. The second serves one good row with version -1, so the
// version alone makes the loader turn to the built-in table; the third has a good version and no
// rows.
TEST_F(KeyboardTest, LoadingSettings) {
  struct Case {
    const char* name;
    std::vector<Row> rows;
    SInt32 version;
    size_t entries;
    SInt32 saved;  // -1: nothing handed back to be written
  } cases[] = {
      {"file settings", {{"French", 1, 1036, 1}, {"", 0, 1052, 0}}, 2, 2, -1},
      {"no version: the built-in table, written back", {{"French", 1, 1036, 1}}, -1, 105, 105},
      {"empty list: the built-in table, written back", {}, 2, 105, 105},
  };
  for (const Case& c : cases) {
    // Settings are read once per start, so each case needs its own start and stop within the one
    // test.
    SetUp();
    // SetUp does not clear the two counters, and a value left by the previous case would be taken
    // for this one's.
    saved_ = -1;
    disposed_ = 0;
    ServeMapping(c.rows, c.version);
    Start();
    ASSERT_NE(keyboards()->GetSettings(), nullptr) << c.name;
    EXPECT_EQ(keyboards()->GetSettings()->GetList().size(), c.entries) << c.name;
    EXPECT_EQ(saved_, c.saved) << c.name;
    EXPECT_EQ(disposed_, 1) << c.name;  // the handle always goes back
    TearDown();
  }
}

TEST_F(KeyboardTest, TheOlderSettingsObjectIsAcceptedWhenTheHandleIsNot) {
  // The error makes the loader turn to the request for the older object, which the next handler
  // answers.
  host().handlers[kHostSelReadKeyboardMapping] = [](HostParamBlock* b) { b->error = -1; };
  host().handlers[kHostSelNewKeyboardSettings] = [](HostParamBlock* b) {
    auto* old = new VKeyboardSettings;
    // Switching is off here so that the last check can show the flag being carried over along with
    // the list.
    old->switchingEnabled = 0;
    old->list.push_back(new VKeyboardInfo_old("German", 3, 1031, "DC_GERMAN", 1));
    b->handleOrPtr = old;
  };
  Start();
  VKeyboardSettingsV2* s = keyboards()->GetSettings();
  ASSERT_EQ(s->GetList().size(), 1u);
  EXPECT_EQ(s->GetList()[0]->keyboardName, "German");
  EXPECT_EQ(s->switchingEnabled, 0);
}

// The steps share one manager and build on each other: each relies on the layout and the last
// dialect left by the step before, so they cannot be reordered freely.
TEST_F(KeyboardTest, SwitchingDecisions) {
  platform::sim::AddKeyboardLayout("French", 1, 0);
  platform::sim::AddKeyboardLayout("Arabic", -17920, kKeyboardUnicodeGroup);
  // The name "x" matches no layout, so dialect 1025 can succeed only through its id. "Missing" is
  // never added to the platform, which makes 1031 the layout that is not found.
  ServeMapping({{"French", 1, 1036, kKeyboardMapByName},
                {"", 0, 1052, kKeyboardMapNone},
                {"x", -17920, 1025, kKeyboardMapById},
                {"Missing", 0, 1031, kKeyboardMapByName}});
  Start();
  VKeyboardManager* k = keyboards();

  // By name: the layout becomes current, its script forced.
  EXPECT_TRUE(k->SwitchForDialect(1036, false));
  EXPECT_EQ(CurrentLayout(), 1);
  // Script 0 of the French layout with the force bit 0x80 added.
  EXPECT_EQ(KeyScripts().back(), 0x80);
  // The same dialect again acts only when forced.
  const size_t calls = KeyScripts().size();
  EXPECT_FALSE(k->SwitchForDialect(1036, false));
  EXPECT_EQ(KeyScripts().size(), calls);
  EXPECT_TRUE(k->SwitchForDialect(1036, true));

  // A Unicode layout by id forces the Unicode group.
  EXPECT_TRUE(k->SwitchForDialect(1025, false));
  EXPECT_EQ(CurrentLayout(), -17920);
  // 254 is 0xFE, the force bit 0x80 plus 0x7E.
  EXPECT_EQ(KeyScripts().back(), 254);

  // Mode 0, or a layout not found: recorded as switched, nothing changes,
  // and no fall-back to the dialect's script in the same call.
  for (SInt32 dialect : {1052, 1031}) {
    // Taken again for each dialect, so a stray call is blamed on the dialect that made it.
    const size_t before = KeyScripts().size();
    EXPECT_FALSE(k->SwitchForDialect(dialect, false)) << dialect;
    EXPECT_EQ(k->GetLastSwitchedDialect(), dialect);
    EXPECT_EQ(KeyScripts().size(), before) << dialect;
    EXPECT_EQ(CurrentLayout(), -17920);
  }

  // A dialect the settings do not name follows its script, unforced.
  const size_t before = KeyScripts().size();
  // The result is false although a script call is made: true is reported only when a layout from
  // the settings was chosen.
  EXPECT_FALSE(k->SwitchForDialect(1049, false));
  ASSERT_EQ(KeyScripts().size(), before + 1);
  EXPECT_EQ(KeyScripts().back() & 0x80, 0);
  EXPECT_EQ(k->GetLastSwitchedDialect(), 1049);
}

// The same row switches the layout in SwitchingDecisions, so only the flag, served as 0, can hold
// it back here. The second call uses a dialect without a row and shows that the fall-back to its
// script is off as well.
TEST_F(KeyboardTest, DisabledSwitchingNeverTouchesTheKeyboard) {
  platform::sim::AddKeyboardLayout("French", 1, 0);
  ServeMapping({{"French", 1, 1036, kKeyboardMapByName}}, 2, 0);
  Start();
  EXPECT_FALSE(Framework().intlRoot->SetCurrentDialect(1036, true));
  EXPECT_FALSE(keyboards()->SwitchForDialect(1049, false));
  EXPECT_TRUE(KeyScripts().empty());
  EXPECT_EQ(CurrentLayout(), 0);
}

TEST_F(KeyboardTest, KeyTranslation) {
  Start();
  // The message carries the character in its low byte and the virtual key in the byte above:
  // 0x0100 | 's' is 0x0173, key 1 with character 0x73.
  struct Case {
    UInt16 what;
    UInt32 message;
    UInt16 modifiers;
    bool translates;
    UniChar unit;
  } cases[] = {
      {keyDown, 0x0000 | 'a', 0, true, 'a'},       // virtual key 0
      {keyDown, 0x0000 | 'A', 0x0200, true, 'A'},  // with shift
      {autoKey, 0x0100 | 's', 0, true, 's'},
      {keyUp, 0x0100 | 's', 0, true, 's'},
      {keyDown, 0x5C, 0, false, 0},  // refused as they stand
      {keyDown, 0x800000B4, 0, false, 0},
      {keyDown, 0x3500, 0, false, 0},  // escape: no character
      {mouseDown, 0, 0, false, 0},
  };
  for (const Case& c : cases) {
    EventRecord e;
    e.what = c.what;
    e.message = c.message;
    e.modifiers = c.modifiers;
    UniChar out = 0;
    EXPECT_EQ(TranslateKeyEventToUnicode(Framework().intlRoot, e, &out), c.translates) << c.message;
    if (c.translates) {
      EXPECT_EQ(out, c.unit) << c.message;
    }
  }
  // The Japanese input script types through layout 0x4000, known or not.
  platform::sim::SetTextServiceInputScript(1);
  EventRecord e;
  e.what = keyDown;
  e.message = 'a';
  UniChar out = 0;
  // The same event is tried before and after the layout is added; only the presence of layout
  // 0x4000 differs, so the order of these lines is the test.
  EXPECT_FALSE(keyboards()->TranslateKey(e, &out));
  platform::sim::AddKeyboardLayout("KANA", 0x4000, 1);
  EXPECT_TRUE(keyboards()->TranslateKey(e, &out));
  EXPECT_EQ(keyboards()->GetLayoutInUse(), 0x4000);
}

}  // namespace
