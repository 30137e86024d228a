// Choosing and checking a table's forms over a structure file the test
// builds: one table whose form list names forms open to everyone, one kept
// for a group, one whose resource is missing and one whose resource is
// empty.
#include "language/commands/ui/FormChoiceCommands.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "engine/data/base/EngineErrors.h"
#include "engine/data/records/CurrentRecord.h"
#include "engine/data/records/RecordTestSupport.h"
#include "engine/data/records/TableState.h"
#include "engine/structure/PseudoResTestSupport.h"
#include "engine/structure/TableStructureList.h"
#include "engine/structure/UsersAndGroups.h"
#include "language/commands/CommandConventions.h"
#include "language/commands/CommandTestSupport.h"
#include "language/commands/PrintingHooks.h"
#include "language/commands/ui/AlertCommands.h"
#include "language/commands/ui/UiCommands.h"
#include "language/core/LanguageTestSupport.h"
#include "language/core/StructureLookups.h"
#include "language/core/TableFormRefs.h"
#include "platform/Clock.h"
#include "platform/Endian.h"
#include "platform/Memory.h"
#include "shell/ErrorReporting.h"

namespace language::commands {
namespace {

using language::test::MakeText;
using language::test::PStr;

// These numbers reach the hooks unchanged, which is why a dialog run on People is recorded as
// "1:Input;" further down.
enum : SInt16 { kPeopleTable = 1, kOthersTable = 2 };
// The table structure names its form list by this id, and StoreFormList keeps the 'TFQ7' resource
// under the same id. The two have to agree.
constexpr SInt16 kPeopleForms = 300;
constexpr SInt16 kFormGroup = 15001;

// One row of a form list before it is turned into bytes. Group 0 leaves the form open to everyone,
// while any other value limits it to that access group.
struct StoredForm {
  const char* name;
  SInt16 id;
  SInt16 group;
};

// Lays the rows out as a stored list: a head that starts with the big-endian count, then entries
// of fixed size in the order given. Bytes that are not written stay 0.
std::vector<UInt8> StoredFormList(const std::vector<StoredForm>& forms) {
  std::vector<UInt8> bytes(size_t(kFormListHeadSize + kFormListEntrySize * forms.size()), 0);
  platform::WriteBE16(bytes.data(), UInt16(forms.size()));
  for (size_t i = 0; i < forms.size(); ++i) {
    UInt8* entry = bytes.data() + kFormListHeadSize + i * kFormListEntrySize;
    // The name is a Pascal string, a length byte and then the characters without a terminator.
    // Nothing checks the length here, so a test's names have to fit in their entry.
    entry[0] = UInt8(std::strlen(forms[i].name));
    std::memcpy(entry + 1, forms[i].name, entry[0]);
    // Id and group are written big-endian at the offsets that the lookup code shares, so the bytes
    // are the same on any host.
    platform::WriteBE16(entry + kFormListEntryId, UInt16(forms[i].id));
    platform::WriteBE16(entry + kFormListEntryAccessGroup, UInt16(forms[i].group));
  }
  return bytes;
}

// Gives each test the same form list twice, once in the table structure in memory and once as a
// 'TFQ7' resource. A test can then change the resource alone and see which of the two a command
// reads.
class FormChoiceCommandsTest : public test::PackCommandFixture {
 protected:
  void SetUp() override {
    PackCommandFixture::SetUp();
    RegisterLanguageUiCommands();
    InstallTableFormRefs();
    platform::SetClock(&clock_);
    SetPseudoResVolume(&volume_);
    InitPseudoResources();
    // The pseudo resource file has to be there before StoreFormList and AddBytes add resources to
    // it.
    ASSERT_NE(CreatePseudoResFile("Disk:Base.Q7B", 'Q706', 'BAS5'), 0);
    auto people = recordtest::SixFieldTable(kPeopleTable);
    people->SetFormListId(kPeopleForms);
    people->formList = StoredFormList(kForms);
    // The structure is moved into the open list, so the form list has to be set on it before this
    // line; people is empty afterwards.
    OpenTableStructures().Append(std::move(people), "People");
    OpenTableStructures().Append(recordtest::SixFieldTable(kOthersTable), "Others");
    StoreFormList(kForms);
    // Id 14 is left out on purpose: "Missing" stands in the form list but has no 'FOQ7' to read.
    for (SInt16 id : {11, 12, 13}) AddBytes('FOQ7', id, std::vector<UInt8>(40, 1));
    // A resource that exists with no bytes is a different case from an absent one, yet both have
    // to end in kErrFormNotReadable.
    AddBytes('FOQ7', 15, {});
    tables_ = MakeTableContexts(nullptr, 0);
    // The global and tables_ name the same contexts, so TearDown frees them once through tables_
    // and then clears the global.
    platform::gProcessGlobals.tableContexts = tables_;
    CurrentUsersAndGroupsServices().showAlert = [](ConstStr255Param) { ++deniedAlerts_; };
    deniedAlerts_ = 0;
  }
  // Puts back the process-wide state that SetUp changed, so that the next test does not meet this
  // one's alert handler, tables, files or clock.
  void TearDown() override {
    CurrentUsersAndGroupsServices().showAlert = nullptr;
    process_.clientNumber = 0;
    process_.defaultTable = 0;
    FreeTableContexts(tables_);
    platform::gProcessGlobals.tableContexts = nullptr;
    OpenTableStructures().Clear();
    while (!PseudoResManager().AllFiles().empty()) delete PseudoResManager().AllFiles().back();
    engine_structure::ResetForTests();
    SetPseudoResVolume(nullptr);
    platform::SetClock(nullptr);
    PackCommandFixture::TearDown();
  }

  // Copies the bytes into a new handle and adds it as a resource. An empty vector skips the copy
  // but still adds a handle of size 0, which is how "Empty" comes about.
  void AddBytes(ResType type, SInt16 id, const std::vector<UInt8>& bytes) {
    Handle h = NewHandle(Size(bytes.size()));
    if (!bytes.empty()) std::memcpy(*h, bytes.data(), bytes.size());
    AddPseudoResource(h, type, id);
    ASSERT_EQ(PseudoResError(), noErr);
  }
  void StoreFormList(const std::vector<StoredForm>& forms) {
    // The old list goes first, so that only one resource carries the id. On the call from SetUp
    // there is none to remove.
    if (Handle old = GetPseudoResource('TFQ7', kPeopleForms, false)) RemovePseudoResource(old);
    AddBytes('TFQ7', kPeopleForms, StoredFormList(forms));
  }
  // Both helpers return a reference into the live table state, so a test sees what a command wrote
  // without fetching the form again.
  TableFormRef& Input() { return *TableInputForm(*GetTableState(kPeopleTable)); }
  TableFormRef& Output() { return *TableOutputForm(*GetTableState(kPeopleTable)); }

  // The order matters: each id is the form's position in the list plus 10, and the test of the
  // chosen form works out the expected index from that.
  const std::vector<StoredForm> kForms = {
      {"Input", 11, 0},   {"Output", 12, 0}, {"Secret", 13, kFormGroup},
      {"Missing", 14, 0}, {"Empty", 15, 0},
  };
  // Static because the alert handler is a lambda without captures and cannot reach the fixture
  // object. SetUp therefore sets it back to 0 for each test.
  static inline int deniedAlerts_ = 0;
  platform::ManualClock clock_;
  MemoryPseudoResVolume volume_;
  void* tables_ = nullptr;
};

// The cases run in sequence on the same two forms, without a reset. The fourth therefore also
// shows that leaving out the second name clears the "Web" that the third stored.
TEST_F(FormChoiceCommandsTest, TheNamedFormBecomesTheInputOrOutputForm) {
  struct Case {
    const char* line;
    bool input;
    SInt16 formId;
    const char* second;
  } cases[] = {
      {"SET INPUT FORM([People];\"output\")", true, 12, ""},
      {"SET OUTPUT FORM([People];\"Input\")", false, 11, ""},
      {"SET INPUT FORM([People];\"Input\";\"Web\")", true, 11, "Web"},
      {"SET INPUT FORM([People];\"Output\";*)", true, 12, ""},
      {"SET OUTPUT FORM([People];\"Output\";\"Web\";*)", false, 12, "Web"},
      {"SET OUTPUT FORM(\"Input\";\"Web2\")", false, 11, "Web2"},  // the default table
  };
  process_.defaultTable = kPeopleTable;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    TableFormRef& ref = c.input ? Input() : Output();
    // Earlier cases have already raised the counter, so each case is measured against the value
    // just before its own call.
    const SInt32 counter = ref.counter;
    ASSERT_EQ(Run(c.line), 0);
    EXPECT_EQ(ref.formId, c.formId);
    EXPECT_EQ(language::test::Str(ref.name), c.second);
    EXPECT_EQ(ref.counter, counter + 1);
    // The index is the place in the form list, counted from 1: "output" finds id 12, which is
    // entry 2.
    EXPECT_EQ(GetTableFormIndex(&ref), c.formId - 10);
  }
}

TEST_F(FormChoiceCommandsTest, AFormThatCannotBeChosenLeavesTheFormAsItWas) {
  // A known form is chosen first, so that the failures below have something to leave unchanged; id
  // 11 has to survive both.
  ASSERT_EQ(Run("SET INPUT FORM([People];\"Input\")"), 0);
  // No such form: nothing, no error.
  EXPECT_EQ(Run("SET INPUT FORM([People];\"Nowhere\")"), 0);
  EXPECT_EQ(Input().formId, 11);
  // Outside the form's group: access denied.
  process_.clientNumber = 1;  // a client's process without a user's token: group 0 only
  EXPECT_EQ(Run("SET INPUT FORM([People];\"Secret\")"), kErrAccessRefused);
  // The refusal is also shown to the user, exactly once; the unknown name before it raised no
  // alert.
  EXPECT_EQ(deniedAlerts_, 1);
  EXPECT_EQ(Input().formId, 11);
  // No table at all.
  EXPECT_EQ(Run("SET OUTPUT FORM(\"Input\")"), kErrNoDefaultTable);
  // Nothing in this test has chosen an output form, so 0 is the untouched state.
  EXPECT_EQ(Output().formId, 0);
}

// "Secret" appears twice with only the client number changed: 0 passes and 1 is refused, so the
// group decides and not the form itself.
TEST_F(FormChoiceCommandsTest, CheckingAFormReportsWhyItCannotBeUsed) {
  struct Case {
    const char* line;
    UInt8 client;
    SInt16 error;
  } cases[] = {
      {"CHECK FORM([People];\"Input\";\"a\";\"b\")", 0, 0},
      {"CHECK OUTPUT FORM([People];\"out@\";\"a\")", 0, 0},  // names compare as variable names
      {"CHECK FORM NAME([People];\"Secret\")", 0, 0},
      {"CHECK FORM NAME([People];\"Secret\")", 1, kErrFormRefused},
      {"CHECK INPUT FORM([People];\"Nowhere\";\"a\")", 0, kErrNoSuchForm},
      {"CHECK FORM([People];\"\")", 0, kErrNoSuchForm},
      {"CHECK FORM(\"Input\")", 0, kErrNoSuchForm},  // no table
      {"CHECK FORM([Others];\"Input\")", 0, kErrNoSuchForm},
      {"CHECK FORM([People];\"Missing\")", 0, kErrFormNotReadable},
      {"CHECK FORM([People];\"Empty\")", 0, kErrFormNotReadable},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    process_.clientNumber = c.client;
    // 5 is neither answer, so the test fails if the command leaves OK alone instead of setting it
    // to 1 or 0.
    ProcessOKValue() = 5;
    EXPECT_EQ(Run(c.line), c.error);
    EXPECT_EQ(ProcessOKValue(), c.error == 0 ? 1 : 0);
  }
}

TEST_F(FormChoiceCommandsTest, TheCheckReadsTheFormListAsStoredNow) {
  std::vector<StoredForm> more = kForms;
  // The new entry borrows id 12, whose 'FOQ7' already exists, so only the list lookup is being
  // tested.
  more.push_back({"Added", 12, 0});
  StoreFormList(more);
  EXPECT_EQ(Run("CHECK FORM([People];\"Added\")"), 0);
  EXPECT_EQ(ProcessOKValue(), 1);
  // The copy in the table structure still has "Input" in group 0 with id 11. A refusal can only
  // come from the list just stored, where it belongs to kFormGroup.
  StoreFormList({{"Input", 13, kFormGroup}});
  process_.clientNumber = 1;
  EXPECT_EQ(Run("CHECK FORM([People];\"Input\")"), kErrFormRefused);
}

// The first and third cases also fix the order of the checks: a missing table is reported before
// forbidden dialogs, and forbidden dialogs before the missing hook.
TEST_F(FormChoiceCommandsTest, FormDialogsAndPrintingWaitForTheirParts) {
  struct Case {
    const char* line;
    UInt8 dialogsAllowed;
    SInt16 error;
    SInt32 ok;  // -1: left as it was (5)
  } cases[] = {
      {"RUN FORM DIALOG([People];\"Input\")", 0, kErrNoDialogNow, 0},
      {"RUN FORM DIALOG([People];\"Input\")", 1, kUnknownCommandError, 0},
      {"RUN FORM DIALOG(\"Input\")", 0, kErrNoDefaultTable, -1},
      // Without the printing hooks nothing prints: 0 with OK 0, and the
      // settings stay.
      {"n:=PRINT FORM([People];\"Input\")", 0, 0, 0},
      {"SET PRINT SETTINGS FROM FORM([People];\"Input\")", 0, 0, -1},
      {"n:=PRINT FORM(\"Input\")", 0, kErrNoDefaultTable, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    process_.dialogsAllowed = c.dialogsAllowed;
    ProcessOKValue() = 5;
    EXPECT_EQ(Run(c.line), c.error);
    EXPECT_EQ(ProcessOKValue(), c.ok == -1 ? 5 : c.ok);
  }
  // This fixture's TearDown does not reset the field, so the test does it itself.
  process_.dialogsAllowed = 0;
}

// PRINT FORM hands the printing hook the table, the form name and the band
// as given (nothing, a marker code, or a start and an end), and answers
// the printed height with the OK the hook left; SET PRINT SETTINGS FROM
// FORM hands it the table and the name.
struct PrintFormCall {
  PrintFormRequest request;
  // The name is kept as text of its own, so the comparison does not depend on request.formName
  // after the hook has returned.
  std::string name;
};
// Global because the hooks are lambdas without captures.
std::vector<PrintFormCall> gPrintFormCalls;

TEST_F(FormChoiceCommandsTest, PrintModesGoThroughThePrintingHooks) {
  gPrintFormCalls.clear();
  GetPrintingHooks().printForm = [](const PrintFormRequest& request, SInt16* ok) -> SInt32 {
    gPrintFormCalls.push_back(
        {request,
         std::string(reinterpret_cast<const char*>(request.formName + 1), request.formName[0])});
    *ok = request.bandArguments == 2 ? 0 : 1;
    // The start-and-end form answers 0 with OK 0 and the others 42 with OK 1, so the test can tell
    // that both values come from the hook.
    return request.bandArguments == 2 ? 0 : 42;
  };
  GetPrintingHooks().setPrintSettingsFromForm = [](SInt16 table, ConstStr255Param name) {
    // This hook receives no request, so one is made up with only the table filled in, to share the
    // recording list with printForm.
    PrintFormRequest request;
    request.table = table;
    gPrintFormCalls.push_back(
        {request, std::string(reinterpret_cast<const char*>(name + 1), name[0])});
  };
  struct Case {
    const char* line;
    SInt16 bandArguments;
    SInt32 markerCode, start, end;
    SInt32 result, ok;
  } cases[] = {
      {"n:=PRINT FORM([People];\"Input\")", 0, 0, 0, 0, 42, 1},
      {"n:=PRINT FORM([People];\"Input\";300)", 1, 300, 0, 0, 42, 1},
      {"n:=PRINT FORM([People];\"Input\";5;40000)", 2, 0, 5, 40000, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    gPrintFormCalls.clear();
    // A value that no case expects, so a result that was never assigned cannot pass.
    Put("n", language::test::MakeLongint(-1));
    ASSERT_EQ(Run(c.line), 0);
    ASSERT_EQ(gPrintFormCalls.size(), 1u);
    const PrintFormRequest& r = gPrintFormCalls[0].request;
    EXPECT_EQ(r.table, kPeopleTable);
    EXPECT_EQ(gPrintFormCalls[0].name, "Input");
    EXPECT_EQ(r.bandArguments, c.bandArguments);
    EXPECT_EQ(r.markerCode, c.markerCode);
    EXPECT_EQ(r.start, c.start);
    EXPECT_EQ(r.end, c.end);
    const LangValue n = Get("n");
    // The answer may arrive as a longint or as a real, so both are compared as doubles.
    EXPECT_EQ(n.type == kLongintType ? double(n.longint) : n.real, double(c.result));
    EXPECT_EQ(ProcessOKValue(), c.ok);
  }
  gPrintFormCalls.clear();
  // SetUp stores no form list for Others, yet the hook still gets "Report": the command hands the
  // name on without looking it up.
  ASSERT_EQ(Run("SET PRINT SETTINGS FROM FORM([Others];\"Report\")"), 0);
  ASSERT_EQ(gPrintFormCalls.size(), 1u);
  EXPECT_EQ(gPrintFormCalls[0].request.table, kOthersTable);
  EXPECT_EQ(gPrintFormCalls[0].name, "Report");
  // The hooks outlive the test, and the test of printing without hooks needs them empty.
  GetPrintingHooks() = PrintingHooks{};
}

// With the forms' dialog loop installed, 40 hands it the table and the form
// name and OK says whether the dialog was accepted; the process still needs
// to be allowed dialogs.
TEST_F(FormChoiceCommandsTest, FormDialogsRunThroughTheFormsLoop) {
  // Static so that the lambda can use them without captures; ran is cleared before each case
  // because it also outlives the loop.
  static std::string ran;
  static bool accept = false;
  GetFormChoiceHooks().runTableFormDialog = [](SInt16 table, ConstStr255Param name) {
    ran += std::to_string(table) + ":" +
           std::string(reinterpret_cast<const char*>(name + 1), name[0]) + ";";
    return accept;
  };
  struct Case {
    UInt8 dialogsAllowed;
    bool accept;
    SInt16 error;
    SInt32 ok;
    // An empty string means that the hook must not be called at all when dialogs are not allowed.
    const char* ran;
  } cases[] = {
      {1, true, 0, 1, "1:Input;"},
      {1, false, 0, 0, "1:Input;"},
      {0, true, kErrNoDialogNow, 0, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.dialogsAllowed) + (c.accept ? " accepted" : " cancelled"));
    ran.clear();
    accept = c.accept;
    process_.dialogsAllowed = c.dialogsAllowed;
    ProcessOKValue() = 5;
    EXPECT_EQ(Run("RUN FORM DIALOG([People];\"Input\")"), c.error);
    EXPECT_EQ(ProcessOKValue(), c.ok);
    EXPECT_EQ(ran, c.ran);
  }
  process_.dialogsAllowed = 0;
  GetFormChoiceHooks().runTableFormDialog = nullptr;
}

// Inside a program dialog whose variables are current, 40 runs the name as
// a project form (a table given first is skipped, none is needed); with the
// dialog's variables left, or outside a dialog, it is the table's form.
TEST_F(FormChoiceCommandsTest, InsideAProgramDialogTheFormIsAProjectForm) {
  static std::string ran;
  GetFormChoiceHooks().runTableFormDialog = [](SInt16 table, ConstStr255Param name) {
    ran += "table " + std::to_string(table) + ":" +
           std::string(reinterpret_cast<const char*>(name + 1), name[0]) + ";";
    return true;
  };
  GetFormChoiceHooks().runProjectFormDialog = [](ConstStr255Param name) {
    ran += "project:" + std::string(reinterpret_cast<const char*>(name + 1), name[0]) + ";";
    // Accepts only names that begin with 'A', so "About" gives OK 1 and "Box" gives OK 0. The
    // length is tested first because an empty name has no first character.
    return name[0] != 0 && name[1] == 'A';
  };
  struct Case {
    const char* line;
    UInt8 inDialog;
    UInt8 suspended;
    UInt8 dialogsAllowed;
    SInt16 error;
    SInt32 ok;
    const char* ran;
  } cases[] = {
      {"RUN FORM DIALOG(\"About\")", 1, 0, 1, 0, 1, "project:About;"},
      {"RUN FORM DIALOG(\"Box\")", 1, 0, 1, 0, 0, "project:Box;"},
      {"RUN FORM DIALOG([People];\"About\")", 1, 0, 1, 0, 1, "project:About;"},
      {"RUN FORM DIALOG(\"About\")", 1, 0, 0, kErrNoDialogNow, 0, ""},
      {"RUN FORM DIALOG([People];\"Input\")", 1, 1, 1, 0, 1, "table 1:Input;"},
      {"RUN FORM DIALOG([People];\"Input\")", 0, 0, 1, 0, 1, "table 1:Input;"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.line) + " in dialog " + std::to_string(c.inDialog) + " left " +
                 std::to_string(c.suspended));
    ran.clear();
    // These fields together select the kind of form: in a dialog with its variables not suspended
    // it is a project form, otherwise the table's.
    process_.inFormDialog = c.inDialog;
    process_.dialogVariablesOn = c.inDialog;
    process_.dialogVariablesSuspended = c.suspended;
    process_.dialogsAllowed = c.dialogsAllowed;
    ProcessOKValue() = 5;
    EXPECT_EQ(Run(c.line), c.error);
    EXPECT_EQ(ProcessOKValue(), c.ok);
    EXPECT_EQ(ran, c.ran);
  }
  // Without the loop, a project form is not run: 67.
  GetFormChoiceHooks().runProjectFormDialog = nullptr;
  process_.inFormDialog = 1;
  process_.dialogsAllowed = 1;
  // The line names no table, so 67 instead of kErrNoDefaultTable shows that the project form path
  // was taken.
  EXPECT_EQ(Run("RUN FORM DIALOG(\"About\")"), kUnknownCommandError);
  process_.inFormDialog = 0;
  process_.dialogVariablesOn = 0;
  process_.dialogVariablesSuspended = 0;
  process_.dialogsAllowed = 0;
  GetFormChoiceHooks().runTableFormDialog = nullptr;
}

// Needs no fixture, since the lookups work on plain bytes. The -7 is the caller's own fallback,
// returned when no name matches, as for "" and "y".
TEST(FormListLookupTest, FormsAreFoundInListOrderUnderTheVariableNameComparison) {
  const std::vector<UInt8> list =
      StoredFormList({{"Entry", 11, 0}, {"Entry list", 12, 7}, {"x", 13, 0}});
  struct Case {
    const char* name;
    SInt16 position;
  } cases[] = {
      {"entry", 1}, {"Entry list", 2}, {"Entry@", 1}, {"@list", 2}, {"X", 3}, {"", -7}, {"y", -7},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // "Entry@" fits both "Entry" and "Entry list"; the first in list order wins, so the answer is
    // 1.
    EXPECT_EQ(FindFormInFormList(PStr(c.name), -7, list.data(), SInt32(list.size())), c.position);
  }
  // A count past the bytes reads only the entries they hold.
  std::vector<UInt8> cut(list.begin(), list.end() - 10);
  // The head still counts three forms, but the entry of "x" has lost its last 10 bytes. It is
  // passed over, and the fallback 0 comes back.
  EXPECT_EQ(FindFormInFormList(PStr("x"), 0, cut.data(), SInt32(cut.size())), 0);
  const UInt8* entry = FormListEntryAt(list.data(), SInt32(list.size()), 2);
  ASSERT_NE(entry, nullptr);
  EXPECT_EQ(FormEntryId(entry), 12);
  EXPECT_EQ(FormEntryAccessGroup(entry), 7);
  // Positions run from 1 to the count, so 4 and 0 both give null for this list of three.
  EXPECT_EQ(FormListEntryAt(list.data(), SInt32(list.size()), 4), nullptr);
  EXPECT_EQ(FormListEntryAt(list.data(), SInt32(list.size()), 0), nullptr);
}

}  // namespace
}  // namespace language::commands
