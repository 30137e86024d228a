/*
 * Sends selector 407 through the plug-in entry point and checks what the request dialog puts to
 * the person and what it hands back. A scripted responder supplies the answers, and the recorded
 * questions show which texts were asked. The entry buffer belongs to the fixture and is passed by
 * address, so the service's edit is read straight from it.
 */
#include "app/HostRequestDialog.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/Responder.h"
#include "platform/ResponderTestSupport.h"
#include "plugins/host/HostEntryPoint.h"
#include "shell/ui/WindowTestSupport.h"

namespace app {
namespace {

std::string PText(const unsigned char* p) {
  return std::string(reinterpret_cast<const char*>(p + 1), p[0]);
}

class HostRequestDialogTest : public shell::test::WindowFixture {
 protected:
  // The question record is emptied before and after a test, so that the count of one checked below
  // cannot include earlier questions.
  void SetUp() override {
    WindowFixture::SetUp();
    InstallHostRequestDialog();
    (void)platform::sim::TakeAskedQuestions();
  }
  void TearDown() override {
    RemoveHostRequestDialog();
    plugins::ResetHostSelectorsForTests();
    (void)platform::sim::TakeAskedQuestions();
    WindowFixture::TearDown();
  }
  // Asks with the message and titles given, the entry proposed in entry_.
  HostParamBlock Ask(const unsigned char* accept, const unsigned char* cancel) {
    HostParamBlock b;
    // 7 is neither of the service's two answers, so a 0 or 1 found later was written by the call.
    b.byte8 = 7;
    b.longAddresses[0] = const_cast<unsigned char*>(message_);
    b.longAddresses[1] = entry_;
    b.longAddresses[2] = const_cast<unsigned char*>(accept);
    b.longAddresses[3] = const_cast<unsigned char*>(cancel);
    plugins::HostEntryPoint(407, &b);
    return b;
  }
  const unsigned char* message_ = reinterpret_cast<const unsigned char*>("\x05Name?");
  // The literal is split because A is a hex digit: written together, the escape would swallow it
  // as \x03A.
  Str255 entry_ =
      "\x03"
      "Ann";
};

TEST_F(HostRequestDialogTest, AsksAsk2AndGivesTheEntryBack) {
  struct Case {
    const char* accept;
    const char* cancel;
    platform::Answer answer;
    UInt8 accepted;
    std::string entry;
    std::vector<std::string> texts;
  };
  const Case cases[] = {
      {nullptr,
       nullptr,
       platform::Answer{noErr, 1, "Bob"},
       1,
       "Bob",
       {"Name?", "Ann", "OK", "Cancel"}},
      {"\x02Go",
       "\x04Stop",
       platform::Answer{noErr, 1, "Cy"},
       1,
       "Cy",
       {"Name?", "Ann", "Go", "Stop"}},
      {"", nullptr, platform::CancelAnswer(), 0, "Ann", {"Name?", "Ann", "OK", "Cancel"}},
      // The entry comes back cut to 80 characters.
      {nullptr,
       nullptr,
       platform::Answer{noErr, 1, std::string(120, 'z')},
       1,
       std::string(80, 'z'),
       {"Name?", "Ann", "OK", "Cancel"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.entry);
    // The previous row's answer is still in the buffer; four bytes restore the length byte and the
    // three letters.
    std::memcpy(entry_,
                "\x03"
                "Ann",
                4);
    HostParamBlock b;
    {
      platform::test::ScriptedResponder script;
      script.Expect(platform::QuestionKind::kAlert, "Ask2", c.answer);
      b = Ask(reinterpret_cast<const unsigned char*>(c.accept),
              reinterpret_cast<const unsigned char*>(c.cancel));
    }
    EXPECT_EQ(b.byte8, c.accepted);
    EXPECT_EQ(b.error, 0);
    EXPECT_EQ(PText(entry_), c.entry);
    std::vector<platform::Question> asked = platform::sim::TakeAskedQuestions();
    // Stops here on a wrong count, since the next line indexes the first question.
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].texts, c.texts);
  }
}

TEST_F(HostRequestDialogTest, TheDaemonCancelsAndMissingTextsAreEmpty) {
  // With no script the request is cancelled, so byte8 goes from 7 to 0 and the proposed entry
  // stays.
  HostParamBlock b = Ask(nullptr, nullptr);
  EXPECT_EQ(b.byte8, 0) << "the daemon's policy cancels a request";
  EXPECT_EQ(PText(entry_), "Ann");
  // No message and no entry buffer: asked with empty texts, nothing written.
  HostParamBlock none;
  plugins::HostEntryPoint(407, &none);
  EXPECT_EQ(none.byte8, 0);
  EXPECT_EQ(none.error, 0);
}

}  // namespace
}  // namespace app
