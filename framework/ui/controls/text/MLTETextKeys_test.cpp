#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "framework/system/ConversionFilesForTests.h"
#include "framework/system/FrameworkGlobals.h"
#include "framework/system/HostCallback.h"
#include "framework/system/VIntlConverterData.h"
#include "framework/system/VIntlMgr.h"
#include "framework/system/VQ7Event.h"
#include "framework/ui/controls/text/MLTETextInternal.h"
#include "framework/ui/controls/text/MLTETextTestFixture.h"
#include "framework/ui/views/VKeySwitch.h"
#include "platform/Gestalt.h"
#include "platform/TestTempFolder.h"
#include "platform/ui/CarbonEvents.h"

// Keys of focused text objects: taken from the engine by the window's
// handler, posted to the host's process queue (560), handed back by the
// process through its current node (561) and MLTEHandleKey, inserted by the
// engine once. The host's queue and current node are the test's.
namespace {

using mlte::test::MLTETextTest;

struct Posted {
  VQ7Event* node;  // one reference
  SInt32 process;
};

// The process queue and the node being handled, as the host keeps them.
class TestQueue : public VQ7EventNodeSource {
 public:
  VQ7Event* GetHandledEventNode() const override { return handled; }
  VQ7Event* handled = nullptr;
};

// Events re-sent to the window with the key-down mark, seen by a handler
// that passes everything on.
std::vector<std::pair<UInt32, UInt32>> gResent;
OSStatus Observe(EventHandlerCallRef, EventRef e, void*) {
  UInt8 mark = 0;
  if (GetEventParameter(e, 0x51374B44 /* 'Q7KD' */, typeChar, nullptr, 1, nullptr, &mark) ==
          noErr &&
      mark == 1)
    gResent.emplace_back(GetEventClass(e), GetEventKind(e));
  return eventNotHandledErr;
}

class MLTETextKeysTest : public MLTETextTest, public ::testing::WithParamInterface<SInt32> {
 protected:
  void SetUp() override {
    MLTETextTest::SetUp();
    platform::sim::SetGestalt('sysv', GetParam());
    FakeHost& host = FakeHost::Instance();
    host.handlers[kHostSelQueueEvent] = [this](HostParamBlock* b) {
      auto* node = static_cast<VQ7Event*>(b->handleOrPtr);
      RetainEventNode(node);
      posted_.push_back({node, b->longs[0]});
    };
    host.handlers[kHostSelCurrentEventNode] = [this](HostParamBlock* b) {
      b->handleOrPtr = static_cast<VQ7EventNodeSource*>(&queue_);
    };
    host.handlers[kHostSelFrontProcess] = [](HostParamBlock* b) { b->longs[0] = 3; };
    host.handlers[kHostSelCurrentProcess] = [](HostParamBlock* b) { b->longs[0] = 5; };
    ShowWindow(window_);
    gResent.clear();
    EventTypeSpec resent[] = {{kEventClassTextInput, kEventTextInputUnicodeForKeyEvent},
                              {kEventClassKeyboard, kEventRawKeyDown}};
    ASSERT_EQ(
        InstallEventHandler(GetWindowEventTarget(window_), Observe, 2, resent, nullptr, nullptr),
        noErr);
  }
  void TearDown() override {
    for (Posted& p : posted_) ReleaseEventNode(p.node);
    posted_.clear();
    platform::sim::ResetKeyComposition();
    platform::sim::ResetGestalt();
    MLTETextTest::TearDown();
  }
  bool Modern() const { return GetParam() >= 0x1030; }
  MLTEText* Focused(const std::u16string& text = u"") {
    MLTEText* t = Make(kMLTECreateMultiLine);
    SetText(t, text);
    MLTESetFocus(t, true);
    return t;
  }
  static EventRecord Key(UInt8 c, UInt16 modifiers = 0, UInt16 what = keyDown) {
    EventRecord e{};
    e.what = what;
    e.message = (UInt32(0x0E) << 8) | c;
    e.modifiers = modifiers;
    return e;
  }
  // The process handles the last posted node: the framework's key switch
  // from its record (with `mapped` as the keyboard mapping's character when
  // given) reaches the text object.
  void Handle(MLTEText* t, UniChar mapped = 0) {
    ASSERT_FALSE(posted_.empty());
    VQ7Event* node = posted_.back().node;
    EventRecord r{};
    if (node->HasRecord())
      r = node->GetRecord();
    else
      ASSERT_TRUE(ConvertEventRefToEventRecord(node->GetEventRef(), &r));
    VKeySwitch key(r, false);
    if (mapped) key.character = mapped;
    queue_.handled = node;
    MLTEHandleKey(t, key);
    queue_.handled = nullptr;
  }
  // A key typed by the user, through the framework's path.
  void Type(MLTEText* t, const EventRecord& key, UniChar mapped = 0) {
    const size_t before = posted_.size();
    EXPECT_TRUE(platform::SendEventToDispatcher(key));
    ASSERT_EQ(posted_.size(), before + 1);
    Handle(t, mapped);
  }

  std::vector<Posted> posted_;
  TestQueue queue_;
};

TEST_P(MLTETextKeysTest, ATypedKeyIsTakenOnceAndInsertedOnceWithTheFrameworksCharacter) {
  MLTEText* t = Focused();
  EXPECT_TRUE(platform::SendEventToDispatcher(Key('a')));
  ASSERT_EQ(posted_.size(), 1u);
  EXPECT_EQ(Text(t), u"");           // taken away from the engine
  EXPECT_EQ(posted_[0].process, 3);  // the front process
  const UInt32 expectedClass = Modern() ? kEventClassTextInput : kEventClassKeyboard;
  EXPECT_EQ(GetEventClass(posted_[0].node->GetEventRef()), expectedClass);
  Handle(t);
  EXPECT_EQ(Text(t), u"a");
  EXPECT_EQ(posted_.size(), 1u);  // the marked event was not taken again
  ASSERT_EQ(gResent.size(), 1u);
  EXPECT_EQ(gResent[0].first, expectedClass);

  // A keyboard mapping's character replaces the platform's.
  Type(t, Key('a'), u'\u00F8');
  EXPECT_EQ(Text(t), u"a\u00F8");
  // No current node: nothing happens.
  VKeySwitch key(Key('z'), false);
  MLTEHandleKey(t, key);
  EXPECT_EQ(Text(t), u"a\u00F8");
}

TEST_P(MLTETextKeysTest, DeletionsAtTheStartAreDirectAndOthersGoToTheEngine) {
  struct Case {
    const char* name;
    UInt8 key;
    TXNOffset start, end;
    std::u16string after;
    bool toEngine;
  } cases[] = {
      {"backspace after the first", 8, 1, 1, u"bcdefg", false},
      {"backspace after the second", 8, 2, 2, u"acdefg", true},
      {"forward delete over 0 to 5", 127, 0, 5, u"fg", false},
      {"forward delete at 0", 127, 0, 0, u"bcdefg", false},
      {"backspace over 2 to 4", 8, 2, 4, u"abefg", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MLTEText* t = Focused(u"abcdefg");
    ASSERT_EQ(MLTESetSelection(t, SInt32(c.start), SInt32(c.end)), noErr);
    gResent.clear();
    Type(t, Key(c.key, 0));
    EXPECT_EQ(Text(t), c.after);
    EXPECT_EQ(gResent.size(), c.toEngine ? 1u : 0u);
    Dispose(t);
  }
}

TEST_P(MLTETextKeysTest, ArrowsInAnEmptyFieldDoNothingAndMoveTheCaretOtherwise) {
  MLTEText* t = Focused();
  Type(t, Key(28));
  EXPECT_TRUE(gResent.empty());
  SetText(t, u"xy");
  ASSERT_EQ(MLTESetSelection(t, 2, 2), noErr);
  Type(t, Key(28));
  EXPECT_EQ(gResent.size(), 1u);
  SInt32 s = -1, e = -1;
  MLTEGetSelection(t, &s, &e);
  EXPECT_EQ(s, 1);
  EXPECT_EQ(e, 1);
}

TEST_P(MLTETextKeysTest, InputMethodUpdatesLeaveUnconfirmedTextToTheEngineAndPostTheConfirmed) {
  MLTEText* t = Focused();
  const UniChar kana[2] = {0x304B, 0x306A};
  EXPECT_EQ(platform::sim::PostInputMethodUpdate(kana, 2, 0), noErr);  // the engine shows it
  EXPECT_TRUE(MLTEInlineInputPending());
  EXPECT_TRUE(posted_.empty());
  EXPECT_EQ(platform::sim::PostInputMethodUpdate(kana, 2, -1), noErr);
  EXPECT_FALSE(MLTEInlineInputPending());
  ASSERT_EQ(posted_.size(), 1u);
  ASSERT_TRUE(posted_[0].node->HasRecord());
  EXPECT_EQ(posted_[0].node->GetRecord().what, 44);
  EXPECT_EQ(posted_[0].process, t->ownerProcess);  // not the front process
  EXPECT_EQ(t->ownerProcess, 5);
  EXPECT_EQ(Text(t), u"\u304B\u306A");
}

TEST_P(MLTETextKeysTest, OptionEThenEGivesOneAccentedCharacter) {
  MLTEText* t = Focused();
  EXPECT_TRUE(platform::SendEventToDispatcher(Key(0xAB, optionKey)));
  EXPECT_TRUE(posted_.empty());  // the dead key goes to the system
  EXPECT_EQ(MLTEDeadKeyPending(), !Modern());
  Type(t, Key('e'));
  EXPECT_FALSE(MLTEDeadKeyPending());
  EXPECT_EQ(GetEventClass(posted_.back().node->GetEventRef()), kEventClassTextInput);
  EXPECT_EQ(Text(t), u"\u00E9");
}

TEST_P(MLTETextKeysTest, UnfocusedObjectsLeaveKeysToTheClassicPath) {
  MLTEText* t = Focused();
  MLTESetFocus(t, false);
  EXPECT_FALSE(platform::SendEventToDispatcher(Key('a')));
  EXPECT_TRUE(posted_.empty());
  EXPECT_EQ(Text(t), u"");
}

// With a two-byte script (the framework started on Japanese), no key is a
// dead key, and before 10.3 Return, Enter and Command-space are left to the
// engine and the system's input method (never posted to the process) while
// other keys, space included, take the path of every key. From 10.3 on the
// raw keys never reach the handler, and the same keys go the way of every
// typed key.
TEST_P(MLTETextKeysTest, InATwoByteScriptReturnEnterAndCommandSpaceStayWithTheSystem) {
  // Japanese's converter (number 1) from a conversion file of width 2.
  const std::string folder = platform::test::MakeTempFolder("q7twobyte-");
  ASSERT_FALSE(folder.empty());
  ASSERT_TRUE(intltest::WriteConversionFile(folder + "/mac_japanese",
                                            intltest::TwoByteConversionFile(1, {})));
  SetLanguageSupportFolder(FSRef{folder});
  TermFramework();
  ASSERT_EQ(InitFramework(&FakeHost::Callback, 1041), noErr);
  MLTEResetProgramState();
  ASSERT_TRUE(VIntlMgr::IsTwoByteScript(-2));
  struct Case {
    const char* name;
    EventRecord key;
    bool takenBefore103;  // posted to the process before 10.3
    std::u16string inserted;
  };
  const Case cases[] = {
      {"a letter", Key('a'), true, u"a"},
      {"a space", Key(' '), true, u" "},
      {"'^', no dead key here", Key('^'), true, u"^"},
      {"Return", Key(13), false, u"\r"},
      // The engine takes Enter and types no control character for it.
      {"Enter", Key(3), false, u""},
      {"Command-space", Key(' ', cmdKey), false, u" "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MLTEText* t = Focused();
    EXPECT_TRUE(MLTETwoByteScript());
    const size_t before = posted_.size();
    gResent.clear();
    EXPECT_TRUE(platform::SendEventToDispatcher(c.key));
    EXPECT_FALSE(MLTEDeadKeyPending());
    const bool posted = Modern() || c.takenBefore103;
    ASSERT_EQ(posted_.size(), before + (posted ? 1 : 0));
    if (posted) {
      EXPECT_EQ(Text(t), u"");  // taken from the engine, back through the process
      const UInt32 cls = GetEventClass(posted_.back().node->GetEventRef());
      EXPECT_EQ(cls, Modern() ? kEventClassTextInput : kEventClassKeyboard);
      Handle(t);
      EXPECT_EQ(gResent.size(), 1u);
    } else {
      EXPECT_TRUE(gResent.empty());  // the engine took it at once
    }
    EXPECT_EQ(Text(t), c.inserted);
    Dispose(t);
  }
  TermFramework();
  ClearLanguageSupportFolder();
  platform::test::RemoveTempFolder(folder);
  ASSERT_EQ(InitFramework(&FakeHost::Callback, 0), noErr);
}

// 0x1028: the system the server reports (before 10.3); 0x1030 the current.
INSTANTIATE_TEST_SUITE_P(Systems, MLTETextKeysTest, ::testing::Values(0x1028, 0x1030),
                         [](const ::testing::TestParamInfo<SInt32>& info) {
                           return info.param == 0x1028 ? std::string("Before103")
                                                       : std::string("From103");
                         });

}  // namespace
