// The English pack opened as the application's resources, with the start-up
// tables built from it: as the build compiled it into the application's file
// (ApplicationPackFixture), or compiled from its sources in the tree
// (RepositoryPackFixture), so that a test reads the pack as it stands there;
// TakeResource sees every compiled resource first.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "framework/system/StringLists.h"
#include "language/core/LanguagePackTestSupport.h"
#include "language/core/LanguageTestSupport.h"
#include "platform/Memory.h"
#include "platform/Resources.h"
#include "shell/ApplicationTestFiles.h"
#include "tools/pack/LanguagePack.h"

namespace language::test {

class ApplicationPackFixture : public LanguageFixture {
 protected:
  void SetUp() override {
    LanguageFixture::SetUp();
    const char* resources = std::getenv("Q7_RESOURCE_FILE");
    ASSERT_NE(resources, nullptr);
    const SInt16 file = platform::OpenResFileAtPath(resources, fsRdPerm);
    ASSERT_GT(file, 0);
    StartLanguageFromPack(file);
  }
  void TearDown() override {
    ResetStringListCache();
    platform::CloseAllResFiles();
    LanguageFixture::TearDown();
  }
};

class RepositoryPackFixture : public LanguageFixture {
 protected:
  void SetUp() override {
    LanguageFixture::SetUp();
    const char* source = std::getenv("Q7_SOURCE_DIR");
    ASSERT_NE(source, nullptr);
    pack::PackFiles files;
    std::string error;
    ASSERT_TRUE(pack::ReadPackFolder(std::string(source) + "/language/pack/en", &files, &error))
        << error;
    std::vector<pack::Resource> compiled;
    std::vector<pack::Diagnostic> diagnostics;
    ASSERT_TRUE(pack::CompilePack(files, &compiled, &diagnostics));
    std::vector<shell::test::TestResource> resources;
    for (const pack::Resource& r : compiled) {
      TakeResource(r);
      Handle h = nullptr;
      ASSERT_EQ(PtrToHand(r.data.data(), &h, Size(r.data.size())), noErr);
      resources.push_back({r.type, r.id, h});
    }
    folder_.WriteResourceFile("pack.rsrc", resources);
    const SInt16 file = platform::OpenResFileAtPath(folder_.Path("pack.rsrc"), fsRdPerm);
    ASSERT_GT(file, 0);
    StartLanguageFromPack(file);
  }
  void TearDown() override {
    platform::CloseAllResFiles();
    LanguageFixture::TearDown();
  }
  virtual void TakeResource(const pack::Resource& resource) { (void)resource; }

  shell::test::ScratchFolder folder_;
};

}  // namespace language::test
