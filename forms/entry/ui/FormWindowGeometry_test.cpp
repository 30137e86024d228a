// Form window geometry on an input context over a hand-built form in a
// framework window: size limits, the size check after the window changed,
// page changes, lending the window (suspend, resume), custom button texts
// and the remembered window rectangles.
#include "forms/entry/ui/FormWindowGeometry.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/structure/TableStructure.h"
#include "forms/entry/ui/FormWindowEventHandler.h"
#include "forms/entry/ui/InputFormContext.h"
#include "forms/runtime/FormLayoutServices.h"
#include "forms/runtime/FormRecords.h"
#include "forms/runtime/FormSlotRegistry.h"
#include "forms/runtime/FormsRuntimeState.h"
#include "forms/runtime/ui/FormObjectFactory.h"
#include "forms/runtime/ui/FormTestSupport.h"
#include "forms/runtime/ui/VFormContext.h"
#include "forms/runtime/ui/VFormObject.h"
#include "forms/runtime/ui/VFormScroller.h"
#include "forms/runtime/ui/VPanesArray.h"
#include "framework/ui/WindowRects.h"
#include "framework/ui/views/ViewsTestFixture.h"
#include "platform/Memory.h"
#include "platform/draw/GoldenImages.h"
#include "platform/draw/QuickDraw.h"
#include "shell/ui/WindowList.h"
#include "shell/ui/WindowUpdates.h"

namespace forms {
namespace {

using test::BuildForm;
using test::Obj;

// Does nothing when called; the lending test only compares its address with the update procedure
// stored in the window's list entry.
void OtherUpdateProc(WindowRef, void*) {}

// Rectangles paint in a colour of their own by the first letter of their
// name, so a golden shows which object went where.
void PaintByName(Handle record) {
  Str255 name;
  FormObjectRecord::name::Get(record, name);
  // Byte 0 of the name is its length, so the first letter is read only when there is one; a
  // nameless record takes 0.
  const UInt8 c = name[0] != 0 ? name[1] : 0;
  // Each product is cut to 16 bits: 'f' (102) gives 102 * 949 = 96798, which becomes 31262 for
  // red. Objects whose names begin with the same letter share a colour, so names in a golden form
  // need different first letters.
  const RGBColor colour{UInt16(c * 0x3B5 & 0xFFFF), UInt16(c * 0x9E3 & 0xFFFF),
                        UInt16(c * 0x5F1 & 0xFFFF)};
  RGBForeColor(&colour);
  const Rect r = VFormObject::OfRecord(record)->GetOuterBounds(false);
  PaintRect(&r);
}
void OtherEventProc(EventRecord*, void*) {}

// Runs each case on one context, form and window made by Open. The context belongs to the fixture
// and is deleted in TearDown; the form and table are read through it.
class FormWindowGeometryTest : public views::test::ViewsTest {
 protected:
  void SetUp() override {
    ViewsTest::SetUp();
    ResetFormsRuntime();
    ResetFormObjectFactory();
    // The window list has to exist before Open, which registers its window there.
    shell::InitWindowList();
    FormLayoutServices().drawRectObject = PaintByName;
  }
  void TearDown() override {
    FormLayoutServices() = FormLayoutServicesTable{};
    // The context goes first, while the window list still exists, and before the slot count below,
    // which would otherwise still include its objects. A case that deleted its context itself must
    // leave null here.
    delete context;
    shell::DiscardAllWindowUpdateRecords();
    shell::DisposeWindowList();
    ResetFormObjectFactory();
    EXPECT_EQ(LiveFormSlotCount(), 0);
    ViewsTest::TearDown();
  }
  // A resizable form in a window of 200 x 100 whose area starts at the
  // window's corner and spans it.
  void Open(const std::vector<std::vector<Obj>>& pages, SInt32 page = 1) {
    // Overwrites the pointer without deleting an earlier context, so a case that opens several
    // forms deletes each one before the next call.
    context = new saisierec(&table);
    form = BuildForm(pages);
    FormRecord::resizable::Set(form, 1);
    FormRecord::widthProperty::Set(form, 0);
    FormRecord::heightProperty::Set(form, 0);
    context->BuildFormObjects(form);
    context->form = form;
    context->SetCurrentPage(page);
    auto* window = new VFormWindow(nullptr, VWindow::kDocument, false, false, true);
    window->ResizeTo(200, 100, false);
    context->SetFormWindow(window);
    context->windowRef = window->GetWindowRef();
    ASSERT_TRUE(shell::RegisterAppWindow(context->windowRef, 0, shell::kLayerDocument, nullptr, 0));
    // The area is set to the window's own size, so that a later size check sees only the change
    // the case makes: a resize to 260 then counts as 60.
    context->areaWidth = 200;
    context->areaHeight = 100;
    context->UpdateFormScrollLimits(true);
  }
  // Builds a Pascal string, the length in byte 0 and no terminator, so a name may have at most 255
  // characters.
  Handle R(const std::string& name) {
    Str255 p;
    p[0] = UInt8(name.size());
    std::copy(name.begin(), name.end(), p + 1);
    return FindObjectByName(form, p);
  }
  // The order is top, left, bottom, right, as in Obj, so index 1 is the left edge.
  std::vector<SInt16> RectOf(const std::string& name) {
    const Rect r = FormObjectRecord::GetRect(R(name));
    return {r.top, r.left, r.bottom, r.right};
  }
  saisierec* context = nullptr;
  Handle form = nullptr;
  TableStructure table;
};

TEST_F(FormWindowGeometryTest, SizeLimitsComeFromTheFormRecord) {
  // The object reaches 150 across, yet the first row below expects a minimum of 80: an object's
  // reach alone does not raise the minimum.
  Open({{}, {Obj{"a", 0, 0, 50, 150}}});
  context->hScrollBarMode = 2;  // the form never scrolls across
  context->vScrollBarMode = 2;
  // The two margins differ so that a mix-up of the directions would show. A width minimum of 0 is
  // raised to 4, and a fixed width is 4 + 200 = 204 at both ends.
  context->areaLeft = 4;
  context->areaTop = 6;
  struct {
    const char* what;
    UInt8 fixed;
    SInt16 minimum, maximum;
    SInt16 wantMinimum, wantMaximum;
  } cases[] = {
      {"resizable: the record's limits", 0, 80, 300, 80, 300},
      {"resizable: at least the margin", 0, 0, 300, 4, 300},
      {"a maximum below the minimum is the minimum", 0, 120, 50, 120, 120},
      {"fixed: the margin and the area", 1, 80, 300, 204, 204},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    FormRecord::fixedWidth::Set(form, c.fixed);
    FormRecord::minWidth::Set(form, c.minimum);
    FormRecord::maxWidth::Set(form, c.maximum);
    SInt16 minW = 0, maxW = 0, minH = 0, maxH = 0;
    GetFormWindowSizeLimits(context, &minW, &maxW, &minH, &maxH);
    EXPECT_EQ(minW, c.wantMinimum);
    EXPECT_EQ(maxW, c.wantMaximum);
    EXPECT_EQ(minH, 6) << "the height's margin";
    // The record's height limits are not set here, so only their order is checked.
    EXPECT_LE(minH, maxH);
  }
  // The language's setters write the same record.
  SetFormWidthFixed(context, true);
  // The last row left the width fixed. The setter's argument means resizable, so the call above
  // has to clear that flag before the limits written here can be reported with a true result.
  SetFormWidthLimits(context, 10, 20);
  SInt16 minimum = 0, maximum = 0;
  EXPECT_TRUE(GetFormHorizontalSizing(context, &minimum, &maximum));
  EXPECT_EQ(minimum, 10);
  EXPECT_EQ(maximum, 20);
  // A form that allows no scroll bars may take any width.
  FormRecord::resizable::Set(form, 0);
  EXPECT_TRUE(GetFormVerticalSizing(context, &minimum, &maximum));
  EXPECT_EQ(maximum, 32000);
}

TEST_F(FormWindowGeometryTest, AZeroSizedPageGivesLimitsWithoutAnEmptyRange) {
  Open({{}, {}});
  FormRecord::minWidth::Set(form, 50);
  FormRecord::maxWidth::Set(form, 0);
  FormRecord::minHeight::Set(form, 40);
  FormRecord::maxHeight::Set(form, 0);
  SInt16 minW = 0, maxW = 0, minH = 0, maxH = 0;
  GetFormWindowSizeLimits(context, &minW, &maxW, &minH, &maxH);
  // A maximum of 0 lies below the minimum and is raised to it, so both ends must be equal. The
  // scroll bar modes are left alone in this case, hence only lower bounds for the values
  // themselves.
  EXPECT_EQ(minW, maxW);
  EXPECT_EQ(minH, maxH);
  EXPECT_GE(minW, 50);
  EXPECT_GE(minH, 40);
}

// The window grows and the objects anchored right follow, only by what lies
// beyond the form's extent while the form scrolls across.
TEST_F(FormWindowGeometryTest, TheSizeCheckMovesObjectsOnlyPastTheFormsExtent) {
  struct {
    const char* what;
    SInt16 newWidth;
    SInt16 moverLeft;
  } cases[] = {
      // The content reaches 240, 40 beyond the old window of 200.
      {"growing by 10 inside the content moves nothing", 210, 200},
      {"growing by 60 moves by the 20 beyond it", 260, 220},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // The mover's right edge at 240 sets the form's extent, 40 beyond the window's 200. Of a
    // growth of 60 the first 40 only uncover content and the other 20 move the object, from 200 to
    // 220.
    Open({{}, {Obj{"fixed", 0, 0, 10, 50}, Obj{"mover", 20, 200, 30, 240}}});
    FormObjectRecord::resizeOptions::Set(R("mover"), kMovesHorizontally);
    context->hScrollBarMode = 2;
    context->vScrollBarMode = 2;
    context->UpdateFormScrollLimits(true);
    ASSERT_EQ(context->scrollWidth, 240);
    context->window->ResizeTo(c.newWidth, 100, false);
    // Forced, because a window opened by this fixture may not change on the screen now, as the
    // next test asserts; unforced, the area would stay 200 wide.
    CheckFormWindowSize(context, false, true);
    EXPECT_EQ(RectOf("mover")[1], c.moverLeft);
    EXPECT_EQ(RectOf("fixed"), (std::vector<SInt16>{0, 0, 10, 50}));
    EXPECT_EQ(context->areaWidth, c.newWidth);
    EXPECT_EQ(context->resizePending, 1) << "reported after the event";
    EXPECT_TRUE(shell::WindowHasPendingUpdate(context->windowRef));
    delete context;
    // TearDown deletes the context too, so the pointer is cleared after the last row.
    context = nullptr;
  }
}

// Unless forced, a window that may not change on the screen now (here its
// owner is no living process; shell/ui/WindowUpdates_test.cpp has the other
// reasons) keeps its old size until a later check.
TEST_F(FormWindowGeometryTest, AWindowThatMayNotChangeNowIsCheckedOnlyWhenForced) {
  Open({{}, {Obj{"a", 0, 0, 10, 50}}});
  context->window->ResizeTo(260, 100, false);
  ASSERT_FALSE(shell::MayUpdateWindowNow(context->windowRef));
  // Asking for an immediate report does not override the block: without force the area keeps its
  // old width, and the forced call below still finds the whole difference of 60.
  CheckFormWindowSize(context, true, false);
  EXPECT_EQ(context->areaWidth, 200);
  CheckFormWindowSize(context, false, true);
  EXPECT_EQ(context->areaWidth, 260);
  EXPECT_EQ(context->resizePending, 1);
  shell::WindowListEntry entry;
  ASSERT_TRUE(shell::GetWindowListEntryCopy(context->windowRef, &entry));
  EXPECT_EQ(entry.updateBlocks, 0) << "the entry's hold is released";
}

TEST_F(FormWindowGeometryTest, APageChangeShowsTheNewPageFromItsTop) {
  Open({{Obj{"shared", 0, 0, 10, 10}}, {Obj{"one", 0, 0, 300, 50}}, {Obj{"two", 0, 0, 20, 20}}});
  // Starts from a scroll offset and a nesting count other than 0, so that the zeros expected below
  // can only come from the page change.
  context->SetScrollV(80, false, false);
  context->eventNesting = 2;
  GotoFormPage(2, context);
  EXPECT_EQ(context->currentPage, 2);
  EXPECT_EQ(context->scrollV, 0);
  EXPECT_EQ(context->eventNesting, 0);
  EXPECT_EQ(context->menusDirty, 1);
  EXPECT_EQ(context->buttonsDirty, 1);
  // Page 1 reaches down to 300 and page 2 only to 20, so a height taken from the shown page alone
  // would fail here.
  EXPECT_EQ(context->scrollHeight, 300) << "the largest page still sizes the scroll";
  EXPECT_TRUE(shell::WindowHasPendingUpdate(context->windowRef));
}

TEST_F(FormWindowGeometryTest, ALentWindowGetsItsProceduresBackAndResumingTakesThemAgain) {
  Open({{}, {Obj{"a", 0, 0, 10, 50}}});
  WindowRef w = context->windowRef;
  // Resuming what was never suspended does nothing.
  shell::SetWindowUpdateProc(w, FormWindowUpdateProc, context, nullptr, nullptr);
  shell::SetWindowEventHandler(w, FormWindowEventProc, context);
  // The same pointer afterwards shows that the resume left the scroller alone instead of making
  // another.
  VFormScroller* before = context->scroller;
  ResumeFormWindowContext(context);
  EXPECT_EQ(context->scroller, before);
  EXPECT_EQ(context->suspended, 0);

  // Suspending puts back what these two fields hold. They differ from the procedures installed
  // above, so the entry shows whether the exchange took place.
  context->previousUpdateProc = OtherUpdateProc;
  context->previousEventProc = OtherEventProc;
  SuspendFormWindowContext(context);
  shell::WindowListEntry entry;
  ASSERT_TRUE(shell::GetWindowListEntryCopy(w, &entry));
  EXPECT_EQ(entry.updateProc, &OtherUpdateProc);
  EXPECT_EQ(entry.eventProc, &OtherEventProc);
  EXPECT_EQ(context->suspended, 1);
  EXPECT_EQ(context->scroller, nullptr);
  SuspendFormWindowContext(context);  // twice: nothing more
  EXPECT_EQ(context->suspended, 1);

  ResumeFormWindowContext(context);
  ASSERT_TRUE(shell::GetWindowListEntryCopy(w, &entry));
  EXPECT_EQ(entry.updateProc, &FormWindowUpdateProc);
  EXPECT_EQ(entry.eventProc, &FormWindowEventProc);
  EXPECT_EQ(entry.eventData, context);
  EXPECT_EQ(context->suspended, 0);
  ASSERT_NE(context->scroller, nullptr);
  // A count of 2 would let the scroller outlive its release at the next suspend.
  EXPECT_EQ(context->scroller->GetRefCount(), 1) << "the context holds the only reference";
}

TEST_F(FormWindowGeometryTest, ACustomOkTextWidensItsButtonAndMovesCancelLeft) {
  Open({{},
        {Obj{"bOK", 10, 100, 30, 150, kVariableObject, 2},
         Obj{"bCancel", 10, 20, 30, 90, kVariableObject, 2}}});
  Str255 ok = {7, 'P', 'r', 'o', 'c', 'e', 'e', 'd'};
  context->okButtonText = ok;
  GrafPtr saved = nullptr;
  GetPort(&saved);
  // Text is measured in the current port, so the window's port is made current for both the
  // measurement and the relabelling, and the former port is restored afterwards.
  SetPortWindowPort(context->windowRef);
  const SInt16 w = MeasureButtonTitle(R("bOK"), ok);
  ASSERT_GT(w + 30, 50) << "the title must not fit the button";
  RelabelDialogButtons(context);
  SetPort(saved);
  // The button needs the title's width plus 30, and had 50. With a title of 40 it grows by 20:
  // "bOK" then starts at 80 and still ends at 150, while "bCancel" keeps its width and goes from
  // 20..90 to 0..70.
  const SInt16 grown = SInt16(w + 30 - 50);
  EXPECT_EQ(RectOf("bOK"), (std::vector<SInt16>{10, SInt16(100 - grown), 30, 150}));
  EXPECT_EQ(RectOf("bCancel"),
            (std::vector<SInt16>{10, SInt16(20 - grown), 30, SInt16(90 - grown)}));
}

// The form drawn offscreen after a page change, and after the window grew:
// the object that moves with the right edge went along, the one that grows
// widened, the fixed one stayed.
TEST_F(FormWindowGeometryTest, AFormAsDrawnAfterAPageChangeAndAfterAResize) {
  Open({{Obj{"shared", 80, 4, 96, 40}},
        {Obj{"fixed", 10, 10, 30, 60}, Obj{"mover", 10, 150, 30, 190},
         Obj{"grower", 40, 10, 60, 190}},
        {Obj{"page two", 20, 60, 70, 140}}});
  FormObjectRecord::resizeOptions::Set(R("mover"), kMovesHorizontally);
  FormObjectRecord::resizeOptions::Set(R("grower"), kGrowsHorizontally);
  context->hScrollBarMode = 2;
  context->vScrollBarMode = 2;
  // Page 2 is drawn before any resize, so the first golden depends on the page change alone.
  GotoFormPage(2, context);
  GWorldPtr world = MakeWorld(240, 100);
  SetGWorld(world, nullptr);
  context->DrawForm(nullptr);
  platform::draw::test::ExpectPortMatchesGolden(world, "form-after-page-change",
                                                "forms/entry/ui/testdata/golden");
  GotoFormPage(1, context);
  context->window->ResizeTo(240, 100, false);
  CheckFormWindowSize(context, true, true);
  // The form's extent of 190 lies inside the old window of 200, so the full growth of 40 counts:
  // the mover goes from 150 to 190, and the grower's right edge from 190 to 230.
  EXPECT_EQ(RectOf("mover"), (std::vector<SInt16>{10, 190, 30, 230}));
  EXPECT_EQ(RectOf("grower"), (std::vector<SInt16>{40, 10, 60, 230}));
  GWorldPtr resized = MakeWorld(240, 100);
  SetGWorld(resized, nullptr);
  context->DrawForm(nullptr);
  platform::draw::test::ExpectPortMatchesGolden(resized, "form-after-resize",
                                                "forms/entry/ui/testdata/golden");
}

}  // namespace
}  // namespace forms
