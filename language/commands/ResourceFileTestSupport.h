// Test support of the resource families: a scratch database folder whose
// structure has a resource file of its own ("Base.RSR", below the
// application's in the chain), an open database and the language's stack.
// Header only: linked into tests alone.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "language/commands/DocumentTestSupport.h"
#include "language/commands/ResourceFileCommands.h"
#include "language/core/LanguageTestSupport.h"
#include "platform/Files.h"
#include "platform/Memory.h"
#include "platform/Resources.h"
#include "shell/ApplicationGlobals.h"

namespace language::commands::test {

inline SInt16& StructureResFileForTests() {
  static SInt16 file = -1;
  return file;
}

class ResourceFileFixture : public DocumentFixture {
 protected:
  void SetUp() override {
    // The error dialogs are caught (their texts come from the pack).
    texts_.Start(120);
    DocumentFixture::SetUp();
    ASSERT_EQ(platform::CreateResFileAtPath(Posix("Base.RSR")), noErr);
    structure_ = platform::OpenResFileAtPath(Posix("Base.RSR"), fsRdWrPerm);
    ASSERT_GT(structure_, 0);
    StructureResFileForTests() = structure_;
    CurrentResourceFileHooks().structureResFile = [] { return StructureResFileForTests(); };
    shell::AppGlobals().databaseOpen = 1;
    ASSERT_EQ(InitResourceFileStack(), noErr);
  }
  void TearDown() override {
    // The files of the test are closed before the folder goes; the
    // program's own stay for the fixtures below.
    CloseLanguageResourceFiles();
    if (platform::ResFileRefAtPath(Posix("Base.RSR")) == structure_) CloseResFile(structure_);
    shell::AppGlobals().databaseOpen = 0;
    StructureResFileForTests() = -1;
    DocumentFixture::TearDown();
    texts_.Stop();
  }

  // The first line of the last error dialog.
  std::string LastShown() const { return texts_.shown.empty() ? "" : texts_.shown.back(); }
  // The pack's text of STR# 91 item, as the dialog shows it.
  static std::string ItemText(SInt16 item) {
    Str255 text;
    GetIndString(text, 91, item);
    EXPECT_GT(text[0], 0) << "STR# 91 item " << item;
    return std::string(reinterpret_cast<const char*>(text + 1), text[0]);
  }

  // The reference a process variable holds (a document reference).
  SInt16 Ref(const std::string& name) { return SInt16(Get(name).longint); }
  std::string Text(const std::string& name) { return language::test::TextOf(Get(name)); }

  // Adds and writes a resource in the file (which stays current after).
  static void AddTo(SInt16 file, ResType type, SInt16 id, const std::string& bytes) {
    UseResFile(file);
    Handle h = NewHandle(Size(bytes.size()));
    if (!bytes.empty()) std::memcpy(*h, bytes.data(), bytes.size());
    AddResource(h, type, id, nullptr);
    ASSERT_EQ(ResError(), noErr);
    WriteResource(h);
    ASSERT_EQ(ResError(), noErr);
  }
  // The bytes of a resource of the file alone; "<none>" when absent.
  static std::string BytesIn(SInt16 file, ResType type, SInt16 id) {
    const SInt16 saved = CurResFile();
    UseResFile(file);
    Handle h = Get1Resource(type, id);
    UseResFile(saved);
    if (h == nullptr) return "<none>";
    return std::string(*h, size_t(GetHandleSize(h)));
  }

  SInt16 structure_ = -1;
  language::test::ErrorFirstLines texts_;
};

}  // namespace language::commands::test
