// A record's detail printed into a PDF over the real engine: the table
// "People" of the form fixtures (its Notes text field, its Lines subtable),
// a hand-built form in a printing context, the program's print job on a PDF
// destination, and the pages read back with poppler's pdftotext.
#include "reports/printing/ui/PrintRecordDetail.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "engine/data/records/CurrentRecord.h"
#include "engine/data/records/RecordBuffer.h"
#include "engine/structure/PseudoResources.h"
#include "forms/entry/ui/FormWindowTestSupport.h"
#include "forms/runtime/FormRecords.h"
#include "forms/runtime/ui/ExternalAreaGate.h"
#include "forms/runtime/ui/FormTestSupport.h"
#include "framework/system/ExternalAreaEvents.h"
#include "framework/system/PrintRecords.h"
#include "framework/system/PrintedPagesForTests.h"
#include "language/core/LanguagePackTestSupport.h"
#include "language/core/MethodResources.h"
#include "platform/CFString.h"
#include "platform/CodeLibraries.h"
#include "platform/CommandOutputForTests.h"
#include "platform/Files.h"
#include "platform/TestTempFolder.h"
#include "platform/draw/PngImages.h"
#include "platform/draw/QuickDraw.h"
#include "plugins/loading/PluginCalling.h"
#include "plugins/loading/PluginTable.h"
#include "reports/printing/PrintJob.h"
#include "reports/printing/PrintSettings.h"
#include "reports/printing/ui/PrintRunState.h"
#include "reports/printing/ui/PrintSelection.h"
#include "reports/printing/ui/PrintSubforms.h"
#include "reports/printing/ui/PrintingTestSupport.h"
#include "reports/printing/ui/VPrintingFormContext.h"
#include "shell/Scheduler.h"
#include "shell/TaskUser.h"

namespace reports {
namespace {

namespace FieldObjectRecord = forms::FieldObjectRecord;
namespace FormObjectRecord = forms::FormObjectRecord;
using forms::test::Obj;

constexpr SInt16 kNameField = 1;   // People's alpha field
constexpr SInt16 kNotesField = 3;  // People's text field
constexpr SInt16 kPhotoField = 4;  // People's picture field
constexpr SInt16 kCountField = 8;  // People's longint field
constexpr SInt16 kTextFont = 3;    // the fixtures' test font
constexpr SInt16 kTextSize = 12;

// The words of a long text, each on a line of its own in a narrow field:
// "w01" to "wNN".
std::string Words(int count) {
  std::string text;
  for (int i = 1; i <= count; ++i) {
    char word[16];
    std::snprintf(word, sizeof word, "w%02d", i);
    if (!text.empty()) text += '\r';
    text += word;
  }
  return text;
}

class RecordDetailPrintingTest : public forms::test::EngineFormWindowFixture {
 protected:
  void SetUp() override {
    EngineFormWindowFixture::SetUp();
    if (HasFatalFailure()) return;
    test::KeepFormsLoadedWhilePrinting();
    ResetPrintJob();
    // The idle procedure of every band asks for the process's events: on
    // the main fiber that must not wait out a time slice.
    noSliceYield_ = shell::Scheduler().noSliceYield;
    shell::Scheduler().noSliceYield = 1;
    process_.slot = 2;
    process_.processNumber = 2;
    process_.noPrintDialog = 1;
    ResetPrintMargins();  // the printer's own edges, as a new process has them
    folder_ = platform::test::MakeTempFolder("q7detail.");
    ASSERT_FALSE(folder_.empty());
    pdf_ = folder_ + "/detail.pdf";
    ASSERT_TRUE(test::PrintJobIntoPdf(pdf_));
  }
  void TearDown() override {
    if (PrintJob().printingProcess != 0) ClosePrintPicture();
    context_.reset();
    DisposePrintClip(&stack_.clip);
    ReplaceJobPrintRecord(nullptr);
    ResetPrintJob();
    ResetPrintingSessionForTests();
    process_.cancelRequested = 0;
    shell::Scheduler().noSliceYield = noSliceYield_;
    EngineFormWindowFixture::TearDown();
  }

  // A printing context on People holding `objects` on page 1, its detail
  // [0, detailBottom) and a footer below it.
  void MakeContext(const std::vector<Obj>& objects, SInt16 detailBottom) {
    context_ = std::make_unique<VPrintingFormContext>(Structure());
    Handle form = forms::test::BuildForm({{}, objects});
    context_->BuildFormObjects(form);
    context_->form = form;
    context_->SetCurrentPage(1);
    context_->SetMarkerCounts(0, 0);
    context_->SetMarker(kPrintHeaderSlot, 0);
    context_->SetMarker(kPrintDetailSlot, detailBottom);
    context_->SetMarker(kPrintFirstBreakSlot, detailBottom);
    context_->SetMarker(kPrintFooterSlot, detailBottom);
  }
  // The field record of People's Notes named `name`.
  Handle NotesField(const char* name) {
    Str255 p;
    p[0] = UInt8(std::strlen(name));
    std::memcpy(p + 1, name, p[0]);
    Handle r = forms::FindObjectByName(context_->form, p);
    if (r != nullptr) {
      FieldObjectRecord::fieldNumber::Set(r, kNotesField);
      FieldObjectRecord::fontNumber::Set(r, kTextFont);
      FieldObjectRecord::fontSize::Set(r, kTextSize);
    }
    return r;
  }
  // The field record `name` showing People's field `field` in place with
  // its band (its fixed-frame byte set).
  Handle FixedField(const char* name, SInt16 field) {
    Str255 p;
    p[0] = UInt8(std::strlen(name));
    std::memcpy(p + 1, name, p[0]);
    Handle r = forms::FindObjectByName(context_->form, p);
    if (r != nullptr) {
      FieldObjectRecord::fieldNumber::Set(r, field);
      FieldObjectRecord::fontNumber::Set(r, kTextFont);
      FieldObjectRecord::fontSize::Set(r, kTextSize);
      FieldObjectRecord::fieldOption74::Set(r, 1);
    }
    return r;
  }
  void SetName(const std::string& name) {
    FieldValue v;
    v.alpha[0] = UInt8(name.size());
    std::memcpy(v.alpha + 1, name.data(), name.size());
    ASSERT_EQ(SetRecordFieldValue(*Structure(), *Current(), kNameField, v), noErr);
  }
  void SetCount(SInt32 count) {
    FieldValue v;
    v.longValue = count;
    ASSERT_EQ(SetRecordFieldValue(*Structure(), *Current(), kCountField, v), noErr);
  }
  void SetNotes(const std::string& text) {
    FieldValue v;
    ASSERT_EQ(PtrToHand(text.data(), &v.handle, Size(text.size())), noErr);
    ASSERT_EQ(SetRecordFieldValue(*Structure(), *Current(), kNotesField, v), noErr);
    DisposeHandle(v.handle);
  }
  // One line of the test font as the measuring box lays it out.
  SInt16 LineHeight() {
    SInt16 step = 0;
    bool picture = false;
    DetailLevelInfo info;
    info.stack = &stack_;
    SetNotes("a");
    (void)MeasureObjectContent(NotesField("notes"), table_, Current(), &picture, &info);
    step = stack_.lineStep;
    return step;
  }

  // Claims the printer and opens the first page; the stack's level 1 is the
  // context with `bottomReserve` kept at the pages' bottom.
  void BeginPages(SInt32 pageHeight, SInt16 bottomReserve = 0) {
    ASSERT_EQ(BeginPrintJob(), noErr);
    StartPrintPage();
    ASSERT_FALSE(PrintJob().pageClosed);
    stack_.pageHeight = pageHeight;
    stack_.levelCount = 1;
    stack_.levels[1].context = context_.get();
    stack_.levels[1].table = table_;
    GetPrintablePageRectAtOrigin(JobPrintRecord(), &stack_.levels[1].area);
    stack_.page = PrintRunPage();
    stack_.levels[1].bottomReserve = bottomReserve;
  }
  bool PrintDetail() {
    bool again = false;
    return PrintRecordDetail(context_.get(), Current(), Rect{0, 0, 30000, 30000}, false, true, true,
                             &again, table_, 0, &stack_, false);
  }
  // Ends the page, the document and the job; the PDF's text, pages
  // separated by form feeds.
  std::string EndPages() {
    FinishPrintPage();
    EndPrintDocument();
    EndPrintJob();
    return platform::test::CommandOutput("pdftotext -layout '" + pdf_ + "' -");
  }
  static int Pages(const std::string& text) {
    return int(std::count(text.begin(), text.end(), '\f'));
  }
  // The page (1-based) of the text that shows `word`; 0 when none does.
  static int PageOf(const std::string& text, const std::string& word) {
    const size_t at = text.find(word);
    if (at == std::string::npos) return 0;
    return 1 + int(std::count(text.begin(), text.begin() + long(at), '\f'));
  }

  std::unique_ptr<VPrintingFormContext> context_;
  PrintNestingStack stack_;
  std::string folder_;
  std::string pdf_;
  UInt8 noSliceYield_ = 0;
};

// The text that fits its frame exactly prints in one chunk and moves
// nothing below it; a longer one grows the detail by its whole lines.
TEST_F(RecordDetailPrintingTest, ATextGrowsTheDetailByItsContentOnly) {
  MakeContext({Obj{"notes", 10, 20, 10, 220, forms::kFieldObject}}, 60);
  struct Case {
    const char* what;
    int lines;       // of content
    int frameLines;  // the frame's height
  };
  const Case cases[] = {
      {"exactly as high as its frame", 3, 3},
      {"two lines more than its frame", 5, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    BeginPages(700);
    const SInt16 line = LineHeight();
    ASSERT_GT(line, 0);
    FormObjectRecord::SetRect(NotesField("notes"),
                              Rect{10, 20, SInt16(10 + c.frameLines * line), 220});
    context_->SetMarker(kPrintDetailSlot, SInt16(10 + c.frameLines * line + 30));
    SetNotes(Words(c.lines));
    EXPECT_FALSE(PrintDetail());
    // The detail: 10 above, the content, 30 below the frame.
    EXPECT_EQ(PrintRunPosition(), 10 + c.lines * line + 30);
    const std::string text = EndPages();
    EXPECT_EQ(Pages(text), 1) << text;
    for (int i = 1; i <= c.lines; ++i) {
      char word[16];
      std::snprintf(word, sizeof word, "w%02d", i);
      EXPECT_EQ(PageOf(text, word), 1) << word;
    }
    EXPECT_FALSE(PrintRunCancelled());
  }
}

// A text running over the page's bottom breaks between whole lines and
// goes on on the next page; the page range ending inside it stops the run
// with the page finished.
TEST_F(RecordDetailPrintingTest, ATextOverThePageBottomBreaksBetweenWholeLines) {
  // The header [0, 16) shows People's name; the detail [16, 36) its notes.
  MakeContext({Obj{"head", 0, 20, 16, 220, forms::kFieldObject},
               Obj{"notes", 16, 20, 36, 220, forms::kFieldObject}},
              36);
  context_->SetMarker(kPrintHeaderSlot, 16);
  FixedField("head", kNameField);
  SetName("Pagehead");
  BeginPages(700);
  const SInt16 line = LineHeight();
  ASSERT_GT(line, 0);
  SetNotes(Words(12));
  // Room for four and a half lines a page below the header.
  stack_.pageHeight = 16 + 4 * line + line / 2;
  stack_.levels[1].headerHeight = 16;
  PrintRunPosition() = 16;  // the first page's header is the run's
  (void)PrintDetail();
  const std::string text = EndPages();
  EXPECT_EQ(Pages(text), 3) << text;
  EXPECT_EQ(PageOf(text, "w04"), 1);
  EXPECT_EQ(PageOf(text, "w05"), 2) << "the half line is not cut";
  EXPECT_EQ(PageOf(text, "w08"), 2);
  EXPECT_EQ(PageOf(text, "w09"), 3);
  EXPECT_EQ(PageOf(text, "w12"), 3);
  // Each next page starts with its header, then the rest of the text.
  for (const char* word : {"w05", "w09"}) {
    const size_t at = text.find(word);
    const size_t head = text.rfind("Pagehead", at);
    ASSERT_NE(head, std::string::npos) << word;
    EXPECT_EQ(std::count(text.begin() + long(head), text.begin() + long(at), '\f'), 0) << word;
  }
}

// A text variable whose frame is not fixed grows like a text field.
TEST_F(RecordDetailPrintingTest, ATextVariableGrowsToItsText) {
  MakeContext({Obj{"vNotes", 10, 20, 26, 220, forms::kVariableObject, 1}}, 40);
  Str255 name = "\x06vNotes";
  Handle variable = forms::FindObjectByName(context_->form, name);
  forms::VariableObjectRecord::variableName::Set(variable, name);
  forms::VariableObjectRecord::fontNumber::Set(variable, kTextFont);
  forms::VariableObjectRecord::fontSize::Set(variable, kTextSize);
  Put("vNotes", language::test::MakeText(Words(6)));
  BeginPages(700);
  bool picture = true;
  DetailLevelInfo info;
  info.stack = &stack_;
  const SInt32 height = MeasureObjectContent(variable, table_, Current(), &picture, &info);
  const SInt16 line = stack_.lineStep;
  ASSERT_GT(line, 0);
  EXPECT_EQ(height, 6 * line);
  EXPECT_FALSE(picture);
  (void)PrintDetail();
  EXPECT_EQ(PrintRunPosition(), 10 + 6 * line + (40 - 26));
  const std::string text = EndPages();
  for (const char* word : {"w01", "w06"}) EXPECT_EQ(PageOf(text, word), 1) << word << text;
}

// A text field's value is drawn whole, not only its first 255 characters
// (seventy words of four characters here), over as many pages as it takes.
TEST_F(RecordDetailPrintingTest, ALongTextPrintsWhole) {
  MakeContext({Obj{"notes", 0, 20, 20, 220, forms::kFieldObject}}, 20);
  BeginPages(700);
  const SInt16 line = LineHeight();
  ASSERT_GT(line, 0);
  SetNotes(Words(70));
  stack_.pageHeight = 30 * line;
  (void)PrintDetail();
  const std::string text = EndPages();
  EXPECT_EQ(Pages(text), 3) << text;
  EXPECT_EQ(PageOf(text, "w30"), 1);
  EXPECT_EQ(PageOf(text, "w31"), 2);
  EXPECT_EQ(PageOf(text, "w60"), 2);
  EXPECT_EQ(PageOf(text, "w70"), 3);
}

// A picture taller than the page prints in steps of 16 points: the first
// page shows its top down to the last whole step that fits, the next page
// the rest, from the picture's own top left (not scaled to the frame).
TEST_F(RecordDetailPrintingTest, APictureOverThePageBottomGoesOnOnTheNextPage) {
  MakeContext({Obj{"photo", 0, 20, 20, 120, forms::kFieldObject}}, 20);
  Handle photo = NotesField("photo");
  FieldObjectRecord::fieldNumber::Set(photo, kPhotoField);
  // A black picture 100 wide and 300 high, recorded in a world of its own.
  GWorldPtr world = nullptr;
  const Rect frame = {0, 0, 300, 100};
  ASSERT_EQ(NewGWorld(&world, 32, &frame, nullptr, nullptr, 0), noErr);
  CGrafPtr saved = nullptr;
  GDHandle device = nullptr;
  GetGWorld(&saved, &device);
  SetGWorld(world, nullptr);
  PicHandle picture = OpenPicture(&frame);
  ASSERT_NE(picture, nullptr);
  PaintRect(&frame);
  ClosePicture();
  SetGWorld(saved, device);
  DisposeGWorld(world);
  FieldValue v;
  v.handle = reinterpret_cast<Handle>(picture);
  ASSERT_EQ(SetRecordFieldValue(*Structure(), *Current(), kPhotoField, v), noErr);
  BeginPages(700);
  stack_.pageHeight = 200;
  (void)PrintDetail();
  const std::string text = EndPages();
  ASSERT_EQ(Pages(text), 2);
  // 192 points on the first page (twelve steps), 108 on the second.
  struct Probe {
    int page, y;
    bool dark;
  };
  const Rect page = PrintRunPage();
  for (const Probe& p : {Probe{1, 10, true}, Probe{1, 188, true}, Probe{1, 196, false},
                         Probe{2, 10, true}, Probe{2, 104, true}, Probe{2, 112, false}}) {
    SCOPED_TRACE(std::to_string(p.page) + " at " + std::to_string(p.y));
    const std::string stem = folder_ + "/page" + std::to_string(p.page);
    platform::test::CommandOutput("pdftoppm -r 72 -png -f " + std::to_string(p.page) + " -l " +
                                  std::to_string(p.page) + " -singlefile '" + pdf_ + "' '" + stem +
                                  "'");
    const std::string png = platform::test::ReadWholeFile(stem + ".png");
    platform::RGBImage image;
    ASSERT_EQ(platform::draw::DecodePng(reinterpret_cast<const UInt8*>(png.data()),
                                        SInt64(png.size()), 2000, 2000, &image),
              noErr);
    // The page's pixels from the paper's edge: the printable page starts
    // where its rectangle is on the paper.
    Rect paper;
    GetPrintPaperRect(JobPrintRecord(), &paper);
    const int x = page.left - paper.left + 70, y = page.top - paper.top + p.y;
    EXPECT_EQ(framework::test::IsDarkOnPage(image, x, y), p.dark);
  }
}

// A detail whose fixed part runs over the page's bottom goes on at the top
// of the next page (the detail says it was taller than a page, for its
// caller's page break after it); the last page of the range reached inside
// it stops the run with that page printed.
TEST_F(RecordDetailPrintingTest, AFixedPartOverThePageBottomGoesOnOnTheNextPage) {
  struct Case {
    const char* what;
    UInt32 lastPage;
    int pages;
    bool bottomPrinted;
  };
  const Case cases[] = {
      {"the range goes on", 65535, 2, true},
      {"the range ends at page 1", 1, 1, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    MakeContext({Obj{"top", 0, 20, 16, 220, forms::kFieldObject},
                 Obj{"bottom", 480, 20, 496, 220, forms::kFieldObject}},
                500);
    FixedField("top", kNameField);
    FixedField("bottom", kCountField);
    SetName("Topline");
    SetCount(424242);
    ASSERT_EQ(PMSetLastPage(GetPrintRecordSettings(JobPrintRecord()), c.lastPage, false), noErr);
    process_.cancelRequested = 0;
    BeginPages(300);
    EXPECT_TRUE(PrintDetail()) << "taller than a page";
    EXPECT_EQ(PrintRunCancelled(), !c.bottomPrinted);
    const std::string text = EndPages();
    EXPECT_EQ(Pages(text), c.pages) << text;
    EXPECT_EQ(PageOf(text, "Topline"), 1);
    EXPECT_EQ(PageOf(text, "424242"), c.bottomPrinted ? 2 : 0);
  }
}

// A language error of the detail's form method, measuring it (event 1) or
// printing it (event 23), cancels the run before anything is drawn.
TEST_F(RecordDetailPrintingTest, ALanguageErrorInTheDetailsMethodCancels) {
  for (SInt32 event : {1, 23}) {
    SCOPED_TRACE(event);
    MakeContext({Obj{"notes", 10, 20, 26, 220, forms::kFieldObject}}, 40);
    NotesField("notes");
    SetNotes(Words(3));
    const SInt16 method = language::test::StorePackMethod(
        {"If (FORM EVENT=" + std::to_string(event) + ")", "$0:=1+\"a\"", "End if"});
    context_->formMethod =
        language::LoadMethodResource(method, &context_->formMethodLines, nullptr);
    ASSERT_NE(context_->formMethod, nullptr);
    context_->formMethodId = method;
    forms::FormRecord::eventMask1::Set(context_->form, UInt32(1) << 23);
    BeginPages(700);
    (void)PrintDetail();
    EXPECT_TRUE(PrintRunCancelled());
    EXPECT_EQ(PrintRunPosition(), 0) << "nothing printed";
    shell::LanguageErrorCode() = 0;
    EXPECT_EQ(PageOf(EndPages(), "w01"), 0);
    process_.cancelRequested = 0;
  }
}

// A form without objects cannot be measured: the run is cancelled.
TEST_F(RecordDetailPrintingTest, AFormWithoutObjectsCancelsTheRun) {
  MakeContext({}, 40);
  BeginPages(700);
  (void)PrintDetail();
  EXPECT_TRUE(PrintRunCancelled());
  (void)EndPages();
}

// The expanding objects of a detail: hidden objects and those above the
// detail's top are left out; the closing entry holds the lowest bottom.
TEST_F(RecordDetailPrintingTest, TheExpandingObjectsAreTheDetailsGrowingOnes) {
  MakeContext({Obj{"above", 0, 20, 8, 220, forms::kFieldObject},
               Obj{"notes", 20, 20, 40, 220, forms::kFieldObject},
               Obj{"hidden", 50, 20, 60, 220, forms::kFieldObject},
               Obj{"name", 70, 20, 80, 220, forms::kFieldObject},
               Obj{"box", 90, 20, 120, 220, forms::kRectObject}},
              130);
  for (const char* name : {"above", "notes", "hidden"}) NotesField(name);
  Str255 p = "\x06hidden";
  Handle hidden = forms::FindObjectByName(context_->form, p);
  FormObjectRecord::flags::Set(hidden, FormObjectRecord::kHiddenFlag);
  Str255 n = "\x04name";
  FieldObjectRecord::fieldNumber::Set(forms::FindObjectByName(context_->form, n), 1);  // alpha
  ExpandingObjectList list;
  CollectExpandingObjects(context_.get(), 10, &list);
  ASSERT_EQ(list.Count(), 2);
  EXPECT_EQ(list.tops[0], 10);
  EXPECT_EQ(list.bottoms[0], 30);
  EXPECT_EQ(forms::test::NameOf(list.objects[0]), "notes");
  EXPECT_EQ(list.objects[1], nullptr);
  EXPECT_EQ(list.tops[1], 110) << "the lowest bottom, from the detail's top";
}

// Plug-in areas that grow: served by the C test plug-in Walk, whose area
// routine %Recorder logs every event ("<what> m<message> ...") and answers
// as scripted.
class GrowingAreaPrintingTest : public RecordDetailPrintingTest {
 protected:
  void SetUp() override {
    RecordDetailPrintingTest::SetUp();
    if (HasFatalFailure()) return;
    library_ = platform::LoadCodeLibrary(
        platform::BundleExecutablePath(std::string(Q7_TEST_PLUGIN_FOLDER) + "/WalkPlugin.bundle"));
    ASSERT_NE(library_, nullptr);
    plugins::PluginRegistration registration;
    registration.name = reinterpret_cast<const unsigned char*>("\x04Walk");
    registration.pluginId = 15200;
    registration.connection = library_;
    registration.entry = reinterpret_cast<plugins::PluginEntryPoint>(
        platform::FindCodeSymbol(library_, "QsevenPack", true));
    plugin_ = plugins::RegisterPlugin(registration);
    plugins::RegisterPluginCommand(15200, plugin_, 12,
                                   reinterpret_cast<const UInt8*>("\x09%Recorder"));
    plugins::RegisterPluginCommand(15200, plugin_, 14,
                                   reinterpret_cast<const UInt8*>("\x19"
                                                                  "AnswerAreaEvent(&L;&L;&L)"));
    Answer(-1, 0, 0);
  }
  void TearDown() override {
    if (library_ != nullptr) Answer(-1, 0, 0);
    RecordDetailPrintingTest::TearDown();
    plugins::ClearPluginTables();
    ExternalAreaEvent = EventRecord{};
  }
  // %Recorder answers events of `code` so from now on (-1: forgets all).
  void Answer(SInt32 code, SInt32 message, SInt32 modifiers) {
    void* parameters[3] = {&code, &message, &modifiers};
    uintptr_t result = 0;
    ASSERT_TRUE(plugins::CallPluginRoutine(plugin_, 14, parameters, &result, false));
  }
  // The codes of the events the area received, in order.
  std::string Codes() {
    std::istringstream in(
        static_cast<const char*>(platform::FindCodeSymbol(library_, "WalkAreaLog", false)));
    std::string row, out;
    while (std::getline(in, row)) {
      unsigned what = 0;
      if (std::sscanf(row.c_str(), "%u", &what) == 1 && what != 0)
        out += (out.empty() ? "" : " ") + std::to_string(what);
    }
    return out;
  }
  // The area "vArea" of %Recorder at (20, 20)-(40, 220) of a detail
  // [0, 60).
  Handle MakeArea() {
    MakeContext({Obj{"vArea", 20, 20, 40, 220, forms::kVariableObject, 11}}, 60);
    Str255 name = "\x05vArea";
    Handle area = forms::FindObjectByName(context_->form, name);
    forms::VariableObjectRecord::variableName::Set(area, name);
    Str255 routine = "\x09%Recorder";
    forms::VariableObjectRecord::format::Set(area, routine);
    return area;
  }

  void* library_ = nullptr;
  SInt16 plugin_ = 0;
};

// The area that answers 104 to event 27 grows: its answer to event 28 is
// its height, drawn through event 29 in the rectangle the program sets; an
// answer of 0 draws nothing and takes no room.
TEST_F(GrowingAreaPrintingTest, AGrowingAreaTakesTheHeightItAnswers) {
  struct Case {
    const char* what;
    SInt32 height;
    const char* codes;
  };
  const Case cases[] = {
      {"40 points", 40, "16 27 28 28 29 17"},
      {"nothing to show", 0, "16 27 28 28 17"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Handle area = MakeArea();
    Answer(-1, 0, 0);
    Answer(27, 104, -1);
    Answer(28, c.height, -1);
    forms::ExternalAreaRect = Rect{0, 0, 0, 0};
    BeginPages(700);
    (void)PrintDetail();
    EXPECT_EQ(Codes(), c.codes);
    // 20 above the area, its height, 20 below its frame.
    EXPECT_EQ(PrintRunPosition(), 20 + c.height + 20);
    if (c.height > 0) {
      const Rect page = PrintRunPage();
      EXPECT_EQ(forms::ExternalAreaRect.top, page.top + 20);
      EXPECT_EQ(forms::ExternalAreaRect.bottom, page.top + 20 + c.height);
      EXPECT_EQ(forms::ExternalAreaRect.left, page.left + 20);
    }
    EXPECT_EQ(forms::AreaInitState(area), 0) << "ended after the detail";
    (void)EndPages();
  }
}

}  // namespace
}  // namespace reports
