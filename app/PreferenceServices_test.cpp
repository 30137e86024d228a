// The running server sets up the application's preferences file in its data
// folder, owner-only, and keeps it so across starts.
#include "app/PreferenceServices.h"

#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "app/NewStructureForTests.h"
#include "app/ServerFixturesForTests.h"
#include "engine/structure/PseudoResources.h"
#include "engine/structure/Reindexing.h"
#include "engine/structure/ShortcutKeysAndFonts.h"
#include "engine/structure/SortOrderSettings.h"
#include "framework/system/ApplicationPreferencesFile.h"
#include "framework/system/FrameworkGlobals.h"
#include "framework/system/PreferenceRecords.h"
#include "framework/system/StyleSheets.h"
#include "platform/Endian.h"
#include "platform/Files.h"
#include "platform/Memory.h"
#include "platform/Resources.h"
#include "platform/TestTempFolder.h"
#include "platform/draw/TextMetrics.h"
#include "shell/AppFolders.h"
#include "shell/ApplicationGlobals.h"
#include "shell/ApplicationTestFiles.h"
#include "shell/InitApplication.h"
#include "shell/ResetForTests.h"

namespace {

mode_t ModeOf(const std::string& path) {
  struct stat st {};
  return stat(path.c_str(), &st) == 0 ? (st.st_mode & 07777) : 0;
}

TEST(PreferenceServicesServer, ThePreferencesFileIsMadeOwnerOnlyInTheDataFolder) {
  const std::string dir = platform::test::MakeTempFolder("q7prefserver.");
  ASSERT_FALSE(dir.empty());
  InitPseudoResources();
  ASSERT_TRUE(apptest::MakeNewStructure(platform::ColonPathFromPosix(dir) + ":Base.Q7B"));
  chmod((dir + "/Base.Q7B").c_str(), 0666);
  const std::string prefs = dir + "/share/Q7/Q7 Server Preferences";
  // The settings in that data folder let the server make the data file.
  std::filesystem::create_directories(dir + "/share/Q7");
  std::ofstream(dir + "/share/Q7/q7server.conf") << "create-data-file = yes\n";
  chmod((dir + "/share/Q7/q7server.conf").c_str(), 0600);

  for (int run = 0; run < 2; ++run) {
    SCOPED_TRACE(run);
    apptest::ServerChild server({dir + "/Base.Q7B"}, {{"XDG_DATA_HOME", dir + "/share"}});
    ASSERT_TRUE(server.WaitFor("serving")) << server.output();
    EXPECT_EQ(ModeOf(prefs), 0600u) << server.output();
    FSCatalogInfo info;
    ASSERT_EQ(FSGetCatalogInfo(FSRef{prefs}, &info), noErr);
    EXPECT_EQ(info.fileType, OSType('pref'));
    EXPECT_EQ(server.Stop(), 0) << server.output();
    // Opened to others between runs: the next start closes it again.
    chmod(prefs.c_str(), 0666);
  }
  EXPECT_TRUE(platform::test::RemoveTempFolder(dir));
}

// In this process: what start-up installs answers through the real font
// metrics, the shipped resources and a preferences file of its own.
TEST(PreferenceServices, StartUpInstallsTheReadersAndSelectsTheApplicationOrder) {
  const std::string dir = platform::test::MakeTempFolder("q7prefservices.");
  ASSERT_FALSE(dir.empty());
  ASSERT_NO_FATAL_FAILURE(apptest::StartFrameworkOverShippedResources(dir));
  InitPseudoResources();

  app::StartPreferenceServices();
  EXPECT_EQ(PreferencesFilePath(), dir + "/Q7/Q7 Server Preferences");
  // DejaVu Sans at 12 points: ascent 12, descent 3, no leading.
  ASSERT_NE(FontHooks().lineHeight, nullptr);
  EXPECT_EQ(FontHooks().lineHeight(3, 12), 15);
  ASSERT_NE(ApplicationPreferences(), nullptr);
  EXPECT_EQ(ApplicationPreferences()->zeroDigits[0], 48);
  ASSERT_NE(CurrentPreferenceRecordSources().readKEYS, nullptr);
  SInt16 keys[6] = {};
  EXPECT_EQ(CurrentPreferenceRecordSources().readKEYS(keys), noErr);  // the shipped 'KEYS' 1
  EXPECT_EQ(keys[2], 0x4C03);
  EXPECT_EQ(StructureIndexServices().currentSortOrder(), 17476);
  EXPECT_EQ(SortOrderSettings().sides[0].code, 17476);
  EXPECT_TRUE(SortOrderSettings().sides[0].hasTables);

  // The style sheets find the style resource file beside the open structure.
  StyleSheetSources& styles = CurrentStyleSheetSources();
  ASSERT_NE(styles.styleResourceFile, nullptr);
  ASSERT_NE(styles.getResource, nullptr);
  FSRef found;
  static std::string structurePath;
  structurePath = dir + "/base/Base.Q7S";
  std::filesystem::create_directories(dir + "/base");
  shell::CurrentAppFolderHooks().structureFile = [](FSRef* file) {
    file->posixPath = structurePath;
    return true;
  };
  EXPECT_FALSE(styles.styleResourceFile(&found));  // none there yet
  ASSERT_EQ(platform::CreateResFileAtPath(dir + "/base/" + kStyleResourceFileName), noErr);
  ASSERT_TRUE(styles.styleResourceFile(&found));
  EXPECT_EQ(found.posixPath, dir + "/base/" + kStyleResourceFileName);
  shell::CurrentAppFolderHooks().structureFile = nullptr;
  EXPECT_FALSE(styles.styleResourceFile(&found));

  app::StopPreferenceServices();
  EXPECT_EQ(CurrentStyleSheetSources().getResource, nullptr);
  EXPECT_EQ(StructureIndexServices().currentSortOrder(), 0);
  EXPECT_EQ(PreferencesFilePath(), "");
  ClearCustomSortTables();
  shell::ResetAppFoldersForTests();
  TermFramework();
  platform::CloseAllResFiles();
  EXPECT_TRUE(platform::test::RemoveTempFolder(dir));
}

// Start-up measures the three lines of the interface fonts ('INT4' 0
// settings 1 to 5: font, two sizes, second font, its size) with the font
// metrics the preference services install: the standard line is the
// application font at the third setting's size, then the application font
// at the second's, then the second font at the fifth's.
TEST(PreferenceServices, StartUpMeasuresTheInterfaceLinesFromTheSettings) {
  struct Case {
    const char* name;
    std::array<SInt16, 5> settings;
    std::array<shell::MeasuredLine, 3> lines;  // height, widest character
  } cases[] = {
      // DejaVu Sans at 10 and 12 points; the system font is the same face.
      {"the shipped settings", {1, 12, 10, 0, 12}, {{{13, 19}, {15, 23}, {15, 23}}}},
      // A mono face's widest character is its one advance.
      {"a mono second font and other sizes", {1, 24, 9, 4, 18}, {{{12, 17}, {29, 45}, {22, 11}}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    shell::test::ScratchFolder folder;
    std::vector<UInt8> int4(shell::kSettingsBytes, 0);
    for (size_t i = 0; i < c.settings.size(); ++i)
      platform::WriteBE16(&int4[2 * i], UInt16(c.settings[i]));
    Handle settings = nullptr;
    ASSERT_EQ(PtrToHand(int4.data(), &settings, Size(int4.size())), noErr);
    folder.WriteResourceFile("App.rsrc", {{shell::kSettingsResType, 0, settings}});
    ASSERT_GT(platform::OpenResFileAtPath(folder.Path("App.rsrc"), fsRdPerm), 0);
    ASSERT_EQ(InitFramework(nullptr, 0), noErr);
    shell::CurrentAppFolderPlaces().userSupportRoot = folder.path();
    InitPseudoResources();

    app::StartPreferenceServices();
    shell::ReadApplicationSettings();
    shell::InitApplication();
    const auto& lines = shell::AppGlobals().lines;
    for (size_t i = 0; i < lines.size(); ++i) {
      EXPECT_EQ(lines[i].height, c.lines[i].height) << "line " << i;
      EXPECT_EQ(lines[i].widestCharacter, c.lines[i].widestCharacter) << "line " << i;
    }
    // Each line is what a port set to that font and size reports, and the
    // structure's line heights are measured by the same function.
    const std::array<std::pair<SInt16, SInt16>, 3> fonts{
        {{1, c.settings[2]}, {1, c.settings[1]}, {c.settings[3], c.settings[4]}}};
    CGrafPtr port = CreateNewPort();
    ASSERT_NE(port, nullptr);
    GrafPtr saved = nullptr;
    GetPort(&saved);
    SetPort(port);
    for (size_t i = 0; i < fonts.size(); ++i) {
      TextFont(fonts[i].first);
      TextSize(fonts[i].second);
      FontInfo info{};
      GetFontInfo(&info);
      EXPECT_EQ(lines[i].height, info.ascent + info.descent + info.leading) << "line " << i;
      EXPECT_EQ(lines[i].widestCharacter, info.widMax) << "line " << i;
      EXPECT_EQ(lines[i].ascent, info.ascent) << "line " << i;
      ASSERT_NE(FontHooks().lineHeight, nullptr);
      EXPECT_EQ(FontHooks().lineHeight(fonts[i].first, fonts[i].second), lines[i].height)
          << "line " << i;
    }
    SetPort(saved);
    DisposePort(port);
    // The window text is the application font at its default size, whatever
    // the settings say: the text the window commands draw is measured so.
    FontInfo info{};
    platform::FontMetricsFor(shell::kWindowTextFont, shell::kWindowTextSize, normal, &info);
    const shell::MeasuredLine& window = shell::AppGlobals().windowText;
    EXPECT_EQ(window.height, info.ascent + info.descent + info.leading);
    EXPECT_EQ(window.widestCharacter, info.widMax);
    EXPECT_EQ(window.ascent, info.ascent);
    EXPECT_GT(window.ascent, 0);
    // The platform answers 'sysv' 10.2.8: theme backgrounds, not 10.3.
    EXPECT_EQ(shell::AppGlobals().systemVersion10, 1);
    EXPECT_EQ(shell::AppGlobals().systemVersion103, 0);

    app::StopPreferenceServices();
    ClearCustomSortTables();
    platform::CloseAllResFiles();
    shell::ResetForTests();
    TermFramework();
  }
}

}  // namespace
