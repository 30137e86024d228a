// Log-in on the server: the password dialog's user list and loop, scripted
// through the Responder, and LogInUser with and without the password
// plug-in, run in real processes of the scheduler.
#include "engine/structure/PasswordDialog.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "engine/structure/PasswordPlugin.h"
#include "engine/structure/PseudoResources.h"
#include "engine/structure/ResetForTests.h"
#include "engine/structure/SecurityManager.h"
#include "engine/structure/TableStructureList.h"
#include "engine/structure/UsersAndGroups.h"
#include "engine/structure/UsersAndGroupsTestSupport.h"
#include "platform/Memory.h"
#include "platform/ResponderTestSupport.h"
#include "platform/TestTempFolder.h"
#include "shell/AppFolders.h"
#include "shell/ApplicationGlobals.h"
#include "shell/ProcessContextTable.h"
#include "shell/ProcessCreation.h"
#include "shell/ShellTestSupport.h"
#include "shell/TaskUser.h"

using platform::QuestionKind;

namespace {

// Main table: 1 Designer "pw", 2 Administrator, 3 Zed "zed", 4 Ann deleted,
// 5 Bob with no password. Second table: -11 Web, -12 Old deleted, -13 Amy.
const std::vector<userstest::User> kLogInMain = {
    {"Designer", "pw"}, {"Administrator", "admin"},
    {"Zed", "zed"},     {"Ann", "ann", kDeletedUserState},
    {"Bob", ""},
};
const std::vector<userstest::User> kLogInSecond = {
    {"Web", "web"}, {"Old", "", kDeletedUserState}, {"Amy", "amy"}};

int gLogInBeeps = 0;

class LogInTest : public shell::test::SchedulerFixture {
 protected:
  void SetUp() override {
    SchedulerFixture::SetUp();
    root_ = platform::test::MakeTempFolder("login.");
    ASSERT_FALSE(root_.empty());
    std::filesystem::create_directory(root_ + "/app");
    shell::CurrentAppFolderPlaces().executablePath = root_ + "/app/q7server";
    InitPseudoResources();
    structure_ =
        CreatePseudoResFile(platform::ColonPathFromPosix(root_ + "/Base.Q7B"), 'Q706', 'BAS5');
    ASSERT_GT(structure_, 0);
    SetBaseFile(FindPseudoResFile(structure_));
    SetPrefs(0, 0, 0);
    ResetUsersAndGroups();
    UserGroupTable main, second;
    const auto a = userstest::Stream(kLogInMain, {}), b = userstest::Stream(kLogInSecond, {});
    ASSERT_EQ(ReadUsersAndGroupsBytes(a.data(), SInt32(a.size()), false, &main), noErr);
    ASSERT_EQ(ReadUsersAndGroupsBytes(b.data(), SInt32(b.size()), false, &second), noErr);
    ReplaceUsersAndGroups(&main, &second, true);
    CurrentPasswordPluginHooks() = PasswordPluginHooks{};
    ASSERT_EQ(SecurityManager().InstallProvider(false), noErr);
    shell::AppGlobals().databaseOpen = 1;
    gLogInBeeps = 0;
    CurrentPasswordDialogHooks().beep = [] { ++gLogInBeeps; };
    unsetenv("Q7_PASSCODE_SCRIPT");
  }
  void TearDown() override {
    shell::ResetProcessContextTable();
    DeleteSecurityManager();
    ResetUsersAndGroups();
    CurrentPasswordDialogHooks() = PasswordDialogHooks{};
    CurrentPasswordPluginHooks() = PasswordPluginHooks{};
    engine_structure::ResetForTests();
    SetBaseFile(nullptr);
    while (!PseudoResManager().AllFiles().empty()) delete PseudoResManager().AllFiles().back();
    shell::AppGlobals().databaseOpen = 0;
    unsetenv("Q7_PASSCODE_SCRIPT");
    EXPECT_TRUE(platform::test::RemoveTempFolder(root_));
    SchedulerFixture::TearDown();
  }
  // 'PRQ7' 0 with the three bytes the log-in reads.
  void SetPrefs(UInt8 passwordOptions, UInt8 noList, UInt8 sorted) {
    UsePseudoResFile(structure_);
    RemovePseudoResourceById('PRQ7', 0, true);
    Handle prefs = NewHandleClear(kStructurePrefsHeaderSize);
    UInt8* p = reinterpret_cast<UInt8*>(*prefs);
    p[kPrPasswordOptions] = passwordOptions;
    p[kPrNoUserList] = noList;
    p[kPrSortUserList] = sorted;
    AddPseudoResource(prefs, 'PRQ7', 0);
    ASSERT_EQ(PseudoResError(), noErr);
  }
  // Runs body in a new server process until it returns.
  void Run(std::function<void()> body) {
    static std::function<void()> sBody;
    static bool sDone;
    sBody = std::move(body);
    sDone = false;
    Str255 name = {4, 't', 'e', 's', 't'};
    const SInt16 slot = shell::StartProcess(
        [] {
          shell::ClearWaitForStart();
          sBody();
          sDone = true;
        },
        1, 0, name, 0, shell::kDefaultProcessKind);
    ASSERT_GT(slot, 0);
    for (int pass = 0; pass < 1000 && !sDone; ++pass) Walk();
    EXPECT_TRUE(sDone);
    Walk(3);
  }
  static SInt16 TokenUser() {
    VSecurityToken* token = VSecurityManager::CurrentProcessToken();
    return token ? token->GetUserNumber() : 0;
  }
  // Gives the running process user's token.
  static void BecomeUser(SInt16 user) {
    VSecurityToken* token = SecurityManager().GetToken(user, nullptr, false);
    ASSERT_NE(token, nullptr);
    EXPECT_TRUE(SecurityManager().SetCurrentToken(token));
    token->Release();
  }
  std::string InstallPlugin(const std::string& script) {
    const std::string path = root_ + "/app/PassCode.ppc";
    // A copy renamed into place: the one loaded before stays mapped, and
    // writing over a mapped shared object would change it under its user.
    std::filesystem::copy_file(Q7_SCRIPTED_PASSCODE_PATH, path + ".new",
                               std::filesystem::copy_options::overwrite_existing);
    std::filesystem::rename(path + ".new", path);
    chmod(path.c_str(), 0755);
    setenv("Q7_PASSCODE_SCRIPT", script.c_str(), 1);
    EXPECT_EQ(LoadPasswordPlugin(false), noErr);
    EXPECT_TRUE(PasswordPluginLoaded());
    return path;
  }

  std::string root_;
  SInt16 structure_ = 0;
};

TEST_F(LogInTest, TheListHoldsTheLiveUsersOfBothTablesSortedWhenAsked) {
  using Items = std::vector<std::pair<std::string, SInt16>>;
  struct Case {
    UInt8 sorted;
    Items items;
  };
  const Case cases[] = {
      {0,
       {{"Designer", 1}, {"Administrator", 2}, {"Zed", 3}, {"Bob", 5}, {"Web", -11}, {"Amy", -13}}},
      {1,
       {{"Administrator", 2}, {"Amy", -13}, {"Bob", 5}, {"Designer", 1}, {"Web", -11}, {"Zed", 3}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(int(c.sorted));
    SetPrefs(0, 0, c.sorted);
    std::vector<PasswordListItem> list;
    FillPasswordUserList(&list);
    Items items;
    for (const PasswordListItem& item : list) items.emplace_back(item.name, item.number);
    EXPECT_EQ(items, c.items);
  }
}

TEST_F(LogInTest, TheDialogLoopGivesATokenOnlyWhenAcceptedWithTheRightPassword) {
  // Unsorted list: 1 Designer, 2 Administrator, 3 Zed, 4 Bob, 5 Web, 6 Amy.
  struct Round {
    SInt32 item;
    const char* name;  // list mode: the selected position
    const char* password;
  };
  struct Case {
    const char* what;
    bool listMode;
    std::vector<Round> rounds;
    SInt16 user;  // 0: no token
    int beeps;
  };
  const Case cases[] = {
      {"the right password and accept", true, {{kPasswordDialogAccept, "3", "zed"}}, 3, 0},
      {"bSave with the right password, then cancel",
       true,
       {{kPasswordDialogTry, "3", "zed"}, {kPasswordDialogCancel, "3", "zed"}},
       0,
       0},
      {"accepting with no item selected beeps and stays open",
       true,
       {{kPasswordDialogAccept, "", "zed"}, {kPasswordDialogAccept, "6", "amy"}},
       -13,
       1},
      {"a wrong password beeps; a right one after it passes",
       false,
       {{kPasswordDialogAccept, "Zed", "nope"}, {kPasswordDialogAccept, "Zed", "zed"}},
       3,
       1},
      {"bSave right, then accepted wrong: the later try holds",
       false,
       {{kPasswordDialogTry, "Zed", "zed"},
        {kPasswordDialogAccept, "Zed", "bad"},
        {kPasswordDialogCancel, "", ""}},
       0,
       1},
      {"an empty password logs in with an empty field",
       false,
       {{kPasswordDialogAccept, "Bob", ""}},
       5,
       0},
      {"a deleted user cannot log in",
       false,
       {{kPasswordDialogAccept, "Ann", "ann"}, {kPasswordDialogCancel, "", ""}},
       0,
       1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    gLogInBeeps = 0;
    platform::test::ScriptedResponder responder;
    for (const Round& r : c.rounds)
      responder.Expect(QuestionKind::kModalDialog,
                       c.listMode ? kPasswordListForm : kPasswordNameForm,
                       PasswordDialogAnswer(r.item, r.name, r.password));
    VSecurityToken* token = RunPasswordDialog(nullptr, true, c.listMode);
    EXPECT_EQ(token ? token->GetUserNumber() : 0, c.user);
    EXPECT_EQ(gLogInBeeps, c.beeps);
    if (token) {
      // The caller's reference and the cache's: nothing else holds it.
      EXPECT_EQ(token->GetRefCount(), 2);
      token->Release();
    }
    for (VSecurityToken* cached : SecurityManager().CachedTokens())
      EXPECT_EQ(cached->GetRefCount(), 1) << "user " << cached->GetUserNumber();
  }
}

TEST_F(LogInTest, TheFormShowsWhatThePreferencesAndTheCallerAsk) {
  static std::vector<PasswordDialogForm> forms;
  forms.clear();
  CurrentPasswordDialogHooks().runRound = [](const PasswordDialogForm& form) {
    forms.push_back(form);
    PasswordDialogEvent cancelled;
    cancelled.closed = cancelled.cancelled = true;
    return cancelled;
  };
  SetPrefs(0x02, 1, 0);
  Run([] { EXPECT_EQ(LogInUser(), userCanceledErr); });
  Str255 given = {3, 'Z', 'e', 'd'};
  EXPECT_EQ(RunPasswordDialog(given, false, false), nullptr);
  SetPrefs(0xFD, 0, 0);
  Run([] { EXPECT_EQ(LogInUser(), userCanceledErr); });

  ASSERT_EQ(forms.size(), 3u);
  // Byte 7 set: the name is typed, empty and editable.
  EXPECT_FALSE(forms[0].listMode);
  EXPECT_EQ(forms[0].userName, "");
  EXPECT_TRUE(forms[0].nameEditable);
  EXPECT_FALSE(forms[0].focusOnPassword);
  EXPECT_TRUE(forms[0].changeButtonVisible);
  // A given name is shown, the cursor in the password.
  EXPECT_EQ(forms[1].userName, "Zed");
  EXPECT_FALSE(forms[1].nameEditable);
  EXPECT_TRUE(forms[1].focusOnPassword);
  // Byte 7 clear: the list; every bit of byte 3 but bit 1: no "bChange".
  EXPECT_TRUE(forms[2].listMode);
  EXPECT_EQ(forms[2].users.size(), 6u);
  EXPECT_FALSE(forms[2].changeButtonVisible);
}

TEST_F(LogInTest, LogInUserWithoutAPluginRunsTheDialog) {
  Run([] {
    BecomeUser(3);
    // The daemon's policy cancels: -128, and the process keeps its user.
    EXPECT_EQ(LogInUser(), userCanceledErr);
    EXPECT_EQ(TokenUser(), 3);
    {
      platform::test::ScriptedResponder responder;
      responder.Expect(QuestionKind::kModalDialog, kPasswordListForm,
                       PasswordDialogAnswer(kPasswordDialogAccept, "6", "amy"));
      EXPECT_EQ(LogInUser(), noErr);
    }
    EXPECT_EQ(TokenUser(), -13);
  });
  for (VSecurityToken* cached : SecurityManager().CachedTokens())
    EXPECT_EQ(cached->GetRefCount(), 1) << "user " << cached->GetUserNumber();
}

TEST_F(LogInTest, LogInUserWithAPluginTakesTheUserItNames) {
  struct Case {
    const char* what;
    const char* script;
    OSErr result;
    SInt16 userAfter;
  };
  const Case cases[] = {
      {"a user named", "1 id=5; 3 out=5", noErr, 5},
      {"nobody named", "1 id=5; 3 out=-1", noErr, 3},
      {"the plug-in's error", "1 id=5; 3 out=5 result=12", 12, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    InstallPlugin(c.script);
    static const Case* sCase;
    sCase = &c;
    // No dialog is asked: the responder's script stays empty.
    platform::test::ScriptedResponder responder;
    Run([] {
      BecomeUser(3);
      EXPECT_EQ(LogInUser(), sCase->result);
      EXPECT_EQ(TokenUser(), sCase->userAfter);
    });
    ClosePasswordPlugin();
  }
}

TEST_F(LogInTest, TheSecurityLayerAsksThePluginWhileItIsLoaded) {
  InstallPlugin("1 id=5; 7 first=2; 4 first=3 second=15004; 5 out=1; 6 first=1 result=3");
  EXPECT_TRUE(PasswordPluginLoaded());
  // Deleted or missing, no number is deleted while the plug-in answers.
  for (SInt16 number : {4, -12, 99, -99}) EXPECT_FALSE(IsUserOrGroupDeleted(number)) << number;
  Run([] {
    BecomeUser(3);
    EXPECT_TRUE(CurrentUserBelongsToGroup(0));
    EXPECT_TRUE(CurrentUserBelongsToGroup(15004));   // request 4 answers yes
    EXPECT_FALSE(CurrentUserBelongsToGroup(15005));  // no
    BecomeUser(2);
    EXPECT_TRUE(CurrentUserBelongsToGroup(15005));  // request 7: all rights
  });
  ClosePasswordPlugin();
  EXPECT_TRUE(IsUserOrGroupDeleted(4));
}

}  // namespace
