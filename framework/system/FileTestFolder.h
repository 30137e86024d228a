// A scratch folder for the file tests: made empty under $TMPDIR (or /tmp)
// for each test and removed with everything in it afterwards. Tests name
// items by colon path, as the program does.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "platform/Files.h"
#include "platform/TestTempFolder.h"

// The folder and its helpers, for fixtures with another base (a test of the
// language commands, say).
class ScratchFolder {
 public:
  // Makes the folder and counts the forks open from here; false when it
  // cannot be made.
  bool MakeScratchFolder(const std::string& prefix) {
    posix_ = platform::test::MakeTempFolder(prefix);
    if (posix_.empty()) return false;
    colon_ = platform::ColonPathFromPosix(posix_) + ":";
    platform::sim::ResetFileHooks();
    // Counted from here: a program running many tests in one process may
    // hold forks that an earlier fixture opened for the whole program.
    forksAtStart_ = platform::OpenForkCount();
    return true;
  }
  void RemoveScratchFolder() {
    platform::sim::ResetFileHooks();
    EXPECT_EQ(platform::OpenForkCount(), forksAtStart_) << "a test left a fork open";
    platform::test::RemoveTempFolder(posix_);
  }

  // The colon path of name inside the scratch folder.
  std::string Colon(const std::string& name) const { return colon_ + name; }
  std::string Posix(const std::string& name) const { return posix_ + "/" + name; }
  void WriteFile(const std::string& name, const std::string& bytes) const {
    std::ofstream(Posix(name), std::ios::binary) << bytes;
  }
  std::string ReadFile(const std::string& name) const {
    std::ifstream in(Posix(name), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  bool Exists(const std::string& name) const {
    return std::filesystem::exists(std::filesystem::symlink_status(Posix(name)));
  }

  std::string posix_;
  std::string colon_;  // ends with ':'
  decltype(platform::OpenForkCount()) forksAtStart_ = 0;
};

class FileTestFolder : public ::testing::Test, public ScratchFolder {
 protected:
  void SetUp() override { ASSERT_TRUE(MakeScratchFolder("q7files.")); }
  void TearDown() override { RemoveScratchFolder(); }
};
