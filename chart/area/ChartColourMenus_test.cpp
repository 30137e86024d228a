// The current attributes over a selection: the selection's common value
// (or its mixed value) wins over the area's defaults, the text block being
// edited wins over the selection, and a selection without text blocks
// answers the mixed style.
#include "chart/area/ChartColourMenus.h"

#include <gtest/gtest.h>

#include "chart/editor/ChartAttributesTestSupport.h"

namespace {

using chart::test::DocBox;

class CurrentAttributesTest : public chart::test::ChartAttributesTest {
 public:
  void SetPen(Handle object, SInt16 width, SInt32 color) {
    ChartPen pen = ObjGetPen(object, chartobj::kPen);
    pen.width = width;
    pen.paint.color = color;
    ObjSetPen(object, chartobj::kPen, pen);
  }
};

TEST_F(CurrentAttributesTest, TheSelectionsCommonValueWinsOverTheDefaults) {
  ChartPen defaults = AreaDefaultPen(area());
  defaults.width = 6144;
  defaults.paint.color = 0x0000FF;
  SetAreaDefaultPen(area(), defaults);
  SetAreaSetting32(area(), chartset::kCornerRadius, 7);

  Handle a = Add(Rect(DocBox(40, 0, 20, 20), 3072));
  Handle b = Add(Rect(DocBox(80, 0, 60, 20), 3072));
  SetPen(a, 1024, 0x00FF00);
  SetPen(b, 2048, 0x00FF00);
  EXPECT_EQ(CurrentLineWidth(area()), 6144) << "nothing selected: the default";
  EXPECT_EQ(CurrentCornerRadius(area()), 7);

  Select({0, 1});
  EXPECT_EQ(CurrentPenColor(area()), 0x00FF00);
  EXPECT_EQ(CurrentLineWidth(area()), kChartMixedLineWidth);
  EXPECT_EQ(CurrentCornerRadius(area()), 3072);
  Select({0});
  EXPECT_EQ(CurrentLineWidth(area()), 1024);
  // A selection without lines has no arrow ends: the mixed value.
  EXPECT_EQ(CurrentArrowEnds(area()), kChartMixedArrowEnds);
}

TEST_F(CurrentAttributesTest, TextStylesComeFromTheEditedBlockThenTheSelection) {
  SetAreaSetting16(area(), chartset::kTextSize, 24);
  Handle text = Add(Text("Q7", DocBox(40, 0, 20, 60)));
  Add(Rect(DocBox(80, 0, 60, 20)));

  Select({1});  // a rectangle alone carries no text style
  const ChartCommonStyle mixed = CurrentTextStyle(area());
  EXPECT_EQ(mixed.font, kChartMixedFont);
  EXPECT_EQ(mixed.size, kChartMixedSize);
  EXPECT_EQ(mixed.face, kChartMixedFace);
  EXPECT_EQ(mixed.color, kChartMixedColor);

  Select({0});
  const SInt16 selected = CurrentTextSize(area());
  EXPECT_NE(selected, kChartMixedSize);
  // The block being edited answers even with the rectangle selected.
  Select({1});
  area()->textEdit = text;
  EXPECT_EQ(CurrentTextSize(area()), selected);
  area()->textEdit = nullptr;
  Select({});
  EXPECT_EQ(CurrentTextSize(area()), 24) << "nothing selected: the default";
}

}  // namespace
