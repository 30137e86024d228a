/*
 * Checks the path text helpers on strings alone, then VFile against real files in the fixture's
 * folder. A VFile is built from a colon path and holds either a reference to an existing item or,
 * for one not made yet, its parent and a pending name; Create and Delete move it between the two
 * forms. Its status is remembered between calls, so a change made behind its back shows only after
 * ResetStatus. Simulated platform refusals bring out the paths taken when an open fails.
 */
#include "framework/system/VFile.h"

#include <gtest/gtest.h>

#include "framework/system/FileTestFolder.h"
#include "framework/system/VFolder.h"

using PathsAndFiles = FileTestFolder;

// A closing separator does not count as an empty component, so "Disk:A:B:" and "Disk:A:B" share
// the parent "Disk:A". A path with nothing above it is its own parent: "Disk" and ":A" come back
// unchanged.
TEST(PathText, ParentLastComponentFolderPartAndExtension) {
  struct Case {
    const char* path;
    SInt16 style;
    const char* parent;
  } parents[] = {
      {"Disk:A:B:", kColonPathStyle, "Disk:A"}, {"Disk:A:B", kColonPathStyle, "Disk:A"},
      {"Disk", kColonPathStyle, "Disk"},        {":A", kColonPathStyle, ":A"},
      {"/usr/lib/", kSlashPathStyle, "/usr"},   {"C:\\x\\y", kBackslashPathStyle, "C:\\x"},
  };
  for (const Case& c : parents) {
    std::string out;
    GetParentPathText(c.path, &out, c.style);
    EXPECT_EQ(out, c.parent) << c.path;
  }
  std::string out;
  GetLastPathComponent("Disk:A:B:", &out);
  EXPECT_EQ(out, "B");
  GetLastPathComponent("Disk", &out);
  EXPECT_EQ(out, "Disk");
  GetFolderPartText("Disk:A:B", &out);
  EXPECT_EQ(out, "Disk:A");
  // Unlike the parent text, the folder part of a lone "Disk" is empty.
  GetFolderPartText("Disk", &out);
  EXPECT_EQ(out, "");

  // Only the last component counts, so the dot in "a.b" is ignored. A name without a dot comes
  // back whole behind one: "README" gives ".README" and "c" gives ".c".
  struct Ext {
    const char* path;
    const char* extension;
  } extensions[] = {
      {"Disk:Folder:Name.txt", ".txt"}, {"Disk:README", ".README"}, {"Disk:a.b:c", ".c"}};
  for (const Ext& e : extensions) {
    VPath p(e.path);
    p.GetExtension(&out);
    EXPECT_EQ(out, e.extension) << e.path;
  }
  // A folder answers an empty extension, and its constructor adds the closing colon.
  VFolder folder(std::string("Disk:Folder"));
  folder.GetExtension(&out);
  EXPECT_EQ(out, "");
  EXPECT_EQ(folder.GetPath(), "Disk:Folder:");
}

TEST_F(PathsAndFiles, OpenWithPermissionZeroFallsBackToRead) {
  WriteFile("ro", "data");
  VFile file(Colon("ro"));
  // With writing refused, permission 0 has to work its way down to a read-only open.
  platform::sim::RefuseWriteOpens(true);
  EXPECT_EQ(file.Open(0), kFileNoError);
  EXPECT_EQ(file.GetStatus(), kPathOpenRead);
  // Three refusals (shared, read-write, write) were recorded on the way.
  EXPECT_EQ(file.GetErrorStack().GetCount(), 3);
  // A second open is refused as busy and leaves the first one in force, so the put below meets a
  // file open for reading.
  EXPECT_EQ(file.Open(1), kFileBusyErr);
  EXPECT_EQ(file.PutDataAtPos(0, "x", 1), kFileNotOpenForWritingErr);
  EXPECT_EQ(file.Close(true), kFileNoError);
  // The argument decides whether closing a closed file is an error: true reports it, false lets it
  // pass.
  EXPECT_EQ(file.Close(true), kFileNotOpenErr);
  EXPECT_EQ(file.Close(false), kFileNoError);

  EXPECT_EQ(file.Open(2), -1);  // wrPermErr has no framework code of its own
  platform::sim::RefuseWriteOpens(false);
  EXPECT_EQ(file.Open(9), -1);  // no such permission
  // With writing allowed again, the first attempt, the shared open, succeeds.
  EXPECT_EQ(file.Open(0), kFileNoError);
  EXPECT_EQ(file.GetStatus(), kPathOpenShared);
  file.Close(true);

  VFile missing(Colon("none"));
  EXPECT_EQ(missing.Open(1), kFileNotFoundErr);
}

TEST_F(PathsAndFiles, CreateRefusesOrReplacesAndLeavesTheFileOpen) {
  WriteFile("f", "old contents");
  VFile file(Colon("f"), 'TEXT', 'Q7Q7');
  // A refused create must leave the old contents alone, which the next line reads back.
  EXPECT_EQ(file.Create(false), kFileExistsErr);
  EXPECT_EQ(ReadFile("f"), "old contents");
  EXPECT_EQ(file.Create(true), kFileNoError);
  EXPECT_EQ(file.GetStatus(), kPathOpenReadWrite);
  // Replacing does not apply to a file this object holds open, so even true is refused.
  EXPECT_EQ(file.Create(true), kFileExistsErr);  // open
  EXPECT_EQ(file.PutDataAtPos(0, "new", 3), kFileNoError);
  SInt32 n = 3;
  char buf[4] = {};
  EXPECT_EQ(file.GetDataAt(0, buf, &n), kFileNoError);
  EXPECT_EQ(std::string(buf, 3), "new");
  // Two bytes follow offset 1 in "new", so n drops from 10 to 2 and the end error comes with the
  // data.
  n = 10;
  EXPECT_EQ(file.GetDataAt(1, buf, &n), kFileEndOfFileErr);
  EXPECT_EQ(n, 2);
  EXPECT_EQ(file.GetSize(), 3);
  EXPECT_EQ(file.Close(true), kFileNoError);
  EXPECT_EQ(ReadFile("f"), "new");
  EXPECT_EQ(file.Delete(), kFileNoError);
  EXPECT_FALSE(Exists("f"));
  EXPECT_EQ(file.Delete(), kFileNotFoundErr);
}

TEST_F(PathsAndFiles, PendingFormCreatesDeletesAndCreatesAgain) {
  // Nothing is on the disk yet, so the object holds the name "New" beside its parent and no
  // reference.
  VFile file(Colon("New"));
  EXPECT_FALSE(file.GetPlatformFile().HasReference());
  ASSERT_NE(file.GetPlatformFile().GetPendingName(), nullptr);
  EXPECT_EQ(*file.GetPlatformFile().GetPendingName(), "New");
  EXPECT_EQ(file.GetStatus(), kPathMissing);
  // The second round proves that Delete returns the object to the pending form; otherwise it could
  // be created only once.
  for (int round = 0; round < 2; ++round) {
    EXPECT_EQ(file.Create(false), kFileNoError) << round;
    EXPECT_TRUE(file.GetPlatformFile().HasReference());
    EXPECT_EQ(file.Close(true), kFileNoError);
    EXPECT_TRUE(Exists("New"));
    EXPECT_EQ(file.Delete(), kFileNoError);
    EXPECT_FALSE(Exists("New"));
    EXPECT_EQ(file.GetStatus(), kPathMissing);
  }

  // Here the parent folder is missing as well, so there is no pending parent to create in, and
  // Create fails without making the folder.
  VFile orphan(Colon("Missing:New"));
  EXPECT_FALSE(orphan.GetPlatformFile().HasReference());
  EXPECT_EQ(orphan.GetPlatformFile().GetPendingParent(), nullptr);
  EXPECT_EQ(orphan.Create(false), kFileNotFoundErr);
}

TEST_F(PathsAndFiles, StatusIsACacheUntilReset) {
  VFile file(Colon("late"));
  EXPECT_EQ(file.GetStatus(), kPathMissing);
  WriteFile("late", "x");
  // The file exists by now, yet the first answer stands until the reset.
  EXPECT_EQ(file.GetStatus(), kPathMissing);
  file.ResetStatus();
  EXPECT_EQ(file.GetStatus(), kPathPresent);
  std::filesystem::remove(Posix("late"));
  // A folder under the file's name is neither present nor missing: it has a status of its own.
  std::filesystem::create_directory(Posix("late"));
  file.ResetStatus();
  EXPECT_EQ(file.GetStatus(), kPathOtherKind);
  EXPECT_TRUE(file.ExistsAsOtherKind());
}

TEST_F(PathsAndFiles, RenameRefusesColonsBeforeTouchingTheDisk) {
  WriteFile("a.txt", "x");
  VFile file(Colon("a.txt"));
  EXPECT_EQ(file.Rename("b:c"), kFileBadNameErr);
  EXPECT_TRUE(Exists("a.txt"));
  EXPECT_EQ(file.Rename("b.txt"), kFileNoError);
  EXPECT_EQ(file.GetPath(), Colon("b.txt"));
  EXPECT_TRUE(Exists("b.txt"));
  EXPECT_FALSE(Exists("a.txt"));
  WriteFile("c.txt", "y");
  // A taken name is refused by the platform, and path and name must both keep "b.txt", or the
  // object would point at the other file.
  EXPECT_EQ(file.Rename("c.txt"), -1);  // taken: dupFNErr
  EXPECT_EQ(file.GetPath(), Colon("b.txt"));
  std::string name;
  file.GetName(&name);
  EXPECT_EQ(name, "b.txt");
  // A '/' in a colon name is a ':' on the disk, so it cannot reach another folder.
  EXPECT_EQ(file.Rename("x/y"), kFileNoError);
  EXPECT_TRUE(Exists("x:y"));
  // ".." is not taken as the parent folder: it tests missing and cannot be created.
  VFile dots(Colon(".."));
  EXPECT_EQ(dots.GetStatus(), kPathMissing);
  EXPECT_EQ(dots.Create(false), kFileNotFoundErr);
}

TEST_F(PathsAndFiles, CopyToCreatesOrRefusesTheDestination) {
  // The 100000 bytes follow i * 7, so lost or swapped pieces of the copy are likely to show.
  std::string big(100000, '\0');
  for (size_t i = 0; i < big.size(); ++i) big[i] = char(i * 7);
  WriteFile("src", big);
  WriteFile("dst", "keep");
  VFile src(Colon("src"));
  // The first flag allows replacing. Without it an existing destination stays as it was, while a
  // fresh one needs no flag.
  EXPECT_EQ(src.CopyTo(Colon("dst"), false, false), kFileExistsErr);
  EXPECT_EQ(ReadFile("dst"), "keep");
  EXPECT_EQ(src.CopyTo(Colon("dst"), true, false), kFileNoError);
  EXPECT_EQ(ReadFile("dst"), big);
  EXPECT_EQ(src.CopyTo(Colon("fresh"), false, false), kFileNoError);
  EXPECT_EQ(ReadFile("fresh"), big);
  VFile none(Colon("none"));
  EXPECT_EQ(none.CopyTo(Colon("x"), true, false), kFileNotFoundErr);
}

TEST_F(PathsAndFiles, ParentsPermissionsTypesAndAliases) {
  WriteFile("doc", "x");
  VFile doc(Colon("doc"), 'TEXT', 'Q7Q7');
  // The parent is a new object that the caller owns, hence the unique_ptr.
  std::unique_ptr<VFolder> parent(doc.NewParentFolder());
  ASSERT_NE(parent, nullptr);
  std::string full;
  parent->GetFullPath(&full);
  EXPECT_EQ(full, colon_);
  std::string posix;
  EXPECT_TRUE(doc.GetPosixPath(&posix));
  EXPECT_EQ(posix, Posix("doc"));

  // Mode 0444 clears the three write bits; MakeWritable then sets them for owner, group and
  // others, which reads back as 0222.
  EXPECT_EQ(doc.SetPermissions(0444, false), kFileNoError);
  EXPECT_EQ(doc.GetWriteBits(), 0);
  EXPECT_EQ(doc.MakeWritable(), kFileNoError);
  EXPECT_EQ(doc.GetWriteBits(), 0222);

  VFile alias(Colon("alias"));
  EXPECT_EQ(alias.MakeAliasTo(doc), kFileNoError);
  EXPECT_TRUE(alias.IsAliasFile());
  std::unique_ptr<VPath> target(alias.ResolveAlias());
  ASSERT_NE(target, nullptr);
  EXPECT_FALSE(target->IsFolder());
  target->GetFullPath(&full);
  EXPECT_EQ(full, Colon("doc"));
  EXPECT_EQ(alias.MakeAliasTo(doc), kFileExistsErr);
  // Resolving a file that is no alias still gives an object rather than null.
  std::unique_ptr<VPath> self(doc.ResolveAlias());
  ASSERT_NE(self, nullptr);
  std::filesystem::remove(Posix("doc"));
  // The target is gone now. The alias drops its remembered status, and resolving it answers null.
  alias.ResetStatus();
  EXPECT_EQ(std::unique_ptr<VPath>(alias.ResolveAlias()), nullptr);
}
