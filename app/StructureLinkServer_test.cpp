// A structure reached through a symbolic link, as an operator makes one
// (ln -s to a structure kept elsewhere), stays what it was whatever the
// server does with it: the link stays a link to the same file, the target
// takes every write and keeps its mode and owner, and the target's "open"
// mark is cleared when the server lets it go, on a refused opening too. The
// server runs with umask 027: nothing it makes is open to others.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "app/OperatorDatabaseForTests.h"
#include "engine/structure/PseudoResFormat.h"
#include "platform/Endian.h"

namespace {

namespace fs = std::filesystem;

class StructureLinkServerTest : public apptest::OperatorDatabaseFixture {
 protected:
  void SetUp() override {
    OperatorDatabaseFixture::SetUp();
    if (HasFatalFailure()) return;
    // The structure files are kept elsewhere; the database folder holds
    // links to them.
    fs::create_directory(dir_ + "/kept");
    for (const char* name : {"Shop.Q7B", "Shop.RSR"}) {
      fs::rename(dir_ + "/Shop/" + name, Kept(name));
      ASSERT_EQ(chmod(Kept(name).c_str(), 0640), 0);
      // Run as root, the files belong to someone else, whom they must keep.
      if (geteuid() == 0) {
        ASSERT_EQ(chown(Kept(name).c_str(), owner_, group_), 0);
      }
      fs::create_symlink(Kept(name), Linked(name));
    }
    for (const std::string& folder : {dir_ + "/Shop", dir_ + "/kept"})
      for (const auto& entry : fs::directory_iterator(folder)) made_.insert(entry.path().string());
  }
  std::string Kept(const std::string& name) const { return dir_ + "/kept/" + name; }
  std::string Linked(const std::string& name) const { return dir_ + "/Shop/" + name; }

  // Starts the server on the linked structure as the operator would, with
  // umask 027; its status once it has served (then stopped) or refused.
  int RunServer(const std::string& settings, bool serves) {
    const mode_t was = umask(027);
    const int status = Run({Linked("Shop.Q7B")}, settings, serves);
    umask(was);
    return status;
  }

  // What each link and its target are now; empty when as they were.
  std::string LinksChanged() const {
    std::string changed;
    for (const char* name : {"Shop.Q7B", "Shop.RSR"}) {
      struct stat st;
      if (lstat(Linked(name).c_str(), &st) != 0 || !S_ISLNK(st.st_mode))
        changed += std::string(" ") + name + " is no longer a link;";
      else if (fs::read_symlink(Linked(name)) != Kept(name))
        changed += std::string(" ") + name + " points elsewhere;";
      if (stat(Kept(name).c_str(), &st) != 0 || (st.st_mode & 07777) != 0640)
        changed += std::string(" the target of ") + name + " has mode 0" +
                   std::to_string(st.st_mode & 0777) + " (decimal);";
      if (st.st_uid != owner_ || st.st_gid != group_)
        changed += std::string(" the target of ") + name + " changed owner;";
    }
    // What the server made beside them takes its umask, and no copy of a
    // write-back is left.
    for (const std::string& folder : {dir_ + "/Shop", dir_ + "/kept"})
      for (const auto& entry : fs::directory_iterator(folder)) {
        const std::string item = entry.path().string();
        struct stat st;
        if (made_.count(item) || lstat(item.c_str(), &st) != 0) continue;
        if ((st.st_mode & 027) != 0 || item.find("Shop.Q7B") != std::string::npos ||
            item.find("Shop.RSR") != std::string::npos)
          changed +=
              " " + item + " made with mode " + std::to_string(st.st_mode & 0777) + " (decimal);";
      }
    return changed;
  }

  // Whether the structure file behind the link is still marked open.
  bool TargetMarkedOpen() const {
    std::ifstream in(Kept("Shop.Q7B"), std::ios::binary);
    const std::vector<char> bytes((std::istreambuf_iterator<char>(in)),
                                  std::istreambuf_iterator<char>());
    if (bytes.size() < size_t(pseudores::kHeaderMagic + 4)) return true;
    const UInt8* p = reinterpret_cast<const UInt8*>(bytes.data());
    return (platform::ReadBE32(p + pseudores::kHeaderFlags) & pseudores::kFlagOpenForWriting) != 0;
  }

  std::set<std::string> made_;
  const uid_t owner_ = geteuid() == 0 ? uid_t(65534) : geteuid();
  const gid_t group_ = geteuid() == 0 ? gid_t(65534) : getegid();  // what the creation made
};

TEST_F(StructureLinkServerTest, ALinkedStructureStaysALinkAndItsTargetKeepsItsModeAndOwner) {
  struct Case {
    const char* name;
    std::function<void()> before;
    std::string settings;
    int status;  // 0: served, then stopped; 1: refused
  };
  const Case cases[] = {
      {"served, then stopped", [] {}, "", 0},
      {"refused: its data file is gone", [&] { fs::remove(Linked("Shop.Q7D")); }, "", 1},
      {"a new data file made beside the link", [] {}, "create-data-file = yes\n", 0},
      {"served again", [] {}, "", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    c.before();
    EXPECT_EQ(RunServer(c.settings, c.status == 0), c.status) << output_;
    EXPECT_EQ(LinksChanged(), "") << output_;
    EXPECT_FALSE(TargetMarkedOpen()) << output_;
  }
  // What the server made itself takes its umask: nothing is open to others.
  struct stat st;
  ASSERT_EQ(stat(Linked("Shop.Q7D").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 027, 0u) << std::oct << (st.st_mode & 0777);
}

}  // namespace
