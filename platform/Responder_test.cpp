/*
 * Puts questions to Ask and checks both the answer and the exact line that reaches the log, first
 * under the daemon policy and then under a script. The fixture routes the log into a vector for
 * the length of one test and returns the process-wide responder to the policy afterwards. Scripted
 * tests queue expectations, ask in the same order and then look at what is still pending or was
 * recorded as unexpected. The last tests cover the bound on remembered questions and the text
 * encoding of the log.
 */
#include "platform/Responder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/Log.h"
#include "platform/ResponderTestSupport.h"

namespace platform {
namespace {

class ResponderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The sink captures this, so it must be taken out in TearDown before the fixture is destroyed.
    SetLogSink([this](LogLevel, std::string_view m) { logged.emplace_back(m); });
    // The list of asked questions outlives a test, so what earlier tests asked is thrown away
    // here.
    sim::TakeAskedQuestions();
  }
  void TearDown() override {
    SetLogSink(nullptr);
    // Restores the policy even when a test returned early with its script still on.
    sim::EndResponderScript();
  }
  std::vector<std::string> logged;
};

// Each question carries the text "Text", which the expected log lines and the match by text below
// depend on.
Question Q(QuestionKind kind, SInt32 defaultItem, SInt32 cancelItem, bool destroys,
           std::string source = "form") {
  Question q;
  q.kind = kind;
  q.source = std::move(source);
  q.texts = {"Text"};
  q.defaultItem = defaultItem;
  q.cancelItem = cancelItem;
  q.destroysData = destroys;
  return q;
}

TEST_F(ResponderTest, PolicyTakesTheDefaultUnlessItDestroysDataAndCancelsFilesAndPickers) {
  // A cancel button changes the word in the log as well as the answer: item 1 is logged as "OK"
  // without one and as "accepted" with one. Alerts and dialogs that cancel still answer noErr with
  // the cancel item, while file dialogs and pickers answer userCanceledErr with item 0.
  struct Case {
    const char* what;
    Question question;
    OSErr result;
    SInt32 item;
    const char* logged;
  } cases[] = {
      {"plain alert", Q(QuestionKind::kAlert, 1, 0, false), noErr, 1,
       "alert (form): Text -> OK (no one to answer)"},
      {"confirmation", Q(QuestionKind::kAlert, 1, 2, false), noErr, 1,
       "alert (form): Text -> accepted (no one to answer)"},
      {"destructive confirmation", Q(QuestionKind::kAlert, 1, 2, true), noErr, 2,
       "alert (form): Text -> cancelled (no one to answer)"},
      // Nothing safer to choose when there is no cancel button.
      {"destructive, no cancel", Q(QuestionKind::kAlert, 1, 0, true), noErr, 1,
       "alert (form): Text -> OK (no one to answer)"},
      {"dialog default", Q(QuestionKind::kModalDialog, 3, 4, false), noErr, 3,
       "dialog (form): Text -> item 3 (no one to answer)"},
      {"destructive dialog", Q(QuestionKind::kModalDialog, 3, 4, true), noErr, 4,
       "dialog (form): Text -> cancelled (no one to answer)"},
      {"file dialog", Q(QuestionKind::kFileDialog, 1, 0, false), userCanceledErr, 0,
       "file dialog (form): Text -> cancelled (no one to answer)"},
      {"picker", Q(QuestionKind::kPicker, 1, 0, false), userCanceledErr, 0,
       "picker (form): Text -> cancelled (no one to answer)"},
      {"menu", Q(QuestionKind::kMenu, 1, 0, false), noErr, 0,
       "menu (form): Text -> nothing (no one to answer)"},
      {"tracking", Q(QuestionKind::kTracking, 1, 0, false), noErr, 0,
       "tracking (form): Text -> nothing (no one to answer)"},
  };
  for (const Case& c : cases) {
    logged.clear();
    const Answer a = Ask(c.question);
    EXPECT_EQ(a.result, c.result) << c.what;
    EXPECT_EQ(a.item, c.item) << c.what;
    // An ASSERT, because the next line indexes the vector. It also proves that one question logs
    // one line.
    ASSERT_EQ(logged.size(), 1u) << c.what;
    EXPECT_EQ(logged[0], c.logged) << c.what;
  }
}

TEST_F(ResponderTest, ScriptAnswersInOrderAndMatchesBySourceOrText) {
  test::ScriptedResponder script;
  // The three matches differ: "Open" is found in the source "Open file", "Text" in the question's
  // texts since its source is "form", and the empty match takes any menu question.
  script.Expect(QuestionKind::kFileDialog, "Open", Answer{noErr, 0, "HD:Base.4DB"})
      .Expect(QuestionKind::kAlert, "Text", ItemAnswer(2))
      .Expect(QuestionKind::kMenu, "", ItemAnswer((130 << 16) | 4));

  const Answer file = Ask(Q(QuestionKind::kFileDialog, 1, 0, false, "Open file"));
  EXPECT_EQ(file.result, noErr);
  EXPECT_EQ(file.text, "HD:Base.4DB");
  EXPECT_EQ(logged.back(), "file dialog (Open file): Text -> chose \"HD:Base.4DB\"");
  EXPECT_EQ(Ask(Q(QuestionKind::kAlert, 1, 2, false)).item, 2);
  // Item 2 is this question's cancel item, so the log says cancelled although the result is noErr.
  // Scripted answers lack the "(no one to answer)" ending of the policy.
  EXPECT_EQ(logged.back(), "alert (form): Text -> cancelled");
  // The menu number sits in the high 16 bits: 130 << 16 | 4 is 8519684, which the log splits back
  // into menu 130 item 4.
  EXPECT_EQ(Ask(Q(QuestionKind::kMenu, 0, 0, false)).item, (130 << 16) | 4);
  EXPECT_EQ(logged.back(), "menu (form): Text -> menu 130 item 4");
  EXPECT_EQ(sim::PendingQuestions(), 0u);
}

TEST_F(ResponderTest, ACalledExpectationSeesTheQuestionWhileItIsUpAndMayAskAgain) {
  test::ScriptedResponder script;
  std::vector<std::string> seen;
  // The call asks a nested question, which must meet the next expectation,
  // not the one being answered.
  script
      .ExpectThenCall(QuestionKind::kModalDialog, "DLOG 999",
                      [&](const Question& q) {
                        seen.push_back(q.source);
                        // Passes only if the outer expectation has already left the queue when its
                        // call runs; otherwise the alert would meet the dialog's entry at the head
                        // and count as unexpected.
                        EXPECT_EQ(Ask(Q(QuestionKind::kAlert, 1, 0, false, "inner")).item, 1);
                        seen.push_back("inner answered");
                      })
      .Expect(QuestionKind::kAlert, "inner", ItemAnswer(1));
  // Answered as the daemon would: the destructive default is not taken.
  EXPECT_EQ(Ask(Q(QuestionKind::kModalDialog, 1, 2, true, "DLOG 999")).item, 2);
  EXPECT_EQ(seen, (std::vector<std::string>{"DLOG 999", "inner answered"}));
  // The outer question is logged after its call returns, so its line comes after the inner one. It
  // counts as scripted even though PolicyAnswer chose the item.
  EXPECT_EQ(logged.back(), "dialog (DLOG 999): Text -> cancelled");
  EXPECT_EQ(sim::PendingQuestions(), 0u);
}

TEST_F(ResponderTest, UnexpectedQuestionIsRecordedWithItsTextAndAnsweredByThePolicy) {
  // Uses the sim calls directly, since the Check of a ScriptedResponder fails the test for any
  // unexpected question still listed.
  sim::BeginResponderScript();
  sim::ExpectQuestion(QuestionKind::kAlert, "Delete", ItemAnswer(1));
  Question other = Q(QuestionKind::kAlert, 1, 2, true, "daccord");
  other.texts = {"Replace the file?"};
  // Does not match the head of the queue: the policy's cancel, the queue kept.
  EXPECT_EQ(Ask(other).item, 2);
  // An unexpected question does not use up the expectation at the head, which still waits for its
  // own question.
  EXPECT_EQ(sim::PendingQuestions(), 1u);
  EXPECT_EQ(sim::TakeUnexpectedQuestions(),
            (std::vector<std::string>{"unexpected alert (daccord): Replace the file?"}));
  // With the queue empty, everything is unexpected.
  sim::BeginResponderScript();
  EXPECT_EQ(Ask(Q(QuestionKind::kFileDialog, 1, 0, false, "Save")).result, userCanceledErr);
  EXPECT_EQ(sim::TakeUnexpectedQuestions(),
            (std::vector<std::string>{"unexpected file dialog (Save): Text"}));
  // Taking the list empties it, so a second take finds nothing.
  EXPECT_TRUE(sim::TakeUnexpectedQuestions().empty());
  sim::EndResponderScript();
  EXPECT_FALSE(sim::ResponderScriptActive());
}

TEST_F(ResponderTest, AskedQuestionsAreKeptBoundedForALongRunningDaemon) {
  for (int i = 0; i < 100; ++i) {
    Question q = Q(QuestionKind::kAlert, 1, 0, false);
    q.texts = {std::to_string(i)};
    Ask(q);
  }
  const std::vector<Question> asked = sim::TakeAskedQuestions();
  // Of 100 questions the latest 64 remain, so the oldest one kept is number 100 - 64 = 36 and the
  // newest is 99.
  ASSERT_EQ(asked.size(), 64u);
  EXPECT_EQ(asked.front().texts[0], "36");
  EXPECT_EQ(asked.back().texts[0], "99");
  EXPECT_TRUE(sim::TakeAskedQuestions().empty());
}

// Texts of the database are converted once on their way to the UTF-8 log;
// UTF-8 texts (paths) never are.
TEST_F(ResponderTest, TheLogWritesTheDatabasesTextsInUtf8AndPathsAsTheyAre) {
  // The three bytes above ASCII grow to three, two and three bytes of UTF-8; the ASCII around them
  // is unchanged.
  EXPECT_EQ(LogTextFromStructure("\xD7vName:=\"caf\x8E\" \xC9"),
            "\xE2\x97\x8AvName:=\"caf\xC3\xA9\" \xE2\x80\xA6");
  EXPECT_EQ(LogTextFromStructure("plain ASCII"), "plain ASCII");
  struct {
    bool fromStructure;
    const char* text;
    const char* logged;
  } const cases[] = {
      {true, "\xD7x:=1", "\xE2\x97\x8Ax:=1"},
      {false, "/data/caf\xC3\xA9.Q7B", "/data/caf\xC3\xA9.Q7B"},
  };
  for (const auto& c : cases) {
    logged.clear();
    Question q = Q(QuestionKind::kModalDialog, 1, 0, false);
    q.texts = {c.text};
    // The path already holds a two-byte UTF-8 character; converting it again would turn each of
    // those bytes into a character of its own.
    q.textsFromStructure = c.fromStructure;
    Ask(q);
    ASSERT_EQ(logged.size(), 1u);
    // Searching with the separators on both sides makes the whole text match, not just a part of
    // it.
    EXPECT_NE(logged[0].find(std::string(": ") + c.logged + " -> "), std::string::npos)
        << logged[0];
  }
}

}  // namespace
}  // namespace platform
