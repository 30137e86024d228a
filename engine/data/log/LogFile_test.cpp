#include "engine/data/log/LogFile.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/data/base/EngineYield.h"
#include "engine/data/base/ResetForTests.h"
#include "engine/data/log/DataFileLogFields.h"
#include "engine/data/log/LogFileReader.h"
#include "engine/data/log/LogFileSelection.h"
#include "engine/data/log/LogTestSupport.h"
#include "engine/data/log/ResetForTests.h"
#include "platform/Clock.h"
#include "platform/Endian.h"

using platform::ReadBE16;
using platform::ReadBE32;

namespace {

// One action a test writes: kind, process, table, record and payload text.
struct Action {
  SInt8 kind;
  SInt16 process;
  SInt32 record = 0;
  std::string payload = {};
};

class LogFileTest : public LogFileFixture {
 protected:
  void Write(const std::vector<Action>& actions) {
    for (const Action& a : actions) {
      process_ = a.process;
      if (a.kind >= kLogTransactionStart && a.kind <= kLogTransactionCancel) {
        ASSERT_EQ(LogTransactionAction(a.kind, a.process, EncodeTransactionPayload(a.process)),
                  noErr);
      } else if (a.kind == kLogStructureAtStart || a.kind == kLogStructureLater) {
        LogStructureDescription d;
        d.tables.push_back({"People", {{"Name", 0, {}}, {"Lines", 7, {{"Item", 0, {}}}}}});
        std::vector<UInt8> bytes = EncodeLogStructureDescription(d);
        LogActionHeader h;
        h.kind = a.kind;
        h.payloadLength = SInt32(bytes.size());  // not read: the walk finds the end
        WriteRaw(h, bytes);
      } else {
        ASSERT_EQ(
            LogRecordOperation(a.kind, a.payload.data(), SInt32(a.payload.size()), 1, a.record),
            noErr);
      }
    }
  }
  // Appends an action whose bytes the writer does not lay out itself.
  void WriteRaw(LogActionHeader h, const std::vector<UInt8>& bytes) {
    h.payloadLength = 0;
    ASSERT_EQ(WriteLogAction(h, nullptr), noErr);
    // The description follows its header directly; a closed log has no room.
    ASSERT_EQ(ShutLogFile(), noErr);
    std::vector<UInt8> file = FileBytes("Base.Q7L");
    file.insert(file.end(), bytes.begin(), bytes.end());
    PutFileBytes("Base.Q7L", file);
    ASSERT_EQ(OpenNamedLogFile(Ref("Base.Q7L")), noErr);
  }
};

TEST_F(LogFileTest, BytesOfHeaderActionsAndCancellation) {
  ASSERT_EQ(CreateLogFile(Ref("Base.Q7L")), noErr);
  Write({{kLogNewRecord, 3, 7, "abc"}, {kLogDeleteRecord, 3, 7}, {kLogTransactionStart, 5}});
  ASSERT_EQ(AppendCancelAction(5), noErr);
  ASSERT_EQ(ShutLogFile(), noErr);
  std::vector<UInt8> f = FileBytes("Base.Q7L");
  const SInt64 before = 36 + 27 + 24 + 26;
  ASSERT_EQ(SInt64(f.size()), before + 26);

  UInt32 now = 0;
  GetDateTime(&now);
  // Header words: 4 actions, 0, end 4, first 0, log number 1, 0, word 8 the
  // size before the last action.
  const UInt32 words[9] = {4, 0, 0, 4, 0, 0, 1, 0, UInt32(before)};
  for (int i = 0; i < 9; ++i) EXPECT_EQ(ReadBE32(f.data() + 4 * i), words[i]) << "word " << i;

  // First action at 36: new record 7 of table 1 with its 3 bytes.
  const UInt8* a = f.data() + 36;
  EXPECT_EQ(ReadBE32(a), kLogActionTag);
  EXPECT_EQ(ReadBE32(a + 4), now);
  EXPECT_EQ(a[8], 1);
  EXPECT_EQ(ReadBE16(a + 10), 3);
  EXPECT_EQ(ReadBE16(a + 12), 1);
  EXPECT_EQ(ReadBE32(a + 14), 7u);
  EXPECT_EQ(ReadBE32(a + 20), 3u);
  EXPECT_EQ(std::string(a + 24, a + 27), "abc");
  // The deletion carries no payload.
  a += 27;
  EXPECT_EQ(a[8], 2);
  EXPECT_EQ(ReadBE32(a + 20), 0u);
  // The cancellation: kind 6, process, table 1, record 0, payload 2 = process.
  const UInt8* c = f.data() + before;
  EXPECT_EQ(ReadBE32(c), kLogActionTag);
  EXPECT_EQ(c[8], 6);
  EXPECT_EQ(ReadBE16(c + 10), 5);
  EXPECT_EQ(ReadBE16(c + 12), 1);
  EXPECT_EQ(ReadBE32(c + 14), 0u);
  EXPECT_EQ(ReadBE16(c + 18), 0);
  EXPECT_EQ(ReadBE32(c + 20), 2u);
  EXPECT_EQ(ReadBE16(c + 24), 5);
}

TEST_F(LogFileTest, DataFileKeepsLogFieldsAcrossReopen) {
  ASSERT_EQ(CreateLogFile(Ref("Base.Q7L")), noErr);
  Write({{kLogNewRecord, 3, 0, "x"}, {kLogTransactionStart, 4}, {kLogChangedRecord, 3, 0, "y"}});
  // The transaction's own action is not counted as held by the data file.
  DataFileLogFields f = GetDataFileLogFields();
  EXPECT_EQ(f.currentAction, 3u);
  EXPECT_EQ(f.integratedPosition, 3u);
  EXPECT_EQ(f.logNumber, 1);
  ASSERT_EQ(ShutLogFile(), noErr);
  ASSERT_EQ(CloseDataSegments(), noErr);
  ASSERT_EQ(AttachDataFile(Ref("Base.Q7D"), false), noErr);
  f = GetDataFileLogFields();
  EXPECT_EQ(f.currentAction, 3u);
  EXPECT_EQ(f.logNumber, 1);
  // An existing log goes on with its numbers; a new one takes the next log number.
  ASSERT_EQ(OpenNamedLogFile(Ref("Base.Q7L")), noErr);
  EXPECT_EQ(NextLogActionNumber(), 4u);
  // Appending after a reopening continues right after the last action.
  const SInt64 size = SInt64(FileBytes("Base.Q7L").size());
  Write({{kLogDeleteRecord, 3, 0}});
  ASSERT_EQ(ShutLogFile(), noErr);
  EXPECT_EQ(SInt64(FileBytes("Base.Q7L").size()), size + 24);
  {
    LogFileReader reader(Ref("Base.Q7L"));
    ASSERT_EQ(reader.Open(), 0);
    ASSERT_EQ(reader.Parse(true), 0);  // a transaction still open is no pairing fault
    EXPECT_EQ(reader.GetActionsParsed(), 4u);
  }
  ASSERT_EQ(CreateLogFile(Ref("Other.Q7L")), noErr);
  EXPECT_EQ(CurrentLogFileHeader().FirstAction(), 4u);
  EXPECT_EQ(CurrentLogFileHeader().LogNumber(), 2);
  EXPECT_EQ(GetDataFileLogFields().logNumber, 2);
}

TEST_F(LogFileTest, RefusesAFileThatIsNotALog) {
  const std::vector<std::vector<UInt8>> files = {
      {1, 2, 3},  // shorter than a header
      // a header claiming more actions than the file can hold
      {0, 0, 0, 50, 0, 0, 0, 0, 0, 0, 0, 50, 0, 0, 0, 0, 0, 0,
       0, 0, 0, 0,  0, 1, 0, 0, 0, 0, 0, 0,  0, 0, 0, 0, 0, 0},
  };
  for (const std::vector<UInt8>& bytes : files) {
    ASSERT_EQ(FSCreateFile(Ref("Bad.Q7L"), kLogFileCreator, kLogFileType), noErr);
    PutFileBytes("Bad.Q7L", bytes);
    EXPECT_EQ(OpenNamedLogFile(Ref("Bad.Q7L")), kLogStatusBadData);
    EXPECT_FALSE(LogFileIsOpen());
    EXPECT_EQ(LogFileInUse, 0);
    IgnoreError(FSDeleteObject(Ref("Bad.Q7L")), "the file may well not be there");
  }
}

// Parsing: pairing of transaction actions, descriptions and counts.
TEST_F(LogFileTest, ParsePairsTransactionsAndCountsActions) {
  struct Case {
    const char* what;
    std::vector<Action> actions;
    SInt16 status;
    UInt64 parsed;
  };
  const Case cases[] = {
      {"empty log", {}, 0, 0},
      {"paired", {{4, 2}, {1, 2, 1, "a"}, {5, 2}, {4, 2}, {6, 2}}, 0, 5},
      {"start while open", {{4, 2}, {4, 2}, {5, 2}}, kLogStatusBadData, 3},
      {"validation without start", {{1, 2, 1, "a"}, {5, 2}}, kLogStatusBadData, 2},
      {"kind 7 forgets open ones", {{4, 2}, {7, 0}, {4, 2}, {5, 2}}, 0, 4},
      {"kind 12 does not", {{4, 2}, {12, 0}, {4, 2}, {5, 2}}, kLogStatusBadData, 4},
      {"uncounted kinds are still actions", {{9, 1}, {2, 1, 4}}, 0, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_EQ(CreateLogFile(Ref("Base.Q7L")), noErr);
    for (const Action& a : c.actions) {
      if (a.kind == 9) {
        LogActionHeader h;
        h.kind = 9;
        ASSERT_EQ(WriteLogAction(h, nullptr), noErr);
      } else {
        Write({a});
      }
    }
    ASSERT_EQ(ShutLogFile(), noErr);
    LogFileReader reader(Ref("Base.Q7L"));
    ASSERT_EQ(reader.Open(), 0);
    EXPECT_EQ(reader.Parse(true), c.status);
    EXPECT_EQ(reader.GetActionsParsed(), c.parsed);
  }
}

TEST_F(LogFileTest, ReadsDescriptionsAndTheOlderOffset) {
  ASSERT_EQ(CreateLogFile(Ref("Base.Q7L")), noErr);
  Write({{kLogStructureAtStart, 0}, {kLogNewRecord, 3, 9, "rec"}});
  ASSERT_EQ(ShutLogFile(), noErr);
  // An older file: a second header of 36 bytes before the actions.
  std::vector<UInt8> f = FileBytes("Base.Q7L");
  std::vector<UInt8> older(f.begin(), f.begin() + 36);
  older.resize(72, 0xEE);
  older.insert(older.end(), f.begin() + 36, f.end());
  ASSERT_EQ(FSCreateFile(Ref("Old.Q7L"), kLogFileCreator, kLogFileType), noErr);
  PutFileBytes("Old.Q7L", older);
  for (const char* name : {"Base.Q7L", "Old.Q7L"}) {
    SCOPED_TRACE(name);
    LogFileReader reader(Ref(name));
    ASSERT_EQ(reader.Open(), 0);
    ASSERT_EQ(reader.Parse(true), 0);
    EXPECT_EQ(reader.GetActionsParsed(), 2u);
    ASSERT_EQ(reader.GoToAction(0), 0u);  // number 0 precedes the first action
    EXPECT_EQ(reader.GoToAction(1), 1u);
    EXPECT_TRUE(reader.PassedStructureDescription());
    EXPECT_EQ(reader.GetCurrentActionHeader().record, 9);
    EXPECT_EQ(std::string(reader.GetCurrentPayload().begin(), reader.GetCurrentPayload().end()),
              "rec");
    const LogStructureDescription& d = reader.GetStructureDescription();
    ASSERT_EQ(d.tables.size(), 1u);
    EXPECT_EQ(d.tables[0].name, "People");
    ASSERT_EQ(d.tables[0].fields.size(), 2u);
    EXPECT_EQ(d.tables[0].fields[1].subfields.at(0).name, "Item");
    EXPECT_EQ(reader.FirstActionAfterStructure(), 1u);
  }
}

TEST_F(LogFileTest, GoesToAnyActionThroughTheIndex) {
  ASSERT_EQ(CreateLogFile(Ref("Base.Q7L")), noErr);
  std::vector<Action> actions;
  for (SInt32 i = 1; i <= 700; ++i) actions.push_back({kLogNewRecord, 3, i, std::to_string(i)});
  Write(actions);
  ASSERT_EQ(ShutLogFile(), noErr);
  LogFileReader reader(Ref("Base.Q7L"));
  ASSERT_EQ(reader.Open(), 0);
  ASSERT_EQ(reader.Parse(true), 0);
  // Parsing leaves the reader past the end, as the log handle finds it.
  EXPECT_EQ(reader.GoToAction(0), 0u);
  // Far jumps, backward steps, the multiples of 128 and their neighbours.
  for (UInt64 n : {700ull, 128ull, 129ull, 1ull, 600ull, 256ull, 255ull, 512ull, 513ull, 2ull}) {
    SCOPED_TRACE(n);
    EXPECT_EQ(reader.GoToAction(n), n);
    EXPECT_EQ(reader.GetCurrentActionHeader().record, SInt32(n));
    EXPECT_EQ(std::string(reader.GetCurrentPayload().begin(), reader.GetCurrentPayload().end()),
              std::to_string(n));
  }
  EXPECT_EQ(reader.GoToAction(701), 0u);
  // Right after parsing, the last action comes with its payload too (an
  // integration that lacks only the last action starts there).
  for (UInt64 n : {700ull, 1ull}) {
    SCOPED_TRACE(n);
    LogFileReader fresh(Ref("Base.Q7L"));
    ASSERT_EQ(fresh.Open(), 0);
    ASSERT_EQ(fresh.Parse(true), 0);
    EXPECT_EQ(fresh.GoToAction(n), n);
    EXPECT_EQ(std::string(fresh.GetCurrentPayload().begin(), fresh.GetCurrentPayload().end()),
              std::to_string(n));
  }
}

TEST_F(LogFileTest, ATruncatedActionEndsReading) {
  ASSERT_EQ(CreateLogFile(Ref("Base.Q7L")), noErr);
  Write({{1, 3, 1, "one"}, {1, 3, 2, "two"}, {1, 3, 3, "three"}});
  ASSERT_EQ(ShutLogFile(), noErr);
  std::vector<UInt8> f = FileBytes("Base.Q7L");
  f.resize(f.size() - 2);
  IgnoreError(FSDeleteObject(Ref("Base.Q7L")), "the file may well not be there");
  ASSERT_EQ(FSCreateFile(Ref("Base.Q7L"), kLogFileCreator, kLogFileType), noErr);
  PutFileBytes("Base.Q7L", f);
  LogFileReader reader(Ref("Base.Q7L"));
  ASSERT_EQ(reader.Open(), 0);
  EXPECT_EQ(reader.Parse(true), 0);
  EXPECT_EQ(reader.GetActionsParsed(), 2u);
  EXPECT_EQ(reader.GoToAction(3), 2u);
}

TEST_F(LogFileTest, CollectsTransactionsOpenAtAnAction) {
  ASSERT_EQ(CreateLogFile(Ref("Base.Q7L")), noErr);
  // 1 start 2, 2 start 4, 3 op, 4 validation 2, 5 start 6, 6 cancel 4
  Write({{4, 2}, {4, 4}, {1, 4, 1, "a"}, {5, 2}, {4, 6}, {6, 4}});
  ASSERT_EQ(ShutLogFile(), noErr);
  LogFileReader reader(Ref("Base.Q7L"));
  ASSERT_EQ(reader.Open(), 0);
  ASSERT_EQ(reader.Parse(true), 0);
  struct Case {
    UInt64 at;
    std::vector<std::pair<SInt16, UInt64>> open;
  };
  const Case cases[] = {{1, {{2, 1}}}, {3, {{2, 1}, {4, 2}}}, {4, {{4, 2}}}, {6, {{6, 5}}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.at);
    reader.GoToAction(1);
    std::vector<OpenTransactionMark> marks;
    reader.CollectOpenTransactions(c.at, &marks);
    std::vector<std::pair<SInt16, UInt64>> got;
    for (const OpenTransactionMark& m : marks) got.push_back({m.process, m.startAction});
    EXPECT_EQ(got, c.open);
  }
}

}  // namespace

namespace {

// A log a crash left open keeps its zeroed room: readers stop at its last
// action, and the writer goes on right after it.
TEST_F(LogFileTest, ALogLeftWithItsRoomReadsToItsLastAction) {
  ASSERT_EQ(CreateLogFile(Ref("Base.Q7L")), noErr);
  Write({{1, 3, 1, "one"}, {2, 3, 1}, {3, 3, 2, "two"}});
  ASSERT_EQ(SyncLogFile(), noErr);
  std::vector<UInt8> crashed = FileBytes("Base.Q7L");
  ASSERT_GT(crashed.size(), size_t(36 + 27 + 24 + 27));
  ASSERT_EQ(FSCreateFile(Ref("Crash.Q7L"), kLogFileCreator, kLogFileType), noErr);
  PutFileBytes("Crash.Q7L", crashed);
  for (int pass = 0; pass < 2; ++pass) {
    SCOPED_TRACE(pass);
    LogFileReader reader(Ref("Crash.Q7L"));
    ASSERT_EQ(reader.Open(), 0);
    EXPECT_EQ(reader.Parse(true), 0);
    EXPECT_EQ(reader.GetActionsParsed(), 3u + pass);
    if (pass == 0) {
      ASSERT_EQ(OpenNamedLogFile(Ref("Crash.Q7L")), noErr);
      EXPECT_EQ(NextLogActionNumber(), 4u);
      Write({{2, 3, 2}});
      ASSERT_EQ(ShutLogFile(), noErr);
      EXPECT_EQ(FileBytes("Crash.Q7L").size(), size_t(36 + 27 + 24 + 27 + 24));
    }
  }
}

// A failed sync of the log is never taken back by a later one that succeeds:
// once SyncLogFile answers noErr, a power loss keeps every action.
TEST_F(LogFileTest, AFailedSyncIsWrittenAgainBeforeTheLogCountsAsDurable) {
  struct Case {
    const char* name;
    void (*fail)(const FSRef& log);
    int failedSyncs;  // SyncLogFile calls that answer an error
  } cases[] = {
      {"the next sync fails", [](const FSRef&) { platform::sim::FailSyncAfter(1); }, 1},
      {"every sync of the log fails for a while",
       [](const FSRef& log) { platform::sim::FailSyncsOf(log); }, 3},
      {"a flush of the volumes met the failure",
       [](const FSRef& log) {
         platform::sim::FailSyncsOf(log);
         EXPECT_EQ(FlushVolumes(), ioErr);
         platform::sim::FailSyncsOf(FSRef{});
       },
       1},
  };
  for (const Case& c : cases) {
    for (UInt32 seed : {1u, 2u, 3u}) {
      SCOPED_TRACE(std::string(c.name) + ", seed " + std::to_string(seed));
      ASSERT_EQ(CreateLogFile(Ref("Base.Q7L")), noErr);
      Write({{kLogNewRecord, 3, 1, "first"}});
      ASSERT_EQ(SyncLogFile(), noErr);
      platform::sim::TrackUnsyncedChanges(true);
      Write({{kLogNewRecord, 3, 2, "second"}, {kLogChangedRecord, 3, 1, "third"}});
      c.fail(Ref("Base.Q7L"));
      for (int i = 0; i < c.failedSyncs; ++i) EXPECT_EQ(SyncLogFile(), ioErr) << "sync " << i;
      platform::sim::FailSyncsOf(FSRef{});
      ASSERT_EQ(SyncLogFile(), noErr);

      platform::sim::SimulatePowerLoss(seed);
      IgnoreError(ShutLogFile(), "the power is gone: nothing reaches the file");
      IgnoreError(CloseDataSegments(), "the power is gone: nothing reaches the file");
      platform::sim::ResetFileHooks();
      {
        LogFileReader reader(Ref("Base.Q7L"));
        ASSERT_EQ(reader.Open(), 0);
        ASSERT_EQ(reader.Parse(true), 0);
        EXPECT_EQ(reader.GetActionsParsed(), 3u);
      }
      ASSERT_EQ(FormatOne(), noErr);
    }
  }
}

// A new log, and the old one it took over from, are there after a power
// loss once the call returned.
TEST_F(LogFileTest, LogFilesCreatedOrRenamedSurviveAPowerLoss) {
  ASSERT_EQ(CreateLogFile(Ref("Base.Q7L")), noErr);
  Write({{kLogNewRecord, 3, 1, "first"}});
  ASSERT_EQ(SyncLogFile(), noErr);
  platform::sim::TrackUnsyncedChanges(true);
  ASSERT_EQ(StartNewLogFile("Base 1.Q7L"), noErr);
  platform::sim::SimulatePowerLoss(9);
  IgnoreError(ShutLogFile(), "the power is gone: nothing reaches the file");
  platform::sim::ResetFileHooks();
  EXPECT_EQ(FSRefExists(Ref("Base 1.Q7L")), noErr);
  {
    LogFileReader kept(Ref("Base.Q7L"));
    ASSERT_EQ(kept.Open(), 0);
    ASSERT_EQ(kept.Parse(true), 0);
    EXPECT_EQ(kept.GetActionsParsed(), 1u);
  }
}

}  // namespace

namespace {

// The actions a batch test leaves waiting: a transaction of two new records
// and its validation, after one action already in the file.
void WriteBatchOfTransaction(SInt16 process, int records) {
  ASSERT_EQ(LogTransactionAction(kLogTransactionStart, process, EncodeTransactionPayload(process)),
            noErr);
  for (int i = 1; i <= records; ++i) {
    const std::string image = "record " + std::to_string(i);
    ASSERT_EQ(
        LogTransactionRecordOperation(kLogOperationNew, image.data(), SInt32(image.size()), 1, -i),
        noErr);
  }
  ASSERT_EQ(
      LogTransactionAction(kLogTransactionValidation, process, EncodeTransactionPayload(process)),
      noErr);
}

// Actions wait in memory and go out together: the file is not written per
// action, and a batch takes the same three writes (its bytes, its first
// tag, the header) whatever it holds.
TEST_F(LogFileTest, ABatchOfActionsTakesThreeWritesWhateverItHolds) {
  for (int records : {0, 10, 60}) {
    SCOPED_TRACE(std::to_string(records) + " records");
    ASSERT_EQ(CreateLogFile(Ref("Base.Q7L")), noErr);
    SInt64 writes = platform::sim::FileWriteCalls();
    WriteBatchOfTransaction(5, records);
    EXPECT_EQ(platform::sim::FileWriteCalls() - writes, 0) << "the actions were written one by one";
    EXPECT_EQ(NextLogActionNumber(), UInt64(records + 3));
    writes = platform::sim::FileWriteCalls();
    ASSERT_EQ(WritePendingLogActions(), noErr);
    EXPECT_EQ(platform::sim::FileWriteCalls() - writes, 3);
    EXPECT_EQ(LogEndActionInFile(), UInt64(records + 2));
    // Nothing waits any more: no write at all.
    writes = platform::sim::FileWriteCalls();
    ASSERT_EQ(WritePendingLogActions(), noErr);
    EXPECT_EQ(platform::sim::FileWriteCalls() - writes, 0);
    // A reader of the open log finds the actions without a close.
    WriteBatchOfTransaction(6, 1);
    LogFileReader reader(Ref("Base.Q7L"));
    ASSERT_EQ(reader.Open(), 0);
    EXPECT_EQ(reader.Parse(true), 0);
    EXPECT_EQ(reader.GetActionsParsed(), UInt64(records + 2 + 3));
    EXPECT_EQ(reader.GetFileHeader().EndAction(), UInt64(records + 2 + 3));
    ASSERT_EQ(ShutLogFile(), noErr);
  }
}

// A batch cut short anywhere in its writes (the disk refuses, the machine
// stops) is read whole or not at all: its first tag reaches the file only
// after everything else of it, and the header after that.
TEST_F(LogFileTest, ABatchCutShortIsReadWholeOrNotAtAll) {
  // The batch's bytes, written by its three writes (all but the first tag,
  // the tag, the header).
  auto prepare = [&] {
    EXPECT_EQ(CreateLogFile(Ref("Base.Q7L")), noErr);
    Write({{kLogNewRecord, 3, 1, "in the file"}});
    const SInt64 from = MarkLogFile().end;
    WriteBatchOfTransaction(5, 2);
    return MarkLogFile().end - from + kLogHeaderSize;
  };
  const SInt64 total = prepare();
  ASSERT_EQ(ShutLogFile(), noErr);
  for (SInt64 cut = 0; cut <= total; ++cut) {
    SCOPED_TRACE("cut after " + std::to_string(cut) + " bytes");
    prepare();
    platform::sim::StopWritingAfterBytes(cut);
    const OSErr err = WritePendingLogActions();
    platform::sim::StopWritingAfterBytes(-1);
    if (cut == total) {
      EXPECT_EQ(err, noErr);
    }
    const std::vector<UInt8> bytes = FileBytes("Base.Q7L");
    IgnoreError(FSDeleteObject(Ref("Cut.Q7L")), "the file may well not be there");
    ASSERT_EQ(FSCreateFile(Ref("Cut.Q7L"), kLogFileCreator, kLogFileType), noErr);
    PutFileBytes("Cut.Q7L", bytes);
    LogFileReader reader(Ref("Cut.Q7L"));
    ASSERT_EQ(reader.Open(), 0);
    EXPECT_EQ(reader.Parse(true), 0);
    const UInt64 parsed = reader.GetActionsParsed();
    EXPECT_TRUE(parsed == 1 || parsed == 5) << parsed << " actions read";
    EXPECT_EQ(parsed == 5, cut >= total - kLogHeaderSize) << "read before its tag was written";
    // The header never names more than the file holds, and what it names
    // can be reached.
    const UInt64 first = reader.GetFileHeader().FirstAction();
    const UInt64 named = reader.GetFileHeader().EndAction() - first;
    EXPECT_LE(named, parsed);
    EXPECT_EQ(reader.GoToAction(first + named), named);
    if (err != noErr) {
      EXPECT_EQ(named, 1u) << "the header names a batch that was not written";
    }
    if (named == 5) {
      ASSERT_EQ(reader.GoToAction(first + 3), 3u);
      const std::vector<UInt8>& p = reader.GetCurrentPayload();
      EXPECT_EQ(std::string(p.begin(), p.end()), "record 1");
    }
    ASSERT_EQ(ShutLogFile(), noErr);
  }
}

}  // namespace
