#include "reports/printing/PrintJob.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "framework/system/HandleUtilities.h"
#include "framework/system/PrintPortAccess.h"
#include "framework/system/PrintRecords.h"
#include "framework/system/PrintedPagesForTests.h"
#include "platform/CFString.h"
#include "platform/CommandOutputForTests.h"
#include "platform/Files.h"
#include "platform/TestTempFolder.h"
#include "platform/draw/Printing.h"
#include "platform/draw/QuickDraw.h"
#include "shell/ApplicationGlobals.h"
#include "shell/ApplicationSteps.h"
#include "shell/ShellTestSupport.h"

namespace reports {
namespace {

// The paper's point of the printable rectangle's top left: the virtual
// printer's imageable area is inset 18 points and the margins are the
// printer's own.
constexpr int kPageInset = 18;

// Processes that print on the scheduler over the virtual clock, through
// the program's print record, each into a PDF of its own in a scratch
// folder. The waiting window's hooks record what a waiting process shows.
class PrintJobTest : public shell::test::SchedulerFixture {
 protected:
  void SetUp() override {
    SchedulerFixture::SetUp();
    dir_ = platform::test::MakeTempFolder("q7printjob");
    ASSERT_FALSE(dir_.empty());
    ResetPrintJob();
    ASSERT_EQ(MakeDefaultPrintRecord(), noErr);
    // What app/PrintingServices.cpp installs: a job never outlives its process.
    shell::SetProcessEndStep(shell::ProcessEndStep::kEndPrintJob,
                             [](shell::taskuser* process, SInt16) { EndProcessPrintJob(process); });
    gWaits = &waits_;
    PrintJobDisplayHooks& hooks = CurrentPrintJobDisplayHooks();
    hooks.openWaitingWindow = [] { return static_cast<void*>(gWaits); };
    hooks.drawWaitingWindow = [](void* window, SInt16 awaited) {
      static_cast<std::vector<SInt16>*>(window)->push_back(awaited);
    };
    hooks.closeWaitingWindow = [](void* window) {
      static_cast<std::vector<SInt16>*>(window)->push_back(0);
    };
  }
  void TearDown() override {
    shell::SetProcessEndStep(shell::ProcessEndStep::kEndPrintJob, nullptr);
    CurrentPrintJobDisplayHooks() = PrintJobDisplayHooks{};
    ResetPrintJob();
    ResetPrintingSessionForTests();
    platform::draw::ResetPrintingForTests();
    shell::AppGlobals().quitRequested = 0;
    gWaits = nullptr;
    SchedulerFixture::TearDown();
    platform::test::RemoveTempFolder(dir_);
  }

  // Starts a process named `name` running `body`; *done is set when the
  // body has returned (the process then ends).
  SInt16 Start(const char* name, std::function<void()> body, bool* done) {
    Str255 title;
    title[0] = UInt8(std::strlen(name));
    std::memcpy(title + 1, name, title[0]);
    return shell::StartProcess(
        [body, done] {
          body();
          *done = true;
          if (shell::taskuser* self = shell::CurrentProcessRecord()) shell::EndProcess(self->slot);
          shell::ExitCurrentProcess();
        },
        -1, 256 * 1024, title, 0, shell::kDefaultProcessKind);
  }

  // The process number (Current process) of the process in a slot.
  static SInt16 Number(SInt16 slot) { return shell::GetContextAt(slot)->processNumber; }

  // Walks the processes until `done` holds, moving the virtual clock on by
  // a printer wait's 300 ticks after each pass.
  bool RunUntil(const std::function<bool()>& done, int passes = 40) {
    for (int i = 0; i < passes && !done(); ++i) {
      Walk();
      clock_.AdvanceTicks(300);
    }
    return done();
  }

  std::string Path(const std::string& name) const { return dir_ + "/" + name; }

  // A claims the job and holds its page open until *holdA is false; then B
  // asks for the job and is waiting: where every test of a waiter starts.
  void StartHolderAndWaiter(bool* holdA, bool* doneA, bool* doneB, SInt16* a, SInt16* b) {
    *a = Start(
        "A", [this, holdA] { PrintOnePage("A", Path("a.pdf"), 20, holdA); }, doneA);
    ASSERT_TRUE(RunUntil([] { return PrintJob().document != nullptr; }));
    *b = Start(
        "B", [this] { PrintOnePage("B", Path("b.pdf"), 200, nullptr); }, doneB);
    ASSERT_TRUE(RunUntil([this] { return !waits_.empty(); }));
  }

  // Sends the job's print record to a PDF at `path` (empty: no location).
  static void SetPdfDestination(const std::string& path) {
    PrintRecord record = JobPrintRecord();
    ASSERT_EQ(SetPrintDestinationKind(record, kPrintDestinationPdf), noErr);
    CFStringRef colonPath = path.empty() ? nullptr
                                         : CFStringCreateWithCString(
                                               nullptr, platform::ColonPathFromPosix(path).c_str(),
                                               kCFStringEncodingUTF8);
    ASSERT_EQ(SetPrintDestinationPath(record, colonPath), noErr);
    if (colonPath) CFRelease(colonPath);
  }

  // What a page of one process shows: a rectangle framed at `left` and a
  // line of text below it, drawn into the current port.
  static void DrawPage(int left, const std::string& text) {
    const Rect box = {40, SInt16(left), 90, SInt16(left + 100)};
    FrameRect(&box);
    TextSize(12);
    MoveTo(SInt16(left), 120);
    DrawText(text.data(), 0, SInt16(text.size()));
  }

  // The steps of one single-page job; while *hold is set the page stays
  // open (the process yields). Each step is logged as "<who> <step>".
  void PrintOnePage(const std::string& who, const std::string& pdf, int left, const bool* hold) {
    log_.push_back(who + " claims");
    const SInt16 err = BeginPrintJob();
    log_.push_back(who + " holds " + std::to_string(err));
    if (err != noErr) {
      // A caller that goes on regardless prints nothing.
      StartPrintPage();
      EXPECT_FALSE(Holds()) << who;
      return;
    }
    SetPdfDestination(pdf);
    StartPrintPage();
    EXPECT_EQ(GetPrintError(), noErr);
    DrawPage(left, "Page of " + who);
    while (hold && *hold) shell::YieldProcess();
    FinishPrintPage();
    EndPrintDocument();
    EXPECT_EQ(GetPrintError(), noErr) << who;
    ClosePrintJobDisplay();
    EndPrintJob();
    log_.push_back(who + " ends");
  }

  // The current process holds the job.
  static bool Holds() {
    const shell::taskuser* self = shell::CurrentProcessRecord();
    const SInt16 holder = PrintJob().printingProcess;
    const SInt16 own = shell::GetCurrentProcessNumber();
    return self && holder != 0 && (holder == own || holder == -own);
  }

  // The PDF holds one page with `text` and a rectangle framed from
  // `left` at 40 points down the printable page.
  static void ExpectPrintedPage(const std::string& pdf, int left, const std::string& text) {
    framework::test::ExpectPdfTextAndFrame(pdf, text, kPageInset + left, kPageInset + 40,
                                           kPageInset + left + 99, kPageInset + 89);
  }

  // Nothing reached the file: the destination was made empty when the
  // document began (file destinations exist from then on) and no page
  // was written into it.
  static void ExpectNothingPrinted(const std::string& path) {
    EXPECT_TRUE(!std::filesystem::exists(path) || std::filesystem::file_size(path) == 0) << path;
  }

  static void ExpectJobFree() {
    EXPECT_EQ(PrintJob().printingProcess, 0);
    EXPECT_EQ(PrintJob().document, nullptr);
    EXPECT_TRUE(PrintJob().pageClosed);
    EXPECT_EQ(PrintingSession().users, 0) << "the session's references are given back";
  }

  static inline std::vector<SInt16>* gWaits = nullptr;
  std::string dir_;
  std::vector<SInt16> waits_;  // awaited process per drawing of the waiting window; 0 closed
  std::vector<std::string> log_;
};

TEST_F(PrintJobTest, TheSecondProcessWaitsYieldingUntilTheFirstHasEndedThenPrints) {
  bool holdA = true, doneA = false, doneB = false;
  SInt16 a = 0, b = 0;
  ASSERT_NO_FATAL_FAILURE(StartHolderAndWaiter(&holdA, &doneA, &doneB, &a, &b));
  EXPECT_EQ(waits_.front(), Number(a)) << "the waiting window names the holder";
  EXPECT_EQ(PrintJob().printingProcess, Number(a)) << "A prints with its display open";

  // The waiter sleeps 300 ticks of the process clock between looks.
  const size_t looks = waits_.size();
  Walk(3);
  EXPECT_EQ(waits_.size(), looks) << "no look before its delay is spent";
  clock_.AdvanceTicks(301);
  Walk(3);
  EXPECT_EQ(waits_.size(), looks + 1) << "one look a delay";

  holdA = false;
  ASSERT_TRUE(RunUntil([&] { return doneA && doneB; }));
  const std::vector<std::string> order = {"A claims", "A holds 0", "B claims",
                                          "A ends",   "B holds 0", "B ends"};
  EXPECT_EQ(log_, order);
  EXPECT_EQ(waits_.back(), 0) << "the waiting window is closed";
  EXPECT_NE(a, b);
  ExpectPrintedPage(Path("a.pdf"), 20, "Page of A");
  ExpectPrintedPage(Path("b.pdf"), 200, "Page of B");
  ExpectJobFree();
}

// Whatever the margins, local 0,0 of an open page is the printable
// rectangle's top left: the printer's own edge (-1), the paper's edge (0)
// or a margin measured from the paper's edge.
TEST_F(PrintJobTest, APagesLocalOriginIsThePrintableRectanglesTopLeft) {
  struct Case {
    const char* what;
    SInt16 top, left;
    int x, y;  // where the rectangle's corner lands on the paper
  };
  const Case cases[] = {
      {"the printer's edge", -1, -1, kPageInset + 20, kPageInset + 40},
      {"the paper's edge", 0, 0, 20, 40},
      {"an inch in", 72, 72, 72 + 20, 72 + 40},
      {"mixed", 36, -1, kPageInset + 20, 36 + 40},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string pdf = Path("margins" + std::to_string(n++) + ".pdf");
    bool done = false;
    Start(
        "M",
        [&] {
          shell::taskuser* self = shell::CurrentProcessRecord();
          ASSERT_NE(self, nullptr);
          self->printMargins[0] = c.top;
          self->printMargins[1] = c.left;
          PrintOnePage("M", pdf, 20, nullptr);
        },
        &done);
    ASSERT_TRUE(RunUntil([&] { return done; }));
    ASSERT_TRUE(std::filesystem::exists(pdf));
    platform::RGBImage page;
    ASSERT_NO_FATAL_FAILURE(framework::test::ReadPdfPage(pdf, &page));
    int x = -1, y = -1;
    ASSERT_TRUE(framework::test::FindFirstDarkPixel(page, &x, &y));
    EXPECT_EQ(x, c.x);
    EXPECT_EQ(y, c.y);
  }
  ExpectJobFree();
}

TEST_F(PrintJobTest, AWaiterStoppedWhileWaitingPrintsNothingAndLeavesTheHolderAlone) {
  struct Case {
    const char* what;
    std::function<void(SInt16 waiter)> stop;
  };
  const Case cases[] = {
      {"aborted", [](SInt16 waiter) { shell::GetContextAt(waiter)->abortRequested = 1; }},
      {"quitting", [](SInt16) { shell::AppGlobals().quitRequested = 1; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    log_.clear();
    waits_.clear();
    bool holdA = true, doneA = false, doneB = false;
    SInt16 a = 0, b = 0;
    ASSERT_NO_FATAL_FAILURE(StartHolderAndWaiter(&holdA, &doneA, &doneB, &a, &b));
    c.stop(b);
    ASSERT_TRUE(RunUntil([&] { return doneB; }));
    EXPECT_EQ(PrintJob().printingProcess, Number(a)) << "A still prints";
    shell::AppGlobals().quitRequested = 0;
    holdA = false;
    ASSERT_TRUE(RunUntil([&] { return doneA; }));
    const std::vector<std::string> order = {"A claims", "A holds 0", "B claims", "B holds 128",
                                            "A ends"};
    EXPECT_EQ(log_, order);
    EXPECT_FALSE(std::filesystem::exists(Path("b.pdf"))) << "B never began a document";
    ExpectPrintedPage(Path("a.pdf"), 20, "Page of A");
    ExpectJobFree();
    std::filesystem::remove(Path("a.pdf"));
  }
}

TEST_F(PrintJobTest, AHolderAbortedWhileAnotherWaitsReleasesThePrinterAtItsEnd) {
  bool doneA = false, doneB = false;
  const SInt16 a = Start(
      "A",
      [&] {
        ASSERT_EQ(BeginPrintJob(), noErr);
        SetPdfDestination(Path("a.pdf"));
        StartPrintPage();
        DrawPage(20, "Page of A");
        // Aborted with its page open: the method stops and the process ends.
        while (!shell::CurrentProcessRecord()->abortRequested) shell::YieldProcess();
      },
      &doneA);
  ASSERT_TRUE(RunUntil([&] { return PrintJob().document != nullptr; }));
  Start(
      "B", [&] { PrintOnePage("B", Path("b.pdf"), 200, nullptr); }, &doneB);
  ASSERT_TRUE(RunUntil([&] { return !waits_.empty(); }));
  shell::GetContextAt(a)->abortRequested = 1;
  ASSERT_TRUE(RunUntil([&] { return doneA && doneB; }));
  // The process's end closed A's page and document: its file is whole.
  ExpectPrintedPage(Path("a.pdf"), 20, "Page of A");
  ExpectPrintedPage(Path("b.pdf"), 200, "Page of B");
  ExpectJobFree();
}

TEST_F(PrintJobTest, TheOpenPagesPortIsThePrintingPortWhileItIsCurrent) {
  // What app/PrintingServices.cpp installs for the drawing code.
  CurrentPrintPortAccess().printingPort = GetJobPrintPort;
  CurrentPrintPortAccess().printingOn = IsJobPrinting;
  struct Seen {
    bool onPage = false, monochrome = true, elsewhere = true, afterPage = true, port = false;
  } seen;
  bool done = false;
  Start(
      "P",
      [&] {
        ASSERT_EQ(BeginPrintJob(), noErr);
        SetPdfDestination(Path("port.pdf"));
        EXPECT_EQ(GetJobPrintPort(), nullptr) << "no document yet";
        StartPrintPage();
        GrafPtr page = nullptr;
        GetPort(&page);
        seen.port = page == GetJobPrintPort() && page != nullptr;
        seen.onPage = IsPrintingToPort();
        seen.monochrome = IsPrintingInBlackAndWhite();
        CGrafPtr other = CreateNewPort();
        SetPort(other);
        seen.elsewhere = IsPrintingToPort() || IsPrintingInBlackAndWhite();
        SetPort(page);
        DisposePort(other);
        FinishPrintPage();
        EndPrintDocument();
        seen.afterPage = IsPrintingToPort();
        ClosePrintJobDisplay();
        EndPrintJob();
      },
      &done);
  ASSERT_TRUE(RunUntil([&] { return done; }));
  CurrentPrintPortAccess() = PrintPortAccess{};
  EXPECT_TRUE(seen.port) << "StartPrintPage makes the page's port current";
  EXPECT_TRUE(seen.onPage);
  EXPECT_FALSE(seen.monochrome) << "the page is a 32-bit world";
  EXPECT_FALSE(seen.elsewhere) << "another port current";
  EXPECT_FALSE(seen.afterPage) << "the document ended";
  ExpectJobFree();
}

TEST_F(PrintJobTest, CheckPrintingProcessEndsOnlyAJobWhoseDisplayIsOpen) {
  struct Case {
    const char* what;
    bool pageStarted;
    bool endedByCheck;
  };
  for (const Case c :
       {Case{"claimed, no page yet", false, false}, Case{"a page started", true, true}}) {
    SCOPED_TRACE(c.what);
    bool done = false;
    SInt16 afterCheck = -99;
    Start(
        "P",
        [&] {
          ASSERT_EQ(BeginPrintJob(), noErr);
          SetPdfDestination(Path("check.pdf"));
          if (c.pageStarted) StartPrintPage();
          CheckPrintingProcess();
          afterCheck = PrintJob().printingProcess;
          ClosePrintPicture();
          EXPECT_EQ(PrintJob().printingProcess, 0) << "ClosePrintPicture ends it";
          EXPECT_EQ(shell::CurrentProcessRecord()->printDocumentOpen, 0);
        },
        &done);
    ASSERT_TRUE(RunUntil([&] { return done; }));
    if (c.endedByCheck)
      EXPECT_EQ(afterCheck, 0);
    else
      EXPECT_LT(afterCheck, 0) << "claimed, its display not open";
    EXPECT_EQ(PrintJob().progressOpenCount, 0) << "a display opened is closed again";
    ExpectJobFree();
  }
}

TEST_F(PrintJobTest, AFailedDocumentBeginLeavesNoDocumentAndNoPage) {
  static FSRef guarded;
  guarded.posixPath = Path("Base.4DD");
  platform::draw::PrintingPlaces().isProtectedFile = [](const FSRef& f) { return f == guarded; };
  std::ofstream(Path("Base.4DD")) << "data";
  struct Case {
    const char* what;
    SInt32 kind;
    std::string path;  // empty: no location
  };
  const Case cases[] = {
      {"fax", kPrintDestinationFax, Path("fax.pdf")},
      {"a PDF without a location", kPrintDestinationPdf, ""},
      {"over the database's own file", kPrintDestinationPdf, Path("Base.4DD")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    bool done = false;
    Start(
        "P",
        [&] {
          ASSERT_EQ(BeginPrintJob(), noErr);
          SetPdfDestination(c.path);
          ASSERT_EQ(SetPrintDestinationKind(JobPrintRecord(), c.kind), noErr);
          StartPrintPage();
          EXPECT_NE(GetPrintError(), noErr);
          EXPECT_NE(LastFileError(), noErr);
          EXPECT_EQ(PrintJob().document, nullptr);
          EXPECT_TRUE(PrintJob().pageClosed);
          EXPECT_EQ(PrintingSession().documentOpen, 0);
          EXPECT_EQ(PrintingSession().pageOpen, 0);
          EXPECT_EQ(shell::CurrentProcessRecord()->printDocumentOpen, 0);
          FinishPrintPage();
          ClosePrintPicture();
        },
        &done);
    ASSERT_TRUE(RunUntil([&] { return done; }));
    ExpectJobFree();
  }
  EXPECT_EQ(platform::test::ReadWholeFile(Path("Base.4DD")), "data");
  ExpectNothingPrinted(Path("fax.pdf"));
}

TEST_F(PrintJobTest, SettingsThatCannotBePrintedAreReplacedByTheDefaults) {
  struct Case {
    const char* what;
    std::function<void(PrintRecord)> spoil;
  };
  const Case cases[] = {
      {"no copies (-30875)",
       [](PrintRecord r) { ASSERT_EQ(PMSetCopies(GetPrintRecordSettings(r), 0, false), noErr); }},
      {"a scale of 0 (-30876)",
       [](PrintRecord r) { ASSERT_EQ(PMSetScale(GetPrintRecordPageFormat(r), 0), noErr); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string pdf = Path(std::string(c.what).substr(0, 4) + ".pdf");
    bool done = false;
    Start(
        "P",
        [&] {
          ASSERT_EQ(BeginPrintJob(), noErr);
          SetPdfDestination(pdf);
          c.spoil(JobPrintRecord());
          StartPrintPage();
          EXPECT_EQ(GetPrintError(), noErr);
          DrawPage(20, "Defaults");
          FinishPrintPage();
          EndPrintDocument();
          EXPECT_EQ(GetPrintError(), noErr);
          ClosePrintJobDisplay();
          EndPrintJob();
        },
        &done);
    ASSERT_TRUE(RunUntil([&] { return done; }));
    UInt32 copies = 0;
    ASSERT_EQ(PMGetCopies(GetPrintRecordSettings(JobPrintRecord()), &copies), noErr);
    EXPECT_EQ(copies, 1u);
    double scale = 0;
    ASSERT_EQ(PMGetScale(GetPrintRecordPageFormat(JobPrintRecord()), &scale), noErr);
    EXPECT_EQ(scale, 100.0);
    // The destination is the record's own, not its settings': it stays.
    ExpectPrintedPage(pdf, 20, "Defaults");
    ExpectJobFree();
  }
}

TEST_F(PrintJobTest, ACancelIsSeenByTheNextStepAndWritesNoFile) {
  bool done = false;
  Start(
      "P",
      [&] {
        ASSERT_EQ(BeginPrintJob(), noErr);
        SetPdfDestination(Path("cancelled.pdf"));
        StartPrintPage();
        DrawPage(20, "Cancelled");
        CancelPrintJob();
        FinishPrintPage();
        EXPECT_EQ(GetPrintError(), kPrintJobCancelled);
        StartPrintPage();
        EXPECT_EQ(GetPrintError(), kPrintJobCancelled) << "no later page begins";
        ClosePrintPicture();
      },
      &done);
  ASSERT_TRUE(RunUntil([&] { return done; }));
  ExpectNothingPrinted(Path("cancelled.pdf"));
  ExpectJobFree();

  // The next job does not inherit the cancel.
  done = false;
  Start(
      "Q", [&] { PrintOnePage("Q", Path("next.pdf"), 20, nullptr); }, &done);
  ASSERT_TRUE(RunUntil([&] { return done; }));
  ExpectPrintedPage(Path("next.pdf"), 20, "Page of Q");
}

TEST_F(PrintJobTest, QuittingWithAJobOpenWritesItsFileWholeOrNotAtAll) {
  struct Case {
    const char* what;
    bool cancelled;
  };
  for (const Case c : {Case{"printing", false}, Case{"cancelled", true}}) {
    SCOPED_TRACE(c.what);
    const std::string pdf = Path(std::string(c.what) + ".pdf");
    bool hold = true, done = false;
    Start(
        "P",
        [&] {
          ASSERT_EQ(BeginPrintJob(), noErr);
          SetPdfDestination(pdf);
          StartPrintPage();
          DrawPage(20, "Page at quit");
          if (c.cancelled) CancelPrintJob();
          while (hold) shell::YieldProcess();
          // The job was ended under it: its steps change nothing now.
          FinishPrintPage();
          EndPrintDocument();
          EndPrintJob();
          ClosePrintPicture();
        },
        &done);
    ASSERT_TRUE(RunUntil([&] { return PrintJob().document != nullptr; }));
    EndPrintJobAtQuit();
    ExpectJobFree();
    hold = false;
    ASSERT_TRUE(RunUntil([&] { return done; }));
    if (c.cancelled)
      ExpectNothingPrinted(pdf);
    else
      ExpectPrintedPage(pdf, 20, "Page at quit");
    ExpectJobFree();
  }
}

TEST(PrintJobStateTest, ResetLeavesNoJobAndNoPage) {
  PrintJob().printingProcess = 3;
  PrintJob().pageClosed = false;
  PrintJob().progressOpenCount = 2;
  ResetPrintJob();
  EXPECT_EQ(PrintJob().printingProcess, 0);
  EXPECT_TRUE(PrintJob().pageClosed);
  EXPECT_EQ(PrintJob().progressOpenCount, 0);
}

TEST(PrintJobStateTest, TheMainFiberCannotClaimThePrinter) {
  ResetPrintJob();
  EXPECT_EQ(BeginPrintJob(), paramErr);
  EXPECT_EQ(PrintJob().printingProcess, 0);
  StartPrintPage();
  EXPECT_EQ(PrintJob().document, nullptr);
}

}  // namespace
}  // namespace reports
