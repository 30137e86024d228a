// Every form object command run as a method line in a method that runs for
// no form: the object argument is read (a name form moves the command's own
// parameters to 3, a reference to 2), the walk finds nothing, and each
// number answers what no object gives.
#include "language/commands/FormObjectCommands.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <utility>
#include <vector>

#include "language/commands/CommandTestSupport.h"
#include "language/core/CommandDispatcher.h"
#include "shell/ProcessContextTable.h"
#include "shell/TaskUser.h"

namespace language::commands {
namespace {

using language::test::MakeLongint;
using language::test::MakeText;
using language::test::MakeTextArray;

class FormObjectNumbersTest : public test::PackCommandFixture {};

// OK as the command leaves it: untouched, or set to 0.
enum class FormOkAfter { kLeft, kZero };

// A variable after the line: a number, or a text when `text` is given.
struct FormAfter {
  const char* name;
  SInt32 number = 0;
  const char* text = nullptr;
};

struct FormNumberCase {
  SInt16 number;
  std::string line;
  FormOkAfter ok;
  // Every numeric variable holds 7 and vText "old" before the line.
  std::vector<FormAfter> after;
  // The process's redraw-requested flag after the line (0 before it).
  UInt8 redraw = 0;
};

double FormNumberOf(const LangValue& v) {
  EXPECT_TRUE(v.type == kRealType || v.type == kLongintType) << int(v.type);
  return v.type == kRealType ? v.real : double(v.longint);
}

// The numbers of the object appearance, geometry, focus, redraw and list box
// commands, with the line of each.
std::vector<FormNumberCase> AllFormNumberCases() {
  const auto kLeft = FormOkAfter::kLeft;
  const auto kZero = FormOkAfter::kZero;
  const std::vector<FormAfter> untouched = {{"vA", 7}, {"vB", 7}, {"vC", 7},
                                            {"vD", 7}, {"vE", 7}, {"vF", 7}};
  return {
      // Setters change nothing and leave OK, whichever form names the object.
      {164, "SET FONT(*;\"b@\";\"Geneva\")", kLeft, untouched},
      {164, "SET FONT(vA;3)", kLeft, untouched},
      {165, "SET FONT SIZE(vA;-4)", kLeft, untouched},
      {166, "SET FONT STYLE(*;\"bOK\";1)", kLeft, untouched},
      {271, "SET COLOR(*;\"@\";-3)", kLeft, untouched},
      {628, "SET RGB COLORS(vA;16711680;0;255)", kLeft, untouched},
      {235, "SET ENTRY FILTER(*;\"vA\";\"&9\")", kLeft, untouched},
      {236, "SET DISPLAY FORMAT(vA;\"###\")", kLeft, untouched},
      {237, "SET CHOICE LIST(*;\"@\";\"Cities\")", kLeft, untouched},
      {238, "SET ENTERABLE(vA;False)", kLeft, untouched},
      {603, "SET VISIBLE(*;\"@\";False)", kLeft, untouched},
      {706, "SET ALIGNMENT(vA;3)", kLeft, untouched},
      {194, "SET BUTTON TEXT(*;\"bOK\";\"Go\")", kLeft, untouched},
      {843, "SET SCROLL BARS(*;\"@\";True;False)", kLeft, untouched},
      {93, "INVERT BUTTON STATES(*;\"@\")", kLeft, untouched},
      {664, "MOVE OBJECT(*;\"@\";10;20;110;220;*)", kLeft, untouched},
      {664, "MOVE OBJECT(vA;10;0;5;0)", kLeft, untouched},
      {206, "GO TO OBJECT(*;\"vA\")", kLeft, untouched},
      {210, "SET TEXT SELECTION(vA;1;3)", kLeft, untouched},
      {829, "LIST BOX INSERT COLUMN(*;\"lb\";1;\"c\";vB;\"h\";vC)", kLeft, untouched},
      {830, "LIST BOX DELETE COLUMNS(*;\"lb\";1)", kLeft, untouched},
      {833, "LIST BOX SET COLUMN WIDTH(vA;40)", kLeft, untouched},
      {835, "LIST BOX SET ROWS HEIGHT(*;\"lb\";20)", kLeft, untouched},
      {841, "LIST BOX SET GRID LINES(*;\"lb\";True;False)", kLeft, untouched},
      {842, "LIST BOX SET GRID LINE COLOR(*;\"lb\";-1;True;True)", kLeft, untouched},
      {912, "LIST BOX SELECT ROW(*;\"lb\";3;1)", kLeft, untouched},
      {913, "LIST BOX INSERT ROW(*;\"lb\";0)", kLeft, untouched},
      {914, "LIST BOX DELETE ROW(vA;1)", kLeft, untouched},
      {916, "LIST BOX SORT BY COLUMNS(*;\"lb\";2;>;1;<)", kLeft, untouched},
      // Readers into variables: what no object gives lands in the
      // variables after the object argument, never in the reference.
      {663,
       "GET OBJECT RECT(*;\"@\";vA;vB;vC;vD)",
       kLeft,
       {{"vA", 0}, {"vB", 0}, {"vC", 0}, {"vD", 0}}},
      {663, "GET OBJECT RECT(vE;vA;vB;vC;vD)", kLeft, {{"vE", 7}, {"vA", 0}, {"vD", 0}}},
      {717, "GET BEST OBJECT SIZE(*;\"@\";vA;vB;200)", kLeft, {{"vA", 0}, {"vB", 0}}},
      {717, "GET BEST OBJECT SIZE(vE;vA;vB)", kLeft, {{"vE", 7}, {"vA", 0}, {"vB", 0}}},
      {209, "GET TEXT SELECTION(vE;vA;vB)", kLeft, {{"vE", 7}, {"vA", -1}, {"vB", -2}}},
      {832, "LIST BOX GET ARRAYS(*;\"lb\";vA;vB;vC;vD;vE;vF)", kZero, untouched},
      {837, "LIST BOX GET MOVED ROW(*;\"lb\";vA;vB)", kLeft, untouched},
      {844, "LIST BOX GET MOVED COLUMN(vE;vA;vB)", kLeft, untouched},
      {971, "LIST BOX GET CLICKED CELL(*;\"lb\";vA;vB;vC)", kLeft, untouched},
      // Readers with a result.
      {707, "vA:=ALIGNMENT(*;\"@\")", kZero, {{"vA", 0}}},
      {831, "vA:=LIST BOX COLUMN COUNT(*;\"@\")", kLeft, {{"vA", 0}}},
      {834, "vA:=LIST BOX COLUMN WIDTH(vB)", kLeft, {{"vA", 0}, {"vB", 7}}},
      {836, "vA:=LIST BOX ROWS HEIGHT(*;\"lb\")", kLeft, {{"vA", 0}}},
      {915, "vA:=LIST BOX ROW COUNT(*;\"lb\")", kLeft, {{"vA", 0}}},
      {917, "vA:=LIST BOX PROPERTY(*;\"lb\";0)", kLeft, {{"vA", 0}}},
      {894, "vText:=OBJECT DISPLAY FORMAT(*;\"@\")", kLeft, {{"vText", 0, ""}}},
      {894, "vText:=OBJECT DISPLAY FORMAT(vA)", kLeft, {{"vText", 0, ""}, {"vA", 7}}},
      {655, "vText:=EDITED TEXT", kLeft, {{"vText", 0, ""}}},
      // The object list leaves its arrays (a text array keeps its element).
      {898, "FORM OBJECT LIST(aNames;*)", kZero, {{"vText", 0, "old"}}},
      // Redraw asks for it without a form, a variable naming no object too.
      {174, "REDRAW OBJECT(vA)", kLeft, untouched, 1},
      {174, "REDRAW OBJECT(vMissing)", kLeft, untouched, 1},
  };
}

TEST_F(FormObjectNumbersTest, EveryNumberAnswersWhatNoObjectGives) {
  std::set<SInt16> covered;
  for (const FormNumberCase& c : AllFormNumberCases()) {
    SCOPED_TRACE(c.line);
    covered.insert(c.number);
    EXPECT_NE(RegisteredCommandRoutine(c.number), nullptr);
    for (const char* name : {"vA", "vB", "vC", "vD", "vE", "vF"}) Put(name, MakeLongint(7));
    Put("vText", MakeText("old"));
    Put("aNames", MakeTextArray({"keep"}));
    process_.redrawRequested = 0;
    ProcessOKValue() = 5;
    Put("OK", MakeLongint(6));
    ASSERT_EQ(Run(c.line), 0);
    if (c.ok == FormOkAfter::kLeft) {
      EXPECT_EQ(ProcessOKValue(), 5);
      EXPECT_EQ(Get("OK").longint, 6);
    } else {
      EXPECT_EQ(ProcessOKValue(), 0);
      EXPECT_EQ(Get("OK").longint, 0);
    }
    for (const FormAfter& a : c.after) {
      if (a.text != nullptr) {
        EXPECT_EQ(language::test::TextOf(Get(a.name)), a.text) << a.name;
      } else {
        EXPECT_EQ(FormNumberOf(Get(a.name)), a.number) << a.name;
      }
    }
    EXPECT_EQ(language::test::ElementText(Get("aNames"), 1), "keep");
    EXPECT_EQ(process_.redrawRequested, c.redraw);
  }
  // The buttons are read apart below; every other number of the family is
  // in the table.
  for (SInt16 n : {164, 165, 166, 271, 628, 235, 236, 237, 238, 603, 706, 194, 843, 93,  664,
                   206, 210, 829, 830, 833, 835, 841, 842, 912, 913, 914, 916, 663, 717, 209,
                   832, 837, 844, 971, 707, 831, 834, 836, 915, 917, 894, 655, 898, 174})
    EXPECT_EQ(covered.count(n), 1u) << n;
}

// 192 and 193 as a method writes them: a variable is set to 0 or 1 without
// a walk, a name pattern finds no object (a field: ButtonCommandsTest).
TEST_F(FormObjectNumbersTest, ButtonsSetTheirVariableOnly) {
  struct Case {
    const char* line;
    SInt32 expected;
  } cases[] = {
      {"SET BUTTONS(vA)", 1},
      {"RESET BUTTONS(vA)", 0},
      {"SET BUTTONS(*;\"vA\")", 7},
      {"RESET BUTTONS(*;\"@\")", 7},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    Put("vA", MakeLongint(7));
    ProcessOKValue() = 5;
    ASSERT_EQ(Run(c.line), 0);
    EXPECT_EQ(Get("vA").longint, c.expected);
    EXPECT_EQ(ProcessOKValue(), 5);
  }
}

}  // namespace
}  // namespace language::commands
