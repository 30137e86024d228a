// Test support of the file commands: the pack's commands run in a scratch
// folder that holds a structure file, so the scratch folder is the database
// folder, with the error dialogs' first lines recorded ("91.n") to show
// which text a report chose. Header only: linked into tests alone.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "language/commands/CommandTestSupport.h"
#include "language/core/LanguageTestSupport.h"
#include "platform/Files.h"
#include "platform/TestTempFolder.h"
#include "platform/VolumeFolderIds.h"
#include "shell/AppFolders.h"

namespace language::commands::test {

class FileCommandFixture : public PackCommandFixture {
 protected:
  void SetUp() override {
    PackCommandFixture::SetUp();
    texts_.Start(120);
    posix_ = platform::test::MakeTempFolder("q7filecmds.");
    ASSERT_FALSE(posix_.empty());
    platform::sim::ResetFileHooks();
    forksAtStart_ = platform::OpenForkCount();
    StructurePath() = posix_ + "/Base.Q7S";
    WriteFile("Base.Q7S", "structure");
    shell::CurrentAppFolderHooks().structureFile = [](FSRef* file) {
      *file = FSRef{StructurePath()};
      return true;
    };
  }
  void TearDown() override {
    shell::CurrentAppFolderHooks().structureFile = nullptr;
    platform::sim::ResetFileHooks();
    EXPECT_EQ(platform::OpenForkCount(), forksAtStart_) << "a command left a fork open";
    std::filesystem::permissions(posix_, std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::add);
    platform::test::RemoveTempFolder(posix_);
    texts_.Stop();
    PackCommandFixture::TearDown();
  }

  static std::string& StructurePath() {
    static std::string path;
    return path;
  }

  std::string Posix(const std::string& name) const { return posix_ + "/" + name; }
  // The full colon path of name in the scratch folder.
  std::string Colon(const std::string& name) const {
    return platform::ColonPathFromPosix(posix_) + ":" + name;
  }
  FSRef Ref(const std::string& name) const { return FSRef{Posix(name)}; }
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
  void MakeFolder(const std::string& name) const {
    std::filesystem::create_directories(Posix(name));
  }
  // The names in the scratch folder (or a folder in it), sorted.
  std::vector<std::string> Listing(const std::string& folder = "") const {
    std::vector<std::string> names;
    for (const auto& e :
         std::filesystem::directory_iterator(folder.empty() ? posix_ : Posix(folder)))
      names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  }
  std::vector<std::string> Elements(std::string_view name) {
    const LangValue v = Get(name);
    std::vector<std::string> out;
    for (SInt32 i = 1; i <= v.array.count; ++i) out.push_back(language::test::ElementText(v, i));
    return out;
  }
  std::string Text(std::string_view name) { return language::test::TextOf(Get(name)); }
  // The text as a line's literal.
  static std::string Q(const std::string& text) { return language::test::MethodLiteral(text); }
  // The text the last report chose, "" when none was shown.
  std::string LastReport() const { return texts_.shown.empty() ? "" : texts_.shown.back(); }

  language::test::ErrorFirstLines texts_;
  std::string posix_;
  SInt32 forksAtStart_ = 0;
};

}  // namespace language::commands::test
