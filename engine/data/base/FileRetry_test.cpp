/*
 * Drives the retry layer against a file in a temporary folder, with I/O failures injected through
 * the platform's simulation hooks. The fixture replaces the engine's delay hook, so the wait
 * between attempts costs no time and can be observed, or used to change conditions before the
 * second attempt. The tests check returned errors, the bytes left in the file and the delays
 * taken. Injected failures live outside the fixture, so teardown resets them.
 */
#include "engine/data/base/FileRetry.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "engine/data/base/EngineYield.h"
#include "engine/data/base/ResetForTests.h"
#include "platform/Files.h"
#include "platform/ProcessGlobals.h"
#include "platform/TestTempFolder.h"

namespace {

// RecordDelay is a free function and reports through these two; they outlive a test, so SetUp
// clears both.
std::vector<UInt32> gDelays;
SInt16 gBusyDuringDelay = 0;
// Runs between the failed attempt and the retry, so it sees the busy mark while the call is still
// under way.
void RecordDelay(UInt32 ticks) {
  gDelays.push_back(ticks);
  gBusyDuringDelay = DataFileIORecord.file;
}

class FileRetryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = platform::test::MakeTempFolder("q7retry.");
    ASSERT_FALSE(dir_.empty());
    ASSERT_EQ(FSMakeRefFromColonPath(platform::ColonPathFromPosix(dir_ + "/f"), &ref_), noErr);
    ASSERT_EQ(FSCreateFile(ref_, 'Q706', 'dat5'), noErr);
    ASSERT_EQ(FSOpenFork(ref_, fsRdWrPerm, &file_), noErr);
    YieldHooks().yieldIfSliceExpired = nullptr;
    YieldHooks().delayTicks = RecordDelay;
    gDelays.clear();
    gBusyDuringDelay = 0;
  }
  void TearDown() override {
    // Goes first, so that no injected failure is left to hit the close below.
    platform::sim::ResetFileHooks();
    engine_base::ResetForTests();
    EXPECT_EQ(CloseFileRef(file_), noErr);
    ASSERT_TRUE(platform::test::RemoveTempFolder(dir_));
  }
  std::string dir_;
  FSRef ref_;
  SInt16 file_ = 0;
};

TEST_F(FileRetryTest, OneIOErrorIsRetriedAfterTenTicksTwoAreReported) {
  struct Case {
    // How many I/O attempts in a row fail: 1 lets the retry succeed, 2 uses up both.
    SInt32 failures;
    OSErr expected;
  } cases[] = {{0, noErr}, {1, noErr}, {2, ioErr}};
  ASSERT_EQ(WriteFileAtRetry(file_, 0, "........", 8), noErr);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.failures);
    gDelays.clear();
    // Armed before the mark is set: positioning must not use up a failure meant for the write.
    if (c.failures) platform::sim::FailFileIOAfter(1, c.failures);
    ASSERT_EQ(SetFilePosition(4, file_), noErr);
    EXPECT_EQ(WriteFileRetry("abcd", 4, file_), c.expected);
    EXPECT_EQ(platform::gProcessGlobals.lastFileError, c.expected);
    // Two failures still give a single delay, since there is no third attempt.
    EXPECT_EQ(gDelays, c.failures ? std::vector<UInt32>{10} : std::vector<UInt32>{});
    if (c.failures) {
      EXPECT_EQ(gBusyDuringDelay, file_);  // the file counts as busy while waiting
    }
    EXPECT_EQ(DataFileIORecord.file, 0);
    platform::sim::ResetFileHooks();

    if (c.failures) platform::sim::FailFileIOAfter(1, c.failures);
    char buf[5] = {};
    ASSERT_EQ(SetFilePosition(4, file_), noErr);
    OSErr err = ReadFileRetry(buf, 4, file_);
    EXPECT_EQ(err, c.expected);
    if (err == noErr) {
      EXPECT_STREQ(buf, "abcd");
    }
    platform::sim::ResetFileHooks();
  }
}

// The retry goes back to where the first attempt began, even when the mark
// moved (another process used the reference during the wait).
TEST_F(FileRetryTest, RetryStartsAtTheFirstAttemptsPosition) {
  ASSERT_EQ(WriteFileAtRetry(file_, 0, "0123456789", 10), noErr);
  platform::sim::StopWritingAfterBytes(2);  // the first attempt writes "ab" then fails
  // Lifts the limit during the wait, so the second attempt can write all four bytes.
  EngineDelayHook reset = [](UInt32) { platform::sim::StopWritingAfterBytes(-1); };
  YieldHooks().yieldIfSliceExpired = nullptr;
  YieldHooks().delayTicks = reset;
  ASSERT_EQ(SetFilePosition(3, file_), noErr);
  EXPECT_EQ(WriteFileRetry("abcd", 4, file_), noErr);
  char buf[11] = {};
  ASSERT_EQ(ReadFileAtRetry(file_, 0, buf, 10), noErr);
  // The first attempt left "ab" at 3 and 4; carrying on from 5 would have given "012ababcd9".
  EXPECT_STREQ(buf, "012abcd789");
  SInt32 mark = 0;
  ASSERT_EQ(GetFPos(file_, &mark), noErr);
  EXPECT_EQ(mark, 10);
}

// A writer whose bytes carry copies of the file's takes them again after
// the wait, before the second attempt, which writes them as they are then;
// when taking them fails, the call ends with that error and writes nothing
// more. Without a failure it never runs.
TEST_F(FileRetryTest, TheRetryWritesTheBytesTakenAgainAfterTheWait) {
  struct Case {
    const char* name;
    SInt32 failures;
    OSErr takeAgain;
    OSErr expected;
    const char* file;
    int taken;
  } cases[] = {
      {"no failure", 0, noErr, noErr, "0abcd56789", 0},
      {"one failure", 1, noErr, noErr, "0ABcd56789", 1},
      {"taking again fails", 1, eofErr, eofErr, "0123456789", 1},
      {"both attempts fail", 2, noErr, ioErr, "0123456789", 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Earlier cases change bytes 1 to 4, so each starts again from the same digits.
    ASSERT_EQ(WriteFileAtRetry(file_, 0, "0123456789", 10), noErr);
    char bytes[] = "abcd";
    int taken = 0;
    if (c.failures) platform::sim::FailFileIOAfter(1, c.failures);
    EXPECT_EQ(WriteFileAtRetry(file_, 1, bytes, 4,
                               [&]() -> OSErr {
                                 ++taken;
                                 // The delay is already recorded here, which proves that the
                                 // callback runs after the wait.
                                 EXPECT_EQ(gDelays.size(), std::size_t(taken));
                                 bytes[0] = 'A', bytes[1] = 'B';
                                 return c.takeAgain;
                               }),
              c.expected);
    platform::sim::ResetFileHooks();
    EXPECT_EQ(taken, c.taken);
    char buf[11] = {};
    ASSERT_EQ(ReadFileAtRetry(file_, 0, buf, 10), noErr);
    EXPECT_STREQ(buf, c.file);
    // The callback compares the number of delays with taken, which restarts at 0 in each case.
    gDelays.clear();
  }
}

TEST_F(FileRetryTest, EndOfFileIsNotRetriedAndOnlySegmentsGrowOnSeek) {
  char buf[4];
  ASSERT_EQ(SetFilePosition(0, file_), noErr);
  // The file is still empty, so the read meets its end at once.
  EXPECT_EQ(ReadFileRetry(buf, 4, file_), eofErr);
  EXPECT_TRUE(gDelays.empty());
  EXPECT_EQ(SetFilePosition(1000, file_), eofErr);
  SetFileGrowsOnSeek(file_, true);
  EXPECT_EQ(SetFilePosition(1000, file_), noErr);
  SInt32 eof = 0;
  ASSERT_EQ(GetEOF(file_, &eof), noErr);
  EXPECT_EQ(eof, 1000);
  EXPECT_EQ(CloseFileRef(SInt16(file_ + 1)), rfNumErr);
  EXPECT_EQ(platform::gProcessGlobals.lastFileError, rfNumErr);
}

}  // namespace
