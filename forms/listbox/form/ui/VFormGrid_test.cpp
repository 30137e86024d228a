// The list box form object over a displayed form (FormGridTestFixture.h):
// the view built from the record's settings, the items a reference
// designates and the settings that reach them, the queued operations, the
// drag options, and the view's events through the frame's pending events.
#include "forms/listbox/form/ui/VFormGrid.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "forms/listbox/VGridVarData.h"
#include "forms/listbox/form/ui/FormGridTestFixture.h"
#include "forms/listbox/form/ui/VFormGridView.h"
#include "forms/listbox/form/ui/VGridAsyncOperation.h"
#include "forms/listbox/form/ui/VGridColumnScriptRef.h"
#include "forms/listbox/form/ui/VGridItemIterator.h"
#include "forms/listbox/ui/VGridFont.h"
#include "forms/listbox/ui/VGridFormat.h"
#include "forms/runtime/FormLookServices.h"
#include "framework/ui/controls/cells/VCellScrolledView.h"
#include "framework/ui/views/VClic.h"
#include "framework/ui/views/VDragDropProperties.h"
#include "language/commands/FormObjectRefs.h"
#include "platform/draw/QuickDraw.h"
#include "platform/draw/Regions.h"

namespace forms::form_grid_test {
namespace {

using test::EventBit;
using test::FormGridTest;
using test::GridColumnSpec;

using forms::VFormGrid;
using language::commands::VFormObjectRef;

// A reference held for one test step.
class Ref {
 public:
  explicit Ref(VFormObjectRef* ref) : ref_(ref) {}
  ~Ref() {
    if (ref_ != nullptr) ref_->Release();
  }
  Ref(const Ref&) = delete;
  Ref& operator=(const Ref&) = delete;
  operator const VFormObjectRef*() const { return ref_; }

 private:
  VFormObjectRef* ref_;
};

struct P {
  explicit P(const std::string& text) {
    bytes[0] = UInt8(text.size());
    std::memcpy(bytes + 1, text.data(), text.size());
  }
  operator ConstStr255Param() const { return bytes; }
  Str255 bytes;
};

Ref ByName(const std::string& name) { return Ref(VFormObjectRef::FromObjectName(P(name))); }
Ref ByVariable(const std::string& name) {
  return Ref(VFormObjectRef::FromVariableName(P(name), false));
}

std::string Str(const VString& text) {
  char bytes[256];
  text.ToCString(bytes, sizeof bytes, kCharSetMacRoman);
  return bytes;
}
std::string Str(ConstStr255Param text) {
  return std::string(reinterpret_cast<const char*>(text + 1), text[0]);
}

// The designated items, "kind:index" each.
std::vector<std::string> Items(VFormGrid* grid, const VFormObjectRef* ref) {
  forms::VGridItemIterator items(grid, ref);
  std::vector<std::string> out;
  UInt8 kind;
  SInt32 index;
  while (items.Next(&kind, &index))
    out.push_back(std::to_string(kind) + ":" + std::to_string(index));
  return out;
}

// The columns: a text column, a number column with a method on clicks,
// header clicks and editing events, and a boolean column.
const std::vector<GridColumnSpec>& Columns() {
  static const std::vector<GridColumnSpec> columns = {
      {"colA", "aName", kGridStringColumn, "hdrA", "vHdrA", "", 0, 0},
      {"colB", "aCount", kGridNumberColumn, "hdrB", "vHdrB", "colB",
       EventBit(4) | EventBit(30) | EventBit(31), 0},
      {"colC", "aDone", kGridBooleanColumn, "hdrC", "", "", 0, 0},
  };
  return columns;
}

class VFormGridTest : public FormGridTest {
 protected:
  VFormGrid* OpenFilled(UInt32 mask1 = 0, UInt32 mask2 = 0) {
    Run({"TEXT ARRAY(aName;3)", "aName{1}:=\"Ann\"", "aName{2}:=\"Bob\"", "aName{3}:=\"Cy\"",
         "LONGINT ARRAY(aCount;3)", "BOOLEAN ARRAY(aDone;3)", "vHdrA:=0", "vHdrB:=0"});
    VFormGrid* grid = Open(Columns(), mask1, mask2);
    if (grid != nullptr) (void)grid->RefreshContent(false);
    return grid;
  }
};

TEST_F(VFormGridTest, TheViewIsBuiltFromTheSettingsWithAReferencePerColumnMethod) {
  VFormGrid* grid = OpenFilled();
  ASSERT_NE(grid, nullptr);
  VFormGridView* view = grid->GetView();
  ASSERT_NE(view, nullptr);
  EXPECT_TRUE(grid->IsViewBuilt());
  ASSERT_EQ(view->GetColumnCount(), 3);
  VStr<255> text;
  view->GetColumnName(2, text);
  EXPECT_EQ(Str(text), "colB");
  view->GetHeaderName(3, text);
  EXPECT_EQ(Str(text), "hdrC");
  // The form window holds the view at the object's place.
  EXPECT_NE(view->GetParent(), nullptr);
  EXPECT_EQ(view->GetLeft(), 30);
  EXPECT_EQ(view->GetTop(), 20);
  EXPECT_EQ(view->GetWidth(), 200);

  // Only the column with a method has a script reference, named after it,
  // whose Self is its array, and for the header events its header's
  // variable.
  ASSERT_EQ(grid->GetSubObjectRefs().size(), 1u);
  auto* column = dynamic_cast<forms::VGridColumnScriptRef*>(grid->GetSubObjectRefs()[0]);
  ASSERT_NE(column, nullptr);
  Str255 name;
  column->GetName(name);
  EXPECT_EQ(Str(name), "colB");
  PointerRecord array{}, header{}, self{};
  ASSERT_TRUE(view->GetColumnArrayPointer(2, &array));
  ASSERT_TRUE(view->GetHeaderVariablePointer(2, &header));
  for (SInt32 event : {4, 31}) {
    column->GetDataPointer(event, self);
    EXPECT_EQ(std::memcmp(self.bytes, array.bytes, sizeof self.bytes), 0) << event;
  }
  for (SInt32 event : {30, 42}) {
    column->GetDataPointer(event, self);
    EXPECT_EQ(std::memcmp(self.bytes, header.bytes, sizeof self.bytes), 0) << event;
  }

  // The arrays' three rows reach the view, and the list box variable
  // follows them.
  EXPECT_EQ(view->GetRowCount(), 3);
  EXPECT_EQ(view->GetSelectionSize(), 3);
}

TEST_F(VFormGridTest, ARecordWithoutSettingsShowsAnEmptyListBox) {
  VFormGrid* grid = Open({}, 0, 0, false);
  ASSERT_NE(grid, nullptr);
  ASSERT_NE(grid->GetView(), nullptr);
  EXPECT_EQ(grid->GetView()->GetColumnCount(), 0);
  EXPECT_TRUE(grid->GetSubObjectRefs().empty());
  EXPECT_FALSE(grid->RefreshContent(false));
}

TEST_F(VFormGridTest, AReferenceDesignatesTheListBoxItsColumnsOrItsHeaders) {
  VFormGrid* grid = OpenFilled();
  ASSERT_NE(grid, nullptr);
  struct Case {
    const char* what;
    bool byVariable;
    std::vector<std::string> items;
  };
  const Case cases[] = {
      {"lb", false, {"0:0"}},
      {"colB", false, {"1:2"}},
      {"hdrC", false, {"2:3"}},
      {"col@", false, {"1:1", "1:2", "1:3"}},
      {"@B", false, {"0:0", "1:2", "2:2"}},
      {"other", false, {}},
      {"lbSel", true, {"0:0"}},
      {"aCount", true, {"1:2"}},
      {"vHdrA", true, {"2:1"}},
      {"aOther", true, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Ref ref = c.byVariable ? ByVariable(c.what) : ByName(c.what);
    EXPECT_EQ(Items(grid, ref), c.items);
    EXPECT_EQ(grid->MatchesReference(ref), !c.items.empty());
    EXPECT_EQ(grid->DesignatesListBox(ref), !c.items.empty() && c.items[0] == "0:0");
  }
  EXPECT_TRUE(Items(grid, nullptr).empty());
  EXPECT_FALSE(grid->MatchesReference(nullptr));
}

TEST_F(VFormGridTest, FontsReachEveryItemTheReferenceDesignates) {
  VFormGrid* grid = OpenFilled();
  ASSERT_NE(grid, nullptr);
  VFormGridView* view = grid->GetView();
  struct Case {
    const char* reference;
    // Font size 20 expected on columns 1-3 and headers 1-3.
    bool columns[3];
    bool headers[3];
  };
  const Case cases[] = {
      {"lb", {true, true, true}, {true, true, true}},
      {"colB", {false, true, false}, {false, false, false}},
      {"hdrC", {false, false, false}, {false, false, true}},
      {"@A", {true, false, false}, {true, false, false}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.reference);
    Ref all = ByName("lb");
    grid->SetFontSize(9, all);
    grid->SetFontSize(20, ByName(c.reference));
    for (SInt32 n = 1; n <= 3; ++n) {
      VGridFont font;
      view->GetColumnFont(n, font);
      EXPECT_EQ(font.GetFontSize(), c.columns[n - 1] ? 20 : 9) << "column " << n;
      view->GetHeaderFont(n, font);
      EXPECT_EQ(font.GetFontSize(), c.headers[n - 1] ? 20 : 9) << "header " << n;
    }
  }

  // A negative size is 0; the style's three bits; the font number; each
  // marks the object for redraw.
  grid->SetFontSize(-4, ByName("colA"));
  grid->SetFontStyle(1 | 4, ByName("colA"));
  grid->SetFontNumber(3, ByName("colA"));
  VGridFont font;
  view->GetColumnFont(1, font);
  EXPECT_EQ(font.GetFontSize(), 0);
  EXPECT_TRUE(font.IsBold());
  EXPECT_FALSE(font.IsItalic());
  EXPECT_TRUE(font.IsUnderline());
  EXPECT_EQ(font.GetFontNumber(), 3);
  EXPECT_TRUE(grid->NeedsRedraw());
}

TEST_F(VFormGridTest, ColoursGoToColumnsAndOnlyTheTextColourToHeaders) {
  VFormGrid* grid = OpenFilled();
  ASSERT_NE(grid, nullptr);
  VFormGridView* view = grid->GetView();
  grid->SetColors(0x112233, 0x445566, 0x778899, ByName("lb"));
  for (SInt32 n = 1; n <= 3; ++n) {
    VGridFont font;
    view->GetColumnFont(n, font);
    EXPECT_EQ(font.GetTextColor(), 0x112233);
    view->GetHeaderFont(n, font);
    EXPECT_EQ(font.GetTextColor(), 0x112233);
    VGridColor colors;
    view->GetColumnColors(n, colors);
    SInt32 even = 0, odd = 0;
    colors.GetColors(&even, &odd);
    EXPECT_EQ(even, 0x445566);
    EXPECT_EQ(odd, 0x778899);
  }
  // A header: its text colour, nothing of its column.
  grid->SetColors(0x010101, 0x020202, 0x030303, ByName("hdrB"));
  VGridFont font;
  view->GetHeaderFont(2, font);
  EXPECT_EQ(font.GetTextColor(), 0x010101);
  view->GetColumnFont(2, font);
  EXPECT_EQ(font.GetTextColor(), 0x112233);
  VGridColor colors;
  view->GetColumnColors(2, colors);
  SInt32 even = 0, odd = 0;
  colors.GetColors(&even, &odd);
  EXPECT_EQ(even, 0x445566);
}

TEST_F(VFormGridTest, JustificationCodesRoundTripThroughTheFirstColumnOrHeader) {
  VFormGrid* grid = OpenFilled();
  ASSERT_NE(grid, nullptr);
  // The default alignment reads 0, on a column as on the list box (which
  // is neither a column nor a header).
  EXPECT_EQ(grid->GetJustification(ByName("colA")), 0);
  EXPECT_EQ(grid->GetJustification(ByName("lb")), 0);
  const std::pair<SInt16, SInt16> cases[] = {{8, 8}, {9, 9}, {11, 11}, {0, 0}, {5, 0}};
  for (const auto& [code, back] : cases) {
    SCOPED_TRACE(code);
    grid->SetJustification(code, ByName("lb"));
    EXPECT_EQ(grid->GetJustification(ByName("colC")), back);
    EXPECT_EQ(grid->GetJustification(ByName("hdrA")), back);
  }
  grid->SetJustification(11, ByName("hdrB"));
  EXPECT_EQ(grid->GetJustification(ByName("@B")), 0) << "the column comes before the header";
  EXPECT_EQ(grid->GetJustification(ByName("hdrB")), 11);
}

TEST_F(VFormGridTest, HidingAHeaderHidesTheHeaderRowAndAColumnOnlyItself) {
  VFormGrid* grid = OpenFilled();
  ASSERT_NE(grid, nullptr);
  VFormGridView* view = grid->GetView();
  ASSERT_TRUE(view->IsHeaderRowShown());
  grid->SetHidden(true, false, ByName("hdrB"));
  EXPECT_FALSE(view->IsHeaderRowShown());
  EXPECT_TRUE(view->IsColumnVisible(2));
  EXPECT_FALSE(grid->IsHidden());
  grid->SetHidden(false, false, ByName("hdrA"));
  EXPECT_TRUE(view->IsHeaderRowShown());

  grid->SetHidden(true, false, ByName("colB"));
  EXPECT_FALSE(view->IsColumnVisible(2));
  EXPECT_TRUE(view->IsColumnVisible(1));
  EXPECT_TRUE(grid->NeedsRedraw());

  grid->SetHidden(true, false, ByName("lb"));
  EXPECT_TRUE(grid->IsHidden());
  EXPECT_FALSE(view->IsVisible());
  grid->SetHidden(false, false, ByName("lb"));
  EXPECT_FALSE(grid->IsHidden());
  EXPECT_TRUE(view->IsVisible());
  // Without a reference (the form's own hiding) the view follows too.
  grid->SetHidden(true, false, nullptr);
  EXPECT_FALSE(view->IsVisible());
  grid->SetHidden(false, false, nullptr);
  EXPECT_TRUE(view->IsVisible());
}

TEST_F(VFormGridTest, LabelsAreTheHeadersTitlesAndTheListBoxHasNone) {
  VFormGrid* grid = OpenFilled();
  ASSERT_NE(grid, nullptr);
  Str255 label = {3, 'x', 'y', 'z'};
  grid->GetLabel(label);
  EXPECT_EQ(label[0], 0);
  grid->SetLabel(P("A title longer than thirty-one characters"), ByName("hdr@"));
  grid->SetLabel(P("Not a header"), ByName("colA"));
  for (SInt32 n = 1; n <= 3; ++n) {
    VStr<255> title;
    grid->GetView()->GetGridHeader(n)->GetTitle(title);
    EXPECT_EQ(Str(title), "A title longer than thirty-one ") << n;
  }
}

TEST_F(VFormGridTest, EntrySettingsReachTheListBoxsColumnsOrOneColumn) {
  VFormGrid* grid = OpenFilled();
  ASSERT_NE(grid, nullptr);
  VFormGridView* view = grid->GetView();
  grid->SetEnterable(false, ByName("lb"));
  for (SInt32 n = 1; n <= 3; ++n) EXPECT_FALSE(view->GetGridColumn(n)->IsEnterable()) << n;
  grid->SetEnterable(true, ByName("colB"));
  grid->SetEnterable(true, ByName("hdrC")) /* a header is no column */;
  EXPECT_FALSE(view->GetGridColumn(1)->IsEnterable());
  EXPECT_TRUE(view->GetGridColumn(2)->IsEnterable());
  EXPECT_FALSE(view->GetGridColumn(3)->IsEnterable());

  grid->SetEntryFilter(P("&9"), ByName("colA"));
  VStr<255> filter;
  view->GetColumnEntryFilter(1, filter);
  EXPECT_EQ(Str(filter), "&9");
  view->GetColumnEntryFilter(2, filter);
  EXPECT_EQ(Str(filter), "");

  // A choice list goes to columns only, never through the list box.
  grid->SetChoiceList(7, ByName("lb"));
  EXPECT_EQ(view->GetColumnChoiceList(1), -1);
  grid->SetChoiceList(7, ByName("colA"));
  EXPECT_EQ(view->GetColumnChoiceList(1), 7);
}

TEST_F(VFormGridTest, DisplayFormatsFollowTheColumnsValueKindAndReadBack) {
  Run({"TEXT ARRAY(aName;2)", "LONGINT ARRAY(aCount;2)", "BOOLEAN ARRAY(aDone;2)",
       "DATE ARRAY(aWhen;2)", "PICTURE ARRAY(aPic;2)", "REAL ARRAY(aPrice;2)"});
  std::vector<GridColumnSpec> columns = Columns();
  columns.push_back({"colD", "aWhen", 4, "hdrD", "", "", 0, 0});
  columns.push_back({"colE", "aPic", 6, "hdrE", "", "", 0, 0});
  columns.push_back({"colF", "aPrice", kGridNumberColumn, "hdrF", "", "", 0, 0});
  VFormGrid* grid = Open(columns);
  ASSERT_NE(grid, nullptr);
  VFormGridView* view = grid->GetView();
  struct Case {
    const char* column;
    std::string format;
    std::string readBack;
  };
  const Case cases[] = {
      {"colC", "Yes;No", "Yes;No"},
      {"colC", "Done", "Done"},
      {"colC", ";", ";"},
      {"colA", "##", "##"},
      {"colF", "###,##0.00", "###,##0.00"},
      {"colD", std::string(1, char(4)), std::string(1, char(4))},
      {"colE", std::string(1, char(5)), std::string(1, char(5))},
      {"colE", std::string(1, char(9)), std::string(1, char(4))},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.column + (" " + c.format));
    grid->SetDisplayFormat(P(c.format), ByName(c.column));
    Str255 out;
    grid->GetDisplayFormat(out, ByName(c.column));
    EXPECT_EQ(Str(out), c.readBack);
  }
  // The texts pair shows texts, the single text a check box.
  VGridFormat format;
  grid->SetDisplayFormat(P("Yes;No"), ByName("colC"));
  view->GetColumnFormat(3, format);
  EXPECT_EQ(format.GetBooleanDisplay(), kGridBooleanAsTexts);
  grid->SetDisplayFormat(P("Done"), ByName("colC"));
  view->GetColumnFormat(3, format);
  EXPECT_EQ(format.GetBooleanDisplay(), kGridBooleanAsCheckBox);

  // A longint column given one character of code 3 becomes a time column
  // with time format 3; another text is its number format.
  grid->SetDisplayFormat(P(std::string(1, char(3))), ByName("colB"));
  ASSERT_NE(view->GetGridColumn(2)->GetData(), nullptr);
  view->GetColumnFormat(2, format);
  EXPECT_EQ(format.GetTimeFormat(), 3);
  EXPECT_EQ(static_cast<VGridVarData*>(view->GetGridColumn(2)->GetData())->GetArrayType(),
            kGridTimeColumn);

  // The list box itself and a header have no display format.
  Str255 out = {1, 'x'};
  grid->GetDisplayFormat(out, ByName("lb"));
  EXPECT_EQ(out[0], 0);
  grid->GetDisplayFormat(out, ByName("hdrA"));
  EXPECT_EQ(out[0], 0);
}

TEST_F(VFormGridTest, GoingToACellEditsItOrSelectsItsRowAndChecksTheRow) {
  VFormGrid* grid = OpenFilled();
  ASSERT_NE(grid, nullptr);
  VFormGridView* view = grid->GetView();
  SInt32 column = 0, row = 0;

  // An editable column: the cell is edited, clicked and current.
  grid->GotoCell(2, ByName("colA"));
  ASSERT_TRUE(view->GetEditCell(&column, &row));
  EXPECT_EQ(std::make_pair(column, row), std::make_pair(1, 2));
  EXPECT_EQ(view->GetClickedColumn(), 1);
  EXPECT_EQ(view->GetClickedRow(), 2);
  EXPECT_EQ(view->GetSelectionCurrentRow(), 2);

  // A column that takes no editing: the edit closes and the row alone is
  // selected.
  grid->SetEnterable(false, ByName("colA"));
  grid->GotoCell(3, ByName("colA"));
  EXPECT_FALSE(view->GetEditCell(&column, &row));
  EXPECT_FALSE(view->IsRowSelected(1));
  EXPECT_FALSE(view->IsRowSelected(2));
  EXPECT_TRUE(view->IsRowSelected(3));
  EXPECT_EQ(view->GetCurrentRow(), 3);
  EXPECT_EQ(view->GetClickedColumn(), 0);
  EXPECT_EQ(view->GetClickedRow(), 3);
  EXPECT_EQ(view->GetSelectionCurrentRow(), 3);

  // A negative row is the current one; a row the arrays do not hold, the
  // list box itself or a header change nothing.
  grid->GotoCell(-1, ByName("colA"));
  EXPECT_TRUE(view->IsRowSelected(3));
  for (const char* what : {"colA", "lb", "hdrA"}) {
    SCOPED_TRACE(what);
    grid->GotoCell(std::string(what) == "colA" ? 9 : 1, ByName(what));
    EXPECT_TRUE(view->IsRowSelected(3));
    EXPECT_FALSE(view->IsRowSelected(1));
    EXPECT_EQ(view->GetClickedRow(), 3);
  }
}

TEST_F(VFormGridTest, ScrollBarsAreShownAndHiddenThroughTheListBoxItself) {
  VFormGrid* grid = OpenFilled();
  ASSERT_NE(grid, nullptr);
  VFormGridView* view = grid->GetView();
  struct Case {
    const char* reference;
    SInt32 horizontal, vertical;
    bool shownH, shownV;
  };
  const Case cases[] = {
      {"lb", 1, 1, true, true},     {"lb", 0, 5, false, true}, {"lb", 5, 2, false, false},
      {"colA", 1, 1, false, false}, {"lb", 1, 0, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.reference) + " " + std::to_string(c.horizontal) + " " +
                 std::to_string(c.vertical));
    grid->SetScrollBars(c.horizontal, c.vertical, ByName(c.reference));
    EXPECT_EQ(view->IsRowScrollBarVisible(), c.shownH);
    EXPECT_EQ(view->IsColumnScrollBarVisible(), c.shownV);
  }
}

TEST_F(VFormGridTest, ADropTrackedOverTheListBoxNamesItsRowAndColumnUntilItEnds) {
  VFormGrid* grid = OpenFilled();
  ASSERT_NE(grid, nullptr);
  VFormGridView* view = grid->GetView();
  const SInt16 v = SInt16(view->GetHeaderHeight(false) + view->GetRowPosition(2, false) + 3);
  SInt32 row = 0;
  VRect feedback(1, 2, 3, 4);
  Handle other = NewHandle(4);
  // Outside a drag of this list box's rows, a drop goes onto a row.
  grid->TrackDropOver(Point{v, 5}, false, other, &row, feedback);
  EXPECT_EQ(row, 2);
  EXPECT_EQ(grid->GetDropColumn(), 1);
  EXPECT_EQ(view->GetDropFeedback(), kGridDropFrame);
  EXPECT_EQ(feedback.GetHeight(), view->GetRowHeight(2, false));
  grid->TrackDropOver(Point{v, 5}, false, record_, &row, feedback);
  EXPECT_EQ(view->GetDropFeedback(), kGridDropFrame);
  grid->EndDropFeedback();
  EXPECT_EQ(view->GetDropRow(), -1);
  EXPECT_EQ(view->GetDropFeedback(), kGridNoDropFeedback);
  DisposeHandle(other);
}

// What the look was asked to draw, and the clip it drew in.
struct BorderDrawing {
  SInt32 part = -1;
  Rect rect = {0, 0, 0, 0};
  Rect clip = {0, 0, 0, 0};
  int count = 0;
};
BorderDrawing* gBorder = nullptr;

TEST_F(VFormGridTest, TheSpecialBorderDrawsNothingAboveTheListBox) {
  VFormGrid* grid = OpenFilled();
  ASSERT_NE(grid, nullptr);
  BorderDrawing seen;
  gBorder = &seen;
  auto saved = FormLookServices().drawInterfaceRect;
  FormLookServices().drawInterfaceRect = [](void*, SInt32 part, const Rect& r) {
    gBorder->part = part;
    gBorder->rect = r;
    RgnHandle clip = NewRgn();
    GetClip(clip);
    GetRegionBounds(clip, &gBorder->clip);
    DisposeRgn(clip);
    ++gBorder->count;
  };
  SetPortWindowPort(context_->windowRef);
  ClipRect(&(const Rect&)Rect{0, 0, 200, 300});
  ListBoxObjectRecord::lookNumber::Set(record_, kListBoxSpecialBorder);
  const Rect own = grid->GetRectInWindow(-1);

  // Focused: the frame's own border, in the port's clip.
  ASSERT_TRUE(grid->IsFocusedObject());
  grid->DrawBorder();
  EXPECT_EQ(seen.count, 1);
  EXPECT_EQ(seen.clip.top, 0);
  // Not focused, the header shown: clipped at the top edge, 2 pixels
  // wider on the other sides.
  ASSERT_TRUE(grid->ReleaseFocus(false, false));
  grid->DrawBorder();
  EXPECT_EQ(seen.count, 2);
  EXPECT_EQ(seen.part, 8);
  EXPECT_EQ(seen.rect.top, own.top);
  EXPECT_EQ(seen.clip.top, own.top);
  EXPECT_EQ(seen.clip.left, own.left - 2);
  EXPECT_EQ(seen.clip.bottom, own.bottom + 2);
  EXPECT_EQ(seen.clip.right, own.right + 2);
  // The clip is the port's again afterwards.
  RgnHandle after = NewRgn();
  GetClip(after);
  Rect bounds;
  GetRegionBounds(after, &bounds);
  DisposeRgn(after);
  EXPECT_EQ(bounds.top, 0);
  // Without the header row, another border style or no view of its own:
  // the frame's border.
  grid->SetHidden(true, false, ByName("hdrA"));
  grid->DrawBorder();
  EXPECT_EQ(seen.clip.top, 0);
  FormLookServices().drawInterfaceRect = saved;
  gBorder = nullptr;
}

TEST_F(VFormGridTest, AWindowClosedBeforeItsFormLeavesTheListBoxItsView) {
  // A dialog's window goes before its form: the view must not go with it.
  VFormGrid* grid = OpenFilled();
  ASSERT_NE(grid, nullptr);
  VFormGridView* view = grid->GetView();
  grid->GotoCell(1, ByName("colA"));
  context_->SetFormWindow(nullptr);
  ASSERT_EQ(grid->GetView(), view);
  EXPECT_EQ(view->GetParent(), nullptr);
  // The form then goes with its list box (the fixture's context), and
  // the sanitizer sees the view deleted once.
}

TEST_F(VFormGridTest, APageChangeTakesTheViewOutOfTheWindowAndBackInStep) {
  VFormGrid* grid = OpenFilled();
  ASSERT_NE(grid, nullptr);
  VFormGridView* view = grid->GetView();
  ASSERT_NE(view->GetParent(), nullptr);
  grid->Detach(2);
  EXPECT_EQ(view->GetParent(), nullptr);
  EXPECT_FALSE(view->IsActive());
  // The arrays grew while the page was away: attached again, the view
  // catches up at once.
  Run({"APPEND TO ARRAY(aName;\"Dee\")", "APPEND TO ARRAY(aCount;4)",
       "APPEND TO ARRAY(aDone;True)"});
  grid->Attach(2);
  EXPECT_NE(view->GetParent(), nullptr);
  EXPECT_TRUE(view->IsActive());
  EXPECT_EQ(view->GetRowCount(), 4);
}

// An operation that notes when it runs and when it goes.
class NotingOperation : public forms::VGridAsyncOperation {
 public:
  NotingOperation(std::vector<std::string>* log, std::string name, bool answer)
      : log_(log), name_(std::move(name)), answer_(answer) {}
  ~NotingOperation() override { log_->push_back("~" + name_); }
  bool Execute(VGridView* view) override {
    log_->push_back(name_ + (view != nullptr ? "" : " without a view"));
    return answer_;
  }

 private:
  std::vector<std::string>* log_;
  std::string name_;
  bool answer_;
};

TEST_F(VFormGridTest, QueuedOperationsRunInOrderAtTheNextRefreshAndGo) {
  VFormGrid* grid = OpenFilled();
  ASSERT_NE(grid, nullptr);
  std::vector<std::string> log;
  grid->QueueOperation(nullptr);
  EXPECT_TRUE(grid->HasOperationQueue());
  EXPECT_EQ(grid->GetQueuedOperationCount(), 0);
  grid->QueueOperation(new NotingOperation(&log, "first", false));
  grid->QueueOperation(new NotingOperation(&log, "second", false));
  EXPECT_TRUE(log.empty());
  EXPECT_FALSE(grid->RefreshContent(false)) << "neither changed the view";
  EXPECT_EQ(log, (std::vector<std::string>{"first", "second", "~first", "~second"}));
  EXPECT_FALSE(grid->HasOperationQueue());

  log.clear();
  grid->QueueOperation(new NotingOperation(&log, "third", true));
  EXPECT_TRUE(grid->RefreshContent(false)) << "an operation that changed the view redraws it";
  EXPECT_EQ(log, (std::vector<std::string>{"third", "~third"}));
}

TEST_F(VFormGridTest, ScrollRequestsWaitForTheRefreshAndCheckTheirRows) {
  Run({"TEXT ARRAY(aName;40)", "LONGINT ARRAY(aCount;40)", "BOOLEAN ARRAY(aDone;40)"});
  VFormGrid* grid = Open(Columns());
  ASSERT_NE(grid, nullptr);
  VFormGridView* view = grid->GetView();
  (void)grid->RefreshContent(false);
  ASSERT_EQ(view->GetRowCount(), 40);
  VSplittedPane* pane = view->GetCurrentPane();
  ASSERT_NE(pane, nullptr);
  const auto top = [&] {
    SInt32 value = 0, max = 0, page = 0;
    VCellView::GetBodyView(pane)->GetVerticalScrollInfo(&value, &max, &page);
    return value;
  };
  ASSERT_EQ(top(), 0);

  // Two requests, both run in their order: the second one's row wins.
  grid->ScrollToRow(30, true, ByName("lb"));
  grid->ScrollToRow(12, true, ByName("colA"));
  grid->ScrollToRow(40, true, ByName("hdrA"));  // a header scrolls nothing
  EXPECT_EQ(grid->GetQueuedOperationCount(), 2);
  EXPECT_EQ(top(), 0) << "nothing scrolls before the refresh";
  EXPECT_TRUE(grid->RefreshContent(false));
  EXPECT_EQ(top(), view->GetRowPosition(12, true));

  // A row the arrays no longer hold, none at all, or the first selected row
  // (-1) while none is selected, scrolls nothing.
  for (SInt32 row : {-1, 0, 41}) {
    grid->ScrollToRow(row, true, ByName("lb"));
    EXPECT_FALSE(grid->RefreshContent(false)) << row;
    EXPECT_EQ(top(), view->GetRowPosition(12, true)) << row;
  }
  forms::VGridAsyncOpScrollList alone(3, false);
  EXPECT_FALSE(alone.Execute(nullptr));
}

TEST_F(VFormGridTest, AListBoxWithoutDragOptionsStartsNoDragAndKeepsNoProperties) {
  VFormGrid* grid = OpenFilled();
  ASSERT_NE(grid, nullptr);
  VFormGridView* view = grid->GetView();
  view->SetMovableRows(false);
  EventRecord down{};
  down.what = mouseDown;
  VClic click(down);
  SInt32 dropRow = 5;
  bool onSelf = true;
  EXPECT_EQ(grid->StartRowDrag(click, &dropRow, &onSelf), 0);
  EXPECT_EQ(dropRow, -1);
  EXPECT_FALSE(onSelf);
  EXPECT_EQ(grid->GetDropColumn(), -1);
  EXPECT_EQ(ListBoxObjectRecord::dragProperties::Get(record_), nullptr);

  // Movable rows alone: the properties the drag needed are gone again.
  view->SetMovableRows(true);
  (void)grid->StartRowDrag(click, &dropRow, &onSelf);
  EXPECT_EQ(ListBoxObjectRecord::dragProperties::Get(record_), nullptr);

  // A draggable list box keeps its flavour as it was, and no actions.
  auto* properties = new VDragDropProperties();
  ASSERT_TRUE(properties->AddFlavor(1, 0, Text(forms::kListBoxDragFlavor)));
  ListBoxObjectRecord::dragProperties::Set(record_, properties);
  (void)grid->StartRowDrag(click, &dropRow, &onSelf);
  ASSERT_EQ(ListBoxObjectRecord::dragProperties::Get(record_), properties);
  EXPECT_EQ(properties->GetCount(), 1);
  EXPECT_EQ(properties->IsDragFlavor(Text(forms::kListBoxDragFlavor)), 1);
  EXPECT_EQ(properties->IsDropFlavor(Text(forms::kListBoxDragFlavor)), 0);
  EXPECT_EQ(properties->GetActions(), 0u);
}

TEST_F(VFormGridTest, TheViewsEventsRunTheColumnMethodThenTheObjectMethod) {
  VFormGrid* grid = OpenFilled(EventBit(4) | EventBit(30) | EventBit(31), EventBit(45));
  ASSERT_NE(grid, nullptr);
  // A column with a method, one without, and the list box's own event.
  EXPECT_EQ(grid->RaiseGridEvent(4, 2, nullptr), 0);
  EXPECT_EQ(grid->RaiseGridEvent(4, 1, nullptr), 0);
  EXPECT_EQ(grid->RaiseGridEvent(31, 0, nullptr), 0);
  EXPECT_EQ(Log(), "colB4;lb4;lb4;lb31;");

  // A posted event waits for the frame's flush, and runs before the next
  // raised one.
  ClearLogVariable();
  grid->PostGridEvent(30, 2);
  EXPECT_EQ(Log(), "");
  EXPECT_EQ(grid->RaiseGridEvent(4, 0, nullptr), 0);
  EXPECT_EQ(Log(), "colB30;lb30;lb4;");
  ClearLogVariable();
  grid->PostGridEvent(31, 2);
  grid->DispatchIdle();
  EXPECT_EQ(Log(), "colB31;lb31;");

  // Cut, Paste and Clear tell the object's method that it was edited.
  ClearLogVariable();
  grid->Cut();
  grid->Copy();
  grid->Paste();
  grid->Clear();
  EXPECT_EQ(Log(), "lb45;lb45;lb45;");
}

// A list box whose first method run raises another event from inside it,
// as a method's command can make the view do.
class NestingGrid : public VFormGrid {
 public:
  using VFormGrid::VFormGrid;
  SInt32 RunObjectMethod(SInt32 event) override {
    if (nested != 0) {
      const SInt32 inner = nested;
      nested = 0;
      (void)RaiseGridEvent(inner, 0, nullptr);
    }
    return VFormGrid::RunObjectMethod(event);
  }
  SInt32 nested = 0;
};

TEST_F(VFormGridTest, AnEventRaisedInsideAnotherLeavesTheOuterOnesMethodsAsTheyWere) {
  FormObjectFactory().makers[size_t(FormObjectClass::kGrid)] =
      [](VFormContext* context, Handle record, SInt32 page) -> VFormObject* {
    return new NestingGrid(context, record, page);
  };
  auto* grid = static_cast<NestingGrid*>(OpenFilled(EventBit(4) | EventBit(31)));
  ASSERT_NE(grid, nullptr);
  // Column 1 has no method: neither event may run column 2's.
  grid->nested = 31;
  EXPECT_EQ(grid->RaiseGridEvent(4, 1, nullptr), 0);
  EXPECT_EQ(Log(), "lb31;lb4;");
  // The outer event's column method still runs after the inner event.
  ClearLogVariable();
  grid->nested = 31;
  EXPECT_EQ(grid->RaiseGridEvent(4, 2, nullptr), 0);
  EXPECT_EQ(Log(), "lb31;colB4;lb4;");
  // A post from inside an event waits for the event's end.
  ClearLogVariable();
  grid->PostGridEvent(31, 2);
  grid->DispatchIdle();
  EXPECT_EQ(Log(), "colB31;lb31;");
}

TEST_F(VFormGridTest, TheObjectsAreaGrowsByTheFocusFrame) {
  VFormGrid* grid = OpenFilled();
  ASSERT_NE(grid, nullptr);
  const Rect own = grid->GetRectInWindow(-1);
  const auto grown = [&](const Rect& r, SInt16 by) {
    return r.left == own.left - by && r.top == own.top - by && r.right == own.right + by &&
           r.bottom == own.bottom + by;
  };
  // The list box took the focus when the form opened.
  ASSERT_TRUE(grid->IsFocusedObject());
  EXPECT_TRUE(grown(grid->GetOuterBounds(false), 5));
  ASSERT_TRUE(grid->ReleaseFocus(false, false));
  EXPECT_TRUE(grown(grid->GetOuterBounds(false), 0));
  EXPECT_TRUE(grown(grid->GetOuterBounds(true), 5));
}

TEST_F(VFormGridTest, AListBoxThatGoesDeletesItsQueuedWorkUnrun) {
  VFormGrid* grid = OpenFilled();
  ASSERT_NE(grid, nullptr);
  std::vector<std::string> log;
  grid->QueueOperation(new NotingOperation(&log, "pending", true));
  // An edit open in a cell goes with the view.
  grid->GotoCell(2, ByName("colA"));
  SInt32 column = 0, row = 0;
  ASSERT_TRUE(grid->GetView()->GetEditCell(&column, &row));
  auto* properties = new VDragDropProperties();
  ListBoxObjectRecord::dragProperties::Set(record_, properties);
  delete grid;
  EXPECT_EQ(log, std::vector<std::string>{"~pending"});
  EXPECT_EQ(ListBoxObjectRecord::dragProperties::Get(record_), nullptr);
  EXPECT_EQ(forms::VFormObject::OfRecord(record_), nullptr);
  // The record keeps its settings for the next load of the form.
  EXPECT_NE(ListBoxObjectRecord::settings::GetHandle(record_), nullptr);
}

}  // namespace
}  // namespace forms::form_grid_test
