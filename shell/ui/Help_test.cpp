/*
 * Tests the help search, the Help menu items, the help keys and the path and URL helpers against
 * real files in a temporary folder. The fixture builds one subfolder per folder kind and installs
 * hooks that record URLs and Finder paths instead of opening them. A test creates the help file it
 * wants, then initializes and builds the items, and checks the menu and the recordings.
 */
#include "shell/ui/Help.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "platform/Files.h"
#include "platform/TestTempFolder.h"
#include "platform/ui/Menus.h"

namespace shell {
namespace {

class HelpTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The hooks are plain function pointers, so their lambdas cannot capture the fixture and reach
    // it through this static pointer.
    current_ = this;
    // The process ID keeps test processes running at the same time out of each other's folders.
    root_ = platform::test::TempRoot() + "/q7-help-" + std::to_string(::getpid());
    // The empty entry creates the root first, because mkdir does not create missing parents.
    for (const char* sub : {"", "/f0", "/f3", "/f10", "/f12", "/f8"})
      ::mkdir((root_ + sub).c_str(), 0755);
    colonRoot_ = platform::ColonPathFromPosix(root_) + ":";
    auto& hooks = CurrentHelpHooks();
    hooks.appFolderPath = [](SInt32 kind) {
      return current_->colonRoot_ + "f" + std::to_string(kind) + ":";
    };
    hooks.databaseName = [] { return std::string("Invoices.Q7B"); };
    hooks.openUrl = [](const std::string& url) { current_->urls_.push_back(url); };
    hooks.openInFinder = [](const std::string& path) { current_->finder_.push_back(path); };
  }
  void TearDown() override {
    // The items go while their menu still exists; after the menus are reset, InitHelp drops the
    // stale menu reference.
    RemoveHelpItems();
    CurrentHelpHooks() = HelpHooks{};
    platform::sim::ResetMenus();
    InitHelp();
    std::filesystem::remove_all(root_);
  }
  void MakeFile(const std::string& relative) { std::ofstream(root_ + "/" + relative) << "x"; }

  std::string root_, colonRoot_;
  std::vector<std::string> urls_, finder_;
  // The test running, for the hooks (plain functions).
  static inline HelpTest* current_ = nullptr;
};

TEST_F(HelpTest, AnHtmlHelpFileAddsItsItemAndOpensInTheBrowser) {
  MakeFile("f10/Invoices.htm");  // folder 3 is the folder of kind 10
  InitHelp();
  BuildHelpItems();
  MenuRef help = nullptr;
  MenuItemIndex first = 0;
  HMGetHelpMenu(&help, &first);
  // Two items were added, at first and first + 1, so the last item number is first + 1.
  ASSERT_EQ(CountMenuItems(help), first + 1);
  EXPECT_TRUE(IsMenuItemSeparator(help, first));
  EXPECT_FALSE(IsMenuItemEnabled(help, first));
  Str255 text;
  GetMenuItemText(help, MenuItemIndex(first + 1), text);
  const std::string item(reinterpret_cast<char*>(text + 1), text[0]);
  // Only the end is compared, because the text before the name comes from a string list.
  EXPECT_EQ(item.substr(item.size() - 8), "Invoices");

  // Going through UInt16 stops a negative menu ID from being sign-extended before the shift.
  EXPECT_TRUE(HandleHelpMenuChoice((SInt32(UInt16(kHelpMenuID)) << 16) | (first + 1)));
  ASSERT_EQ(urls_.size(), 1u);
  EXPECT_EQ(urls_[0], "file://" + root_ + "/f10/Invoices.htm");
  EXPECT_FALSE(HandleHelpMenuChoice((400 << 16) | 1));

  // The Help key with any key code and F1 open it; other keys, and other
  // function keys, leave the key to the form.
  struct {
    UInt8 character, keyCode;
    bool opens;
  } keys[] = {{5, 0, true}, {5, 114, true}, {16, 122, true}, {16, 120, false}, {3, 122, false}};
  // Starts at 1 because the menu choice above has already recorded one URL.
  size_t opened = 1;
  for (const auto& k : keys) {
    SCOPED_TRACE(testing::Message() << int(k.character) << "/" << int(k.keyCode));
    EXPECT_EQ(ShowHelpForKey(k.character, k.keyCode, 12), k.opens);
    if (k.opens) ++opened;
    // Checked after refused keys too, so a key that returns false must also have opened nothing.
    ASSERT_EQ(urls_.size(), opened);
  }
  EXPECT_EQ(urls_.back().substr(urls_.back().size() - 16), "/Invoices.htm#12");
}

TEST_F(HelpTest, WithoutAHelpFileTheMenuStaysAsItWas) {
  InitHelp();
  BuildHelpItems();
  // Without a file not even the separator is added, as both entries are pushed together.
  EXPECT_EQ(CountHelpItems(), 0);
  EXPECT_FALSE(ShowHelpForKey(kHelpKeyCharacter, 0, 1));  // the key stays the form's
  EXPECT_TRUE(urls_.empty());
}

TEST_F(HelpTest, HlpFilesOpenThroughTheFinderByType) {
  MakeFile("f8/Invoices.hlp");
  SInt32 kind = 0, folder = 0;
  ASSERT_TRUE(FindHelpFile("Invoices", &kind, &folder, 0, false));
  // The file was created without the type "help", so the open kind 0 resolves to the Finder kind;
  // folder kind 8 is the fifth in the table.
  EXPECT_EQ(kind, kHelpFileFinder);
  EXPECT_EQ(folder, 5);
  ASSERT_EQ(finder_.size(), 1u);
  // Of the system's help format: found, opened by nobody.
  FSRef ref;
  ASSERT_EQ(FSMakeRefFromColonPath(colonRoot_ + "f8:Invoices.hlp", &ref), noErr);
  ASSERT_EQ(FSSetFinderInfo(ref, MakeOSType("help"), 0, 0), noErr);
  // The first search wrote its results into both variables; left nonzero, they would fix the kind
  // and the type would no longer be looked at.
  kind = 0;
  folder = 0;
  ASSERT_TRUE(FindHelpFile("Invoices", &kind, &folder, 0, false));
  EXPECT_EQ(kind, kHelpFileSystem);
}

TEST_F(HelpTest, ItemsAlreadyThereAreNotAddedTwice) {
  MakeFile("f0/Invoices.htm");
  InitHelp();
  BuildHelpItems();
  const SInt16 count = CountHelpItems();
  EXPECT_EQ(count, 2);
  // Two items more than remembered are in the menu, so this call must return without appending.
  InsertHelpItems();  // the menu's count no longer matches the remembered one
  EXPECT_EQ(CountHelpItems(), count);
  RemoveHelpItems();
  EXPECT_EQ(CountHelpItems(), 0);
}

TEST_F(HelpTest, NamesPathsAndUrls) {
  struct {
    const char* name;
    const char* expected;
  } names[] = {{"Invoices", "Invoices"},
               {"Invoices.Q7B", "Invoices"},
               {"a.b.c", "a.b"},
               {"Report.html5", "Report.html5"},
               {"x.", "x"}};
  for (const auto& c : names) EXPECT_EQ(NameWithoutExtension(c.name), c.expected) << c.name;
  EXPECT_EQ(MakeFileUrl("Disk:My Files:Help.htm", 0), "file:///Disk/My%20Files/Help.htm");
  EXPECT_EQ(MakeFileUrl("Disk:a.htm", 7), "file:///Disk/a.htm#7");
  EXPECT_EQ(UrlEncode("a&b=c<d>\"e%f\x7F\xE9:"), "a%26b%3Dc%3Cd%3E%22e%25f%7F%E9%3A");
  // Folder index 2 maps to kind 3, hence "f3"; index 6 is past the table and gives an empty path.
  EXPECT_EQ(HelpFilePath("Base.Q7B", 2), colonRoot_ + "f3:Base");
  EXPECT_EQ(HelpFilePath("Base", 6), "");
}

}  // namespace
}  // namespace shell
