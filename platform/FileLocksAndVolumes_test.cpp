// Locked files, settable catalog dates, the volume list and moves between
// folders.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/xattr.h>

#include <fstream>
#include <string>
#include <vector>

#include "platform/Files.h"
#include "platform/FilesTestSupport.h"

namespace {

// Each helper takes a name relative to the temp folder `dir_`, with '/' between folders. `Read`
// and `Exists` go to the disk with POSIX calls instead of the file layer, so they check its
// results independently.
class FileLocksTest : public TempFolderTest {
 protected:
  // The item need not exist: a name that matches nothing still makes a reference, which the fnfErr
  // and dirNFErr cases below rely on. The check is an EXPECT because a gtest ASSERT cannot be used
  // in a function that returns a value.
  FSRef Ref(const std::string& name) {
    FSRef ref;
    EXPECT_EQ(FSMakeRefFromColonPath(platform::ColonPathFromPosix(dir_ + "/" + name), &ref), noErr);
    return ref;
  }
  // The temporary stream is destroyed at the end of its statement, so the bytes are written and
  // the file closed before the reference is made.
  FSRef File(const std::string& name, const std::string& bytes) {
    std::ofstream(dir_ + "/" + name, std::ios::binary) << bytes;
    return Ref(name);
  }
  // A file that cannot be opened reads as an empty string, so comparing with non-empty text also
  // fails when the file is gone.
  std::string Read(const std::string& name) {
    std::ifstream in(dir_ + "/" + name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  // `lstat` wants the exact spelling and does not follow a link, so a case variant of the name
  // does not count as present.
  bool Exists(const std::string& name) {
    struct stat st;
    return lstat((dir_ + "/" + name).c_str(), &st) == 0;
  }
};

TEST_F(FileLocksTest, ALockedFileRefusesEveryChangeOfItsBytesOrName) {
  const FSRef locked = File("locked.txt", "keep");
  const FSRef other = File("other.txt", "new");
  ASSERT_EQ(FSSetFinderInfo(locked, 'TEXT', 'ttxt', 0), noErr);
  ASSERT_EQ(FSSetLocked(locked, true), noErr);

  SInt16 refNum = 0;
  // The six calls run in list order while the array is initialized, so all the attempts are over
  // before the first result is checked.
  struct Case {
    const char* what;
    OSErr err;
  } cases[] = {
      {"write", FSOpenFork(locked, fsWrPerm, &refNum)},
      {"read-write", FSOpenFork(locked, fsRdWrPerm, &refNum)},
      {"shared write", FSOpenFork(locked, fsRdWrShPerm, &refNum)},
      {"delete", FSDeleteObject(locked)},
      {"rename", FSRenameObject(locked, "renamed.txt", nullptr)},
      {"replace onto", FSReplaceObject(other, locked)},
  };
  for (const Case& c : cases) EXPECT_EQ(c.err, fLckdErr) << c.what;
  // An error code alone would not show that nothing happened: the bytes, the source of the refused
  // replace and the absent new name prove that no attempt took partial effect.
  EXPECT_EQ(Read("locked.txt"), "keep");
  EXPECT_TRUE(Exists("other.txt"));
  EXPECT_FALSE(Exists("renamed.txt"));

  // The current permission settles for reading, as on a protected file.
  ASSERT_EQ(FSOpenFork(locked, fsCurPerm, &refNum), noErr);
  SInt32 count = 1;
  // The open itself succeeds here, so the refusal comes from the write, and as wrPermErr instead
  // of fLckdErr.
  EXPECT_EQ(FSWrite(refNum, &count, "x"), wrPermErr);
  ASSERT_EQ(FSCloseFork(refNum), noErr);

  // Changing type and creator keeps the lock; the lock is read back.
  ASSERT_EQ(FSSetFinderInfo(locked, 'TEXT', 'abcd', kIsInvisible), noErr);
  FSCatalogInfo info;
  ASSERT_EQ(FSGetCatalogInfo(locked, &info), noErr);
  EXPECT_TRUE(info.locked);
  EXPECT_EQ(info.fileCreator, OSType('abcd'));
  EXPECT_EQ(info.finderFlags & kIsInvisible, kIsInvisible);
  EXPECT_EQ(FSDeleteObject(locked), fLckdErr);

  ASSERT_EQ(FSSetLocked(locked, false), noErr);
  ASSERT_EQ(FSGetCatalogInfo(locked, &info), noErr);
  EXPECT_FALSE(info.locked);
  EXPECT_EQ(info.fileType, OSType('TEXT'));
  // The same replace was refused above, so its success now shows that only the lock stood in its
  // way.
  EXPECT_EQ(FSReplaceObject(other, locked), noErr);
  EXPECT_EQ(Read("locked.txt"), "new");
}

TEST_F(FileLocksTest, CatalogDatesAreReadBackAndSurviveOtherChanges) {
  const FSRef ref = File("dated.txt", "x");
  const SInt64 created = 1'000'000'000;
  const SInt64 modified = 1'100'000'000;
  ASSERT_EQ(FSSetCatalogDates(ref, created, modified), noErr);
  // The dates are set first, so these three changes to the file's other information would expose
  // any that reset them.
  ASSERT_EQ(FSSetFinderInfo(ref, 'TEXT', 'ttxt', 0), noErr);
  ASSERT_EQ(FSSetLocked(ref, true), noErr);
  ASSERT_EQ(FSSetLocked(ref, false), noErr);
  FSCatalogInfo info;
  ASSERT_EQ(FSGetCatalogInfo(ref, &info), noErr);
  EXPECT_EQ(info.createDate, created);
  EXPECT_EQ(info.contentModDate, modified);
  EXPECT_EQ(info.fileType, OSType('TEXT'));

  // A creation moment later than the kernel's still wins: it is the kept one.
  ASSERT_EQ(FSSetCatalogDates(ref, modified + 50, modified), noErr);
  ASSERT_EQ(FSGetCatalogInfo(ref, &info), noErr);
  // The creation date is now 1,100,000,050, 50 past the modification date, and must come back as
  // given, not cut down to the earlier date.
  EXPECT_EQ(info.createDate, modified + 50);

  EXPECT_EQ(FSSetCatalogDates(Ref("missing.txt"), created, modified), fnfErr);
}

TEST_F(FileLocksTest, AnAttributeWrittenBeforeTheLockReadsAsUnlocked) {
  const FSRef ref = File("old.txt", "x");
  // Storing the attribute directly with `setxattr` bypasses the file layer, so the reading code
  // meets bytes that `FSSetFinderInfo` did not produce.
  const unsigned char old[12] = {'T', 'E', 'X', 'T', 't', 't', 'x', 't', 0x40, 0, 0, 0};
  if (setxattr(ref.posixPath.c_str(), "user.q7.FinderInfo", old, sizeof old, 0) != 0)
    GTEST_SKIP() << "no user attributes here";
  FSCatalogInfo info;
  ASSERT_EQ(FSGetCatalogInfo(ref, &info), noErr);
  EXPECT_FALSE(info.locked);
  EXPECT_EQ(info.fileType, OSType('TEXT'));
  EXPECT_EQ(info.finderFlags, kIsInvisible);
  // Locking rewrites information that began in the older form, and the type must survive it.
  ASSERT_EQ(FSSetLocked(ref, true), noErr);
  ASSERT_EQ(FSGetCatalogInfo(ref, &info), noErr);
  EXPECT_TRUE(info.locked);
  EXPECT_EQ(info.fileType, OSType('TEXT'));
  ASSERT_EQ(FSSetLocked(ref, false), noErr);
}

TEST_F(FileLocksTest, TheVolumeListIsTheStartupVolumeThenTheVolumesFolder) {
  const std::string volumes = dir_ + "/Volumes";
  ASSERT_EQ(mkdir(volumes.c_str(), 0777), 0);
  // The folders are made in neither alphabetical nor expected order, so the list below cannot pass
  // by following creation order.
  for (const char* name : {"Zeta", "Alpha", "Startup"})
    ASSERT_EQ(mkdir((volumes + "/" + name).c_str(), 0777), 0);
  std::ofstream(volumes + "/not-a-volume.txt") << "x";
  platform::sim::SetVolumesFolder(volumes);

  std::vector<std::string> names;
  std::string name;
  // Indexes start at 1 and the first error ends the list; index 0 is refused with nsvErr below.
  for (SInt32 i = 1; FSGetIndexedVolumeName(i, &name) == noErr; ++i) names.push_back(name);
  // "Startup" comes first and only once, although a folder of that name is also in the volumes
  // folder; the others follow by name, and the plain file is left out.
  EXPECT_EQ(names, (std::vector<std::string>{"Startup", "Alpha", "Zeta"}));
  EXPECT_EQ(FSGetIndexedVolumeName(0, &name), nsvErr);

  // A listed volume is what colon paths name, both ways.
  FSRef ref;
  ASSERT_EQ(FSMakeRefFromColonPath("Alpha:doc", &ref), noErr);
  EXPECT_EQ(ref.posixPath, volumes + "/Alpha/doc");
  EXPECT_EQ(platform::ColonPathFromPosix(volumes + "/Alpha/doc"), "Alpha:doc");

  // This folder was never made, and the startup volume must still be listed without it.
  platform::sim::SetVolumesFolder(dir_ + "/Empty");
  names.clear();
  for (SInt32 i = 1; FSGetIndexedVolumeName(i, &name) == noErr; ++i) names.push_back(name);
  EXPECT_EQ(names, (std::vector<std::string>{"Startup"}));
}

TEST_F(FileLocksTest, AMoveKeepsTheNameAndStaysOnItsVolume) {
  ASSERT_EQ(mkdir((dir_ + "/In").c_str(), 0777), 0);
  ASSERT_EQ(mkdir((dir_ + "/In/Deeper").c_str(), 0777), 0);
  ASSERT_EQ(mkdir((dir_ + "/Volumes").c_str(), 0777), 0);
  ASSERT_EQ(mkdir((dir_ + "/Volumes/Other").c_str(), 0777), 0);
  const FSRef doc = File("doc.txt", "d");
  File("In/taken.txt", "t");
  File("taken.txt", "t");
  SInt16 refNum = 0;
  // The fork is opened before the move so that the test can ask afterwards where the open file now
  // is.
  ASSERT_EQ(FSOpenFork(doc, fsRdPerm, &refNum), noErr);

  FSRef moved;
  ASSERT_EQ(FSMoveObject(doc, Ref("In"), &moved), noErr);
  EXPECT_EQ(moved.posixPath, dir_ + "/In/doc.txt");
  EXPECT_EQ(Read("In/doc.txt"), "d");
  FSRef forkRef;
  ASSERT_EQ(FSGetForkRef(refNum, &forkRef), noErr);
  // The open fork must answer with the new place, not the path it was opened under.
  EXPECT_EQ(forkRef, moved);
  ASSERT_EQ(FSCloseFork(refNum), noErr);

  platform::sim::SetVolumesFolder(dir_ + "/Volumes");
  // These calls also run during initialization, in order. Each is meant to fail, so `moved` and
  // "In" stay valid for the cases after it.
  struct Case {
    const char* what;
    OSErr got;
    OSErr want;
  } cases[] = {
      {"name taken", FSMoveObject(Ref("taken.txt"), Ref("In"), nullptr), dupFNErr},
      {"missing folder", FSMoveObject(moved, Ref("Missing"), nullptr), dirNFErr},
      {"into itself", FSMoveObject(Ref("In"), Ref("In"), nullptr), badMovErr},
      {"below itself", FSMoveObject(Ref("In"), Ref("In/Deeper"), nullptr), badMovErr},
      {"missing item", FSMoveObject(Ref("none.txt"), Ref("In"), nullptr), fnfErr},
  };
  for (const Case& c : cases) EXPECT_EQ(c.got, c.want) << c.what;
  FSRef other;
  ASSERT_EQ(FSMakeRefFromColonPath("Other:", &other), noErr);
  // Both places are ordinary folders under `dir_`; what makes "Other" a different volume is the
  // volumes folder set above.
  EXPECT_EQ(FSMoveObject(moved, other, nullptr), diffVolErr);
  // The refused moves must leave their items where they were.
  EXPECT_TRUE(Exists("In/doc.txt"));
  EXPECT_TRUE(Exists("taken.txt"));
}

}  // namespace
