/*
 * Checks the print and page setup dialogs against a simulated Responder, whose scripted answers
 * stand in for the person and whose unscripted questions are cancelled. The first fixture calls
 * the dialog functions directly with a hand-made process record in slot 3. The second runs real
 * scheduler processes over a virtual clock, to show one waiting for another and a chosen PDF being
 * printed. Both share process-wide state (the print job, the printing session, the printing
 * interface), so each setup resets or saves it and each teardown puts it back.
 */
#include "reports/printing/ui/PrintDialogs.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/structure/PseudoResTestSupport.h"
#include "engine/structure/PseudoResources.h"
#include "framework/system/PrintRecords.h"
#include "framework/system/PrintedPagesForTests.h"
#include "platform/CFString.h"
#include "platform/Endian.h"
#include "platform/Memory.h"
#include "platform/ProcessGlobals.h"
#include "platform/Responder.h"
#include "platform/TestTempFolder.h"
#include "platform/draw/Printing.h"
#include "reports/printing/PrintJob.h"
#include "shell/ApplicationGlobals.h"
#include "shell/ShellTestSupport.h"
#include "shell/TaskUser.h"
#include "shell/ui/WindowUpdates.h"

namespace reports {
namespace {

using platform::Answer;
using platform::QuestionKind;

// The buffer starts zeroed, so a null string comes back empty.
std::string Utf8(CFStringRef text) {
  char buffer[512] = {};
  if (text) CFStringGetCString(text, buffer, sizeof buffer, kCFStringEncodingUTF8);
  return buffer;
}

// A 'DITL' of one check box, then `more` static texts.
std::vector<UInt8> CheckBoxItemList(int more) {
  // The list opens with a big-endian count that is one less than the number of items: `more` = 1
  // writes 1 for two items.
  std::vector<UInt8> b(2, 0);
  platform::WriteBE16(b.data(), UInt16(more));
  auto item = [&](UInt8 type, const std::string& text) {
    // Each item is four zero bytes, a rectangle of four big-endian words, a type byte, a length
    // byte and the text.
    b.insert(b.end(), 4, 0);
    const SInt16 box[4] = {0, 0, 16, 200};
    for (SInt16 v : box) {
      b.push_back(UInt8(UInt16(v) >> 8));
      b.push_back(UInt8(v));
    }
    b.push_back(type);
    b.push_back(UInt8(text.size()));
    b.insert(b.end(), text.begin(), text.end());
    // Items are padded to an even length. The 17 characters of the check box's title need the
    // extra byte; the four of "note" do not.
    if (text.size() % 2) b.push_back(0);
  };
  item(5, "Preview on screen");
  for (int i = 0; i < more; ++i) item(8, "note");
  return b;
}

// Gives each test a validated record, a current process and the session interface. The teardown
// also checks what every path through the dialogs must leave behind: no owner and no extra update
// hold.
class PrintDialogsTest : public pseudorestest::PseudoResTest {
 protected:
  void SetUp() override {
    PseudoResTest::SetUp();
    ResetPrintJob();
    // The slot must not be 0, because a dialogOwner of 0 means the dialogs are free.
    process_.slot = 3;
    platform::gProcessGlobals.processContext = &process_;
    interface_ = shell::AppGlobals().printingInterface;
    shell::AppGlobals().printingInterface = shell::kPrintingInterfaceSession;
    RetainPrintSession();
    record_ = NewPrintRecord();
    ASSERT_NE(record_, nullptr);
    ASSERT_EQ(ValidatePrintRecordNow(record_), noErr);
    // Holds are compared with this starting value, so the check does not depend on the count being
    // zero beforehand.
    holds_ = shell::WindowUpdates().globalHolds;
  }
  void TearDown() override {
    EXPECT_TRUE(platform::sim::TakeUnexpectedQuestions().empty());
    platform::sim::EndResponderScript();
    // Read before ResetPrintJob below, so that it sees what the test itself left.
    EXPECT_EQ(PrintJob().dialogOwner, 0) << "the dialogs are free again";
    EXPECT_EQ(shell::WindowUpdates().globalHolds, holds_) << "every hold released";
    DisposePrintHandle(&record_);
    ReleasePrintSession();
    ResetPrintingSessionForTests();
    ResetPrintJob();
    CurrentPrintDialogExtension() = PrintDialogExtension{};
    shell::AppGlobals().printingInterface = interface_;
    // The process record is a member of this fixture, so the global pointer must not outlive it.
    platform::gProcessGlobals.processContext = nullptr;
    PseudoResTest::TearDown();
  }

  // The classic interface's flag, which is the one RunPrintDialog clears and the item procedure
  // toggles, even while the session interface is in use.
  UInt8& BuiltInPreview() { return process_.printPreview[shell::kPrintingInterfaceClassic]; }

  shell::taskuser process_;
  PrintRecord record_ = nullptr;
  UInt8 interface_ = 0;
  SInt16 holds_ = 0;
};

// The cases run in order on one record and one process. The two refused cases expect the preview
// destination and the flag of 1 that the second case left, which shows that a refusal changes
// neither.
TEST_F(PrintDialogsTest, ThePrintDialogTakesWhatTheResponderAnswers) {
  const std::string dir = platform::test::MakeTempFolder("q7dialogs.");
  ASSERT_FALSE(dir.empty());
  const std::string pdf = platform::ColonPathFromPosix(dir + "/job.pdf");
  struct Case {
    const char* what;
    bool script;
    Answer answer;
    bool accepted;
    SInt32 destination;
    UInt8 chosePreview;
  };
  const Case cases[] = {
      {"a PDF file", true, Answer{noErr, 3, pdf}, true, kPrintDestinationPdf, 0},
      {"the preview", true, Answer{noErr, 5, {}}, true, kPrintDestinationPreview, 1},
      {"cancelled", true, platform::CancelAnswer(), false, kPrintDestinationPreview, 1},
      {"the daemon cancels", false, {}, false, kPrintDestinationPreview, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Without a script the question meets the daemon policy, which cancels it.
    if (c.script) {
      platform::sim::BeginResponderScript();
      platform::sim::ExpectQuestion(QuestionKind::kPicker, "PMSessionPrintDialog", c.answer);
    }
    EXPECT_EQ(RunPrintDialog(record_, true), c.accepted);
    EXPECT_EQ(GetPrintDestinationKind(record_), c.destination);
    EXPECT_EQ(process_.dialogChosePreview, c.chosePreview) << "a refused dialog leaves it";
    if (c.accepted && c.destination == kPrintDestinationPdf) {
      CFStringRef path = GetPrintDestinationPath(record_);
      EXPECT_EQ(Utf8(path), pdf);
      if (path) CFRelease(path);
    }
    // Nothing pending means the scripted answer was really used up by the dialog.
    EXPECT_EQ(platform::sim::PendingQuestions(), 0u);
    platform::sim::EndResponderScript();
  }
  platform::test::RemoveTempFolder(dir);
}

TEST_F(PrintDialogsTest, APageRangeEndingAt32767BecomesAllPages) {
  PMPrintSettings settings = GetPrintRecordSettings(record_);
  struct Case {
    UInt32 first, last, lastAfter;
  };
  // 32767 is 0x7FFF, the one value that is converted. 32766 sits just below it and must survive,
  // as must an ordinary short range.
  const Case cases[] = {{1, 32767, kPMPrintAllPages}, {2, 32766, 32766}, {3, 5, 5}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.last);
    PMSetFirstPage(settings, c.first, false);
    PMSetLastPage(settings, c.last, false);
    // The range is adjusted before the question is asked, so the change shows even though the
    // dialog is refused.
    EXPECT_FALSE(RunPrintDialog(record_, true)) << "the daemon cancels";
    UInt32 first = 0, last = 0;
    PMGetFirstPage(settings, &first);
    PMGetLastPage(settings, &last);
    EXPECT_EQ(first, c.first);
    EXPECT_EQ(last, c.lastAfter);
  }
}

TEST_F(PrintDialogsTest, WithoutTheDialogTheNoDialogModeDecides) {
  // Starts switched on, so that the clearing done for a hidden dialog can be seen.
  BuiltInPreview() = 1;
  SetPrintNoDialogMode(true);
  platform::sim::BeginResponderScript();  // nothing may be asked
  EXPECT_TRUE(RunPrintDialog(record_, false));
  EXPECT_EQ(BuiltInPreview(), 0) << "no built-in preview without the dialog";
  EXPECT_TRUE(platform::sim::TakeAskedQuestions().empty());
  platform::sim::EndResponderScript();

  // With the mode off, a dialog asked for without being shown still goes to the system dialog, and
  // no script is left to accept it.
  SetPrintNoDialogMode(false);
  EXPECT_FALSE(RunPrintDialog(record_, false)) << "shown, so the daemon cancels it";
}

TEST_F(PrintDialogsTest, ThePageSetupDialogTakesTheOrientationAnswered) {
  platform::sim::BeginResponderScript();
  platform::sim::ExpectQuestion(QuestionKind::kPicker, "PMSessionPageSetupDialog",
                                platform::ItemAnswer(kPMLandscape));
  EXPECT_TRUE(RunPageSetupDialog(record_));
  PMOrientation orientation = 0;
  PMGetOrientation(GetPrintRecordPageFormat(record_), &orientation);
  EXPECT_EQ(orientation, kPMLandscape);
  platform::sim::EndResponderScript();
  EXPECT_FALSE(RunPageSetupDialog(record_)) << "the daemon cancels";
  // A null record is turned away before the dialogs are taken, so no owner is left for the
  // teardown to find.
  EXPECT_FALSE(RunPageSetupDialog(nullptr));
}

TEST_F(PrintDialogsTest, AnotherProcessInADialogKeepsTheAbortedOneOut) {
  // Process 7 is inside a dialog; this one is aborted, so its wait ends at
  // once with the dialogs still taken: nothing is asked.
  process_.abortRequested = 1;
  platform::sim::BeginResponderScript();
  for (bool pageSetup : {false, true}) {
    SCOPED_TRACE(pageSetup ? "page setup" : "print");
    // Slot 7 differs from this process's slot 3, so the dialogs count as taken by someone else.
    PrintJob().dialogOwner = 7;
    EXPECT_FALSE(pageSetup ? RunPageSetupDialog(record_) : RunPrintDialog(record_, true));
    // A caller that never got the dialogs must return without zeroing the owner, or it would free
    // them under the process still inside.
    EXPECT_EQ(PrintJob().dialogOwner, 7) << "the owner keeps its dialog";
  }
  EXPECT_TRUE(platform::sim::TakeAskedQuestions().empty());
  platform::sim::EndResponderScript();
  // Nobody here plays process 7 to the end, so the owner is cleared by hand for the teardown's
  // check.
  PrintJob().dialogOwner = 0;
}

TEST_F(PrintDialogsTest, TheClassicDialogAppendsThePreviewCheckBox) {
  const SInt16 file = CreatePseudoResFile("Disk:Base.Q7S", 'Q706', 'BAS5');
  ASSERT_GT(file, 0);
  UsePseudoResFile(file);
  // Sends RunPrintDialog down the classic branch, the only one that installs the init procedure.
  shell::AppGlobals().printingInterface = shell::kPrintingInterfaceClassic;
  std::vector<UInt8> damaged = CheckBoxItemList(1);
  // The whole list is 52 bytes: 2 for the count, 32 for the check box and 18 for the text. Cutting
  // 6 removes the last item's type, length and text, so the count promises more than the data
  // holds.
  damaged.resize(damaged.size() - 6);
  struct Case {
    const char* what;
    const std::vector<UInt8>* list;  // 'DITL' 1000; none when null
    SInt16 appended;
  };
  const std::vector<UInt8> good = CheckBoxItemList(1);
  const Case cases[] = {
      {"the check box and a text", &good, 2},
      {"a damaged list appends nothing", &damaged, 0},
      {"no list", nullptr, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Clears the list of the round before, so that the last case really has none.
    RemovePseudoResourceById('DITL', 1000, true);
    if (c.list) AddPseudoResource(pseudorestest::NewHandleWith(*c.list), 'DITL', 1000);
    BuiltInPreview() = 1;
    // The extension as the init procedure left it, read while the dialog is up.
    PrintDialogExtension seen;
    platform::sim::BeginResponderScript();
    platform::sim::ExpectQuestionCall(QuestionKind::kPicker, "PMSessionPrintDialogMain",
                                      [&](const platform::Question&) {
                                        // Copied while the question is up, because
                                        // RunClassicPrintDialog nulls the record and the dialog
                                        // once the run ends.
                                        seen = CurrentPrintDialogExtension();
                                        return Answer{noErr, 3, ":job.pdf"};
                                      });
    EXPECT_TRUE(RunPrintDialog(record_, true));
    EXPECT_NE(seen.dialog, nullptr);
    EXPECT_EQ(seen.record, record_);
    EXPECT_EQ(seen.ownItemCount, 0) << "a dialog without a window has no items of its own";
    EXPECT_EQ(seen.appendedItemCount, c.appended);
    EXPECT_EQ(seen.previewCheckBox, 1) << "the box shows the process's built-in preview";
    EXPECT_EQ(GetPrintDestinationKind(record_), kPrintDestinationPdf);
    EXPECT_EQ(CurrentPrintDialogExtension().dialog, nullptr) << "the dialog ended with the run";
    platform::sim::EndResponderScript();
  }
  // The procedures stay in the print job after the run, and later runs reuse them.
  EXPECT_NE(PrintJob().dialogInitProc, nullptr) << "made on first use";
  EXPECT_NE(PrintJob().dialogItemProc, nullptr);
}

TEST_F(PrintDialogsTest, TheItemProcedureRoutesHitsByItem) {
  // Static because the procedure below is a plain function pointer, which cannot capture locals.
  static int ownHits = 0;
  static SInt16 lastOwnItem = 0;
  ownHits = 0;
  PrintDialogExtension& extension = CurrentPrintDialogExtension();
  // Own items are 1 to 3, so the first appended item, the check box, is 3 + 1 = 4 and the further
  // one is 5.
  extension.ownItemCount = 3;
  extension.appendedItemCount = 2;
  extension.ownItemProc = [](void*, SInt16 item) {
    ++ownHits;
    lastOwnItem = item;
  };
  BuiltInPreview() = 0;
  struct Hit {
    SInt16 item;
    int ownHits;
    UInt8 preview;
  };
  // The own-hit counts are running totals, and each row starts from the preview state the row
  // before left.
  const Hit hits[] = {
      {2, 1, 0},  // the dialog's own item
      {4, 1, 1},  // the check box: on
      {4, 1, 0},  // and off again
      {5, 1, 0},  // a further appended item: nothing
      {3, 2, 0},
  };
  for (const Hit& h : hits) {
    SCOPED_TRACE(h.item);
    PrintDialogItemProc(nullptr, h.item);
    EXPECT_EQ(ownHits, h.ownHits);
    EXPECT_EQ(BuiltInPreview(), h.preview);
    EXPECT_EQ(extension.previewCheckBox, h.preview);
  }
  EXPECT_EQ(lastOwnItem, 3);
  // Without appended items (no 'DITL' 1000, or a damaged one) nothing toggles.
  extension.appendedItemCount = 0;
  // Item 4 is still beyond the dialog's own items, so it is not handed on either; with nothing
  // appended it is dropped.
  PrintDialogItemProc(nullptr, 4);
  EXPECT_EQ(BuiltInPreview(), 0);
}

// ---- Two processes ----

// Processes on the scheduler over the virtual clock: one inside a dialog
// while a person takes their time, another that wants a dialog too.
class PrintDialogProcessesTest : public shell::test::SchedulerFixture {
 protected:
  void SetUp() override {
    SchedulerFixture::SetUp();
    ResetPrintJob();
    interface_ = shell::AppGlobals().printingInterface;
    shell::AppGlobals().printingInterface = shell::kPrintingInterfaceSession;
    // Makes the record that the process bodies get from JobPrintRecord.
    ASSERT_EQ(MakeDefaultPrintRecord(), noErr);
  }
  void TearDown() override {
    EXPECT_TRUE(platform::sim::TakeUnexpectedQuestions().empty());
    platform::sim::EndResponderScript();
    ResetPrintJob();
    ResetPrintingSessionForTests();
    platform::draw::ResetPrintingForTests();
    shell::AppGlobals().printingInterface = interface_;
    SchedulerFixture::TearDown();
  }

  void Start(const unsigned char* name, std::function<void()> body) {
    shell::StartProcess(
        [body] {
          body();
          // The record is looked up again after the body, and a process that no longer has one
          // skips EndProcess.
          if (shell::taskuser* self = shell::CurrentProcessRecord()) shell::EndProcess(self->slot);
          shell::ExitCurrentProcess();
        },
        -1, 256 * 1024, name, 0, shell::kDefaultProcessKind);
  }
  // Walks the processes, the clock moving on a printer wait's 300 ticks a pass.
  void Run(int passes) {
    // The clock moves after each walk, so a process waiting on time gets a chance to look again in
    // the next pass.
    for (int i = 0; i < passes; ++i) {
      Walk();
      clock_.AdvanceTicks(300);
    }
  }

  UInt8 interface_ = 0;
};

TEST_F(PrintDialogProcessesTest, ASecondProcessWaitsUntilTheFirstLeavesItsDialog) {
  static std::vector<std::string> events;
  static bool personDone = false;
  events.clear();
  personDone = false;
  platform::sim::BeginResponderScript();
  platform::sim::ExpectQuestion(QuestionKind::kPicker, "PMSessionPrintDialog",
                                platform::CancelAnswer());
  // Names are Pascal strings: the octal escape is the length, 5 for "First" and 6 for "Second".
  static const unsigned char kFirst[] = "\005First";
  static const unsigned char kSecond[] = "\006Second";
  Start(kFirst, [] {
    // Holds the dialogs as RunPrintDialog does while its question is up.
    PrintJob().dialogOwner = shell::CurrentProcessRecord()->slot;
    events.push_back("first in its dialog");
    while (!personDone) shell::YieldProcess();
    PrintJob().dialogOwner = 0;
    events.push_back("first done");
  });
  // Lets the first process take the dialogs before the second one exists, which fixes the order of
  // events.
  Run(2);
  Start(kSecond, [] {
    events.push_back("second asks");
    const bool accepted = RunPrintDialog(JobPrintRecord(), true);
    events.push_back(accepted ? "second accepted" : "second cancelled");
  });
  // Six passes move the clock 1800 ticks, and the second process must still be waiting after them.
  Run(6);
  EXPECT_EQ(events, (std::vector<std::string>{"first in its dialog", "second asks"}));
  EXPECT_EQ(platform::sim::PendingQuestions(), 1u) << "nothing asked while the first is in";
  personDone = true;
  Run(6);
  // "first done" has to come before the second's answer: its question is asked only once the owner
  // is back to 0.
  EXPECT_EQ(events, (std::vector<std::string>{"first in its dialog", "second asks", "first done",
                                              "second cancelled"}));
  EXPECT_EQ(platform::sim::PendingQuestions(), 0u);
  EXPECT_EQ(PrintJob().dialogOwner, 0);
}

TEST_F(PrintDialogProcessesTest, ThePdfChosenInTheDialogIsWhereTheJobPrints) {
  static std::string pdf;
  const std::string dir = platform::test::MakeTempFolder("q7dialogpdf.");
  ASSERT_FALSE(dir.empty());
  pdf = dir + "/chosen.pdf";
  platform::sim::BeginResponderScript();
  platform::sim::ExpectQuestion(
      QuestionKind::kPicker, "PMSessionPrintDialog",
      Answer{noErr, kPrintDestinationPdf, platform::ColonPathFromPosix(pdf)});
  static bool accepted = false;
  static const unsigned char kName[] = "\007Printer";
  Start(kName, [] {
    // A job that fails to begin leaves `accepted` false, which the check after the run reports.
    if (BeginPrintJob() != noErr) return;
    accepted = RunPrintDialog(JobPrintRecord(), true);
    if (accepted) {
      StartPrintPage();
      // The order is top, left, bottom, right, so the box is 200 wide and 100 high.
      const Rect box = {100, 100, 200, 300};
      PaintRect(&box);
      FinishPrintPage();
      EndPrintDocument();
    }
    // Runs after a refused dialog too, to close the job that BeginPrintJob opened.
    EndPrintJob();
  });
  Run(6);
  EXPECT_TRUE(accepted);
  // Searching backwards from position 0 can match only at the very start, so this tests the file's
  // first four characters.
  ASSERT_EQ(platform::test::ReadWholeFile(pdf).rfind("%PDF", 0), 0u) << pdf;
  // The rectangle on paper: the page's origin is the printable area's
  // top left, 18 points in.
  platform::RGBImage page;
  ASSERT_NO_FATAL_FAILURE(framework::test::ReadPdfPage(pdf, &page));
  // With the 18 point offset the box covers 118 to 318 across and 118 to 218 down. The point (218,
  // 168) is inside it; the next one, at 238 down, is below its bottom edge.
  EXPECT_TRUE(framework::test::IsDarkOnPage(page, 118 + 100, 118 + 50));
  EXPECT_FALSE(framework::test::IsDarkOnPage(page, 118 + 100, 118 + 120));
  platform::test::RemoveTempFolder(dir);
}

}  // namespace
}  // namespace reports
