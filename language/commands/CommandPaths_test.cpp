/*
 * Resolves path texts against real files in a scratch folder and checks both the error and the
 * item named. The set-up makes that folder the database folder by hooking in a structure file, so
 * relative texts are looked up there. Each result is turned back into a POSIX path, which lets
 * different spellings of one item be compared.
 */
#include "language/commands/CommandPaths.h"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "framework/system/FileTestFolder.h"
#include "framework/system/PathConversions.h"
#include "platform/TestTempFolder.h"
#include "shell/AppFolders.h"

namespace language::commands {
namespace {

// Kept at namespace scope because the hook's lambda captures nothing and could not reach a member
// of the fixture.
std::string gStructurePath;

class CommandPathsTest : public FileTestFolder {
 protected:
  void SetUp() override {
    FileTestFolder::SetUp();
    gStructurePath = Posix("Base.Q7S");
    WriteFile("Base.Q7S", "structure");
    std::filesystem::create_directory(Posix("Out"));
    WriteFile("Out/a.txt", "a");
    // The name is 44 characters long, past the old limit of 31, so a cut name would not find this
    // file.
    WriteFile(std::string(40, 'n') + ".txt", "long");
    shell::CurrentAppFolderHooks().structureFile = [](FSRef* file) {
      *file = FSRef{gStructurePath};
      return true;
    };
  }
  void TearDown() override {
    // The hook is global and outlives the fixture; left in place, it would hand this test's
    // structure path to whatever runs next.
    shell::CurrentAppFolderHooks().structureFile = nullptr;
    FileTestFolder::TearDown();
  }

  // The POSIX path the text resolves to, or "" when nothing was filled.
  std::string Resolved(const std::string& text, OSErr* err) {
    FSSpec spec;
    // A zero length byte marks the specification as untouched. This tells the two kinds of fnfErr
    // apart: ":Out:b.txt" fills in an item that could be made, ":Missing:b.txt" fills in nothing.
    spec.name[0] = 0;
    *err = ResolveCommandPath(text, &spec);
    std::string posix;
    if (spec.name[0] == 0 || !FSSpecToPosixPath(spec, &posix)) return "";
    return posix;
  }
};

TEST_F(CommandPathsTest, EveryFormOfAPathNamesTheSameItem) {
  struct Case {
    std::string text;
    OSErr err;
    std::string posix;  // relative to the scratch folder; "" for nothing filled
  };
  const std::string longName = std::string(40, 'n') + ".txt";
  const Case cases[] = {
      {"Base.Q7S", noErr, "Base.Q7S"},
      {":Out:a.txt", noErr, "Out/a.txt"},
      {Colon("Out:a.txt"), noErr, "Out/a.txt"},
      {Posix("Out/a.txt"), noErr, "Out/a.txt"},
      {longName, noErr, longName},
      {":Out:b.txt", fnfErr, "Out/b.txt"},
      {"new.txt", fnfErr, "new.txt"},
      {":Missing:b.txt", fnfErr, ""},
      {Colon("Missing:b.txt"), fnfErr, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    OSErr err = noErr;
    const std::string posix = Resolved(c.text, &err);
    EXPECT_EQ(err, c.err);
    // The empty case is kept apart because Posix would put the scratch folder in front of it and
    // the expected path would no longer be empty.
    EXPECT_EQ(posix, c.posix.empty() ? "" : Posix(c.posix));
  }
}

TEST_F(CommandPathsTest, AnEmptyPathOrAFolderPathNamesTheFolder) {
  OSErr err = noErr;
  FSSpec spec;
  // An empty text succeeds and names the database folder itself, so a caller that needs a file
  // cannot take noErr as proof of one.
  ASSERT_EQ(ResolveCommandPath("", &spec), noErr);
  std::string posix;
  ASSERT_TRUE(FSSpecToPosixPath(spec, &posix));
  EXPECT_EQ(std::filesystem::path(posix), std::filesystem::path(posix_));
  EXPECT_EQ(Resolved(":Out:", &err), Posix("Out"));
  EXPECT_EQ(err, noErr);
}

// What is neither a file nor a folder is no document: the path names
// nothing and fills no specification, so no command opens, reads, deletes or
// replaces it. A link is taken for what it points to.
TEST_F(CommandPathsTest, DevicesFifosAndSocketsNameNothing) {
  ASSERT_EQ(mkfifo(Posix("pipe").c_str(), 0600), 0);
  const int listener = platform::test::MakeSocketFile(Posix("sock"));
  ASSERT_GE(listener, 0);
  // The two links show that the target decides: the one to a device is refused, while the one to a
  // plain file resolves and keeps the link's own path.
  std::filesystem::create_symlink("/dev/zero", Posix("zero-link"));
  std::filesystem::create_symlink(Posix("Out/a.txt"), Posix("a-link"));
  struct Case {
    std::string text;
    OSErr err;
    std::string posix;  // "" for nothing filled
  };
  // "/dev" itself resolves because it is a folder; only the nodes inside it are refused.
  const Case cases[] = {
      {"/dev/zero", fnfErr, ""},          {"/dev/null", fnfErr, ""}, {"pipe", fnfErr, ""},
      {Posix("pipe"), fnfErr, ""},        {":sock", fnfErr, ""},     {"zero-link", fnfErr, ""},
      {"a-link", noErr, Posix("a-link")}, {"/dev", noErr, "/dev"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    OSErr err = noErr;
    EXPECT_EQ(Resolved(c.text, &err), c.posix);
    EXPECT_EQ(err, c.err);
  }
  // The descriptor is held until the loop is done, so the socket is still open while ":sock" is
  // resolved.
  close(listener);
}

}  // namespace
}  // namespace language::commands
