/*
 * Exercises the conversions between colon paths, POSIX paths, folder ids and file specifications,
 * mostly against real files on disk. The disk tests share a fixture that builds the folder A/B
 * with a 12-byte file doc, then send a path through one form and back and compare both ends.
 * Others cover dates, character sets, letter case and paths too long for a Pascal string. Result
 * variables are often preloaded with a value no correct answer has, so that a failed call is seen
 * to have reset them.
 */
#include "framework/system/PathConversions.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>

#include "framework/core/FrameworkTestFixture.h"
#include "framework/core/VDate.h"
#include "framework/core/VHour.h"
#include "framework/core/VString.h"
#include "framework/system/FileTestFolder.h"
#include "framework/system/VFile.h"
#include "framework/system/VFolder.h"
#include "platform/Clock.h"

namespace {

// 1 January 2004 00:00:00 universal time.
constexpr SInt64 kNewYear2004 = 1072915200;

// The name is a Pascal string: byte 0 holds the length and the text starts at byte 1 with no
// terminator, so the bytes 3 'd' 'o' 'c' give "doc".
std::string SpecName(const FSSpec& spec) {
  return std::string(reinterpret_cast<const char*>(spec.name + 1), spec.name[0]);
}

class VolumesAndSpecs : public FileTestFolder {
 protected:
  // The tests depend on this exact layout: "twelve bytes" is 12 characters long, and the size
  // checks expect 12. The ids start afresh for each test.
  void SetUp() override {
    FileTestFolder::SetUp();
    platform::sim::ResetFileIDs();
    std::filesystem::create_directories(Posix("A/B"));
    WriteFile("A/B/doc", "twelve bytes");
  }
  // The folder id of a colon path, through VFolder.
  SInt32 DirID(const std::string& colonPath, SInt16* vRefNum = nullptr) {
    // A failure is only recorded by EXPECT, so the calling test goes on with whatever id came
    // back; the path in the message tells which lookup failed.
    VFolder folder(colonPath);
    SInt32 dirID = 0;
    EXPECT_EQ(folder.GetVolumeAndDirID(&dirID, vRefNum, false), kFileNoError) << colonPath;
    return dirID;
  }
  // The text must be at most 255 bytes, because the length goes into a single byte and Str255 has
  // room for no more behind it.
  static void PString(const std::string& text, Str255 out) {
    out[0] = UInt8(text.size());
    std::memcpy(out + 1, text.data(), text.size());
  }
};

TEST_F(VolumesAndSpecs, FoldersRoundTripThroughVolumeAndDirID) {
  SInt16 vRefNum = 0;
  const SInt32 b = DirID(Colon("A:B"), &vRefNum);
  const SInt32 a = DirID(Colon("A"));
  EXPECT_EQ(vRefNum, -1);

  Str255 name;
  PString("B", name);
  Str255 full;
  PString(Colon("A:B:"), full);
  Str255 partial;
  PString(":A:B", partial);
  // Four ways to name the same folder B: its own id with no name, its parent's id with the name
  // "B", a full path with both numbers zero, and a partial path with a leading colon, taken from
  // the folder whose id goes with it.
  struct Case {
    SInt16 vRefNum;
    SInt32 dirID;
    const unsigned char* name;
  } cases[] = {
      {vRefNum, b, nullptr}, {vRefNum, a, name}, {0, 0, full}, {0, DirID(colon_), partial}};
  for (const Case& c : cases) {
    VFolder folder(c.vRefNum, c.dirID, c.name);
    EXPECT_TRUE(folder.CheckExists()) << c.dirID;
    EXPECT_EQ(folder.GetPath(), Colon("A:B:")) << c.dirID;
    // Asking the rebuilt folder for its id closes the circle: each form must lead back to the id
    // first given out for A:B.
    SInt32 again = 0;
    EXPECT_EQ(folder.GetVolumeAndDirID(&again, nullptr, false), kFileNoError);
    EXPECT_EQ(again, b);
  }

  // A folder id nobody handed out designates nothing.
  VFolder unknown(vRefNum, 99999, nullptr);
  EXPECT_FALSE(unknown.CheckExists());
  EXPECT_EQ(unknown.GetStatus(), kPathMissing);
  // Starting from -5 shows that the failing call itself sets the id to 0.
  SInt32 none = -5;
  EXPECT_EQ(unknown.GetVolumeAndDirID(&none, nullptr, false), kFileNotFoundErr);
  EXPECT_EQ(none, 0);

  // Through a link: the folder it leads to, or -1 when it leads to a file.
  std::filesystem::create_directory_symlink(Posix("A/B"), Posix("link"));
  std::filesystem::create_symlink(Posix("A/B/doc"), Posix("filelink"));
  VFolder link(Colon("link"));
  SInt32 linked = 0;
  EXPECT_EQ(link.GetVolumeAndDirID(&linked, nullptr, true), kFileNoError);
  // The id is that of A:B, the target, and not one belonging to the link.
  EXPECT_EQ(linked, b);
  VFolder fileLink(Colon("filelink"));
  EXPECT_EQ(fileLink.GetVolumeAndDirID(&linked, nullptr, true), -1);
}

TEST_F(VolumesAndSpecs, FilesRoundTripThroughSpecifications) {
  const SInt32 b = DirID(Colon("A:B"));
  VFile doc(Colon("A:B:doc"));
  FSSpec spec;
  ASSERT_EQ(doc.GetFSSpec(&spec), noErr);
  EXPECT_EQ(spec.parID, b);
  EXPECT_EQ(SpecName(spec), "doc");
  EXPECT_EQ(doc.GetPlatformFile().GetVolumeRefNum(), -1);
  VFile same(spec);
  EXPECT_EQ(same.GetPath(), Colon("A:B:doc"));
  EXPECT_EQ(same.GetSize(), 12);

  // Two routes from a specification to a colon path, one direct and one by walking, must agree.
  std::string hfs, walked, posix;
  EXPECT_TRUE(FSSpecToHFSPath(spec, &hfs));
  EXPECT_EQ(FSSpecToHFSPathWalk(spec, &walked), noErr);
  EXPECT_EQ(hfs, Colon("A:B:doc"));
  EXPECT_EQ(walked, hfs);

  // A file that is not there yet: its specification names it in its folder,
  // and a file made from that specification can create it.
  FSSpec fresh;
  // fnfErr is the expected result here, yet the specification is filled in all the same and the
  // lines below use it.
  ASSERT_EQ(FSMakeFSSpec(-1, b, "fresh", &fresh), fnfErr);
  EXPECT_TRUE(FSSpecToPosixPath(fresh, &posix));
  EXPECT_EQ(posix, Posix("A/B/fresh"));
  EXPECT_EQ(FSSpecToHFSPathWalk(fresh, &walked), noErr);
  EXPECT_EQ(walked, Colon("A:B:fresh"));
  FSRef ref;
  // An FSRef can't be had for a file that doesn't exist, unlike a specification or a path.
  EXPECT_FALSE(FSSpecToFSRef(fresh, &ref));
  VFile made(fresh);
  EXPECT_EQ(made.GetPath(), Colon("A:B:fresh"));
  EXPECT_EQ(made.GetStatus(), kPathMissing);
  // Create leaves the file open, so the object can't be pointed at another file until Close. After
  // that, SetFSSpec switches it to doc, and its status follows.
  EXPECT_EQ(made.Create(false), kFileNoError);
  EXPECT_EQ(made.SetFSSpec(spec), kFileBusyErr);  // open
  EXPECT_EQ(made.Close(true), kFileNoError);
  EXPECT_TRUE(Exists("A/B/fresh"));
  EXPECT_EQ(made.SetFSSpec(spec), kFileNoError);
  EXPECT_EQ(made.GetPath(), Colon("A:B:doc"));
  EXPECT_EQ(made.GetStatus(), kPathPresent);

  // In a folder that is not there, there is nothing to name.
  VFile orphan(Colon("Nope:x"));
  EXPECT_EQ(orphan.GetFSSpec(&spec), fnfErr);
  // spec still held the id of A:B from the start of the test, so 0 shows that the failed call
  // cleared it.
  EXPECT_EQ(spec.parID, 0);
  EXPECT_EQ(orphan.GetPlatformFile().GetVolumeRefNum(), 0);
}

TEST_F(VolumesAndSpecs, RenamedFilesAndFoldersAreFoundAgain) {
  SInt16 vRefNum = 0;
  const SInt32 b = DirID(Colon("A:B"), &vRefNum);
  VFile doc(Colon("A:B:doc"));
  FSSpec before;
  ASSERT_EQ(doc.GetFSSpec(&before), noErr);
  ASSERT_EQ(doc.Rename("renamed"), kFileNoError);
  FSSpec after;
  ASSERT_EQ(doc.GetFSSpec(&after), noErr);
  EXPECT_EQ(after.parID, before.parID);
  EXPECT_EQ(SpecName(after), "renamed");
  // Rename carried doc along to the new name, but the specification taken earlier still says
  // "doc", which no longer exists in that folder.
  VFile old(before);
  EXPECT_EQ(old.GetStatus(), kPathMissing);

  // The folder renamed by someone else keeps its id.
  ASSERT_EQ(std::rename(Posix("A/B").c_str(), Posix("A/Bee").c_str()), 0);
  VFolder folder(vRefNum, b, nullptr);
  EXPECT_TRUE(folder.CheckExists());
  EXPECT_EQ(folder.GetPath(), Colon("A:Bee:"));
  // The specification holds the folder's id and not its path, so one taken before the folder was
  // renamed now resolves through A:Bee.
  VFile moved(after);
  EXPECT_EQ(moved.GetPath(), Colon("A:Bee:renamed"));
  EXPECT_EQ(moved.GetStatus(), kPathPresent);
}

TEST_F(VolumesAndSpecs, CatalogDatesAndTheEmptyResourceFork) {
  // Modified at 1 January 2004 00:00:00: the creation date is never later.
  const struct timeval times[2] = {{kNewYear2004, 0}, {kNewYear2004, 0}};
  ASSERT_EQ(utimes(Posix("A/B/doc").c_str(), times), 0);
  VFile doc(Colon("A:B:doc"));
  VDate date;
  // Any hour other than 0 will do: midnight is 0, so the check below proves that the hour was
  // written.
  VHour time(77);
  ASSERT_EQ(doc.GetModificationDate(&date, &time), kFileNoError);
  DateRecord d;
  date.GetDate(d);
  EXPECT_EQ(d, (DateRecord{1, 1, 2004}));
  EXPECT_EQ(time.GetLong(), 0);
  ASSERT_EQ(doc.GetCreationDate(&date, nullptr), kFileNoError);
  date.GetDate(d);
  EXPECT_EQ(d, (DateRecord{1, 1, 2004}));

  VFile missing(Colon("A:none"));
  // Both outputs hold real values again, so the empty date and zero hour show that a missing file
  // clears them.
  time.FromHour(77);
  EXPECT_EQ(missing.GetModificationDate(&date, &time), kFileNotFoundErr);
  date.GetDate(d);
  EXPECT_TRUE(d.IsEmpty());
  EXPECT_EQ(time.GetLong(), 0);

  // Local time moves the date and hour, not the instant.
  platform::ManualClock clock;
  clock.SetLocalOffsetSeconds(-3600);
  platform::SetClock(&clock);
  const LongDateTime universal = UTCDateTimeToDateAndHour(kNewYear2004, nullptr, nullptr, false);
  const LongDateTime local = UTCDateTimeToDateAndHour(kNewYear2004, &date, &time, true);
  // The clock is a local object installed globally, so it must be taken out before it goes out of
  // scope and before another test runs.
  platform::SetClock(nullptr);
  EXPECT_EQ(universal, kNewYear2004 + platform::kMacEpochOffset);
  EXPECT_EQ(local, universal - 3600);
  date.GetDate(d);
  EXPECT_EQ(d, (DateRecord{31, 12, 2003}));
  // One hour before midnight on 1 January 2004 is 23:00 on 31 December 2003, which is 82800
  // seconds into the day.
  EXPECT_EQ(time.GetLong(), 23 * 3600);

  EXPECT_EQ(doc.GetResourceForkSize(), 0);
  EXPECT_EQ(doc.GetSize(2), 12);
  // A missing file gives -1, which keeps it apart from a present file with an empty fork.
  EXPECT_EQ(missing.GetResourceForkSize(), -1);
}

// Converting out of UTF-8 takes the framework's international layer.
using PathTextSets = FrameworkTest;

TEST_F(PathTextSets, PathTextInEachCharacterSet) {
  const std::string path = "Disk:Caf\xC3\xA9:x";
  VPath p(path);
  char buffer[64];
  p.GetPathText(buffer, sizeof buffer, kCharSetUTF8);
  EXPECT_EQ(std::string(buffer), path);
  p.GetPathText(buffer, sizeof buffer, kCharSetMacRoman);
  EXPECT_EQ(std::string(buffer), "Disk:Caf\x8E:x");
  p.GetPathText(buffer, sizeof buffer, kCharSetWindowsLatin);
  EXPECT_EQ(std::string(buffer), "Disk:Caf\xE9:x");
  // Too small for the whole path, or not an 8-bit set: empty, never cut.
  p.GetPathText(buffer, 11, kCharSetMacRoman);
  // In Mac Roman the path is 11 bytes, as the accented letter takes one, and the closing zero
  // makes 12. A buffer of 11 therefore gets nothing and one of 12 gets everything.
  EXPECT_EQ(std::string(buffer), "");
  p.GetPathText(buffer, 12, kCharSetMacRoman);
  EXPECT_EQ(std::string(buffer), "Disk:Caf\x8E:x");
  p.GetPathText(buffer, sizeof buffer, kCharSetUTF16);
  EXPECT_EQ(std::string(buffer), "");
  // A character neither 8-bit set has.
  VPath cjk("Disk:\xE6\x97\xA5");
  cjk.GetPathText(buffer, sizeof buffer, kCharSetMacRoman);
  EXPECT_EQ(std::string(buffer), "");
  cjk.GetPathText(buffer, sizeof buffer, kCharSetUTF8);
  EXPECT_EQ(std::string(buffer), "Disk:\xE6\x97\xA5");
}

TEST_F(VolumesAndSpecs, FilesAreFoundWhateverTheCaseOfTheirName) {
  VFile doc(Colon("a:b:DOC"));
  EXPECT_EQ(doc.GetStatus(), kPathPresent);
  EXPECT_EQ(doc.Open(fsRdPerm), kFileNoError);
  char buffer[12];
  SInt32 size = sizeof buffer;
  EXPECT_EQ(doc.GetData(buffer, &size), kFileNoError);
  // GetData adds no terminator and the buffer is exactly the file's size, so the string is built
  // with an explicit length.
  EXPECT_EQ(std::string(buffer, 6), "twelve");
  EXPECT_EQ(doc.Close(true), kFileNoError);
  // A second spelling on the disk makes the name ambiguous: not found, and
  // not created either.
  WriteFile("A/B/Doc", "other");
  // This spelling matches neither doc nor Doc exactly, so no exact match can settle the choice.
  // The test needs a disk that keeps the two as separate files.
  VFile ambiguous(Colon("A:B:dOC"));
  EXPECT_EQ(ambiguous.GetStatus(), kPathMissing);
  EXPECT_EQ(ambiguous.Create(false), kFileNotFoundErr);
  EXPECT_FALSE(Exists("A/B/dOC"));
}

}  // namespace

namespace {

TEST_F(VolumesAndSpecs, FileNameTextIsTheFullPathOrNothing) {
  Str255 out;
  FSSpec spec;
  ASSERT_EQ(FSMakeFSSpec(0, 0, Colon("A:B:doc"), &spec), noErr);
  GetFileNameText(out, spec);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(out + 1), out[0]), Colon("A:B:doc"));

  // A path past 255 characters is not cut into one naming something else.
  std::string deep = "A/B";
  while (Colon(deep).size() <= 255) deep += "/" + std::string(30, 'd');
  // Each round added a slash and 30 letters, 31 characters, until the colon path passed 255, the
  // most a Str255 can hold.
  std::filesystem::create_directories(Posix(deep));
  FSSpec deepSpec;
  ASSERT_EQ(FSGetFSSpec(FSRef{Posix(deep)}, &deepSpec), noErr);
  // The 9 is a stale length; finding 0 afterwards shows that the output was emptied and not just
  // left alone.
  out[0] = 9;
  GetFileNameText(out, deepSpec);
  EXPECT_EQ(out[0], 0);

  // A specification of a folder id nobody handed out.
  FSSpec unknown;
  // Filled in by hand, with the one-letter name "x", since no lookup would hand out this folder
  // id.
  unknown.vRefNum = -1;
  unknown.parID = 999999;
  unknown.name[0] = 1;
  unknown.name[1] = 'x';
  out[0] = 9;
  GetFileNameText(out, unknown);
  EXPECT_EQ(out[0], 0);
}

}  // namespace
