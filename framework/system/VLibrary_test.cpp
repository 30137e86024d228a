/*
 * Loads real libraries of the running system, the ones that hold the process's own cos and
 * gnu_get_libc_version, so no test library has to be built. The fixture finds their paths and
 * makes a temporary folder in which tests assemble bundles and files that cannot load.
 */
#include "framework/system/VLibrary.h"

#include <dlfcn.h>
#include <gnu/libc-version.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "framework/core/FrameworkTestFixture.h"
#include "framework/core/VUniString.h"
#include "framework/system/VFile.h"
#include "platform/Files.h"
#include "platform/TestTempFolder.h"

namespace {

// The file of the shared object that holds an address of this process.
std::string LibraryOf(const void* address) {
  // An address that belongs to no known object gives an empty string, which the assertions in
  // SetUp catch. The canonical path has its symbolic links resolved.
  Dl_info info;
  if (dladdr(address, &info) == 0 || !info.dli_fname) return {};
  return std::filesystem::canonical(info.dli_fname).string();
}

class VLibraryTest : public FrameworkTest {
 protected:
  void SetUp() override {
    FrameworkTest::SetUp();
    folder_ = platform::test::MakeTempFolder("q7lib.");
    // std::cos is overloaded; the cast picks the version for double, whose address can then be
    // looked up.
    libm_ = LibraryOf(reinterpret_cast<const void*>(static_cast<double (*)(double)>(&std::cos)));
    // Not printf: a sanitizer's runtime in the program takes that one over.
    libc_ = LibraryOf(reinterpret_cast<const void*>(&gnu_get_libc_version));
    ASSERT_FALSE(libm_.empty());
    ASSERT_FALSE(libc_.empty());
  }
  void TearDown() override {
    // The form with an error code does not throw, so a failed removal cannot keep the base class
    // from its own clean-up.
    std::error_code ec;
    std::filesystem::remove_all(folder_, ec);
    FrameworkTest::TearDown();
  }
  static VFile FileAt(const std::string& posix) {
    return VFile(platform::ColonPathFromPosix(posix));
  }
  std::string folder_, libm_, libc_;
};

TEST_F(VLibraryTest, PlainSharedObjectLoadsAsAFragment) {
  VLibrary lib(FileAt(libm_));
  ASSERT_TRUE(lib.IsLoaded());
  EXPECT_EQ(lib.GetKind(), VLibrary::kFragment);
  ASSERT_NE(lib.GetFile(), nullptr);
  auto cosine = reinterpret_cast<double (*)(double)>(lib.GetSymbolByCName("cos"));
  ASSERT_NE(cosine, nullptr);
  // Calling through the address shows that it is the real function and not just some non-null
  // pointer.
  EXPECT_EQ(cosine(0.0), 1.0);
  EXPECT_EQ(lib.GetSymbolByCName("q7_no_such_symbol"), nullptr);
  lib.Unload();
  EXPECT_FALSE(lib.IsLoaded());
  EXPECT_EQ(lib.GetError(), 0);
  lib.Unload();  // twice is harmless
  EXPECT_EQ(lib.GetError(), 0);
  EXPECT_EQ(lib.GetSymbolByCName("cos"), nullptr);
  EXPECT_EQ(lib.GetFile(), nullptr);
}

// printf and stdout are both exported by the same library, so the differing answers come from the
// kind of symbol and not from a missing name.
TEST_F(VLibraryTest, DataSymbolsOfAFragmentAreNotHandedOut) {
  VLibrary lib(FileAt(libc_));
  ASSERT_TRUE(lib.IsLoaded());
  EXPECT_NE(lib.GetSymbolByCName("printf"), nullptr);
  EXPECT_EQ(lib.GetSymbolByCName("stdout"), nullptr) << "a data object";
  VText name;
  name.FromCString("puts", kCharSetUTF8);
  EXPECT_NE(lib.GetSymbol(name), nullptr);
}

TEST_F(VLibraryTest, BundleFolderLoadsItsLinuxCode) {
  const std::string bundle = folder_ + "/Speller.bundle";
  std::filesystem::create_directories(bundle + "/Contents/Linux");
  // The code file has to carry the folder's name without its extension: Speller.bundle leads to
  // Contents/Linux/Speller.so. The link lets a known library stand in as the bundle's code.
  std::filesystem::create_symlink(libm_, bundle + "/Contents/Linux/Speller.so");
  VLibrary lib(FileAt(bundle));
  ASSERT_TRUE(lib.IsLoaded());
  EXPECT_EQ(lib.GetKind(), VLibrary::kBundle);
  EXPECT_NE(lib.GetSymbolByCName("cos"), nullptr);
}

TEST_F(VLibraryTest, WhatCannotLoadCountsAsAbsent) {
  // The file exists and can be read but is not in the format the loader takes, which makes this a
  // different failure from the missing file below.
  std::ofstream(folder_ + "/foreign.frag") << "\xCA\xFE\xBA\xBE not a Linux shared object";
  std::filesystem::create_directories(folder_ + "/Empty.bundle/Contents");
  struct Case {
    const char* what;
    std::string path;
  } cases[] = {
      {"foreign code", folder_ + "/foreign.frag"},
      {"a bundle without Linux code", folder_ + "/Empty.bundle"},
      {"a missing file", folder_ + "/missing.so"},
  };
  for (const Case& c : cases) {
    VLibrary lib(FileAt(c.path));
    EXPECT_FALSE(lib.IsLoaded()) << c.what;
    EXPECT_EQ(lib.GetKind(), VLibrary::kNothing) << c.what;
    EXPECT_EQ(lib.GetSymbolByCName("cos"), nullptr) << c.what;
  }
}

}  // namespace
