// Damaged log files against both readers: the opening for appending refuses
// what is not a log with an error and leaves it as it was; the reader walks
// whatever it is given, stops at damage, and never reads outside the file.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "engine/data/base/EngineYield.h"
#include "engine/data/base/ResetForTests.h"
#include "engine/data/log/LogFile.h"
#include "engine/data/log/LogFileReader.h"
#include "engine/data/log/LogFormat.h"
#include "engine/data/log/LogTestSupport.h"
#include "engine/data/log/ResetForTests.h"
#include "platform/Clock.h"
#include "platform/DamagedInputs.h"
#include "platform/Endian.h"
#include "platform/TestTempFolder.h"

namespace {

// Each copy costs a file creation, a full parse and an opening for appending, so this number sets
// the running time of the test.
constexpr UInt32 kCopies = 2500;

class DamagedLogFileTest : public LogFileFixture {
 protected:
  // Thousands of files are written and opened: a memory-backed folder,
  // where the machine has one, keeps their syncs quick.
  void PlaceFolder() override {
    // mkdtemp fills in the X's in place and returns null where /dev/shm is missing; dir_ then
    // keeps the folder the fixture made.
    char shm[] = "/dev/shm/q7damlog.XXXXXX";
    if (mkdtemp(shm)) {
      platform::test::RemoveTempFolder(dir_);
      dir_ = shm;
    }
  }

  // Records, two transactions (one cancelled) and a structure description.
  std::vector<UInt8> SoundLog() {
    // The calls below append 13 actions: one description, six new records, a start and a deletion
    // for each of two processes, one validation and one cancel.
    EXPECT_EQ(CreateLogFile(Ref("Base.Q7L")), noErr);
    LogStructureDescription d;
    d.tables.push_back({"People", {{"Name", 0, {}}, {"Lines", 7, {{"Item", 0, {}}}}}});
    EXPECT_EQ(WriteLogStructureDescription(kLogStructureLater, EncodeLogStructureDescription(d)),
              noErr);
    for (SInt32 r = 1; r <= 6; ++r) {
      const std::string payload = "record " + std::to_string(r);
      EXPECT_EQ(LogRecordOperation(kLogNewRecord, payload.data(), SInt32(payload.size()), 1, r),
                noErr);
    }
    // LogRecordOperation takes no process argument and stamps the action with
    // EngineProcessNumber(), so process_ has to follow the loop. The process number also serves as
    // the number of the deleted record.
    for (SInt16 process : {4, 5}) {
      process_ = process;
      EXPECT_EQ(
          LogTransactionAction(kLogTransactionStart, process, EncodeTransactionPayload(process)),
          noErr);
      EXPECT_EQ(LogRecordOperation(kLogDeleteRecord, nullptr, 0, 1, process), noErr);
    }
    process_ = 4;
    EXPECT_EQ(LogTransactionAction(kLogTransactionValidation, 4, EncodeTransactionPayload(4)),
              noErr);
    EXPECT_EQ(AppendCancelAction(5), noErr);
    process_ = 3;
    // Closing writes the final header and cuts off the zeroed room beyond the last action, so the
    // bytes returned end where the actions end.
    EXPECT_EQ(ShutLogFile(), noErr);
    return FileBytes("Base.Q7L");
  }
};

struct timespec ModificationTime(const std::string& path) {
  struct stat s {};
  EXPECT_EQ(stat(path.c_str(), &s), 0);
  return s.st_mtim;
}

TEST_F(DamagedLogFileTest, EveryCopyIsRefusedUntouchedOrReadToWhereItBreaks) {
  const std::vector<UInt8> sound = SoundLog();
  // The header's words, and each action's kind and payload length.
  std::vector<platform::damage::LengthWord> words;
  for (size_t w = 0; w < 9; ++w) words.push_back({4 * w, 4});
  // Steps from action to action by the length word at offset 20. This stays in step because
  // WriteLogAction stores 0 there for kinds without a payload; only a note uses the word
  // otherwise, and this log has none.
  for (size_t at = kLogHeaderSize; at + kLogActionHeaderSize <= sound.size();) {
    words.push_back({at + 8, 1});
    words.push_back({at + 20, 4});
    at += kLogActionHeaderSize + platform::ReadBE32(sound.data() + at + 20);
  }
  const platform::damage::InputDamager damager(sound, words, 7);
  const std::string path = dir_ + "/Damaged.Q7L";
  UInt32 refused = 0;
  UInt64 actions = 0;
  for (UInt32 n = 0; n < kCopies; ++n) {
    std::string what;
    const std::vector<UInt8> bytes = damager.Make(n, &what);
    SCOPED_TRACE("copy " + std::to_string(n) + ": " + what);
    IgnoreError(FSDeleteObject(Ref("Damaged.Q7L")), "the file may well not be there");
    ASSERT_EQ(FSCreateFile(Ref("Damaged.Q7L"), kLogFileCreator, kLogFileType), noErr);
    // An empty copy is left as the creation made it, a file of no bytes.
    if (!bytes.empty()) PutFileBytes("Damaged.Q7L", bytes);
    const struct timespec before = ModificationTime(path);
    {
      // The inner block ends the reader's life before the time is compared and the same file is
      // opened for appending.
      LogFileReader reader(Ref("Damaged.Q7L"));
      if (reader.Open() == 0) {
        const SInt16 status = reader.Parse(true);
        EXPECT_TRUE(status == 0 || status == kLogStatusBadData) << status;
        const UInt64 parsed = reader.GetActionsParsed();
        actions += parsed;
        // The count comes from the parse, not from the damaged header, so a position asked for by
        // it must not land beyond it.
        EXPECT_LE(reader.GoToAction(parsed), parsed);
        reader.GoToAction(parsed / 2);
        // A damaged length word can claim far more than the file holds; the length the reader
        // reports must stay within the file's size.
        EXPECT_LE(SInt64(reader.GetCurrentPayloadLength()), SInt64(bytes.size()));
        std::vector<OpenTransactionMark> marks;
        reader.CollectOpenTransactions(parsed, &marks);
      }
    }
    const struct timespec read = ModificationTime(path);
    EXPECT_TRUE(read.tv_sec == before.tv_sec && read.tv_nsec == before.tv_nsec)
        << "the reader wrote";
    const OSErr err = OpenNamedLogFile(Ref("Damaged.Q7L"));
    // An accepted copy is no failure: the opening checks the header and where the actions end, not
    // every action. Only refused copies are compared, since closing an accepted one rewrites its
    // header.
    if (err != noErr) {
      ++refused;
      EXPECT_FALSE(LogFileIsOpen());
      EXPECT_EQ(FileBytes("Damaged.Q7L"), bytes) << "a refused log was written";
      // The time also catches a write that put the same bytes back.
      const struct timespec after = ModificationTime(path);
      EXPECT_TRUE(after.tv_sec == before.tv_sec && after.tv_nsec == before.tv_nsec);
    }
    // Closes an accepted copy before the next round deletes it; after a refusal no log is open and
    // this returns noErr.
    EXPECT_EQ(ShutLogFile(), noErr);
  }
  std::printf("[ damaged  ] log files: %u copies, %u refused by the opening, %llu actions read\n",
              kCopies, refused, static_cast<unsigned long long>(actions));
  // Without a single refusal the checks on refused copies would never have run.
  EXPECT_GT(refused, 0u);
}

}  // namespace
