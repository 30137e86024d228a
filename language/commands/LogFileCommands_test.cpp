#include "language/commands/LogFileCommands.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine/data/DataFile.h"
#include "engine/data/log/DataFileLogFields.h"
#include "engine/data/log/LogFile.h"
#include "engine/data/log/LogFileSelection.h"
#include "engine/data/log/LogNotes.h"
#include "engine/data/txn/Transactions.h"
#include "language/commands/CommandTestSupport.h"
#include "language/commands/EngineCommandTestSupport.h"
#include "language/core/LanguageTestSupport.h"
#include "platform/Files.h"
#include "platform/ProcessGlobals.h"
#include "platform/Responder.h"
#include "platform/ResponderTestSupport.h"

namespace language::commands {
namespace {

namespace fs = std::filesystem;

class LogFileCommandsTest : public test::EngineCommandFixture {
 protected:
  void SetUp() override {
    EngineCommandFixture::SetUp();
    if (HasFatalFailure()) return;
    test::StartPackCommands();
  }
  void TearDown() override {
    IgnoreError(CancelTransaction(), "a case may leave its transaction open");
    EXPECT_EQ(CloseLogFile(), noErr);
    StopEngineAndLanguage();
  }

  SInt16 Run(const std::string& line) { return test::RunPackLine(line, &frame_); }
  std::string Folder() { return fs::path(DataFile().segments[0].file.posixPath).parent_path(); }
  std::string Path(const std::string& name) { return Folder() + "/" + name; }
  std::string LogFileText() {
    EXPECT_EQ(Run("vName:=LOG FILE TEXT"), 0);
    return language::test::TextOf(Get("vName"));
  }
  std::vector<std::string> Notes(const std::string& name) {
    std::vector<LogNote> notes;
    EXPECT_EQ(ReadLogNotes(FSRef{Path(name)}, &notes), 0) << name;
    std::vector<std::string> texts;
    for (const LogNote& n : notes) texts.push_back(n.text);
    return texts;
  }
  void StartLog(const std::string& name) {
    ASSERT_EQ(Run("SELECT LOG FILE(" + language::test::MethodLiteral(Path(name)) + ")"), 0);
    ASSERT_EQ(ProcessOKValue(), 1);
  }
};

// Each new log takes the next free numbered name beside the log in use and
// starts from the data file's current action; the log before stays as it
// was, with what was added to it, and what comes after goes to the new one.
TEST_F(LogFileCommandsTest, ANewLogGoesOnBesideTheLogInUseUnderTheNextNumberedName) {
  StartLog("Journal.Q7L");
  EXPECT_EQ(LogFileText(), "Journal.Q7L") << "a log beside the data file goes by its name";
  ASSERT_EQ(Run("ADD TO LOG FILE(\"first\")"), 0);
  EXPECT_EQ(ProcessOKValue(), 1);
  std::ofstream(Path("Journal 2.Q7L")) << "someone else's file";

  struct Step {
    const char* note;
    const char* before;  // the log in use until the step
    const char* after;   // the new log
  } steps[] = {{"second", "Journal.Q7L", "Journal 1.Q7L"},
               {"third", "Journal 1.Q7L", "Journal 3.Q7L"},
               {"fourth", "Journal 3.Q7L", "Journal 4.Q7L"}};
  std::vector<std::string> before = {"first"};
  for (const Step& s : steps) {
    SCOPED_TRACE(s.after);
    ASSERT_EQ(Run("NEW LOG FILE"), 0);
    EXPECT_EQ(ProcessOKValue(), 1);
    EXPECT_EQ(LogFileText(), s.after);
    EXPECT_EQ(GetLogFilePath(), FSRefGetColonPath(FSRef{Path(s.after)}));
    EXPECT_EQ(CurrentLogFileHeader().FirstAction(), GetDataFileLogFields().currentAction);
    EXPECT_EQ(Notes(s.before), before);
    EXPECT_TRUE(Notes(s.after).empty());
    ASSERT_EQ(Run("ADD TO LOG FILE(\"" + std::string(s.note) + "\")"), 0);
    before = {s.note};
  }
  EXPECT_EQ(Notes("Journal 4.Q7L"), before);
  std::ifstream untouched(Path("Journal 2.Q7L"));
  std::string kept;
  std::getline(untouched, kept);
  EXPECT_EQ(kept, "someone else's file");
}

// The next log's name: the number after the one the name ends with, past
// the files already there; a short extension stays last, a longer ending is
// part of the name.
TEST_F(LogFileCommandsTest, TheNextLogsNameCountsOnFromTheNameInUse) {
  std::ofstream(Path("Taken 1.Q7L")) << "x";
  const struct {
    const char* inUse;
    const char* next;
  } cases[] = {
      {"Journal.Q7L", "Journal 1.Q7L"},    {"Journal", "Journal 1"},
      {"Journal 9.Q7L", "Journal 10.Q7L"}, {"Taken.Q7L", "Taken 2.Q7L"},
      {"My log.Q7L", "My log 1.Q7L"},      {"Log.backup", "Log.backup 1"},
      {"Base 2.3.Q7L", "Base 2.3 1.Q7L"},
  };
  FSRef folder{Folder()};
  for (const auto& c : cases) EXPECT_EQ(NextLogFileName(c.inUse, folder), c.next) << c.inUse;
}

// Without a log in use the log to start is asked: the file given is the new
// log; a cancelled question (the daemon's answer) changes nothing and is
// no error. While a transaction is open the log stays whole: 1405.
TEST_F(LogFileCommandsTest, WithoutALogTheNewOneIsAskedAndAnOpenTransactionKeepsTheLogWhole) {
  ASSERT_EQ(Run("NEW LOG FILE"), 0);
  EXPECT_EQ(ProcessOKValue(), 0);
  EXPECT_EQ(platform::gProcessGlobals.lastFileError, noErr);
  EXPECT_FALSE(LogFileIsOpen());
  EXPECT_EQ(LogFileText(), "");
  {
    platform::test::ScriptedResponder script;
    script.Expect(platform::QuestionKind::kFileDialog, "ChooseLogFileDialog",
                  platform::Answer{noErr, 0, FSRefGetColonPath(FSRef{Path("Chosen.Q7L")})});
    ASSERT_EQ(Run("NEW LOG FILE"), 0);
  }
  EXPECT_EQ(ProcessOKValue(), 1);
  EXPECT_EQ(LogFileText(), "Chosen.Q7L");

  ASSERT_EQ(StartTransaction(), noErr);
  EXPECT_EQ(Run("NEW LOG FILE"), kErrFreezeRefused);
  EXPECT_EQ(ProcessOKValue(), 0);
  EXPECT_FALSE(fs::exists(Path("Chosen 1.Q7L")));
  EXPECT_EQ(LogFileText(), "Chosen.Q7L");
  ASSERT_EQ(CancelTransaction(), noErr);
  ASSERT_EQ(Run("NEW LOG FILE"), 0);
  EXPECT_EQ(LogFileText(), "Chosen 1.Q7L");
}

// The log's name as the data file records it: a colon path for a log in
// another folder. A note is kept byte for byte as the method holds it; with
// no log in use nothing is written and OK is 0, with no error.
TEST_F(LogFileCommandsTest, TheLogsNameAndTheNotesAMethodAdds) {
  ASSERT_EQ(Run("ADD TO LOG FILE(\"nowhere\")"), 0);
  EXPECT_EQ(ProcessOKValue(), 0);

  fs::create_directories(Path("Logs"));
  StartLog("Logs/Elsewhere.Q7L");
  EXPECT_EQ(LogFileText(), FSRefGetColonPath(FSRef{Path("Logs/Elsewhere.Q7L")}));
  // An accented letter as the structure keeps it (Mac Roman), past the
  // twelve bytes one action of the log holds.
  const std::string accented = std::string("caf\x8e") + " for " + std::string(40, '*');
  for (const std::string& text :
       {std::string("price list of May loaded"), std::string(), accented}) {
    Put("vNote", language::test::MakeText(text));
    ASSERT_EQ(Run("ADD TO LOG FILE(vNote)"), 0);
    EXPECT_EQ(ProcessOKValue(), 1);
  }
  EXPECT_EQ(Notes("Logs/Elsewhere.Q7L"),
            (std::vector<std::string>{"price list of May loaded", "", accented}));
}

}  // namespace
}  // namespace language::commands
