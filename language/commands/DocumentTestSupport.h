// Test support of the document families: the pack's commands over a
// scratch database folder (the structure file "Base.Q7S" lies in it, so bare
// names and ':' paths land there), a daemon's Responder unless a test
// scripts one. Header only: linked into tests alone.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>

#include "framework/system/FileTestFolder.h"
#include "language/commands/CommandTestSupport.h"
#include "language/commands/DocumentDialogs.h"
#include "platform/Files.h"
#include "shell/AppFolders.h"

namespace language::commands::test {

inline std::string& DocumentTestStructurePath() {
  static std::string path;
  return path;
}

class DocumentFixture : public PackCommandFixture, public ScratchFolder {
 protected:
  void SetUp() override {
    PackCommandFixture::SetUp();
    ASSERT_TRUE(MakeScratchFolder("q7docs."));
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
    RemoveScratchFolder();
    PackCommandFixture::TearDown();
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
