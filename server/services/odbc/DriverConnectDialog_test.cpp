/*
 * Drives the log-in dialog through CODBCDatabase with scripted answers and checks both the
 * question it asks and the connection that follows. The fixture supplies the application's
 * strings, fresh test data sources and a log sink whose lines the password test searches. Results
 * of ConnectWithDialog are 0 for connected, 1 for failed and 2 for cancelled. A last test calls
 * the form's hooks directly, without an environment.
 */
#include "server/services/odbc/DriverConnectDialog.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "framework/system/AppResourcesFixture.h"
#include "platform/Log.h"
#include "platform/Memory.h"
#include "platform/ResponderTestSupport.h"
#include "server/services/odbc/CODBCDatabase.h"
#include "server/services/odbc/OdbcTestSupport.h"
#include "server/services/odbc/OdbcText.h"

namespace {

using platform::QuestionKind;

class DriverConnectDialogTest : public AppResourcesTest {
 protected:
  void SetUp() override {
    // The base comes first because the dialog's title is read from the application's resources.
    AppResourcesTest::SetUp();
    ASSERT_FALSE(server::odbc::test::FreshOdbcTestSources().Folder().empty());
    // Copies each line into log_, as the view need not outlive the call.
    platform::SetLogSink(
        [this](platform::LogLevel, std::string_view line) { log_.emplace_back(line); });
  }
  void TearDown() override {
    // The sink captures this fixture, so it is removed before the fixture goes away; a later log
    // line would otherwise reach a destroyed object.
    platform::SetLogSink({});
    AppResourcesTest::TearDown();
  }
  // The position of a data source in the pop-up the question showed.
  static SInt32 PositionOf(const platform::Question& question, const std::string& name) {
    // Counts only the pop-up's entries, skipping the title and the other texts, so the result
    // matches the position the dialog expects, from 1. 0 means the name was not listed.
    SInt32 position = 0;
    for (const std::string& text : question.texts) {
      if (text.rfind("aODBCLogDSName=", 0) != 0) continue;
      ++position;
      if (text == "aODBCLogDSName=" + name) return position;
    }
    return 0;
  }

  std::vector<std::string> log_;
};

TEST_F(DriverConnectDialogTest, TheQuestionListsTheDataSourcesAndTheAnswerLogsIn) {
  // The first answer looks at the question; the data sources come in the
  // driver manager's order, so the position is read from what was asked.
  CODBCDatabase probe;
  {
    platform::test::ScriptedResponder script;
    // Cancelling is enough here, as the question is recorded before the answer is used.
    script.Expect(QuestionKind::kModalDialog, kDriverConnectForm,
                  DriverConnectAnswer(kDriverConnectCancel, 0, "", ""));
    EXPECT_EQ(probe.ConnectWithDialog(), 2);
  }
  const std::vector<platform::Question> asked = platform::sim::TakeAskedQuestions();
  ASSERT_EQ(asked.size(), 1u);
  const platform::Question& question = asked[0];
  EXPECT_EQ(question.source, "ODBC Login");
  ASSERT_FALSE(question.texts.empty());
  EXPECT_EQ(question.texts[0], "ODBC Login");  // the title, from the application's strings
  const SInt32 position = PositionOf(question, server::odbc::test::kTestDataSource);
  EXPECT_GT(position, 0);
  EXPECT_GT(PositionOf(question, server::odbc::test::kShimDataSource), 0);
  EXPECT_NE(std::find(question.texts.begin(), question.texts.end(), "vODBCLogUserName="),
            question.texts.end());
  EXPECT_FALSE(probe.IsConnected());

  CODBCDatabase db;
  {
    platform::test::ScriptedResponder script;
    script.Expect(QuestionKind::kModalDialog, kDriverConnectForm,
                  DriverConnectAnswer(kDriverConnectOk, position, "bob", ""));
    EXPECT_EQ(db.ConnectWithDialog(), 0);
  }
  EXPECT_TRUE(db.IsConnected());
  // The expected text has no password part, since the answer left the password empty.
  EXPECT_EQ(OdbcUniStringToUtf8(db.GetConnectionText()), "DSN=Q7Test;UID=bob");
}

TEST_F(DriverConnectDialogTest, TheDaemonCancels) {
  CODBCDatabase db;
  EXPECT_FALSE(platform::sim::ResponderScriptActive());
  // No script is active, so the question gets its default answer, which is cancel. That is an
  // outcome of its own and leaves no error behind.
  EXPECT_EQ(db.ConnectWithDialog(), 2);
  EXPECT_FALSE(db.IsConnected());
  EXPECT_EQ(db.GetError().GetKind(), kOdbcErrorNone);
}

TEST_F(DriverConnectDialogTest, NoChosenSourceGoesToTheDriverManagerAndFails) {
  CODBCDatabase db;
  platform::test::ScriptedResponder script;
  // Position 0 lies outside the list, so the dialog is accepted with an empty source name. The
  // connect is still tried, and the failure therefore carries a driver error.
  script.Expect(QuestionKind::kModalDialog, kDriverConnectForm,
                DriverConnectAnswer(kDriverConnectOk, 0, "", ""));
  EXPECT_EQ(db.ConnectWithDialog(), 1);
  EXPECT_EQ(db.GetError().GetKind(), kOdbcErrorDriver);
}

TEST_F(DriverConnectDialogTest, ThePasswordReachesNoLogAndNoRecord) {
  // An unusual string, so a match in a log line or question can only come from this test's own
  // entry.
  const std::string password = "pw-Zebra-77";
  // Two log-ins, one refused, so that errors are logged and read too.
  for (const SInt32 position : {SInt32(0), SInt32(1)}) {
    CODBCDatabase db;
    platform::test::ScriptedResponder script;
    script.Expect(QuestionKind::kModalDialog, kDriverConnectForm,
                  DriverConnectAnswer(kDriverConnectOk, position, "bob", password));
    (void)db.ConnectWithDialog();
    EXPECT_EQ(OdbcUniStringToUtf8(db.GetConnectionText()).find(password), std::string::npos);
    Handle message = NewHandle(0);
    // An error may exist in one round and not in another, so the text is searched just when it can
    // be read.
    if (db.GetError().GetMessageText(message) == 0) {
      EXPECT_EQ(std::string(*message, size_t(GetHandleSize(message))).find(password),
                std::string::npos);
    }
    DisposeHandle(message);
  }
  // Without this the loop below would pass on an empty log and prove nothing.
  ASSERT_FALSE(log_.empty());  // the questions were logged
  for (const std::string& line : log_) EXPECT_EQ(line.find(password), std::string::npos) << line;
  for (const platform::Question& q : platform::sim::TakeAskedQuestions())
    for (const std::string& text : q.texts) EXPECT_EQ(text.find(password), std::string::npos);
}

// Needs no fixture: OnLoad, which reads the title from resources, is not called. FillDataSources
// returns 1 before it asks the driver manager, and an unknown object name changes nothing.
TEST(DriverConnectDialogHooksTest, WithoutAnEnvironmentThePopUpStaysEmpty) {
  DriverConnectDialog dialog(nullptr);
  EXPECT_TRUE(dialog.OnInit());
  EXPECT_EQ(dialog.FillDataSources(true), 1);
  EXPECT_TRUE(dialog.GetDataSourceList().empty());
  dialog.OnObjectEvent("bSomethingElse");
  EXPECT_FALSE(dialog.IsCancelled());
  dialog.OnObjectEvent("bCancel");
  EXPECT_TRUE(dialog.IsCancelled());
  EXPECT_TRUE(dialog.GetDataSourceName().empty());
}

}  // namespace
