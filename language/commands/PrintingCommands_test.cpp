#include "language/commands/PrintingCommands.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/data/records/CurrentRecord.h"
#include "engine/index/aggregate/ReportAccumulators.h"
#include "framework/system/PrintRecords.h"
#include "language/commands/CommandConventions.h"
#include "language/commands/FormMarkers.h"
#include "language/commands/KeyTableCommandTestSupport.h"
#include "language/commands/PrintingHooks.h"
#include "language/core/LanguageTestSupport.h"
#include "language/core/RuntimeErrors.h"
#include "language/core/VariableAccess.h"
#include "shell/ErrorReporting.h"
#include "shell/TaskUser.h"

namespace language::commands {
namespace {

using language::test::MakeLongint;
using language::test::MakeReal;
using language::test::OperatorParam;
using language::test::TableParam;
using language::test::VariableParam;
using namespace keytest;

constexpr UInt8 kStar = 3;
constexpr UInt8 kGreater = 5;
constexpr SInt16 kCancelledByUser = -128;

// A negative code as the language keeps it.
SInt16 Shown(SInt16 code) { return DisplayedErrorCode(code); }

// A print job that the hooks stand for: who holds it, whether a page is
// open, the error its steps leave, and every step taken, in order.
struct FakeJob {
  SInt16 holder = 0;
  bool page = false;
  SInt16 error = 0;
  SInt16 position = 0;
  Rect printable = {0, 0, 0, 0};  // with the margins, in the record's coordinates
  bool setupAccepts = true;
  bool printAccepts = true;
  SInt16 selfSlot = 1;
  std::string log;
  // The last selection run asked for.
  SInt16 runTable = 0;
  bool noDialogs = false, keepSettings = false, recordOnly = false;
  // The last label run asked for.
  bool documentGiven = false;
  std::string documentName;
  // The markers of the form whose printing event runs.
  bool markers = true;
  SInt16 positions[kFormMarkerCount] = {};
  SInt16 breakLevels = 0, headerLevels = 0;
  std::string shifts;
};
FakeJob gJob;

void Step(const char* name) { gJob.log += std::string(name) + ";"; }

void InstallFakeJob() {
  PrintingHooks& h = GetPrintingHooks();
  h.printingProcess = [] { return gJob.holder; };
  h.pageOpen = [] { return gJob.page; };
  h.beginPrintJob = [] {
    Step("begin");
    gJob.holder = SInt16(-gJob.selfSlot);
    return gJob.error;
  };
  h.startPrintPage = [] {
    Step("start");
    gJob.page = true;
  };
  h.finishPrintPage = [] {
    Step("finish");
    gJob.page = false;
  };
  h.endPrintDocument = [] { Step("endDocument"); };
  h.endPrintJob = [] {
    Step("endJob");
    gJob.holder = 0;
  };
  h.closePrintPicture = [] {
    Step("close");
    gJob.holder = 0;
  };
  h.cancelPrintJob = [] {
    Step("cancel");
    gJob.error = 128;
  };
  h.getPrintError = [] { return gJob.error; };
  h.verticalPrintPosition = [] { return gJob.position; };
  h.setVerticalPrintPosition = [](SInt16 p) { gJob.position = p; };
  h.printablePageRect = [](Rect* r) { *r = gJob.printable; };
  h.printablePageRectAtOrigin = [](Rect* r) {
    *r = gJob.printable;
    OffsetRect(r, SInt16(-r->left), SInt16(-r->top));
  };
  h.runPageSetupDialog = [] {
    Step("setup");
    return gJob.setupAccepts;
  };
  h.runPrintDialog = [](bool show) {
    Step(show ? "print" : "print-quiet");
    return gJob.printAccepts;
  };
  h.printSelectionWithForm = [](SInt16 table, bool noDialogs, bool keep, bool recordOnly) {
    Step("run");
    gJob.runTable = table;
    gJob.noDialogs = noDialogs;
    gJob.keepSettings = keep;
    gJob.recordOnly = recordOnly;
    SetOK(1);
  };
  h.printLabels = [](SInt16 table, bool noDialogs, bool documentGiven, ConstStr255Param name) {
    Step("labels");
    gJob.runTable = table;
    gJob.noDialogs = noDialogs;
    gJob.documentGiven = documentGiven;
    gJob.documentName.assign(reinterpret_cast<const char*>(name + 1), name[0]);
    SetOK(1);
  };
  h.printingFormMarkers = [](PrintingFormMarkers* out) {
    if (!gJob.markers) return false;
    std::copy(std::begin(gJob.positions), std::end(gJob.positions), out->positions);
    out->breakLevels = gJob.breakLevels;
    out->headerLevels = gJob.headerLevels;
    return true;
  };
  h.setPrintingFormMarker = [](SInt16 slot, SInt16 position) {
    if (slot >= 0 && slot < kFormMarkerCount) gJob.positions[slot] = position;
  };
  h.shiftObjectsBelow = [](SInt16 position, SInt16 delta) {
    gJob.shifts += std::to_string(position) + "+" + std::to_string(delta) + ";";
  };
}

class PrintingCommandsTest : public test::KeyTableCommandTest {
 protected:
  void SetUp() override {
    KeyTableCommandTest::SetUp();
    gJob = FakeJob{};
    process_.slot = gJob.selfSlot;
    InstallFakeJob();
  }
  void TearDown() override {
    CurrentReportAccumulators() = ReportAccumulators{};
    KeyTableCommandTest::TearDown();
  }

  // The command run with the slots, the OK variable and value set to 9
  // before, so that a command leaving them is seen.
  SInt16 Run(SInt16 number, std::vector<CommandSlot> slots, LangValue result = LangValue{}) {
    ProcessOKValue() = 9;
    return CallSlots(number, std::move(slots), result);
  }
  SInt16 RunNoArgs(SInt16 number, LangValue result = LangValue{}) {
    return Run(number, {}, result);
  }

  test::CaseSlots slots_;
};

// PAGE BREAK acts only for the printer's holder with a page open; without
// an option it ends the page-by-page job, or turns the page of a printing
// form; `>` turns the page; `*` cancels without reporting its own cancel.
TEST_F(PrintingCommandsTest, PageBreakStepsTheJobItsProcessHolds) {
  struct Case {
    const char* what;
    SInt16 holder;
    bool page;
    UInt8 option;  // 0 none
    bool printingForm;
    SInt16 error;  // the session's error when the page finishes
    const char* steps;
    SInt16 languageError;
    bool cancelFlag;
  } cases[] = {
      {"another process holds the printer", 2, true, 0, false, 0, "", 0, false},
      {"no page is open", 1, false, 0, false, 0, "", 0, false},
      {"a page-by-page job ends", 1, true, 0, false, 0, "finish;endDocument;close;", 0, false},
      {"held before the display opened", -1, true, 0, false, 0, "finish;endDocument;close;", 0,
       false},
      {"a printing form turns the page", 1, true, 0, true, 0, "finish;start;", 0, false},
      {"> turns the page", 1, true, kGreater, false, 0, "finish;start;", 0, false},
      {"an error ends the job and is reported", 1, true, 0, false, -30872,
       "finish;endDocument;close;", kErrPrintSessionCommand, false},
      {"an error after > starts no page", 1, true, kGreater, false, -30872, "finish;",
       kErrPrintSessionCommand, false},
      {"an error in a printing form starts no page", 1, true, 0, true, -30872, "finish;",
       kErrPrintSessionCommand, false},
      {"* cancels the job", 1, true, kStar, false, 0, "cancel;finish;endDocument;close;", 0, true},
      {"* in a printing form leaves the run to stop", 1, true, kStar, true, 0, "cancel;finish;", 0,
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    gJob = FakeJob{};
    gJob.holder = c.holder;
    gJob.page = c.page;
    gJob.error = c.error;
    gJob.printable = {-18, -18, 774, 594};  // a 792-point page printed from -18
    process_.printing = c.printingForm ? 1 : 0;
    process_.cancelRequested = 0;
    std::vector<CommandSlot> slots;
    if (c.option != 0) slots.push_back(slots_(OperatorParam(c.option)));
    const SInt16 error = Run(6, slots);
    EXPECT_EQ(gJob.log, c.steps);
    EXPECT_EQ(error != 0 ? kErrPrintSessionCommand : 0, c.languageError) << error;
    EXPECT_EQ(process_.cancelRequested != 0, c.cancelFlag);
    if (!std::string(c.steps).empty() && c.option != kGreater) {
      EXPECT_EQ(gJob.position, 792) << "the position goes to the printable page's bottom";
    }
  }
}

// A cancel the user or a hook requested reads as -128 when the page ends,
// and is consumed.
TEST_F(PrintingCommandsTest, PageBreakReportsARequestedCancelAsMinus128) {
  gJob.holder = 1;
  gJob.page = true;
  process_.cancelRequested = 1;
  EXPECT_EQ(Run(6, {}), kCancelledByUser);
  EXPECT_EQ(process_.cancelRequested, 0);
  EXPECT_EQ(gJob.log, "finish;endDocument;close;");
}

// RUN PRINT DIALOGS ends an open page-by-page job first, then claims the
// printer for both dialogs: OK 1, and the settings chosen, only when both
// are accepted; the job is released in every case.
TEST_F(PrintingCommandsTest, RunPrintDialogsNeedsBothDialogsAccepted) {
  struct Case {
    const char* what;
    bool pageOpen;
    bool setup, print;
    SInt16 beginError;
    const char* steps;
    SInt32 ok;
  } cases[] = {
      {"both accepted", false, true, true, 0, "begin;setup;print;endJob;", 1},
      {"page setup refused", false, false, true, 0, "begin;setup;endJob;", 0},
      {"print dialog refused", false, true, false, 0, "begin;setup;print;endJob;", 0},
      {"an open page ends first", true, true, true, 0,
       "finish;endDocument;close;begin;setup;print;endJob;", 1},
      {"the printer cannot be claimed", false, true, true, -30871, "begin;endJob;", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    gJob = FakeJob{};
    gJob.holder = c.pageOpen ? 1 : 0;
    gJob.page = c.pageOpen;
    gJob.setupAccepts = c.setup;
    gJob.printAccepts = c.print;
    gJob.error = c.beginError;
    process_.printSettingsChosen = 0;
    EXPECT_EQ(RunNoArgs(106), 0);
    EXPECT_EQ(gJob.log, c.steps);
    EXPECT_EQ(ProcessOKValue(), c.ok);
    EXPECT_EQ(process_.printSettingsChosen, c.ok);
  }
}

// PRINT SELECTION and PRINT RECORD hand their options to the run: either
// option skips the dialogs, `>` (or settings chosen before) keeps the
// current settings; the chosen settings are forgotten afterwards unless
// `>` was given.
TEST_F(PrintingCommandsTest, PrintSelectionAndRecordPassTheirOptions) {
  ASSERT_EQ(GotoRecord(kNewCurrentRecord, table_), noErr);
  struct Case {
    const char* what;
    SInt16 number;
    std::vector<UInt8> options;
    bool chosenBefore, optionChanged;
    bool noDialogs, keep, recordOnly;
    UInt8 chosenAfter;
  } cases[] = {
      {"60 shows the dialogs", 60, {}, false, false, false, false, false, 0},
      {"60 with *", 60, {kStar}, false, false, true, false, false, 0},
      {"60 with >", 60, {kGreater}, false, false, true, true, false, 0},
      {"60 with > keeps chosen settings", 60, {kGreater}, true, false, true, true, false, 1},
      {"60 with * and >", 60, {kStar, kGreater}, false, false, true, true, false, 0},
      {"60 after chosen settings", 60, {}, true, false, false, true, false, 0},
      {"60 after a print option changed", 60, {kStar}, false, true, true, true, false, 0},
      {"71 prints the current record", 71, {kStar}, false, false, true, false, true, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    gJob = FakeJob{};
    // A changed print option marks the settings chosen as the dialogs do.
    process_.printSettingsChosen = c.chosenBefore || c.optionChanged ? 1 : 0;
    std::vector<CommandSlot> slots = {slots_(TableParam(table_))};
    for (UInt8 o : c.options) slots.push_back(slots_(OperatorParam(o)));
    ASSERT_EQ(Run(c.number, slots), 0);
    EXPECT_EQ(gJob.log, "run;");
    EXPECT_EQ(gJob.runTable, table_);
    EXPECT_EQ(gJob.noDialogs, c.noDialogs);
    EXPECT_EQ(gJob.keepSettings, c.keep);
    EXPECT_EQ(gJob.recordOnly, c.recordOnly);
    EXPECT_EQ(process_.printSettingsChosen, c.chosenAfter);
    EXPECT_EQ(ProcessOKValue(), 1);
  }
}

// PRINT LABELS hands the run its table (negated by `>`: the prepared
// settings are kept), whether either option skips the dialogs, and the
// label document a text parameter names, an empty text naming one too.
TEST_F(PrintingCommandsTest, PrintLabelsPassesItsOptionsAndDocument) {
  struct Case {
    const char* what;
    const char* document;  // null: no text parameter
    std::vector<UInt8> options;
    SInt16 table;  // as the run receives it, in units of the table's number
    bool noDialogs, documentGiven;
  } cases[] = {
      {"form labels with the dialogs", nullptr, {}, 1, false, false},
      {"form labels with *", nullptr, {kStar}, 1, true, false},
      {"form labels with >", nullptr, {kGreater}, -1, true, false},
      {"a label document", "Address.lbl", {kStar}, 1, true, true},
      {"an empty document name", "", {}, 1, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    gJob = FakeJob{};
    process_.printSettingsChosen = 1;
    std::vector<CommandSlot> slots = {slots_(TableParam(table_))};
    if (c.document) slots.push_back(slots_(language::test::MakeText(c.document)));
    for (UInt8 o : c.options) slots.push_back(slots_(OperatorParam(o)));
    ASSERT_EQ(Run(39, slots), 0);
    EXPECT_EQ(gJob.log, "labels;");
    EXPECT_EQ(gJob.runTable, c.table * table_);
    EXPECT_EQ(gJob.noDialogs, c.noDialogs);
    EXPECT_EQ(gJob.documentGiven, c.documentGiven);
    EXPECT_EQ(gJob.documentName, c.document ? c.document : "");
    EXPECT_EQ(process_.printSettingsChosen, 1) << "the label run decides what it keeps";
    EXPECT_EQ(ProcessOKValue(), 1);
  }
  // Without label printing to reach, nothing prints: OK 0.
  GetPrintingHooks().printLabels = nullptr;
  EXPECT_EQ(Run(39, {slots_(TableParam(table_)), slots_(OperatorParam(kStar))}), 0);
  EXPECT_EQ(ProcessOKValue(), 0);
}

// What stops the printing commands before they print.
TEST_F(PrintingCommandsTest, PrintSelectionRefusals) {
  struct Case {
    const char* what;
    SInt16 number;
    bool tableGiven;
    UInt8 printing, labels, report;
    bool recordLoaded;
    SInt16 error;
  } cases[] = {
      {"no table and no default table", 60, false, 0, 0, 0, false, kErrNoDefaultTable},
      {"a form is printing", 60, true, 1, 0, 0, false, Shown(kErrAlreadyPrinting)},
      {"labels are printing", 71, true, 0, 1, 0, true, Shown(kErrAlreadyPrinting)},
      {"a report is printing", 60, true, 0, 0, 1, false, Shown(kErrAlreadyPrinting)},
      {"labels while labels print", 39, true, 0, 1, 0, false, Shown(kErrAlreadyPrinting)},
      {"71 without a current record", 71, true, 0, 0, 0, false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    gJob = FakeJob{};
    process_.defaultTable = 0;
    process_.printing = c.printing;
    process_.printingLabels = c.labels;
    process_.printingReport = c.report;
    UnloadCurrentRecord(table_);
    if (c.recordLoaded) {
      ASSERT_EQ(GotoRecord(kNewCurrentRecord, table_), noErr);
    }
    std::vector<CommandSlot> slots;
    if (c.tableGiven) slots.push_back(slots_(TableParam(table_)));
    EXPECT_EQ(Run(c.number, slots), c.error);
    EXPECT_EQ(gJob.log, "") << "nothing printed";
  }
  // Without a form printing to reach, the selection prints nothing: OK 0.
  process_.printing = process_.printingLabels = process_.printingReport = 0;
  GetPrintingHooks().printSelectionWithForm = nullptr;
  EXPECT_EQ(Run(60, {slots_(TableParam(table_)), slots_(OperatorParam(kStar))}), 0);
  EXPECT_EQ(ProcessOKValue(), 0);
}

// PRINTED BREAK LEVEL and SUBTOTAL answer only while a form prints.
TEST_F(PrintingCommandsTest, BreakLevelAndSubtotalOutsideFormPrinting) {
  process_.printing = 0;
  EXPECT_EQ(RunNoArgs(101), Shown(kErrNotPrintingBreakLevel));
  EXPECT_EQ(Run(97, {slots_(TableParam(table_, kCount))}), Shown(kErrNotPrintingSubtotal));
  process_.printing = 1;
  process_.currentBreakLevel = 2;
  ASSERT_EQ(RunNoArgs(101, MakeLongint(-1)), 0);
  EXPECT_EQ(result_.longint, 2);
}

// SUBTOTAL while a form prints: numeric fields and variables at the level
// being printed, typed as their source; other fields 2, fields that name
// nothing 28, and a level outside the entries' series 28 instead of a read
// past them. The second parameter sets the page break level.
TEST_F(PrintingCommandsTest, SubtotalReadsTheLevelBeingPrinted) {
  process_.printing = 1;
  ClearSortLevels(2);
  for (SInt16 field : {kCount, kPrice, kAt}) AddSubtotalField(table_, field);
  AddSubtotalVariable("vAmount");
  for (SubtotalSlot& slot : CurrentReportAccumulators().subtotalSlots)
    slot.levels = {10.25, 20.5, 30.75};
  language::test::PutVariable("vAmount", MakeLongint(0));
  language::test::PutVariable("vShare", MakeReal(0));
  struct Case {
    const char* what;
    CommandParam value;
    SInt16 level;
    SInt16 error;
    UInt8 type;
    double expected;
  } cases[] = {
      {"a longint field", TableParam(table_, kCount), 1, 0, kRealType, 20.5},
      {"a real field", TableParam(table_, kPrice), 2, 0, kRealType, 30.75},
      {"a time field gives a time", TableParam(table_, kAt), 0, 0, kTimeType, 10},
      {"the frame's table for table 0", TableParam(0, kPrice), 1, 0, kRealType, 20.5},
      {"a longint variable rounds", VariableParam("vAmount"), 2, 0, kLongintType, 31},
      {"a field nobody subtotals", TableParam(table_, kSmall), 1, 0, kRealType, 0},
      {"a real variable nobody subtotals", VariableParam("vShare"), 1, 0, kRealType, 0},
      {"an alpha field", TableParam(table_, kName), 1, kErrPrintFieldNotNumeric, kUndefinedType, 0},
      {"a text field", TableParam(table_, kNotes), 1, kErrPrintFieldNotNumeric, kUndefinedType, 0},
      {"a field past the table's", TableParam(table_, 99), 1, kErrPrintFieldUnresolved,
       kUndefinedType, 0},
      {"a level past the series", TableParam(table_, kCount), 7, kErrPrintFieldUnresolved,
       kUndefinedType, 0},
      {"a negative level", TableParam(table_, kCount), -1, kErrPrintFieldUnresolved, kUndefinedType,
       0},
  };
  process_.defaultTable = table_;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    process_.currentBreakLevel = c.level;
    ASSERT_EQ(Run(97, {slots_(c.value)}), c.error);
    EXPECT_EQ(result_.type, c.type);
    if (c.type == kRealType) {
      EXPECT_DOUBLE_EQ(result_.real, c.expected);
    }
    if (c.type == kLongintType || c.type == kTimeType) {
      EXPECT_EQ(result_.longint, c.expected);
    }
  }
  process_.currentBreakLevel = 1;
  process_.pageBreakLevel = 0;
  ASSERT_EQ(Run(97, {slots_(TableParam(table_, kCount)), slots_(MakeLongint(2))}), 0);
  EXPECT_EQ(process_.pageBreakLevel, 2);
}

// SET BREAK LEVEL turns break processing on with the levels and the page
// break level, both kept within the form's ten break levels.
TEST_F(PrintingCommandsTest, SetBreakLevel) {
  struct Case {
    std::vector<SInt32> args;
    SInt16 levels, pageBreak;
  } cases[] = {{{2}, 2, 0}, {{3, 1}, 3, 1}, {{-4, -1}, 0, 0}, {{70000, 40000}, 10, 10}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args[0]);
    process_.breakSetByLanguage = 0;
    process_.pageBreakLevel = 5;
    std::vector<CommandSlot> slots;
    for (SInt32 a : c.args) slots.push_back(slots_(MakeLongint(a)));
    ASSERT_EQ(Run(302, slots), 0);
    EXPECT_EQ(process_.breakSetByLanguage, 1);
    EXPECT_EQ(process_.breakLevelCount, c.levels);
    EXPECT_EQ(process_.pageBreakLevel, c.pageBreak);
  }
}

// ACCUMULATE replaces the subtotaled and accumulated values by its
// fields (table 0: the default table) and variables, in order.
TEST_F(PrintingCommandsTest, AccumulateReplacesTheDeclaredValues) {
  process_.defaultTable = table_;
  ClearSortLevels(2);
  AddSubtotalField(table_, kSmall);
  AddAccumulatedField(table_, kSmall);
  ASSERT_EQ(Run(303, {slots_(TableParam(0, kCount)), slots_(VariableParam("vTotal")),
                      slots_(TableParam(table_, kPrice))}),
            0);
  const ReportAccumulators& tables = CurrentReportAccumulators();
  ASSERT_EQ(tables.subtotalSlots.size(), 3u) << "the field subtotaled before is gone";
  ASSERT_EQ(tables.accumulatedValues.size(), 3u);
  struct Expected {
    SInt16 table, field;
    const char* name;
  } values[] = {{table_, kCount, ""}, {0, 0, "vTotal"}, {table_, kPrice, ""}};
  for (size_t v = 0; v < 3; ++v) {
    SCOPED_TRACE(v);
    EXPECT_EQ(tables.subtotalSlots[v].table, values[v].table);
    EXPECT_EQ(tables.subtotalSlots[v].field, values[v].field);
    EXPECT_EQ(tables.subtotalSlots[v].variable, values[v].name);
    EXPECT_EQ(tables.subtotalSlots[v].levels.size(), 3u) << "one subtotal per break level";
    EXPECT_EQ(tables.accumulatedValues[v].field, values[v].field);
    EXPECT_EQ(tables.accumulatedValues[v].variable, values[v].name);
  }
  // A parameter that names no field stops the declarations there.
  EXPECT_EQ(Run(303, {slots_(TableParam(table_, kCount)), slots_(TableParam(table_, 99))}),
            kErrPrintFieldUnresolved);
  EXPECT_EQ(tables.subtotalSlots.size(), 1u);
  ASSERT_EQ(Run(303, {}), 0);
  EXPECT_TRUE(tables.subtotalSlots.empty() && tables.accumulatedValues.empty());
}

// VERTICAL PRINT POSITION answers only the printer's holder.
TEST_F(PrintingCommandsTest, VerticalPrintPositionForTheHolderOnly) {
  struct Case {
    const char* what;
    SInt16 holder, position;
    SInt32 ok, result;
  } cases[] = {
      {"the holder", 1, 144, 1, 144},
      {"the holder before its display opened", -1, 20, 1, 20},
      {"a negative position reads 0", 1, -2, 1, 0},
      {"another process", 2, 144, 0, 0},
      {"no job", 0, 144, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    gJob.holder = c.holder;
    gJob.position = c.position;
    ASSERT_EQ(RunNoArgs(702, MakeLongint(-1)), 0);
    EXPECT_EQ(ProcessOKValue(), c.ok);
    EXPECT_EQ(result_.longint, c.result);
  }
}

// GET PRINTABLE AREA gives the printable page's height and width; SET PRINT
// MARGINS takes -1 or 0 to 32767 on every side, GET PRINT MARGINS measures
// them between the paper and the printable page.
TEST_F(PrintingCommandsTest, PrintableAreaAndMargins) {
  gJob.printable = {-10, -20, 760, 590};
  language::test::PutVariable("vHeight", MakeLongint(0));
  language::test::PutVariable("vWidth", MakeReal(0));
  ASSERT_EQ(Run(703, {slots_(VariableParam("vHeight")), slots_(VariableParam("vWidth"))}), 0);
  EXPECT_EQ(language::test::GetVariable("vHeight").longint, 770);
  EXPECT_EQ(language::test::GetVariable("vWidth").type, kRealType);
  EXPECT_EQ(language::test::GetVariable("vWidth").real, 610);
  ASSERT_EQ(Run(703, {slots_(VariableParam("vHeight"))}), 0) << "the width is optional";

  struct Case {
    SInt32 left, top, right, bottom;
    SInt32 ok;
    SInt16 stored[4];  // top, left, bottom, right
  } cases[] = {
      {36, 18, 72, 0, 1, {18, 36, 0, 72}},
      {-1, -1, -1, -1, 1, {-1, -1, -1, -1}},
      {-2, 18, 72, 0, 0, {5, 5, 5, 5}},
      {36, 18, 72, 40000, 0, {5, 5, 5, 5}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.left);
    for (SInt16& m : process_.printMargins) m = 5;
    ASSERT_EQ(Run(710, {slots_(MakeLongint(c.left)), slots_(MakeLongint(c.top)),
                        slots_(MakeLongint(c.right)), slots_(MakeLongint(c.bottom))}),
              0);
    EXPECT_EQ(ProcessOKValue(), c.ok);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(process_.printMargins[i], c.stored[i]) << i;
  }

  ASSERT_EQ(MakeDefaultPrintRecord(), noErr);
  Rect paper;
  GetPrintPaperRect(PrintingSession().defaultRecord, &paper);
  gJob.printable = {SInt16(paper.top + 18), SInt16(paper.left + 36), SInt16(paper.bottom - 9),
                    SInt16(paper.right - 72)};
  for (const char* name : {"vL", "vT", "vR", "vB"}) language::test::PutVariable(name, MakeReal(-5));
  ASSERT_EQ(Run(711, {slots_(VariableParam("vL")), slots_(VariableParam("vT")),
                      slots_(VariableParam("vR")), slots_(VariableParam("vB"))}),
            0);
  EXPECT_EQ(language::test::GetVariable("vL").real, 36);
  EXPECT_EQ(language::test::GetVariable("vT").real, 18);
  EXPECT_EQ(language::test::GetVariable("vR").real, 72);
  EXPECT_EQ(language::test::GetVariable("vB").real, 9);
  ResetPrintingSessionForTests();
}

// MARKER POSITION and SET MARKER POSITION work in a method run for a
// printing event of a form that prints; elsewhere 71 and OK 0.
TEST_F(PrintingCommandsTest, MarkersOnlyInAPrintingFormMethod) {
  struct Case {
    const char* what;
    UInt8 event;
    bool markers;
    SInt16 error;
  } cases[] = {
      {"no form event", 0, true, kErrNotInPrintingFormMethod},
      {"the load event", 1, true, kErrNotInPrintingFormMethod},
      {"no form prints", 5, false, kErrNotInPrintingFormMethod},
      {"the header", 5, true, 0},
      {"a break", 6, true, 0},
      {"the footer", 7, true, 0},
      {"the detail", 23, true, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    frame_.formEvent = c.event;
    gJob.markers = c.markers;
    EXPECT_EQ(Run(708, {slots_(MakeLongint(0))}, MakeLongint(-9)), c.error);
    EXPECT_EQ(ProcessOKValue(), c.error == 0 ? 1 : 0);
    EXPECT_EQ(Run(709, {slots_(MakeLongint(0)), slots_(MakeLongint(40))}), c.error);
  }
}

// A form of two header levels and two break levels: 1 header 40, 13 and 14
// header levels 60 and 80, 2 detail 120, 3 and 4 breaks 150 and 170, 0
// footer 200.
class PrintingMarkersTest : public PrintingCommandsTest {
 protected:
  void SetUp() override {
    PrintingCommandsTest::SetUp();
    frame_.formEvent = 23;
    gJob.breakLevels = 2;
    gJob.headerLevels = 2;
    Place({200, 40, 120, 150, 170});
    gJob.positions[13] = 60;
    gJob.positions[14] = 80;
  }
  void Place(std::vector<SInt16> first5) {
    for (size_t i = 0; i < first5.size(); ++i) gJob.positions[i] = first5[i];
  }
};

TEST_F(PrintingMarkersTest, MarkerPositionByCode) {
  gJob.positions[3] = -6;
  struct Case {
    SInt32 code;
    SInt32 ok, position;
  } cases[] = {{200, 1, 40}, {201, 1, 60},  {202, 1, 80}, {0, 1, 120},  {300, 1, 170},
               {301, 1, -1}, {100, 1, 200}, {203, 0, -1}, {302, 0, -1}, {7, 0, -1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.code);
    ASSERT_EQ(Run(708, {slots_(MakeLongint(c.code))}, MakeLongint(-9)), 0);
    EXPECT_EQ(ProcessOKValue(), c.ok);
    EXPECT_EQ(result_.longint, c.position);
  }
}

// SET MARKER POSITION keeps a marker between its neighbours (0 and 32,000
// at the ends); with a third parameter the markers below and the objects
// follow by the same distance.
TEST_F(PrintingMarkersTest, SetMarkerPositionKeepsTheOrder) {
  struct Case {
    const char* what;
    SInt32 code, position;
    bool follow;
    std::vector<SInt16> expected;  // slots 0 to 4, 13, 14
    const char* shifts;
  } cases[] = {
      {"the detail moves within its neighbours",
       0,
       100,
       false,
       {200, 40, 100, 150, 170, 60, 80},
       ""},
      {"held below the header level above", 0, 10, false, {200, 40, 80, 150, 170, 60, 80}, ""},
      {"held above the break below", 0, 500, false, {200, 40, 150, 150, 170, 60, 80}, ""},
      {"the header stops at 0", 200, -30, false, {200, 0, 120, 150, 170, 60, 80}, ""},
      {"the footer stops at 32,000", 100, 90000, false, {32000, 40, 120, 150, 170, 60, 80}, ""},
      {"the detail moves the markers below",
       0,
       130,
       true,
       {210, 40, 130, 160, 180, 60, 80},
       "120+10;"},
      {"the header moves everything", 200, 20, true, {180, 20, 100, 130, 150, 40, 60}, "40+-20;"},
      {"an unmoved marker shifts nothing", 300, 170, true, {200, 40, 120, 150, 170, 60, 80}, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Place({200, 40, 120, 150, 170});
    gJob.positions[13] = 60;
    gJob.positions[14] = 80;
    gJob.shifts.clear();
    std::vector<CommandSlot> slots = {slots_(MakeLongint(c.code)), slots_(MakeLongint(c.position))};
    if (c.follow) slots.push_back(slots_(MakeLongint(1)));
    ASSERT_EQ(Run(709, slots), 0);
    EXPECT_EQ(ProcessOKValue(), 1);
    const std::vector<SInt16> got = {gJob.positions[0], gJob.positions[1], gJob.positions[2],
                                     gJob.positions[3], gJob.positions[4], gJob.positions[13],
                                     gJob.positions[14]};
    EXPECT_EQ(got, c.expected);
    EXPECT_EQ(gJob.shifts, c.shifts);
  }
  ASSERT_EQ(Run(709, {slots_(MakeLongint(250)), slots_(MakeLongint(5))}), 0);
  EXPECT_EQ(ProcessOKValue(), 0) << "a code that names no marker";
}

}  // namespace
}  // namespace language::commands
