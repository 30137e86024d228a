#include "engine/data/log/LogFileSelection.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/data/base/EngineYield.h"
#include "engine/data/base/ResetForTests.h"
#include "engine/data/log/DataFileLogFields.h"
#include "engine/data/log/LogFile.h"
#include "engine/data/log/LogFileLocation.h"
#include "engine/data/log/LogFileReader.h"
#include "engine/data/log/LogFormat.h"
#include "engine/data/log/LogTestSupport.h"
#include "engine/data/log/ResetForTests.h"
#include "platform/Clock.h"
#include "platform/ProcessGlobals.h"
#include "platform/ResponderTestSupport.h"

namespace {

class LogFileSelectionTest : public LogFileFixture {
 protected:
  LogFileSelectionTest() : LogFileFixture(2) {}
  std::string Named() {
    FSRef f;
    return LogFileNamedByDataFile(&f) ? FSRefGetName(f) : std::string();
  }
  bool Exists(const std::string& name) { return FSRefExists(Ref(name)) == noErr; }
  std::string ColonPathOf(const std::string& name) { return FSRefGetColonPath(Ref(name)); }
};

TEST_F(LogFileSelectionTest, TheDataFileNamesItsLogAndKeepsAPendingName) {
  EXPECT_EQ(Named(), "");
  ASSERT_EQ(RecordLogFileInDataFile(Ref("Base.Q7L")), noErr);
  FSRef f;
  ASSERT_TRUE(LogFileNamedByDataFile(&f));
  EXPECT_EQ(f, Ref("Base.Q7L"));
  // A log outside the data file's folder is named by its whole path.
  FSRef elsewhere;
  ASSERT_EQ(FSMakeRefFromColonPath(ColonPathOf("sub") + ":Other.Q7L", &elsewhere), noErr);
  ASSERT_EQ(RecordLogFileInDataFile(elsewhere), noErr);
  ASSERT_TRUE(LogFileNamedByDataFile(&f));
  EXPECT_EQ(f, elsewhere);
  ASSERT_EQ(ForgetLogFileInDataFile(), noErr);
  EXPECT_FALSE(LogFileNamedByDataFile(&f));

  EXPECT_EQ(GetPendingLogFileName(), "");
  ASSERT_EQ(SetPendingLogFileName("Next.Q7L"), noErr);
  EXPECT_EQ(GetPendingLogFileName(), "Next.Q7L");
  ASSERT_EQ(SetPendingLogFileName(""), noErr);
  EXPECT_EQ(GetPendingLogFileName(), "");
}

TEST_F(LogFileSelectionTest, SelectingANewLogFile) {
  ASSERT_EQ(FSCreateFile(Ref("NotALog.txt"), 'ttxt', 'TEXT'), noErr);
  PutFileBytes("NotALog.txt", {'h', 'e', 'l', 'l', 'o'});
  struct Case {
    const char* name;
    std::string selectName;
    const char* scriptedPath;  // a file dialog answered with this file, null: no script
    bool useMarker;
    OSErr result;
    const char* logInUse;  // the file the data file names afterwards, "" none
  };
  const Case cases[] = {
      {"a name in the data file's folder", "Journal.Q7L", nullptr, false, noErr, "Journal.Q7L"},
      {"no name: the headless dialog cancels", "", nullptr, false, kLogChoiceCancelled, ""},
      {"no name: the file the dialog gives", "", "Chosen.Q7L", false, noErr, "Chosen.Q7L"},
      {"a location the caller made", kLogLocationInDataFolder, nullptr, true, noErr, "Made.Q7L"},
      {"an existing file that is no log", "NotALog.txt", nullptr, false, kLogStatusBadData, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(ShutLogFile(), noErr);
    EXPECT_EQ(ForgetLogFileInDataFile(), noErr);
    OSErr err = noErr;
    if (c.scriptedPath) {
      platform::test::ScriptedResponder script;
      script.Expect(platform::QuestionKind::kFileDialog, "ChooseLogFileDialog",
                    platform::Answer{noErr, 0, ColonPathOf(c.scriptedPath)});
      err = SelectNewLogFile(c.selectName);
    } else {
      const FSRef made = Ref("Made.Q7L");
      err = SelectNewLogFile(c.selectName, c.useMarker ? &made : nullptr);
    }
    EXPECT_EQ(err, c.result);
    EXPECT_EQ(platform::gProcessGlobals.lastFileError, c.result);
    EXPECT_EQ(Named(), c.logInUse);
    EXPECT_EQ(LogFileIsOpen(), c.result == noErr);
    if (*c.logInUse) {
      EXPECT_TRUE(Exists(c.logInUse));
    }
  }
  EXPECT_EQ(FileBytes("NotALog.txt"), (std::vector<UInt8>{'h', 'e', 'l', 'l', 'o'}));
}

TEST_F(LogFileSelectionTest, ClosingStopsTheLogAndReopeningAfterAFreezeContinuesIt) {
  ASSERT_EQ(SelectNewLogFile("Base.Q7L"), noErr);
  ASSERT_EQ(LogRecordOperation(kLogOperationNew, "abc", 3, 1, 0), noErr);
  // A freeze shuts the file; the data file still names it.
  ASSERT_EQ(ShutLogFile(), noErr);
  ASSERT_EQ(ReopenLogAfterFreeze(), noErr);
  EXPECT_TRUE(LogFileIsOpen());
  ASSERT_EQ(LogRecordOperation(kLogOperationNew, "def", 3, 1, 1), noErr);
  EXPECT_EQ(CurrentLogFileHeader().ActionCount(), 2u);

  ASSERT_EQ(CloseLogFile(), noErr);
  EXPECT_FALSE(LogFileIsOpen());
  EXPECT_EQ(Named(), "");
  EXPECT_TRUE(Exists("Base.Q7L"));
  ASSERT_EQ(ReopenLogAfterFreeze(), noErr);
  EXPECT_FALSE(LogFileIsOpen()) << "a stopped log is not reopened";
  EXPECT_EQ(CloseLogFile(), noErr) << "nothing to close";
}

TEST_F(LogFileSelectionTest, StartingANewLogFile) {
  struct Case {
    const char* name;
    std::string newName;
    SInt32 logNumber;  // of the new log, with the data file's at 4
  };
  const Case cases[] = {
      {"without a new name", "", 1},
      {"with a new name", "Saved.Q7L", 5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(ShutLogFile(), noErr);
    for (const char* name : {"Base.Q7L", "Saved.Q7L"})
      IgnoreError(FSDeleteObject(Ref(name)), "the file may well not be there");
    DataFileLogFields fields = GetDataFileLogFields();
    fields.logNumber = 3;
    ASSERT_EQ(SetDataFileLogFields(fields), noErr);
    ASSERT_EQ(SelectNewLogFile("Base.Q7L"), noErr);  // log number 4
    ASSERT_EQ(LogRecordOperation(kLogOperationNew, "abc", 3, 1, 0), noErr);
    ASSERT_EQ(StartNewLogFile(c.newName), noErr);
    EXPECT_TRUE(LogFileIsOpen());
    EXPECT_EQ(CurrentLogFileHeader().ActionCount(), 0u);
    EXPECT_EQ(CurrentLogFileHeader().LogNumber(), c.logNumber);
    EXPECT_EQ(GetDataFileLogFields().logNumber, c.logNumber);
    EXPECT_FALSE(Exists("Base.Q7L.old"));
    if (c.newName.empty()) {
      EXPECT_EQ(Named(), "Base.Q7L");
    } else {
      // The new log under the new name; the old one, never renamed, keeps
      // its name and its actions.
      EXPECT_EQ(Named(), c.newName);
      ASSERT_EQ(ShutLogFile(), noErr);
      LogFileReader old(Ref("Base.Q7L"));
      ASSERT_EQ(old.Open(), 0);
      EXPECT_EQ(old.GetFileHeader().ActionCount(), 1u);
      EXPECT_EQ(old.GetFileHeader().LogNumber(), 4);
      ASSERT_EQ(ReopenLogAfterFreeze(), noErr);
    }
  }
  EXPECT_EQ(ShutLogFile(), noErr);
  ASSERT_EQ(SelectNewLogFile("Base.Q7L"), noErr);
  EXPECT_EQ(StartNewLogFile("Base.Q7L"), dupFNErr) << "the new name is taken";
  EXPECT_EQ(StartNewLogFile("a:Saved.Q7L"), bdNamErr) << "a name, not a path";
  EXPECT_EQ(Named(), "Base.Q7L");
  EXPECT_TRUE(LogFileIsOpen());
  EXPECT_EQ(ShutLogFile(), noErr);
  EXPECT_EQ(StartNewLogFile(), noErr) << "no log in use: nothing to do";
}

TEST_F(LogFileSelectionTest, ANewLogThatCannotBeMadeLeavesTheOldOneAsItWas) {
  for (const std::string newName : {"", "Saved.Q7L"}) {
    SCOPED_TRACE(newName.empty() ? "without a new name" : "with a new name");
    EXPECT_EQ(ShutLogFile(), noErr);
    IgnoreError(FSDeleteObject(Ref("Base.Q7L")), "the file may well not be there");
    ASSERT_EQ(SelectNewLogFile("Base.Q7L"), noErr);
    ASSERT_EQ(LogRecordOperation(kLogOperationNew, "abc", 3, 1, 0), noErr);
    const SInt32 logNumber = GetDataFileLogFields().logNumber;
    // The new file's structure description cannot be written.
    LogHooks().writeStructure = [] { return OSErr(dskFulErr); };
    EXPECT_EQ(StartNewLogFile(newName), dskFulErr);
    LogHooks().writeStructure = nullptr;
    EXPECT_EQ(GetDataFileLogFields().logNumber, logNumber);
    EXPECT_FALSE(Exists("Base.Q7L.old"));
    if (!newName.empty()) {
      EXPECT_FALSE(Exists(newName));
    }
    EXPECT_EQ(Named(), "Base.Q7L");
    ASSERT_EQ(ShutLogFile(), noErr);
    LogFileReader old(Ref("Base.Q7L"));
    ASSERT_EQ(old.Open(), 0);
    EXPECT_EQ(old.GetFileHeader().ActionCount(), 1u) << "the old log keeps its name and actions";
    EXPECT_EQ(old.GetFileHeader().LogNumber(), logNumber);
  }
}

// A switch to a new log keeps the old one whole and closed under its name,
// and the data file names the new one, which starts at the old one's end;
// a switch that cannot be made leaves the old log in use as it was.
TEST_F(LogFileSelectionTest, SwitchingToANewLogKeepsTheOldOneAndUndoesWhatFails) {
  struct Case {
    const char* name;
    bool nextExists;  // "Next.Q7L" is there already
    bool descriptionFails;
    OSErr result;
  } cases[] = {
      {"the switch", false, false, noErr},
      {"a file in the way", true, false, dupFNErr},
      {"the new log cannot be written", false, true, dskFulErr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(ShutLogFile(), noErr);
    for (const char* name : {"Base.Q7L", "Next.Q7L"})
      IgnoreError(FSDeleteObject(Ref(name)), "the file may well not be there");
    if (c.nextExists) {
      ASSERT_EQ(FSCreateFile(Ref("Next.Q7L"), 'ttxt', 'TEXT'), noErr);
      PutFileBytes("Next.Q7L", {'x'});
    }
    ASSERT_EQ(SelectNewLogFile("Base.Q7L"), noErr);
    ASSERT_EQ(LogRecordOperation(kLogOperationNew, "abc", 3, 1, 0), noErr);
    const SInt32 logNumber = GetDataFileLogFields().logNumber;
    const UInt64 current = GetDataFileLogFields().currentAction;
    if (c.descriptionFails) LogHooks().writeStructure = [] { return OSErr(dskFulErr); };
    EXPECT_EQ(SwitchToNewLogFile(Ref("Next.Q7L")), c.result);
    LogHooks().writeStructure = nullptr;
    EXPECT_EQ(platform::gProcessGlobals.lastFileError, c.result);
    EXPECT_TRUE(LogFileIsOpen());
    ASSERT_EQ(ShutLogFile(), noErr);
    EXPECT_EQ(Named(), c.result == noErr ? "Next.Q7L" : "Base.Q7L");
    EXPECT_EQ(GetDataFileLogFields().logNumber, c.result == noErr ? logNumber + 1 : logNumber);
    EXPECT_EQ(Exists("Next.Q7L"), c.result == noErr || c.nextExists);
    LogFileReader old(Ref("Base.Q7L"));
    ASSERT_EQ(old.Open(), 0);
    EXPECT_EQ(old.GetFileHeader().ActionCount(), 1u) << "the old log keeps its name and actions";
    if (c.result == noErr) {
      LogFileReader next(Ref("Next.Q7L"));
      ASSERT_EQ(next.Open(), 0);
      EXPECT_EQ(next.GetFileHeader().FirstAction(), current);
      EXPECT_EQ(next.GetFileHeader().LogNumber(), logNumber + 1);
    }
  }
  EXPECT_EQ(SwitchToNewLogFile(Ref("Other.Q7L")), fnfErr) << "no log in use";
  EXPECT_FALSE(Exists("Other.Q7L"));

  // A transaction given up after the last save leaves actions past the one
  // the data file noted: the new log goes on from the old log's end,
  // whether it gets a name of its own or the old one's (the old log set
  // aside, as a backup does).
  const struct {
    const char* what;
    bool named;
  } kStarts[] = {
      {"a switch to a named log", true},
      {"a rotation under the same name", false},
  };
  for (const auto& c : kStarts) {
    SCOPED_TRACE(c.what);
    for (const char* name : {"Base.Q7L", "Next.Q7L"})
      IgnoreError(FSDeleteObject(Ref(name)), "the file may well not be there");
    ASSERT_EQ(SelectNewLogFile("Base.Q7L"), noErr);
    ASSERT_EQ(LogRecordOperation(kLogOperationNew, "abc", 3, 1, 0), noErr);
    ASSERT_EQ(LogTransactionAction(kLogTransactionStart, 2, EncodeTransactionPayload(2)), noErr);
    ASSERT_EQ(AppendCancelAction(2), noErr);
    ASSERT_LT(GetDataFileLogFields().currentAction, CurrentLogFileHeader().EndAction());
    const UInt64 oldEnd = CurrentLogFileHeader().EndAction();
    ASSERT_EQ(c.named ? SwitchToNewLogFile(Ref("Next.Q7L")) : StartNewLogFile(), noErr);
    EXPECT_EQ(CurrentLogFileHeader().FirstAction(), oldEnd);
    EXPECT_EQ(CurrentLogFileHeader().EndAction(), oldEnd);
    EXPECT_EQ(GetDataFileLogFields().currentAction, oldEnd);
    EXPECT_EQ(GetDataFileLogFields().integratedPosition, oldEnd);
    ASSERT_EQ(ShutLogFile(), noErr);
  }

  // Both logs are on disk once the switch answered: a power cut right
  // after it finds the old one whole and the new one made.
  for (const char* name : {"Base.Q7L", "Next.Q7L"})
    IgnoreError(FSDeleteObject(Ref(name)), "the file may well not be there");
  ASSERT_EQ(SelectNewLogFile("Base.Q7L"), noErr);
  ASSERT_EQ(LogRecordOperation(kLogOperationNew, "abc", 3, 1, 0), noErr);
  platform::sim::TrackUnsyncedChanges(true);
  ASSERT_EQ(SwitchToNewLogFile(Ref("Next.Q7L")), noErr);
  platform::sim::SimulatePowerLoss(7);
  IgnoreError(ShutLogFile(), "the power is gone: nothing reaches the file");
  IgnoreError(CloseDataSegments(), "the power is gone: nothing reaches the file");
  platform::sim::ResetFileHooks();
  for (const char* name : {"Base.Q7L", "Next.Q7L"}) {
    LogFileReader log(Ref(name));
    ASSERT_EQ(log.Open(), 0) << name;
    EXPECT_EQ(log.Parse(false), 0) << name;
    EXPECT_EQ(log.GetActionsParsed(), std::string(name) == "Base.Q7L" ? 1u : 0u) << name;
  }
  ASSERT_EQ(FormatOne(), noErr);
}

TEST_F(LogFileSelectionTest, StoppingTheLogIsConfirmedOnlyByAnAnswer) {
  EXPECT_FALSE(ConfirmStopLogFile()) << "headless, the log keeps running";
  platform::test::ScriptedResponder script;
  script.Expect(platform::QuestionKind::kAlert, "ConfirmStopLogFile", platform::ItemAnswer(1));
  EXPECT_TRUE(ConfirmStopLogFile());
}

[[nodiscard]] OSErr WritePeople() {
  LogStructureDescription d;
  d.tables.push_back({"People", {{"Name", 0, {}}, {"Lines", 7, {{"Item", 0, {}}}}}});
  return WriteLogStructureDescription(kLogStructureAtStart, EncodeLogStructureDescription(d));
}

TEST_F(LogFileSelectionTest, ANewLogStartsWithTheStructureAndReopensAfterIt) {
  LogHooks().writeStructure = WritePeople;
  ASSERT_EQ(SelectNewLogFile("Base.Q7L"), noErr);
  // Reopened with its room still there (as after a crash), appending goes on
  // right after the description.
  {
    const FSRef log = Ref("Base.Q7L");
    ASSERT_EQ(SyncLogFile(), noErr);
    std::vector<UInt8> bytes = FileBytes("Base.Q7L");
    EXPECT_EQ(ShutLogFile(), noErr);
    PutFileBytes("Base.Q7L", [&] {
      bytes.resize(bytes.size() + 4096, 0);
      return bytes;
    }());
    ASSERT_EQ(OpenNamedLogFile(log), noErr);
  }
  ASSERT_EQ(LogRecordOperation(kLogOperationNew, "abc", 3, 1, 7), noErr);
  ASSERT_EQ(ShutLogFile(), noErr);
  LogFileReader reader(Ref("Base.Q7L"));
  ASSERT_EQ(reader.Open(), 0);
  ASSERT_EQ(reader.Parse(true), 0);
  // The description, then the record right after it (after a gap of room
  // the reader would stop at the first zero word and find one action).
  EXPECT_EQ(reader.GetActionsParsed(), 2u);
  EXPECT_EQ(reader.FirstActionAfterStructure(), reader.GetFileHeader().FirstAction() + 1);
}

// A data file that names no log gets one when asked to make it: the pending
// name when one waits, else its own name with "Q7L"; asked only to open, it
// gets none.
TEST_F(LogFileSelectionTest, OpeningWithCreateStartsALogForADataFileThatNamesNone) {
  struct Case {
    const char* name;
    bool create;
    std::string pending;
    OSErr expected;
    std::string log;  // the log the data file names afterwards, "" none
  } cases[] = {
      {"create, nothing pending", true, "", noErr, "Base.Q7L"},
      {"create, a name pending", true, "Chosen.Q7L", noErr, "Chosen.Q7L"},
      {"open only", false, "", fnfErr, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_EQ(SetPendingLogFileName(c.pending), noErr);
    EXPECT_EQ(OpenLogFile(c.create, false), c.expected);
    EXPECT_EQ(Named(), c.log);
    EXPECT_EQ(LogFileIsOpen(), !c.log.empty());
    if (!c.log.empty()) {
      EXPECT_TRUE(Exists(c.log));
      EXPECT_EQ(GetPendingLogFileName(), "") << "the pending name goes once the log is named";
    }
    ASSERT_EQ(CloseLogFile(), noErr);
    ASSERT_EQ(SetPendingLogFileName(""), noErr);
    if (!c.log.empty()) {
      ASSERT_EQ(FSDeleteObject(Ref(c.log)), noErr);
    }
  }
  // A log the data file names is opened, not replaced.
  LogHooks().locate = LogFileNamedByDataFile;
  ASSERT_EQ(SelectNewLogFile("Kept.Q7L"), noErr);
  ASSERT_EQ(LogRecordOperation(kLogOperationNew, "abc", 3, 1, 7), noErr);
  ASSERT_EQ(ShutLogFile(), noErr);
  ASSERT_EQ(OpenLogFile(true, false), noErr);
  EXPECT_EQ(Named(), "Kept.Q7L");
  EXPECT_EQ(NextLogActionNumber(), CurrentLogFileHeader().EndAction() + 1);
  EXPECT_FALSE(Exists("Base.Q7L"));
}

// Whatever write fails on the way, the call says so, and the data file is
// left naming a whole log or keeping the name for the next opening to make
// it; and once the call answered noErr, a power cut keeps the log and its
// name.
TEST_F(LogFileSelectionTest, ALogStartedForANewDataFileIsNeverHalfMade) {
  bool sawEveryStage = false;
  for (SInt32 n = 1; n < 64 && !sawEveryStage; ++n) {
    SCOPED_TRACE("the write or read " + std::to_string(n) + " fails");
    platform::sim::FailFileIOAfter(n, 1000);
    const OSErr err = OpenLogFile(true, false);
    platform::sim::FailFileIOAfter(0);
    if (err == noErr) {
      sawEveryStage = true;
    } else {
      IgnoreError(ShutLogFile(), "the failed start may have left it open");
      EXPECT_FALSE(LogFileIsOpen());
    }
    // The next opening: a named log opens as a log; a pending name makes it.
    IgnoreError(ShutLogFile(), "reopened below as the next opening would");
    FSRef named;
    if (LogFileNamedByDataFile(&named)) {
      EXPECT_EQ(OpenNamedLogFile(named), noErr);
    } else if (!GetPendingLogFileName().empty()) {
      EXPECT_EQ(StartLogFileForDataFile(), noErr);
      EXPECT_EQ(Named(), "Base.Q7L");
    }
    // When only the pending name's removal failed, it is the named log's.
    if (!Named().empty() && !GetPendingLogFileName().empty()) {
      EXPECT_EQ(GetPendingLogFileName(), Named());
    }
    ASSERT_EQ(CloseLogFile(), noErr);
    ASSERT_EQ(SetPendingLogFileName(""), noErr);
    IgnoreError(FSDeleteObject(Ref("Base.Q7L")), "the next round starts without it");
  }
  EXPECT_TRUE(sawEveryStage) << "no round got through";

  platform::sim::TrackUnsyncedChanges(true);
  ASSERT_EQ(OpenLogFile(true, false), noErr);
  platform::sim::SimulatePowerLoss(5);
  IgnoreError(ShutLogFile(), "the power is gone: nothing reaches the file");
  IgnoreError(CloseDataSegments(), "the power is gone: nothing reaches the file");
  platform::sim::ResetFileHooks();
  ASSERT_EQ(AttachDataFile(Ref("Base.Q7D"), false), noErr);
  EXPECT_EQ(Named(), "Base.Q7L");
  LogFileReader reader(Ref("Base.Q7L"));
  EXPECT_EQ(reader.Open(), 0);
}

}  // namespace
