// Scrollable areas in a data-entry window over the engine and real methods:
// each area's object method appends the form event it sees to the
// interprocess variable vLog; clicks go through the window's handler with
// the simulated mouse, and the arrays are process variables the tests fill.
#include "forms/entry/ui/VFormObject_Array.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "forms/entry/FormWindowEvents.h"
#include "forms/entry/HListTestSupport.h"
#include "forms/entry/ui/FormWindowTestSupport.h"
#include "forms/entry/ui/InputFormContext.h"
#include "forms/runtime/FormRecords.h"
#include "forms/runtime/ui/FormObjectFactory.h"
#include "forms/runtime/ui/FormTestSupport.h"
#include "framework/core/VUniString.h"
#include "framework/ui/WindowRects.h"
#include "language/core/LangArrays.h"
#include "language/core/LanguageTestSupport.h"
#include "platform/Events.h"
#include "platform/draw/Fonts.h"
#include "platform/draw/GoldenImages.h"
#include "platform/draw/TextMetrics.h"
#include "platform/ui/Controls.h"
#include "platform/ui/Windows.h"
#include "shell/ui/WindowUpdates.h"

// Its own namespace: the test programs are built in batches of files.
namespace forms::array_object_test {
namespace {

using test::BuildForm;
using test::Obj;

constexpr UInt32 Bit(int n) { return UInt32(1) << (n % 32); }
constexpr UInt32 kClickMask = Bit(4) | Bit(13);
constexpr SInt16 kRow = 12;

LangValue Longints(SInt32 count, SInt32 selected = 0) {
  LangValue v;
  NewLongintArrayValue(&v);
  for (SInt32 i = 1; i <= count; ++i) EXPECT_TRUE(AppendArrayNumber(&v, i * 10));
  v.array.current = SInt16(selected);
  return v;
}

// One area as a test lays it out: its variable, rectangle and whether it
// owns the group's bar; `next` names the following area of its group.
struct Area {
  std::string name;
  SInt16 top, left, bottom, right;
  bool bar = true;
  std::string next;
};

class ScrollableAreaTest : public test::EngineFormWindowFixture {
 protected:
  void SetUp() override {
    EngineFormWindowFixture::SetUp();
    if (HasFatalFailure()) return;
    FormObjectFactory().makers[size_t(FormObjectClass::kArray)] = MakeArrayObject;
    platform::sim::ResetInputState();
    platform::sim::RegisterTestFont();
  }
  void TearDown() override {
    // The next cases find the fonts as the program starts them.
    platform::sim::ResetFonts();
    EngineFormWindowFixture::TearDown();
  }

  // The areas on page 1 of a form on People, shown in a 200 x 100 window,
  // opened through event 16; rows of 12 pixels in the test font.
  saisierec* Open(const std::vector<Area>& areas, SInt16 rowHeight = kRow) {
    auto* context = new saisierec(Structure());
    contexts.push_back(context);
    const SInt16 method =
        language::test::StorePackMethod({"<>vLog:=<>vLog+VALUE AS TEXT(FORM EVENT)+\";\""});
    std::vector<Obj> page;
    for (const Area& a : areas)
      page.push_back(
          Obj{a.name, a.top, a.left, a.bottom, a.right, kVariableObject, 6, method, kClickMask});
    Handle form = BuildForm({{}, page});
    for (const Area& a : areas) {
      Handle r = Record(form, a.name);
      Str255 name;
      FormObjectRecord::name::Get(r, name);
      VariableObjectRecord::variableName::Set(r, name);
      VariableObjectRecord::groupFirst::Set(r, a.bar ? 1 : 0);
      VariableObjectRecord::groupLineHeight::Set(r, rowHeight);
      VariableObjectRecord::fontNumber::Set(r, kTestFontFamily);
      VariableObjectRecord::fontSize::Set(r, 9);
      VariableObjectRecord::foreColor::Set(r, 0x000000);
      VariableObjectRecord::backColor::Set(r, 0xFFFFFF);
      if (!a.next.empty()) VariableObjectRecord::groupNext::Set(r, Record(form, a.next));
    }
    context->BuildFormObjects(form);
    context->form = form;
    context->SetCurrentPage(1);
    ShowFormWindow(context, false, false, 200, 100);
    Send(context, kFormEventOpenForm);
    EXPECT_EQ(context->live, 1);
    ClearLogVariable();
    return context;
  }
  static Handle Record(Handle form, const std::string& name) {
    Str255 p;
    testing::ToPascal(name, p);
    return FindObjectByName(form, p);
  }
  static VFormObject_Array* AreaOf(saisierec* context, const std::string& name) {
    return dynamic_cast<VFormObject_Array*>(VFormObject::OfRecord(Record(context->form, name)));
  }
  SInt32 Selected(const std::string& name) { return Get(name).array.current; }
  // The array's selected element set as a method sets it (the form's
  // opening resets it in a form that is no dialog).
  void Select(const std::string& name, SInt32 element) {
    LangValue v = Get(name);
    v.array.current = SInt16(element);
    Put(name, v);
  }
  // A click at a window point, held and released at once.
  void Click(saisierec* context, Point at, UInt32 ticks = 100) {
    clock.AdvanceTicks(ticks);
    const Rect content = Content(context);
    const Point global{SInt16(content.top + at.v), SInt16(content.left + at.h)};
    platform::sim::QueueMousePath({{global, true, 1}, {global, true, 1}, {global, false, 1}});
    Send(context, mouseDown, 0, 0, global);
  }
  // The middle of row n (1 the top row) of an area at (top, left).
  static Point RowPoint(const Area& a, SInt32 row) {
    return Point{SInt16(a.top + (row - 1) * kRow + kRow / 2), SInt16(a.left + 10)};
  }
  void Refresh(saisierec* context) { context->UpdateObjects(); }
};

const Area kNames{"aNames", 10, 10, 70, 90, true, ""};  // 5 rows of 12
const Area kLinkedNames{"aNames", 10, 10, 70, 90, true, "aNumbers"};
const Area kNumbers{"aNumbers", 10, 90, 70, 150, false, ""};

// An array shorter than the area: no scroll, and a click below its last
// element selects none and still raises the click.
TEST_F(ScrollableAreaTest, AShortArrayDoesNotScrollAndAClickBelowItSelectsNone) {
  Put("aNames", Longints(3, 1));
  saisierec* context = Open({kNames});
  VFormObject_Array* area = AreaOf(context, "aNames");
  ASSERT_NE(area, nullptr);
  ControlRef bar = area->GetScrollBar();
  ASSERT_NE(bar, nullptr);
  EXPECT_EQ(GetControlMaximum(bar), 0);
  EXPECT_EQ(GetControlViewSize(bar), 5);
  Rect bounds;
  GetControlBounds(bar, &bounds);
  EXPECT_EQ(bounds.right, 90);
  EXPECT_EQ(bounds.right - bounds.left, GetScrollBarWidth());

  // A second click at once on the selected row is a double click (13);
  // one that changes the selection counts as a single click.
  struct Step {
    SInt32 row;
    UInt32 ticks;
    SInt32 selected;
    const char* log;
  };
  const Step steps[] = {
      {2, 100, 2, "4;"}, {2, 1, 2, "13;"}, {4, 100, 0, "4;"}, {3, 100, 3, "4;"}, {1, 1, 1, "4;"}};
  for (const Step& s : steps) {
    SCOPED_TRACE(s.row);
    ClearLogVariable();
    Click(context, RowPoint(kNames, s.row), s.ticks);
    EXPECT_EQ(Selected("aNames"), s.selected);
    EXPECT_EQ(Log(), s.log);
  }
}

// Linked areas share the clicked element; a row beyond the shorter array
// selects none in it and in every area after it, while an area before it
// takes the row.
TEST_F(ScrollableAreaTest, LinkedAreasShareTheClickedElement) {
  struct Case {
    const char* what;
    SInt32 namesCount, numbersCount;
    bool clickNumbers;
    SInt32 row;
    SInt32 names, numbers;
  };
  const Case cases[] = {
      {"row 2 in the head", 10, 10, false, 2, 2, 2},
      {"row 2 in the other", 10, 10, true, 2, 2, 2},
      {"short array first", 2, 10, false, 5, 0, 0},
      {"short array first, clicked in the long one", 2, 10, true, 5, 0, 0},
      {"short array second", 10, 2, false, 5, 5, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Put("aNames", Longints(c.namesCount, 1));
    Put("aNumbers", Longints(c.numbersCount, 1));
    saisierec* context = Open({kLinkedNames, kNumbers});
    ASSERT_EQ(AreaOf(context, "aNumbers")->GetGroupHead(), AreaOf(context, "aNames"));
    EXPECT_EQ(AreaOf(context, "aNumbers")->GetScrollBar(), nullptr) << "only the head has a bar";
    Click(context, RowPoint(c.clickNumbers ? kNumbers : kNames, c.row));
    EXPECT_EQ(Selected("aNames"), c.names);
    EXPECT_EQ(Selected("aNumbers"), c.numbers);
    EXPECT_EQ(Log(), "4;");
    Send(context, kFormEventCloseForm);
  }
}

// Scrolling the head by its bar or by the wheel over either area scrolls
// the whole group; the bar stops at its ends.
TEST_F(ScrollableAreaTest, TheGroupScrollsTogether) {
  Put("aNames", Longints(12));
  Put("aNumbers", Longints(12));
  saisierec* context = Open({kLinkedNames, kNumbers});
  VFormObject_Array* names = AreaOf(context, "aNames");
  VFormObject_Array* numbers = AreaOf(context, "aNumbers");
  ControlRef bar = names->GetScrollBar();
  ASSERT_NE(bar, nullptr);
  ASSERT_EQ(GetControlMaximum(bar), 7);

  struct Step {
    const char* what;
    ControlPartCode part;   // 0: the wheel
    VFormObject_Array* at;  // the wheel's area
    SInt16 wheel;
    SInt32 first;
  };
  const Step steps[] = {
      {"page down", kControlPageDownPart, nullptr, 0, 5},
      {"page down to the end", kControlPageDownPart, nullptr, 0, 7},
      {"down arrow at the end", kControlDownButtonPart, nullptr, 0, 7},
      {"wheel up over the other area", 0, numbers, 3, 4},
      {"wheel up past the top", 0, names, 9, 0},
      {"up arrow at the top", kControlUpButtonPart, nullptr, 0, 0},
      {"down arrow", kControlDownButtonPart, nullptr, 0, 1},
      {"wheel down past the end", 0, numbers, -20, 7},
      {"page up", kControlPageUpPart, nullptr, 0, 2},
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(s.what);
    if (s.part != 0) {
      names->ScrollBarAction(s.part);
    } else {
      EventRecord wheel{};
      wheel.what = kWheelEventKind;
      wheel.message = UInt32(SInt32(s.wheel));
      s.at->DispatchWheel(wheel);
    }
    EXPECT_EQ(GetControlValue(bar), s.first);
    EXPECT_EQ(names->GetFirstVisibleRow(), s.first);
    EXPECT_EQ(numbers->GetFirstVisibleRow(), s.first);
  }

  // A click on the bar's down arrow is the bar's: it scrolls (a row at the
  // press and a row a poll while held) and selects nothing.
  ClearLogVariable();
  Rect bounds;
  GetControlBounds(bar, &bounds);
  Click(context, Point{SInt16(bounds.bottom - 4), SInt16((bounds.left + bounds.right) / 2)});
  EXPECT_GT(names->GetFirstVisibleRow(), 2);
  EXPECT_EQ(numbers->GetFirstVisibleRow(), names->GetFirstVisibleRow());
  EXPECT_EQ(GetControlValue(bar), names->GetFirstVisibleRow());
  EXPECT_EQ(Log(), "");
  EXPECT_EQ(Selected("aNames"), 0);
}

// A selection the method moved out of view is scrolled into view at the
// next refresh (element 20 of 30 becomes the last row of 5), and the linked
// area follows; moved back above the view, it becomes the first row.
TEST_F(ScrollableAreaTest, TheRefreshScrollsTheSelectionIntoView) {
  Put("aNames", Longints(30));
  Put("aNumbers", Longints(30));
  saisierec* context = Open({kLinkedNames, kNumbers});
  VFormObject_Array* names = AreaOf(context, "aNames");
  VFormObject_Array* numbers = AreaOf(context, "aNumbers");
  Refresh(context);
  ASSERT_EQ(names->GetFirstVisibleRow(), 0);

  struct Step {
    SInt32 selected, first;
  };
  for (const Step& s : {Step{20, 15}, Step{18, 15}, Step{3, 2}}) {
    SCOPED_TRACE(s.selected);
    Put("aNames", Longints(30, s.selected));
    Refresh(context);
    EXPECT_EQ(names->GetFirstVisibleRow(), s.first);
    EXPECT_EQ(GetControlValue(names->GetScrollBar()), s.first);
    EXPECT_EQ(numbers->GetFirstVisibleRow(), s.first);
    EXPECT_EQ(Selected("aNumbers"), s.selected) << "the linked array takes the selection";
  }
}

// RequestScroll: a row in view stays unless forced; the row becomes the
// first one; rows outside the array and a value that is no array do
// nothing; a negative row is the selected element.
TEST_F(ScrollableAreaTest, RequestScrollMovesTheRowToTheTop) {
  Put("aNames", Longints(20));
  saisierec* context = Open({kNames});
  Select("aNames", 9);
  VFormObject_Array* area = AreaOf(context, "aNames");
  struct Case {
    const char* what;
    SInt32 row;
    bool force;
    SInt32 first;
  };
  const Case cases[] = {
      {"a visible row", 3, false, 0},
      {"forced", 3, true, 2},
      {"the first row already", 3, true, 2},
      {"a row below the view", 12, false, 11},
      {"row 0", 0, true, 11},
      {"beyond the count", 21, true, 11},
      {"the selected element", -1, true, 8},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    area->RequestScroll(c.row, c.force);
    EXPECT_EQ(area->GetFirstVisibleRow(), c.first);
  }
  Put("aNames", language::test::MakeText("no array"));
  area->RequestScroll(1, true);
  EXPECT_EQ(area->GetFirstVisibleRow(), 8);
}

// A value that is no array shows an empty area, and a click on it still
// raises the click event.
TEST_F(ScrollableAreaTest, AValueThatIsNoArrayDrawsNothingAndStillTakesClicks) {
  Put("aNames", language::test::MakeLongint(7));
  saisierec* context = Open({kNames});
  VFormObject_Array* area = AreaOf(context, "aNames");
  EXPECT_EQ(area->GetElementCount(), 0);
  EXPECT_EQ(GetControlMaximum(area->GetScrollBar()), 0);
  Click(context, RowPoint(kNames, 1));
  EXPECT_EQ(Log(), "4;");
  EXPECT_EQ(Get("aNames").type, kLongintType);
  EXPECT_EQ(Get("aNames").longint, 7);
}

// The row height: the record's when set, else the font's line height,
// measured again after a change of size; the area never takes the focus.
TEST_F(ScrollableAreaTest, TheRowHeightComesFromTheRecordOrTheFont) {
  Put("aNames", Longints(3));
  saisierec* context = Open({kNames}, 0);
  VFormObject_Array* area = AreaOf(context, "aNames");
  FontInfo nine{}, eighteen{};
  platform::FontMetricsFor(kTestFontFamily, 9, 0, &nine);
  platform::FontMetricsFor(kTestFontFamily, 18, 0, &eighteen);
  EXPECT_EQ(area->GetRowHeight(), nine.ascent + nine.descent + nine.leading);
  area->SetFontSize(18);
  EXPECT_EQ(area->GetRowHeight(), eighteen.ascent + eighteen.descent + eighteen.leading);
  VariableObjectRecord::groupLineHeight::Set(area->GetObjectRecord(), 20);
  area->ApplyTextStyle();
  EXPECT_EQ(area->GetRowHeight(), 20);
  EXPECT_EQ(area->VisibleRowsRoundedUp(), 3) << "60 pixels: 2 whole rows and a part";
  EXPECT_EQ(area->VisibleRowsRoundedDown(), 3);
  VariableObjectRecord::groupLineHeight::Set(area->GetObjectRecord(), 25);
  area->ApplyTextStyle();
  EXPECT_EQ(area->VisibleRowsRoundedUp(), 3);
  EXPECT_EQ(area->VisibleRowsRoundedDown(), 2);
  EXPECT_FALSE(area->CanHaveFocus());
  EXPECT_FALSE(area->AcceptsFocus(1));
}

// A group chain from a damaged form that loops without a head, or names an
// area of another page, ends where it does: every walk finishes and a click
// selects in the areas reached.
TEST_F(ScrollableAreaTest, ALoopingChainEnds) {
  Put("aNames", Longints(5, 1));
  Put("aNumbers", Longints(5, 1));
  saisierec* context = Open({{"aNames", 10, 10, 70, 90, false, "aNumbers"},
                             {"aNumbers", 10, 90, 70, 150, false, "aNames"}});
  VFormObject_Array* names = AreaOf(context, "aNames");
  VFormObject_Array* head = names->GetGroupHead();
  EXPECT_TRUE(head == names || head == AreaOf(context, "aNumbers"));
  EXPECT_EQ(names->GetGroup().size(), 2u);
  Click(context, RowPoint(kNames, 3));
  EXPECT_EQ(Selected("aNames"), 3);
  EXPECT_EQ(Selected("aNumbers"), 3);
}

// A record loaded in a form that is not a dialog starts at the top with no
// selection.
TEST_F(ScrollableAreaTest, ANewRecordResetsTheSelectionAndTheScroll) {
  Put("aNames", Longints(20, 12));
  saisierec* context = Open({kNames});
  EXPECT_EQ(Selected("aNames"), 0) << "the form's opening loads a record";
  Select("aNames", 12);
  VFormObject_Array* area = AreaOf(context, "aNames");
  area->RequestScroll(10, true);
  ASSERT_EQ(area->GetFirstVisibleRow(), 9);
  ASSERT_EQ(Selected("aNames"), 12);
  area->CallResetForRecord(false);
  EXPECT_EQ(area->GetFirstVisibleRow(), 0);
  EXPECT_EQ(Selected("aNames"), 0);
}

// An element's text: a text shows its first line unless a display format
// is given, numbers (8-byte integers too) align right, a picture has no
// text.
TEST_F(ScrollableAreaTest, AnElementsTextByItsType) {
  Put("aNames", Longints(1));
  saisierec* context = Open({kNames});
  VFormObject_Array* area = AreaOf(context, "aNames");
  LangValue picture;
  picture.type = kPictureType;
  struct Case {
    const char* what;
    LangValue element;
    bool hasText;
    std::string text;
    bool right;
  };
  const Case cases[] = {
      {"two lines", language::test::MakeText("Two\rlines"), true, "Two", false},
      {"one line", language::test::MakeText("Grace"), true, "Grace", false},
      {"a longint", language::test::MakeLongint(-42), true, "-42", true},
      {"an 8-byte integer", language::test::MakeInt64(12345678901), true, "12345678901", true},
      {"a picture", picture, false, "", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    VStr<255> text;
    bool right = !c.right;
    EXPECT_EQ(area->GetElementText(c.element, text, &right), c.hasText);
    if (!c.hasText) continue;
    char bytes[256];
    text.ToCString(bytes, sizeof bytes, kCharSetMacRoman);
    EXPECT_EQ(std::string(bytes), c.text);
    EXPECT_EQ(right, c.right);
  }
  for (const Case& c : cases) {
    LangValue v = c.element;
    DisposeValue(&v);
  }
}

// The bar follows the object's right edge and height; switched off it goes
// and the area no longer heads a group, switched on it comes back with the
// range of the array.
TEST_F(ScrollableAreaTest, TheBarFollowsTheObjectAndTheScrollBarsSetting) {
  Put("aNames", Longints(12));
  saisierec* context = Open({kNames});
  VFormObject_Array* area = AreaOf(context, "aNames");
  ASSERT_TRUE(area->SetRect(Rect{20, 30, 80, 170}, false));
  ControlRef bar = area->GetScrollBar();
  ASSERT_NE(bar, nullptr);
  Rect bounds;
  GetControlBounds(bar, &bounds);
  EXPECT_EQ(bounds.right, 170);
  EXPECT_EQ(bounds.top, 20);
  EXPECT_EQ(bounds.bottom, 80);
  EXPECT_EQ(bounds.right - bounds.left, GetScrollBarWidth());
  EXPECT_TRUE(IsControlVisible(bar));

  area->SetScrollBars(false, false);
  EXPECT_EQ(area->GetScrollBar(), nullptr);
  EXPECT_FALSE(IsValidControlHandle(bar));
  EXPECT_EQ(VariableObjectRecord::groupFirst::Get(area->GetObjectRecord()), 0);
  area->SetScrollBars(false, true);
  ASSERT_NE(area->GetScrollBar(), nullptr);
  EXPECT_EQ(GetControlMaximum(area->GetScrollBar()), 7);
  EXPECT_EQ(VariableObjectRecord::groupFirst::Get(area->GetObjectRecord()), 1);
}

// A disabled area (its variable marked) ignores clicks on its rows: no
// selection, no event.
TEST_F(ScrollableAreaTest, ADisabledAreaIgnoresClicks) {
  Put("aNames", Longints(5));
  saisierec* context = Open({kNames});
  AreaOf(context, "aNames")->SetVariableFlag(1);
  Click(context, RowPoint(kNames, 2));
  EXPECT_EQ(Selected("aNames"), 0);
  EXPECT_EQ(Log(), "");
}

// With standard action 15 the selection follows the form's page, at most
// the count, when the area is attached and at its refresh.
TEST_F(ScrollableAreaTest, ThePageActionSelectsTheCurrentPage) {
  Put("aNames", Longints(1));
  saisierec* context = Open({kNames});
  VFormObject_Array* area = AreaOf(context, "aNames");
  VariableObjectRecord::standardAction::Set(area->GetObjectRecord(), 15);
  struct Case {
    SInt32 count, page, selected;
  };
  for (const Case& c : {Case{5, 1, 1}, Case{5, 3, 3}, Case{2, 4, 2}}) {
    SCOPED_TRACE(c.page);
    Put("aNames", Longints(c.count));
    context->currentPage = c.page;
    area->Attach(0);
    EXPECT_EQ(Selected("aNames"), c.selected);
    Select("aNames", 0);
    EXPECT_TRUE(area->RefreshContent(false));
    EXPECT_EQ(Selected("aNames"), c.selected);
  }
  context->currentPage = 1;
}

// Goldens: a text area with a two-line element (only its first line shows
// without a display format), its third row selected, linked to a longint
// area whose numbers align right, scrolled by one
// row; and an area whose value is no array, empty.
TEST_F(ScrollableAreaTest, GoldenRows) {
  Put("aNames", language::test::MakeTextArray(
                    {"Ada", "Two\rlines", "Grace", "Linus", "Barbara", "Ken", "Dennis"}));
  Put("aNumbers", Longints(7));
  Put("aNone", language::test::MakeText("plain"));
  saisierec* context = Open({kLinkedNames, kNumbers, {"aNone", 75, 10, 95, 150, true, ""}});
  Select("aNames", 3);
  Select("aNumbers", 3);
  AreaOf(context, "aNames")->RequestScroll(2, true);
  Rect port;
  GetWindowPortBounds(context->windowRef, &port);
  shell::AddWindowUpdateRect(context->windowRef, &port);
  ControlRef bar = AreaOf(context, "aNames")->GetScrollBar();
  ASSERT_NE(bar, nullptr);
  platform::sim::ClearControlDrawLog(bar);
  Send(context, updateEvt, WindowToMessage(context->windowRef));
  EXPECT_FALSE(platform::sim::ControlDrawLog(bar).empty()) << "the head draws its bar";
  EXPECT_TRUE(IsControlVisible(bar));
  platform::draw::test::ExpectPortMatchesGolden(
      GetWindowPort(context->windowRef), "scrollable-areas", "forms/entry/ui/testdata/golden");
}

}  // namespace
}  // namespace forms::array_object_test
