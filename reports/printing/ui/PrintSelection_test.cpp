/*
 * Runs the selection printing on a table built in memory, with its drawing steps replaced by
 * recorders, so that the order of bands, details and page breaks can be compared with an expected
 * log. The fixture's loader gives a form nothing but its markers, and the two recorders move the
 * page's running position down as printed bands would; page breaks, break areas and header levels
 * still come from the run itself. The recorders are plain function pointers, so they reach the log
 * and the test's switches through the static gTest. A test adds, selects and sorts records, sets
 * break levels if it wants groups, and then calls PrintSelectionWithForm. The PDF written on the
 * way gives the page counts, and teardown checks that the printer was released.
 */
#include "reports/printing/ui/PrintSelection.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "engine/data/records/CurrentRecord.h"
#include "engine/data/records/RecordStore.h"
#include "engine/index/aggregate/ReportAccumulators.h"
#include "engine/index/sort/SortSelection.h"
#include "framework/system/PrintRecords.h"
#include "language/commands/EngineCommandTestSupport.h"
#include "language/core/MethodResources.h"
#include "language/core/TableFormRefs.h"
#include "language/core/TokenizedCode.h"
#include "platform/CFString.h"
#include "platform/CommandOutputForTests.h"
#include "platform/Files.h"
#include "platform/Responder.h"
#include "platform/TestTempFolder.h"
#include "platform/draw/Printing.h"
#include "reports/printing/PrintJob.h"
#include "reports/printing/ui/PrintingTestSupport.h"
#include "shell/ErrorReporting.h"
#include "shell/TaskUser.h"

namespace reports {
namespace selection_test {

// Field numbers follow the order of the AddField calls in SetUp, starting at 1; the two must
// change together.
enum : SInt16 { kCustomer = 1, kRegion, kAmount, kNumber };

// The form every run prints: b = 3 break markers and c = 2 header levels.
// Bands by their top: 0 header, 20 header level 1, 30 header level 2, 40
// the detail, 50 break level 2 (the top-most break band), 56 break level
// 1, 62 break level 0, 68 the footer (to 80).
const std::map<SInt16, std::string>& BandNames() {
  // The detail's top, 40, has no entry because details are logged by RecordDetail. A band that
  // starts anywhere else is logged as "band" and its top, which makes a wrong marker calculation
  // readable in a failed comparison.
  static const std::map<SInt16, std::string> names = {
      {0, "header"},  {20, "hl1"},    {30, "hl2"},    {50, "break2"},
      {56, "break1"}, {62, "break0"}, {68, "footer"},
  };
  return names;
}

// Each slot holds the bottom of its band, and the band starts where the one before it ends: header
// level 1 runs from 20 to 30, the detail from 40 to 50. Break levels count downwards through their
// slots, so the first break slot ends level 2 and the third ends level 0. BandNames depends on
// these positions.
void SetUpMarkers(VPrintingFormContext* context) {
  context->SetMarkerCounts(3, 2);
  const std::pair<SInt16, SInt16> slots[] = {
      {kPrintHeaderSlot, 20},
      {kPrintFirstHeaderLevelSlot, 30},
      {kPrintFirstHeaderLevelSlot + 1, 40},
      {kPrintDetailSlot, 50},
      {kPrintFirstBreakSlot, 56},
      {kPrintFirstBreakSlot + 1, 62},
      {kPrintFirstBreakSlot + 2, 68},
      {kPrintFooterSlot, 80},
  };
  for (auto [slot, position] : slots) context->SetMarker(slot, position);
}

// One instance at a time is reachable through gTest, which SetUp sets before it installs the steps
// and TearDown clears after they are restored.
class PrintSelectionTest : public language::commands::test::EngineCommandFixture {
 protected:
  void SetUp() override {
    EngineCommandFixture::SetUp();
    gTest = this;
    process_.slot = 1;
    process_.processNumber = 1;
    language::InstallTableFormRefs();
    dir_ = platform::test::MakeTempFolder("q7printsel");
    ASSERT_FALSE(dir_.empty());
    ResetPrintJob();
    // The job's print record must exist before the next line, which writes the PDF destination
    // into it.
    ASSERT_EQ(MakeDefaultPrintRecord(), noErr);
    SetPdfDestination(Pdf());
    auto t = std::make_unique<TableStructure>();
    t->AddField("Customer", kFieldAlpha);
    t->Field(kCustomer).SetAlphaLength(20);
    t->AddField("Region", kFieldAlpha);
    t->Field(kRegion).SetAlphaLength(20);
    t->AddField("Amount", kFieldReal);
    t->AddField("Number", kFieldLongint);
    table_ = engine_.AddTable(std::move(t));
    language::TableOutputForm(*GetTableState(table_))->formId = 1;
    PrintSelectionSteps& steps = CurrentPrintSelectionSteps();
    // A lambda converts to the step's function pointer only without captures, hence the detour
    // through gTest. The markers are set even when the load is reported as failed;
    // RunsThatPrintNothing uses that failure.
    steps.loadOutputForm = [](VPrintingFormContext* context, SInt16) {
      SetUpMarkers(context);
      return gTest->formLoads_;
    };
    steps.printBand = &RecordBand;
    steps.printDetail = &RecordDetail;
    shell::ErrorReports().errorDialogsOn = 1;
    // Error dialogs are collected instead of shown, as the first and third line of the request;
    // the default answer lets the run go on to its end without a user.
    shell::CurrentErrorReportingServices().runErrorDialog = [](const shell::ErrorDialogRequest& r) {
      gTest->errorDialogs_.push_back(r.lines[0] + " / " + r.lines[2]);
      return shell::ErrorDialogAnswer{};
    };
  }
  void TearDown() override {
    // These checks come before the resets below, while the state the run left is still there.
    // cancelRequested must be 0 after cancelled runs too: their outcome is read from OK, not from
    // this flag.
    EXPECT_EQ(PrintJob().printingProcess, 0) << "every run releases the printer";
    EXPECT_EQ(process_.printing, 0);
    EXPECT_EQ(process_.cancelRequested, 0);
    CurrentPrintSelectionSteps() = PrintSelectionSteps{};
    shell::CurrentErrorReportingServices().runErrorDialog = nullptr;
    shell::ErrorReports().errorDialogsOn = 0;
    CurrentReportAccumulators() = ReportAccumulators{};
    ResetPrintJob();
    ResetPrintingSessionForTests();
    platform::draw::ResetPrintingForTests();
    gTest = nullptr;
    StopEngineAndLanguage();
    platform::test::RemoveTempFolder(dir_);
  }

  std::string Pdf() const { return dir_ + "/run.pdf"; }
  static void SetPdfDestination(const std::string& path) {
    ASSERT_TRUE(test::SetPdfDestination(JobPrintRecord(), path));
  }
  bool PdfExists() const {
    FILE* f = std::fopen(Pdf().c_str(), "rb");
    if (f) std::fclose(f);
    return f != nullptr;
  }
  SInt32 PdfPages() const {
    // pdfinfo prints a line such as "Pages:   3"; the 6 skips the label, and atoi passes over the
    // blanks to give 3. Without that line, as when there is no file, the result is -1.
    const std::string out = platform::test::CommandOutput("pdfinfo '" + Pdf() + "'");
    const auto at = out.find("Pages:");
    return at == std::string::npos ? -1 : std::atoi(out.c_str() + at + 6);
  }

  // Saves one invoice per row.
  struct Invoice {
    const char* customer;
    const char* region;
    double amount;
  };
  // Returns the record numbers in row order, for use as a selection. The Number field counts from
  // 1 within each call, and the last record is unloaded so that a run does not start with it
  // current. Tests that loop add further rows to the same table, so they select by the returned
  // list, not by the whole table.
  std::vector<SInt32> Add(const std::vector<Invoice>& rows) {
    std::vector<SInt32> numbers;
    const TableStructure& s = *OpenTableStructures().Structure(table_);
    for (const Invoice& row : rows) {
      EXPECT_EQ(GotoRecord(kNewCurrentRecord, table_), noErr);
      RecordBuffer& b = *GetTableState(table_)->record;
      FieldValue v;
      // Alpha values are Pascal strings: the length goes in byte 0 and the text follows without a
      // terminator.
      v.alpha[0] = UInt8(std::strlen(row.customer));
      std::memcpy(v.alpha + 1, row.customer, v.alpha[0]);
      EXPECT_EQ(SetRecordFieldValue(s, b, kCustomer, v), noErr);
      v.alpha[0] = UInt8(std::strlen(row.region));
      std::memcpy(v.alpha + 1, row.region, v.alpha[0]);
      EXPECT_EQ(SetRecordFieldValue(s, b, kRegion, v), noErr);
      v.real = row.amount;
      EXPECT_EQ(SetRecordFieldValue(s, b, kAmount, v), noErr);
      v.longValue = SInt32(numbers.size() + 1);
      EXPECT_EQ(SetRecordFieldValue(s, b, kNumber, v), noErr);
      EXPECT_EQ(SaveNewRecord(table_), noErr);
      numbers.push_back(GetTableState(table_)->currentRecord);
    }
    UnloadCurrentRecord(table_);
    return numbers;
  }
  // Selects `records` and sorts them by the fields given.
  void SelectSorted(const std::vector<SInt32>& records, const std::vector<SInt16>& fields) {
    ASSERT_EQ(SelectionFromList(table_, records.data(), SInt32(records.size())), noErr);
    std::vector<SortLevel> levels;
    for (SInt16 f : fields) {
      SortLevel l;
      l.field = f;
      levels.push_back(l);
    }
    // Assigned even when no field is given, so that the levels of an earlier case do not remain.
    // The sort is then skipped and the records stay in the order of the list.
    GetTableState(table_)->sortLevels = levels;
    if (!fields.empty()) {
      ASSERT_EQ(SortSelection(table_), noErr);
    }
  }
  // What BREAK LEVEL and ACCUMULATE set up before a run: `levels` break
  // levels and a subtotal of the amount.
  void BreakOnLevels(SInt16 levels, SInt16 pageBreakLevel = 0) {
    // Has to be called before each run that should follow groups, because break processing serves
    // a single run. Only the amount gets a subtotal, and that is the figure RecordBand logs for
    // break areas.
    process_.breakSetByLanguage = 1;
    process_.breakLevelCount = levels;
    process_.pageBreakLevel = pageBreakLevel;
    ClearSortLevels(levels);
    AddSubtotalField(table_, kAmount);
  }
  // Depends on the job's current print record. Tests derive detail heights from it instead of
  // assuming a paper size.
  SInt32 PageHeight() {
    Rect page;
    GetPrintablePageRectAtOrigin(JobPrintRecord(), &page);
    return page.bottom - page.top;
  }

  // Reads the customer from the table's current record, so a logged detail shows which record the
  // run had really made current. "?" stands for no loaded record or a failed read.
  static std::string CurrentCustomer() {
    const TableState* state = GetTableState(gTest->table_);
    if (!state || !state->loaded) return "?";
    FieldValue v;
    if (GetRecordFieldValue(*OpenTableStructures().Structure(gTest->table_), *state->record,
                            kCustomer, &v) != noErr)
      return "?";
    return std::string(reinterpret_cast<const char*>(v.alpha + 1), v.alpha[0]);
  }

  // The stand-in for PrintFormBand: logs the band (with the break level's
  // subtotal of the amount for break areas) and moves the running
  // position down by its height, clamped to the page as the real one does.
  static void RecordBand(VPrintingFormContext*, SInt16 top, SInt16 bottom, SInt32 event,
                         const Rect& page, SInt16, SInt16, bool, RgnHandle*) {
    PrintSelectionTest& t = *gTest;
    auto name = BandNames().find(top);
    std::string entry = name == BandNames().end() ? "band" + std::to_string(top) : name->second;
    if (event == kPrintBreakEvent) {
      // The run sets currentBreakLevel before it prints a break area, so the subtotal belongs to
      // the group being closed. With no subtotal registered the entry ends in "=0".
      const double total = ComputeSubtotal(t.table_, kAmount, "", t.process_.currentBreakLevel);
      entry += "=" + std::to_string(SInt32(total));
    }
    // The sum has to be read while the footer prints, since the run clears its accumulators
    // afterwards.
    if (event == kPrintFooterEvent) {
      EXPECT_EQ(t.process_.printingFooter, 1);
      t.sumAtFooter_ = GetBreakAccumulator(kAccumulateSum, kAmount, t.table_, "");
    }
    t.log_.push_back(entry);
    t.pages_.push_back(PrintJob().currentPage);
    // The band is logged before it fails or aborts, so it is the last entry expected from such a
    // run. Band tops are never negative, so the default of -1 matches none.
    if (t.failAtBand_ == top) shell::LanguageErrorCode() = -1;
    if (t.abortAtBand_ == top) t.process_.abortRequested = 1;
    SInt16& s = PrintJob().progressState;
    // Clamping in 32 bits before narrowing keeps the position within the page even for a very tall
    // band.
    s = SInt16(std::min<SInt32>(s + (bottom - top), page.bottom - page.top));
  }
  // The stand-in for PrintRecordDetail: breaks the page first when the
  // detail does not fit above the footer, as the real one does.
  static bool RecordDetail(VPrintingFormContext*, RecordBuffer*, const Rect&, bool, bool, bool,
                           bool* again, SInt16, SInt16, PrintNestingStack* stack, bool) {
    PrintSelectionTest& t = *gTest;
    *again = false;
    SInt16& s = PrintJob().progressState;
    const PrintNestingLevel& level = stack->levels[1];
    // A break needs two things: too little room above the reserve, and something below the headers
    // already. Without the second test a detail higher than a whole page would start another page
    // although the current one is still fresh. PrintPageBreak is the real function, and its bands
    // come back through RecordBand.
    if (stack->pageHeight - s - level.bottomReserve < t.detailHeight_ && s > level.headerHeight)
      PrintPageBreak(stack);
    // PrintPageBreak cancels the run at the end of the page range, and the record must then not be
    // logged.
    if (t.process_.cancelRequested) return false;
    t.log_.push_back("detail " + CurrentCustomer());
    t.pages_.push_back(PrintJob().currentPage);
    s = SInt16(std::min<SInt32>(s + t.detailHeight_, stack->pageHeight));
    // True reports a detail that did not fit on one page; the run answers with a page break after
    // it.
    return t.tooTallCustomer_ == CurrentCustomer();
  }

  // Inline, so that the static member can be defined inside the class; the captureless steps have
  // no other way to the fixture.
  static inline PrintSelectionTest* gTest = nullptr;
  SInt16 table_ = 0;
  std::string dir_;
  std::vector<std::string> log_;
  std::vector<SInt16> pages_;
  std::vector<std::string> errorDialogs_;
  bool formLoads_ = true;
  SInt32 detailHeight_ = 10;
  std::string tooTallCustomer_;
  SInt16 failAtBand_ = -1;
  SInt16 abortAtBand_ = -1;
  // Stays at -1 unless a footer band prints, so a real sum of 0 can be told from a footer that was
  // never reached.
  double sumAtFooter_ = -1;
};

// A method of one line per command: `command`([table]field).
Handle MethodNaming(const std::vector<SInt16>& commands, SInt16 table, SInt16 field) {
  // The method is a block holding one line handle per command. The block carries no line count of
  // its own, so whoever attaches it to a form must also set formMethodLines to the number of
  // commands.
  Handle method = NewHandle(Size(sizeof(Handle) * commands.size()));
  for (size_t i = 0; i < commands.size(); ++i) {
    Handle line = language::NewTokenizedLine();
    language::CodeToken token;
    language::MakeCommandToken(&token, commands[i]);
    EXPECT_EQ(language::AppendToken(line, token), noErr);
    language::MakeMarkToken(&token, language::kTokOpenParen);
    EXPECT_EQ(language::AppendToken(line, token), noErr);
    language::MakeFieldToken(&token, table, field, nullptr, 0);
    EXPECT_EQ(language::AppendToken(line, token), noErr);
    language::MakeMarkToken(&token, language::kTokCloseParen);
    EXPECT_EQ(language::AppendToken(line, token), noErr);
    // The block is dereferenced only when the line is complete, because a handle's block may move
    // while memory is allocated.
    reinterpret_cast<Handle*>(*method)[i] = line;
  }
  return method;
}

using Log = std::vector<std::string>;

// How far the form of a test is moved down.
SInt16 gGrow = 0;

TEST_F(PrintSelectionTest, TwoBreakLevelsPrintTheirAreasWhereTheGroupsChange) {
  // Sorted by customer, then region: a change at level 2 only, then at
  // level 1; the subtotals of each break area are the closed group's.
  SelectSorted(Add({{"B", "y", 8}, {"A", "x", 1}, {"A", "y", 4}, {"A", "x", 2}}),
               {kCustomer, kRegion});
  // Sorting gives A x 1, A x 2, A y 4, B y 8. The region change closes level 2 with 1 + 2 = 3; the
  // customer change closes level 2 with 4 and level 1 with 3 + 4 = 7; the end closes every level,
  // level 0 with 7 + 8 = 15.
  BreakOnLevels(2);
  PrintSelectionWithForm(table_, true, true, false);
  EXPECT_EQ(ProcessOKValue(), 1);
  // Break areas print from the innermost level outwards, header levels from the changed level
  // inwards. A new region therefore repeats only hl2, a new customer hl1 and hl2.
  EXPECT_EQ(log_, (Log{"header", "hl1", "hl2", "detail A", "detail A",    // A x
                       "break2=3", "hl2", "detail A",                     // A y
                       "break2=4", "break1=7", "hl1", "hl2", "detail B",  // B y
                       "break2=8", "break1=8", "break0=15", "footer"}));
  // The logged bands and the four details add up to 158 units, which fit on a single page.
  EXPECT_EQ(PdfPages(), 1);
  EXPECT_TRUE(errorDialogs_.empty());
}

TEST_F(PrintSelectionTest,
       WithoutSubtotalSlotsTheEndBandPrintsOnceAndEachPageClosesWithTheTopBreak) {
  // No BREAK LEVEL and nothing registered: no group is followed. Details
  // one page high less the header and reserve make one record a page.
  SelectSorted(Add({{"A", "x", 1}, {"B", "x", 2}, {"C", "x", 3}}), {kCustomer});
  // Subtracts the header (20), the footer (12), the top-most break band (6) and one spare unit.
  // After one detail a single unit is left above the reserve, so the next record needs a new page.
  // On the last page the end band takes the 6 units of the closing band, and the footer still
  // fits.
  detailHeight_ = PageHeight() - 20 - 12 - 6 - 1;
  PrintSelectionWithForm(table_, true, true, false);
  EXPECT_EQ(ProcessOKValue(), 1);
  EXPECT_EQ(log_, (Log{"header", "detail A",                        // page 1
                       "break2=0", "footer", "header", "detail B",  // page 2
                       "break2=0", "footer", "header", "detail C",  // page 3
                       "break0=0", "footer"}))
      << "the end band fits where the page's closing break band would";
  EXPECT_EQ(PdfPages(), 3);
}

TEST_F(PrintSelectionTest, RunsThatPrintNothing) {
  struct Case {
    const char* what;
    bool empty;      // the selection holds no record
    bool formLoads;  // the output form can be loaded
    int refused;     // 1 the page setup dialog is refused, 2 the print dialog
    SInt32 ok;
  };
  const Case cases[] = {
      {"an empty selection asks nothing and succeeds", true, true, 0, 1},
      {"a refused page setup dialog", false, true, 1, 0},
      {"a refused print dialog", false, true, 2, 0},
      {"a form that cannot be loaded", false, false, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Each case starts without a log or a PDF, so anything found afterwards was produced by its
    // own run.
    log_.clear();
    std::remove(Pdf().c_str());
    formLoads_ = c.formLoads;
    SelectSorted(c.empty ? std::vector<SInt32>{} : Add({{"A", "x", 1}}), {});
    platform::sim::BeginResponderScript();  // nothing else may be asked
    // The page setup dialog comes first, so refusing the print dialog requires accepting the page
    // setup with an ordinary answer.
    if (c.refused >= 1)
      platform::sim::ExpectQuestion(
          platform::QuestionKind::kPicker, "PMSessionPageSetupDialog",
          c.refused == 1 ? platform::CancelAnswer() : platform::ItemAnswer(kPMPortrait));
    if (c.refused == 2)
      platform::sim::ExpectQuestion(platform::QuestionKind::kPicker, "PMSessionPrintDialog",
                                    platform::CancelAnswer());
    // Dialogs are enabled only for the two refusals; the other cases pass noDialogs, and any
    // question would turn up in the check below.
    PrintSelectionWithForm(table_, c.empty || c.refused == 0, false, false);
    EXPECT_TRUE(platform::sim::TakeUnexpectedQuestions().empty());
    platform::sim::EndResponderScript();
    EXPECT_EQ(ProcessOKValue(), c.ok);
    EXPECT_TRUE(log_.empty());
    EXPECT_FALSE(PdfExists());
    EXPECT_EQ(PrintJob().printingProcess, 0);
  }
}

TEST_F(PrintSelectionTest, TheCurrentRecordOnlyPrintsOnceWithoutGroups) {
  // PRINT RECORD: the current record, whatever the selection and the break
  // levels; the selection's position and current record stay.
  std::vector<SInt32> records = Add({{"A", "x", 1}, {"B", "x", 2}, {"C", "x", 3}});
  SelectSorted(records, {kCustomer});
  BreakOnLevels(1);
  // Makes B current after the sort, so the record to print is neither the first nor the last of
  // the selection.
  ASSERT_EQ(GotoRecord(records[1], table_), noErr);
  PrintSelectionWithForm(table_, true, true, true);
  EXPECT_EQ(ProcessOKValue(), 1);
  // With one break level set hl1 still prints, but a single record closes no group: there is no
  // break area and no end band before the footer.
  EXPECT_EQ(log_, (Log{"header", "hl1", "detail B", "footer"}));
  EXPECT_EQ(GetTableState(table_)->currentRecord, records[1]);
  EXPECT_EQ(GetTableState(table_)->loaded, 1);
}

TEST_F(PrintSelectionTest, ADetailTallerThanAPageIsFollowedByAPageBreak) {
  SelectSorted(Add({{"A", "x", 1}, {"B", "x", 2}}), {kCustomer});
  // The detail is only 10 high and would leave room for B on the same page, so the page break in
  // the log can only come from the recorder's return value.
  tooTallCustomer_ = "A";
  PrintSelectionWithForm(table_, true, true, false);
  EXPECT_EQ(ProcessOKValue(), 1);
  EXPECT_EQ(log_, (Log{"header", "detail A", "break2=0", "footer", "header", "detail B", "break0=0",
                       "footer"}));
  EXPECT_EQ(PdfPages(), 2);
}

TEST_F(PrintSelectionTest, ThePageRangeEndingAtPageTwoStopsTheRunBeforeAThirdPage) {
  SelectSorted(Add({{"A", "x", 1}, {"B", "x", 2}, {"C", "x", 3}, {"D", "x", 4}}), {kCustomer});
  // The final false leaves the setting unlocked. With one record to a page, C would need page 3:
  // PrintPageBreak finishes page 2 with its break band and footer, then cancels, and neither C nor
  // D is logged.
  ASSERT_EQ(PMSetLastPage(GetPrintRecordSettings(JobPrintRecord()), 2, false), noErr);
  detailHeight_ = PageHeight() - 20 - 12 - 6 - 1;
  PrintSelectionWithForm(table_, true, true, false);
  EXPECT_EQ(ProcessOKValue(), 0) << "the range ran out";
  EXPECT_EQ(log_, (Log{"header", "detail A", "break2=0", "footer", "header", "detail B", "break2=0",
                       "footer"}));
  EXPECT_EQ(PdfPages(), 2) << "what was printed stays in the file";
}

TEST_F(PrintSelectionTest, ARecordThatCannotBeLoadedIsSkipped) {
  std::vector<SInt32> records = Add({{"A", "x", 1}, {"B", "x", 2}, {"C", "x", 3}});
  SelectSorted(records, {kCustomer});
  // Deleted after selecting and sorting, so B takes part in both and is gone only when the run
  // comes to it. Skipping it is no error: OK stays 1.
  ASSERT_EQ(DeleteStoredRecord(table_, records[1]), noErr);
  PrintSelectionWithForm(table_, true, true, false);
  EXPECT_EQ(ProcessOKValue(), 1);
  EXPECT_EQ(log_, (Log{"header", "detail A", "detail C", "break0=0", "footer"}));
}

TEST_F(PrintSelectionTest, AnErrorOrTheAbortFlagMidRunEndsTheDocumentAndFreesThePrinter) {
  struct Case {
    const char* what;
    SInt16 failAt;   // a language error in this band's methods
    SInt16 abortAt;  // the process's abort flag set while this band prints
    Log printed;
  };
  // Nothing may follow the band that fails or aborts, not even the footer. The break areas are
  // break1 because only one level is set; its subtotal is A's amount, 1.
  const Case cases[] = {
      {"a language error in header level 1", 20, -1, {"header", "hl1"}},
      {"the abort flag in the first break area", -1, 56, {"header", "hl1", "detail A", "break1=1"}},
      {"a language error in the first break area",
       56,
       -1,
       {"header", "hl1", "detail A", "break1=1"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    log_.clear();
    std::remove(Pdf().c_str());
    SelectSorted(Add({{"A", "x", 1}, {"B", "x", 2}}), {kCustomer});
    BreakOnLevels(1);
    failAtBand_ = c.failAt;
    abortAtBand_ = c.abortAt;
    PrintSelectionWithForm(table_, true, true, false);
    // The test set this flag and must clear it itself, or it would still be set for the print job
    // started below and for the next case.
    process_.abortRequested = 0;
    EXPECT_EQ(ProcessOKValue(), 0);
    EXPECT_EQ(log_, c.printed);
    EXPECT_EQ(PrintJob().printingProcess, 0) << "the printer is free";
    EXPECT_EQ(process_.printDocumentOpen, 0) << "the document ended";
    // Claiming the printer again proves that the run let go of it; EndPrintJob releases it for the
    // next case.
    EXPECT_EQ(BeginPrintJob(), noErr) << "the next print proceeds";
    EndPrintJob();
    shell::LanguageErrorCode() = 0;
  }
}

TEST_F(PrintSelectionTest, WhatTheFormMethodNamesIsSubtotalledAndAccumulated) {
  // No BREAK LEVEL: the form method's SUBTOTAL and Sum of the amount make
  // the run follow the customers (the first of two sort fields).
  SelectSorted(Add({{"B", "x", 4}, {"A", "y", 2}, {"A", "x", 1}}), {kCustomer, kRegion});
  CurrentPrintSelectionSteps().loadOutputForm = [](VPrintingFormContext* context, SInt16 table) {
    SetUpMarkers(context);
    // Two commands make two lines, each naming the amount, and formMethodLines must agree with
    // that.
    context->formMethod = MethodNaming({97, 1}, 0, kAmount);
    context->formMethodLines = 2;
    (void)table;
    return true;
  };
  PrintSelectionWithForm(table_, true, true, false);
  EXPECT_EQ(ProcessOKValue(), 1);
  // The records sort as A x 1, A y 2, B x 4. The region change inside A prints nothing, because
  // only the customer level is followed; A closes with 1 + 2 = 3, B with 4, and the end band
  // totals 7.
  EXPECT_EQ(log_, (Log{"header", "hl1", "detail A", "detail A", "break1=3", "hl1", "detail B",
                       "break1=4", "break0=7", "footer"}));
  EXPECT_EQ(sumAtFooter_, 7) << "the Sum's field was accumulated";
  EXPECT_TRUE(CurrentReportAccumulators().subtotalSlots.empty()) << "cleared after the footer";
}

TEST_F(PrintSelectionTest, AFormChosenByTheMethodsPrintsFromTheNextRecordOn) {
  // The first detail's methods choose another output form, one without a
  // footer: the run goes on with it and frees the first.
  SelectSorted(Add({{"A", "x", 1}, {"B", "x", 2}}), {kCustomer});
  CurrentPrintSelectionSteps().printDetail =
      [](VPrintingFormContext* context, RecordBuffer* record, const Rect& area, bool frame,
         bool estimate, bool offsets, bool* again, SInt16 table, SInt16 push,
         PrintNestingStack* stack, bool related) {
        const bool tall = RecordDetail(context, record, area, frame, estimate, offsets, again,
                                       table, push, stack, related);
        // Raising the output form's counter is how the run notices that another form was chosen.
        // It moves only during A's detail, so the new loader is needed just once.
        if (CurrentCustomer() == "A") {
          language::TableOutputForm(*GetTableState(table))->counter++;
          CurrentPrintSelectionSteps().loadOutputForm = [](VPrintingFormContext* next, SInt16) {
            SetUpMarkers(next);
            // The footer marker now equals the end of the last break band, 68, which leaves the
            // footer no height, and the run prints none.
            next->SetMarker(kPrintFooterSlot, 68);
            return true;
          };
        }
        return tall;
      };
  PrintSelectionWithForm(table_, true, true, false);
  EXPECT_EQ(ProcessOKValue(), 1);
  // The new form takes over in the middle of the page, so its header does not print there.
  EXPECT_EQ(log_, (Log{"header", "detail A", "detail B", "break0=0"}));
}

TEST_F(PrintSelectionTest, AHeaderAndFooterTallerThanThePageEndTheRunWithMessage45) {
  // A header as high as the page leaves no room for any record.
  SelectSorted(Add({{"A", "x", 1}}), {kCustomer});
  // Worked out before the run and kept in a global, as the loader below cannot capture it.
  gGrow = SInt16(PageHeight());
  CurrentPrintSelectionSteps().loadOutputForm = [](VPrintingFormContext* context, SInt16) {
    SetUpMarkers(context);
    const SInt16 grow = gGrow;
    // Every marker in use moves by the same amount, so only the header grows and the other bands
    // keep their heights. On a page 700 high the header would end at 720 and header level 1 at
    // 730. Slots at 0 are not in use and must stay 0.
    for (SInt16 slot = 0; slot < kPrintMarkerSlots; ++slot)
      if (context->Marker(slot) != 0)
        context->SetMarker(slot, SInt16(context->Marker(slot) + grow));
    return true;
  };
  PrintSelectionWithForm(table_, true, true, false);
  EXPECT_EQ(ProcessOKValue(), 0);
  EXPECT_TRUE(log_.empty()) << "not one band, and no endless page breaks";
  // Exactly one message: the run gives up at once instead of reporting the same condition for each
  // record.
  ASSERT_EQ(errorDialogs_.size(), 1u);
  EXPECT_NE(errorDialogs_[0].find(std::to_string(paramErr)), std::string::npos) << errorDialogs_[0];
}

}  // namespace selection_test
}  // namespace reports
