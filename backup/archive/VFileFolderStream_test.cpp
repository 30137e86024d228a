// The folder pack on real files in a scratch folder: entry names as the
// writer makes them and the reader lists them, the archive's bytes against
// archives written by hand, every configuration round-tripped, files too
// large or held open by their owner, cancels, checks, and the sound forms
// of unpacking (unsafe names refused, nothing changed by a failure).
#include "backup/archive/VFileFolderStream.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <filesystem>
#include <functional>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "backup/archive/ArchiveTestSupport.h"
#include "backup/archive/FolderPackTestSupport.h"
#include "backup/archive/VFileFolderUnStream.h"
#include "framework/system/VFile.h"
#include "framework/system/VSystem.h"
#include "platform/FixedMath.h"

namespace {

using archive::test::HandArchive;
using archive::test::HandEntry;
using archive::test::PackFolder;

// The tests fill this by position: PackSettings{3, 8, 0, 65536} is stored blocks, redundancy
// groups of 8, no interlacing and segments of 64 KB. The defaults mean no filter and one file.
struct PackSettings {
  SInt32 compression = 0;
  SInt32 n = 0;
  SInt32 f = 0;
  SInt32 limit = 0;
};

std::string PackSettingsText(const PackSettings& s) {
  return "setting " + std::to_string(s.compression) + ", N " + std::to_string(s.n) + ", F " +
         std::to_string(s.f) + ", limit " + std::to_string(s.limit);
}

// Packs the folder at relative path `folder` of `scratch` into `archive`.
SInt32 PackWrite(const PackFolder& scratch, const PackSettings& s, const std::string& folder,
                 const std::string& archive, std::string* firstSegment = nullptr) {
  VFileFolderStream pack;
  pack.SetCompression(s.compression);
  pack.SetRedundancy(s.n);
  pack.SetInterlacing(s.f);
  pack.SetSegmentSize(s.limit);
  // Setting the archive makes its folder, so "arc/Set.QBK" works with no "arc" there beforehand. A
  // refusal here or at the folder ends the helper before anything is packed.
  if (SInt32 status = pack.SetArchiveFile(scratch.Colon(archive))) return status;
  if (SInt32 status = pack.AddFolder(scratch.Colon(folder))) return status;
  const SInt32 status = pack.Write();
  // The path is handed out even when the write failed; the caller has to look at the status.
  if (firstSegment) pack.GetFirstSegmentPath(firstSegment);
  return status;
}

// The newest error of a list, for failure messages.
std::string PackNewestError(VFileErrorStack& errors) {
  const VFileError* newest = errors.GetLast();
  return newest ? newest->Message() + " (" + newest->Path() + ")" : "no error recorded";
}

// Unpacks `archive` (a colon path) into `destination` (relative), or checks
// it when destination is empty.
SInt32 PackRun(const PackFolder& scratch, const std::string& archive,
               const std::string& destination) {
  VFileFolderUnStream unpack;
  unpack.SetSourceFile(archive);
  // Without a call to SetDestinationFolder the same Run reads and checks the archive and writes no
  // file, which is how an empty destination becomes a check.
  if (!destination.empty()) {
    std::string path = scratch.Colon(destination);
    if (SInt32 status = unpack.SetDestinationFolder(&path)) return status;
  }
  const SInt32 status = unpack.Run();
  // The property goes into the test's result record, so the reason for a failed run is kept even
  // where a test expects the failure.
  if (status != 0)
    ::testing::Test::RecordProperty("unpack", PackNewestError(unpack.GetErrorStack()));
  // Setting Q7_PACK_TRACE in the environment, to any value, prints each failed run at once.
  if (status != 0 && getenv("Q7_PACK_TRACE"))
    fprintf(stderr, "unpack: %d %s\n", int(status),
            PackNewestError(unpack.GetErrorStack()).c_str());
  return status;
}

// Text, repetitive and random bytes, reproducibly.
std::string PackBytes(size_t n, UInt32 seed) {
  // The generator is seeded afresh on each call, so the same size and seed give the same bytes.
  // Tests call it again to get the expected contents instead of keeping a copy.
  std::mt19937 rng(seed);
  std::string s;
  s.reserve(n);
  static const char* const kWords[] = {"archive ", "segment ", "record ", "block ", "digest "};
  while (s.size() < n) {
    switch (rng() % 3) {
      case 0: s += kWords[rng() % 5]; break;
      case 1: s.append(1 + rng() % 300, char('a' + rng() % 26)); break;
      default:
        for (int i = 0; i < 200; ++i) s.push_back(char(rng()));
        break;
    }
  }
  // The last piece may run past n: at 990 of 1,000 bytes a random piece of 200 makes 1,190, which
  // is cut back here.
  s.resize(n);
  return s;
}

class FolderPackTest : public ::testing::Test {
 protected:
  // A fatal failure in SetUp keeps the test body from running, so no test works on a scratch
  // folder that could not be made.
  void SetUp() override { ASSERT_TRUE(scratch_.Made()); }
  PackFolder scratch_;
  archive::test::ServerCodecs codecs_;
};

TEST_F(FolderPackTest, EntryNamesAreListedWithTheirMarkersAndUnpackedWithout) {
  scratch_.Put("db/Base.Q7B", "structure");
  scratch_.Put("db/Data/Base.Q7D", "data");
  scratch_.Put("src/Plug/a.txt", "a");
  scratch_.Put("src/Plug/sub/b.txt", "bb");
  scratch_.Put("src/Plug/.DS_Store", "finder");
  // The filter looks for the text anywhere in the path, so this name must be left out like the
  // plain .DS_Store.
  scratch_.Put("src/Plug/sub/x.DS_Store.old", "finder too");
  // This folder serves twice: AddFolder has to refuse it on its own, and packing its parent must
  // not record it.
  scratch_.MakeFolder("src/Plug/empty");
  scratch_.Put("lone.txt", "lone");

  VFileFolderStream pack;
  pack.SetCompression(VFileFolderStream::kCompressionFast);
  ASSERT_EQ(pack.SetArchiveFile(scratch_.Colon("out/Set.QBK")), 0);
  ASSERT_EQ(pack.SetBasePath(scratch_.Colon("db")), 0);
  ASSERT_EQ(pack.AddNamedFile(new VFile(scratch_.Colon("db/Base.Q7B")), nullptr, "StructFile"), 0);
  ASSERT_EQ(pack.AddNamedFile(new VFile(scratch_.Colon("db/Data/Base.Q7D")), nullptr, "DataSeg"),
            0);
  // This file lies outside the base path and no folder added so far holds it, so its entry is
  // named by its last component alone.
  ASSERT_EQ(pack.AddNamedFile(new VFile(scratch_.Colon("lone.txt")), nullptr, ""), 0);
  ASSERT_EQ(pack.AddFolder(scratch_.Colon("src/Plug")), 0);
  ASSERT_EQ(pack.AddFile(scratch_.Colon("lone.txt")), 0);
  ASSERT_EQ(pack.AddFile(scratch_.Colon("lone.txt")), 0) << "a file listed twice";
  // The three refused calls must leave no entry behind; the count of seven below would show one.
  EXPECT_EQ(pack.AddNamedFile(nullptr, nullptr, ""), 208);
  EXPECT_EQ(pack.AddFile(scratch_.Colon("missing.txt")), 208);
  EXPECT_EQ(pack.AddFolder(scratch_.Colon("src/Plug/empty")), 208);
  ASSERT_EQ(pack.Write(), 0);

  VFileFolderUnStream unpack;
  unpack.SetSourceFile(scratch_.Colon("out/Set.QBK"));
  std::string destination = scratch_.Colon("restored");
  ASSERT_EQ(unpack.SetDestinationFolder(&destination), 0);
  EXPECT_EQ(destination.back(), ':');
  ASSERT_EQ(unpack.Open(), 0);
  const std::vector<std::string>& names = unpack.GetEntryNames();
  // Three named files, two from the folder and lone.txt listed twice make seven.
  ASSERT_EQ(names.size(), 7u);
  // The marker is part of the listed name, between double colons, but not of the path the file is
  // unpacked to, as the checks of GetDestinationPaths show. Listed names separate folders with
  // "/", destination paths with ":".
  EXPECT_EQ(names[0], destination + "Base.Q7B::StructFile::");
  EXPECT_EQ(names[1], destination + "Data/Base.Q7D::DataSeg::");
  EXPECT_EQ(names[2], destination + "lone.txt");
  EXPECT_EQ(std::vector<std::string>(names.begin() + 5, names.end()),
            (std::vector<std::string>{destination + "lone.txt", destination + "lone.txt"}));
  // Entries 3 and 4 come from one folder, whose listing order is not relied on, so they are sorted
  // before the comparison. The other positions follow from the order of the calls.
  std::vector<std::string> listed(names.begin() + 3, names.begin() + 5);
  std::sort(listed.begin(), listed.end());
  EXPECT_EQ(listed,
            (std::vector<std::string>{destination + "Plug/a.txt", destination + "Plug/sub/b.txt"}))
      << "the folder's own name leads; .DS_Store is left out";
  EXPECT_EQ(unpack.GetMarkedEntryNames(), (std::vector<std::string>{names[0], names[1]}));
  EXPECT_EQ(unpack.GetDestinationPaths()[0], destination + "Base.Q7B");
  EXPECT_EQ(unpack.GetDestinationPaths()[1], destination + "Data:Base.Q7D");
  // "structure" has nine bytes.
  EXPECT_EQ(unpack.GetDataSizes()[0], 9u);
  ASSERT_EQ(unpack.Unpack(), 0);
  // Three entries lead to lone.txt, and one file is the result.
  EXPECT_EQ(scratch_.Tree("restored"),
            (std::map<std::string, std::string>{{"Base.Q7B", "structure"},
                                                {"Data", "<folder>"},
                                                {"Data/Base.Q7D", "data"},
                                                {"Plug", "<folder>"},
                                                {"Plug/a.txt", "a"},
                                                {"Plug/sub", "<folder>"},
                                                {"Plug/sub/b.txt", "bb"},
                                                {"lone.txt", "lone"}}))
      << "no empty folder is recorded";
}

TEST_F(FolderPackTest, WithoutFiltersTheArchiveIsTheSegmentHeaderTheHeaderAndTheRawSections) {
  // Without codecs every block of the header stream is stored as it is.
  plugins::CurrentCompressionCodecs() = plugins::CompressionCodecs{};
  scratch_.Put("src/empty.bin", "");
  scratch_.Put("src/Base.Q7B", "the structure");
  // The codes are set on this file alone, so its entry must carry them while the entry of
  // empty.bin keeps the defaults of HandEntry.
  ASSERT_EQ(FSSetFinderInfo(FSRef{scratch_.Posix("src/Base.Q7B")}, 'Q7BS', 'Q7Q7', 0), noErr);

  // The writer draws the set's identifier from this same generator. Seeding, drawing once and
  // seeding again with the same number tells the test which identifier the writer will get,
  // provided nothing else draws in between.
  randSeed = 4242;
  const SInt32 setIdentifier = VSystem::RandomInRange(INT_MIN, INT_MAX);
  randSeed = 4242;
  VFileFolderStream pack;
  pack.SetCompression(VFileFolderStream::kCompressionNone);
  ASSERT_EQ(pack.SetArchiveFile(scratch_.Colon("Set.QBK")), 0);
  ASSERT_EQ(pack.AddNamedFile(new VFile(scratch_.Colon("src/Base.Q7B")), nullptr, "StructFile"), 0);
  ASSERT_EQ(pack.AddFile(scratch_.Colon("src/empty.bin")), 0);
  ASSERT_EQ(pack.Write(), 0);

  HandEntry structure{"./Base.Q7B::StructFile::", "the structure", 'Q7Q7', 'Q7BS'};
  HandEntry empty{"./empty.bin", ""};
  // The whole file is compared, so any change in field order, width or byte order shows here, even
  // one that the reader would follow.
  EXPECT_EQ(scratch_.Get("Set.QBK"), HandArchive({structure, empty}, setIdentifier))
      << "an empty data fork still gets its 'File' tag";
}

TEST_F(FolderPackTest, WithEveryFilterTheSegmentsHoldTheFiltersRecordsAsLaidOut) {
  // Setting 3, N = 8, F = 16 and a limit of 64 KB, no codec installed: the
  // header stream stored, the data stream in stored compress blocks, in
  // secured records of groups of eight, interlaced over groups of 49 slots.
  plugins::CurrentCompressionCodecs() = plugins::CompressionCodecs{};
  scratch_.Put("src/a.txt", PackBytes(5000, 11));
  scratch_.Put("src/b.bin", PackBytes(3000, 12));
  // As in the test above, the seed is set twice so that the identifier of both segments is known
  // beforehand.
  randSeed = 977;
  const SInt32 setIdentifier = VSystem::RandomInRange(INT_MIN, INT_MAX);
  randSeed = 977;
  VFileFolderStream pack;
  pack.SetCompression(VFileFolderStream::kCompressionStored);
  pack.SetRedundancy(8);
  pack.SetInterlacing(16);
  pack.SetSegmentSize(65536);
  ASSERT_EQ(pack.SetArchiveFile(scratch_.Colon("arc/Set.QBK")), 0);
  ASSERT_EQ(pack.AddFile(scratch_.Colon("src/a.txt")), 0);
  ASSERT_EQ(pack.AddFile(scratch_.Colon("src/b.bin")), 0);
  ASSERT_EQ(pack.Write(), 0);

  const std::vector<HandEntry> entries = {{"./a.txt", PackBytes(5000, 11)},
                                          {"./b.bin", PackBytes(3000, 12)}};
  // The calls nest in the order the bytes pass through the chain: the data stream is cut into
  // stored blocks, those are grouped by eight for redundancy, and the result is interlaced with
  // factor 16.
  const std::string data = archive::test::HandInterlacing(
      archive::test::HandRedundancy(
          archive::test::HandStoredBlocks(archive::test::HandDataStream(entries)), 8),
      16);
  // The header is in stored blocks but has neither redundancy nor interlacing, because its stream
  // sits directly on the cutter. Its flag is 1, since the stored setting counts as compression.
  const std::string stream =
      archive::test::HandStoredBlocks(archive::test::HandHeader(entries, 1, 8, 16)) + data;
  const std::vector<std::string> files = archive::test::HandSegments(stream, 65536, setIdentifier);
  // The files hold just 8,000 bytes, but the filters' records make the stream outgrow one segment
  // of 64 KB, so the cut between segments is tested too.
  ASSERT_EQ(files.size(), 2u);
  // The comparison sits inside EXPECT_TRUE so that a failure prints this short text and not tens
  // of kilobytes of binary data.
  EXPECT_TRUE(scratch_.Get("arc/Set.part001.QBK") == files[0]) << "segment 1 differs";
  EXPECT_TRUE(scratch_.Get("arc/Set.part002.QBK") == files[1]) << "segment 2 differs";
  // Once a second segment is needed the first takes a numbered name, and the plain name must not
  // stay behind.
  EXPECT_FALSE(scratch_.Exists("arc/Set.QBK"));
  std::string first;
  pack.GetFirstSegmentPath(&first);
  EXPECT_EQ(first, scratch_.Colon("arc/Set.part001.QBK"));
}

TEST_F(FolderPackTest, AHeaderEndingOnABlockBoundaryIsReadThroughItsEmptyLastBlock) {
  // 8-bit names (25 header bytes and one a character) make the header's
  // length anything: here exactly one full block, so the header stream ends
  // with an empty block before the data.
  std::vector<HandEntry> entries;
  size_t length = archive::test::HandHeader({}).size();
  for (int i = 0; length < 32768; ++i) {
    // A name of 139 characters makes an entry of 164 bytes. Starting from 21 bytes, 199 such
    // entries leave 111, so the last name gets 86 characters and the header ends at 32,768. With
    // another length than 139 the rest could fall below 25, and this unsigned subtraction would
    // wrap.
    const size_t fill = std::min<size_t>(139, 32768 - length - 25);
    std::string name = "./f" + std::to_string(i) + "_";
    name.append(fill - name.size(), 'x');
    // The number in each name keeps the names apart, and the number in the contents shows whether
    // data and names still belong together after the boundary.
    entries.push_back({name, "data " + std::to_string(i), 0, 0, true});
    length += 25 + fill;
  }
  // The test means something just at this exact length, so the length is confirmed before the
  // archive is used.
  ASSERT_EQ(archive::test::HandHeader(entries).size(), 32768u);
  scratch_.Put("Hand.QBK", HandArchive(entries));
  EXPECT_EQ(PackRun(scratch_, scratch_.Colon("Hand.QBK"), "out"), 0);
  // The entry name starts with "./", which is no part of the unpacked path, hence the cut of two
  // characters. With 200 entries the last one holds "data 199".
  EXPECT_EQ(scratch_.Get("out/" + entries.back().name.substr(2)),
            "data " + std::to_string(entries.size() - 1));
  EXPECT_EQ(scratch_.Tree("out").size(), entries.size());
}

// Packs the folder "tree/Top" with s, unpacks it and compares.
void PackRoundTrip(const PackFolder& scratch, const PackSettings& s,
                   const std::map<std::string, std::string>& expected) {
  SCOPED_TRACE(PackSettingsText(s));
  ASSERT_EQ(PackWrite(scratch, s, "tree/Top", "arc/Set.QBK"), 0);
  // A limit does not imply a cut: a small archive fits in one segment and keeps its plain name.
  // The file that exists decides which one is opened.
  const bool cut = s.limit != 0 && scratch.Exists("arc/Set.part001.QBK");
  ASSERT_EQ(PackRun(scratch, scratch.Colon(cut ? "arc/Set.part001.QBK" : "arc/Set.QBK"), "arc/out"),
            0);
  EXPECT_TRUE(scratch.Tree("arc/out") == expected) << "the unpacked folder differs";
  // The archive and the unpacked folder both lie under "arc", so this one call gives the next
  // configuration a clean start.
  std::filesystem::remove_all(scratch.Posix("arc"));
}

// Every configuration, one compression setting per case: N of 0, 8, 16 and
// 32, F of 0, 16, 32 and 64, no limit or a 64 KB one; then a file of 3 MB
// through every filter at once.
class FolderPackConfigurationTest : public ::testing::TestWithParam<SInt32> {
 protected:
  PackFolder scratch_;
  archive::test::ServerCodecs codecs_;
};

TEST_P(FolderPackConfigurationTest, EveryConfigurationRoundTripsAFolder) {
  // This fixture has no SetUp of its own, so the scratch folder is checked here.
  ASSERT_TRUE(scratch_.Made());
  const SInt32 compression = GetParam();
  scratch_.Put("tree/Top/a.txt", PackBytes(5000, 1));
  scratch_.Put("tree/Top/empty.bin", "");
  // The files differ in depth and size, and one is empty, so nested folders and an entry without
  // bytes pass through every configuration.
  scratch_.Put("tree/Top/Sub/Deeper/random.bin", PackBytes(30000, 2));
  scratch_.Put("tree/Top/Sub/c.txt", PackBytes(20000, 3));
  scratch_.MakeFolder("tree/Top/Sub/Nothing");
  std::map<std::string, std::string> expected = scratch_.Tree("tree");
  expected.erase("Top/Sub/Nothing");  // empty folders are not recorded
  // Four values of N, four of F and two limits make 32 round trips for each compression setting,
  // 128 over the four cases.
  for (const SInt32 n : {0, 8, 16, 32})
    for (const SInt32 f : {0, 16, 32, 64})
      for (const SInt32 limit : {0, 65536})
        PackRoundTrip(scratch_, PackSettings{compression, n, f, limit}, expected);

  // The file has 3,145,728 bytes, 48 times 65,536. Where no codec shrinks it, the archive
  // therefore takes more than 48 segments, far more than the small files above need.
  scratch_.Put("tree/Top/Sub/big.bin", PackBytes(3 * 1024 * 1024, 4));
  expected = scratch_.Tree("tree");
  expected.erase("Top/Sub/Nothing");
  PackRoundTrip(scratch_, PackSettings{compression, 32, 64, 65536}, expected);
}

// The values are the writer's settings none, fast, compact and stored. Each becomes a test of its
// own, so a failure names the setting.
INSTANTIATE_TEST_SUITE_P(Settings, FolderPackConfigurationTest, ::testing::Values(0, 1, 2, 3));

TEST_F(FolderPackTest, AnArchiveWrittenLittleEndianReadsBackTheSame) {
  scratch_.Put("tree/Top/a.txt", PackBytes(100000, 4));
  scratch_.Put("tree/Top/b.txt", "b");
  // The three rounds cover every filter with cut segments, stored blocks in one file, and a data
  // stream without any filter.
  for (const PackSettings& s :
       {PackSettings{1, 8, 16, 65536}, PackSettings{3, 0, 0, 0}, PackSettings{0, 0, 0, 0}}) {
    SCOPED_TRACE(PackSettingsText(s));
    std::filesystem::remove_all(scratch_.Posix("le"));
    VFileFolderStream pack;
    pack.SetCompression(s.compression);
    pack.SetRedundancy(s.n);
    pack.SetInterlacing(s.f);
    pack.SetSegmentSize(s.limit);
    pack.SetStreamByteOrder(VStream::kLittleEndian);
    ASSERT_EQ(pack.SetArchiveFile(scratch_.Colon("le/Set.QBK")), 0);
    ASSERT_EQ(pack.AddFolder(scratch_.Colon("tree/Top")), 0);
    ASSERT_EQ(pack.Write(), 0);
    std::string first;
    pack.GetFirstSegmentPath(&first);
    const std::string bytes = scratch_.Get(s.limit ? "le/Set.part001.QBK" : "le/Set.QBK");
    // A big-endian segment starts with the tag 'VFSC'. Written little-endian, the same integer
    // comes out byte by byte in reverse.
    EXPECT_EQ(bytes.substr(0, 4), "CSFV");
    // Tag, identifier and segment number take 4 bytes each, so the first block of the header
    // stream starts at offset 12, with its own tag reversed as well.
    EXPECT_EQ(bytes.substr(12, 4), "pmoC") << "the header stream's first block";
    // The reader is not told the byte order: PackRun makes no setting for it, so it has to find
    // out from the archive.
    ASSERT_EQ(PackRun(scratch_, first, "le/out"), 0);
    EXPECT_EQ(scratch_.Get("le/out/Top/a.txt"), PackBytes(100000, 4));
    EXPECT_EQ(scratch_.Get("le/out/Top/b.txt"), "b");
  }
}

TEST_F(FolderPackTest, AFileOfTwoGigabytesOrMoreEndsTheWriteWithItsPath) {
  const std::string big = scratch_.Posix("src/big.bin");
  scratch_.Put("src/big.bin", "");
  // The size is 2,147,483,648 bytes, one more than an entry can hold. Extending an empty file this
  // way takes next to no disk space.
  ASSERT_EQ(truncate(big.c_str(), off_t(1) << 31), 0);  // sparse
  VFileFolderStream pack;
  ASSERT_EQ(pack.SetArchiveFile(scratch_.Colon("Set.QBK")), 0);
  ASSERT_EQ(pack.AddFile(scratch_.Colon("src/big.bin")), 0);
  // The size is refused when the fork is about to be read, so the error comes from Write and
  // AddFile still answers 0.
  EXPECT_EQ(pack.Write(), -1);
  ASSERT_NE(pack.GetErrorStack().GetLast(), nullptr);
  EXPECT_EQ(pack.GetErrorStack().GetLast()->Message(),
            "The file size exceeds the limit allowed and cannot be saved.");
  EXPECT_EQ(pack.GetErrorStack().GetLast()->Path(), scratch_.Colon("src/big.bin"));
}

TEST_F(FolderPackTest, AFileItsOwnerHoldsOpenIsReadWholeAndGivenBackWhereItWas) {
  const std::string contents = PackBytes(200000, 5);
  scratch_.Put("db/Base.Q7D", contents);
  FSRef ref{scratch_.Posix("db/Base.Q7D")};
  SInt16 fork = 0;
  ASSERT_EQ(FSOpenFork(ref, fsRdWrPerm, &fork), noErr);
  // Any place other than the start or the end would do; it has to differ from where a full read
  // begins and stops.
  ASSERT_EQ(SetFPos(fork, fsFromStart, 1234), noErr);
  {
    // The inner block destroys the writer before the fork is looked at again. Neither the write
    // nor the deletion of its file objects may close a fork that belongs to someone else.
    VFileFolderStream pack;
    ASSERT_EQ(pack.SetArchiveFile(scratch_.Colon("Set.QBK")), 0);
    auto* held = new VFile(scratch_.Colon("db/Base.Q7D"));
    // The object now counts as open, so the writer reads through the owner's fork and does not
    // open the file itself. The 200,000 bytes take four reads, and the place must be right after
    // all of them.
    held->AttachOpenFork(fork);
    ASSERT_EQ(pack.AddNamedFile(held, nullptr, "DataSeg"), 0);
    ASSERT_EQ(pack.Write(), 0);
  }
  SInt32 position = 0;
  ASSERT_EQ(GetFPos(fork, &position), noErr) << "the owner's fork stays open";
  EXPECT_EQ(position, 1234);
  char byte = 0;
  SInt32 count = 1;
  // Reading a byte proves that the fork still works and that the reported place is the real one.
  EXPECT_EQ(FSRead(fork, &count, &byte), noErr);
  EXPECT_EQ(byte, contents[1234]);
  ASSERT_EQ(FSCloseFork(fork), noErr);
  ASSERT_EQ(PackRun(scratch_, scratch_.Colon("Set.QBK"), "out"), 0);
  EXPECT_EQ(scratch_.Get("out/Base.Q7D"), contents);
}

// An archive packed from a snapshot is, byte for byte, the archive a Write
// at the snapshot's moment makes, in every filter setting, whatever the
// files' owners do after it: a held data file grown and rewritten, a listed
// file changed, another deleted.
TEST_F(FolderPackTest, AnArchiveOfASnapshotIsTheArchiveOfItsMoment) {
  for (const PackSettings& s : {PackSettings{3, 0, 0, 0}, PackSettings{0, 0, 0, 65536},
                                PackSettings{1, 8, 16, 65536}, PackSettings{2, 0, 0, 0}}) {
    SCOPED_TRACE(PackSettingsText(s));
    // Each round changes and deletes files, so every folder is removed and built anew for the next
    // setting.
    std::filesystem::remove_all(scratch_.Posix("db"));
    std::filesystem::remove_all(scratch_.Posix("now"));
    std::filesystem::remove_all(scratch_.Posix("later"));
    scratch_.Put("db/Base.Q7D", PackBytes(300000, 31));
    scratch_.Put("db/Preferences/a.txt", PackBytes(5000, 32));
    scratch_.Put("db/Preferences/b.txt", PackBytes(70000, 33));
    FSRef ref{scratch_.Posix("db/Base.Q7D")};
    SInt16 fork = 0;
    ASSERT_EQ(FSOpenFork(ref, fsRdWrPerm, &fork), noErr);
    // Both writers are prepared by the same steps, so any difference between their archives comes
    // from the snapshot. The fork is shared: each writer gets its own file object attached to it.
    const auto pack = [&](VFileFolderStream* writer, const std::string& archive) {
      writer->SetCompression(s.compression);
      writer->SetRedundancy(s.n);
      writer->SetInterlacing(s.f);
      writer->SetSegmentSize(s.limit);
      writer->SetBasePath(scratch_.Colon("db"));
      ASSERT_EQ(writer->SetArchiveFile(scratch_.Colon(archive)), 0);
      auto* held = new VFile(scratch_.Colon("db/Base.Q7D"));
      held->AttachOpenFork(fork);
      ASSERT_EQ(writer->AddNamedFile(held, nullptr, "Data-   1"), 0);
      ASSERT_EQ(writer->AddFolder(scratch_.Colon("db/Preferences")), 0);
    };
    {
      // The first writer is destroyed before the second is prepared, and it lets go of the shared
      // fork without closing it.
      VFileFolderStream now;
      // An ASSERT inside the lambda leaves just the lambda. This wrapper carries the failure on,
      // so the test does not go on with a writer that is half set up.
      ASSERT_NO_FATAL_FAILURE(pack(&now, "now/Set.QBK"));
      ASSERT_EQ(now.Write(), 0);
    }
    VFileFolderStream later;
    ASSERT_NO_FATAL_FAILURE(pack(&later, "later/Set.QBK"));
    ASSERT_EQ(later.TakeSnapshot(scratch_.Colon("snapshot")), 0);
    SInt32 got = 0;
    const std::string grown = PackBytes(100000, 34);
    // Writing 100,000 bytes at 250,000 replaces the last 50,000 of the file and makes it 350,000
    // long, so both changed contents and a changed size would show in the archive.
    ASSERT_EQ(FSWriteFork(fork, fsFromStart, 250000, SInt32(grown.size()), grown.data(), &got),
              noErr);
    scratch_.Put("db/Preferences/a.txt", "changed after the snapshot");
    // With b.txt gone, the write can succeed just by reading the copy in the snapshot folder.
    std::filesystem::remove(scratch_.Posix("db/Preferences/b.txt"));
    ASSERT_EQ(later.Write(), 0);
    // Every segment starts with the set's identifier, drawn at random for
    // each archive: all else is the same.
    const auto withoutIdentifier = [&](const std::string& folder) {
      std::map<std::string, std::string> tree = scratch_.Tree(folder);
      for (auto& [name, bytes] : tree)
        if (bytes.size() >= 8) bytes.replace(4, 4, 4, '\0');
      return tree;
    };
    // The maps hold names and contents, so the number of segments and their names have to agree as
    // well.
    EXPECT_EQ(withoutIdentifier("later"), withoutIdentifier("now"));
    ASSERT_EQ(FSCloseFork(fork), noErr);
    // The writer leaves its copies in place, so deleting them is up to the caller, here the test.
    std::filesystem::remove_all(scratch_.Posix("snapshot"));
  }
}

// A snapshot that cannot be made says which file and leaves nothing to pack.
TEST_F(FolderPackTest, ASnapshotThatCannotBeMadeNamesTheFile) {
  scratch_.Put("db/Base.Q7D", PackBytes(300000, 35));
  VFileFolderStream pack;
  ASSERT_EQ(pack.SetArchiveFile(scratch_.Colon("Set.QBK")), 0);
  ASSERT_EQ(pack.AddFile(scratch_.Colon("db/Base.Q7D")), 0);
  // The file has 300,000 bytes, so the disk fills up in the middle of the copy, after the folder
  // was made and the entry listed.
  platform::sim::DiskFullAfterBytes(1000);
  EXPECT_NE(pack.TakeSnapshot(scratch_.Colon("snapshot")), 0);
  // The hook is reset before the checks, since a failed ASSERT would leave the test with the disk
  // still full for whatever runs next.
  platform::sim::ResetFileHooks();
  ASSERT_NE(pack.GetErrorStack().GetLast(), nullptr);
  // The write to the copy failed, yet the path reported is that of the file being copied, the one
  // a user knows.
  EXPECT_EQ(pack.GetErrorStack().GetLast()->Path(), scratch_.Colon("db/Base.Q7D"));
}

TEST_F(FolderPackTest, AWrittenArchiveAndAnUnpackedFolderSurviveAPowerCut) {
  scratch_.Put("tree/Top/a.txt", PackBytes(150000, 21));
  scratch_.Put("tree/Top/Sub/b.txt", PackBytes(1000, 22));
  const std::map<std::string, std::string> expected = scratch_.Tree("tree");
  for (const UInt32 seed : {1u, 2u, 3u}) {
    SCOPED_TRACE(seed);
    std::filesystem::remove_all(scratch_.Posix("arc"));
    // Tracking starts before the write, so that whatever the writer did not make durable can be
    // lost at the cut.
    platform::sim::TrackUnsyncedChanges(true);
    // The limit makes the archive take several segments. Its first file is therefore renamed, and
    // that new name has to survive the cut along with the contents.
    ASSERT_EQ(PackWrite(scratch_, PackSettings{3, 8, 0, 65536}, "tree/Top", "arc/Set.QBK"), 0);
    // The cut comes right after Write has answered 0, the moment from which the archive has to be
    // durable.
    platform::sim::SimulatePowerLoss(seed);
    ASSERT_EQ(PackRun(scratch_, scratch_.Colon("arc/Set.part001.QBK"), "arc/out"), 0)
        << "the archive is whole after the cut";
    // The second cut does the same for the unpacked files, with a seed of its own (11, 12 and 13
    // over the three rounds).
    platform::sim::SimulatePowerLoss(seed + 10);
    EXPECT_TRUE(scratch_.Tree("arc/out") == expected) << "the unpacked files are whole";
    // Tracking is switched off so that the clean-up at the start of the next round is not recorded
    // as a change that could be lost.
    platform::sim::TrackUnsyncedChanges(false);
  }
}

// One case is a direction and the phase at which the callback asks to stop. Its address travels
// through the refCon to PackCancelAt.
struct PackCancelCase {
  bool unpacking;
  SInt16 phase;
};

void PackCancelAt(SInt16 phase, UInt32, UInt32, UInt32, UInt32, UInt8* cancel, void* refCon) {
  if (phase == static_cast<const PackCancelCase*>(refCon)->phase) *cancel = 1;
}

TEST_F(FolderPackTest, ACancelAtAnyPhaseGives218AndLeavesTheDestinationAsItWas) {
  scratch_.Put("tree/Top/a.txt", PackBytes(150000, 6));
  scratch_.Put("tree/Top/b.txt", "new b");
  // The unpacking cases share this archive. It lies outside "dest", which is removed in every
  // round.
  ASSERT_EQ(PackWrite(scratch_, PackSettings{1, 0, 0, 0}, "tree/Top", "Set.QBK"), 0);
  const std::vector<PackCancelCase> cases = {{false, 0}, {false, 1}, {false, 2},
                                             {true, 0},  {true, 1},  {true, 2}};
  for (const PackCancelCase& c : cases) {
    SCOPED_TRACE((c.unpacking ? "unpacking, phase " : "writing, phase ") + std::to_string(c.phase));
    std::filesystem::remove_all(scratch_.Posix("dest"));
    // The destination has an older b.txt and no a.txt. A cancelled unpacking may therefore neither
    // replace a file nor add one, and the check at the end of the round sees both.
    scratch_.Put("dest/Top/b.txt", "old b");
    if (c.unpacking) {
      VFileFolderUnStream unpack;
      unpack.SetSourceFile(scratch_.Colon("Set.QBK"));
      unpack.SetProgressCallback(&PackCancelAt, const_cast<PackCancelCase*>(&c));
      std::string destination = scratch_.Colon("dest");
      ASSERT_EQ(unpack.SetDestinationFolder(&destination), 0);
      EXPECT_EQ(unpack.Run(), 218);
    } else {
      VFileFolderStream pack;
      // The callback takes a plain void*, hence the const_cast; PackCancelAt just reads the case.
      pack.SetProgressCallback(&PackCancelAt, const_cast<PackCancelCase*>(&c));
      ASSERT_EQ(pack.SetArchiveFile(scratch_.Colon("dest/Other.QBK")), 0);
      ASSERT_EQ(pack.AddFolder(scratch_.Colon("tree/Top")), 0);
      EXPECT_EQ(pack.Write(), 218);
      // Phase 0 is reported before the writer makes its cutter, so no file may exist. At the later
      // phases the archive has been started or even finished, and it stays on disk after the 218.
      EXPECT_EQ(scratch_.Exists("dest/Other.QBK"), c.phase != 0)
          << "a cancel at the start creates nothing";
      // Removing what a cancelled write leaves is the caller's part. It is done here so that the
      // check below serves both directions.
      std::filesystem::remove(scratch_.Posix("dest/Other.QBK"));
    }
    EXPECT_EQ(scratch_.Tree("dest"),
              (std::map<std::string, std::string>{{"Top", "<folder>"}, {"Top/b.txt", "old b"}}));
  }
}

// Counts the bytes the progress callback reports.
void PackCountProgress(SInt16 phase, UInt32 doneHigh, UInt32 doneLow, UInt32 totalHigh,
                       UInt32 totalLow, UInt8*, void* refCon) {
  auto* seen = static_cast<std::vector<SInt64>*>(refCon);
  // Values are recorded at the end phase alone, so the list holds one pair, bytes done and then
  // the total, for each run that reached its end.
  if (phase == kArchiveProgressEnd) {
    // The callback gets each 64-bit count as two halves. The high half is widened before the
    // shift, because shifting a 32-bit value by 32 is undefined.
    seen->push_back(SInt64(UInt64(doneHigh) << 32 | doneLow));
    seen->push_back(SInt64(UInt64(totalHigh) << 32 | totalLow));
  }
}

TEST_F(FolderPackTest, ACheckReadsEveryByteAndWritesNothing) {
  scratch_.Put("tree/Top/a.txt", PackBytes(90000, 7));
  scratch_.Put("tree/Top/b.txt", "b");
  ASSERT_EQ(PackWrite(scratch_, PackSettings{3, 8, 16, 65536}, "tree/Top", "arc/Set.QBK"), 0);
  // The whole scratch folder is recorded, archive included, so a file the check wrote or changed
  // anywhere in it would show.
  const std::map<std::string, std::string> before = scratch_.Tree("");
  VFileFolderUnStream check;
  check.SetSourceFile(scratch_.Colon("arc/Set.part001.QBK"));
  std::vector<SInt64> seen;
  check.SetProgressCallback(&PackCountProgress, &seen);
  ASSERT_EQ(check.Run(), 0);
  // The two files have 90,000 and 1 bytes. Equal numbers show that the check read all it
  // announced, and a single pair shows that the end was reported once.
  EXPECT_EQ(seen, (std::vector<SInt64>{90001, 90001}));
  EXPECT_EQ(scratch_.Tree(""), before);
  EXPECT_EQ(check.GetEntryNames().size(), 2u);
  // No destination was set, so the paths stay relative and begin with the packed folder's own
  // name.
  EXPECT_EQ(check.GetDestinationPaths()[0].substr(0, 4), "Top:") << "the path as it spells";
}

TEST_F(FolderPackTest, AnUnknownCompressionSettingIsRefusedBeforeAnythingIsCreated) {
  scratch_.Put("tree/a.txt", "a");
  // The valid settings run from 0 to 3, so -1 and 4 are the nearest values outside on either side.
  for (const SInt32 setting : {-1, 4, 100}) {
    VFileFolderStream pack;
    pack.SetCompression(setting);
    ASSERT_EQ(pack.SetArchiveFile(scratch_.Colon("Set.QBK")), 0);
    ASSERT_EQ(pack.AddFolder(scratch_.Colon("tree")), 0);
    // The setter and AddFolder accept everything; the refusal comes from Write, before it makes
    // the cutter.
    EXPECT_EQ(pack.Write(), paramErr);
    EXPECT_FALSE(scratch_.Exists("Set.QBK"));
  }
}

TEST_F(FolderPackTest, UnsafeNamesAreRefusedBeforeAnythingIsWritten) {
  // Between them the names step out of the destination or back within it, have an empty component,
  // lack the leading "./", contain a colon, start at the root, or name nothing after "./".
  const std::vector<std::string> names = {"../x",  "./a/../b", "./a//b",           "x",
                                          "./a:b", "/etc/x",   "./Folder/../../x", "./"};
  for (const std::string& bad : names) {
    SCOPED_TRACE(bad);
    std::filesystem::remove_all(scratch_.Posix("dest"));
    scratch_.Put("dest/keep.txt", "kept");
    // The first entry is sound on purpose. It must not appear in the destination either, so the
    // names have to be checked before any file is written.
    scratch_.Put("Hand.QBK", HandArchive({{"./fine.txt", "fine"}, {bad, "evil"}}));
    VFileFolderUnStream unpack;
    unpack.SetSourceFile(scratch_.Colon("Hand.QBK"));
    std::string destination = scratch_.Colon("dest");
    ASSERT_EQ(unpack.SetDestinationFolder(&destination), 0);
    EXPECT_EQ(unpack.Run(), 220);
    EXPECT_TRUE(unpack.GetEntryNames().empty());
    ASSERT_NE(unpack.GetErrorStack().GetLast(), nullptr);
    // The message has to quote the refused name, so that it can be found in an archive of many
    // entries.
    EXPECT_NE(unpack.GetErrorStack().GetLast()->Message().find(bad), std::string::npos);
    EXPECT_EQ(scratch_.Tree("dest"), (std::map<std::string, std::string>{{"keep.txt", "kept"}}));
  }
  // From "dest", both "../x" and "./Folder/../../x" would land here. The loop removes just "dest",
  // so a stray file from any round would still be found.
  EXPECT_FALSE(scratch_.Exists("x"));
  EXPECT_FALSE(scratch_.Exists("b"));
}

TEST_F(FolderPackTest, ADamagedArchiveLeavesTheDestinationAsItWas) {
  scratch_.Put("tree/Top/a.txt", PackBytes(50000, 8));
  scratch_.Put("tree/Top/b.txt", PackBytes(50000, 9));
  // Stored blocks carry digests, so a changed byte is noticed, and with N at 0 there is no
  // redundancy.
  ASSERT_EQ(PackWrite(scratch_, PackSettings{3, 0, 0, 0}, "tree/Top", "Set.QBK"), 0);
  std::string bytes = scratch_.Get("Set.QBK");
  // One flipped bit near the end lies in the file packed last, so the first file has been read
  // without fault by the time the damage is met.
  bytes[bytes.size() - 10] ^= 0x20;  // in the last file's bytes
  scratch_.Put("Set.QBK", bytes);
  scratch_.Put("dest/Top/a.txt", "old a");
  EXPECT_EQ(PackRun(scratch_, scratch_.Colon("Set.QBK"), "dest"), 220);
  EXPECT_EQ(scratch_.Tree("dest"),
            (std::map<std::string, std::string>{{"Top", "<folder>"}, {"Top/a.txt", "old a"}}))
      << "neither the sound first file nor a staging folder is left";

  // The same archive whole replaces what was there.
  ASSERT_EQ(PackWrite(scratch_, PackSettings{3, 0, 0, 0}, "tree/Top", "Set.QBK"), 0);
  // Here "old a" is replaced and b.txt is added, which shows that the refusal above came from the
  // damage and not from the files already there.
  EXPECT_EQ(PackRun(scratch_, scratch_.Colon("Set.QBK"), "dest"), 0);
  EXPECT_EQ(scratch_.Tree("dest"), scratch_.Tree("tree"));
}

// A skipped entry is read and checked but not written: damage in it still
// refuses the whole archive.
TEST_F(FolderPackTest, ASkippedEntryIsCheckedButNotWritten) {
  scratch_.Put("tree/Top/a.txt", PackBytes(50000, 8));
  scratch_.Put("tree/Top/b.txt", PackBytes(50000, 9));
  ASSERT_EQ(PackWrite(scratch_, PackSettings{3, 0, 0, 0}, "tree/Top", "Set.QBK"), 0);
  const std::string whole = scratch_.Get("Set.QBK");
  for (const bool damaged : {false, true}) {
    SCOPED_TRACE(damaged ? "damaged in the skipped entry" : "whole");
    std::string bytes = whole;
    if (damaged) bytes[bytes.size() - 10] ^= 0x20;  // in the last file's bytes
    scratch_.Put("Set.QBK", bytes);
    std::filesystem::remove_all(scratch_.Posix("dest"));
    VFileFolderUnStream unpack;
    unpack.SetSourceFile(scratch_.Colon("Set.QBK"));
    std::string destination = scratch_.Colon("dest");
    ASSERT_EQ(unpack.SetDestinationFolder(&destination), 0);
    // The entries become known when Open reads the header, so even index 0 is refused before that.
    EXPECT_EQ(unpack.SkipEntry(0), 201) << "before Open there is no entry";
    ASSERT_EQ(unpack.Open(), 0);
    ASSERT_EQ(unpack.GetEntryNames().size(), 2u);
    // The last entry of the archive is skipped: the damage lies in its bytes.
    EXPECT_EQ(unpack.SkipEntry(2), 220);
    ASSERT_EQ(unpack.SkipEntry(1), 0);
    // Which file is packed last depends on how the folder was listed. The name of the skipped
    // entry tells which of the two should be written.
    const std::string kept =
        unpack.GetEntryNames()[1].find("b.txt") != std::string::npos ? "a.txt" : "b.txt";
    if (damaged) {
      EXPECT_EQ(unpack.Unpack(), 220);
      // The kept entry comes first and has no damage, so an empty destination shows that nothing
      // was put in place before the whole archive had been checked.
      EXPECT_TRUE(scratch_.Tree("dest").empty()) << "the sound entry is not written either";
    } else {
      EXPECT_EQ(unpack.Unpack(), 0);
      const std::map<std::string, std::string> tree = scratch_.Tree("dest");
      // The two items are the folder "Top" and the kept file.
      ASSERT_EQ(tree.size(), 2u);
      EXPECT_TRUE(tree.at("Top/" + kept) == scratch_.Get("tree/Top/" + kept));
    }
  }
}

TEST_F(FolderPackTest, AResourceSectionIsReadAndDropped) {
  // The last number asks for a resource section of 5,000 bytes, so the archive is built by hand:
  // the writer makes no such section on this platform.
  HandEntry entry{"./a.txt", "data", 0, 0, false, 5000};
  scratch_.Put("Hand.QBK", HandArchive({entry, {"./b.txt", "b"}}));
  EXPECT_EQ(PackRun(scratch_, scratch_.Colon("Hand.QBK"), "out"), 0);
  // b.txt follows the section, so it comes out right just when the reader passes over exactly
  // those bytes.
  EXPECT_EQ(scratch_.Tree("out"),
            (std::map<std::string, std::string>{{"a.txt", "data"}, {"b.txt", "b"}}));
}

TEST_F(FolderPackTest, HeaderFieldsOutOfRangeAreRefused) {
  struct Case {
    const char* what;
    std::string archive;
  };
  const HandEntry fine{"./a.txt", "a"};
  // It builds a segment by hand: the tag, an identifier of 7 and segment number 1, then the given
  // header in well-formed blocks and the data of one file. The header field a case changes is thus
  // the one thing wrong with the archive.
  auto withHeader = [&](const std::string& header) {
    std::string a;
    archive::test::AppendBE32(&a, 'VFSC');
    archive::test::AppendBE32(&a, 7);
    archive::test::AppendBE32(&a, 1);
    return a + archive::test::HandStoredBlocks(header) + archive::test::HandDataStream({fine});
  };
  const std::vector<Case> cases = {
      {"another tag", withHeader("XFFS" + archive::test::HandHeader({fine}).substr(4))},
      {"version 3",
       [&] {
         std::string h = archive::test::HandHeader({fine});
         // The version fills bytes 4 to 7, big-endian, so byte 7 is its low byte and turns 2 into
         // 3.
         h[7] = 3;
         return withHeader(h);
       }()},
      {"a compression flag of 2", withHeader(archive::test::HandHeader({fine}, 2))},
      {"a negative redundancy", withHeader(archive::test::HandHeader({fine}, 0, -8))},
      {"an interlacing factor of a million",
       withHeader(archive::test::HandHeader({fine}, 0, 0, 1000000))},
      {"a name of 40,000 units",
       withHeader(archive::test::HandHeader({{std::string(40000, 'n'), ""}}))},
      {"an empty name", withHeader(archive::test::HandHeader({{"", ""}}))},
      {"a negative entry count",
       [&] {
         std::string h = archive::test::HandHeader({fine});
         // The entry count starts at byte 17, after fields of 4, 4, 1, 4 and 4 bytes. Setting its
         // top byte turns 1 into 0xFF000001, which is -16777215 as a signed number.
         h[17] = char(0xFF);
         return withHeader(h);
       }()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    scratch_.Put("Hand.QBK", c.archive);
    EXPECT_EQ(PackRun(scratch_, scratch_.Colon("Hand.QBK"), "out"), 220);
    // All cases unpack into the same folder, which is not cleared between them because none may
    // write there.
    EXPECT_FALSE(scratch_.Exists("out/a.txt"));
  }
  // A count the header cannot hold reads on past the header stream's last
  // block, into bytes that are no block, then past the segment's end: the
  // next segment is missing.
  std::string h = archive::test::HandHeader({fine});
  // Byte 20 is the low byte of the count: the header now announces 100 entries and holds one.
  h[20] = 100;
  scratch_.Put("Hand.QBK", withHeader(h));
  const SInt32 status = PackRun(scratch_, scratch_.Colon("Hand.QBK"), "out");
  // Which status comes back depends on where the reading breaks off, so three are accepted. What
  // matters is that it fails and writes no file.
  EXPECT_TRUE(status == 200 || status == 208 || status == 220) << status;
  EXPECT_FALSE(scratch_.Exists("out/a.txt"));
}

}  // namespace

namespace {

// A staging folder a killed unpacking left in the destination was never
// whole: the next unpacking there deletes it; folders of that form that
// the archive itself fills, and folders of other names, stay.
TEST_F(FolderPackTest, AStagingFolderAKilledUnpackingLeftGoesAtTheNextOne) {
  scratch_.Put("tree/Top/a.txt", PackBytes(30000, 11));
  // The packed folder itself has a name of the staging form, so the archive fills a folder that
  // the clean-up would otherwise take for a leftover.
  scratch_.Put("tree/.unpacking-2/b.txt", PackBytes(2000, 12));
  VFileFolderStream pack;
  ASSERT_EQ(pack.SetArchiveFile(scratch_.Colon("Set.QBK")), 0);
  ASSERT_EQ(pack.AddFolder(scratch_.Colon("tree/Top")), 0);
  ASSERT_EQ(pack.AddFolder(scratch_.Colon("tree/.unpacking-2")), 0);
  ASSERT_EQ(pack.Write(), 0);

  // The next five lines cover the cases: two numbered leftovers that must go, one numbered folder
  // the archive fills, one folder whose ending is no number, and a plain file with a staging name.
  scratch_.Put("dest/.unpacking-1/Top/a.txt", "the first bytes of a");
  scratch_.Put("dest/.unpacking-17/Top/a.txt", "");
  scratch_.Put("dest/.unpacking-2/mine.txt", "kept");
  scratch_.Put("dest/.unpacking-x/mine.txt", "kept");
  scratch_.Put("dest/.unpacking-3", "a file, not a staging folder");
  ASSERT_EQ(PackRun(scratch_, scratch_.Colon("Set.QBK"), "dest"), 0);

  // What the archive holds and what must stay are put together here. The whole map is compared, so
  // a remaining .unpacking-1 or .unpacking-17 fails the test.
  std::map<std::string, std::string> expected = scratch_.Tree("tree");
  // The archive brings b.txt into this folder, and mine.txt, which was there before, has to stay
  // beside it.
  expected[".unpacking-2/mine.txt"] = "kept";
  expected[".unpacking-x"] = "<folder>";
  expected[".unpacking-x/mine.txt"] = "kept";
  expected[".unpacking-3"] = "a file, not a staging folder";
  EXPECT_EQ(scratch_.Tree("dest"), expected);
}

// An archive whose writer stopped before its end (a backup killed while it
// wrote) reads as incomplete; one that lacks a whole segment someone did
// not copy does not. Both answer 208 and leave the destination empty.
TEST_F(FolderPackTest, AnArchiveCutShortIsIncompleteAndOneMissingAWholePartIsNot) {
  scratch_.Put("tree/Top/a.txt", PackBytes(60000, 21));
  scratch_.Put("tree/Top/b.txt", PackBytes(60000, 22));
  struct Case {
    const char* name;
    SInt32 limit;
    // Applied to the list of segment files (relative paths).
    std::function<void(const std::vector<std::string>&)> damage;
    bool incomplete;
  };
  const auto cutTo = [this](const std::string& file, double share) {
    const std::string bytes = scratch_.Get(file);
    // The front part is kept, as when a writer stops. For the uncut archive of a little over
    // 120,000 bytes a share of 0.0002 leaves 24: the 12-byte segment header and the first 12 bytes
    // of the header stream.
    scratch_.Put(file, bytes.substr(0, size_t(double(bytes.size()) * share)));
  };
  // With segments of 20,000 bytes the 120,000 bytes of data need at least seven files, so parts[2]
  // is a middle one and parts.back() the last.
  const Case cases[] = {
      {"one file cut in its data", 0, [&](auto& parts) { cutTo(parts[0], 0.5); }, true},
      {"one file cut in its header", 0, [&](auto& parts) { cutTo(parts[0], 0.0002); }, true},
      {"the last part cut", 20000, [&](auto& parts) { cutTo(parts.back(), 0.3); }, true},
      {"the last part missing", 20000,
       [&](auto& parts) { std::filesystem::remove(scratch_.Posix(parts.back())); }, false},
      {"a middle part missing", 20000,
       [&](auto& parts) { std::filesystem::remove(scratch_.Posix(parts[2])); }, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::filesystem::remove_all(scratch_.Posix("out"));
    std::filesystem::create_directories(scratch_.Posix("out"));
    std::string first;
    ASSERT_EQ(
        PackWrite(scratch_, PackSettings{0, 0, 0, c.limit}, "tree/Top", "out/Set.QBK", &first), 0);
    std::vector<std::string> parts;
    for (const auto& entry : std::filesystem::directory_iterator(scratch_.Posix("out")))
      parts.push_back("out/" + entry.path().filename().string());
    // The directory gives its files in no fixed order. The numbered names sort into segment order,
    // which the damage functions rely on.
    std::sort(parts.begin(), parts.end());
    // More than three parts are there exactly when a limit was set, which keeps parts[2] valid and
    // apart from the last part.
    ASSERT_EQ(parts.size() > 3, c.limit != 0);
    c.damage(parts);

    VFileFolderUnStream unpack;
    unpack.SetSourceFile(first.empty() ? scratch_.Colon("out/Set.QBK") : first);
    // The index of the case gives each its own destination, "dest-0" to "dest-4", so no case sees
    // what another left.
    std::string destination = scratch_.Colon("dest-" + std::to_string(&c - cases));
    ASSERT_EQ(unpack.SetDestinationFolder(&destination), 0);
    EXPECT_EQ(unpack.Run(), 208) << PackNewestError(unpack.GetErrorStack());
    // The status is the same for both kinds of damage, so IsIncomplete is what tells a caller
    // which one it has met.
    EXPECT_EQ(unpack.IsIncomplete(), c.incomplete) << PackNewestError(unpack.GetErrorStack());
    EXPECT_TRUE(scratch_.Tree("dest-" + std::to_string(&c - cases)).empty());
  }
}

}  // namespace
