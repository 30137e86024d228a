/*
 * Checks the plain field helpers and the text-engine steps against the simulated platform. The
 * fixture gives each test an offscreen port, a TextEdit record in it and live hooks; a test then
 * sets or reads the field and looks at the text, the selection, the document's record and the
 * invalidations the frame noted. The answers about the system are kept in globals of the code
 * under test, so the tests that change Gestalt forget them first, and the teardown forgets them
 * again for the next test.
 */
#include "framework/ui/controls/text/TextEditFields.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "framework/core/FrameworkTestFixture.h"
#include "framework/core/VByteString.h"
#include "framework/core/VUniString.h"
#include "framework/ui/views/VFrame.h"
#include "platform/Gestalt.h"
#include "platform/draw/TextObjects.h"

namespace {

// A frame that records its invalidations.
class InvalidatedFrame : public VFrame {
 public:
  InvalidatedFrame() : VFrame(nullptr, nullptr) {}
  void Invalidate(SInt32 mode) override { modes.push_back(mode); }
  std::vector<SInt32> modes;
};

class TextEditFieldsTest : public FrameworkTest {
 protected:
  void SetUp() override {
    FrameworkTest::SetUp();
    const Rect bounds{0, 0, 100, 200};
    ASSERT_EQ(NewGWorld(&world_, 32, &bounds, nullptr, nullptr, 0), noErr);
    // TENew takes the new record's drawing port from the current port, so the offscreen world has
    // to be current by then.
    SetGWorld(world_, nullptr);
    const Rect r{0, 0, 40, 200};
    field_.text = TENew(&r, &r);
    // Made before a field is set, since the document's record takes the hook values at that time.
    CreateFieldHooks();
  }
  void TearDown() override {
    DisposeFieldHooks();
    // A document left by the test still refers to field_.text, so the text services are reset
    // before the TextEdit record goes.
    platform::sim::ResetTextServices();
    TEDispose(field_.text);
    DisposeGWorld(world_);
    platform::sim::ResetGestalt();
    ResetTextServiceAnswersForTests();
    platform::sim::ResetPorts();
    FrameworkTest::TearDown();
  }
  std::string Text() const {
    // teLength bounds the copy, as the text handle carries no terminating zero.
    return std::string(*TEGetText(field_.text), size_t((*field_.text)->teLength));
  }
  static VStr<255> Uni(const char16_t* text) {
    VStr<255> s;
    s.FromUniCString(reinterpret_cast<const UniChar*>(text));
    return s;
  }

  GWorldPtr world_ = nullptr;
  TextEditFieldData field_;
  InvalidatedFrame frame_;
};

TEST_F(TextEditFieldsTest, SettingTheTextGivesTheFieldANewInlineDocument) {
  struct Case {
    const char* name;
    VStr<255> value;
    bool null;
    std::string text;
  };
  const Case cases[] = {
      {"Mac Roman", Uni(u"plain"), false, "plain"},
      {"UTF-16 converted", Uni(u"caf\u00E9"), false, "caf\x8E"},
      {"null: empty", Uni(u"ignored"), true, ""},
  };
  // Text left over from before the first case; each later case has to replace the text of the case
  // before it.
  TESetText("old text", 8, field_.text);
  for (const Case& c : cases) {
    frame_.modes.clear();
    VStr<255> value(c.value);
    value.SetNull(c.null);
    const VMacText mac(value);
    // VMacText takes the branch that inserts the bytes as they are, the Unicode string the one
    // that converts first. That conversion turns U+00E9 into the single Mac Roman byte 8E.
    const VString& given = std::string(c.name) == "Mac Roman" ? static_cast<const VString&>(mac)
                                                              : static_cast<const VString&>(value);
    SetTextEditFieldText(&frame_, &field_, given);
    EXPECT_EQ(Text(), c.text) << c.name;
    EXPECT_EQ((*field_.text)->selStart, 0) << c.name;
    EXPECT_EQ((*field_.text)->selEnd, 0) << c.name;
    EXPECT_EQ(frame_.modes, (std::vector<SInt32>{1})) << c.name;
    // One document: the old one went.
    ASSERT_NE(field_.document, nullptr) << c.name;
    // A count of 1 after the second and third case shows that the earlier document was deleted and
    // not merely forgotten.
    EXPECT_EQ(platform::sim::TSMDocumentCount(), 1) << c.name;
    TSMTERecHandle record = GetTSMTERecHandle(field_.document);
    ASSERT_NE(record, nullptr) << c.name;
    EXPECT_EQ((*record)->textH, field_.text);
    EXPECT_EQ((*record)->preUpdateProc, GetFieldPreUpdateHook());
    EXPECT_EQ((*record)->postUpdateProc, GetFieldPostUpdateHook());
    EXPECT_EQ((*record)->updateFlag, kTSMTEAutoScroll);
    EXPECT_EQ((*record)->refCon, reinterpret_cast<intptr_t>(&field_));
  }
  // Inline input into the field marks it changed.
  EXPECT_EQ(field_.changed, 0);
  // Inline input goes to the active document, so the field's own is activated first. The check
  // above shows that three calls of SetTextEditFieldText left the byte at 0.
  ASSERT_EQ(ActivateTSMDocument(field_.document), noErr);
  ASSERT_EQ(platform::sim::PostInlineInput("ab", 2, -1), noErr);
  EXPECT_EQ(Text(), "ab");
  EXPECT_EQ(field_.changed, 1);
}

TEST_F(TextEditFieldsTest, WithoutADocumentTheTextIsStillSet) {
  SetTextEditFieldText(&frame_, &field_, VMacText(Uni(u"first")));
  ASSERT_NE(field_.document, nullptr);
  // Only the next document fails, so the first call has a document to lose and the second gets
  // none.
  platform::sim::FailNextTSMDocuments(1);
  SetTextEditFieldText(&frame_, &field_, VMacText(Uni(u"second")));
  // The old document went; the field has no inline input now.
  EXPECT_EQ(field_.document, nullptr);
  EXPECT_EQ(platform::sim::TSMDocumentCount(), 0);
  EXPECT_EQ(Text(), "second");
  EXPECT_EQ(frame_.modes, (std::vector<SInt32>{1, 1}));
}

TEST_F(TextEditFieldsTest, ReadingAFieldGivesItsTextAndNeverNull) {
  VStr<255> out = Uni(u"was here");
  // The string starts out null, so the check below shows that reading an empty field turns it into
  // an empty string that is not null.
  out.SetNull(true);
  GetTextEditFieldText(&field_, out);
  EXPECT_EQ(out.GetLength(), 0);
  EXPECT_FALSE(out.IsNull());
  TESetText("Caf\x8E", 4, field_.text);
  GetTextEditFieldText(&field_, out);
  ASSERT_EQ(out.GetLength(), 4);
  // GetUniChar counts from 1, so index 4 is the last character, made from byte 8E.
  EXPECT_EQ(out.GetUniChar(4), u'\u00E9');
}

TEST_F(TextEditFieldsTest, TheTextServicesAnswersAreReadOnce) {
  struct Case {
    SInt32 systemVersion, tmTE;
    bool engine, tsmTextEdit;
  };
  // 0x0900 is the lowest version accepted and 0x08FF the highest one refused. For 'tmTE' bit 0
  // decides alone: 0x01 is enough, and 0x0E fails with three other bits set.
  const Case cases[] = {
      {0x1028, 0x0F, true, true},
      {0x0900, 0x01, true, true},
      {0x08FF, 0x0E, false, false},  // bit 0 clear
      {-1, 0x0F, false, true},       // a negative version is no version
  };
  for (const Case& c : cases) {
    ResetTextServiceAnswersForTests();
    platform::sim::SetGestalt('sysv', c.systemVersion);
    platform::sim::SetGestalt('tmTE', c.tmTE);
    EXPECT_EQ(HasTextEngine(), c.engine) << c.systemVersion;
    EXPECT_EQ(HasTSMTextEdit(), c.tsmTextEdit) << c.tmTE;
    // Kept: later answers of Gestalt change nothing.
    platform::sim::SetGestalt('sysv', c.engine ? 0 : 0x1028);
    // Gestalt now says the opposite of what was expected, so asking it a second time would flip
    // the answers below.
    platform::sim::SetGestalt('tmTE', c.tsmTextEdit ? 0 : 1);
    EXPECT_EQ(HasTextEngine(), c.engine);
    EXPECT_EQ(HasTSMTextEdit(), c.tsmTextEdit);
  }
}

TEST_F(TextEditFieldsTest, TheTextEngineStartsAndEndsWhenTheSystemHasIt) {
  // Ends the engine first, so the pass without it begins with nothing started.
  TXNTerminateTextension();
  for (const bool has : {false, true}) {
    ResetTextServiceAnswersForTests();
    platform::sim::SetGestalt('sysv', has ? 0x1028 : 0x0860);
    InitTextEngine();
    const TXNMacOSPreferredFontDescription any{0, 0, 0, 0};
    // Started, a second start is refused; not started, it succeeds.
    const OSStatus again = TXNInitTextension(&any, 1, 0);
    EXPECT_EQ(again, has ? OSStatus(kTXNAlreadyInitializedErr) : OSStatus(noErr)) << has;
    // In this pass the probe itself started the engine and has to end it, because TermTextEngine
    // does nothing here and the next start would be refused.
    if (!has) TXNTerminateTextension();
    TermTextEngine();
    // This start must succeed in both passes: either TermTextEngine ended the engine or the
    // probe's own start was undone. It is ended again for the next pass.
    EXPECT_EQ(TXNInitTextension(&any, 1, 0), noErr) << has;
    TXNTerminateTextension();
  }
}

}  // namespace
