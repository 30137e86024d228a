#include "framework/ui/VSystemFonts.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "framework/core/FrameworkTestFixture.h"
#include "framework/core/VObjectArrays.h"
#include "framework/core/VUniString.h"
#include "framework/system/FrameworkGlobals.h"
#include "platform/draw/Fonts.h"

namespace {

class VSystemFontsTest : public FrameworkTest {
 protected:
  void SetUp() override {
    FrameworkTest::SetUp();
    platform::sim::ResetFonts();
    framework_ui::ResetForTests();
  }
  void TearDown() override {
    platform::sim::ResetFonts();
    framework_ui::ResetForTests();
    FrameworkTest::TearDown();
  }
};

using Names = std::vector<std::string>;

TEST_F(VSystemFontsTest, TheBundledFacesAreListedByName) {
  VSystemFonts sys;
  sys.BuildFontLists();
  EXPECT_EQ(sys.GetFontNames(), (Names{"DejaVu Sans", "DejaVu Sans Mono", "DejaVu Serif"}));
  EXPECT_EQ(sys.GetFontNames2(), sys.GetFontNames());
  struct Case {
    const char* name;
    SInt16 number;
  } cases[] = {{"DejaVu Sans", 3}, {"DejaVu Sans Mono", 4}, {"DejaVu Serif", 20}};
  for (const Case& c : cases) {
    EXPECT_EQ(sys.GetFontNumber(c.name), c.number) << c.name;
    std::string name;
    sys.GetFontName(c.number, &name);
    EXPECT_EQ(name, c.name);
  }
  // 0 and 1 stand for the system and application fonts.
  std::string name;
  sys.GetFontName(systemFont, &name);
  EXPECT_EQ(name, "DejaVu Sans");
  sys.GetFontName(applicationFont, &name);
  EXPECT_EQ(name, "DejaVu Sans");
  // Unknown both here and on the platform.
  EXPECT_EQ(sys.GetFontNumber("Nowhere"), 0);
  sys.GetFontName(999, &name);
  EXPECT_EQ(name, "");
}

TEST_F(VSystemFontsTest, HiddenFamiliesAreNamedButNotListed) {
  platform::sim::RegisterFontFamily(300, ".LastResort");
  platform::sim::RegisterFontFamily(301, "%Private");
  platform::sim::RegisterFontFamily(302, "Alpha", "Alpha Type");
  VSystemFonts sys;
  sys.BuildFontLists();
  EXPECT_EQ(sys.GetFontNames(),
            (Names{"Alpha", "DejaVu Sans", "DejaVu Sans Mono", "DejaVu Serif"}));
  // The second names stay beside their families through the sort.
  EXPECT_EQ(sys.GetFontNames2(),
            (Names{"Alpha Type", "DejaVu Sans", "DejaVu Sans Mono", "DejaVu Serif"}));
  struct Case {
    const char* name;
    SInt16 number;
  } cases[] = {{".LastResort", 300}, {"%Private", 301}, {"Alpha", 302}};
  for (const Case& c : cases) {
    EXPECT_EQ(sys.GetFontNumber(c.name), c.number) << c.name;
    std::string name;
    sys.GetFontName(c.number, &name);
    EXPECT_EQ(name, c.name);
  }
}

// The texts of an array, read back through the value interface.
Names Texts(const VArrayString& array) {
  Names out;
  for (SInt32 i = 1; i <= array.GetCount(); ++i) {
    VStr<255> text;
    array.GetFormattedString(text, nullptr, i);
    char bytes[256];
    text.ToCString(bytes, sizeof bytes, kCharSetUTF8, nullptr);
    out.push_back(bytes);
  }
  return out;
}

TEST_F(VSystemFontsTest, TheNameArraysFollowTheListsAndAreKeptUntilTheyAreBuiltAgain) {
  platform::sim::RegisterFontFamily(302, "Alpha", "Alpha \xC3\xA9");
  VSystemFonts sys;
  sys.BuildFontLists();
  const VArrayString& first = sys.GetFontNameArray();
  EXPECT_EQ(Texts(first), sys.GetFontNames());
  // The type system's names are UTF-8 and stay so.
  EXPECT_EQ(Texts(sys.GetFontNameArray2()), sys.GetFontNames2());
  EXPECT_EQ(&sys.GetFontNameArray(), &first) << "made once";

  platform::sim::RegisterFontFamily(303, "Beta");
  EXPECT_EQ(Texts(sys.GetFontNameArray()).size(), 4u) << "kept until the lists are rebuilt";
  sys.BuildFontLists();
  EXPECT_EQ(Texts(sys.GetFontNameArray()),
            (Names{"Alpha", "Beta", "DejaVu Sans", "DejaVu Sans Mono", "DejaVu Serif"}));
}

TEST_F(VSystemFontsTest, DuplicateNamesKeepOneEntryAndLateFamiliesFallBackToThePlatform) {
  // Two families whose names differ only in case make one entry.
  platform::sim::RegisterFontFamily(400, "Beta");
  platform::sim::RegisterFontFamily(401, "BETA");
  VSystemFonts sys;
  sys.BuildFontLists();
  Names listed = sys.GetFontNames();
  ASSERT_EQ(listed.size(), 4u);
  EXPECT_TRUE(listed[0] == "Beta" || listed[0] == "BETA") << listed[0];
  const SInt16 kept = sys.GetFontNumber("Beta");
  EXPECT_TRUE(kept == 400 || kept == 401);
  // The other number is no longer in the lists: the platform names it.
  std::string name;
  sys.GetFontName(kept == 400 ? 401 : 400, &name);
  EXPECT_EQ(name, kept == 400 ? "BETA" : "Beta");

  // A family added after the lists were built is found through the platform.
  platform::sim::RegisterFontFamily(500, "Gamma");
  EXPECT_EQ(sys.GetFontNumber("gamma"), 500);  // the platform ignores case
  sys.GetFontName(500, &name);
  EXPECT_EQ(name, "Gamma");
  // Building again takes it in.
  sys.BuildFontLists();
  EXPECT_EQ(sys.GetFontNames().size(), 5u);
}

TEST_F(VSystemFontsTest, TheFrameworkBuildsTheListsAtStartOnceInstalled) {
  platform::sim::RegisterFontFamily(302, "Alpha");
  // The fixture started the framework without the hook: nothing is listed.
  EXPECT_TRUE(SystemFonts().GetFontNames().empty());
  TermFramework();
  InstallFrameworkUiHooks();
  ASSERT_EQ(InitFramework(&FakeHost::Callback, 0), noErr);
  EXPECT_EQ(SystemFonts().GetFontNames(),
            (Names{"Alpha", "DejaVu Sans", "DejaVu Sans Mono", "DejaVu Serif"}));
  EXPECT_EQ(SystemFonts().GetFontNumber("Alpha"), 302);
}

TEST_F(VSystemFontsTest, TheSystemFontSizeIsThePlatforms) { EXPECT_EQ(SysFontSize(), 12); }

// The name arrays are framework objects: they go when the framework ends,
// so the lists dropped afterwards (at the program's exit, or when a new
// start builds them again) free nothing into a memory manager that is gone.
TEST_F(VSystemFontsTest, TheNameArraysGoWhenTheFrameworkEnds) {
  InstallFrameworkUiHooks();
  TermFramework();
  ASSERT_EQ(InitFramework(&FakeHost::Callback, 0), noErr);
  EXPECT_EQ(SystemFonts().GetFontNameArray().GetCount(), 3);
  EXPECT_EQ(SystemFonts().GetFontNameArray2().GetCount(), 3);
  TermFramework();
  ASSERT_EQ(Framework().memoryMgr, nullptr);
  SystemFonts() = VSystemFonts{};
  // Started again, the lists are built whole.
  ASSERT_EQ(InitFramework(&FakeHost::Callback, 0), noErr);
  EXPECT_EQ(SystemFonts().GetFontNameArray().GetCount(), 3);
}

}  // namespace
