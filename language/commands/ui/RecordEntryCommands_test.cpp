// Record entry and the form window commands of a method that runs for no
// form window, as the interpreter runs their lines.
#include "language/commands/ui/RecordEntryCommands.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "language/commands/CommandConventions.h"
#include "language/commands/CommandTestSupport.h"
#include "language/commands/ui/AlertCommands.h"
#include "language/commands/ui/UiCommands.h"
#include "language/core/Expressions.h"
#include "language/core/LanguageTestSupport.h"
#include "language/core/RuntimeErrors.h"
#include "shell/DropRecord.h"

namespace language::commands {
namespace {

using language::test::MakeLongint;
using language::test::MakeReal;
using language::test::MakeText;

class RecordEntryCommandsTest : public test::PackCommandFixture {
 protected:
  void SetUp() override {
    PackCommandFixture::SetUp();
    RegisterLanguageUiCommands();
  }
  PointerTarget Pointer(std::string_view name) {
    const LangValue v = Get(name);
    EXPECT_EQ(v.type, kPointerType) << name;
    return ReadPointerRecord(PointerValueRecord(&v));
  }
  SInt32 Number(std::string_view name) {
    const LangValue v = Get(name);
    if (v.type == kLongintType) return v.longint;
    EXPECT_EQ(v.type, kRealType) << name;
    return SInt32(v.real);
  }
};

TEST_F(RecordEntryCommandsTest, RecordEntryRunsOnlyInWebProcesses) {
  struct Case {
    const char* line;
    UInt8 web, header;
    SInt16 defaultTable;
    SInt16 error;
    SInt32 ok;  // -1: left as it was (5)
  } cases[] = {
      {"ADD RECORD", 0, 0, 1, kUnknownCommandError, -1},
      {"MODIFY RECORD", 0, 0, 1, kUnknownCommandError, -1},
      {"ADD RECORD", 0, 1, 1, kErrNoDialogNow, -1},
      {"MODIFY RECORD", 1, 1, 1, kErrNoDialogNow, -1},
      {"ADD RECORD", 1, 0, 0, kErrNoDefaultTable, -1},
      {"MODIFY RECORD", 1, 0, 0, 0, 0},
      // The entry through a browser's form page comes with the web server.
      {"ADD RECORD", 1, 0, 1, kUnknownCommandError, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.line << " web " << int(c.web) << " header "
                                    << int(c.header) << " table " << c.defaultTable);
    process_.webProcess = c.web;
    process_.headerDrawing = c.header;
    process_.defaultTable = c.defaultTable;
    ProcessOKValue() = 5;
    EXPECT_EQ(Run(c.line), c.error);
    EXPECT_EQ(ProcessOKValue(), c.ok == -1 ? 5 : c.ok);
  }
  process_.webProcess = 0;
  process_.headerDrawing = 0;
  process_.defaultTable = 0;
}

// In a web process the entry runs as the browser's form pages; OK says
// whether it was accepted.
std::vector<std::string> gEntries;
bool gAcceptEntry = false;
bool RecordEntry(SInt16 table, bool adding) {
  gEntries.push_back(std::string(adding ? "add " : "modify ") + std::to_string(table));
  return gAcceptEntry;
}

TEST_F(RecordEntryCommandsTest, InAWebProcessTheEntryRunsAndOkSaysIfItWasAccepted) {
  RecordEntryHooks().runRecordEntry = RecordEntry;
  process_.webProcess = 1;
  process_.defaultTable = 1;
  struct Case {
    const char* line;
    bool accept;
    SInt32 ok;
    const char* entry;
  } cases[] = {
      {"ADD RECORD", true, 1, "add 1"},
      {"ADD RECORD", false, 0, "add 1"},
      {"MODIFY RECORD", true, 1, "modify 1"},
      {"MODIFY RECORD", false, 0, "modify 1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.line << " accepted " << c.accept);
    gEntries.clear();
    gAcceptEntry = c.accept;
    ProcessOKValue() = 5;
    EXPECT_EQ(Run(c.line), 0);
    EXPECT_EQ(ProcessOKValue(), c.ok);
    EXPECT_EQ(gEntries, (std::vector<std::string>{c.entry}));
  }
  RecordEntryHooks().runRecordEntry = nullptr;
  process_.webProcess = 0;
  process_.defaultTable = 0;
}

TEST_F(RecordEntryCommandsTest, AnEntryRequestOutsideAFormEventIsAnError) {
  for (UInt8 inEvent : {0, 1}) {
    SCOPED_TRACE(int(inEvent));
    process_.inFormEvent = inEvent;  // inside one, still no form to ask
    EXPECT_EQ(Run("REQUEST ENTRY"), 1004);
  }
  EXPECT_FALSE(RuntimeErrorMessage(kErrNotInFormEvent, 0, nullptr, 0).empty());
  process_.inFormEvent = 0;
}

TEST_F(RecordEntryCommandsTest, WithoutAFormWindowTheWindowCommandsChangeNothing) {
  ExpectLinesLeaveOK({"GO TO PAGE(3)", "NEXT PAGE", "PREVIOUS PAGE",
                      "SET FORM SIZE(\"bottom\";10;10)", "SET FORM SIZE(400;300;*)",
                      "SET FORM SIZE(\"a name far longer than thirty-one chars\";1;1)",
                      "SET FORM HORIZONTAL RESIZING(True;-5;100000)",
                      "SET FORM VERTICAL RESIZING(False)", "SET TIMER(60)", "SPELL CHECK"});
}

// SPELL CHECK hands the check to the form window's side, which answers
// whether it found a text to check: either way the command raises nothing
// and leaves OK as it was.
TEST_F(RecordEntryCommandsTest, TheSpellCheckGoesToTheFormWindowsSide) {
  static int calls = 0;
  static bool found = false;
  RecordEntryHooks().checkFocusSpelling = [] {
    ++calls;
    return found;
  };
  for (bool f : {true, false}) {
    SCOPED_TRACE(f);
    calls = 0;
    found = f;
    ExpectLinesLeaveOK({"SPELL CHECK"});
    EXPECT_EQ(calls, 1);
  }
  RecordEntryHooks().checkFocusSpelling = nullptr;
}

TEST_F(RecordEntryCommandsTest, WithoutAFormWindowTheReadersAnswerNothing) {
  Put("n", MakeLongint(7));
  ASSERT_EQ(Run("n:=CURRENT FORM PAGE"), 0);
  EXPECT_EQ(Number("n"), 0);
  Put("n", MakeReal(7));
  ASSERT_EQ(Run("n:=DRAWN ROW NUMBER"), 0);
  EXPECT_EQ(Number("n"), 0);

  ASSERT_EQ(Run("p:=FOCUS OBJECT"), 0);
  PointerTarget focus = Pointer("p");
  EXPECT_EQ(focus.kind, kFieldPointerKind);
  EXPECT_EQ(focus.field.table, 0);
  EXPECT_EQ(focus.field.field, 0);

  // No drop: the nil field pointer, element -1, process 0; the old values
  // are released (a text here).
  Put("p", MakeText("old"));
  Put("e", MakeLongint(9));
  Put("w", MakeReal(9));
  ASSERT_EQ(Run("GET DRAG AND DROP PROPERTIES(p;e;w)"), 0);
  PointerTarget source = Pointer("p");
  EXPECT_EQ(source.kind, kFieldPointerKind);
  EXPECT_EQ(source.field.table, 0);
  EXPECT_EQ(source.field.field, 0);
  EXPECT_EQ(Number("e"), -1);
  EXPECT_EQ(Number("w"), 0);

  Put("c", MakeLongint(4));
  ASSERT_EQ(Run("n:=DROP POSITION(c)"), 0);
  EXPECT_EQ(Number("n"), -1);
  EXPECT_EQ(Number("c"), 4) << "no list box column outside a drop";
}

TEST_F(RecordEntryCommandsTest, TheRunningMethodsTableIsATablePointer) {
  // As the dispatcher calls it from a method of table 3, then from a
  // project method.
  for (SInt16 table : {3, 0}) {
    SCOPED_TRACE(table);
    frame_.tableNumber = table;
    LangValue result;
    ASSERT_EQ(test::CallRoutine(Command627, 627, {}, &frame_, &result), 0);
    ASSERT_EQ(result.type, kPointerType);
    const PointerTarget target = ReadPointerRecord(PointerValueRecord(&result));
    DisposeValue(&result);
    if (table != 0) {
      EXPECT_EQ(target.kind, kFieldPointerKind);
      EXPECT_EQ(target.field.table, table);
      EXPECT_EQ(target.field.field, 0);
    } else {
      EXPECT_EQ(target.kind, kVariablePointerKind);
      EXPECT_EQ(target.name[0], 0);
      EXPECT_EQ(target.elementIndex, -1);
    }
  }
  frame_.tableNumber = 0;
}

// The drop a form window holds, as its data-entry context's record has it
// (docs/formats/drop-record.md), handed to the commands through the hook.
shell::DropRecord gDrop;
SInt16 gDropFormTable = 0;
bool PendingDropHook(shell::DropRecord* drop, SInt16* formTable) {
  drop->CopyFrom(gDrop);
  *formTable = gDropFormTable;
  return true;
}

// A source object's identity as the drag writes it: a variable or list box
// (kind 1) by name and scope, a field by number and table.
void SetDropSource(UInt8 kind, UInt8 scope, const std::string& name, SInt16 field, SInt16 table) {
  using R = shell::DropRecord;
  UInt8* reference = gDrop.At(R::kSourceReference);
  std::memset(reference, 0, R::kObjectReferenceSize);
  reference[0] = kind;
  reference[1] = scope;
  reference[2] = UInt8(name.size());
  std::memcpy(reference + 3, name.data(), name.size());
  gDrop.SetWord(R::kSourceField, field);
  gDrop.SetWord(R::kSourceTable, table);
}

// GET DRAG AND DROP PROPERTIES names the source of a pending drop: a
// variable (its scope kept: 2 interprocess), a list box, a field of a
// table, a field of the form's own table (table 0 in the record), nothing
// for a drag from no form object; then the source element and process. A
// record whose pending byte is clear is no drop.
TEST_F(RecordEntryCommandsTest, TheDragSourceOfAPendingDrop) {
  using R = shell::DropRecord;
  RecordEntryHooks().pendingDrop = PendingDropHook;
  gDropFormTable = 4;
  struct Case {
    const char* what;
    UInt8 pending, kind, scope;
    std::string name;
    SInt16 field, table;
    SInt32 element;
    SInt16 process;
    PointerTarget expected;
    SInt32 expectedElement;
    SInt32 expectedProcess;
  };
  const auto variable = [](UInt8 scope, const char* name) {
    PointerTarget t;
    t.kind = kVariablePointerKind;
    t.scope = scope;
    t.name[0] = UInt8(std::strlen(name));
    std::memcpy(t.name + 1, name, t.name[0]);
    return t;
  };
  const auto field = [](SInt16 table, SInt16 number) {
    PointerTarget t;
    t.kind = kFieldPointerKind;
    t.field.table = table;
    t.field.field = number;
    return t;
  };
  const Case cases[] = {
      {"a process variable", 1, 1, 1, "vCity", 0, 0, -1, 3, variable(1, "vCity"), -1, 3},
      {"an interprocess variable", 1, 1, 2, "gCount", 0, 0, -1, 5, variable(2, "gCount"), -1, 5},
      {"a list box's row", 1, 1, 1, "lbCities", 0, 0, 7, 3, variable(1, "lbCities"), 7, 3},
      {"a field of table 2", 1, 0, 0, "", 3, 2, -1, 6, field(2, 3), -1, 6},
      {"a field of the form's table", 1, 0, 0, "", 5, 0, -1, 6, field(4, 5), -1, 6},
      {"an external window", 1, 0, 0, "", 0, 0, -1, 2, field(0, 0), -1, 2},
      {"no pending drop", 0, 1, 1, "vCity", 0, 0, 7, 3, field(0, 0), -1, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    gDrop.Clear();
    gDrop.SetByte(R::kPending, c.pending);
    SetDropSource(c.kind, c.scope, c.name, c.field, c.table);
    gDrop.SetLong(R::kSourceElement, c.element);
    gDrop.SetWord(R::kSourceProcess, c.process);
    Put("p", MakeText("old"));
    Put("e", MakeLongint(9));
    Put("w", MakeReal(9));
    ASSERT_EQ(Run("GET DRAG AND DROP PROPERTIES(p;e;w)"), 0);
    const PointerTarget source = Pointer("p");
    EXPECT_EQ(source.kind, c.expected.kind);
    if (c.expected.kind == kVariablePointerKind) {
      EXPECT_EQ(
          std::string(reinterpret_cast<const char*>(source.name + 1), source.name[0]),
          std::string(reinterpret_cast<const char*>(c.expected.name + 1), c.expected.name[0]));
      EXPECT_EQ(source.scope, c.expected.scope);
      EXPECT_EQ(source.elementIndex, -1);
    } else {
      EXPECT_EQ(source.field.table, c.expected.field.table);
      EXPECT_EQ(source.field.field, c.expected.field.field);
    }
    EXPECT_EQ(Number("e"), c.expectedElement);
    EXPECT_EQ(Number("w"), c.expectedProcess);
  }
  RecordEntryHooks().pendingDrop = nullptr;
}

// DROP POSITION answers the pending drop's target element; its one
// variable is set to -1 (a number variable keeping its kind, any other
// becoming a longint), as a drop on an object that is no list box has no
// column. Without a pending drop: -1 and the variable untouched.
TEST_F(RecordEntryCommandsTest, TheDropPositionOfAPendingDrop) {
  using R = shell::DropRecord;
  RecordEntryHooks().pendingDrop = PendingDropHook;
  struct Case {
    const char* what;
    UInt8 pending;
    SInt32 element;
    UInt8 columnKind;  // the variable's kind before: real, longint or text
    SInt32 expected;
    UInt8 columnType;
    SInt32 columnAfter;
  };
  const Case cases[] = {
      {"an element", 1, 3, kRealType, 3, kRealType, -1},
      {"no element", 1, -1, kLongintType, -1, kLongintType, -1},
      {"a text column becomes a longint", 1, 2, kTextType, 2, kLongintType, -1},
      {"no pending drop", 0, 3, kLongintType, -1, kLongintType, 4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    gDrop.Clear();
    gDrop.SetByte(R::kPending, c.pending);
    gDrop.SetLong(R::kTargetElement, c.element);
    Put("c", c.columnKind == kRealType      ? MakeReal(4)
             : c.columnKind == kLongintType ? MakeLongint(4)
                                            : MakeText("x"));
    ASSERT_EQ(Run("n:=DROP POSITION(c)"), 0);
    EXPECT_EQ(Number("n"), c.expected);
    const LangValue after = Get("c");
    EXPECT_EQ(after.type, c.columnType);
    EXPECT_EQ(Number("c"), c.columnAfter);
    ASSERT_EQ(Run("n:=DROP POSITION"), 0);
    EXPECT_EQ(Number("n"), c.expected);
  }
  RecordEntryHooks().pendingDrop = nullptr;
}

}  // namespace
}  // namespace language::commands
