// The print job's progress display, hooks and built-in preview over real
// jobs of the print session: what each display is given and does, the
// page counting, the cancels that end a job (session error 128), and the
// preview's buttons answered through the Responder, printing the page
// shown into a PDF read back with poppler.
#include "reports/printing/ui/PrintProgress.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "engine/data/DataResources.h"
#include "forms/entry/ui/FormDialogResponder.h"
#include "forms/entry/ui/FormDialogToolkit.h"
#include "forms/entry/ui/FormDialogVariables.h"
#include "forms/entry/ui/FormWindowTestSupport.h"
#include "forms/entry/ui/InputFormContext.h"
#include "forms/entry/ui/VFormObject_Control.h"
#include "forms/runtime/ui/FormObjectFactory.h"
#include "framework/system/PreferenceRecords.h"
#include "framework/system/PrintRecords.h"
#include "framework/system/PrintedPagesForTests.h"
#include "language/core/VariableAccess.h"
#include "platform/CFString.h"
#include "platform/CommandOutputForTests.h"
#include "platform/Log.h"
#include "platform/Memory.h"
#include "platform/Resources.h"
#include "platform/Responder.h"
#include "platform/ResponderTestSupport.h"
#include "platform/TestTempFolder.h"
#include "platform/draw/Printing.h"
#include "reports/printing/PrintHookSlot.h"
#include "reports/printing/PrintJob.h"
#include "reports/printing/PrintSettings.h"
#include "reports/printing/ui/PrintingDisplays.h"
#include "shell/Scheduler.h"
#include "shell/TaskUser.h"
#include "shell/ui/AppWindows.h"

namespace reports {
namespace {

// A 32-bit offscreen world, the current port while it lives; the port
// before is current again at its end, even when an assertion ends the test.
class OffscreenPort {
 public:
  explicit OffscreenPort(const Rect& bounds) {
    GetGWorld(&saved_, &device_);
    if (NewGWorld(&world_, 32, &bounds, nullptr, nullptr, 0) != noErr) world_ = nullptr;
    if (world_) SetGWorld(world_, nullptr);
  }
  ~OffscreenPort() {
    SetGWorld(saved_, device_);
    if (world_) DisposeGWorld(world_);
  }
  OffscreenPort(const OffscreenPort&) = delete;
  OffscreenPort& operator=(const OffscreenPort&) = delete;
  bool made() const { return world_ != nullptr; }

 private:
  GWorldPtr world_ = nullptr;
  CGrafPtr saved_ = nullptr;
  GDHandle device_ = nullptr;
};

// What a hook was called with, in order.
struct HookCall {
  UInt16 what;
  SInt16 page;
  SInt16 state;
};
std::vector<HookCall> gHookCalls;
// The event the hook refuses (sets `what` to 0 on), 0 none.
UInt16 gHookRefuses = 0;

void RecordingHook(EventRecord* event, void** /*window*/, unsigned char* /*text*/,
                   PrintRecord /*record*/, SInt16 page, SInt16 state, UInt8 /*flag*/,
                   SInt16 /*reserved*/, SInt32* refCon) {
  gHookCalls.push_back({event->what, page, state});
  ++*refCon;
  if (gHookRefuses != 0 && event->what == gHookRefuses) event->what = 0;
}

class PrintProgressTest : public forms::test::FormWindowFixture {
 protected:
  void SetUp() override {
    FormWindowFixture::SetUp();
    if (HasFatalFailure()) return;
    platform::SetEventSource(&source);
    shell::Scheduler().noSliceYield = 1;
    forms::FormObjectFactory().makers[size_t(forms::FormObjectClass::kControl)] =
        forms::MakeControlObject;
    process_.dialogsAllowed = 1;
    process_.slot = 1;
    process_.processNumber = 1;
    VariableAccessHooks().providerTable = [](VariableProvider* provider, UInt8 scope) {
      return reinterpret_cast<forms::VFormContext*>(provider)->GetVariableTable(scope);
    };
    ASSERT_EQ(MakeDefaultPrintRecord(), noErr);
    ResetPrintMargins();
    ResetPrintJob();
    InstallPrintingDisplays();
    ResetPrintHookLogForTests();
    gHookCalls.clear();
    gHookRefuses = 0;
    folder_ = platform::test::MakeTempFolder("preview");
    ASSERT_FALSE(folder_.empty());
  }
  void TearDown() override {
    ClosePrintPicture();
    if (PrintJob().progressDialog != nullptr) ClosePrintProgressDialog();
    KillPagePictures();
    RemovePrintingDisplays();
    ResetPrintJob();
    if (DatabasePreferenceRecord* preferences = DatabasePreferences())
      preferences->printProgress = 0;
    ResetPrintingSessionForTests();
    platform::draw::ResetPrintingForTests();
    VariableAccessHooks().providerTable = nullptr;
    FormWindowFixture::TearDown();
    shell::AppWindows().appModalGroup = nullptr;
    shell::Scheduler().noSliceYield = 0;
    platform::SetEventSource(nullptr);
    platform::test::RemoveTempFolder(folder_);
  }

  // The job's pages go to a PDF file of the scratch folder.
  std::string PrintToPdf(const std::string& name) {
    const std::string path = folder_ + "/" + name;
    CFStringRef colon = CFStringCreateWithCString(
        nullptr, platform::ColonPathFromPosix(path).c_str(), kCFStringEncodingUTF8);
    EXPECT_EQ(SetPrintDestinationKind(JobPrintRecord(), kPrintDestinationPdf), noErr);
    EXPECT_EQ(SetPrintDestinationPath(JobPrintRecord(), colon), noErr);
    CFRelease(colon);
    return path;
  }
  void SetProgressShown(bool shown) {
    ASSERT_TRUE(InitPreferenceRecords());
    DatabasePreferences()->printProgress = shown ? 0 : 1;
  }
  void SetBuiltInPreview(bool on) {
    process_.printPreview[shell::kPrintingInterfaceClassic] = on ? 1 : 0;
  }
  // One page of the job: a filled rectangle at (top, left) of its printable
  // area, then the page ended (in built-in preview, the preview's page
  // loop runs there).
  void PrintPage(SInt16 top, SInt16 left) {
    StartPrintPage();
    const Rect box{top, left, SInt16(top + 40), SInt16(left + 60)};
    PaintRect(&box);
    FinishPrintPage();
  }
  // Ends the job as the printing loops do.
  void EndJob() {
    EndPrintDocument();
    ClosePrintProgressDialog();
    EndPrintJob();
  }

  platform::sim::ManualEventSource source{clock};
  std::string folder_;
};

// Tab order of the preview's buttons: b1 1, b3 2, b4 3, b5 4, b2 5; of the
// progress dialog's: b4 1, b2 2.
constexpr SInt16 kPrintItem = 1, kPreviousItem = 2, kNextItem = 3, kZoomItem = 4, kStopItem = 5;
constexpr SInt16 kProgressGoOnItem = 1, kProgressStopItem = 2;

TEST_F(PrintProgressTest, TheDisplayIsTheHookElseTheProgressDialogAndNoneWhenSwitchedOff) {
  struct Case {
    const char* what;
    bool shown;
    bool hook;
    bool dialog;  // "Print_Progress" opened
    bool hookCalled;
  };
  const Case cases[] = {
      {"switched off: nothing, pages still counted", false, true, false, false},
      {"shown without hook: the progress dialog", true, false, true, false},
      {"shown with a hook: the hook, no dialog", true, true, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SetProgressShown(c.shown);
    gHookCalls.clear();
    ASSERT_EQ(InstallPrintHook(c.hook ? RecordingHook : nullptr, 0), 0);
    PrintToPdf(std::string("display ") + (c.shown ? "on" : "off") + (c.hook ? " hook" : "") +
               ".pdf");
    ASSERT_EQ(BeginPrintJob(), noErr);
    StartPrintPage();
    EXPECT_EQ(PrintJob().progressDialog != nullptr, c.dialog);
    EXPECT_EQ(PrintJob().progressOpenCount, 1);
    EXPECT_EQ(PrintingSession().idleProc == PrintIdleProc, c.shown);
    EXPECT_EQ(PrintJob().currentPage, 1);
    FinishPrintPage();
    StartPrintPage();
    EXPECT_EQ(PrintJob().currentPage, 2) << "every page counted";
    FinishPrintPage();
    EXPECT_EQ(GetPrintError(), noErr);
    EndJob();
    EXPECT_EQ(PrintJob().progressDialog, nullptr);
    EXPECT_EQ(PrintJob().progressOpenCount, 0);
    EXPECT_EQ(PrintingSession().idleProc, nullptr);
    ASSERT_EQ(!gHookCalls.empty(), c.hookCalled);
    if (!c.hookCalled) continue;
    // Opened and closed once; told of each page as it began (the session
    // calls the idle procedure inside its own steps too).
    EXPECT_EQ(gHookCalls.front().what, kPrintHookOpen);
    EXPECT_EQ(gHookCalls.back().what, kPrintHookClose);
    std::vector<SInt16> begun;
    for (const HookCall& call : gHookCalls)
      if (call.what == kPrintHookIdle && call.state == kProgressPageBegun)
        begun.push_back(call.page);
    EXPECT_EQ(begun, (std::vector<SInt16>{1, 2})) << "the page about to be counted";
  }
  ASSERT_EQ(InstallPrintHook(nullptr, 0), 0);
}

TEST_F(PrintProgressTest, TheHookIsGivenTheNextPageAndItsStateAndCanCancel) {
  ASSERT_EQ(InstallPrintHook(RecordingHook, 0), 0);
  PrintToPdf("hook.pdf");
  ASSERT_EQ(BeginPrintJob(), noErr);
  StartPrintPage();
  ASSERT_GE(gHookCalls.size(), 3u);
  EXPECT_EQ(gHookCalls[0].what, kPrintHookOpen);
  EXPECT_EQ(gHookCalls[0].page, 1) << "currentPage + 1, before the first page";
  EXPECT_EQ(gHookCalls[0].state, kProgressDisplayOpened);
  EXPECT_EQ(gHookCalls[1].what, updateEvt) << "the opening's idle step draws the hook";
  EXPECT_EQ(gHookCalls[2].what, kPrintHookIdle);
  EXPECT_EQ(gHookCalls[2].state, kProgressPageBegun);
  EXPECT_EQ(PrintJob().hookRefCon, SInt32(gHookCalls.size())) << "the hook keeps its value";
  EXPECT_EQ(InstallPrintHook(nullptr, 0), -3) << "no replacement while the display is open";
  EXPECT_EQ(PrintJob().hookProc, RecordingHook);

  // The hook's refusal of an update cancels the job.
  gHookRefuses = updateEvt;
  PrintJob().progressState = 100;
  PrintIdleProc();
  EXPECT_EQ(GetPrintError(), kPrintJobCancelled);
  EXPECT_EQ(process_.cancelRequested, 1);
  ClosePrintPicture();
  EXPECT_EQ(PrintJob().printingProcess, 0);
  ASSERT_EQ(InstallPrintHook(nullptr, 0), 0) << "the display closed with the job";
}

TEST_F(PrintProgressTest, TheStopButtonAndTheAbortFlagCancelTheJob) {
  struct Case {
    const char* what;
    SInt16 clickItem;  // a click on the progress dialog's button; 0 none
    bool abort;
    bool cancelled;
  };
  const Case cases[] = {
      {"the stop button", kProgressStopItem, false, true},
      {"the abort flag", 0, true, true},
      {"the button that lets printing go on", kProgressGoOnItem, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    PrintToPdf("stop.pdf");
    ASSERT_EQ(BeginPrintJob(), noErr);
    StartPrintPage();
    forms::FormDialogRecord* dialog = PrintJob().progressDialog;
    ASSERT_NE(dialog, nullptr);
    if (c.clickItem != 0) {
      const platform::Question question = forms::FormWindowQuestion(dialog->formContext, false);
      forms::PostFormWindowAnswer(dialog->formContext, question, platform::ItemAnswer(c.clickItem));
    }
    process_.abortRequested = c.abort ? 1 : 0;
    for (int pass = 0; pass < 20 && GetPrintError() == noErr; ++pass) PrintIdleProc();
    process_.abortRequested = 0;
    EXPECT_EQ(GetPrintError(), c.cancelled ? SInt16(kPrintJobCancelled) : SInt16(noErr));
    EXPECT_EQ(process_.cancelRequested, c.cancelled ? 1 : 0);
    FinishPrintPage();
    if (c.cancelled)
      ClosePrintPicture();
    else
      EndJob();
    EXPECT_EQ(PrintJob().printingProcess, 0);
    EXPECT_EQ(PrintJob().progressDialog, nullptr);
  }
}

TEST_F(PrintProgressTest, TheBarEndsFlushWithTheAreaOfAFullPage) {
  // A page 756 points high in an area 190 points high.
  const Rect area{5, 5, 195, 145};
  PrintJob().scaleNumerator = 190;
  PrintJob().scaleDenominator = 756;
  struct Case {
    SInt16 state;
    SInt16 bottom;
  };
  const Case cases[] = {
      {0, 5},      // nothing printed yet
      {378, 100},  // half the page
      {755, 195},  // 189.7 points: the one-point gap closed
      {756, 195},  // the whole page
      {900, 195},  // below the page: held at the area's bottom
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.state);
    PrintJob().progressState = c.state;
    const Rect bar = PrintProgressBarRect(area);
    EXPECT_EQ(bar.top, area.top);
    EXPECT_EQ(bar.bottom, c.bottom);
    EXPECT_EQ(bar.left, area.left);
    EXPECT_EQ(bar.right, area.right);
  }
}

TEST_F(PrintProgressTest, ThePageIsFittedIntoTheAreaOrShownAtActualSize) {
  // The printable page of the virtual printer: 576 x 756 points.
  struct Case {
    const char* what;
    Rect area;
    UInt8 actualBefore;
    UInt8 actual;
    Rect preview;
  };
  const Case cases[] = {
      {"a page that fits is shown at actual size", {0, 0, 800, 600}, 0, 1, {0, 0, 800, 600}},
      {"a narrower page in a taller area", {8, 8, 400, 320}, 0, 0, {12, 18, 396, 310}},
      {"a wide area: the page's height fills it", {0, 0, 200, 600}, 0, 0, {4, 227, 196, 373}},
      {"a tall area: the page's width fills it", {0, 0, 1000, 300}, 0, 0, {308, 4, 691, 296}},
      {"at actual size the whole area", {8, 8, 400, 320}, 1, 1, {8, 8, 400, 320}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    PrintJob().actualSize = c.actualBefore;
    ComputePreviewFitRect(c.area);
    EXPECT_EQ(PrintJob().actualSize, c.actual);
    const Rect& r = PrintJob().previewRect;
    EXPECT_EQ(
        (std::vector<SInt16>{r.top, r.left, r.bottom, r.right}),
        (std::vector<SInt16>{c.preview.top, c.preview.left, c.preview.bottom, c.preview.right}));
  }
}

// Answers the preview's question with item `item`, after `before` ran with
// the dialog up.
void ExpectPreviewAnswer(SInt16 item, std::function<void()> before = nullptr) {
  platform::sim::ExpectQuestionCall(platform::QuestionKind::kModalDialog, kPrintPreviewForm,
                                    [item, before](const platform::Question&) {
                                      if (before) before();
                                      return platform::ItemAnswer(item);
                                    });
}

TEST_F(PrintProgressTest, ThePreviewPagesBackAndForthAndGoesOnPastTheLastPage) {
  SetBuiltInPreview(true);
  platform::test::ScriptedResponder responder;
  // Page 1: next on the last recorded page lets the job record page 2.
  ExpectPreviewAnswer(kNextItem);
  // Page 2: back to page 1, forward to 2, and past the end again.
  ExpectPreviewAnswer(kPreviousItem);
  ExpectPreviewAnswer(kNextItem, [] {
    EXPECT_EQ(PrintJob().currentPage, 1);
    EXPECT_FALSE(
        forms::GetFormDialogVariableFlag(PrintJob().progressDialog, kPreviewPreviousButton))
        << "no page before the first";
  });
  ExpectPreviewAnswer(kNextItem, [] {
    EXPECT_EQ(PrintJob().currentPage, 2);
    EXPECT_TRUE(
        forms::GetFormDialogVariableFlag(PrintJob().progressDialog, kPreviewPreviousButton));
  });
  ASSERT_EQ(BeginPrintJob(), noErr);
  PrintPage(10, 10);
  EXPECT_EQ(PrintJob().pagePictureCount, 1);
  EXPECT_EQ(PrintJob().currentPage, 1) << "lowered again: the next page counts as 2";
  EXPECT_EQ(ProcessOKValue(), 1);
  PrintPage(100, 100);
  responder.Check();
  EXPECT_EQ(PrintJob().pagePictureCount, 2);
  EXPECT_EQ(PrintJob().currentPage, 2);
  EXPECT_EQ(GetPrintError(), noErr);
  EXPECT_EQ(process_.cancelRequested, 0);
  EndJob();
  EXPECT_EQ(PrintJob().pagePictures, nullptr) << "the pictures go with the dialog";
}

TEST_F(PrintProgressTest, APurgedPageCannotBeShownAgain) {
  SetBuiltInPreview(true);
  platform::test::ScriptedResponder responder;
  ExpectPreviewAnswer(kNextItem);
  ExpectPreviewAnswer(kPreviousItem);  // to page 1
  // Page 2, made purgeable when page 1 was left for it, is purged: next
  // stays on page 1.
  ExpectPreviewAnswer(kNextItem, [] {
    ASSERT_EQ(PrintJob().currentPage, 1);
    EmptyHandle(reinterpret_cast<Handle>(PagePicture(2)));
  });
  ExpectPreviewAnswer(kStopItem, [] { EXPECT_EQ(PrintJob().currentPage, 1); });
  ASSERT_EQ(BeginPrintJob(), noErr);
  PrintPage(10, 10);
  // Page 2's picture is purged while it is shown ... of the list only page 1
  // may be: it is the one before the current page.
  PrintPage(100, 100);
  responder.Check();
  EXPECT_EQ(PrintJob().currentPage, 1);
  EXPECT_EQ(process_.cancelRequested, 1);
  EXPECT_EQ(GetPrintError(), kPrintJobCancelled);
  EXPECT_EQ(ProcessOKValue(), 0);
  ClosePrintPicture();
  EXPECT_EQ(PrintJob().printingProcess, 0);
}

TEST_F(PrintProgressTest, ZoomOnAPageThatFitsStaysAtActualSize) {
  SetBuiltInPreview(true);
  // Margins of 200 and 150 points leave a printable page of 312 x 392,
  // which the preview's area holds whole.
  process_.printMargins[0] = process_.printMargins[2] = 200;
  process_.printMargins[1] = process_.printMargins[3] = 150;
  platform::test::ScriptedResponder responder;
  ExpectPreviewAnswer(kZoomItem, [] { EXPECT_EQ(PrintJob().actualSize, 1); });
  ExpectPreviewAnswer(kStopItem, [] {
    EXPECT_EQ(PrintJob().actualSize, 1) << "the fit computation turned it on again";
    EXPECT_EQ(forms::GetFormDialogLong(PrintJob().progressDialog, kPreviewZoomButton), 1);
  });
  ASSERT_EQ(BeginPrintJob(), noErr);
  PrintPage(10, 10);
  responder.Check();
  ClosePrintPicture();
}

TEST_F(PrintProgressTest, ThePreviewPrintsThePageShownIntoAPdf) {
  // The page as the job prints it without preview, to compare with.
  const std::string direct = PrintToPdf("direct page.pdf");
  ASSERT_EQ(BeginPrintJob(), noErr);
  PrintPage(100, 200);
  EndJob();
  platform::RGBImage expected;
  ASSERT_NO_FATAL_FAILURE(framework::test::ReadPdfPage(direct, &expected));
  int expectedX = 0, expectedY = 0;
  ASSERT_TRUE(framework::test::FindFirstDarkPixel(expected, &expectedX, &expectedY));

  SetBuiltInPreview(true);
  const std::string pdf = PrintToPdf("shown page.pdf");
  platform::test::ScriptedResponder responder;
  ExpectPreviewAnswer(kPrintItem);
  ExpectPreviewAnswer(kStopItem, [&pdf] {
    EXPECT_TRUE(std::filesystem::exists(pdf)) << "written when the print button ended";
  });
  ASSERT_EQ(BeginPrintJob(), noErr);
  PrintPage(100, 200);
  responder.Check();
  ClosePrintPicture();
  platform::RGBImage page;
  ASSERT_NO_FATAL_FAILURE(framework::test::ReadPdfPage(pdf, &page));
  int x = 0, y = 0;
  ASSERT_TRUE(framework::test::FindFirstDarkPixel(page, &x, &y));
  EXPECT_EQ(x, expectedX) << "where the job prints the page itself";
  EXPECT_EQ(y, expectedY);
  // The whole 60 x 40 rectangle, and nothing past it.
  EXPECT_TRUE(framework::test::IsDarkOnPage(page, x + 59, y + 39));
  EXPECT_FALSE(framework::test::IsDarkOnPage(page, x + 61, y + 20));
  EXPECT_FALSE(framework::test::IsDarkOnPage(page, x + 20, y + 41));
}

TEST_F(PrintProgressTest, TheDaemonsAnswerStopsThePreviewWithOKZero) {
  SetBuiltInPreview(true);
  const std::string pdf = PrintToPdf("never.pdf");
  platform::test::ScriptedResponder responder;
  responder.ExpectThenCall(platform::QuestionKind::kModalDialog, kPrintPreviewForm,
                           [](const platform::Question& q) {
                             EXPECT_EQ(q.defaultItem, kStopItem) << "stop is the default";
                           });
  ASSERT_EQ(BeginPrintJob(), noErr);
  PrintPage(10, 10);
  responder.Check();
  EXPECT_EQ(ProcessOKValue(), 0);
  EXPECT_EQ(GetPrintError(), kPrintJobCancelled);
  ClosePrintPicture();
  EXPECT_FALSE(std::filesystem::exists(pdf)) << "a preview prints nothing by itself";
}

// A structure resource file holding a 'HOOK' 2 code resource, made in the
// scratch folder and set as the structure's.
SInt16 StructureWithPrintHook(const std::string& path) {
  EXPECT_EQ(platform::CreateResFileAtPath(path), noErr);
  const SInt16 file = platform::OpenResFileAtPath(path, fsRdWrPerm);
  EXPECT_GT(file, 0);
  Handle code = NewHandleClear(16);
  const Str255 none = {0};
  AddResource(code, 'HOOK', 2, none);
  UpdateResFile(file);
  SetStructureResFile(file);
  return file;
}

TEST_F(PrintProgressTest, AStructuresCodeHookNeverRunsAndIsLoggedOncePerStructure) {
  std::vector<std::string> logged;
  platform::SetLogSink([&logged](platform::LogLevel, std::string_view message) {
    if (message.find("'HOOK' 2") != std::string_view::npos) logged.emplace_back(message);
  });
  const SInt16 first = StructureWithPrintHook(folder_ + "/first.rsrc");
  const SInt16 second = StructureWithPrintHook(folder_ + "/second.rsrc");
  struct Case {
    SInt16 structure;
    size_t loggedAfter;
  };
  const Case cases[] = {{first, 1}, {first, 1}, {second, 2}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.structure);
    SetStructureResFile(c.structure);
    PrintToPdf("hooked.pdf");
    ASSERT_EQ(BeginPrintJob(), noErr);
    StartPrintPage();
    EXPECT_NE(PrintJob().progressDialog, nullptr) << "the built-in display, as with no hook";
    EXPECT_EQ(PrintJob().hookResource, nullptr);
    FinishPrintPage();
    EndJob();
    EXPECT_EQ(logged.size(), c.loggedAfter);
  }
  platform::SetLogSink({});
  SetStructureResFile(-1);
  CloseResFile(second);
  CloseResFile(first);
}

TEST_F(PrintProgressTest, ThePreviewAreaDrawsTheFittedPageAndAnswersItsEvents) {
  // A page recorded by hand: a black bar across the top of the page.
  Rect page{0, 0, 0, 0};
  GetPrintablePageRectAtOrigin(JobPrintRecord(), &page);
  const Rect bounds{0, 0, 420, 340};
  OffscreenPort port(bounds);
  ASSERT_TRUE(port.made());
  PicHandle picture = OpenPicture(&page);
  ASSERT_NE(picture, nullptr);
  const Rect bar{0, 0, 100, page.right};
  PaintRect(&bar);
  ClosePicture();
  PrintJob().pagePictures = NewHandleClear(Size(kPagePictureBlock * sizeof(PicHandle)));
  PrintJob().pagePictureCapacity = kPagePictureBlock;
  ASSERT_TRUE(AppendPagePicture(picture));
  PrintJob().currentPage = 1;
  // No dialog (so no grey around the page): the page's place by hand.
  PrintJob().previewRect = Rect{10, 20, 410, 325};

  HostAreaEvent event{};
  event.what = 20;
  PreviewAreaProc(nullptr, nullptr, 0, &event);
  EXPECT_EQ(event.message, 101u);

  EraseRect(&bounds);
  event = HostAreaEvent{};
  event.what = updateEvt;
  PreviewAreaProc(nullptr, nullptr, 0, &event);
  // The page's bar scaled into previewRect, the frame around it.
  auto dark = [](int x, int y) {
    RGBColor c;
    GetCPixel(SInt16(x), SInt16(y), &c);
    return c.red < 0x8000 && c.green < 0x8000 && c.blue < 0x8000;
  };
  EXPECT_TRUE(dark(100, 15)) << "the bar's top inside the fitted page";
  EXPECT_FALSE(dark(100, 300)) << "the page below the bar is blank";
  EXPECT_TRUE(dark(19, 200)) << "the frame's left edge";
}

TEST_F(PrintProgressTest, APageAtActualSizeIsDraggedWithinItsEdges) {
  // A 576 x 756 page in a 100 x 100 area: it moves 0 to -476 across and
  // 0 to -656 down; the mouse resting below the area scrolls 16 a poll.
  const Rect bounds{0, 0, 300, 300};
  OffscreenPort port(bounds);
  ASSERT_TRUE(port.made());
  Rect page{0, 0, 0, 0};
  GetPrintablePageRectAtOrigin(JobPrintRecord(), &page);
  PicHandle picture = OpenPicture(&page);
  ASSERT_NE(picture, nullptr);
  PaintRect(&page);
  ClosePicture();
  PrintJob().pagePictures = NewHandleClear(Size(kPagePictureBlock * sizeof(PicHandle)));
  PrintJob().pagePictureCapacity = kPagePictureBlock;
  ASSERT_TRUE(AppendPagePicture(picture));
  PrintJob().currentPage = 1;
  PrintJob().actualSize = 1;
  // At actual size the page is shown in the whole area.
  PrintJob().previewRect = Rect{0, 0, 100, 100};
  struct Case {
    const char* what;
    SInt16 startH, startV;    // the scroll offsets before the drag
    std::vector<Point> path;  // where the mouse goes (v, h), from (50, 50)
    SInt16 h, v;
  };
  const std::vector<Case> cases = {
      {"follows the mouse", 0, 0, {{40, 30}, {40, 30}}, -20, -10},
      {"never past the top left", 0, 0, {{90, 90}}, 0, 0},
      {"never past the page's right edge", -470, 0, {{50, 20}}, -476, 0},
      {"scrolls while the mouse rests below", 0, 0, {{200, 50}, {200, 50}}, 0, -32},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    PrintJob().scrollH = c.startH;
    PrintJob().scrollV = c.startV;
    std::vector<platform::sim::MouseStep> steps;
    for (Point p : c.path) steps.push_back({p, true, 1});
    platform::sim::QueueMousePath(steps);
    HostAreaEvent event{};
    event.what = mouseDown;
    event.whereV = 50;
    event.whereH = 50;
    PreviewAreaProc(nullptr, nullptr, 0, &event);
    EXPECT_EQ(PrintJob().scrollH, c.h);
    EXPECT_EQ(PrintJob().scrollV, c.v);
  }
}

TEST_F(PrintProgressTest, APageListThatCannotGrowKeepsThePagesItHolds) {
  // A list of one block, full: the next page makes it grow by a block.
  PrintJob().pagePictures = NewHandleClear(Size(kPagePictureBlock * sizeof(PicHandle)));
  PrintJob().pagePictureCapacity = kPagePictureBlock;
  const Rect frame{0, 0, 10, 10};
  OffscreenPort port(frame);
  ASSERT_TRUE(port.made());
  auto record = [&frame] {
    PicHandle picture = OpenPicture(&frame);
    PaintRect(&frame);
    ClosePicture();
    return picture;
  };
  for (SInt16 i = 0; i < kPagePictureBlock; ++i) ASSERT_TRUE(AppendPagePicture(record()));
  struct Case {
    const char* what;
    SInt32 failAfter;  // 0: memory enough
    bool appended;
    SInt16 capacity;
  };
  const Case cases[] = {
      {"the list cannot grow: the page is dropped", 1, false, kPagePictureBlock},
      {"the list grows by a block", 0, true, 2 * kPagePictureBlock},
      {"room left: no growth", 1, true, 2 * kPagePictureBlock},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    PicHandle picture = record();
    ASSERT_NE(picture, nullptr);
    const SInt16 before = PrintJob().pagePictureCount;
    platform::sim::FailAllocationAfter(c.failAfter);
    EXPECT_EQ(AppendPagePicture(picture), c.appended);
    platform::sim::FailAllocationAfter(0);
    EXPECT_EQ(PrintJob().pagePictureCount, before + (c.appended ? 1 : 0));
    EXPECT_EQ(PrintJob().pagePictureCapacity, c.capacity);
    EXPECT_EQ(PagePicture(before + 1), c.appended ? picture : nullptr);
  }
  EXPECT_NE(PagePicture(1), nullptr) << "the first pages are still there";
}

TEST_F(PrintProgressTest, TheBarGrowsDownTheProgressDialogAndIsClearedForTheNextPage) {
  PrintToPdf("bar.pdf");
  ASSERT_EQ(BeginPrintJob(), noErr);
  StartPrintPage();
  forms::FormDialogRecord* dialog = PrintJob().progressDialog;
  ASSERT_NE(dialog, nullptr);
  const Rect area = ProgressPageArea();
  ASSERT_GT(area.bottom - area.top, 40);
  // The colour at a point of the area, in the dialog's window.
  auto colour = [dialog](SInt16 v, SInt16 h) {
    GrafPtr saved = nullptr;
    GetPort(&saved);
    SetPortWindowPort(dialog->formContext->windowRef);
    RGBColor c;
    GetCPixel(h, v, &c);
    SetPort(saved);
    return (UInt32(c.red >> 8) << 16) | (UInt32(c.green >> 8) << 8) | UInt32(c.blue >> 8);
  };
  const SInt16 h = SInt16((area.left + area.right) / 2);
  const SInt16 nearTop = SInt16(area.top + 5), nearBottom = SInt16(area.bottom - 5);
  const UInt32 blank = colour(nearTop, h);
  // Half the page printed: the bar covers the area's upper half only.
  PrintJob().progressState = 378;
  DrawPrintProgress();
  EXPECT_NE(colour(nearTop, h), blank);
  EXPECT_EQ(colour(nearBottom, h), blank);
  FinishPrintPage();
  StartPrintPage();
  EXPECT_EQ(PrintJob().currentPage, 2);
  EXPECT_EQ(colour(nearTop, h), blank) << "a fresh page starts with no bar";
  FinishPrintPage();
  EndJob();
}

TEST_F(PrintProgressTest, AnAbortedProcessLeavesThePreviewStopped) {
  SetBuiltInPreview(true);
  platform::test::ScriptedResponder responder;
  // The process is aborted while the person looks at the page; paging on
  // would keep it in the dialog.
  ExpectPreviewAnswer(kZoomItem, [this] { process_.abortRequested = 1; });
  ASSERT_EQ(BeginPrintJob(), noErr);
  PrintPage(10, 10);
  process_.abortRequested = 0;
  responder.Check();
  EXPECT_EQ(process_.cancelRequested, 1);
  EXPECT_EQ(GetPrintError(), kPrintJobCancelled);
  EXPECT_EQ(ProcessOKValue(), 0);
  ClosePrintPicture();
  EXPECT_EQ(PrintJob().printingProcess, 0);
}

}  // namespace
}  // namespace reports
