// The password plug-in: where it is looked for, how a database is bound to
// it, and the requests of the security layer, against a real shared object
// (testplugin/ScriptedPassCode.cpp) that answers as each test scripts it.
#include "engine/structure/PasswordPlugin.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine/data/base/EngineErrors.h"
#include "engine/structure/PseudoResources.h"
#include "engine/structure/ResetForTests.h"
#include "engine/structure/UsersAndGroups.h"
#include "platform/CodeLibraries.h"
#include "platform/Endian.h"
#include "platform/Files.h"
#include "platform/Log.h"
#include "platform/Memory.h"
#include "platform/TestTempFolder.h"
#include "shell/AppFolders.h"
#include "shell/ServerSettings.h"

namespace {

// Gives each test a scratch folder with "app", "db" and "trusted" inside, a fresh structure file
// in "db" and a log sink that collects every line into log_. The tests steer the plug-in through
// the environment variable Q7_PASSCODE_SCRIPT and read back what it was sent through symbols it
// exports besides its entry point.
class PasswordPluginTest : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = platform::test::MakeTempFolder("passcode.");
    ASSERT_FALSE(root_.empty());
    for (const char* sub : {"/app", "/db", "/trusted"})
      std::filesystem::create_directory(root_ + sub);
    // The umask could leave other permissions on the new folder, and the trust check looks at
    // exactly these bits.
    chmod((root_ + "/trusted").c_str(), 0755);
    // No such executable is created; the path only makes root_/app the application's folder.
    shell::CurrentAppFolderPlaces().executablePath = root_ + "/app/q7server";
    platform::SetLogSink(
        [this](platform::LogLevel, std::string_view line) { log_ += std::string(line) + "\n"; });
    unsetenv("Q7_PASSCODE_SCRIPT");
    InitPseudoResources();
    structure_ =
        CreatePseudoResFile(platform::ColonPathFromPosix(root_ + "/db/Base.Q7B"), 'Q706', 'BAS5');
    ASSERT_GT(structure_, 0);
    SetBaseFile(FindPseudoResFile(structure_));
    CurrentPasswordPluginHooks() = PasswordPluginHooks{};
  }
  // The plug-in and the probes go first, then the files, then the settings. The log sink holds a
  // pointer to this fixture, so it must be gone before the fixture is.
  void TearDown() override {
    CurrentPasswordPluginHooks() = PasswordPluginHooks{};
    password_plugin::ResetForTests();
    for (void* library : probes_) platform::UnloadCodeLibrary(library);
    // Cleared before the loop below deletes the files, so that the base file never points at a
    // deleted one. The loop ends because deleting a file takes it off the manager's list.
    SetBaseFile(nullptr);
    while (!PseudoResManager().AllFiles().empty()) delete PseudoResManager().AllFiles().back();
    engine_structure::ResetForTests();
    shell::ResetAppFoldersForTests();
    shell::ResetServerSettingsForTests();
    platform::SetLogSink({});
    unsetenv("Q7_PASSCODE_SCRIPT");
    EXPECT_TRUE(platform::test::RemoveTempFolder(root_));
  }

  // Puts the scripted plug-in into root/<folder> as "PassCode.ppc".
  std::string InstallPlugin(const std::string& folder, mode_t mode = 0755) {
    const std::string path = root_ + "/" + folder + "/PassCode.ppc";
    // A copy renamed into place: the one loaded before stays mapped, and
    // writing over a mapped shared object would change it under its user.
    std::filesystem::copy_file(Q7_SCRIPTED_PASSCODE_PATH, path + ".new",
                               std::filesystem::copy_options::overwrite_existing);
    std::filesystem::rename(path + ".new", path);
    // Set last, so that the plug-in has exactly the permissions the test asks for, whatever the
    // copy brought along.
    chmod(path.c_str(), mode);
    return path;
  }
  void Script(const std::string& script) { setenv("Q7_PASSCODE_SCRIPT", script.c_str(), 1); }
  // What the plug-in at path was sent since its last open.
  std::string Requests(const std::string& path) {
    // Loading a path that is already loaded gives the same mapped library, so this reads the log
    // of the very instance the loader talks to. Each call takes a further reference, which probes_
    // keeps until it is unloaded.
    void* library = platform::LoadCodeLibrary(path);
    if (!library) return "<not loaded>";
    probes_.push_back(library);
    auto log = reinterpret_cast<const char* (*)()>(
        platform::FindCodeSymbol(library, "ScriptedPassCodeLog", true));
    return log ? log() : "<no log>";
  }
  // Asks the plug-in how many replies it has handed out that were not yet released; -1 when the
  // symbol is not found.
  int OpenReplies(const std::string& path) {
    void* library = platform::LoadCodeLibrary(path);
    probes_.push_back(library);
    auto open = reinterpret_cast<int (*)()>(
        platform::FindCodeSymbol(library, "ScriptedPassCodeOpenReplies", true));
    return open ? open() : -1;
  }
  // Stores the binding as two big-endian bytes, as an earlier opening would have left it. A failed
  // assertion here leaves only this helper, not the calling test.
  void Bind(SInt16 identifier) {
    Handle h = NewHandleClear(2);
    platform::WriteBE16(*h, UInt16(identifier));
    UsePseudoResFile(structure_);
    AddPseudoResource(h, kPasswordPluginBindingType, kPasswordPluginBindingId);
    ASSERT_EQ(PseudoResError(), noErr);
  }
  // The stored binding; -1 when there is none.
  long Binding() {
    UsePseudoResFile(structure_);
    Handle h = Get1PseudoResource(kPasswordPluginBindingType, kPasswordPluginBindingId);
    if (!h || GetHandleSize(h) < 2) return -1;
    // Read as unsigned, so a stored 0xFFFF answers 65535 and cannot be mistaken for the -1 of a
    // missing binding.
    return platform::ReadBE16(*h);
  }

  std::string root_;
  SInt16 structure_ = 0;
  std::string log_;
  std::vector<void*> probes_;
};

TEST_F(PasswordPluginTest, TheBindingDecidesWhichPluginOpensTheDatabase) {
  struct Case {
    const char* what;
    long bound;        // -1: not bound
    bool plugin;       // a plug-in in the application's folder
    const char* open;  // the plug-in's answer to the open request
    bool newDatabase;
    OSErr result;
    long bindingAfter;
    bool loaded;
  };
  // Only the low 16 bits count: 0x00120007 binds as 7, 0x7FFF0007 then matches 7, and 0x00000008
  // does not. Where the open request fails, its own result (25 or -5) comes back and the binding
  // stays as it was, even though the script also names an identifier.
  const Case cases[] = {
      {"neither binding nor plug-in", -1, false, "", false, noErr, -1, false},
      {"a plug-in binds an unbound database", -1, true, "1 id=0x00120007", false, noErr, 7, true},
      {"only the low half is compared", 7, true, "1 id=0x7FFF0007", false, noErr, 7, true},
      {"another identifier", 7, true, "1 id=0x00000008", false, kErrPasswordPluginRefused, 7,
       false},
      {"a bound database without its plug-in", 7, false, "", false, kErrPasswordPluginRefused, 7,
       false},
      {"the open request fails", -1, true, "1 result=25 id=7", false, 25, -1, false},
      {"a refused open of a bound database", 7, true, "1 result=-5 id=7", false, -5, 7, false},
      {"a new database is bound at once", -1, true, "1 id=0x00010009", true, noErr, 9, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::filesystem::remove(root_ + "/app/PassCode.ppc");
    UsePseudoResFile(structure_);
    // The rows share one structure file, so the binding and the plug-in of the row before are both
    // taken away first.
    RemovePseudoResourceById(kPasswordPluginBindingType, kPasswordPluginBindingId, true);
    if (c.bound >= 0) Bind(SInt16(c.bound));
    std::string plugin;
    if (c.plugin) plugin = InstallPlugin("app");
    Script(c.open);
    EXPECT_EQ(LoadPasswordPlugin(c.newDatabase), c.result);
    EXPECT_EQ(PasswordPluginLoaded(), c.loaded);
    EXPECT_EQ(Binding(), c.bindingAfter);
    // Nothing is asked of a plug-in that did not open.
    EXPECT_FALSE(!c.loaded && ExternalHasAllRights(1));
    // Forgets the plug-in without a close request, so the next row starts with none loaded.
    password_plugin::ResetForTests();
    for (void* library : probes_) platform::UnloadCodeLibrary(library);
    // Emptied after unloading, or TearDown would unload the same libraries a second time.
    probes_.clear();
  }
}

TEST_F(PasswordPluginTest, ABindingIsWrittenToTheStructureFile) {
  InstallPlugin("app");
  Script("1 id=0x00040021");
  ASSERT_EQ(LoadPasswordPlugin(false), noErr);
  ClosePasswordPlugin();
  // Closing and reopening makes Binding() read what reached the disk rather than the resource
  // still in memory.
  ClosePseudoResFile(structure_, true);
  SetBaseFile(nullptr);
  structure_ = OpenPseudoResFile(platform::ColonPathFromPosix(root_ + "/db/Base.Q7B"), false);
  ASSERT_GT(structure_, 0);
  SetBaseFile(FindPseudoResFile(structure_));
  // The low half of 0x00040021. The identifier scripted next differs from it only in that half,
  // 0x22 against 0x21.
  EXPECT_EQ(Binding(), 0x21);
  // Reopened with a plug-in of another identifier, it is refused.
  Script("1 id=0x00040022");
  EXPECT_EQ(LoadPasswordPlugin(false), kErrPasswordPluginRefused);
}

TEST_F(PasswordPluginTest, APluginBesideTheStructureIsIgnoredAndSaidSo) {
  // Bound first, because an unbound database opens without a plug-in and would not show whether
  // the one in "db" was used.
  Bind(7);
  InstallPlugin("db");
  Script("1 id=7");
  EXPECT_EQ(LoadPasswordPlugin(false), kErrPasswordPluginRefused);
  EXPECT_FALSE(PasswordPluginLoaded());
  EXPECT_NE(log_.find(root_ + "/db/PassCode.ppc lies beside the structure and is ignored"),
            std::string::npos)
      << log_;
  // A new database has no folder of its own to look in yet.
  log_.clear();
  // The binding to 7 is still in the structure, yet the call succeeds: for a new database no
  // binding is read.
  EXPECT_EQ(LoadPasswordPlugin(true), noErr);
  EXPECT_EQ(log_.find("beside the structure"), std::string::npos) << log_;
}

TEST_F(PasswordPluginTest, TheTrustedFolderServesOnlyWhenOnlyItsOwnerMayWriteIt) {
  struct Case {
    const char* what;
    const char* setting;  // "<root>" stands for the scratch folder
    mode_t mode;
    OSErr result;  // the first case binds the database
    const char* logged;
  };
  // The order matters: the first row binds the database to 3, and only a bound database turns a
  // rejected folder into an error. Mode 0775 adds the group's write bit and 0757 that of others;
  // either one alone is enough for refusal.
  const Case cases[] = {
      {"owner-only folder", "<root>/trusted", 0755, noErr, ""},
      {"group may write", "<root>/trusted", 0775, kErrPasswordPluginRefused,
       "may be written by group or others"},
      {"others may write", "<root>/trusted", 0757, kErrPasswordPluginRefused,
       "may be written by group or others"},
      {"a relative path", "trusted", 0755, kErrPasswordPluginRefused, "is no folder"},
      {"a missing folder", "<root>/nowhere", 0755, kErrPasswordPluginRefused, "is no folder"},
  };
  const std::string plugin = InstallPlugin("trusted");
  Script("1 id=3");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    log_.clear();
    std::string setting = c.setting;
    // Replaces the six characters of "<root>" at the start of the setting; the relative path
    // "trusted" has no such prefix and is passed on as it stands.
    if (setting.rfind("<root>", 0) == 0) setting = root_ + setting.substr(6);
    shell::SetServerSettingForTests(kTrustedPluginFolderSetting, setting);
    chmod((root_ + "/trusted").c_str(), c.mode);
    EXPECT_EQ(LoadPasswordPlugin(false), c.result);
    EXPECT_EQ(PasswordPluginLoaded(), c.result == noErr);
    EXPECT_NE(log_.find(c.logged), std::string::npos) << log_;
    // Closes what the first row loaded, and does nothing after a refused row.
    ClosePasswordPlugin();
  }
  // The application's folder comes first.
  chmod((root_ + "/trusted").c_str(), 0755);
  shell::SetServerSettingForTests(kTrustedPluginFolderSetting, root_ + "/trusted");
  // Both folders now hold a plug-in. They are separate files and so separate libraries, each with
  // its own request log.
  InstallPlugin("app");
  const std::string trustedBefore = Requests(plugin);  // the probe keeps it loaded
  ASSERT_EQ(LoadPasswordPlugin(false), noErr);
  EXPECT_EQ(PasswordPluginFolder(), platform::ColonPathFromPosix(root_ + "/app"));
  // An open request would have changed this log, so the trusted copy was not asked at all.
  EXPECT_EQ(Requests(plugin), trustedBefore);
}

TEST_F(PasswordPluginTest, WhatIsNoUsablePluginCountsAsNone) {
  struct Case {
    const char* what;
    const char* content;  // null: the real plug-in
    mode_t mode;
    const char* logged;
  };
  // The database is unbound, so each unusable file ends as no plug-in: the load succeeds, nothing
  // is bound, and only the log tells why. The text file has harmless permissions, so that it gets
  // past that check and fails at loading.
  const Case cases[] = {
      {"a text file", "not code", 0644, "cannot be loaded as a shared object"},
      {"a plug-in others may write", nullptr, 0757, "may be written by group or others"},
      {"a plug-in its group may write", nullptr, 0775, "may be written by group or others"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    log_.clear();
    const std::string path = root_ + "/app/PassCode.ppc";
    if (c.content) {
      std::ofstream(path) << c.content;
      chmod(path.c_str(), c.mode);
    } else {
      InstallPlugin("app", c.mode);
    }
    Script("1 id=7");
    EXPECT_EQ(LoadPasswordPlugin(false), noErr);
    EXPECT_FALSE(PasswordPluginLoaded());
    EXPECT_EQ(Binding(), -1);
    EXPECT_NE(log_.find(c.logged), std::string::npos) << log_;
    std::filesystem::remove(path);
  }
  // A folder of that name is no plug-in either.
  std::filesystem::create_directory(root_ + "/app/PassCode.ppc");
  // With a binding, the same absence of a usable plug-in becomes a refusal.
  Bind(7);
  EXPECT_EQ(LoadPasswordPlugin(false), kErrPasswordPluginRefused);
  EXPECT_NE(log_.find("is not a shared object"), std::string::npos) << log_;
}

TEST_F(PasswordPluginTest, TheQuestionsSendOneRequestEach) {
  const std::string plugin = InstallPlugin("app");
  // Each part between semicolons answers one request: its number, the block fields it must match,
  // then what to write back. Without a result it answers 0, so membership in 15001 is yes and in
  // -15002, with result=1, is no.
  Script(
      "1 id=7; 7 first=3; 4 first=5 second=15001; 4 first=5 second=-15002 result=1;"
      "5 out=2; 6 first=1 name=Ann number=-11; 6 first=2 result=4 name=Partial number=9;"
      "3 out=12; 8 reply=echo result=-3");
  ASSERT_EQ(LoadPasswordPlugin(false), noErr);

  EXPECT_TRUE(ExternalHasAllRights(3));
  EXPECT_FALSE(ExternalHasAllRights(4));  // no line answers: 1
  EXPECT_TRUE(ExternalIsMember(5, 15001));
  EXPECT_FALSE(ExternalIsMember(5, -15002));
  EXPECT_EQ(ExternalCountEntries(), 2);

  // Old contents that a successful read must replace.
  Str255 name = {3, 'o', 'l', 'd'};
  SInt16 number = 99;
  EXPECT_TRUE(ExternalGetUserName(1, name, &number));
  EXPECT_EQ(std::string(reinterpret_cast<char*>(name + 1), name[0]), "Ann");
  EXPECT_EQ(number, -11);
  // A failed entry clears what the plug-in wrote before failing.
  EXPECT_FALSE(ExternalGetUserName(2, name, &number));
  EXPECT_EQ(name[0], 0);
  EXPECT_EQ(number, 0);

  SInt16 user = 0;
  EXPECT_EQ(ExternalLogIn(&user), 0);
  EXPECT_EQ(user, 12);

  const char message[] = "ping";
  PasswordPluginBlock reply{};
  // The plug-in's -3 comes back unchanged, and the reply is filled in all the same, so an error
  // code does not excuse the caller from releasing it.
  EXPECT_EQ(ExternalClientMessage(message, 4, &reply), -3);
  ASSERT_EQ(reply.second, 4);
  EXPECT_EQ(std::string(static_cast<const char*>(reply.secondData), 4), "ping");
  // The reply's bytes stay the plug-in's until the release request, which takes the count back to
  // 0.
  EXPECT_EQ(OpenReplies(plugin), 1);
  ExternalReleaseReply(&reply);
  EXPECT_EQ(OpenReplies(plugin), 0);
  EXPECT_EQ(reply.secondData, nullptr);

  // Each item is request:first:second as the block arrived. Log-in is sent with first at -1, so a
  // plug-in that writes nothing names nobody. The release carries 4:4, the message length and the
  // reply length, because the block goes back as it came.
  EXPECT_EQ(Requests(plugin),
            "1:0:0 7:3:0 7:4:0 4:5:15001 4:5:-15002 5:0:0 6:1:0 6:2:0 3:-1:0 "
            "8:4:0 9:4:4");
  ClosePasswordPlugin();
  EXPECT_FALSE(PasswordPluginLoaded());
}

TEST_F(PasswordPluginTest, ClosingSendsTheCloseRequestAndForgetsThePlugin) {
  const std::string plugin = InstallPlugin("app");
  // A bare "7" matches any user and answers 0, which is yes.
  Script("1 id=7; 7");
  ASSERT_EQ(LoadPasswordPlugin(false), noErr);
  ASSERT_TRUE(PasswordPluginLoaded()) << log_;
  EXPECT_TRUE(ExternalHasAllRights(1));
  // The probe keeps the shared object in memory, so its log outlives the close.
  void* probe = platform::LoadCodeLibrary(plugin);
  probes_.push_back(probe);
  ClosePasswordPlugin();
  EXPECT_FALSE(PasswordPluginLoaded());
  EXPECT_EQ(Requests(plugin), "1:0:0 7:1:0 2:0:0");
  EXPECT_FALSE(ExternalHasAllRights(1));
  EXPECT_EQ(ExternalCountEntries(), 0);
  // Starts at 5 to show that log-in without a plug-in sets the number to -1 itself.
  SInt16 user = 5;
  EXPECT_EQ(ExternalLogIn(&user), -1);
  EXPECT_EQ(user, -1);
  // A second load opens it anew; loading again closes the first one.
  ASSERT_EQ(LoadPasswordPlugin(false), noErr);
  ASSERT_EQ(LoadPasswordPlugin(false), noErr);
  // The log starts afresh with each open request, so after two loads it holds just the last one.
  EXPECT_EQ(Requests(plugin), "1:0:0");
}

}  // namespace
