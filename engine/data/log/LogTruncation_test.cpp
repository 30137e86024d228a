#include "engine/data/log/LogTruncation.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/data/base/EngineYield.h"
#include "engine/data/base/ResetForTests.h"
#include "engine/data/cache/CrashChildSupport.h"
#include "engine/data/log/LogFile.h"
#include "engine/data/log/LogFileReader.h"
#include "engine/data/log/LogTestSupport.h"
#include "engine/data/log/ResetForTests.h"
#include "platform/Clock.h"
#include "platform/Endian.h"

using platform::ReadBE32;

namespace {

// Where each action of the sample log ends: two new records ("a", "bb"), a
// transaction of process 4 (start, a change "c", validation), a deletion.
constexpr SInt64 kEnds[] = {36, 61, 87, 113, 138, 164, 188};

class LogCutTest : public LogFileFixture {
 protected:
  LogCutTest() : LogFileFixture(4) {}

  // The sample log, closed; with `unpaired` the transaction starts twice.
  void WriteSampleLog(bool unpaired = false) {
    IgnoreError(FSDeleteObject(Ref("Base.Q7L")), "the file may well not be there");
    ASSERT_EQ(CreateLogFile(Ref("Base.Q7L")), noErr);
    ASSERT_EQ(LogRecordOperation(kLogOperationNew, "a", 1, 1, 1), noErr);
    ASSERT_EQ(LogRecordOperation(kLogOperationNew, "bb", 2, 1, 2), noErr);
    const SInt8 start = kLogTransactionStart;
    ASSERT_EQ(LogTransactionAction(start, 4, EncodeTransactionPayload(4)), noErr);
    ASSERT_EQ(LogTransactionRecordOperation(kLogOperationChange, "c", 1, 1, 1), noErr);
    const SInt8 second = unpaired ? kLogTransactionStart : kLogTransactionValidation;
    ASSERT_EQ(LogTransactionAction(second, 4, EncodeTransactionPayload(4)), noErr);
    ASSERT_EQ(LogRecordOperation(kLogOperationDelete, nullptr, 0, 1, 2), noErr);
    ASSERT_EQ(ShutLogFile(), noErr);
    ASSERT_EQ(SInt64(FileBytes("Base.Q7L").size()), kEnds[6]);
  }
};

TEST_F(LogCutTest, CuttingAfterAnActionKeepsWhatPrecedesItAndNamesItLast) {
  struct Case {
    const char* what;
    bool unpaired;
    UInt64 n;
    SInt16 status;
    SInt64 size;  // of the cut file
  };
  const Case cases[] = {
      {"after the last action", false, 6, 0, kEnds[6]},
      {"after a middle action", false, 2, 0, kEnds[2]},
      {"inside the transaction", false, 4, 0, kEnds[4]},
      {"before every action", false, 0, 0, kEnds[0]},
      {"a log whose transactions do not pair", true, 3, kLogStatusBadData, kEnds[3]},
      {"after a number the log does not hold", false, 7, paramErr, kEnds[6]},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    WriteSampleLog(c.unpaired);
    const std::vector<UInt8> before = FileBytes("Base.Q7L");
    // The writer's word 8: where its last action starts (the opening and a
    // log opened again read it so); a cut log says the same of its own.
    ASSERT_EQ(ReadBE32(before.data() + 32), UInt32(kEnds[5]));
    // Each new log starts where the data file's actions are: n counts from there.
    const UInt64 first = ReadBE32(before.data() + 20);
    const UInt64 n = first + c.n;
    EXPECT_EQ(TruncateLogFileAfterAction(Ref("Base.Q7L"), n), c.status);
    const std::vector<UInt8> after = FileBytes("Base.Q7L");
    ASSERT_EQ(SInt64(after.size()), c.size);
    EXPECT_FALSE(FSRefExists(Ref(std::string("Base.Q7L") + kLogCutSuffix)) == noErr);
    if (c.status == paramErr) {
      EXPECT_EQ(after, before);
      continue;
    }
    // Every kept byte but the header is the old one.
    EXPECT_TRUE(std::equal(after.begin() + 36, after.end(), before.begin() + 36));
    const UInt32 words[9] = {UInt32(c.n), ReadBE32(before.data() + 4), 0, UInt32(n), 0,
                             UInt32(first), ReadBE32(before.data() + 24),
                             ReadBE32(before.data() + 28),
                             // where the last kept action starts, as the
                             // writer keeps it; 0 when none is kept
                             c.n == 0   ? 0u
                             : c.n == 6 ? ReadBE32(before.data() + 32)
                                        : UInt32(kEnds[c.n - 1])};
    for (int i = 0; i < 9; ++i) EXPECT_EQ(ReadBE32(after.data() + 4 * i), words[i]) << "word " << i;
    LogFileReader reader(Ref("Base.Q7L"));
    ASSERT_EQ(reader.Open(), 0);
    reader.Parse(true);
    EXPECT_EQ(reader.GetActionsParsed(), c.n);
    EXPECT_EQ(reader.GetFileHeader().EndAction(), n);
    if (c.n == 2) {
      EXPECT_EQ(reader.GoToAction(n), 2u);
      const std::vector<UInt8>& payload = reader.GetCurrentPayload();
      EXPECT_EQ(std::string(payload.begin(), payload.end()), "bb");
    }
  }
}

TEST_F(LogCutTest, TheOpenLogIsCutAndOpenedAgainAfterItsWaitingActions) {
  WriteSampleLog();
  ASSERT_EQ(OpenNamedLogFile(Ref("Base.Q7L")), noErr);
  // Waits in memory: the cut must see it.
  ASSERT_EQ(LogRecordOperation(kLogOperationNew, "z", 1, 1, 3), noErr);
  EXPECT_EQ(TruncateLogAfterAction(7), 0);
  EXPECT_TRUE(LogFileIsOpen());
  EXPECT_EQ(NextLogActionNumber(), 8u);
  ASSERT_EQ(ShutLogFile(), noErr);
  EXPECT_EQ(SInt64(FileBytes("Base.Q7L").size()), kEnds[6] + 25);
  EXPECT_EQ(TruncateLogAfterAction(3), kLogStatusNoFile) << "no log open and none located";
}

TEST_F(LogCutTest, ACutLogIsReadAsTheBytesOfTheFileItReplaced) {
  WriteSampleLog();
  std::vector<UInt8> f = FileBytes("Base.Q7L");
  // A tail the reader cannot take: the file's last whole action is 5.
  f.resize(SInt64(f.size()) - 3);
  IgnoreError(FSDeleteObject(Ref("Base.Q7L")), "replaced below");
  ASSERT_EQ(FSCreateFile(Ref("Base.Q7L"), kLogFileCreator, kLogFileType), noErr);
  PutFileBytes("Base.Q7L", f);
  EXPECT_EQ(TruncateLogFileAfterAction(Ref("Base.Q7L"), 6), 0);
  LogFileReader reader(Ref("Base.Q7L"));
  ASSERT_EQ(reader.Open(), 0);
  EXPECT_EQ(reader.GetFileHeader().EndAction(), 5u) << "the header names what the file holds";
  EXPECT_EQ(SInt64(FileBytes("Base.Q7L").size()), kEnds[5]);
}

// The cut runs in a child that ends at each of its writes (the process dying,
// or the power going): the log read back is the whole old one or the whole
// cut one, and the cut one once the cut answered.
class LogCutCrashTest : public LogCutTest, public ::testing::WithParamInterface<CrashMode> {};

TEST_P(LogCutCrashTest, ACrashLeavesTheOldLogOrTheCutOne) {
  WriteSampleLog();
  const std::vector<UInt8> old = FileBytes("Base.Q7L");
  ASSERT_EQ(TruncateLogFileAfterAction(Ref("Base.Q7L"), 2), 0);
  const std::vector<UInt8> cut = FileBytes("Base.Q7L");
  ASSERT_EQ(FSCreateFile(Ref("After"), 'Q706', 'TEXT'), noErr);
  auto runAt = [&](SInt32 n) -> ChildRun<DurableMessage> {
    IgnoreError(FSDeleteObject(Ref("Base.Q7L")), "written again below");
    EXPECT_EQ(FSCreateFile(Ref("Base.Q7L"), kLogFileCreator, kLogFileType), noErr);
    PutFileBytes("Base.Q7L", old);
    return RunCrashChild<DurableMessage>([&](int fd) {
      EndChildAfterWrites(n, GetParam());
      if (TruncateLogFileAfterAction(Ref("Base.Q7L"), 2) != 0) _exit(5);
      SendToParent(fd, DurableMessage{kChildDurable, 1});
      // One write after the cut, so that a crash also falls after it.
      PutFileBytes("After", {1});
      SendToParent(fd, DurableMessage{kChildTotalWrites, SInt32(platform::sim::FileWriteCalls())});
      _exit(0);
    });
  };
  platform::sim::ResetFileHooks();
  const DurableOutcome whole = CollectDurableOutcome(runAt(0));
  ASSERT_TRUE(whole.exitedNormally);
  ASSERT_GT(whole.totalWrites, 0);
  const int held = CrashAtEveryWrite("log cut", GetParam(), whole.totalWrites, [&](SInt32 n) {
    const DurableOutcome out = CollectDurableOutcome(runAt(n));
    const std::vector<UInt8> now = FileBytes("Base.Q7L");
    EXPECT_TRUE(now == old || now == cut) << "a log of " << now.size() << " bytes";
    if (out.lastDurable == 1) {
      EXPECT_EQ(now, cut);
    }
    return now == cut ? 1 : 0;
  });
  EXPECT_GE(held, 1);
}

INSTANTIATE_TEST_SUITE_P(Modes, LogCutCrashTest, ::testing::ValuesIn(kCrashModes),
                         [](const auto& info) { return CrashModeName(info.param); });

}  // namespace
