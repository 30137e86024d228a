/*
 * Exercises a list box header from three sides: the sort value it shares with a language variable,
 * the settings it copies and streams, and the boxes and titles it draws. The variable tests run an
 * assignment, bind the header with SetVariableRef and then compare what the header reports with
 * what the language holds, read back through Variable and Stamp. The stream test also feeds
 * damaged bytes to fresh headers. Drawing is checked once against a golden image and once against
 * the recorded box calls.
 */
#include "forms/listbox/ui/VGridHeader.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "forms/listbox/ui/GridViewTestFixture.h"
#include "language/core/LangValue.h"
#include "language/core/VariableAccess.h"
#include "platform/DamagedInputs.h"
#include "platform/draw/GoldenImages.h"

namespace listbox::test {
namespace {

Str255 gName;
// Builds the Pascal string in the one shared buffer gName, cut to 31 characters. The next call
// overwrites it, so two results cannot be held at the same time.
ConstStr255Param Name(const char* text) {
  VStr<31>(text).ToPString(gName, 31, kCharSetMacRoman);
  return gName;
}

class GridHeaderTest : public GridViewTest {
 protected:
  LangValue Variable(const char* name) {
    LangValue value;
    GetTypedVariable(nullptr, 1, Name(name), &value, nullptr, nullptr, nullptr);
    return value;
  }
  // A stamp taken before and after a call shows whether the variable was written, even when the
  // value stays the same. It stays 0 when the lookup does not fill it in.
  UInt32 Stamp(const char* name) {
    LangValue value;
    UInt32 stamp = 0;
    GetTypedVariable(nullptr, 1, Name(name), &value, nullptr, nullptr, &stamp);
    return stamp;
  }
};

TEST_F(GridHeaderTest, TheSortValueFollowsTheHeaderVariable) {
  // The change and the value are expected separately because they can differ: the text case
  // reports a change while the sort value stays 0.
  const struct {
    const char* assignment;
    bool changed;
    SInt32 sortValue;
  } cases[] = {
      {"vSort:=1", true, 1},      // a longint set by a method
      {"vSort:=1.6", true, 2},    // a real is rounded
      {"vSort:=\"2\"", true, 0},  // a text leaves the value as it was
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.assignment);
    VGridHeader header(nullptr, nullptr);
    Run(c.assignment);
    // Bound after the assignment, because binding to a missing variable makes it a longint zero,
    // as the next test shows, and the case's own type has to be there first.
    header.SetVariableRef(Name("vSort"), 1);
    EXPECT_EQ(header.UpdateFromVariable(), c.changed);
    EXPECT_EQ(header.GetSortValue(), c.sortValue);
    // Unchanged since: nothing new.
    EXPECT_FALSE(header.UpdateFromVariable());
    // Removes the variable so that the next case does not start from this one's type.
    Run("CLEAR VARIABLE(vSort)");
  }
}

TEST_F(GridHeaderTest, EnsureVariablesMakesAMissingHeaderVariableALongintZero) {
  VGridHeader header(nullptr, nullptr);
  header.SetVariableRef(Name("vMissing"), 1);
  // Nothing is asked of the header between binding and this lookup, so SetVariableRef alone has to
  // have made the variable.
  const LangValue made = Variable("vMissing");
  EXPECT_EQ(made.type, kLongintType);
  EXPECT_EQ(made.longint, 0);
  // A header without a variable name reaches nothing.
  VGridHeader unbound(nullptr, nullptr);
  EXPECT_FALSE(unbound.UpdateFromVariable());
}

TEST_F(GridHeaderTest, WritingTheSortValueKeepsTheVariablesType) {
  Run("vReal:=0.0");
  VGridHeader header(nullptr, nullptr);
  header.SetVariableRef(Name("vReal"), 1);
  // Takes in the first assignment, so that the later checks see just the writes made below. The
  // sort value is now 0, which is what makes the first WriteSortValue a repeat.
  ASSERT_TRUE(header.UpdateFromVariable());
  // The same value again writes nothing.
  const UInt32 before = Stamp("vReal");
  header.WriteSortValue(0, true);
  EXPECT_EQ(Stamp("vReal"), before);
  header.WriteSortValue(2, true);
  const LangValue written = Variable("vReal");
  EXPECT_EQ(written.type, kRealType);
  EXPECT_EQ(written.real, 2.0);
  // The program's own write is not reported as a change; a method's is.
  EXPECT_FALSE(header.UpdateFromVariable());
  header.WriteSortValue(1, false);
  EXPECT_TRUE(header.UpdateFromVariable());
  EXPECT_EQ(header.GetSortValue(), 1);
}

// Decided for stored forms and duplicated columns: a copy takes the
// source's object name as its variable name and the source's header
// variable as its picture variable.
TEST_F(GridHeaderTest, ACopyTakesTheSourcesNamesAsStoredFormsHadThem) {
  VGridHeader source(nullptr, nullptr);
  // The object name and the variable name differ on purpose: the copy's variable name must come
  // out as "Header1", while both of its variable references must hold "vSortName".
  source.SetHeaderName(VStr<63>("Header1"));
  source.SetVariableName(VStr<63>("vSortName"));
  source.SetVariableRef(Name("vSortName"), 1);
  source.SetTitle(VStr<63>("Title"));
  source.SetPicture(kGridHeaderPictureResource, VStr<63>("128"), 10, kGridHeaderPictureRight);
  source.SetTip(5, 1000, 2);
  source.SetDrawState(kGridHeaderInactive);
  VGridHeader copy(nullptr, nullptr);
  copy.SetHeaderName(VStr<63>("Own"));
  copy.CopyFrom(source);

  VStr<63> text;
  copy.GetHeaderName(text);
  EXPECT_EQ(text.CompareStrings(VStr<63>("Own"), true), 0);
  copy.GetVariableName(text);
  EXPECT_EQ(text.CompareStrings(VStr<63>("Header1"), true), 0);
  // The reference is a Pascal string: byte 0 holds the length and the characters start at byte 1.
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(copy.GetVariableRef() + 1),
                        copy.GetVariableRef()[0]),
            "vSortName");
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(copy.GetPictureVariableRef() + 1),
                        copy.GetPictureVariableRef()[0]),
            "vSortName");
  copy.GetTitle(text);
  EXPECT_EQ(text.CompareStrings(VStr<63>("Title"), true), 0);
  EXPECT_EQ(copy.GetVariableScope(), 1);
  EXPECT_EQ(copy.GetPictureKind(), kGridHeaderPictureResource);
  EXPECT_EQ(copy.GetPicturePosition(), kGridHeaderPictureRight);
  EXPECT_EQ(copy.GetTipId(), 5);
  EXPECT_EQ(copy.GetTipListId(), 1000);
  EXPECT_EQ(copy.GetTipItem(), 2);
  EXPECT_EQ(copy.GetDrawState(), kGridHeaderInactive);
  // The source was given no font in this test, yet the copy must have one.
  ASSERT_NE(copy.GetFont(), nullptr);
}

TEST_F(GridHeaderTest, TheStreamFormRoundTripsAndAsksForThePictureAgain) {
  VGridHeader header(nullptr, nullptr);
  header.SetHeaderName(VStr<63>("H"));
  header.SetVariableName(VStr<63>("vS"));
  header.SetVariableRef(Name("vS"), 2);
  header.SetTitle(VStr<63>(":145,1"));
  VGridFont font;
  font.SetUnderline(true);
  header.SetFont(font, kGridFontAll);
  header.SetPicture(kGridHeaderPictureLibrary, VStr<63>("Logo"), 10, kGridHeaderPictureRight);
  header.SetTip(1, 2, 3);
  const std::vector<UInt8> bytes = StreamBytes(header);

  // A header made by the constructor has no picture to build.
  VGridHeader read(nullptr, nullptr);
  EXPECT_FALSE(read.IsPictureChanged());
  ASSERT_EQ(ReadBytes(&read, bytes), 0);
  EXPECT_TRUE(read.IsPictureChanged());
  EXPECT_EQ(read.GetVariableScope(), 2);
  EXPECT_EQ(read.GetPictureKind(), kGridHeaderPictureLibrary);
  EXPECT_EQ(read.GetPictureVariableScope(), 10);
  EXPECT_EQ(read.GetPicturePosition(), kGridHeaderPictureRight);
  EXPECT_EQ(read.GetTipItem(), 3);
  ASSERT_NE(read.GetFont(), nullptr);
  EXPECT_TRUE(read.GetFont()->IsUnderline());
  // Writing the read header again and comparing bytes also covers stored fields that have no check
  // of their own above, such as the title and the names.
  EXPECT_EQ(StreamBytes(read), bytes);

  platform::damage::InputDamager damager(bytes, {{0, 4}}, 142);
  // Results are ignored, since a damaged copy may be refused or may still read. What counts is
  // that reading it and writing it again end without a failure.
  for (UInt32 n = 0; n < 300; ++n) {
    std::string what;
    VGridHeader damaged(nullptr, nullptr);
    (void)ReadBytes(&damaged, damager.Make(n, &what));
    (void)StreamBytes(damaged);
    // Stops at the first failure and names the copy number, which together with the fixed damager
    // arguments identifies the bytes.
    if (HasFailure()) {
      ADD_FAILURE() << "copy " << n << ": " << what;
      return;
    }
  }
}

// Header boxes as the look draws them: the sorted column's indicator and
// its neighbours' marks, the inactive state, the truncated title.
TEST_F(GridHeaderTest, HeadersDrawTheirStatesAndTitles) {
  DrawingGridView* view = MakeDrawingView(3, 150, 17);
  // Undone before the widths are set: a width still remembered for a stretched column would be put
  // back over the 50 by the next UpdateLayout.
  view->RestoreStretchedColumn();
  for (SInt32 c = 1; c <= 3; ++c) view->SetColumnWidth(50, c, false);
  view->UpdateLayout(false);
  Run("vSort:=1");
  view->GetGridHeader(2)->SetVariableRef(Name("vSort"), 1);
  ASSERT_TRUE(view->GetGridHeader(2)->UpdateFromVariable());
  view->SetSortedColumn(2);
  view->GetGridHeader(1)->SetTitle(VStr<63>("A title far wider than its header"));
  view->GetGridHeader(2)->SetTitle(VStr<63>("B"));
  view->GetGridHeader(3)->SetTitle(VStr<63>("C"));
  view->GetGridHeader(3)->SetDrawState(kGridHeaderInactive);
  platform::draw::test::ExpectPortMatchesGolden(DrawGrid(view), "grid-headers", kGridGoldenFolder);
}

// The header box: pressed wins over the inactive state; the box reaches
// one pixel left over the previous column's line, and one more to the
// right for the last visible column.
TEST_F(GridHeaderTest, TheHeaderBoxTakesThePressedAndInactiveStates) {
  VGridView* view = MakeView(2, 200);
  view->RestoreStretchedColumn();
  view->SetColumnWidth(60, 1, false);
  view->SetColumnWidth(60, 2, false);
  const struct {
    SInt32 column;
    bool pressed;
    UInt8 drawState;
    // Column 1 is drawn at 10 with width 60, so its box starts at 9 and is 61 wide. Column 2
    // starts at 10 + 60 = 70, so its box starts at 69 and is 62 wide. The second number is the
    // state: 0 active, -96 inactive, -100 pressed.
    controls::test::DrawnBox box;
  } cases[] = {
      {1, false, kGridHeaderActive, {39, 0, 9, 0, 61, 17, false, ""}},
      {1, false, kGridHeaderInactive, {39, -96, 9, 0, 61, 17, false, ""}},
      {1, true, kGridHeaderInactive, {39, -100, 9, 0, 61, 17, false, ""}},
      {2, false, kGridHeaderActive, {39, 0, 69, 0, 62, 17, false, ""}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "column " << c.column << " state " << int(c.drawState));
    // Recorded anew for each case, so the first box belongs to this case's Draw.
    auto boxes = RecordBoxes();
    VPainter painter(MakeWorld(200, 17), true);
    VGridHeader* header = view->GetGridHeader(c.column);
    header->SetDrawState(c.drawState);
    header->Draw(view, &painter, c.column, 10 + (c.column - 1) * 60, 0, 60, 17, c.pressed, true,
                 true);
    // An ASSERT, because front() on an empty list is undefined.
    ASSERT_FALSE(boxes->empty());
    EXPECT_EQ(boxes->front(), c.box);
  }
}

}  // namespace
}  // namespace listbox::test
