// The manager's look settings read from a real structure: its preferences,
// its 'Look' 128 and the flag of its header record that the conversion of
// an older structure clears.
#include <gtest/gtest.h>

#include <optional>
#include <vector>

#include "engine/structure/PrefResources.h"
#include "engine/structure/PseudoResTestSupport.h"
#include "engine/structure/PseudoResources.h"
#include "engine/structure/TableStructureList.h"
#include "forms/looks/ui/VI_Manager.h"
#include "platform/Memory.h"

namespace forms {
namespace {

// Runs on a real pseudo-resource file instead of scripted answers, so a manager created here goes
// through the structure layer's own readers down to the stored bytes.
class ManagerStructureTest : public pseudorestest::PseudoResTest {
 protected:
  void SetUp() override {
    PseudoResTest::SetUp();
    // The seams are program-wide and other tests replace them; resetting them here makes this test
    // read the structure whatever ran before.
    LookSettingsSources() = LookSettingsSeams{};
    structure_ = CreatePseudoResFile("Disk:Looks.Q7B", 'Q706', 'BAS5');
    ASSERT_NE(structure_, 0);
  }
  void TearDown() override {
    // The manager goes first, while the resource file its settings came from is still set up.
    DeleteAppearanceManager();
    PseudoResTest::TearDown();
  }
  static void Store(ResType type, SInt16 id, const std::vector<UInt8>& bytes) {
    Handle h = nullptr;
    ASSERT_EQ(PtrToHand(bytes.data(), &h, Size(bytes.size())), noErr);
    AddPseudoResource(h, type, id);
    ASSERT_EQ(PseudoResError(), noErr);
  }

  SInt16 structure_ = 0;
};

TEST_F(ManagerStructureTest, AConvertedStructureWithoutItsMacLookShowsLookOne) {
  struct Case {
    const char* what;
    std::optional<size_t> headerSize;  // none: no header record
    UInt8 flag;                        // its byte 74
    std::optional<SInt8> macLook;      // 'Look' 3
    bool flagSet;
    SInt16 macDefault;
  } cases[] = {
      {"made by this version, no 'Look' 3: automatic", kStructurePrefsHeaderSize, 1, {}, true, 6},
      {"converted, no 'Look' 3: look 1", kStructurePrefsHeaderSize, 0, {}, false, 1},
      {"converted with its own 'Look' 3", kStructurePrefsHeaderSize, 0, SInt8(3), false, 3},
      {"converted, 'Look' 3 automatic", kStructurePrefsHeaderSize, 0, SInt8(-1), false, 6},
      {"no header record: as this version's", {}, 0, {}, true, 6},
      {"a header too short for the flag: as this version's", 74, 0, {}, true, 6},
  };
  // One structure serves all the cases, so the three records are removed before each; a 'Look' 3
  // left from an earlier case would hide the missing-preference path.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    RemovePseudoResourceById('PRQ7', 0, true);
    RemovePseudoResourceById('Look', 3, true);
    RemovePseudoResourceById('Look', 128, true);
    if (c.headerSize) {
      std::vector<UInt8> header(*c.headerSize, 0);
      // A header of 74 bytes ends at byte 73, so the flag at byte 74 does not exist and is not
      // written; the reader must then answer as if it were set.
      if (header.size() > size_t(kPrMadeByThisVersion)) header[kPrMadeByThisVersion] = c.flag;
      Store('PRQ7', 0, header);
    }
    if (c.macLook) {
      const SInt8 look = *c.macLook;
      ASSERT_EQ(WritePrefResource('Look', 3, &look, 1, true), noErr);
    }
    // The database keeps no look of its own: the defaults stand.
    Store('Look', 128, {0xFF});
    // The flag is checked by itself first, so a wrong default look below can be traced either to
    // the header reading or to the manager's use of it.
    EXPECT_EQ(StructureConversionFlagSet(), c.flagSet);
    CreateAppearanceManager();
    VI_Manager* manager = GetAppearanceManager();
    ASSERT_NE(manager, nullptr);
    EXPECT_EQ(manager->macDefaultLook, c.macDefault);
    // The database byte 0xFF reads as -1, no look of its own, so the Mac default alone picks the
    // handler. The cases use only looks 1, 3 and 6, which index the slots directly.
    EXPECT_EQ(manager->currentHandler, manager->handlers[c.macDefault]);
    DeleteAppearanceManager();
  }
}

}  // namespace
}  // namespace forms
