// The journal belongs to its data file, not to a place: a crashed database
// copied elsewhere recovers into the copy and leaves the original alone, and
// a journal found beside another data file is refused with both untouched.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>

#include "engine/data/base/EngineErrors.h"
#include "engine/data/cache/CacheTestSupport.h"
#include "engine/data/cache/CrashChildSupport.h"
#include "engine/data/cache/Crc32c.h"
#include "engine/data/cache/JournalRecovery.h"
#include "platform/Endian.h"

namespace {

constexpr int kBlocks = 3;

std::string Committed(int n) { return "committed " + std::to_string(n); }

struct Message {
  SInt32 address;
};

class JournalIdentityTest : public CacheFileTest {
 protected:
  void SetUp() override {
    CacheFileTest::SetUp();
    for (const char* folder : {"orig", "other"})
      std::filesystem::create_directories(dir_ + "/" + folder);
  }

  // A database in `folder` whose process died `writesIntoCheckpoint` writes
  // into the checkpoint that followed its acknowledged commits (0: before
  // it). Answers the addresses of the blocks holding Committed(n).
  std::vector<SInt32> CrashedDatabase(const std::string& folder, SInt32 writesIntoCheckpoint) {
    const ChildRun<Message> run = RunCrashChild<Message>([&](int fd) {
      if (FormatNewDataFile({{Ref(folder + "/Base.Q7D"), 0}}, 2, 12345) != noErr ||
          OpenCacheJournal(Ref(folder + "/Base.Q7D")) != noErr)
        _exit(4);
      UInt64 last = 0;
      for (int n = 0; n < kBlocks; ++n) {
        Handle h = NewPlacedBlock();
        last = Change(h, 0, Committed(n));
        SendToParent(fd, Message{GetCacheHandleAddress(h)});
      }
      if (WaitForDurableCommit(last) != noErr) _exit(5);
      platform::sim::ResetFileHooks();
      if (writesIntoCheckpoint == 0) _exit(77);
      platform::sim::EndProcessAfterWrites(writesIntoCheckpoint);
      IgnoreError(FlushCache(), "the process ends inside it");
      _exit(6);
    });
    EXPECT_FALSE(run.exitedNormally);
    std::vector<SInt32> addresses;
    for (const Message& m : run.messages) addresses.push_back(m.address);
    EXPECT_EQ(addresses.size(), std::size_t(kBlocks));
    return addresses;
  }

  // True when every block holds what was committed to it.
  bool HoldsCommits(const std::string& dataFile, const std::vector<SInt32>& addresses) {
    bool all = true;
    for (int n = 0; n < SInt32(addresses.size()); ++n) {
      const std::string want = Committed(n);
      all = all && Text(DiskBytes(addresses[std::size_t(n)], SInt32(want.size()), dataFile), 0,
                        SInt32(want.size())) == want;
    }
    return all;
  }

  void CopyFolder(const std::string& from, const std::string& to) {
    std::filesystem::copy(dir_ + "/" + from, dir_ + "/" + to,
                          std::filesystem::copy_options::recursive);
  }
};

// The copy of a crashed database is recovered from its own journal into its
// own file; the original's files keep every byte, and the original still
// recovers on its own afterwards.
TEST_F(JournalIdentityTest, CopiedCrashedDatabaseRecoversIntoTheCopy) {
  struct Case {
    const char* name;
    SInt32 writesIntoCheckpoint;
  } cases[] = {{"killed after the commits", 0}, {"killed inside the checkpoint", 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::filesystem::remove_all(dir_ + "/orig");
    std::filesystem::remove_all(dir_ + "/copy");
    std::filesystem::create_directories(dir_ + "/orig");
    const std::vector<SInt32> addresses = CrashedDatabase("orig", c.writesIntoCheckpoint);
    ASSERT_EQ(addresses.size(), std::size_t(kBlocks));
    const std::vector<UInt8> header = FileBytes("orig/Base.Q7D");
    ASSERT_GE(header.size(), std::size_t(kDataFileHeaderSize));
    EXPECT_NE(platform::ReadBE64(header.data() + kHdrIdentity), 0u) << "no identity written";

    CopyFolder("orig", "copy");
    const std::vector<UInt8> origData = FileBytes("orig/Base.Q7D");
    const std::vector<UInt8> origJournal = FileBytes("orig/Base.Q7W");
    EXPECT_FALSE(HoldsCommits("orig/Base.Q7D", addresses)) << "nothing left to recover";

    JournalRecoveryReport r;
    ASSERT_EQ(RecoverDataFileJournal(Ref("copy/Base.Q7D"), &r), noErr);
    EXPECT_GE(r.commitsReplayed, 1);
    EXPECT_TRUE(HoldsCommits("copy/Base.Q7D", addresses));
    ASSERT_EQ(AttachDataFile(Ref("copy/Base.Q7D"), false), noErr);
    EXPECT_EQ(DataFile().header[kHdrState], 0);
    ASSERT_EQ(CloseDataSegments(), noErr);
    EXPECT_EQ(FileBytes("orig/Base.Q7D"), origData) << "the original's data file was written";
    EXPECT_EQ(FileBytes("orig/Base.Q7W"), origJournal) << "the original's journal was written";

    ASSERT_EQ(RecoverDataFileJournal(Ref("orig/Base.Q7D"), &r), noErr);
    EXPECT_TRUE(HoldsCommits("orig/Base.Q7D", addresses));
  }
}

// A journal moved beside another data file (or left there when the data file
// was replaced) is neither replayed nor emptied, and the data file it sits
// beside is not written, nor the one it came from; the opening stops with
// the code that says why.
TEST_F(JournalIdentityTest, JournalBesideAnotherDataFileIsRefused) {
  const std::vector<SInt32> addresses = CrashedDatabase("orig", 0);
  ASSERT_EQ(addresses.size(), std::size_t(kBlocks));
  ASSERT_EQ(FormatNewDataFile({{Ref("other/Base.Q7D"), 0}}, 2, 12345), noErr);
  ASSERT_EQ(OpenCacheJournal(Ref("other/Base.Q7D")), noErr);
  ASSERT_EQ(CheckpointAndCloseDataFile(), noErr);
  std::filesystem::copy_file(dir_ + "/orig/Base.Q7W", dir_ + "/other/Base.Q7W",
                             std::filesystem::copy_options::overwrite_existing);
  const std::vector<UInt8> origData = FileBytes("orig/Base.Q7D");
  const std::vector<UInt8> otherData = FileBytes("other/Base.Q7D");
  const std::vector<UInt8> journal = FileBytes("other/Base.Q7W");

  JournalRecoveryReport r;
  EXPECT_EQ(RecoverDataFileJournal(Ref("other/Base.Q7D"), &r), kErrJournalOfOtherFile);
  EXPECT_TRUE(r.refused);
  EXPECT_EQ(r.commitsReplayed, 0);
  EXPECT_EQ(FileBytes("other/Base.Q7D"), otherData);
  EXPECT_EQ(FileBytes("other/Base.Q7W"), journal);
  EXPECT_EQ(FileBytes("orig/Base.Q7D"), origData);
}

// A journal of the first layout (no identity, segments by full path), as an
// earlier version left it after a crash: replayed into the data file it
// names, refused beside a copy.
TEST_F(JournalIdentityTest, FirstLayoutJournalIsReplayedOnlyForTheFileItNames) {
  ASSERT_EQ(FormatNewDataFile({{Ref("orig/Base.Q7D"), 0}}, 2, 12345), noErr);
  const SInt32 address = AllocateDataFileSpace(128);
  ASSERT_GE(address, 0);
  ASSERT_EQ(CloseDataSegments(), noErr);

  // Head, segments record, one commit, end mark.
  const UInt64 epoch = 7;
  const UInt32 seed = JournalEpochSeed(epoch);
  std::vector<UInt8> j(kJournalHeadSizeV1, 0);
  platform::WriteBE32(j.data(), kJournalMagic);
  platform::WriteBE16(j.data() + 4, UInt16(kJournalVersionV1));
  platform::WriteBE64(j.data() + 16, epoch);
  platform::WriteBE32(j.data() + 28, Crc32c(j.data(), 28));
  auto record = [&](SInt16 type, UInt64 sequence, const std::vector<UInt8>& payload) {
    const std::size_t at = j.size();
    const std::size_t length = kJournalRecordOverhead + payload.size();
    j.resize(at + length, 0);
    platform::WriteBE32(j.data() + at, UInt32(length));
    platform::WriteBE16(j.data() + at + 4, UInt16(type));
    platform::WriteBE64(j.data() + at + 8, sequence);
    std::memcpy(j.data() + at + 16, payload.data(), payload.size());
    platform::WriteBE32(j.data() + at + length - 4, Crc32c(j.data() + at, length - 4, seed));
  };
  const std::string path = FSRefGetColonPath(Ref("orig/Base.Q7D"));
  std::vector<UInt8> segments(6 + path.size());
  platform::WriteBE32(segments.data(), 1);
  platform::WriteBE16(segments.data() + 4, UInt16(path.size()));
  std::memcpy(segments.data() + 6, path.data(), path.size());
  record(kJournalSegments, 0, segments);
  const std::string text = "legacy";
  std::vector<UInt8> commit(16 + text.size());
  platform::WriteBE32(commit.data(), 1);
  platform::WriteBE32(commit.data() + 4, UInt32(address));
  platform::WriteBE32(commit.data() + 12, UInt32(text.size()));
  std::memcpy(commit.data() + 16, text.data(), text.size());
  record(kJournalCommit, 1, commit);
  j.resize(j.size() + 4, 0);
  ASSERT_EQ(FSCreateFile(Ref("orig/Base.Q7W"), 'Q706', kJournalFileType), noErr);
  PutFileBytes("orig/Base.Q7W", j);
  CopyFolder("orig", "copy");

  const std::vector<UInt8> origData = FileBytes("orig/Base.Q7D");
  JournalRecoveryReport r;
  EXPECT_EQ(RecoverDataFileJournal(Ref("copy/Base.Q7D"), &r), kErrJournalOfOtherFile);
  EXPECT_EQ(FileBytes("copy/Base.Q7W"), j);
  EXPECT_EQ(FileBytes("orig/Base.Q7D"), origData);
  EXPECT_EQ(FileBytes("copy/Base.Q7D"), origData);

  ASSERT_EQ(RecoverDataFileJournal(Ref("orig/Base.Q7D"), &r), noErr);
  EXPECT_EQ(r.commitsReplayed, 1);
  EXPECT_EQ(Text(DiskBytes(address, 6, "orig/Base.Q7D"), 0, 6), text);
  EXPECT_TRUE(FileBytes("orig/Base.Q7W").empty());
}

// Segments are found by number from the data file's place, and a file found
// there that does not begin with that number is not written: the replay
// stops with the journal kept.
TEST_F(JournalIdentityTest, ASegmentFileOfAnotherNumberIsNeverWritten) {
  ASSERT_EQ(FormatNewDataFile({{Ref("orig/Base.Q7D"), 0}}, 2, 12345), noErr);
  ASSERT_EQ(OpenCacheJournal(Ref("orig/Base.Q7D")), noErr);
  ASSERT_EQ(AddDataSegmentFile(Ref("orig/Base2.Q7S"), 0), noErr);
  Handle h = NewCacheHandle(64, kCacheKindRecord);
  std::memset(*h, 0, 64);
  SetCacheHandleAddress(h, MakeDataAddress(2, 8192));
  ASSERT_EQ(WaitForDurableCommit(Change(h, 0, "second segment")), noErr);
  Crash();
  std::vector<UInt8> second = FileBytes("orig/Base2.Q7S");
  platform::WriteBE16(second.data(), 3);
  PutFileBytes("orig/Base2.Q7S", second);
  const std::vector<UInt8> journal = FileBytes("orig/Base.Q7W");

  EXPECT_EQ(RecoverDataFileJournal(Ref("orig/Base.Q7D")), kErrBadSegment);
  EXPECT_EQ(FileBytes("orig/Base2.Q7S"), second);
  EXPECT_EQ(FileBytes("orig/Base.Q7W"), journal);

  platform::WriteBE16(second.data(), 2);
  PutFileBytes("orig/Base2.Q7S", second);
  ASSERT_EQ(RecoverDataFileJournal(Ref("orig/Base.Q7D")), noErr);
  EXPECT_EQ(Text(FileBytes("orig/Base2.Q7S"), 8192, 14), "second segment");
}

// The identity is made once, by the first journal opened on the file, and
// kept by every later one; the journal's head carries it.
TEST_F(JournalIdentityTest, IdentityIsMadeOnceAndCarriedByTheJournal) {
  ASSERT_EQ(FormatNewDataFile({{Ref("orig/Base.Q7D"), 0}}, 2, 12345), noErr);
  EXPECT_EQ(platform::ReadBE64(FileBytes("orig/Base.Q7D").data() + kHdrIdentity), 0u);
  std::vector<UInt64> seen;
  for (int open = 0; open < 2; ++open) {
    if (open > 0) {
      ASSERT_EQ(AttachDataFile(Ref("orig/Base.Q7D"), false), noErr);
    }
    ASSERT_EQ(OpenCacheJournal(Ref("orig/Base.Q7D")), noErr);
    Change(NewPlacedBlock(), 0, "x");
    ASSERT_EQ(CheckpointAndCloseDataFile(), noErr);
    const UInt64 identity = platform::ReadBE64(FileBytes("orig/Base.Q7D").data() + kHdrIdentity);
    EXPECT_NE(identity, 0u);
    JournalHead head;
    const std::vector<UInt8> journal = FileBytes("orig/Base.Q7W");
    ASSERT_TRUE(ReadJournalHead(journal.data(), SInt64(journal.size()), &head));
    EXPECT_EQ(head.version, kJournalVersion);
    EXPECT_EQ(platform::ReadBE64(head.identity), identity);
    seen.push_back(identity);
  }
  EXPECT_EQ(seen[0], seen[1]);
}

}  // namespace
