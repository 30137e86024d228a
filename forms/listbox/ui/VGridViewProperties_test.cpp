/*
 * Checks the grid view's column, header and row-array properties: a test sets a value through the
 * view, reads it back, and often asks a second column or an untouched property to show that
 * nothing else moved. The fixture supplies the view, and Run executes language statements that
 * create the arrays the columns are then bound to by name and scope. Tests that loop over cases
 * delete the view and clear view_ before the next case makes its own. The array tests collect
 * names and pointers in two language values that TearDown frees, after it has lifted a simulated
 * allocation failure.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "debugger/TipsManager.h"
#include "forms/listbox/GridTestSupport.h"
#include "forms/listbox/ui/GridViewTestFixture.h"
#include "forms/listbox/ui/VGridControlView.h"
#include "forms/listbox/ui/VGridControls.h"
#include "forms/listbox/ui/VGridFormat.h"
#include "forms/listbox/ui/VGridInputControl.h"
#include "framework/system/VMacResFile.h"
#include "framework/ui/controls/cells/VCellScrolledView.h"
#include "framework/ui/views/VCommand.h"
#include "language/core/ArrayStorage.h"
#include "language/core/Expressions.h"
#include "language/core/LangValue.h"
#include "platform/Memory.h"
#include "platform/TestTempFolder.h"

namespace listbox::test {
namespace {

using forms::test::ValueText;

std::string NameText(const VString& s) { return ValueText(&s); }

// A grid view that keeps the rectangles it invalidates.
class InvalidatingGridView : public VGridView {
 public:
  using VGridView::VGridView;
  // Records the request and then passes it on unchanged, so the view under test still does its
  // normal invalidation.
  void InvalidateRect(SInt32 left, SInt32 top, SInt32 width, SInt32 height, SInt32 mode) override {
    rects.push_back({left, top, width, height, mode});
    VGridView::InvalidateRect(left, top, width, height, mode);
  }
  struct Rect {
    SInt32 left, top, width, height, mode;
  };
  // In call order, and growing until a test clears it. A test clears it just before the call it
  // examines, otherwise rectangles from layout, scrolling or binding would be counted too.
  std::vector<Rect> rects;
};

// Element numbers start at 1 here, as the columns do. The byte offset is worked out from the
// record size, and the stored record is then unpacked into a target whose scope, name and kind can
// be compared.
language::PointerTarget PointerElement(const LangValue& pointers, SInt32 i) {
  return language::ReadPointerRecord(LoadArrayElement<PointerRecord>(
      pointers.array.storage, ArrayElementOffset(kPointerArrayType, kPointerRecordSize, i)));
}

class GridViewPropertiesTest : public GridViewTest {
 protected:
  // The memory hooks go first, so that a failure armed by a test is no longer in force while the
  // values are disposed and the base fixture cleans up.
  void TearDown() override {
    platform::sim::ResetMemoryHooks();
    DisposeValue(&names_);
    DisposeValue(&pointers_);
    GridViewTest::TearDown();
  }
  static void BindTo(VGridView* view, SInt32 column, const char* name, UInt8 type, SInt32 scope) {
    BindGridColumn(view, column, name, type, scope);
  }
  // Both values are handed to the view to be filled, sometimes twice in one test, so a second call
  // has to replace what the first one left.
  LangValue names_;
  LangValue pointers_;
};

// Every getter asked about column 0, about a column past the count and, for
// the array and header-variable scopes, about a column without a binding.
TEST_F(GridViewPropertiesTest, MissingColumnsAnswerTheDefaults) {
  VGridView* view = MakeView(2);
  // The view has two columns, so 3 is the first number past the count, while 0 and -1 lie below
  // it. All three must get the same answers.
  for (SInt32 column : {0, 3, -1}) {
    SCOPED_TRACE(testing::Message() << "column " << column);
    // The outputs start with text in them, so that a getter that leaves its output alone can be
    // told from one that empties it.
    VStr<63> kept("kept");
    view->GetColumnName(column, kept);
    EXPECT_EQ(NameText(kept), "kept");  // left as it was
    view->GetHeaderName(column, kept);
    EXPECT_EQ(NameText(kept), "");  // emptied
    VStr<63> out("x");
    view->GetColumnArrayName(column, out);
    EXPECT_EQ(NameText(out), "");
    // Filled again before the next getter. Without this the string would still be empty from the
    // call before, and the check would pass even if the getter wrote nothing.
    out.FromCString("x", kCharSetMacRoman);
    view->GetColumnEntryFilter(column, out);
    EXPECT_EQ(NameText(out), "");
    out.FromCString("x", kCharSetMacRoman);
    EXPECT_EQ(view->GetHeaderPictureVariable(column, out), kGridNoScope);
    EXPECT_EQ(NameText(out), "");
    EXPECT_EQ(view->GetColumnArrayScope(column), kGridNoScope);
    EXPECT_EQ(view->GetHeaderVariableScope(column), kGridNoScope);
    // A missing column answers 0 for its lists, while an existing column without a list answers
    // -1, as the checks after the loop show. The two cases stay distinct for a caller.
    EXPECT_EQ(view->GetColumnChoiceList(column), 0);
    EXPECT_EQ(view->GetColumnRequiredList(column), 0);
    EXPECT_EQ(view->GetColumnExcludedList(column), 0);
    EXPECT_EQ(view->GetColumnMethodId(column), 0);
    EXPECT_EQ(view->GetColumnMinWidth(column), 0);
    EXPECT_EQ(view->GetColumnMaxWidth(column), 0);
    EXPECT_EQ(view->GetHeaderTip(column), 0);
    EXPECT_EQ(view->GetHeaderPictureKind(column), 0);
    EXPECT_FALSE(view->IsColumnEditable(column));
    // Both words start at 7, so the zeros below prove that the getter writes the whole mask for a
    // missing column.
    UInt32 mask[2] = {7, 7};
    view->GetColumnEventMask(column, mask);
    EXPECT_EQ(mask[0], 0u);
    EXPECT_EQ(mask[1], 0u);
    VGridColor colors;
    view->GetColumnColors(column, colors);
    EXPECT_EQ(colors.GetEvenRowColor(), kGridColorWhite);
    EXPECT_EQ(colors.GetOddRowColor(), kGridColorWhite);
    // The column font stays as it was; the header font is the default's.
    VGridFont font;
    // Size 31 marks the font as untouched. The default header font gets 17 just below, so the two
    // outcomes, kept and replaced by the default, cannot be confused.
    font.SetFontSize(31);
    view->GetColumnFont(column, font);
    EXPECT_EQ(font.GetFontSize(), 31);
    DefaultHeaderFont().SetFontSize(17);
    view->GetHeaderFont(column, font);
    EXPECT_EQ(font.GetFontSize(), 17);
    VGridFormat format;
    format.SetNumberFormat(VStr<31>("kept"));
    view->GetColumnFormat(column, format);
    VStr<63> shown;
    format.GetNumberFormat(shown);
    EXPECT_EQ(NameText(shown), "kept");
  }
  // A fresh column answers its own values: no lists (-1), no binding.
  EXPECT_EQ(view->GetColumnChoiceList(1), -1);
  EXPECT_EQ(view->GetColumnRequiredList(1), -1);
  EXPECT_EQ(view->GetColumnArrayScope(1), kGridNoScope);
  EXPECT_EQ(view->GetColumnMinWidth(1), -1);
  // Setters on a missing column change nothing and do not fail.
  view->SetColumnName(3, VStr<31>("c"));
  // Column 3 and column -2 try both sides of the valid range. The count checked at the end shows
  // that a setter does not create the column it was asked about.
  view->SetHeaderTip(3, 5);
  view->SetColumnArray(3, VStr<31>("a"), 1);
  view->SetHeaderVariable(-2, VStr<31>("v"), 1);
  EXPECT_EQ(view->GetColumnCount(), 2);
}

// Which setters take column 0 as every column, and which as a missing one.
TEST_F(GridViewPropertiesTest, ColumnZeroMeansEveryColumnOnlyWhereTheSetterSaysSo) {
  // One row per setter: set applies it to column 0, changed asks whether a single column took the
  // value, and every is the answer expected from all three columns.
  struct Case {
    const char* what;
    bool every;
    std::function<void(VGridView*)> set;
    std::function<bool(VGridView*, SInt32)> changed;
  };
  VGridFont big;
  big.SetFontSize(24);
  VGridFormat format;
  format.SetNumberFormat(VStr<31>("##0"));
  VGridColor green;
  // Even and odd rows get the same green, so the case below needs to look at the even colour
  // alone.
  green.SetColors(0x00FF00, 0x00FF00);
  const Case cases[] = {
      {"method id", false, [](VGridView* v) { v->SetColumnMethodId(0, 9); },
       [](VGridView* v, SInt32 c) { return v->GetColumnMethodId(c) == 9; }},
      {"event mask", true, [](VGridView* v) { v->SetColumnEventMask(0, 3, 5); },
       [](VGridView* v, SInt32 c) {
         UInt32 m[2];
         v->GetColumnEventMask(c, m);
         return m[0] == 3 && m[1] == 5;
       }},
      {"choice list", true, [](VGridView* v) { v->SetColumnChoiceList(0, 12); },
       [](VGridView* v, SInt32 c) { return v->GetColumnChoiceList(c) == 12; }},
      {"required list", true, [](VGridView* v) { v->SetColumnRequiredList(0, 13); },
       [](VGridView* v, SInt32 c) { return v->GetColumnRequiredList(c) == 13; }},
      {"excluded list", true, [](VGridView* v) { v->SetColumnExcludedList(0, 14); },
       [](VGridView* v, SInt32 c) { return v->GetColumnExcludedList(c) == 14; }},
      {"entry filter", true, [](VGridView* v) { v->SetColumnEntryFilter(0, VStr<31>("&9")); },
       [](VGridView* v, SInt32 c) {
         VStr<63> f;
         v->GetColumnEntryFilter(c, f);
         return NameText(f) == "&9";
       }},
      {"font", true, [&](VGridView* v) { v->SetColumnFont(0, big, kGridFontSize); },
       [](VGridView* v, SInt32 c) {
         // A fresh font is filled from the column, so a size of 24 can only have come from the
         // column itself.
         VGridFont f;
         v->GetColumnFont(c, f);
         return f.GetFontSize() == 24;
       }},
      {"format", true, [&](VGridView* v) { v->SetColumnFormat(0, format, kGridFormatAll); },
       [](VGridView* v, SInt32 c) {
         VGridFormat f;
         v->GetColumnFormat(c, f);
         VStr<63> s;
         f.GetNumberFormat(s);
         return NameText(s) == "##0";
       }},
      {"colours", true, [&](VGridView* v) { v->SetColumnColors(0, green, 3); },
       [](VGridView* v, SInt32 c) {
         VGridColor k;
         v->GetColumnColors(c, k);
         return k.GetEvenRowColor() == 0x00FF00;
       }},
      {"enterable", true, [](VGridView* v) { v->SetColumnEnterable(0, false); },
       [](VGridView* v, SInt32 c) { return !v->GetGridColumn(c)->IsEnterable(); }},
      {"header font", true, [&](VGridView* v) { v->SetHeaderFont(0, big, kGridFontSize); },
       [](VGridView* v, SInt32 c) {
         VGridFont f;
         v->GetHeaderFont(c, f);
         return f.GetFontSize() == 24;
       }},
      {"name", false, [](VGridView* v) { v->SetColumnName(0, VStr<31>("n")); },
       [](VGridView* v, SInt32 c) {
         VStr<63> s;
         v->GetColumnName(c, s);
         return NameText(s) == "n";
       }},
      {"header title", false, [](VGridView* v) { v->SetHeaderTitle(0, VStr<31>("T")); },
       [](VGridView* v, SInt32 c) {
         VStr<63> s;
         v->GetGridHeader(c)->GetTitle(s);
         return NameText(s) == "T";
       }},
      {"array type", false, [](VGridView* v) { v->SetColumnArrayType(0, kGridDateColumn); },
       [](VGridView* v, SInt32 c) { return v->GetGridColumn(c)->GetData() != nullptr; }},
      {"header tip", false, [](VGridView* v) { v->SetHeaderTip(0, 4); },
       [](VGridView* v, SInt32 c) { return v->GetHeaderTip(c) == 4; }},
  };
  // Each case has its own view of three columns, so a value spread by one setter cannot make a
  // later case look as if it had worked.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    VGridView* view = MakeView(3);
    c.set(view);
    for (SInt32 column = 1; column <= 3; ++column)
      EXPECT_EQ(c.changed(view, column), c.every) << "column " << column;
    // The view goes before the next case makes one, and the pointer is cleared so that nothing
    // refers to the deleted view.
    delete view_;
    view_ = nullptr;
  }
}

// The masks of the row colours, and a setter on one column leaves the
// others alone.
TEST_F(GridViewPropertiesTest, ColourMasksTakeTheEvenAndOddColoursApart) {
  // Mask value 1 takes the even colour and value 2 the odd one; a colour not taken stays white.
  // Mask 2, for example, leaves even at 0xFFFFFF and sets odd to 0x00FF00.
  const struct {
    SInt32 mask, even, odd;
  } cases[] = {{0, 0xFFFFFF, 0xFFFFFF},
               {1, 0x0000FF, 0xFFFFFF},
               {2, 0xFFFFFF, 0x00FF00},
               {3, 0x0000FF, 0x00FF00}};
  VGridView* view = MakeView(2);
  VGridColor given;
  given.SetColors(0x0000FF, 0x00FF00);
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "mask " << c.mask);
    // Column 1 goes back to white for each mask. Otherwise the even colour set under mask 1 would
    // still be there under mask 2, which expects white.
    view->GetGridColumn(1)->GetColors().SetColors(kGridColorWhite, kGridColorWhite);
    view->SetColumnColors(1, given, c.mask);
    VGridColor out;
    view->GetColumnColors(1, out);
    EXPECT_EQ(out.GetEvenRowColor(), c.even);
    EXPECT_EQ(out.GetOddRowColor(), c.odd);
    // Column 2 was not named in the call, so it keeps white whatever the mask.
    view->GetColumnColors(2, out);
    EXPECT_EQ(out.GetEvenRowColor(), kGridColorWhite);
  }
}

// The name's prefix decides the scope only when the scope given is 10.
TEST_F(GridViewPropertiesTest, BindingNamesAreConvertedByScope) {
  // With scope 10, "<>" gives scope 2, "$" gives scope 0 and no prefix gives scope 1, and the
  // prefix is removed from the stored name. With scope 1 given, "<>atKept" is stored whole and the
  // scope stays 1.
  const struct {
    const char* name;
    SInt32 scope;
    const char* stored;
    SInt32 storedScope;
  } cases[] = {
      {"<>atCities", 10, "atCities", 2}, {"$atLocal", 10, "atLocal", 0},
      {"atPlain", 10, "atPlain", 1},     {"<>atKept", 1, "<>atKept", 1},
      {"atTwo", 2, "atTwo", 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    VGridView* view = MakeView(1);
    view->SetColumnArray(1, VStr<63>(c.name), c.scope);
    VStr<63> out;
    view->GetColumnArrayName(1, out);
    EXPECT_EQ(NameText(out), c.stored);
    EXPECT_EQ(view->GetColumnArrayScope(1), c.storedScope);
    // Naming an array on an unbound column creates the binding, and its type starts as string
    // until a type is set.
    auto* binding = dynamic_cast<VGridVarData*>(view->GetGridColumn(1)->GetData());
    ASSERT_NE(binding, nullptr);
    EXPECT_EQ(binding->GetArrayType(), kGridStringColumn);
    // The header variable goes through the same table of cases, so both setters must convert names
    // in the same way.
    view->SetHeaderVariable(1, VStr<63>(c.name), c.scope);
    view->GetHeaderVariableName(1, out);
    EXPECT_EQ(NameText(out), c.stored);
    EXPECT_EQ(view->GetHeaderVariableScope(1), c.storedScope);
    // Display names: the interprocess mark in front for scope 2 alone.
    view->GetColumnArrayDisplayName(1, out);
    // The length is tested first, so the first character is read only when there is one. 0x25CA is
    // the lozenge character.
    EXPECT_EQ(out.GetLength() > 0 && out.GetUniChar(1) == 0x25CA, c.storedScope == 2);
    view->GetHeaderVariableDisplayName(1, out);
    EXPECT_EQ(out.GetLength() > 0 && out.GetUniChar(1) == 0x25CA, c.storedScope == 2);
    if (c.storedScope == 2) {
      // The mark adds exactly one character: "atCities" has 8, so its display name has 9.
      EXPECT_EQ(out.GetLength(), SInt32(std::strlen(c.stored)) + 1);
    }
    delete view_;
    view_ = nullptr;
  }
}

// A column that is bound already keeps its resolved name and type when it
// is renamed; an unbound column given a type gets an empty binding.
TEST_F(GridViewPropertiesTest, RebindingKeepsTheResolvedNameAndATypeMakesABinding) {
  Run("DATE ARRAY(adDays;2)");
  VGridView* view = MakeView(2);
  BindTo(view, 1, "adDays", kGridDateColumn, 1);
  auto* binding = dynamic_cast<VGridVarData*>(view->GetGridColumn(1)->GetData());
  view->SetColumnArray(1, VStr<63>("<>adOther"), 10);
  // The same object must still be there: renaming changes the binding in place, so pointers to it
  // stay good.
  ASSERT_EQ(view->GetGridColumn(1)->GetData(), binding);
  EXPECT_EQ(NameText(binding->GetArrayName()), "adOther");
  EXPECT_EQ(binding->GetArrayScope(), 2);
  // The binding keeps two names. The one given, with its scope, is now adOther in scope 2, while
  // the reference used to reach the array still says adDays.
  EXPECT_EQ(language::test::Str(binding->GetArrayRef()), "adDays");
  EXPECT_EQ(binding->GetArrayType(), kGridDateColumn);

  // Column 2 has no binding yet, so the type needs one to be stored in. The new binding names no
  // array: no scope, an empty name and an empty reference.
  view->SetColumnArrayType(2, kGridBooleanColumn);
  auto* made = dynamic_cast<VGridVarData*>(view->GetGridColumn(2)->GetData());
  ASSERT_NE(made, nullptr);
  EXPECT_EQ(made->GetArrayType(), kGridBooleanColumn);
  EXPECT_EQ(made->GetArrayScope(), kGridNoScope);
  EXPECT_EQ(made->GetArrayName().GetLength(), 0);
  // The reference is a Pascal string, so a zero first byte means a length of zero.
  EXPECT_EQ(made->GetArrayRef()[0], 0);
  // A second type goes into the binding made above and does not replace it.
  view->SetColumnArrayType(2, kGridTimeColumn);
  EXPECT_EQ(view->GetGridColumn(2)->GetData(), made);
  EXPECT_EQ(made->GetArrayType(), kGridTimeColumn);
}

// Only a shown, enterable column bound to an array of something other
// than pictures can be edited.
TEST_F(GridViewPropertiesTest, OnlyVisibleEnterableBoundNonPictureColumnsAreEditable) {
  Run("TEXT ARRAY(atNames;2)");
  Run("PICTURE ARRAY(agPictures;2)");
  VGridView* view = MakeView(5, 600);
  // Column 1 meets all the conditions. Column 2 holds pictures, column 3 is hidden and column 4
  // takes no entry, so each of those fails on one condition alone.
  BindTo(view, 1, "atNames", kGridTextColumn, 1);
  BindTo(view, 2, "agPictures", kGridPictureColumn, 1);
  BindTo(view, 3, "atNames", kGridTextColumn, 1);
  view->SetColumnVisible(3, false);
  BindTo(view, 4, "atNames", kGridTextColumn, 1);
  view->GetGridColumn(4)->SetEnterable(false);
  // Column 5: enterable, shown, no array.
  const bool expected[] = {true, false, false, false, false};
  for (SInt32 c = 1; c <= 5; ++c) EXPECT_EQ(view->IsColumnEditable(c), expected[c - 1]) << c;
}

// Disabling entry on the edited column ends the edit without a write and
// invalidates its cells (scrolled, clipped and below the header); enabling
// it again opens no edit.
TEST_F(GridViewPropertiesTest, DisablingTheEditedColumnEndsTheEditAndInvalidatesItsCells) {
  Run("TEXT ARRAY(atNames;2)");
  Run("atNames{1}:=\"Ada\"");
  const VRect rect(0, 0, 200, 100);
  // Built here and not by MakeView because the test needs the subclass that records its
  // rectangles. view_ gets the pointer, as it does for the other tests' views.
  auto* view = new InvalidatingGridView(host_, nullptr, &rect);
  view_ = view;
  view->SetColumnHeaderShown(true, false);
  view->InsertColumns(1, 3, false);
  // Three columns of 120 make 360 in a view 200 wide, which leaves room to scroll by a full
  // column.
  for (SInt32 c = 1; c <= 3; ++c) view->SetGridColumnWidth(c, 120);
  VSplittedPane* pane = view->GetCurrentPane();
  VCellScrolledView* body = VCellView::GetBodyView(pane);
  ASSERT_NE(body, nullptr);
  // The pane snaps to column edges: column 2 starts at its left edge.
  view->ScrollPaneBy(120, 0, pane->GetColumn(), pane->GetRow(), false);
  // The rectangles expected further down are worked out from this offset, so the test stops here
  // if the pane did not scroll by exactly 120.
  ASSERT_EQ(body->GetScrollH(), 120);
  const SInt32 header = view->GetHeaderHeight(false);
  ASSERT_GT(header, 0);

  BindTo(view, 2, "atNames", kGridTextColumn, 1);
  view->SetGridRowCount(2);
  view->StartCellEdit(2, 1);
  VGridInputControl* editor = view->GetActiveEditor();
  ASSERT_NE(editor, nullptr);
  VStr<31> typed("Eve");
  // The editor now holds a changed text that has not been written to the array. Finding "Ada" in
  // row 1 afterwards shows that ending the edit dropped it.
  editor->SetValue(&typed, nullptr);
  editor->SetModified(true);
  view->rects.clear();
  view->SetColumnEnterable(2, false);
  EXPECT_EQ(view->GetActiveEditor(), nullptr);
  EXPECT_FALSE(view->GetGridColumn(2)->IsEditing());
  EXPECT_EQ(view->GetEditColumn(), 0);
  EXPECT_EQ(view->GetEditRow(), 0);
  // GetValue hands over an object that the caller must delete, hence the unique_ptr.
  std::unique_ptr<VValue> value(view->GetGridColumn(2)->GetData()->GetValue(1));
  EXPECT_EQ(ValueText(value.get()), "Ada");
  // The column's cells, below the header, as wide as the column.
  bool cells = false;
  // Column 2 covers 120 .. 240, so after the scroll of 120 its left edge is at 0. One match is
  // enough, since ending the edit may invalidate other rectangles as well.
  for (const auto& r : view->rects)
    cells = cells || (r.left == 0 && r.width == 120 && r.top == header &&
                      r.height == body->GetHeight() && r.mode == kInvalPending);
  EXPECT_TRUE(cells);

  view->rects.clear();
  view->SetColumnEnterable(2, true);
  EXPECT_TRUE(view->GetGridColumn(2)->IsEnterable());
  EXPECT_FALSE(view->GetGridColumn(2)->IsEditing());
  EXPECT_EQ(view->GetEditColumn(), 0);
  // Column 3 (120 .. 240) is cut at the pane's right edge; column 1 lies
  // wholly left of the pane and invalidates nothing.
  view->rects.clear();
  view->SetColumnEnterable(3, false);
  view->SetColumnEnterable(1, false);
  // After the scroll column 1 covers -120 .. 0, so the two calls together leave just the rectangle
  // of column 3.
  ASSERT_EQ(view->rects.size(), 1u);
  EXPECT_EQ(view->rects[0].left, 120);
  EXPECT_EQ(view->rects[0].width, body->GetWidth() - 120);
  // An edit of another column is left alone.
  view->StartCellEdit(2, 1);
  ASSERT_TRUE(view->GetGridColumn(2)->IsEditing());
  view->SetColumnEnterable(3, false);
  EXPECT_TRUE(view->GetGridColumn(2)->IsEditing());
  EXPECT_EQ(view->GetEditColumn(), 2);
  EXPECT_NE(view->GetActiveEditor(), nullptr);
}

// A column's in-cell control follows its entry: a disabled column's check
// boxes no longer act.
TEST_F(GridViewPropertiesTest, TheInCellControlsCommandFollowsTheColumnsEntry) {
  Run("BOOLEAN ARRAY(abFlags;2)");
  VGridView* view = MakeView(2);
  BindTo(view, 1, "abFlags", kGridBooleanColumn, 1);
  // The column needs the check box display and its controls enabled before it has a control whose
  // command can be looked at.
  VGridFormat checkBoxes;
  checkBoxes.SetBooleanDisplay(kGridBooleanAsCheckBox);
  view->SetColumnFormat(1, checkBoxes, kGridFormatAll);
  view->GetGridColumn(1)->SetControlsEnabled(true);
  VGridControlView* controlView = view->GetGridColumn(1)->GetControl();
  ASSERT_NE(controlView, nullptr);
  // The view wraps the control and hands it back as a more general type. The cast reaches the
  // grid's own control, whose command is what a click would trigger.
  auto* control = dynamic_cast<VGridControl*>(controlView->GetControl());
  ASSERT_NE(control, nullptr);
  ASSERT_NE(control->GetCommand(), nullptr);
  ASSERT_TRUE(control->GetCommand()->IsEnabled());
  // Column 0 stands for all the columns, so column 1's command goes off with the rest. The next
  // call brings back column 1 alone.
  view->SetColumnEnterable(0, false);
  EXPECT_FALSE(control->GetCommand()->IsEnabled());
  view->SetColumnEnterable(1, true);
  EXPECT_TRUE(control->GetCommand()->IsEnabled());
  // A control rebuilt while the column takes no entry (the boolean texts
  // changed) starts disabled.
  view->SetColumnEnterable(1, false);
  view->SetColumnFormat(1, checkBoxes, kGridFormatAll);
  // The control is fetched again, because the pointers taken earlier may refer to the one that was
  // replaced.
  controlView = view->GetGridColumn(1)->GetControl();
  ASSERT_NE(controlView, nullptr);
  control = dynamic_cast<VGridControl*>(controlView->GetControl());
  ASSERT_NE(control, nullptr);
  EXPECT_FALSE(control->GetCommand()->IsEnabled());
}

// The row arrays: -255 without one, 0 outside 0 .. count or for an array
// that holds no longints, otherwise the row's element, element 0 included.
TEST_F(GridViewPropertiesTest, RowStylesAndColoursComeFromTheirLongintArrays) {
  Run("LONGINT ARRAY(alStyle;5)");
  // Element i holds i * 10 + 1, so element 0 holds 1 and element 5 holds 51. The values differ
  // from one another and from 0, so a read that is off by one row shows up.
  for (int i = 0; i <= 5; ++i)
    Run("alStyle{" + std::to_string(i) + "}:=" + std::to_string(i * 10 + 1));
  Run("TEXT ARRAY(atStyle;5)");
  Run("LONGINT ARRAY(alBack;1)");
  Run("alBack{1}:=7");
  VGridView* view = MakeView(1);
  // Makes a binding that belongs to no column and gives it to the view, which keeps it; the test
  // does not delete it. The name is also converted to a Pascal string because the reference is
  // stored in that form.
  auto adopt = [&](VGridView::RowArray which, const char* name) {
    auto* array = new VGridVarData;
    array->SetArrayName(VStr<31>(name));
    Str255 ref;
    VStr<31>(name).ToPString(ref, 31, kCharSetMacRoman);
    array->SetVariableRef(ref, 1);
    view->AdoptRowArray(which, array);
  };
  // Nothing has been adopted yet, so all three row arrays answer that there is no value.
  EXPECT_EQ(view->GetRowStyle(1), VGridView::kNoRowValue);
  EXPECT_EQ(view->GetRowFontColor(1), VGridView::kNoRowValue);
  EXPECT_EQ(view->GetRowBackColor(1), VGridView::kNoRowValue);
  adopt(VGridView::kRowStyleArray, "alStyle");
  adopt(VGridView::kRowBackColorArray, "alBack");
  const struct {
    SInt32 row, style;
  } rows[] = {{0, 1}, {1, 11}, {5, 51}, {6, 0}, {-1, 0}, {0x7FFFFFFF, 0}};
  // Row 6 is one past the five elements, and 0x7FFFFFFF tries the largest row number a caller can
  // pass. Both answer 0, which differs from the answer given when no array is set.
  for (const auto& r : rows) EXPECT_EQ(view->GetRowStyle(r.row), r.style) << "row " << r.row;
  EXPECT_EQ(view->GetRowBackColor(1), 7);
  EXPECT_EQ(view->GetRowFontColor(1), VGridView::kNoRowValue);
  // The array a method makes a text array in its place.
  adopt(VGridView::kRowStyleArray, "atStyle");
  // An array is set, so the answer is 0 and not kNoRowValue, even though its elements are texts.
  EXPECT_EQ(view->GetRowStyle(1), 0);
  // A name no table holds.
  adopt(VGridView::kRowStyleArray, "alMissing");
  EXPECT_EQ(view->GetRowStyle(1), 0);

  VStr<63> out;
  view->GetRowArrayName(VGridView::kRowBackColorArray, out);
  EXPECT_EQ(NameText(out), "alBack");
  EXPECT_EQ(view->GetRowArrayScope(VGridView::kRowBackColorArray), 1);
  view->GetRowArrayName(VGridView::kRowFontColorArray, out);
  EXPECT_EQ(NameText(out), "");
  EXPECT_EQ(view->GetRowArrayScope(VGridView::kRowFontColorArray), kGridNoScope);
  // 3 is not the number of a row array. It is answered like a row array that has not been set,
  // with an empty name and no scope.
  view->GetRowArrayName(3, out);
  EXPECT_EQ(NameText(out), "");
  EXPECT_EQ(view->GetRowArrayScope(3), kGridNoScope);
}

// The columns' names and pointers in language arrays, one element per
// column; names longer than an element are cut.
TEST_F(GridViewPropertiesTest, ColumnAndHeaderArraysHoldNamesAndPointers) {
  Run("TEXT ARRAY(atNames;2)");
  Run("LONGINT ARRAY(<>alShared;2)");
  VGridView* view = MakeView(3);
  BindTo(view, 1, "atNames", kGridTextColumn, 1);
  // The statement above writes the name with "<>", while the binding takes the bare name and
  // carries the prefix as scope 2.
  BindTo(view, 2, "alShared", kGridNumberColumn, 2);
  // Forty characters fit the column's own name but not an element of the names array, so the cut
  // has to happen when the array is filled.
  const std::string longName(40, 'n');
  view->SetColumnName(1, VStr<63>(longName.c_str()));
  view->SetColumnName(2, VStr<63>("Shared"));
  view->SetHeaderName(3, VStr<63>("Head3"));
  // The reference alone is set, without a display name, so the pointer read from the header arrays
  // must come from the reference.
  view->GetGridHeader(2)->SetVariableRef(language::test::PStr("vSort"), 1);

  ASSERT_TRUE(view->GetColumnArrays(&names_, &pointers_));
  EXPECT_EQ(names_.type, kStringArrayType);
  EXPECT_EQ(pointers_.type, kPointerArrayType);
  EXPECT_EQ(names_.array.count, 3);
  EXPECT_EQ(pointers_.array.count, 3);
  // Elements of 32 bytes hold a length and 31 characters.
  EXPECT_EQ(language::test::ElementText(names_, 1), longName.substr(0, 31));
  EXPECT_EQ(language::test::ElementText(names_, 2), "Shared");
  EXPECT_EQ(language::test::ElementText(names_, 3), "");
  // Column 3 has no array, yet it still gets an element so that element numbers match column
  // numbers. Its pointer has scope 10 and an empty name.
  const struct {
    SInt32 column;
    UInt8 scope;
    const char* name;
  } expected[] = {{1, 1, "atNames"}, {2, 2, "alShared"}, {3, 10, ""}};
  for (const auto& e : expected) {
    const language::PointerTarget target = PointerElement(pointers_, e.column);
    EXPECT_EQ(target.kind, language::kVariablePointerKind) << e.column;
    EXPECT_EQ(target.scope, e.scope) << e.column;
    EXPECT_EQ(language::test::Str(target.name), e.name) << e.column;
    EXPECT_EQ(target.elementIndex, -1) << e.column;
  }

  // The same two values are passed again, so the columns' names and pointers must give way to
  // those of the headers.
  ASSERT_TRUE(view->GetHeaderArrays(&names_, &pointers_));
  EXPECT_EQ(names_.array.count, 3);
  EXPECT_EQ(language::test::ElementText(names_, 3), "Head3");
  EXPECT_EQ(PointerElement(pointers_, 2).scope, 1);
  EXPECT_EQ(language::test::Str(PointerElement(pointers_, 2).name), "vSort");
  // Header 1 has no variable, so its element is present but names no scope.
  EXPECT_EQ(PointerElement(pointers_, 1).scope, kGridNoScope);

  auto* style = new VGridVarData;
  style->SetArrayScope(1);
  style->SetVariableRef(language::test::PStr("alStyle"), 1);
  view->AdoptRowArray(VGridView::kRowStyleArray, style);
  ASSERT_TRUE(view->GetRowArrayPointers(&pointers_));
  // One element for each kind of row array, however many columns the view has. The style array
  // comes first; the two that are not set are empty.
  EXPECT_EQ(pointers_.array.count, 3);
  EXPECT_EQ(language::test::Str(PointerElement(pointers_, 1).name), "alStyle");
  EXPECT_EQ(PointerElement(pointers_, 1).scope, 1);
  for (SInt32 i : {2, 3}) {
    EXPECT_EQ(PointerElement(pointers_, i).scope, kGridNoScope) << i;
    EXPECT_EQ(PointerElement(pointers_, i).name[0], 0) << i;
  }
}

// When an array cannot be made no element is written; the names come
// first, so their failure leaves the pointers as they were.
TEST_F(GridViewPropertiesTest, ArraysThatCannotBeMadeGetNoElements) {
  VGridView* view = MakeView(2);
  view->SetColumnName(1, VStr<63>("one"));
  // A longint array with one element is put in first. If it is still there after the failed call,
  // the pointers were not touched.
  ASSERT_TRUE(PrepareArrayValue(&pointers_, kLongintArrayType, 1, true, 0, true));
  // With 1 the names already fail. With 2, used below, the names can be made and it is the
  // pointers that fail.
  platform::sim::FailAllocationAfter(1);
  EXPECT_FALSE(view->GetColumnArrays(&names_, &pointers_));
  platform::sim::ResetMemoryHooks();
  EXPECT_EQ(pointers_.type, kLongintArrayType);
  EXPECT_EQ(pointers_.array.count, 1);

  platform::sim::FailAllocationAfter(2);
  EXPECT_FALSE(view->GetColumnArrays(&names_, &pointers_));
  platform::sim::ResetMemoryHooks();
  ASSERT_EQ(names_.type, kStringArrayType);
  // Column 1 is called "one", yet its element is empty: the names are filled in only after both
  // arrays exist.
  EXPECT_EQ(language::test::ElementText(names_, 1), "");

  // This call makes a single array, so failing the first allocation is enough.
  platform::sim::FailAllocationAfter(1);
  EXPECT_FALSE(view->GetRowArrayPointers(&pointers_));
  platform::sim::ResetMemoryHooks();
}

// The tip's list and item come from the database's tip store; tip 0, an
// unknown tip and a missing store leave both 0.
TEST_F(GridViewPropertiesTest, HeaderTipsTakeTheirListAndItemFromTheTipStore) {
  const std::string dir = platform::test::MakeTempFolder("q7gridtips-");
  ASSERT_FALSE(dir.empty());
  auto* structure = new VMacResFile(FSRef{dir + "/structure.rsrc"}, 1);
  ASSERT_TRUE(structure->IsOpen());
  // 'LiHe' entries: a 16-byte text (length first), then the key.
  std::string table;
  // An entry takes 18 bytes, with the key's high byte first. ":100,3" with key 8 becomes the
  // length 6, six characters, nine zero bytes, then 0 and 8.
  for (const auto& [text, key] : {std::pair{":100,3", 8}, std::pair{"Plain help", 7}}) {
    std::string entry(1, char(std::strlen(text)));
    entry += text;
    entry.resize(16, '\0');
    entry.push_back(char(key >> 8));
    entry.push_back(char(key & 0xFF));
    table += entry;
  }
  ASSERT_EQ(structure->AddResource(debugger::kTipEntriesType, 0, nullptr, table.data(),
                                   SInt32(table.size())),
            0);
  VGridView* view = MakeView(1);
  view->SetHeaderTip(1, 8);
  EXPECT_EQ(view->GetGridHeader(1)->GetTipListId(), 0);  // no store yet
  debugger::Tips().design = new debugger::DesignTipsManager(structure, true);
  // ":100,3" yields list 100 and item 3, while a plain text yields neither. Tip 8 comes back
  // before tip 0 so that the last case starts from 100 and 3 and shows that they are cleared.
  const struct {
    SInt16 tip, list, item;
  } cases[] = {{8, 100, 3}, {7, 0, 0}, {99, 0, 0}, {8, 100, 3}, {0, 0, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "tip " << c.tip);
    view->SetHeaderTip(1, c.tip);
    EXPECT_EQ(view->GetHeaderTip(1), c.tip);
    EXPECT_EQ(view->GetGridHeader(1)->GetTipListId(), c.list);
    EXPECT_EQ(view->GetGridHeader(1)->GetTipItem(), c.item);
  }
  // The store is global, so it has to go before the test ends, or later tests would find one. The
  // folder holding its file is removed after it.
  debugger::DeleteDesignTips();
  platform::test::RemoveTempFolder(dir);
}

// A header's picture variable is answered only for the picture-variable
// kind.
TEST_F(GridViewPropertiesTest, OnlyAPictureVariableHeaderNamesItsVariable) {
  VGridView* view = MakeView(2);
  // Both headers are given a name and a scope by the same call; only the kind differs, so the kind
  // must decide the answers below.
  view->GetGridHeader(1)->SetPicture(kGridHeaderPictureVariable, VStr<31>("vPict"), 2,
                                     kGridHeaderPictureLeft);
  view->GetGridHeader(2)->SetPicture(kGridHeaderPictureResource, VStr<31>("128"), 1,
                                     kGridHeaderPictureLeft);
  VStr<63> out;
  EXPECT_EQ(view->GetHeaderPictureVariable(1, out), 2);
  EXPECT_EQ(NameText(out), "vPict");
  EXPECT_EQ(view->GetHeaderPictureVariable(2, out), kGridNoScope);
  // The string still held "vPict" from header 1, so the empty text shows that the getter clears
  // it.
  EXPECT_EQ(NameText(out), "");
  EXPECT_EQ(view->GetHeaderPictureKind(2), kGridHeaderPictureResource);
}

// A header without a font of its own starts from the font's constructor
// values, not from the default header font.
TEST_F(GridViewPropertiesTest, AHeaderWithoutAFontStartsFromTheConstructorValues) {
  VGridView* view = MakeView(1);
  VGridColumn* column = view->GetGridColumn(1);
  // The header the column came with is replaced by one made with no font, which is the state this
  // test needs.
  column->SetHeader(new VGridHeader(column, nullptr));
  ASSERT_EQ(view->GetGridHeader(1)->GetFont(), nullptr);
  // A bold face and font number 4 are put in the shared default so that they would be noticed if
  // the header's new font were copied from it.
  DefaultHeaderFont().SetFontNumber(4);
  DefaultHeaderFont().SetFace(kGridFaceBold);
  VGridFont given;
  given.SetFontSize(15);
  // The mask passes on the size alone. The header gets 15 from the given font, and its number and
  // face come from the constructor.
  view->SetHeaderFont(1, given, kGridFontSize);
  VGridFont out;
  view->GetHeaderFont(1, out);
  EXPECT_EQ(out.GetFontSize(), 15);
  EXPECT_EQ(out.GetFontNumber(), VGridFont().GetFontNumber());
  EXPECT_EQ(out.GetFace(), 0);
}

// The stretched last column takes a new width as its own; the stretch is
// redone over it.
TEST_F(GridViewPropertiesTest, TheStretchedColumnRemembersTheWidthItIsGiven) {
  VGridView* view = MakeView(2, 300);
  // Column 0 sets both columns to 50. Together they fill 100 of the 300, so the last column is
  // stretched over the rest and its own 50 is remembered apart from the width shown.
  view->SetGridColumnWidth(0, 50);
  EXPECT_EQ(view->GetColumnWidth(1, false), 50);
  ASSERT_EQ(view->GetStretchedColumn(), 2);
  EXPECT_EQ(view->GetStretchedColumnWidth(), 50);
  const SInt16 stretched = view->GetColumnWidth(2, false);
  EXPECT_GT(stretched, 50);
  // 50 and 70 still leave room, so the shown width stays the same and only the remembered width
  // changes.
  view->SetGridColumnWidth(2, 70);
  EXPECT_EQ(view->GetStretchedColumn(), 2);
  EXPECT_EQ(view->GetStretchedColumnWidth(), 70);
  EXPECT_EQ(view->GetColumnWidth(2, false), stretched);
  // Wider than the room: no stretch, the width as given.
  view->SetGridColumnWidth(2, 400);
  EXPECT_EQ(view->GetStretchedColumn(), -1);
  EXPECT_EQ(view->GetColumnWidth(2, false), 400);
}

// The language's column insertion resets a column to the list box's
// defaults: width, limits, string type, the default cell format, the
// view's font and colours; column 0 does all but the array type.
TEST_F(GridViewPropertiesTest, DefaultsGiveTheListBoxsOwnFontColoursAndLimits) {
  // Three columns of 120 are wider than the pane: none is stretched.
  VGridView* view = MakeView(3, 300);
  // These values differ from the size 30 the columns get below, so a value found later tells which
  // source it came from.
  view->GetDefaultFont().SetFontSize(13);
  view->GetDefaultFont().SetFontNumber(3);
  view->GetDefaultColors().SetColors(0x112233, 0x445566);
  VStr<31> defaultFormat("#,##0");
  DefaultCellFormat().SetNumberFormat(defaultFormat);
  // Each column first gets a date type and a font of size 30, so a column that was left alone can
  // be told from one that was reset.
  for (SInt32 c = 1; c <= 3; ++c) {
    view->SetColumnArrayType(c, kGridDateColumn);
    VGridFont font;
    font.SetFontSize(30);
    view->SetColumnFont(c, font, kGridFontAll);
  }
  view->ApplyColumnDefaults(2);
  view->ApplyHeaderDefaults(2);
  // A column that was not reset is checked by its font size alone, so type matters only for the
  // reset ones.
  auto check = [&](SInt32 c, bool reset, UInt8 type) {
    SCOPED_TRACE(testing::Message() << "column " << c);
    VGridFont font;
    view->GetColumnFont(c, font);
    EXPECT_EQ(font.GetFontSize(), reset ? 13 : 30);
    if (!reset) return;
    EXPECT_EQ(view->GetColumnWidth(c, false), 120);
    EXPECT_EQ(view->GetColumnMinWidth(c), 10);
    EXPECT_EQ(view->GetColumnMaxWidth(c), 32000);
    EXPECT_EQ(font.GetFontNumber(), 3);
    VGridColor colors;
    view->GetColumnColors(c, colors);
    EXPECT_EQ(colors.GetEvenRowColor(), 0x112233);
    EXPECT_EQ(colors.GetOddRowColor(), 0x445566);
    VGridFormat format;
    view->GetColumnFormat(c, format);
    VStr<63> shown;
    format.GetNumberFormat(shown);
    EXPECT_EQ(NameText(shown), "#,##0");
    EXPECT_TRUE(view->GetGridColumn(c)->HasOwnFormat());
    EXPECT_EQ(dynamic_cast<VGridVarData*>(view->GetGridColumn(c)->GetData())->GetArrayType(), type);
    VGridFont header;
    view->GetHeaderFont(c, header);
    EXPECT_EQ(header.GetFontSize(), 13);
  };
  check(1, false, kGridDateColumn);
  check(2, true, kGridStringColumn);
  check(3, false, kGridDateColumn);
  // Now all three columns are reset, but their array types stay: 1 and 3 are still date columns,
  // and 2 is still the string column that the earlier call made it.
  view->ApplyColumnDefaults(0);
  view->ApplyHeaderDefaults(0);
  for (SInt32 c = 1; c <= 3; ++c) check(c, true, c == 2 ? kGridStringColumn : kGridDateColumn);
}

}  // namespace
}  // namespace listbox::test
