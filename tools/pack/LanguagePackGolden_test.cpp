// The language pack of the repository, as the build compiles it.
#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "tools/pack/LanguagePack.h"
#include "tools/pack/PackResourceFiles.h"

namespace pack {
namespace {

// Fixture that compiles the repository's English pack anew for each test; the tests read the
// source texts in files_ and the compiled form in resources_. A fatal failure in SetUp keeps the
// test body from running, so a body can rely on both being filled.
class RepositoryPack : public ::testing::Test {
 protected:
  void SetUp() override {
    const char* source = std::getenv("Q7_SOURCE_DIR");
    ASSERT_NE(source, nullptr);
    std::string error;
    ASSERT_TRUE(ReadPackFolder(std::string(source) + "/language/pack/en", &files_, &error))
        << error;
    std::vector<Diagnostic> diagnostics;
    const bool compiled = CompilePack(files_, &resources_, &diagnostics);
    // The faults are reported before the assertion below stops the set-up, so one run lists them
    // all with their places.
    for (const Diagnostic& d : diagnostics) ADD_FAILURE() << FormatDiagnostic(d);
    ASSERT_TRUE(compiled);
  }

  // The pointer leads into resources_ and holds only while that vector is unchanged; null means
  // there is no such resource.
  const Resource* Find(ResType type, SInt16 id) const {
    for (const Resource& r : resources_)
      if (r.type == type && r.id == id) return &r;
    return nullptr;
  }

  // The description of command n as hex bytes.
  std::string DescriptionHex(int n) const {
    const Resource* syntax = Find('SYNT', 0);
    const std::string& s = syntax->data;
    // Offsets are stored high byte first and count from the start of the resource: bytes 00 00 0F
    // 30 give 3888, the first byte after the table of 972 offsets. The UInt8 casts keep bytes from
    // 80 up from being sign-extended.
    const size_t at = size_t(UInt8(s[size_t(n) * 4]) << 24 | UInt8(s[size_t(n) * 4 + 1]) << 16 |
                             UInt8(s[size_t(n) * 4 + 2]) << 8 | UInt8(s[size_t(n) * 4 + 3]));
    const size_t count = size_t(UInt8(s[at]) << 8 | UInt8(s[at + 1]));
    std::string hex;
    for (size_t i = 0; i < 4 + count * 12; ++i) {
      char b[4];
      std::snprintf(b, sizeof b, "%02x", UInt8(s[at + i]));
      // A space goes before byte 4 and then before each twelfth byte (16, 28, ...), which sets the
      // header and the entries apart as in the expected texts.
      if (i == 4 || (i > 4 && (i - 4) % 12 == 0)) hex += " ";
      hex += b;
    }
    return hex;
  }

  PackFiles files_;
  std::vector<Resource> resources_;
};

TEST_F(RepositoryPack, DecompilesToItsCanonicalTextAndCompilesBackToTheSameBytes) {
  PackFiles canonical, decompiled;
  std::vector<Diagnostic> diagnostics;
  ASSERT_TRUE(CanonicalPack(files_, &canonical, &diagnostics));
  std::string error;
  ASSERT_TRUE(DecompilePack(resources_, &decompiled, &error)) << error;
  ASSERT_EQ(decompiled.size(), canonical.size());
  for (const auto& [path, text] : canonical) EXPECT_EQ(decompiled[path], text) << path;
  std::vector<Resource> again;
  ASSERT_TRUE(CompilePack(decompiled, &again, &diagnostics));
  ASSERT_EQ(again.size(), resources_.size());
  for (size_t i = 0; i < again.size(); ++i) {
    EXPECT_EQ(again[i].type, resources_[i].type);
    EXPECT_EQ(again[i].id, resources_[i].id);
    EXPECT_EQ(again[i].data, resources_[i].data) << "resource id " << again[i].id;
  }
}

TEST_F(RepositoryPack, TheApplicationResourceFileHoldsThePack) {
  const char* path = std::getenv("Q7_RESOURCE_FILE");
  ASSERT_NE(path, nullptr);
  std::vector<Resource> built;
  std::string error;
  ASSERT_TRUE(ReadPackResources(path, &built, &error)) << error;
  std::map<std::pair<ResType, SInt16>, std::string> byId;
  for (const Resource& r : built) byId[{r.type, r.id}] = r.data;
  for (const Resource& r : resources_) {
    // A resource the built file lacks comes back as an empty string, which differs from non-empty
    // pack data and is reported under its id.
    const std::string& inFile = byId[std::make_pair(r.type, r.id)];
    EXPECT_EQ(inFile, r.data) << "resource id " << r.id;
  }
}

TEST_F(RepositoryPack, DescriptionsOfSampleCommands) {
  // Count, busy counter, then one 12-byte entry per group: kind, 0,
  // mismatch, alternative, mode, separator, 0, next A, next B.
  const std::pair<int, const char*> cases[] = {
      {8, "00010000 0100ffff00000100ffffffff"},
      {12, "00030000 0300ffff000001000002ffff 0100ffff000001000003ffff 0100ffff01020100ffffffff"},
      {41, "00030000 0300ffff000001000002ffff 0300ffff01020100ffff0003 0300ffff01020100ffffffff"},
      {48, "00030000 0000000200000000ffffffff 0f00ffff01020100ffff0003 1f00ffff01020000ffffffff"},
      // A loop not in brackets: no head entry, so parentheses are needed.
      {49,
       "00040000 0c00ffff01030100ffff0001 1e00ffff01030100ffff0001 0900ffff01030100ffff0001 "
       "0900ffff01020100ffffffff"},
      {218,
       "00040000 0100ffff000001000002ffff 0b00ffff000001000003ffff 0100ffff000001000004ffff "
       "0100ffff01020100ffffffff"},
      {229,
       "00040000 0b00ffff000001000002ffff 0b00ffff01030100ffff0002 1e00ffff01030100ffff0002 "
       "1e00ffff01020100ffffffff"},
      {260, "00030000 0c00ffff01030100ffff0003 0c00ffff01020100ffffffff 0b00ffff000001000001ffff"},
  };
  for (const auto& [number, hex] : cases)
    EXPECT_EQ(DescriptionHex(number), hex) << "command " << number;
}

}  // namespace
}  // namespace pack
