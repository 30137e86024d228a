// The folder location commands in a scratch tree: a database folder, a
// program tree, a home folder and a root for the system's folders, run as
// the interpreter runs method lines.
#include "language/commands/FolderLocationCommands.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "language/commands/CommandTestSupport.h"
#include "language/core/LangValue.h"
#include "language/core/LanguageTestSupport.h"
#include "platform/EnvironmentTestSupport.h"
#include "platform/Files.h"
#include "platform/TestTempFolder.h"
#include "platform/VolumeFolderIds.h"
#include "shell/AppFolders.h"

namespace language::commands {
namespace {

namespace fs = std::filesystem;

// Global because the structureFile hook below is a lambda that captures nothing. The hook reads it
// at each call, so a test can move the database by assigning a new path, as the last test does.
std::string gSfStructureFile;

// Points every place the tests look up at a folder of one scratch tree, through the hooks and
// simulated roots set in SetUp. Those settings are shared by the process, so TearDown has to undo
// them before the next test runs.
class FolderLocationCommandsTest : public test::PackCommandFixture {
 protected:
  void SetUp() override {
    PackCommandFixture::SetUp();
    dir_ = platform::test::MakeTempFolder("q7special.");
    ASSERT_FALSE(dir_.empty());
    // Only folders are made. The structure file and the executable named below are just paths
    // here, as the folders are worked out from them.
    for (const char* folder : {"db", "pkg/Contents/MacOS", "home", "user/Q7", "local", "root"})
      fs::create_directories(Posix(folder));
    gSfStructureFile = Posix("db/Base.Q7S");
    shell::CurrentAppFolderHooks().structureFile = [](FSRef* file) {
      *file = FSRef{gSfStructureFile};
      return true;
    };
    shell::AppFolderPlaces& places = shell::CurrentAppFolderPlaces();
    places.executablePath = Posix("pkg/Contents/MacOS/q7server");
    places.userSupportRoot = Posix("user");
    places.localSupportRoot = Posix("local");
    platform::sim::SetWellKnownFolderRoot(Posix("root"));
  }
  void TearDown() override {
    // Hooks and simulated roots are put back before the tree is removed, so nothing still points
    // into a deleted folder.
    FolderLocationWebHooks() = WebFolderHooks{};
    shell::ResetAppFoldersForTests();
    platform::sim::ResetFileHooks();
    platform::test::RemoveTempFolder(dir_);
    PackCommandFixture::TearDown();
  }

  std::string Posix(const std::string& name) const { return dir_ + "/" + name; }
  // The colon path of a folder of the scratch tree, ending with ':'.
  std::string FolderColon(const std::string& name) const {
    // The converted path has no closing colon of its own, so the name must be given without a
    // trailing slash.
    return platform::ColonPathFromPosix(Posix(name)) + ":";
  }

  // Runs `r:=<call>` and answers r, which must be a text.
  std::string Text(const std::string& call) {
    // Seeded with a longint, so the text type checked below proves that the call assigned r.
    Put("r", language::test::MakeLongint(0));
    EXPECT_EQ(Run("r:=" + call), 0) << call;
    const LangValue r = Get("r");
    EXPECT_EQ(r.type, kTextType) << call;
    return language::test::TextOf(r);
  }

  std::string dir_;
};

TEST_F(FolderLocationCommandsTest, SystemFoldersFollowTheSelectorTable) {
  const platform::test::ScopedEnv home("HOME", Posix("home"));
  // Unset, so that the user's preferences folder falls back to .config inside HOME, which is the
  // scratch home.
  const platform::test::ScopedEnv config("XDG_CONFIG_HOME", nullptr);
  // Made beforehand because selector 0 does not create its folder.
  fs::create_directories(Posix("root/etc"));
  struct Case {
    std::string call;
    std::string folder;  // in the scratch tree; "" for an empty path
    bool made;           // the command made the folder
  };
  // The order matters, because the cases share one tree. Selector 2 has to find etc/xdg missing
  // before selector 4 makes autostart inside it, and 2.6 is rounded to 3, whose folder exists by
  // then, so made is false.
  const Case cases[] = {
      {"SYSTEM FOLDER", "root/etc", false},
      {"SYSTEM FOLDER(0)", "root/etc", false},
      // Fonts are never made: missing, the path is empty.
      {"SYSTEM FOLDER(1)", "", false},
      {"SYSTEM FOLDER(2)", "root/etc/xdg", true},
      {"SYSTEM FOLDER(3)", "home/.config", true},
      {"SYSTEM FOLDER(4)", "root/etc/xdg/autostart", true},
      {"SYSTEM FOLDER(5)", "home/.config/autostart", true},
      // A real selector is rounded.
      {"SYSTEM FOLDER(2.6)", "home/.config", false},
      {"SYSTEM FOLDER(6)", "", false},
      {"SYSTEM FOLDER(7)", "", false},
      {"SYSTEM FOLDER(8)", "", false},
      {"SYSTEM FOLDER(11)", "", false},
      {"SYSTEM FOLDER(12)", "", false},
      {"SYSTEM FOLDER(-1)", "", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.call);
    // Meaningful only for cases that make a folder: with an empty name this looks at the scratch
    // folder itself, which exists.
    const bool before = fs::is_directory(Posix(c.folder));
    EXPECT_EQ(Text(c.call), c.folder.empty() ? "" : FolderColon(c.folder));
    if (c.made) {
      EXPECT_FALSE(before);
      EXPECT_TRUE(fs::is_directory(Posix(c.folder)));
    }
  }
  // Asking for folders the table does not create must leave no trace, so nothing may appear under
  // root/usr.
  EXPECT_FALSE(fs::exists(Posix("root/usr")));
}

TEST_F(FolderLocationCommandsTest, FolderPathsEndWithExactlyOneColon) {
  // The temporary folder named with a trailing slash, and the root itself.
  const platform::test::ScopedEnv tmp("TMPDIR", Posix("home") + "/");
  EXPECT_EQ(Text("TEMPORARY FOLDER"), FolderColon("home"));
  // From here on the system folder is the machine's own /etc. Selector 0 only looks it up and
  // makes nothing there.
  platform::sim::SetWellKnownFolderRoot("/");
  const std::string system = Text("SYSTEM FOLDER(0)");
  EXPECT_EQ(system, platform::ColonPathFromPosix("/etc") + ":");
  // The root has no name of its own, so its path is the startup volume's name with a single colon.
  EXPECT_EQ(FolderPathText(FSRef{"/"}), std::string(platform::kStartupVolumeName) + ":");
  for (const std::string& path : {Text("TEMPORARY FOLDER"), system, Text("WEB FOLDER")}) {
    SCOPED_TRACE(path);
    // Stops the test before the index size() - 2 below can run under zero on a short or empty
    // path.
    ASSERT_GE(path.size(), 2u);
    EXPECT_EQ(path.back(), ':');
    EXPECT_NE(path[path.size() - 2], ':');
  }
}

TEST_F(FolderLocationCommandsTest, ApplicationFoldersBySelector) {
  struct Case {
    std::string call;
    std::string path;  // "" for none
  };
  // The program's folder is pkg/Contents/MacOS, so selector 1 lands beside it in pkg/Contents. 4
  // and 5 give one folder in two forms, 3 is the gap in the table, and 6 and -1 fall outside it.
  const Case cases[] = {
      {"APPLICATION FOLDER", FolderColon("user/Q7")},
      {"APPLICATION FOLDER(0)", FolderColon("user/Q7")},
      {"APPLICATION FOLDER(1)", FolderColon("pkg/Contents/Q7 Program Files")},
      {"APPLICATION FOLDER(2)", FolderColon("db/Q7 Resources")},
      {"APPLICATION FOLDER(3)", ""},
      {"APPLICATION FOLDER(4)", FolderColon("db")},
      {"APPLICATION FOLDER(5)", Posix("db") + "/"},
      {"APPLICATION FOLDER(6)", ""},
      {"APPLICATION FOLDER(-1)", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.call);
    // Both the process value and the method's OK variable start at 7, because the command has to
    // set the two together.
    ProcessOKValue() = 7;
    Put("OK", language::test::MakeLongint(7));
    EXPECT_EQ(Text(c.call), c.path);
    EXPECT_EQ(ProcessOKValue(), c.path.empty() ? 0 : 1);
    EXPECT_EQ(Get("OK").longint, c.path.empty() ? 0 : 1);
  }
  // Selectors 1 and 2 make their folders.
  EXPECT_TRUE(fs::is_directory(Posix("pkg/Contents/Q7 Program Files")));
  EXPECT_TRUE(fs::is_directory(Posix("db/Q7 Resources")));

  // Without a database the database folder has no path.
  shell::CurrentAppFolderHooks().structureFile = nullptr;
  ProcessOKValue() = 7;
  EXPECT_EQ(Text("APPLICATION FOLDER(4)"), "");
  EXPECT_EQ(ProcessOKValue(), 0);
}

TEST_F(FolderLocationCommandsTest, PackageAndDatabaseFolderLeaveOK) {
  ExpectLinesLeaveOK({"r:=APPLICATION PACKAGE", "r:=TEMPORARY FOLDER", "r:=SYSTEM FOLDER(3)"});
  // Two levels above the executable's folder, with no separator.
  EXPECT_EQ(Text("APPLICATION PACKAGE"), platform::ColonPathFromPosix(Posix("pkg")));
  Str255 path;
  ApplicationPackagePath(path);
  EXPECT_EQ(language::test::Str(path), platform::ColonPathFromPosix(Posix("pkg")));
  DatabaseFolderPath(path);
  EXPECT_EQ(language::test::Str(path), FolderColon("db"));
  AppFolderPathText(path, shell::kAppFolderStructure, false, true);
  EXPECT_EQ(language::test::Str(path), Posix("db") + "/");
  // Asking for creation does not bring the gap at selector 3 to life: the path stays empty.
  AppFolderPathBySelector(path, 3, true);
  EXPECT_EQ(language::test::Str(path), "");
}

TEST_F(FolderLocationCommandsTest, WebFolderIsTheDatabaseFolderWithoutAWebRoot) {
  // Static because the web hooks are plain function pointers, so the lambdas installed below can't
  // capture locals. They outlive a run of the test, which is why they are set again before use.
  static std::string setting;
  static OSErr error = noErr;
  static std::string webFolder;
  static int sets = 0;
  sets = 0;
  webFolder = Posix("db/Web");
  struct Case {
    const char* setting;  // nullptr: no web server installed
    OSErr error;
    std::string path;
    SInt32 ok;
    int sets;  // calls of the web server's folder setter
  };
  // The last number tells whether the folder setter may run: not without a server, nor for "" and
  // "/", and exactly once for a real setting. When it fails, the answer is an empty path with OK
  // 0, not the database folder.
  const Case cases[] = {
      {nullptr, noErr, FolderColon("db"), 1, 0},
      {"", noErr, FolderColon("db"), 1, 0},
      {"/", noErr, FolderColon("db"), 1, 0},
      {"Web", noErr, FolderColon("db/Web"), 1, 1},
      {"Missing", fnfErr, "", 0, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.setting ? c.setting : "no web server");
    // Clears the hooks of the case before, so that the nullptr case really runs without any.
    FolderLocationWebHooks() = WebFolderHooks{};
    if (c.setting) {
      setting = c.setting;
      error = c.error;
      sets = 0;
      FolderLocationWebHooks().rootSetting = [] { return setting; };
      FolderLocationWebHooks().processWebFolder = [](const std::string& from, FSRef* folder) {
        // The setting must reach the setter unchanged, as the command does no path work on it.
        EXPECT_EQ(from, setting);
        ++sets;
        if (error == noErr) *folder = FSRef{webFolder};
        return error;
      };
    }
    ProcessOKValue() = 7;
    EXPECT_EQ(Text("WEB FOLDER"), c.path);
    EXPECT_EQ(ProcessOKValue(), c.ok);
    EXPECT_EQ(sets, c.sets);
  }
}

TEST_F(FolderLocationCommandsTest, BuildersLeaveAPathThatDoesNotFitEmpty) {
  // A folder whose path passes 255 characters: cut, it would name another.
  std::string deep = "db";
  // Each level adds 61 characters, a '/' and 60 letters, so five add 305 and pass 255 however
  // short the scratch path is.
  for (int i = 0; i < 5; ++i) deep += "/" + std::string(60, char('a' + i));
  fs::create_directories(Posix(deep));
  SInt16 volume = 0;
  SInt32 folderID = 0;
  // Turns the folder into the volume and id pair that FolderPathFromSpec takes, so the length is
  // the only reason left for an empty result.
  ASSERT_EQ(FSGetFolderID(FSRef{Posix(deep)}, &volume, &folderID), noErr);
  Str255 path;
  FolderPathFromSpec(volume, folderID, path);
  EXPECT_EQ(language::test::Str(path), "");
  EXPECT_GT(FolderColon(deep).size(), 255u);

  // The counterpart: the same route with a short path gives the full text, so the empty answer
  // above was not a failed lookup.
  ASSERT_EQ(FSGetFolderID(FSRef{Posix("db")}, &volume, &folderID), noErr);
  FolderPathFromSpec(volume, folderID, path);
  EXPECT_EQ(language::test::Str(path), FolderColon("db"));
  // The commands answer such a path whole.
  gSfStructureFile = Posix(deep + "/Base.Q7S");
  EXPECT_EQ(Text("APPLICATION FOLDER(4)"), FolderColon(deep));
}

}  // namespace
}  // namespace language::commands
