/*
 * Checks the alert helpers from the outside: the answer they return, the line they log and the
 * question they put to a responder. The fixture redirects the log into a vector and starts with no
 * recorded questions, so tests can count both. One test runs with no responder and one with a
 * scripted one; the rest cover the stack-overflow codes, placeholder filling and the placement
 * arithmetic, which needs no fixture.
 */
#include "shell/Alerts.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "framework/core/FrameworkTestFixture.h"
#include "framework/system/HandleUtilities.h"
#include "platform/Log.h"
#include "platform/ResponderTestSupport.h"
#include "shell/ErrorReporting.h"

namespace shell {
namespace {

// Builds a Pascal string: the length byte first, then the characters, so "yes" is stored as 3,
// 'y', 'e', 's'. The text may have at most 255 characters. The pointer it converts to lives as
// long as the object, which for a temporary argument is until the call ends.
struct P {
  explicit P(const std::string& s) {
    b[0] = UInt8(s.size());
    std::copy(s.begin(), s.end(), b + 1);
  }
  operator ConstStr255Param() const { return b; }
  Str255 b;
};

class AlertsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::SetLogSink(
        [this](platform::LogLevel, std::string_view m) { logged.emplace_back(m); });
    platform::sim::TakeAskedQuestions();
  }
  // The sink's lambda holds this fixture's address, so it must be gone before the fixture is
  // destroyed.
  void TearDown() override { platform::SetLogSink(nullptr); }
  std::vector<std::string> logged;
};

TEST_F(AlertsTest, HeadlessPolicyNeverWaitsAndNeverAcceptsAQuestion) {
  struct Case {
    const char* what;
    std::function<bool()> call;
    bool expected;
    const char* line;
  } cases[] = {
      {"confirm", [] { return ShowConfirmDialog(nullptr, P("Delete all records?")); }, false,
       "confirm (daccord): Delete all records? -> cancelled (no one to answer)"},
      {"are you sure", [] { return AskAreYouSure(nullptr); }, false,
       "confirm (areyousur):  -> cancelled (no one to answer)"},
      {"alert",
       [] {
         // ShowAlert returns nothing; the fixed true lets it share the table with the questions.
         ShowAlert(P("Disk full"));
         return true;
       },
       true, "alert (attention): Disk full -> OK (no one to answer)"},
      {"standard note",
       [] {
         ShowStandardAlert(P("Component missing"));
         return true;
       },
       true, "note (StandardAlert): Component missing -> OK (no one to answer)"},
  };
  for (const Case& c : cases) {
    logged.clear();
    EXPECT_EQ(c.call(), c.expected) << c.what;
    // Stops the test when nothing was logged, since the next check reads logged[0].
    ASSERT_EQ(logged.size(), 1u) << c.what;
    EXPECT_EQ(logged[0], c.line);
  }
}

TEST_F(AlertsTest, AScriptDecidesAndSeesTheFormAndMessage) {
  platform::test::ScriptedResponder script;
  // The third expectation names the form, because that question has an empty message to match.
  script.Expect(platform::QuestionKind::kAlert, "yes", platform::ItemAnswer(kAlertOKItem))
      .Expect(platform::QuestionKind::kAlert, "no", platform::ItemAnswer(kAlertCancelItem))
      .Expect(platform::QuestionKind::kAlert, "areyousur", platform::ItemAnswer(kAlertOKItem))
      .Expect(platform::QuestionKind::kAlert, "Disk full", platform::ItemAnswer(kAlertOKItem));
  EXPECT_TRUE(ShowConfirmDialog(nullptr, P("yes")));
  EXPECT_FALSE(ShowConfirmDialog(nullptr, P("no")));
  EXPECT_TRUE(AskAreYouSure(nullptr));
  ShowAlert(P("Disk full"));
  EXPECT_EQ(logged.back(), "alert (attention): Disk full -> OK");
  // One line is logged per call, so index 2 is the third call. The two spaces surround the empty
  // message.
  EXPECT_EQ(logged.at(2), "confirm (areyousur):  -> accepted");
  // A confirmation is asked as one that may destroy data, so a policy never
  // takes it; an alert has no cancel.
  const std::vector<platform::Question> asked = platform::sim::TakeAskedQuestions();
  ASSERT_EQ(asked.size(), 4u);
  EXPECT_TRUE(asked[0].destroysData);
  EXPECT_EQ(asked[0].cancelItem, kAlertCancelItem);
  EXPECT_EQ(asked[0].source, "daccord");
  EXPECT_FALSE(asked[3].destroysData);
  EXPECT_EQ(asked[3].cancelItem, 0);
}

TEST_F(AlertsTest, StackOverflowLeavesItsCode) {
  // Both codes are cleared first, so that -9996 can come only from the call, and cleared again at
  // the end because they outlive the test.
  LastFileError() = 0;
  LanguageErrorCode() = 0;
  ShowStackOverflowAlert();
  EXPECT_EQ(LastFileError(), -9996);
  EXPECT_EQ(LanguageErrorCode(), -9996);
  LastFileError() = 0;
  LanguageErrorCode() = 0;
}

TEST_F(AlertsTest, ConfirmFromAStringListFillsThePlaceholders) {
  FakeResourceStore store;
  store.SetStringList(700, {"Delete %d records of %s?", "100%% of %S", "%s and %s", "odd %x"});
  struct Case {
    SInt16 item;
    std::vector<AlertArgument> args;
    std::string expected;
  } cases[] = {
      {1, {SInt32(12), "People"}, "Delete 12 records of People?"},
      {2, {"Places"}, "100% of Places"},
      {3, {"one"}, "one and "},  // a missing argument is empty
      {4, {}, "odd %x"},         // an unknown placeholder stays
      {9, {}, ""},               // no such item
  };
  for (const Case& c : cases) EXPECT_EQ(FormatAlertText(700, c.item, c.args), c.expected);
  logged.clear();
  EXPECT_FALSE(ShowConfirmFromResource(nullptr, 700, 1, {SInt32(3), "Tasks"}));
  EXPECT_EQ(logged.at(0),
            "confirm (daccord): Delete 3 records of Tasks? -> cancelled (no one to answer)");
}

TEST(DialogPlacementTest, ScreenVariantsAndCentring) {
  auto has = [](std::vector<SInt16> ids) {
    // The ids are captured by value: the returned lambda outlives the parameter they came from.
    return [ids](SInt16 id) { return std::find(ids.begin(), ids.end(), id) != ids.end(); };
  };
  struct Case {
    SInt16 id;
    SInt32 width, height;
    std::vector<SInt16> present;
    SInt16 expected;
  } cases[] = {
      {999, 1024, 768, {6999, 5999}, 6999},
      {999, 1024, 768, {5999}, 5999},
      {999, 1024, 768, {}, 999},
      {999, 640, 480, {6999, 5999}, 5999},  // too small for the large variant
      {999, 600, 400, {6999, 5999}, 999},
      {5100, 1024, 768, {11100, 10100}, 11100},
      {5100, 700, 500, {11100, 10100}, 5100},  // ids from 5,000 have no middle variant
  };
  for (const Case& c : cases)
    EXPECT_EQ(ChooseDialogVariant(c.id, c.width, c.height, has(c.present)), c.expected)
        << c.id << " on " << c.width << "x" << c.height;
  SInt32 left = 0, top = 0;
  CenteredDialogOrigin(1024, 768, 400, 200, &left, &top);
  EXPECT_EQ(left, 312);
  // By numbers: (1024 - 400) / 2 = 312 across, and 548 / 3 = 182 in whole pixels, plus 20, gives
  // 202 down.
  EXPECT_EQ(top, (768 - 200 - 20) / 3 + 20);
}

}  // namespace
}  // namespace shell
