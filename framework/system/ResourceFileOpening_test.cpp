#include "framework/system/ResourceFileOpening.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "framework/system/FileTestFolder.h"
#include "platform/Resources.h"

namespace {

class ResourceFileOpeningTest : public FileTestFolder {
 protected:
  FSRef Ref(const std::string& name) {
    FSRef ref;
    EXPECT_EQ(FSMakeRefFromColonPath(Colon(name), &ref), noErr);
    return ref;
  }
};

TEST_F(ResourceFileOpeningTest, CreateAndOpen) {
  const FSRef fresh = Ref("fresh.rsrc");
  ASSERT_EQ(CreateResourceFileSpec(fresh, MakeOSType("Q706"), MakeOSType("Q7RS"), false), noErr);
  FSCatalogInfo info;
  ASSERT_EQ(FSGetCatalogInfo(fresh, &info), noErr);
  EXPECT_EQ(info.fileCreator, MakeOSType("Q706"));
  const SInt16 a = OpenResourceFileSpec(fresh, fsRdWrPerm);
  ASSERT_GT(a, 0);
  EXPECT_EQ(OpenResourceFileSpec(fresh, 0), a) << "permission 0 reuses the open file";
  CloseResFile(a);

  // An existing file with data: kept as it is without the flag, replaced with it.
  WriteFile("data.bin", "precious");
  const FSRef data = Ref("data.bin");
  EXPECT_EQ(CreateResourceFileSpec(data, 0, 0, false), dupFNErr);
  EXPECT_EQ(ReadFile("data.bin"), "precious");
  ASSERT_EQ(CreateResourceFileSpec(data, 0, 0, true), noErr);
  const SInt16 b = OpenResourceFileSpec(data, fsRdPerm);
  EXPECT_GT(b, 0) << "now a resource file";
  if (b > 0) CloseResFile(b);

  // An existing empty file receives the map.
  WriteFile("empty.rsrc", "");
  EXPECT_EQ(CreateResourceFileSpec(Ref("empty.rsrc"), 0, 0, false), noErr);

  EXPECT_EQ(OpenResourceFileSpec(Ref("missing.rsrc"), fsRdPerm), -1);
  EXPECT_EQ(OpenResourceFileSpec(Ref("empty.txt"), fsRdPerm), -1);
}

TEST_F(ResourceFileOpeningTest, FirstItemOfAPluginFolder) {
  std::filesystem::create_directories(Posix("Plugin/inner"));
  WriteFile("Plugin/.hidden", "x");
  WriteFile("Plugin/b-code", "x");
  WriteFile("Plugin/c-code", "x");
  FSRef found;
  ASSERT_TRUE(ResolveFirstItemInFolder(Ref("Plugin"), &found));
  EXPECT_EQ(found, Ref("Plugin:b-code")) << "the first visible item; hidden names skipped";

  // An alias inside wins over the visible items and is resolved.
  WriteFile("target", "x");
  ASSERT_EQ(FSMakeAlias(Ref("Plugin:z-link"), Ref("target")), noErr);
  ASSERT_TRUE(ResolveFirstItemInFolder(Ref("Plugin"), &found));
  EXPECT_EQ(found, Ref("target"));

  // A plain file is itself; an alias to one is resolved.
  ASSERT_TRUE(ResolveFirstItemInFolder(Ref("target"), &found));
  EXPECT_EQ(found, Ref("target"));
  ASSERT_EQ(FSMakeAlias(Ref("link"), Ref("target")), noErr);
  ASSERT_TRUE(ResolveFirstItemInFolder(Ref("link"), &found));
  EXPECT_EQ(found, Ref("target"));

  // Nothing usable: a folder whose first choice is a folder, an empty folder,
  // a missing item.
  std::filesystem::create_directories(Posix("Nested/a-folder"));
  EXPECT_FALSE(ResolveFirstItemInFolder(Ref("Nested"), &found));
  std::filesystem::create_directories(Posix("Empty"));
  EXPECT_FALSE(ResolveFirstItemInFolder(Ref("Empty"), &found));
  EXPECT_FALSE(ResolveFirstItemInFolder(Ref("missing"), &found));
}

}  // namespace
