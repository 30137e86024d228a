#include "platform/VolumeFolderIds.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/FilesTestSupport.h"

namespace {

std::string SpecName(const FSSpec& spec) {
  return std::string(reinterpret_cast<const char*>(spec.name + 1), spec.name[0]);
}

class VolumeFolderIdsTest : public TempFolderTest {
 protected:
  void SetUp() override {
    TempFolderTest::SetUp();
    platform::sim::ResetFileIDs();
    ASSERT_EQ(mkdir((dir_ + "/A").c_str(), 0777), 0);
    ASSERT_EQ(mkdir((dir_ + "/A/B").c_str(), 0777), 0);
    std::ofstream(dir_ + "/A/B/f") << "f";
  }
  FSRef Ref(const std::string& relative) { return FSRef{dir_ + "/" + relative}; }
  SInt32 FolderID(const std::string& relative) {
    SInt16 vRefNum = 0;
    SInt32 dirID = 0;
    EXPECT_EQ(FSGetFolderID(Ref(relative), &vRefNum, &dirID), noErr) << relative;
    EXPECT_EQ(vRefNum, -1);
    return dirID;
  }
  std::string Resolve(SInt32 dirID) {
    FSRef folder;
    const OSErr err = FSMakeRefFromFolderID(-1, dirID, &folder);
    return err ? "error " + std::to_string(err) : folder.posixPath;
  }
};

TEST_F(VolumeFolderIdsTest, SpecificationsAndReferencesRoundTrip) {
  const SInt32 b = FolderID("A/B");
  EXPECT_GE(b, 3);
  EXPECT_EQ(FolderID("A/B"), b);  // an id is kept
  EXPECT_NE(FolderID("A"), b);
  EXPECT_EQ(Resolve(b), dir_ + "/A/B");
  // Reached through a link it is the same folder, still kept at its own place.
  ASSERT_EQ(symlink((dir_ + "/A/B").c_str(), (dir_ + "/link").c_str()), 0);
  EXPECT_EQ(FolderID("link"), b);
  ASSERT_EQ(unlink((dir_ + "/link").c_str()), 0);
  EXPECT_EQ(Resolve(b), dir_ + "/A/B");

  FSSpec spec;
  ASSERT_EQ(FSGetFSSpec(Ref("A/B/f"), &spec), noErr);
  EXPECT_EQ(spec.vRefNum, -1);
  EXPECT_EQ(spec.parID, b);
  EXPECT_EQ(SpecName(spec), "f");
  FSRef back;
  ASSERT_EQ(FSpMakeFSRef(spec, &back), noErr);
  EXPECT_EQ(back, Ref("A/B/f"));

  // The same item named by a partial path, a full path and from its folder.
  const std::string full = platform::ColonPathFromPosix(dir_ + "/A/B/f");
  struct Case {
    SInt16 vRefNum;
    SInt32 dirID;
    std::string name;
  } same[] = {{-1, FolderID("A"), ":B:f"}, {-1, b, "f"}, {0, 0, full}, {-7, 12345, full}};
  for (const Case& c : same) {
    FSSpec other;
    ASSERT_EQ(FSMakeFSSpec(c.vRefNum, c.dirID, c.name, &other), noErr) << c.name;
    EXPECT_EQ(other.vRefNum, spec.vRefNum) << c.name;
    EXPECT_EQ(other.parID, spec.parID) << c.name;
    EXPECT_EQ(SpecName(other), "f") << c.name;
  }

  // An empty name is the folder itself; a root is named from above it.
  ASSERT_EQ(FSMakeFSSpec(-1, b, "", &spec), noErr);
  EXPECT_EQ(spec.parID, FolderID("A"));
  EXPECT_EQ(SpecName(spec), "B");
  ASSERT_EQ(FSGetFSSpec(FSRef{"/"}, &spec), noErr);
  EXPECT_EQ(spec.parID, fsRtParID);
  EXPECT_EQ(SpecName(spec), "Startup");
  ASSERT_EQ(FSpMakeFSRef(spec, &back), noErr);
  EXPECT_EQ(back.posixPath, "/");
  SInt16 vRefNum = 0;
  SInt32 dirID = 0;
  ASSERT_EQ(FSGetFolderID(FSRef{"/"}, &vRefNum, &dirID), noErr);
  EXPECT_EQ(dirID, fsRtDirID);
}

TEST_F(VolumeFolderIdsTest, VolumesAreNumberedAsTheyAreNamed) {
  FSRef root;
  SInt16 first = 0, second = 0, again = 0, startup = 0;
  ASSERT_EQ(FSGetVolumeRefNum(FSRef{"/Volumes/Backup/Data"}, &first), noErr);
  ASSERT_EQ(FSGetVolumeRefNum(FSRef{"/Volumes/Other"}, &second), noErr);
  ASSERT_EQ(FSGetVolumeRefNum(FSRef{"/Volumes/Backup"}, &again), noErr);
  ASSERT_EQ(FSGetVolumeRefNum(Ref("A"), &startup), noErr);
  EXPECT_EQ(startup, -1);
  EXPECT_EQ(first, -2);
  EXPECT_EQ(second, -3);
  EXPECT_EQ(again, -2);
  ASSERT_EQ(FSGetVolumeRoot(-2, &root), noErr);
  EXPECT_EQ(root.posixPath, "/Volumes/Backup");
  ASSERT_EQ(FSGetVolumeRoot(0, &root), noErr);
  EXPECT_EQ(root.posixPath, "/");
  EXPECT_EQ(FSGetVolumeRoot(-4, &root), nsvErr);
  EXPECT_EQ(FSGetVolumeRoot(3, &root), nsvErr);
}

TEST_F(VolumeFolderIdsTest, MissingItemsAndFolders) {
  const SInt32 b = FolderID("A/B");
  FSSpec spec;
  // A missing item in an existing folder: the specification is made.
  ASSERT_EQ(FSMakeFSSpec(-1, b, "new", &spec), fnfErr);
  EXPECT_EQ(spec.parID, b);
  EXPECT_EQ(SpecName(spec), "new");
  FSRef ref;
  EXPECT_EQ(FSpMakeFSRef(spec, &ref), fnfErr);
  EXPECT_EQ(ref, Ref("A/B/new"));

  // A missing folder: nothing to make a specification in.
  EXPECT_EQ(FSGetFSSpec(Ref("Nope/x"), &spec), dirNFErr);
  EXPECT_EQ(FSMakeFSSpec(-1, b, ":Nope:x", &spec), dirNFErr);
  SInt16 vRefNum = 0;
  SInt32 dirID = 0;
  EXPECT_EQ(FSGetFolderID(Ref("Nope"), &vRefNum, &dirID), fnfErr);
  EXPECT_EQ(FSGetFolderID(Ref("A/B/f"), &vRefNum, &dirID), dirNFErr);
  EXPECT_EQ(Resolve(99999), "error " + std::to_string(dirNFErr));
  EXPECT_EQ(Resolve(fsRtParID), "error " + std::to_string(dirNFErr));
  EXPECT_EQ(FSMakeRefFromFolderID(-2, b, &ref), dirNFErr);  // another volume's id
  EXPECT_EQ(FSMakeFSSpec(-1, b, "a::b", &spec), bdNamErr);

  // A folder deleted behind the program's back.
  const SInt32 gone = FolderID("A/B");
  ASSERT_EQ(std::remove((dir_ + "/A/B/f").c_str()), 0);
  ASSERT_EQ(rmdir((dir_ + "/A/B").c_str()), 0);
  EXPECT_EQ(Resolve(gone), "error " + std::to_string(dirNFErr));
}

TEST_F(VolumeFolderIdsTest, RenamedFoldersKeepTheirIdsAndRenamedFilesTheirFolder) {
  const SInt32 a = FolderID("A");
  const SInt32 b = FolderID("A/B");
  FSSpec spec;
  ASSERT_EQ(FSGetFSSpec(Ref("A/B/f"), &spec), noErr);

  // Renamed behind the program's back, the folder and its parent alike.
  ASSERT_EQ(std::rename((dir_ + "/A/B").c_str(), (dir_ + "/A/B2").c_str()), 0);
  EXPECT_EQ(Resolve(b), dir_ + "/A/B2");
  ASSERT_EQ(std::rename((dir_ + "/A").c_str(), (dir_ + "/A2").c_str()), 0);
  EXPECT_EQ(Resolve(b), dir_ + "/A2/B2");
  EXPECT_EQ(Resolve(a), dir_ + "/A2");
  FSRef ref;
  ASSERT_EQ(FSpMakeFSRef(spec, &ref), noErr);
  EXPECT_EQ(ref, Ref("A2/B2/f"));

  // A renamed file: its old specification is missing, its new one is in the
  // same folder.
  FSRef renamed;
  ASSERT_EQ(FSRenameObject(Ref("A2/B2/f"), "g", &renamed), noErr);
  EXPECT_EQ(FSpMakeFSRef(spec, &ref), fnfErr);
  FSSpec after;
  ASSERT_EQ(FSGetFSSpec(renamed, &after), noErr);
  EXPECT_EQ(after.parID, b);
  EXPECT_EQ(SpecName(after), "g");

  // Moved to another folder: the id no longer finds it until it is asked for
  // again from its new place, where it keeps the id.
  ASSERT_EQ(mkdir((dir_ + "/C").c_str(), 0777), 0);
  ASSERT_EQ(std::rename((dir_ + "/A2/B2").c_str(), (dir_ + "/C/B2").c_str()), 0);
  EXPECT_EQ(Resolve(b), "error " + std::to_string(dirNFErr));
  EXPECT_EQ(FolderID("C/B2"), b);
  EXPECT_EQ(Resolve(b), dir_ + "/C/B2");
}

// A folder asked for again by a path, after what happened to the folders
// above it: it keeps its id, and its id finds it where it really is now.
TEST_F(VolumeFolderIdsTest, AFolderAskedForAgainKeepsItsIdWhereverItsParentsWent) {
  struct Case {
    const char* what;
    void (*change)(const std::string& dir);
    const char* askedPath;  // C asked for by this path afterwards
    bool sameIDs;           // B and C keep their ids
    const char* bAt;        // where B's id finds it then
    const char* cAt;
  };
  const Case cases[] = {
      {"nothing changed", [](const std::string&) {}, "A/B/C", true, "A/B", "A/B/C"},
      {"reached through a link to A",
       [](const std::string& dir) {
         ASSERT_EQ(symlink((dir + "/A").c_str(), (dir + "/L").c_str()), 0);
       },
       "L/B/C", true, "A/B", "A/B/C"},
      {"B renamed",
       [](const std::string& dir) {
         ASSERT_EQ(std::rename((dir + "/A/B").c_str(), (dir + "/A/B2").c_str()), 0);
       },
       "A/B2/C", true, "A/B2", "A/B2/C"},
      {"A renamed",
       [](const std::string& dir) {
         ASSERT_EQ(std::rename((dir + "/A").c_str(), (dir + "/A2").c_str()), 0);
       },
       "A2/B/C", true, "A2/B", "A2/B/C"},
      {"B moved to another folder",
       [](const std::string& dir) {
         ASSERT_EQ(mkdir((dir + "/D").c_str(), 0777), 0);
         ASSERT_EQ(std::rename((dir + "/A/B").c_str(), (dir + "/D/B").c_str()), 0);
       },
       "D/B/C", true, "D/B", "D/B/C"},
      {"B moved away and another B made in its place",
       [](const std::string& dir) {
         ASSERT_EQ(std::rename((dir + "/A/B").c_str(), (dir + "/X").c_str()), 0);
         ASSERT_EQ(mkdir((dir + "/A/B").c_str(), 0777), 0);
         ASSERT_EQ(mkdir((dir + "/A/B/C").c_str(), 0777), 0);
       },
       "A/B/C", false, "A/B", "A/B/C"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    for (const auto& item : std::filesystem::directory_iterator(dir_))
      std::filesystem::remove_all(item);
    platform::sim::ResetFileIDs();
    ASSERT_EQ(mkdir((dir_ + "/A").c_str(), 0777), 0);
    ASSERT_EQ(mkdir((dir_ + "/A/B").c_str(), 0777), 0);
    ASSERT_EQ(mkdir((dir_ + "/A/B/C").c_str(), 0777), 0);
    const SInt32 b = FolderID("A/B");
    const SInt32 cID = FolderID("A/B/C");
    c.change(dir_);
    const SInt32 asked = FolderID(c.askedPath);
    const std::string askedPath = c.askedPath;
    const SInt32 parent = FolderID(askedPath.substr(0, askedPath.rfind('/')));
    EXPECT_EQ(asked == cID, c.sameIDs);
    EXPECT_EQ(parent == b, c.sameIDs);
    EXPECT_EQ(Resolve(asked), dir_ + "/" + c.cAt);
    EXPECT_EQ(Resolve(parent), dir_ + "/" + c.bAt);
    if (!c.sameIDs) {
      EXPECT_EQ(Resolve(cID), "error " + std::to_string(dirNFErr));
    }
  }
}

}  // namespace
