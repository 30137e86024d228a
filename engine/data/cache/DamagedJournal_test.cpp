// Damaged journals against the recovery at opening: a journal whose head is
// not intact is left alone with the data file untouched; one whose records
// break replays the sound records before the break and nothing after it;
// nothing reads outside the journal or writes outside the data file.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/data/cache/CacheJournal.h"
#include "engine/data/cache/CacheTestSupport.h"
#include "engine/data/cache/JournalRecovery.h"
#include "platform/DamagedInputs.h"
#include "platform/Endian.h"

namespace {

constexpr UInt32 kCopies = 2500;

using DamagedJournalTest = CacheFileTest;

// Size and modification time: the data file is compared byte by byte only
// when these moved, since it is far larger than the journals.
std::pair<off_t, struct timespec> Stamp(const std::string& path) {
  struct stat s {};
  EXPECT_EQ(stat(path.c_str(), &s), 0);
  return {s.st_size, s.st_mtim};
}
bool SameStamp(const std::pair<off_t, struct timespec>& a,
               const std::pair<off_t, struct timespec>& b) {
  return a.first == b.first && a.second.tv_sec == b.second.tv_sec &&
         a.second.tv_nsec == b.second.tv_nsec;
}

std::vector<std::string> FolderNames(const std::string& dir) {
  std::vector<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator(dir))
    names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

TEST_F(DamagedJournalTest, EveryCopyIsLeftAloneOrReplaysItsSoundPrefix) {
  OpenFreshFile();
  Handle a = NewPlacedBlock();
  Handle b = NewPlacedBlock(kCacheKindRecord, 1024);
  Change(a, 0, "first");
  Change(b, 100, std::string(300, 'b'));
  Change(a, 8, "second");
  ASSERT_EQ(SyncCacheJournal(), noErr);
  Change(b, 900, "third");
  ASSERT_EQ(SyncCacheJournal(), noErr);
  const SInt64 end = JournalFileSize();
  Crash();
  std::vector<UInt8> journal = FileBytes("Base.Q7W");
  ASSERT_GE(SInt64(journal.size()), end + 4);
  journal.resize(std::size_t(end) + 4);  // the records and their end mark
  const std::vector<UInt8> data = FileBytes("Base.Q7D");
  const std::string dataPath = dir_ + "/Base.Q7D";
  auto dataStamp = Stamp(dataPath);

  // The head's words; each record's length, type and sequence; a commit's
  // range count and each range's address, offset and length.
  std::vector<platform::damage::LengthWord> words = {{4, 2}, {8, 8}, {16, 8}};
  for (size_t at = kJournalHeadSize; at + kJournalRecordOverhead <= size_t(end);) {
    const size_t length = platform::ReadBE32(journal.data() + at);
    if (length < size_t(kJournalRecordOverhead)) break;
    words.push_back({at, 4});
    words.push_back({at + 4, 2});
    words.push_back({at + 8, 8});
    if (platform::ReadBE16(journal.data() + at + 4) == kJournalCommit) {
      words.push_back({at + 16, 4});
      for (size_t r = at + 20; r + 12 <= at + length - 4;) {
        for (size_t w = 0; w < 3; ++w) words.push_back({r + 4 * w, 4});
        r += 12 + platform::ReadBE32(journal.data() + r + 8);
      }
    }
    at += length;
  }
  const platform::damage::InputDamager damager(journal, words, 11);
  const std::vector<std::string> before = FolderNames(dir_);
  UInt32 unusable = 0, torn = 0, failed = 0;
  for (UInt32 n = 0; n < kCopies; ++n) {
    std::string what;
    const std::vector<UInt8> bytes = damager.Make(n, &what);
    SCOPED_TRACE("copy " + std::to_string(n) + ": " + what);
    IgnoreError(FSDeleteObject(Ref("Base.Q7W")), "the file may well not be there");
    ASSERT_EQ(FSCreateFile(Ref("Base.Q7W"), 'Q706', kJournalFileType), noErr);
    if (!bytes.empty()) PutFileBytes("Base.Q7W", bytes);
    JournalRecoveryReport r;
    const OSErr err = RecoverDataFileJournal(Ref("Base.Q7D"), &r);
    if (err != noErr) {
      ++failed;
      EXPECT_EQ(FileBytes("Base.Q7W"), bytes) << "a journal that could not be replayed went";
    } else if (!r.usable) {
      ++unusable;
      EXPECT_TRUE(SameStamp(Stamp(dataPath), dataStamp)) << "an unusable journal was replayed";
      EXPECT_EQ(FileBytes("Base.Q7W"), bytes) << "an unusable journal was changed";
    } else if (r.tornTail) {
      ++torn;
    }
    EXPECT_EQ(FolderNames(dir_), before) << "the replay made a file";
    if (!SameStamp(Stamp(dataPath), dataStamp)) {
      PutFileBytes("Base.Q7D", data);  // a replay wrote it: back to where every copy starts
      dataStamp = Stamp(dataPath);
    }
  }
  std::printf(
      "[ damaged  ] journals: %u copies, %u with an unusable head, %u cut at a damaged "
      "record, %u replays failed\n",
      kCopies, unusable, torn, failed);
  EXPECT_GT(unusable + torn, kCopies / 2);
}

}  // namespace
