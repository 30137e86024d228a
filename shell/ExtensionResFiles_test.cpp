/*
 * Runs the extension and companion openers against scratch folders with real resource files. The
 * files differ in their 'STR#' items, and ListItem reads an item through the resource chain, so
 * the text it returns tells which file is found first. The fixture opens app.rsrc as the
 * application's file, which also supplies the companion's name, and resets the shared folder
 * settings and globals afterwards.
 */
#include "shell/ExtensionResFiles.h"

#include <gtest/gtest.h>

#include "framework/system/ApplicationPreferencesFile.h"
#include "platform/Resources.h"
#include "shell/ApplicationGlobals.h"
#include "shell/ApplicationTestFiles.h"

namespace shell {
namespace {

std::string ListItem(SInt16 id, SInt16 index) {
  Str255 text;
  GetIndString(text, id, index);
  return std::string(reinterpret_cast<const char*>(text + 1), text[0]);
}

class ExtensionFilesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetApplicationGlobals();
    folder_.WriteResourceFile("bin/app.rsrc",
                              {{'STR#', 1, test::MakeStringList({"application"})},
                               {'STR#', 2, test::MakeStringList({"Q7 Server", "Companion"})}});
    app_ = platform::OpenResFileAtPath(folder_.Path("bin/app.rsrc"), fsRdPerm);
    ASSERT_GT(app_, 0);
    AppGlobals().applicationResFile = app_;
    SetApplicationFolder(FSRef{folder_.Path("bin")});
    // Other tests leave a folder of their own set.
    SetExtensionsFolder(FSRef{});
  }
  void TearDown() override {
    platform::CloseAllResFiles();
    SetApplicationFolder(FSRef{"."});
    SetExtensionsFolder(FSRef{"/nonexistent"});
    SetPreferencesFilePath("");
    ResetApplicationGlobals();
  }
  // Uses list 1, an id the application's file also has, so the extension on top hides that list.
  void Extension(const std::string& name) {
    folder_.WriteResourceFile("Q7 Extensions/" + name, {{'STR#', 1, test::MakeStringList({name})}});
  }
  test::ScratchFolder folder_;
  SInt16 app_ = 0;
};

TEST_F(ExtensionFilesTest, TheExtensionsFolderLiesBesideTheApplicationsFolder) {
  EXPECT_EQ(ExtensionsFolder().posixPath, folder_.Path("Q7 Extensions"));
}

TEST_F(ExtensionFilesTest, QualifyingFilesOpenAndTheFirstNameIsSearchedFirst) {
  SetExtensionsFolder(FSRef{folder_.Path("Q7 Extensions")});
  Extension("B.qxr");
  Extension("A.QXR");
  Extension("C.txt");
  Extension("D.txt");
  Extension("E.qxr/inner.qxr");  // a folder named like an extension file
  // C.txt qualifies by its Finder type despite its suffix. D.txt has neither and E.qxr is a
  // folder, so A, B and C make the expected 3.
  ASSERT_EQ(FSSetFinderInfo(FSRef{folder_.Path("Q7 Extensions/C.txt")}, 'Q7RS', 'Q706', 0), noErr);

  EXPECT_EQ(OpenExtensionResFiles(), 3);
  EXPECT_EQ(ListItem(1, 1), "A.QXR") << "A is on top of the chain";
  EXPECT_EQ(CurResFile(), AppGlobals().applicationResFile);
  EXPECT_NE(AppGlobals().applicationResFile, app_);
  EXPECT_EQ(ListItem(2, 1), "Q7 Server") << "the application's own resources stay below";
}

TEST_F(ExtensionFilesTest, AMissingExtensionsFolderOpensNothing) {
  SetExtensionsFolder(FSRef{folder_.Path("none")});
  // With nothing opened, the application's file stays both the recorded and the searched one.
  EXPECT_EQ(OpenExtensionResFiles(), 0);
  EXPECT_EQ(AppGlobals().applicationResFile, app_);
  EXPECT_EQ(ListItem(1, 1), "application");
}

TEST_F(ExtensionFilesTest, TheCompanionFileIsLookedForInTheThreeFoldersInOrder) {
  struct Case {
    const char* name;
    std::vector<std::string> places;  // folders holding a companion file
    std::string expected;             // whose copy opens; empty: none
  };
  const Case cases[] = {
      {"extensions first", {"Q7 Extensions", "prefs", "bin"}, "Q7 Extensions"},
      {"then the preferences folder", {"prefs", "bin"}, "prefs"},
      {"then the application's folder", {"bin"}, "bin"},
      {"nowhere", {}, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A new root for each case keeps copies from an earlier case out of the search.
    test::ScratchFolder root;
    root.WriteResourceFile("bin/app.rsrc", {});
    SetApplicationFolder(FSRef{root.Path("bin")});
    SetExtensionsFolder(FSRef{root.Path("Q7 Extensions")});
    // The path names the preferences file; the search uses its parent folder, prefs.
    SetPreferencesFilePath(root.Path("prefs/Q7 Preferences"));
    for (const std::string& place : c.places)
      root.WriteResourceFile(place + "/Companion.rsr",
                             {{'STR#', 7, test::MakeStringList({place})}});
    const SInt16 ref = OpenCompanionResourceFile();
    if (c.expected.empty()) {
      EXPECT_EQ(ref, -1);
    } else {
      ASSERT_GT(ref, 0);
      EXPECT_EQ(CurResFile(), app_) << "the current file stays";
      // List 7 is read from the companion once it is made current. app_ must be current again
      // afterwards, because the next case reads the companion's name from its list 2.
      UseResFile(ref);
      EXPECT_EQ(ListItem(7, 1), c.expected);
      UseResFile(app_);
    }
    EXPECT_EQ(AppGlobals().companionResFile, ref);
    CloseCompanionResourceFile();
    EXPECT_EQ(AppGlobals().companionResFile, -1);
    // Asks by path whether the file is still open, which the reset companionResFile alone would
    // not prove.
    EXPECT_EQ(platform::ResFileRefAtPath(root.Path(c.expected + "/Companion.rsr")), -1);
  }
}

}  // namespace
}  // namespace shell
