// Test support of the document families: the pack's commands over a
// scratch database folder (the structure file "Base.Q7S" lies in it, so bare
// names and ':' paths land there), a daemon's Responder unless a test
// scripts one. Header only: linked into tests alone.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "language/commands/CommandTestSupport.h"
#include "language/commands/DocumentDialogs.h"
#include "platform/Files.h"
#include "platform/TestTempFolder.h"
#include "shell/AppFolders.h"

namespace language::commands::test {

inline std::string& DocumentTestStructurePath() {
  static std::string path;
  return path;
}

class DocumentFixture : public PackCommandFixture {
 protected:
  void SetUp() override {
    PackCommandFixture::SetUp();
    posix_ = platform::test::MakeTempFolder("q7docs.");
    ASSERT_FALSE(posix_.empty());
    colon_ = platform::ColonPathFromPosix(posix_) + ":";
    platform::sim::ResetFileHooks();
    forksAtStart_ = platform::OpenForkCount();
    DocumentTestStructurePath() = Posix("Base.Q7S");
    WriteFile("Base.Q7S", "structure");
    shell::CurrentAppFolderHooks().structureFile = [](FSRef* file) {
      *file = FSRef{DocumentTestStructurePath()};
      return true;
    };
    ResetFileTypeTableForTests();
  }
  void TearDown() override {
    ResetFileTypeTableForTests();
    shell::CurrentAppFolderHooks().structureFile = nullptr;
    platform::sim::ResetFileHooks();
    EXPECT_EQ(platform::OpenForkCount(), forksAtStart_) << "a test left a fork open";
    platform::test::RemoveTempFolder(posix_);
    PackCommandFixture::TearDown();
  }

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
  void MakeFolder(const std::string& name) const { std::filesystem::create_directory(Posix(name)); }

  // The text of the process variable DOCUMENT (a text or fixed string).
  std::string Document() {
    const LangValue v = Get("DOCUMENT");
    if (v.type == kFixedStringType)
      return std::string(reinterpret_cast<const char*>(v.string + 1), v.string[0]);
    return language::test::TextOf(v);
  }
  UInt8 DocumentType() { return Get("DOCUMENT").type; }

  std::string posix_;
  std::string colon_;  // ends with ':'
  decltype(platform::OpenForkCount()) forksAtStart_ = 0;
};

// A Str255 of the text (cut at 255).
struct PathString {
  Str255 bytes = {0};
  explicit PathString(const std::string& text) {
    bytes[0] = UInt8(text.size() > 255 ? 255 : text.size());
    std::memcpy(bytes + 1, text.data(), bytes[0]);
  }
  std::string Text() const {
    return std::string(reinterpret_cast<const char*>(bytes + 1), bytes[0]);
  }
  operator StringPtr() { return bytes; }
};

}  // namespace language::commands::test
