#include "framework/system/BundleInfo.h"

#include <filesystem>
#include <fstream>

#include "framework/system/FileTestFolder.h"

namespace {

constexpr OSType kUnknownCreator = 0x3F3F3F3F;  // '????'

class BundleInfoTest : public FileTestFolder {};

TEST_F(BundleInfoTest, TypeAndCreatorComeFromTheBundlesPackageInfo) {
  std::filesystem::create_directories(Posix("Chart.bundle/Contents/Linux"));
  std::ofstream(Posix("Chart.bundle/Contents/PkgInfo"), std::ios::binary) << "Q7CBQ706";
  std::filesystem::create_directories(Posix("Bare.bundle/Contents"));
  std::filesystem::create_directories(Posix("Short.bundle/Contents"));
  std::ofstream(Posix("Short.bundle/Contents/PkgInfo"), std::ios::binary) << "Q7C";
  std::filesystem::create_directories(Posix("Plain folder"));
  WriteFile("Plugin.so", "not a bundle");
  struct Case {
    const char* name;
    const char* item;
    bool bundle;
    OSType type, creator;
  };
  const Case cases[] = {
      {"a bundle with its package info", "Chart.bundle", true, 'Q7CB', 'Q706'},
      {"a bundle without it", "Bare.bundle", true, 'BNDL', kUnknownCreator},
      {"a cut package info", "Short.bundle", true, 'BNDL', kUnknownCreator},
      {"a folder without contents", "Plain folder", false, 0, 0},
      {"a plain file", "Plugin.so", false, 0, 0},
      {"nothing there", "Missing.bundle", false, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    OSType type = 1, creator = 1;
    FSRef item;
    ASSERT_EQ(FSMakeRefFromColonPath(Colon(c.item), &item), noErr);
    EXPECT_EQ(GetBundlePackageInfo(item, &type, &creator), c.bundle);
    EXPECT_EQ(type, c.type);
    EXPECT_EQ(creator, c.creator);
    type = creator = 1;
    EXPECT_EQ(GetSpecBundleInfo(item, &type, &creator), c.bundle);
    EXPECT_EQ(type, c.type);
  }
}

}  // namespace
