// The chart area's save question in the running server, over the
// application's own form and the host's form dialogs, in a method's
// process. A person answers "Don't Save"; then nobody answers, and the
// daemon's policy takes the form's default button, Save, so no change is
// ever thrown away for want of an answer.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "app/InProcessServerForTests.h"
#include "chart/area/ChartObjectDialogs.h"
#include "platform/Responder.h"
#include "platform/ResponderTestSupport.h"
#include "platform/TestTempFolder.h"

namespace chart_save_changes_server_test {

class ChartSaveChangesServerTest : public apptest::InProcessServerWithOutputFixture {};

TEST_F(ChartSaveChangesServerTest, APersonDiscardsAndTheDaemonSaves) {
  gOut = platform::test::MakeTempFolder("q7chartsave.");
  ASSERT_FALSE(gOut.empty());
  platform::test::ScriptedResponder script;
  platform::sim::ExpectQuestionCall(platform::QuestionKind::kModalDialog, "ct_SaveChanges",
                                    [](const platform::Question& q) {
                                      std::ofstream out(gOut + "/question.txt");
                                      out << q.source << " default " << q.defaultItem << " cancel "
                                          << q.cancelItem << " destroys " << q.destroysData << "\n";
                                      return platform::ItemAnswer(3);
                                    });
  Body() = [] {
    LogIntoOutputFolder();
    std::ostringstream out;
    out << "person " << ChartSaveChangesDialog(nullptr, true) << "\n";
    out << "pending " << platform::sim::PendingQuestions() << "\n";
    platform::sim::EndResponderScript();
    out << "daemon " << ChartSaveChangesDialog(nullptr, true) << "\n";
    out << "daemon without cancel " << ChartSaveChangesDialog(nullptr, false) << "\n";
    std::ofstream(gOut + "/results.txt") << out.str();
  };
  EXPECT_EQ(RunMethodInProcess("quick-report-methods", ""), 0) << log_;
  EXPECT_EQ(platform::test::ReadWholeFile(gOut + "/question.txt"),
            "ct_SaveChanges default 1 cancel 2 destroys 0\n");
  EXPECT_EQ(platform::test::ReadWholeFile(gOut + "/results.txt"),
            "person 3\n"
            "pending 0\n"
            "daemon 1\n"
            "daemon without cancel 1\n")
      << OutputLog();
}

}  // namespace chart_save_changes_server_test
