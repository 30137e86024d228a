// The printing form context over the real engine: the table "People" of the
// form fixtures, forms stored as compact forms with their entries in the
// table's form list or built by hand, bands drawn into an offscreen world
// and printed through the program's print job into a PDF read back with
// poppler's pdftoppm.
#include "reports/printing/ui/VPrintingFormContext.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "engine/structure/PseudoResources.h"
#include "engine/structure/TableStructure.h"
#include "forms/entry/ui/FormWindowTestSupport.h"
#include "forms/layout/ui/DrawingTestSupport.h"
#include "forms/layout/ui/StaticObjectDrawing.h"
#include "forms/runtime/CompactFormBytesForTests.h"
#include "forms/runtime/FormRecords.h"
#include "forms/runtime/FormResources.h"
#include "forms/runtime/ui/FormTestSupport.h"
#include "framework/system/PrintRecords.h"
#include "framework/system/PrintedPagesForTests.h"
#include "language/commands/PrintingHooks.h"
#include "language/core/LanguagePackTestSupport.h"
#include "language/core/LanguageTestSupport.h"
#include "language/core/MethodResources.h"
#include "language/core/TableFormRefs.h"
#include "platform/CFString.h"
#include "platform/CommandOutputForTests.h"
#include "platform/Endian.h"
#include "platform/Files.h"
#include "platform/Memory.h"
#include "platform/TestTempFolder.h"
#include "platform/draw/QuickDraw.h"
#include "reports/printing/PrintJob.h"
#include "reports/printing/PrintSettings.h"
#include "reports/printing/ui/PrintFormCommand.h"
#include "reports/printing/ui/PrintingTestSupport.h"
#include "shell/ApplicationGlobals.h"
#include "shell/ErrorReporting.h"
#include "shell/TaskUser.h"

namespace reports {
namespace {

namespace FormObjectRecord = forms::FormObjectRecord;
namespace FormRecord = forms::FormRecord;
using forms::test::Obj;

constexpr SInt16 kListingFormId = 3101;
constexpr SInt16 kPlainFormId = 3102;

std::vector<shell::ErrorDialogRequest> gBandDialogs;

class PrintingFormContextTest : public forms::test::EngineFormWindowFixture {
 protected:
  void SetUp() override {
    EngineFormWindowFixture::SetUp();
    if (HasFatalFailure()) return;
    ResetPrintJob();
    process_.slot = 2;
    process_.processNumber = 2;
    process_.noPrintDialog = 1;
    // The printer's own edges, as every started process has them.
    for (SInt16& margin : process_.printMargins) margin = -1;
    gBandDialogs.clear();
    forms::InstallFormObjectDrawers();
  }
  void TearDown() override {
    if (PrintJob().printingProcess != 0) ClosePrintPicture();
    context_.reset();
    ReplaceJobPrintRecord(nullptr);
    ResetPrintJob();
    ResetPrintingSessionForTests();
    process_.cancelRequested = 0;
    process_.printingFormContext = nullptr;
    shell::ErrorReports().errorDialogsOn = 0;
    shell::CurrentErrorReportingServices().runErrorDialog = nullptr;
    platform::sim::ResetMemoryHooks();
    forms::RemoveFormObjectDrawers();
    language::commands::GetPrintingHooks() = language::commands::PrintingHooks{};
    if (!folder_.empty()) platform::test::RemoveTempFolder(folder_);
    EngineFormWindowFixture::TearDown();
  }

  // Stores a compact form of rectangles on page 1 under `id`, with an
  // entry of the table's form list holding its list markers (footer,
  // header, detail, break).
  void StoreForm(SInt16 id, const std::string& name, const std::vector<Rect>& rects,
                 const SInt16 listMarkers[4], SInt16 methodId = 0) {
    forms::test::Bytes bytes = forms::test::FormHead(1);
    for (const Rect& r : rects)
      bytes.Append(forms::test::ShapeItem(2, r.top, r.left, r.bottom, r.right));
    bytes.Step(0);
    Handle h = nullptr;
    ASSERT_EQ(PtrToHand(bytes.b.data(), &h, Size(bytes.b.size())), noErr);
    AddPseudoResource(h, forms::kFormResourceType, id);
    std::vector<UInt8>& list = Structure()->formList;
    if (list.size() < size_t(language::kFormListHeaderSize))
      list.assign(language::kFormListHeaderSize, 0);
    const SInt16 count = SInt16(platform::ReadBE16(list.data()));
    list.resize(size_t(language::kFormListHeaderSize + (count + 1) * language::kFormListEntrySize),
                0);
    platform::WriteBE16(list.data(), UInt16(count + 1));
    UInt8* e = list.data() + language::kFormListHeaderSize + count * language::kFormListEntrySize;
    e[0] = UInt8(name.size());
    std::memcpy(e + 1, name.data(), name.size());
    platform::WriteBE16(e + 32, UInt16(id));
    platform::WriteBE16(e + 40, UInt16(methodId));
    for (int i = 0; i < 4; ++i) platform::WriteBE16(e + 222 + 2 * i, UInt16(listMarkers[i]));
  }
  // A printing context on People with the stored form `id` loaded.
  void LoadStored(SInt16 id, const std::string& name) {
    context_ = std::make_unique<VPrintingFormContext>(Structure());
    language::TableFormRef ref;
    ref.formId = id;
    ref.name[0] = UInt8(name.size());
    std::memcpy(ref.name + 1, name.data(), name.size());
    ASSERT_TRUE(context_->LoadPrintForm(&ref));
  }
  // A printing context on People holding `objects` on page 1.
  void MakeContext(const std::vector<Obj>& objects) {
    context_ = std::make_unique<VPrintingFormContext>(Structure());
    Handle form = forms::test::BuildForm({{}, objects});
    context_->BuildFormObjects(form);
    context_->form = form;
    context_->SetCurrentPage(1);
  }
  // Makes the rectangle `name` a solid black box with a black frame.
  void Blacken(const char* name) {
    Handle r = Named(name);
    ASSERT_NE(r, nullptr) << name;
    const UInt8 black[8] = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
    forms::ShapeObjectRecord::penWidth::Set(r, 1);
    forms::ShapeObjectRecord::penHeight::Set(r, 1);
    forms::ShapeObjectRecord::filled::Set(r, 1);
    forms::ShapeObjectRecord::fillPattern::Set(r, black);
    forms::ShapeObjectRecord::borderPattern::Set(r, black);
    forms::ShapeObjectRecord::foreColor::Set(r, 0);
    forms::ShapeObjectRecord::backColor::Set(r, 0);
  }
  Handle Named(const char* name) {
    Str255 p;
    p[0] = UInt8(std::strlen(name));
    std::memcpy(p + 1, name, p[0]);
    return forms::FindObjectByName(context_->form, p);
  }
  // The tops of page 1's records, in list order.
  std::vector<SInt16> Tops() {
    std::vector<SInt16> tops;
    for (Handle r = context_->pageObjects; r != nullptr; r = FormObjectRecord::next::GetHandle(r))
      tops.push_back(FormObjectRecord::GetRect(r).top);
    return tops;
  }
  void CatchErrorDialogs() {
    shell::ErrorReports().errorDialogsOn = 1;
    shell::CurrentErrorReportingServices().runErrorDialog = [](const shell::ErrorDialogRequest& r) {
      gBandDialogs.push_back(r);
      return shell::ErrorDialogAnswer{};
    };
  }

  std::unique_ptr<VPrintingFormContext> context_;
  std::string folder_;
};

// The bands the markers cut, for forms with and without header levels and
// break markers, and a break level above the form's own.
TEST_F(PrintingFormContextTest, TheMarkersCutTheBands) {
  struct Band {
    SInt16 top, bottom;
  };
  struct Case {
    const char* what;
    SInt16 breaks, headerLevels;
    std::vector<std::pair<SInt16, SInt16>> slots;  // slot, position
    Band header, headerLevel1, headerLevel2, detail, break0, break1, break5, footer;
  };
  const Case cases[] = {
      {"no header levels and no break markers: the detail starts at the header, the footer "
       "at the detail",
       0,
       0,
       {{1, 20}, {2, 50}, {0, 80}},
       {0, 20},
       {0, 0},
       {0, 0},
       {20, 50},
       {50, 0},
       {50, 0},
       {50, 0},
       {50, 80}},
      {"two header levels and two break levels",
       2,
       2,
       {{1, 20}, {13, 30}, {14, 40}, {2, 60}, {3, 70}, {4, 80}, {0, 100}},
       {0, 20},
       {20, 30},
       {30, 40},
       {40, 60},
       {70, 80},
       {60, 70},
       {60, 70},
       {80, 100}},
      {"one break level: a higher level prints the top-most break band",
       1,
       0,
       {{1, 10}, {2, 40}, {3, 55}, {0, 90}},
       {0, 10},
       {0, 0},
       {0, 0},
       {10, 40},
       {40, 55},
       {40, 55},
       {40, 55},
       {55, 90}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    VPrintingFormContext context(Structure());
    context.SetMarkerCounts(c.breaks, c.headerLevels);
    for (const auto& [slot, position] : c.slots) context.SetMarker(slot, position);
    auto expect = [](const PrintBand& got, const Band& want, const char* band) {
      EXPECT_EQ(got.top, want.top) << band;
      EXPECT_EQ(got.bottom, want.bottom) << band;
    };
    expect(context.HeaderBand(), c.header, "header");
    expect(context.HeaderLevelBand(1), c.headerLevel1, "header level 1");
    expect(context.HeaderLevelBand(2), c.headerLevel2, "header level 2");
    expect(context.DetailBand(), c.detail, "detail");
    expect(context.BreakBand(0), c.break0, "break level 0");
    expect(context.BreakBand(1), c.break1, "break level 1");
    expect(context.BreakBand(5), c.break5, "break level 5");
    expect(context.FooterBand(), c.footer, "footer");
  }
}

TEST_F(PrintingFormContextTest, MarkersAndCountsStayInTheirRange) {
  VPrintingFormContext context(Structure());
  context.SetMarker(23, 99);
  context.SetMarker(-1, 99);
  EXPECT_EQ(context.Marker(23), 0);
  EXPECT_EQ(context.Marker(-1), 0);
  context.SetMarkerCounts(11, -3);
  EXPECT_EQ(context.BreakCount(), kMaxPrintMarkerLevels);
  EXPECT_EQ(context.HeaderLevelCount(), 0);
  EXPECT_EQ(context.HeaderLevelBand(1).Height(), 0) << "a level the form does not have";
}

// A stored form's list markers become the print markers; a break marker
// below the detail makes one break level, one on the detail none.
TEST_F(PrintingFormContextTest, AStoredFormTakesTheMarkersOfItsEntry) {
  const SInt16 listing[4] = {90, 20, 60, 75};  // footer, header, detail, break
  const SInt16 plain[4] = {90, 20, 60, 60};
  StoreForm(kListingFormId, "Listing", {Rect{5, 5, 15, 50}}, listing);
  StoreForm(kPlainFormId, "Plain", {Rect{5, 5, 15, 50}}, plain);
  struct Case {
    SInt16 id;
    const char* name;
    SInt16 breaks;
    SInt16 footerTop;
  };
  for (const Case& c :
       {Case{kListingFormId, "Listing", 1, 75}, Case{kPlainFormId, "Plain", 0, 60}}) {
    SCOPED_TRACE(c.name);
    ASSERT_NO_FATAL_FAILURE(LoadStored(c.id, c.name));
    EXPECT_EQ(context_->BreakCount(), c.breaks);
    EXPECT_EQ(context_->HeaderLevelCount(), 0);
    EXPECT_EQ(context_->HeaderBand().bottom, 20);
    EXPECT_EQ(context_->DetailBand().top, 20);
    EXPECT_EQ(context_->DetailBand().bottom, 60);
    EXPECT_EQ(context_->FooterBand().top, c.footerTop);
    EXPECT_EQ(context_->FooterBand().bottom, 90);
  }
  context_ = std::make_unique<VPrintingFormContext>(Structure());
  language::TableFormRef missing;
  missing.formId = 3999;
  EXPECT_FALSE(context_->LoadPrintForm(&missing)) << "a form that is not stored";
}

// Which objects a shift line moves, grows or leaves: the one whose top is on
// the line moves; the one whose bottom is on it is crossed and follows its
// shift bits; objects of the other pages move as well.
TEST_F(PrintingFormContextTest, AShiftMovesGrowsOrLeavesEachObject) {
  struct Case {
    const char* name;
    SInt16 top, bottom;
    UInt8 shift;
    SInt16 wantTop, wantBottom;
  };
  const Case cases[] = {
      {"topOnTheLine", 50, 60, 0, 65, 75},
      {"below", 70, 80, 0, 85, 95},
      {"bottomOnTheLine", 30, 50, 0, 30, 50},
      {"crossedMoving", 30, 55, kShiftMovesWithBelow, 45, 70},
      {"crossedGrowing", 30, 55, kShiftGrows, 30, 70},
      {"crossedBothBits", 30, 55, kShiftMovesWithBelow | kShiftGrows, 45, 70},
      {"above", 10, 49, kShiftMovesWithBelow | kShiftGrows, 10, 49},
  };
  std::vector<Obj> objects;
  for (const Case& c : cases) objects.push_back(Obj{c.name, c.top, 0, c.bottom, 40});
  context_ = std::make_unique<VPrintingFormContext>(Structure());
  Handle form = forms::test::BuildForm({{}, objects, {Obj{"secondPage", 100, 0, 120, 40}}});
  context_->BuildFormObjects(form);
  context_->form = form;
  context_->SetCurrentPage(1);
  for (const Case& c : cases) FormObjectRecord::resizeOptions::Set(Named(c.name), c.shift);

  context_->ShiftObjectsBelow(50, 15, false);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Rect r = FormObjectRecord::GetRect(Named(c.name));
    EXPECT_EQ(r.top, c.wantTop);
    EXPECT_EQ(r.bottom, c.wantBottom);
  }
  EXPECT_EQ(FormObjectRecord::GetRect(Named("secondPage")).top, 115);
  EXPECT_EQ(context_->ShiftCount(), 0) << "not remembered";
}

// A remembered shift is made again on the records of every reload, once:
// a second load of the same form does not shift its objects twice.
TEST_F(PrintingFormContextTest, RememberedShiftsSurviveAReloadOnce) {
  const SInt16 markers[4] = {90, 20, 60, 60};
  StoreForm(kListingFormId, "Listing", {Rect{10, 5, 20, 50}, Rect{40, 5, 50, 50}}, markers);
  ASSERT_NO_FATAL_FAILURE(LoadStored(kListingFormId, "Listing"));
  context_->ShiftObjectsBelow(30, 12, true);
  context_->ShiftObjectsBelow(52, 5, true);
  EXPECT_EQ(Tops(), (std::vector<SInt16>{10, 57}));
  ASSERT_EQ(context_->ShiftCount(), 2);
  SInt16 position = 0, delta = 0;
  context_->GetShift(1, &position, &delta);
  EXPECT_EQ(position, 52);
  EXPECT_EQ(delta, 5);

  ASSERT_TRUE(context_->ReloadForm(false));
  EXPECT_EQ(Tops(), (std::vector<SInt16>{10, 57})) << "the stored records shifted again";
  language::TableFormRef ref;
  ref.formId = kListingFormId;
  (void)context_->LoadForm(&ref, false);
  EXPECT_EQ(Tops(), (std::vector<SInt16>{10, 57})) << "a second load keeps the shifted records";
  EXPECT_EQ(context_->ShiftCount(), 2) << "reapplying remembers nothing anew";
}

// When the shift list cannot grow the objects still move, but the shift is
// not remembered and a reload loses it.
TEST_F(PrintingFormContextTest, AShiftListThatCannotGrowStillMovesTheObjects) {
  const SInt16 markers[4] = {90, 20, 60, 60};
  StoreForm(kListingFormId, "Listing", {Rect{40, 5, 50, 50}}, markers);
  ASSERT_NO_FATAL_FAILURE(LoadStored(kListingFormId, "Listing"));
  platform::sim::FailAllocationAfter(1);
  context_->ShiftObjectsBelow(30, 12, true);
  platform::sim::ResetMemoryHooks();
  EXPECT_EQ(Tops(), (std::vector<SInt16>{52}));
  EXPECT_EQ(context_->ShiftCount(), 0);
  ASSERT_TRUE(context_->ReloadForm(false));
  EXPECT_EQ(Tops(), (std::vector<SInt16>{40}));
}

TEST_F(PrintingFormContextTest, TheObjectPrintOptionsReadTheirRecords) {
  MakeContext({Obj{"field", 0, 0, 10, 10, forms::kFieldObject},
               Obj{"variable", 0, 0, 10, 10, forms::kVariableObject, 1},
               Obj{"area", 0, 0, 10, 10, forms::kVariableObject, 10},
               Obj{"subform", 0, 0, 10, 10, forms::kSubformObject}, Obj{"rect", 0, 0, 10, 10}});
  Handle field = Named("field");
  Handle variable = Named("variable");
  Handle area = Named("area");
  Handle subform = Named("subform");
  Handle rect = Named("rect");
  EXPECT_FALSE(HasFixedPrintFrame(field));
  forms::FieldObjectRecord::fieldOption74::Set(field, 255);
  EXPECT_TRUE(HasFixedPrintFrame(field));
  forms::VariableObjectRecord::varOption92::Set(variable, 1);
  EXPECT_TRUE(HasFixedPrintFrame(variable));
  EXPECT_FALSE(HasFixedPrintFrame(rect));
  EXPECT_FALSE(IsVariableHeightPluginArea(area));
  forms::VariableObjectRecord::varOption121::Set(area, 1);
  EXPECT_TRUE(IsVariableHeightPluginArea(area));
  forms::VariableObjectRecord::varOption121::Set(variable, 1);
  EXPECT_FALSE(IsVariableHeightPluginArea(variable)) << "not a plug-in area";
  forms::SubformObjectRecord::subformFlags::Set(subform, 0x60);
  forms::SubformObjectRecord::source::Set(subform, -3);
  EXPECT_TRUE(IsVariableFrameSubform(subform));
  EXPECT_TRUE(ShowsRelatedSelection(subform));
  EXPECT_EQ(SubformSource(subform), -3);
  forms::SubformObjectRecord::subformFlags::Set(subform, 0x20);
  EXPECT_FALSE(IsVariableFrameSubform(subform));
  EXPECT_EQ(SubformSource(rect), 0);
  FormObjectRecord::flags::Set(rect, FormObjectRecord::kHiddenFlag);
  EXPECT_TRUE(IsHiddenOnPaper(rect));
}

// A band draws the objects meeting it at the print offset, in the clip of
// the process's printArea; hidden objects and objects outside the band are
// not drawn, and the port's clip is the run's again afterwards.
TEST_F(PrintingFormContextTest, ABandDrawsItsVisibleObjectsAtTheOffset) {
  forms::test::CurrentTestWorld world;
  ASSERT_NO_FATAL_FAILURE(world.Make(200, 200));
  forms::test::FillPort(world.All(), 0xFFFFFF);
  MakeContext({Obj{"inBand", 10, 10, 30, 60}, Obj{"hidden", 10, 80, 30, 130},
               Obj{"belowBand", 45, 10, 60, 60}, Obj{"crossing", 35, 140, 50, 180}});
  for (const char* name : {"inBand", "hidden", "belowBand", "crossing"}) Blacken(name);
  FormObjectRecord::flags::Set(Named("hidden"), FormObjectRecord::kHiddenFlag);
  // The band [0, 40) of the form at port (20, 100).
  context_->SetPrintOffset(20, 100);
  process_.printArea = Rect{100, 20, 140, 200};
  RgnHandle clip = nullptr;
  DrawPrintArea(context_.get(), &clip);
  ASSERT_NE(clip, nullptr) << "the first band keeps the run's clip";

  auto inkIn = [](const Rect& r) {
    return r.bottom - r.top - 0 > 0
               ? (r.bottom - r.top) * (r.right - r.left) - forms::test::CountPixels(r, 0xFFFFFF)
               : 0;
  };
  EXPECT_GT(inkIn(Rect{110, 30, 130, 80}), 0) << "the object in the band, offset";
  EXPECT_EQ(inkIn(Rect{0, 0, 100, 200}), 0) << "nothing above the band";
  EXPECT_EQ(inkIn(Rect{110, 100, 130, 150}), 0) << "the hidden object";
  EXPECT_EQ(inkIn(Rect{140, 0, 200, 200}), 0) << "nothing below the band, crossing or not";
  EXPECT_GT(inkIn(Rect{135, 160, 140, 200}), 0) << "the crossing object's part in the band";
  RgnHandle now = NewRgn();
  GetClip(now);
  EXPECT_TRUE(EqualRgn(now, clip)) << "the run's clip is back";
  DisposeRgn(now);
  DisposePrintClip(&clip);
  EXPECT_EQ(clip, nullptr);
}

// The error test after a band: the job's error cancels the run and shows
// message 45 once; in the built-in preview there is no error to test.
TEST_F(PrintingFormContextTest, APrintErrorCancelsTheRunAndShowsOnce) {
  CatchErrorDialogs();
  RetainPrintSession();
  EXPECT_FALSE(CheckPrintBandError()) << "no error";
  SetPrintSessionError(-30875);
  EXPECT_TRUE(CheckPrintBandError());
  EXPECT_EQ(process_.cancelRequested, 1);
  EXPECT_TRUE(CheckPrintBandError());
  ASSERT_EQ(gBandDialogs.size(), 1u) << "shown once";
  EXPECT_NE(gBandDialogs[0].lines[2].find("30875"), std::string::npos) << gBandDialogs[0].lines[2];
  process_.cancelRequested = 0;
  process_.printPreview[shell::kPrintingInterfaceClassic] = 1;
  ASSERT_TRUE(InBuiltInPreview());
  EXPECT_FALSE(CheckPrintBandError()) << "pages recorded for the preview have no job error";
  EXPECT_EQ(process_.cancelRequested, 0);
  process_.printPreview[shell::kPrintingInterfaceClassic] = 0;
  SetPrintSessionError(noErr);
  ReleasePrintSession();
}

// Bands printed through the job into a PDF: each lands at the running
// position, the position moves down by the band's height, each event
// reaches the form method while the context is the active printing
// context, and the footer is drawn with the footer flag set.
TEST_F(PrintingFormContextTest, BandsPrintDownThePageWithTheirEvents) {
  folder_ = platform::test::MakeTempFolder("q7band.");
  ASSERT_FALSE(folder_.empty());
  const std::string pdf = folder_ + "/bands.pdf";
  // Header [0, 20) with a box, detail [20, 50) with a box, footer [50, 80).
  MakeContext({Obj{"headerBox", 2, 10, 18, 60}, Obj{"detailBox", 22, 10, 48, 60},
               Obj{"footerBox", 52, 10, 78, 60}});
  for (const char* name : {"headerBox", "detailBox", "footerBox"}) Blacken(name);
  context_->SetMarkerCounts(0, 0);
  context_->SetMarker(kPrintHeaderSlot, 20);
  context_->SetMarker(kPrintDetailSlot, 50);
  context_->SetMarker(kPrintFooterSlot, 80);
  language::test::PutVariable("vLog", language::test::MakeText(""), kInterprocessScope);
  const SInt16 method =
      language::test::StorePackMethod({"<>vLog:=<>vLog+VALUE AS TEXT(FORM EVENT)+\";\""});
  ASSERT_NE(method, 0);
  context_->formMethodId = method;
  context_->formMethod = language::LoadMethodResource(method, &context_->formMethodLines, nullptr);
  ASSERT_NE(context_->formMethod, nullptr);
  FormRecord::eventMask1::Set(context_->form,
                              (1u << kPrintHeaderEvent) | (1u << kPrintDetailEvent));

  ASSERT_EQ(MakeDefaultPrintRecord(), noErr);
  ASSERT_EQ(BeginPrintJob(), noErr);
  ASSERT_TRUE(test::SetPdfDestination(JobPrintRecord(), pdf));
  StartPrintPage();
  ASSERT_FALSE(PrintJob().pageClosed);
  Rect page;
  GetPrintablePageRectAtOrigin(JobPrintRecord(), &page);
  RgnHandle clip = nullptr;
  const PrintBand header = context_->HeaderBand();
  PrintFormBand(context_.get(), header.top, header.bottom, kPrintHeaderEvent, page, 0, 0, true,
                &clip);
  EXPECT_EQ(PrintJob().progressState, 20);
  EXPECT_EQ(process_.printArea.top, page.top);
  EXPECT_EQ(process_.printArea.bottom, page.top + 20);
  for (int i = 0; i < 2; ++i) {
    const PrintBand detail = context_->DetailBand();
    PrintFormBand(context_.get(), detail.top, detail.bottom, kPrintDetailEvent, page, 0, 0, true,
                  &clip);
  }
  EXPECT_EQ(PrintJob().progressState, 80);
  // The footer at the page's bottom, as the selection run places it.
  PrintJob().progressState = SInt16(page.bottom - page.top - 30);
  const PrintBand footer = context_->FooterBand();
  PrintFormBand(context_.get(), footer.top, footer.bottom, kPrintFooterEvent, page, 0, 0, true,
                &clip);
  EXPECT_EQ(PrintJob().progressState, page.bottom - page.top) << "clamped to the page's bottom";
  EXPECT_EQ(process_.printingFooter, 0) << "only around the footer's drawing";
  EXPECT_EQ(ActivePrintingFormContext(), nullptr) << "only while a band's event runs";
  DisposePrintClip(&clip);
  FinishPrintPage();
  EndPrintDocument();
  EndPrintJob();
  EXPECT_EQ(language::test::TextOf(language::test::GetVariable("vLog", kInterprocessScope)),
            "5;23;23;")
      << "the footer's event 7 is not in the form's mask";

  platform::RGBImage image;
  ASSERT_NO_FATAL_FAILURE(framework::test::ReadPdfPage(pdf, &image));
  int x = 0, y = 0;
  ASSERT_TRUE(framework::test::FindFirstDarkPixel(image, &x, &y));
  // The header box's top left ink is the form's (10, 2); the detail boxes
  // follow at 20 and 50 points below the header's top, each exactly where
  // its band began; the footer's box lies 30 points above the page's
  // bottom.
  const int formTop = y - 2;
  for (int top : {22, 52}) {
    SCOPED_TRACE(top);
    EXPECT_TRUE(framework::test::IsDarkOnPage(image, x + 20, formTop + top));
    EXPECT_FALSE(framework::test::IsDarkOnPage(image, x + 20, formTop + top - 1));
    EXPECT_TRUE(framework::test::IsDarkOnPage(image, x + 20, formTop + top + 25));
    EXPECT_FALSE(framework::test::IsDarkOnPage(image, x + 20, formTop + top + 26));
  }
  const int footerTop = formTop + (page.bottom - page.top - 30) + 2;
  EXPECT_TRUE(framework::test::IsDarkOnPage(image, x + 20, footerTop + 2));
  EXPECT_FALSE(framework::test::IsDarkOnPage(image, x + 20, footerTop - 3));
}

// ---- PRINT FORM and SET PRINT SETTINGS FROM FORM

language::commands::PrintFormRequest FormRequest(SInt16 table, const std::string& name) {
  language::commands::PrintFormRequest request;
  request.table = table;
  request.formName[0] = UInt8(name.size());
  std::memcpy(request.formName + 1, name.data(), name.size());
  return request;
}

// The band PRINT FORM prints for each way of naming it, on a form of three
// break levels and no header levels.
TEST_F(PrintingFormContextTest, PrintFormTakesTheBandItsArgumentsName) {
  VPrintingFormContext context(Structure());
  context.SetMarkerCounts(3, 0);
  // Header 10, detail 40, breaks 2, 1, 0 at 50, 60, 70, footer 90.
  for (const auto& [slot, position] :
       std::vector<std::pair<SInt16, SInt16>>{{1, 10}, {2, 40}, {3, 50}, {4, 60}, {5, 70}, {0, 90}})
    context.SetMarker(slot, position);
  struct Case {
    const char* what;
    SInt16 arguments;
    SInt32 code, start, end;
    SInt16 top, bottom;
  };
  const Case cases[] = {
      {"no band argument: the detail", 0, 0, 0, 0, 10, 40},
      {"code 0 without header levels: header to detail", 1, 0, 0, 0, 10, 40},
      {"code 300 of three break levels: break 1 to break 0", 1, 300, 0, 0, 60, 70},
      {"code 302: the top-most break", 1, 302, 0, 0, 40, 50},
      {"code 100: the footer", 1, 100, 0, 0, 70, 90},
      {"code 200: the header from the form's top", 1, 200, 0, 0, 0, 10},
      {"a code the form has no marker for", 1, 303, 0, 0, 0, 0},
      {"start and end", 2, 0, 12, 30, 12, 30},
      {"an end above 32000 counts as 0", 2, 0, 0, 40000, 0, 0},
      {"a start below the end: both 0", 2, 0, 50, 20, 0, 0},
      {"a negative start counts as 0", 2, 0, -5, 30, 0, 30},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    language::commands::PrintFormRequest request = FormRequest(table_, "Listing");
    request.bandArguments = c.arguments;
    request.markerCode = c.code;
    request.start = c.start;
    request.end = c.end;
    const PrintFormBandLimits band = PrintFormBandOf(request, context);
    EXPECT_EQ(band.top, c.top);
    EXPECT_EQ(band.bottom, c.bottom);
  }
}

// PRINT FORM claims the printer, opens the first page and prints its bands
// down the page; a band that does not fit goes to a new page, and one
// taller than a page prints once instead of breaking pages for ever.
TEST_F(PrintingFormContextTest, PrintFormPrintsItsBandsDownThePages) {
  folder_ = platform::test::MakeTempFolder("q7band.");
  ASSERT_FALSE(folder_.empty());
  const std::string pdf = folder_ + "/form.pdf";
  ASSERT_EQ(MakeDefaultPrintRecord(), noErr);
  ASSERT_TRUE(test::SetPdfDestination(JobPrintRecord(), pdf));
  const SInt16 markers[4] = {90, 20, 60, 60};  // footer, header, detail, break
  StoreForm(kListingFormId, "Listing", {Rect{25, 10, 55, 60}}, markers);

  SInt16 ok = 5;
  EXPECT_EQ(PrintFormFromLanguage(FormRequest(table_, "Missing"), &ok), 0);
  EXPECT_EQ(ok, 0);
  EXPECT_EQ(PrintJob().printingProcess, 0) << "an unknown form claims nothing";

  const language::commands::PrintFormRequest detail = FormRequest(table_, "Listing");
  EXPECT_EQ(PrintFormFromLanguage(detail, &ok), 40);
  EXPECT_EQ(ok, 1);
  EXPECT_NE(PrintJob().printingProcess, 0);
  EXPECT_EQ(PrintJob().progressState, 40);
  Rect page;
  GetPrintablePageRectAtOrigin(JobPrintRecord(), &page);
  const int perPage = (page.bottom - page.top) / 40;
  for (int i = 1; i < perPage; ++i) ASSERT_EQ(PrintFormFromLanguage(detail, &ok), 40);
  EXPECT_EQ(PrintJob().progressState, 40 * perPage);
  EXPECT_EQ(PrintFormFromLanguage(detail, &ok), 40) << "the first band of page 2";
  EXPECT_EQ(PrintJob().progressState, 40);

  language::commands::PrintFormRequest tall = detail;
  tall.bandArguments = 2;
  tall.start = 0;
  tall.end = 2000;
  EXPECT_EQ(PrintFormFromLanguage(tall, &ok), 2000) << "page 3, cut at its bottom";
  EXPECT_EQ(ok, 1);
  EXPECT_EQ(PrintFormFromLanguage(detail, &ok), 40) << "page 4";
  EXPECT_EQ(PrintJob().progressState, 40);
  FinishPrintPage();
  EndPrintDocument();
  EndPrintJob();
  const std::string info = platform::test::CommandOutput("pdfinfo '" + pdf + "'");
  EXPECT_NE(info.find("Pages:           4"), std::string::npos) << info;
  platform::RGBImage image;
  ASSERT_NO_FATAL_FAILURE(framework::test::ReadPdfPage(pdf, &image));
  int x = 0, y = 0;
  ASSERT_TRUE(framework::test::FindFirstDarkPixel(image, &x, &y));
  // The first band's box, 5 points below the band's top, then each band's
  // 40 points further down.
  for (int band = 1; band < 3; ++band) {
    SCOPED_TRACE(band);
    EXPECT_TRUE(framework::test::IsDarkOnPage(image, x + 10, y + 40 * band));
    EXPECT_FALSE(framework::test::IsDarkOnPage(image, x + 10, y + 40 * band - 2));
  }
}

// SET PRINT SETTINGS FROM FORM: a known form's stored settings (its 'PSQ7'
// settings when the structure has them, else its classic record) replace
// the job's record and mark the settings chosen; the printer claimed for
// that is free again. An unknown form changes nothing.
TEST_F(PrintingFormContextTest, PrintSettingsFromAFormReplaceTheJobsRecord) {
  ASSERT_EQ(MakeDefaultPrintRecord(), noErr);
  const SInt16 markers[4] = {90, 20, 60, 60};
  StoreForm(kListingFormId, "Listing", {Rect{25, 10, 55, 60}}, markers);
  StoreForm(kPlainFormId, "Plain", {Rect{25, 10, 55, 60}}, markers);
  // Both forms have a stored classic record (its first word set); only
  // "Listing" has 'PSQ7' settings.
  std::vector<UInt8>& list = Structure()->formList;
  for (int i = 0; i < 2; ++i)
    platform::WriteBE16(list.data() + language::kFormListHeaderSize +
                            i * language::kFormListEntrySize + kFormListEntryBlock,
                        1);
  Handle block = ExportPrintSettingsBlock(JobPrintRecord());
  ASSERT_NE(block, nullptr);
  AddPseudoResource(block, 'PSQ7', kListingFormId);

  const PrintRecord before = JobPrintRecord();
  SetPrintSettingsFromForm(table_, FormRequest(table_, "Missing").formName);
  EXPECT_EQ(JobPrintRecord(), before);
  EXPECT_EQ(process_.printSettingsChosen, 0);

  struct Case {
    const char* name;
    SInt16 resourceId;
  };
  for (const Case& c : {Case{"Listing", kListingFormId}, Case{"Plain", 0}}) {
    SCOPED_TRACE(c.name);
    process_.printSettingsChosen = 0;
    const PrintRecord old = JobPrintRecord();
    SetPrintSettingsFromForm(table_, FormRequest(table_, c.name).formName);
    EXPECT_NE(JobPrintRecord(), old) << "a new record took the old one's place";
    EXPECT_EQ(GetPrintRecordResourceId(JobPrintRecord()), c.resourceId);
    EXPECT_EQ(process_.printSettingsChosen, 1);
    EXPECT_EQ(PrintJob().printingProcess, 0) << "the printer claimed for the change is free";
  }
  process_.printSettingsChosen = 0;
}

// The form method of a band printed by marker runs while the form is the
// active printing form: it moves the detail's marker, and the band printed
// is the one the method left.
TEST_F(PrintingFormContextTest, PrintFormPrintsTheBandItsFormMethodLeft) {
  folder_ = platform::test::MakeTempFolder("q7band.");
  ASSERT_FALSE(folder_.empty());
  ASSERT_EQ(MakeDefaultPrintRecord(), noErr);
  ASSERT_TRUE(test::SetPdfDestination(JobPrintRecord(), folder_ + "/moved.pdf"));
  // What app/FormPrintingServices.cpp installs for the marker commands.
  language::commands::PrintingHooks& hooks = language::commands::GetPrintingHooks();
  hooks.printingFormMarkers = [](language::commands::PrintingFormMarkers* out) {
    const VPrintingFormContext* context = ActivePrintingFormContext();
    if (context == nullptr) return false;
    for (SInt16 slot = 0; slot < kPrintMarkerSlots; ++slot)
      out->positions[slot] = context->Marker(slot);
    out->breakLevels = context->BreakCount();
    out->headerLevels = context->HeaderLevelCount();
    return true;
  };
  hooks.setPrintingFormMarker = [](SInt16 slot, SInt16 position) {
    if (VPrintingFormContext* context = ActivePrintingFormContext())
      context->SetMarker(slot, position);
  };
  language::test::PutVariable("vSeen", language::test::MakeLongint(0), kInterprocessScope);
  const SInt16 method =
      language::test::StorePackMethod({"<>vSeen:=MARKER POSITION(0)", "SET MARKER POSITION(0;80)"});
  ASSERT_NE(method, 0);
  const SInt16 markers[4] = {90, 20, 60, 60};  // footer, header, detail, break
  StoreForm(kListingFormId, "Listing", {Rect{25, 10, 55, 60}}, markers, method);

  struct Case {
    const char* what;
    SInt16 arguments;
    SInt32 height;
  };
  for (const Case& c : {Case{"by the detail's marker", 1, 60}, Case{"by start and end", 2, 30}}) {
    SCOPED_TRACE(c.what);
    language::commands::PrintFormRequest request = FormRequest(table_, "Listing");
    request.bandArguments = c.arguments;
    request.markerCode = 0;
    request.start = 10;
    request.end = 40;
    SInt16 ok = 0;
    EXPECT_EQ(PrintFormFromLanguage(request, &ok), c.height);
    EXPECT_EQ(ok, 1);
    EXPECT_EQ(language::test::GetVariable("vSeen", kInterprocessScope).type == kLongintType
                  ? double(language::test::GetVariable("vSeen", kInterprocessScope).longint)
                  : language::test::GetVariable("vSeen", kInterprocessScope).real,
              60.0)
        << "the method ran with the form's markers";
    EXPECT_EQ(ActivePrintingFormContext(), nullptr);
  }
  FinishPrintPage();
  EndPrintDocument();
  EndPrintJob();
}
}  // namespace
}  // namespace reports
