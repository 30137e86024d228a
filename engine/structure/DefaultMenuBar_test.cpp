// The default menu bar of a new database: its bytes, its list entry, its
// name, and the standard menus copied or reused.
#include "engine/structure/DefaultMenuBar.h"

#include <gtest/gtest.h>

#include "engine/structure/MenuBarLoading.h"
#include "engine/structure/PreferenceSettingsTestSupport.h"

using namespace prefsettingstest;

namespace {

// Runs the default menu bar through its public calls and compares raw resource bytes, since the
// stored layout is what has to stay stable. Menu builds a 'MENQ' image with 24 head bytes and 86
// per item, which a test puts in the application's resources or copies into the structure. The
// call under test then makes a bar, and the fixture's helpers find its free id and name so that
// its 'BAQ7' and 'LIBA' bytes can be checked. A title has to fit the 21 bytes between offset 3 and
// the first item.
std::vector<UInt8> Menu(const std::string& title, int items) {
  std::vector<UInt8> m(24 + 86 * size_t(items), 0);
  m[1] = UInt8(items);
  m[2] = UInt8(title.size());
  std::memcpy(&m[3], title.data(), title.size());
  for (int i = 0; i < items; ++i) m[24 + 86 * size_t(i)] = 1, m[25 + 86 * size_t(i)] = 'x';
  return m;
}

class DefaultMenuBarTest : public PreferenceSettingsTest {
 protected:
  std::string BarName(SInt16 id) {
    Str255 name;
    GetPseudoResourceName('BAQ7', id, name);
    return std::string(reinterpret_cast<const char*>(name + 1), name[0]);
  }
  // The bar gets whatever id is free, so tests ask the handle for it instead of assuming a number.
  SInt16 IdOf(Handle h) {
    SInt16 id = 0;
    ResType type = 0;
    GetPseudoResInfo(h, &id, &type);
    return id;
  }
};

TEST_F(DefaultMenuBarTest, ANewStructureGetsBarOneWithTheThreeStandardMenus) {
  OpenShippedResources();
  Handle bar = CreateDefaultMenuBar();
  ASSERT_NE(bar, nullptr);
  const SInt16 barId = IdOf(bar);
  const std::vector<UInt8> bytes = StructureBytes('BAQ7', barId);
  // Three menus make 36 bytes: entries at 12, 18 and 24, then the zero tail from 30.
  ASSERT_EQ(bytes.size(), 18u + 3 * 6);
  const std::vector<UInt8> header = {0, 3, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0};
  EXPECT_EQ(std::vector<UInt8>(bytes.begin(), bytes.begin() + 12), header);
  EXPECT_EQ(std::vector<UInt8>(bytes.end() - 6, bytes.end()), std::vector<UInt8>(6, 0));
  for (int n = 0; n < 3; ++n) {
    const SInt16 menuId = SInt16(platform::ReadBE16(&bytes[12 + 6 * size_t(n)]));
    EXPECT_EQ(platform::ReadBE32(&bytes[14 + 6 * size_t(n)]), 0u);
    // Each entry names a copy of the application's menu, byte for byte.
    Handle app = GetResource('MENQ', SInt16(128 + n));
    ASSERT_NE(app, nullptr);
    EXPECT_EQ(StructureBytes('MENQ', menuId), std::vector<UInt8>(*app, *app + GetHandleSize(app)));
  }
  EXPECT_EQ(StructureBytes('LIBA', 0), (std::vector<UInt8>{0, 1, UInt8(barId >> 8), UInt8(barId)}));
  EXPECT_EQ(ReadPrefByte('MEGA', -1, 0), 1);
  EXPECT_EQ(BarName(barId), "Menu Bar #1");
  EXPECT_EQ(MenuBarCount(), 1);

  // The list and the bar reached the disk with the flush.
  ClosePseudoResFile(structure_, false);
  ASSERT_GT(OpenPseudoResFile("Disk:Base.Q7B", false), 0);
  EXPECT_EQ(StructureBytes('BAQ7', barId), bytes);
  EXPECT_EQ(StructureBytes('LIBA', 0).size(), 4u);
}

TEST_F(DefaultMenuBarTest, MenusOfTheSameTitleAreReusedAndMissingOnesLeftOut) {
  OpenEmptyApplication();
  Add('STR#', 71, StringList({"A bar name that is long enough to be cut"}));
  Add('STR#', 900, StringList({"Fichier"}));
  Add('MENQ', 128, Menu(":900,1", 1));  // resolves to "Fichier"
  Add('MENQ', 130, Menu("Mode", 2));    // no 129
  // The structure already has "Fichier" (plain) and "Mode".
  Handle fichier = NewHandle(24);
  std::vector<UInt8> m = Menu("Fichier", 0);
  std::memcpy(*fichier, m.data(), 24);
  AddPseudoResource(fichier, 'MENQ', 40);
  Handle mode = NewHandle(24);
  m = Menu("Mode", 0);
  std::memcpy(*mode, m.data(), 24);
  AddPseudoResource(mode, 'MENQ', 41);

  Handle bar = CreateDefaultMenuBar();
  ASSERT_NE(bar, nullptr);
  const std::vector<UInt8> bytes = StructureBytes('BAQ7', IdOf(bar));
  // Two menus make 18 + 12 = 30 bytes. The absent 129 leaves no gap: "Mode" takes the second
  // entry, at offset 18, whose id has its low byte at 19.
  std::vector<UInt8> expected(30, 0);
  expected[1] = 2;
  expected[5] = 1;
  expected[13] = 40;
  expected[19] = 41;
  EXPECT_EQ(bytes, expected);
  EXPECT_EQ(CountPseudoResources('MENQ', true), 2);  // no copies
  // The 31st character is the space after "enough", so the appended "1" falls outside the cut.
  EXPECT_EQ(BarName(IdOf(bar)), std::string("A bar name that is long enough ").substr(0, 31));
}

TEST_F(DefaultMenuBarTest, ABarBeyondTheListGrowsItAndAFilledBarStaysAsItIs) {
  OpenEmptyApplication();
  Add('MENQ', 129, Menu("Edit", 1));
  Handle third = CreateMenuBar(3);
  ASSERT_NE(third, nullptr);
  const SInt16 id = IdOf(third);
  EXPECT_EQ(StructureBytes('LIBA', 0),
            (std::vector<UInt8>{0, 3, 0xFF, 0xFF, 0xFF, 0xFF, UInt8(id >> 8), UInt8(id)}));
  const std::vector<UInt8> before = StructureBytes('BAQ7', id);
  // A second round would find "Edit" by its title and copy nothing, so the unchanged bytes, not
  // the menu count, prove that no entry was added twice.
  FillMenuBarWithDefaultMenus(third);
  EXPECT_EQ(StructureBytes('BAQ7', id), before);
  EXPECT_EQ(CountPseudoResources('MENQ', true), 1);
}

}  // namespace
