// The cells of a grid view drawn from language arrays, against goldens
// drawn with the test font: formats, fonts, row colours, grid lines,
// headers, and the design view's texts.
#include <gtest/gtest.h>

#include "forms/listbox/ui/GridViewTestFixture.h"
#include "forms/listbox/ui/VGridFormat.h"
#include "framework/system/DrawingUtilities.h"
#include "framework/system/VImageData.h"
#include "platform/Resources.h"
#include "platform/draw/GoldenImages.h"
#include "platform/draw/PortImages.h"

namespace listbox::test {
namespace {

// The pixels of a world, as RGB bytes.
std::vector<UInt8> Pixels(GWorldPtr world) {
  platform::RGBImage image;
  EXPECT_EQ(platform::draw::ReadPortImage(world, &image), noErr);
  return image.rgb;
}

class GridCellDrawingTest : public GridViewTest {
 protected:
  // Texts, longints and booleans in three columns of a 60-pixel pane.
  DrawingGridView* ThreeColumns() {
    Run("TEXT ARRAY(atNames;3)");
    Run("atNames{1}:=\"Ada\"");
    Run("atNames{2}:=\"Bo\"");
    Run("atNames{3}:=\"Cy\"");
    Run("LONGINT ARRAY(alAges;3)");
    Run("alAges{1}:=7");
    Run("alAges{2}:=42");
    Run("alAges{3}:=-3");
    Run("BOOLEAN ARRAY(abMember;3)");
    Run("abMember{1}:=True");
    DrawingGridView* view = MakeDrawingView(3, 150, 80);
    Bind(view, 1, "atNames", kGridTextColumn);
    Bind(view, 2, "alAges", kGridNumberColumn);
    Bind(view, 3, "abMember", kGridBooleanColumn);
    view->RestoreStretchedColumn();
    view->SetColumnWidth(40, 1, false);
    view->SetColumnWidth(40, 2, false);
    view->SetColumnWidth(40, 3, false);
    view->SetGridRowCount(3);
    view->GetGridHeader(1)->SetTitle(VStr<63>("Name"));
    view->GetGridHeader(2)->SetTitle(VStr<63>("Age"));
    view->GetGridHeader(3)->SetTitle(VStr<63>(":145,1"));
    view->UpdateLayout(false);
    return view;
  }
};

// Numbers right, texts left; row 1 in the odd colour, row 2 in the even
// one, the selected row 3 in the look's selection colour; grey lines with
// the last column's right edge left out and that column stretched to the
// pane's edge; a boolean's texts resolved from a string list, an empty
// false text drawing nothing; the header of the sorted column with its
// indicator.
TEST_F(GridCellDrawingTest, ArraysDrawThroughTheirColumnsFormatsAndColours) {
  DrawingGridView* view = ThreeColumns();
  for (SInt32 c = 1; c <= 3; ++c) view->GetGridColumn(c)->GetColors().SetColors(0xE0E0E0, 0xFFFFFF);
  VGridFormat format;
  format.SetTrueText(VStr<80>(":145,1"));
  view->GetGridColumn(3)->SetFormat(format, kGridFormatTrueText);
  Run("BOOLEAN ARRAY(abSelected;3)");
  Run("abSelected{3}:=True");
  auto* selection = new VGridVarData;
  Str255 name;
  VStr<31>("abSelected").ToPString(name, 31, kCharSetMacRoman);
  selection->SetVariableRef(name, 1);
  view->AdoptSelectionArray(selection);
  Run("vSort:=2");
  Str255 sortName;
  VStr<31>("vSort").ToPString(sortName, 31, kCharSetMacRoman);
  view->GetGridHeader(2)->SetVariableRef(sortName, 1);
  ASSERT_TRUE(view->GetGridHeader(2)->UpdateFromVariable());
  view->SetSortedColumn(2);
  ASSERT_EQ(view->GetStretchedColumn(), 3);
  platform::draw::test::ExpectPortMatchesGolden(DrawGrid(view), "grid-cells", kGridGoldenFolder);
}

// The view keeps no values: what a method changes shows at the next draw.
TEST_F(GridCellDrawingTest, AMethodsChangesShowAtTheNextDraw) {
  DrawingGridView* view = ThreeColumns();
  GWorldPtr before = DrawGrid(view);
  Run("atNames{2}:=\"Zed\"");
  GWorldPtr after = DrawGrid(view);
  EXPECT_NE(Pixels(before), Pixels(after));
  Run("atNames{2}:=\"Bo\"");
  EXPECT_EQ(Pixels(before), Pixels(DrawGrid(view)));
}

// A row background array gives its rows their own colour (a palette
// index); -255 leaves a row the column's colour.
TEST_F(GridCellDrawingTest, TheRowBackgroundArrayColoursItsRows) {
  DrawingGridView* view = ThreeColumns();
  Run("LONGINT ARRAY(alRowBack;3)");
  Run("alRowBack{1}:=-255");
  Run("alRowBack{2}:=5");
  Run("alRowBack{3}:=-255");
  view->GetGridColumn(1)->GetColors().SetColors(0x00FF00, 0xFFFFFF);
  auto* rows = new VGridVarData;
  Str255 name;
  VStr<31>("alRowBack").ToPString(name, 31, kCharSetMacRoman);
  rows->SetVariableRef(name, 1);
  view->AdoptRowArray(VGridView::kRowBackColorArray, rows);
  GWorldPtr world = DrawGrid(view);
  const SInt16 header = view->GetHeaderHeight(false);
  // Inside the first column, right of its text: row 1 white (odd), row 2
  // the palette's colour 5 in place of the column's green, row 3 white.
  const UInt32 five = UInt32(PackPaletteColor(5));
  const UInt32 fiveRGB = (five & 0xFF) << 16 | (five & 0xFF00) | (five >> 16 & 0xFF);
  EXPECT_EQ(PixelRGB(world, 35, SInt16(header + 10)), 0xFFFFFFu);
  EXPECT_EQ(PixelRGB(world, 35, SInt16(header + 30)), fiveRGB);
  EXPECT_EQ(PixelRGB(world, 35, SInt16(header + 50)), 0xFFFFFFu);
}

// A null date and an empty text draw the background and lines alone.
TEST_F(GridCellDrawingTest, EmptyValuesDrawOnlyTheBackground) {
  Run("DATE ARRAY(adDays;2)");
  Run("TEXT ARRAY(atEmpty;2)");
  DrawingGridView* view = MakeDrawingView(2, 100, 50);
  view->SetColumnHeaderShown(false, false);
  Bind(view, 1, "adDays", kGridDateColumn);
  Bind(view, 2, "atEmpty", kGridTextColumn);
  view->SetGridRowCount(2);
  GWorldPtr drawn = DrawGrid(view);
  // The same view over no arrays at all.
  view->GetGridColumn(1)->AdoptData(nullptr);
  view->GetGridColumn(2)->AdoptData(nullptr);
  EXPECT_EQ(Pixels(drawn), Pixels(DrawGrid(view)));
}

// The design view shows each cell's array name and row, the interprocess
// marker in front of an interprocess one, and "Array undefined" in a
// column bound to no array; a header in label mode 1 its resolved title.
TEST_F(GridCellDrawingTest, TheDesignViewNamesTheArrays) {
  DrawingGridView* view = MakeDrawingView(2, 180, 60);
  view->design = true;
  auto* data = new VGridVarData;
  data->SetArrayName(VStr<31>("Name"));
  data->SetArrayScope(2);
  view->GetGridColumn(1)->AdoptData(data);
  view->RestoreStretchedColumn();
  view->SetColumnWidth(80, 1, false);
  view->SetColumnWidth(90, 2, false);
  view->SetGridRowCount(4);
  view->SetRowHeight(16, 0, false);
  view->GetGridHeader(1)->SetTitle(VStr<63>(":145,2"));
  view->UpdateLayout(false);
  platform::draw::test::ExpectPortMatchesGolden(DrawGrid(view), "grid-design-cells",
                                                kGridGoldenFolder);
}

// A picture larger than its cell, in mode 1, is cut at the cell's right and
// bottom edges: nothing is drawn outside the cell.
TEST_F(GridCellDrawingTest, APictureLargerThanItsCellIsCutAtTheCell) {
  Handle picture = GetResource('PICT', 9000);
  ASSERT_NE(picture, nullptr);
  VPictData value(picture, false);
  VGridView* view = MakeView(1);
  VGridFormat format;
  GWorldPtr world = MakeWorld(60, 40);
  {
    VPainter painter(world, true);
    format.DrawValue(view, view->GetGridColumn(1), &painter, &value, 1, DefaultCellFont(),
                     VRect(10, 10, 40, 20));
  }
  for (SInt16 y = 0; y < 40; ++y) {
    for (SInt16 x = 0; x < 60; ++x) {
      if (x < 10 || x >= 50 || y < 10 || y >= 30) {
        ASSERT_EQ(PixelRGB(world, x, y), 0xFFFFFFu) << x << "," << y;
      }
    }
  }
  platform::draw::test::ExpectPortMatchesGolden(world, "grid-picture-cell", kGridGoldenFolder);
}

// A header picture taller than the header is drawn as high as the header's
// inset box; with position 2 a picture narrower than the header sits at
// its right edge and the title ends where the picture begins.
TEST_F(GridCellDrawingTest, AHeadersPictureSitsAtItsRightEdgeCutToItsHeight) {
  DrawingGridView* view = MakeDrawingView(1, 150, 17);
  VGridHeader* header = view->GetGridHeader(1);
  header->SetTitle(VStr<63>("A title wider than its room"));
  header->SetPicture(kGridHeaderPictureResource, VStr<63>("9000"), 10, kGridHeaderPictureRight);
  platform::draw::test::ExpectPortMatchesGolden(DrawGrid(view), "grid-header-picture",
                                                kGridGoldenFolder);
  EXPECT_TRUE(header->HasCachedPicture());
  EXPECT_FALSE(header->IsPictureChanged());
}

}  // namespace
}  // namespace listbox::test
