// Plug-in routines found by name (through the sorted index or by scanning)
// and by stored references of plug-in and routine number.
#include "language/core/PluginRoutines.h"

#include <gtest/gtest.h>

#include <string>

#include "language/core/LanguageTestSupport.h"
#include "platform/Endian.h"

namespace language::test {
namespace {

// Checks how plug-in routines and plug-ins are looked up, against tables the tests fill
// themselves. Load appends straight to the shared tables, and ByName and ByRef then go through the
// same FindPluginRoutine, whose second argument tells a stored reference from a Pascal string.
// Positions found count from 1 across the routines of all loaded plug-ins, and 0 means not found.
// Each test loads its plug-ins before the first lookup, since Load leaves an existing name index
// as it is.
class PluginRoutinesTest : public LanguageFixture {
 protected:
  // Appends a plug-in and its routines as the host does while loading.
  void Load(SInt16 id, SInt16 variant, std::initializer_list<const char*> names) {
    auto& state = PluginRoutineTables();
    // The routine count before the loop is the zero-based start of this plug-in's routines: a
    // second plug-in loaded after four routines starts at 4.
    state.plugins.push_back({id, SInt16(state.routines.size()), variant});
    for (const char* name : names) {
      PluginRoutine routine;
      routine.name[0] = UInt8(std::strlen(name));
      std::memcpy(routine.name + 1, name, routine.name[0]);
      routine.key = SInt16(100 + state.routines.size());
      // The plug-in is already appended, so its size is the plug-in's number counted from 1.
      routine.plugin = SInt16(state.plugins.size());
      state.routines.push_back(routine);
    }
  }
  static std::string Ref(UInt8 kind, SInt16 id, SInt16 number, SInt16 listPosition = -1) {
    std::string r(kPluginRefSize, '\0');
    r[0] = char(kind);
    r[1] = 2;
    // The fields are big-endian whatever the host, and the cast keeps a negative number's bits: -1
    // is stored as FF FF.
    platform::WriteBE16(r.data() + 2, UInt16(id));
    platform::WriteBE16(r.data() + 4, UInt16(number));
    platform::WriteBE16(r.data() + 6, UInt16(listPosition));
    return r;
  }
  static SInt16 ByRef(const std::string& r) {
    return FindPluginRoutine(reinterpret_cast<const UInt8*>(r.data()), true, false);
  }
  static SInt16 ByName(const char* name, bool upper = false) {
    return FindPluginRoutine(PStr(name), false, upper);
  }
};

TEST_F(PluginRoutinesTest, AnEmptyTableFindsNothing) {
  EXPECT_EQ(ByName("Any"), 0);
  EXPECT_EQ(ByRef(Ref(kPluginRefById, 1, 1)), 0);
  EXPECT_EQ(FindPluginById(1), 0);
  // The answer for no entry is -1, as 0 is a variant a plug-in can have.
  EXPECT_EQ(GetPluginListVariant(0), -1);
}

TEST_F(PluginRoutinesTest, NamesAreFoundThroughTheIndexOrByScanning) {
  // The hidden and the empty name still take positions 2 and 4, so Chart_Draw is at 5.
  Load(20, 0, {"Tools_Open", "@Tools_Hidden", "Tools_Close", ""});
  Load(21, 0, {"Chart_Draw", "Tools_Open"});
  struct Case {
    const char* name;
    bool upper;
    SInt16 position;
  };
  const Case cases[] = {
      {"Tools_Close", false, 3},   {"Chart_Draw", false, 5}, {"CHART_DRAW", true, 5},
      {"@Tools_Hidden", false, 0}, {"Missing", false, 0},    {"", false, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(ByName(c.name, c.upper), c.position);
  }
  ASSERT_NE(PluginRoutineTables().routineIndex, nullptr);
  // Six routines are loaded, but the hidden and the empty one get no index entry.
  EXPECT_EQ(GetHandleSize(PluginRoutineTables().routineIndex), 4 * Size(sizeof(SInt16)));
  SInt16 open = ByName("Tools_Open");
  // Two plug-ins register this name, and the sorted index promises no order between equal names.
  EXPECT_TRUE(open == 1 || open == 6) << open;

  // Without memory for the index: a scan, first equal name first, leaving
  // out the same routines.
  DisposePluginRoutineIndex();
  platform::sim::FailAllocationAfter(1);
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.name) + ", scanned");
    EXPECT_EQ(ByName(c.name, c.upper), c.position);
    // The failure is armed again so that the next lookup cannot build the index either.
    platform::sim::FailAllocationAfter(1);
  }
  EXPECT_EQ(ByName("Tools_Open"), 1);
  platform::sim::FailAllocationAfter(0);
  // A null index shows that the answers above came from scanning.
  EXPECT_EQ(PluginRoutineTables().routineIndex, nullptr);
}

TEST_F(PluginRoutinesTest, TheUpperCaseFlagComparesAnUpperCasedCopyOfEachName) {
  Load(20, 0, {"mixedCase_Routine", "Other"});
  // Without the flag the sort order decides on its own; with it the
  // registered name is upper-cased first, so an upper-case name matches.
  EXPECT_EQ(ByName("MIXEDCASE_ROUTINE", true), 1);
  EXPECT_EQ(ByName("OTHER", true), 2);
  EXPECT_EQ(Str(PluginRoutineTables().routines[0].name), "mixedCase_Routine");
}

TEST_F(PluginRoutinesTest, ReferencesResolveToTheLastPluginOfTheirIdAndStayInsideIt) {
  Load(15001, 1, {"A1", "A2"});
  Load(30, 0, {"B1", "@B2"});
  Load(15001, 2, {"C1", "C2", "C3"});
  Load(31, 0, {"D1"});
  // A reference's list position selects a variant here: position 0 gives variant 2, so routine 3
  // of 15001 is in the third plug-in, after four earlier routines, at 7.
  PluginRoutineTables().structureVariants = {2, 1, 9};
  struct Case {
    const char* what;
    std::string ref;
    SInt16 position;
  };
  // Without the bound, routine 3 of plug-in 30 would land on position 5, the next plug-in's C1.
  const Case cases[] = {
      {"hidden name by id", Ref(kPluginRefById, 30, 2), 4},
      {"same id: the later", Ref(kPluginRefById, 15001, 1), 5},
      {"past the plug-in's routines", Ref(kPluginRefById, 30, 3), 0},
      {"past the last plug-in's", Ref(kPluginRefById, 31, 2), 0},
      {"routine 0", Ref(kPluginRefById, 30, 0), 0},
      {"negative routine", Ref(kPluginRefById, 30, -1), 0},
      {"unknown id", Ref(kPluginRefById, 99, 1), 0},
      {"list variant 1", Ref(kPluginRefByListVariant, 15001, 2, 1), 2},
      {"list variant 2", Ref(kPluginRefByListVariant, 15001, 3, 0), 7},
      {"variant no plug-in has", Ref(kPluginRefByListVariant, 15001, 1, 2), 0},
      {"no list position", Ref(kPluginRefByListVariant, 15001, 1, -1), 0},
      {"list position past the list", Ref(kPluginRefByListVariant, 15001, 1, 3), 0},
      {"another kind", Ref(3, 30, 1), 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(ByRef(c.ref), c.position);
  }
  // The hidden name resolves by reference to position 4 above, but not by name.
  EXPECT_EQ(ByName("@B2"), 0);
}

TEST_F(PluginRoutinesTest, PluginsAreFoundByIdAndVariant) {
  Load(40, 3, {});
  Load(41, 3, {});
  Load(40, 4, {});
  Load(40, 3, {});
  struct Case {
    SInt16 id, variant, position;
  };
  // Variant -2 matches any variant, and the last match wins: 40 with variant 3 is loaded first and
  // fourth, and gives 4.
  for (const auto& c : {Case{40, -2, 4}, Case{40, 3, 4}, Case{40, 4, 3}, Case{40, 5, 0},
                        Case{41, -2, 2}, Case{41, 4, 0}, Case{42, -2, 0}}) {
    SCOPED_TRACE(testing::Message() << c.id << "/" << c.variant);
    EXPECT_EQ(FindPluginByIdAndVariant(c.id, c.variant), c.position);
  }
  EXPECT_EQ(FindPluginById(40), 4);
  EXPECT_EQ(FindPluginById(41), 2);
}

}  // namespace
}  // namespace language::test
