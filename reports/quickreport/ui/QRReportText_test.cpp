#include "reports/quickreport/ui/QRReportText.h"

#include <gtest/gtest.h>

#include <vector>

#include "framework/system/VIcon.h"
#include "framework/system/VShape.h"
#include "platform/draw/GoldenImages.h"
#include "reports/quickreport/QRFontInfo.h"
#include "reports/quickreport/QRMeasureHooks.h"
#include "reports/quickreport/ui/CReportPainter.h"
#include "reports/quickreport/ui/QRUiTestSupport.h"

namespace quickreport {
namespace {

using test::QRScreenTest;

class ReportTextTest : public QRScreenTest {};

TEST_F(ReportTextTest, MeasuringWithAndWithoutAWidth) {
  VPainter& painter = MakeWorld(100, 40);
  struct Case {
    const char* text;
    SInt32 width;
    SInt32 wantWidth, wantHeight;
  } cases[] = {
      // Cut at returns: the widest paragraph, a line per paragraph.
      {"ab\rc", 0, 13, 26},
      // With a width the width stays and the lines are the broken ones.
      {"ab\rc", 1000, 1000, 26},
      // Empty paragraphs count in the height only.
      {"", 0, 0, 13},
      {"\r\rc", 0, 5, 39},
      // "ab" is 13 wide, "bc" 12: a width of 12 makes "a" and "bc", 11 one
      // letter a line.
      {"abc", 12, 12, 26},
      {"abc", 11, 11, 39},
  };
  for (const Case& c : cases) {
    SInt32 width = c.width, height = -1;
    MeasureReportText(painter, Text(c.text), &width, &height);
    EXPECT_EQ(width, c.wantWidth) << c.text << " / " << c.width;
    EXPECT_EQ(height, c.wantHeight) << c.text << " / " << c.width;
  }
}

TEST_F(ReportTextTest, BreakingIntoLines) {
  VPainter& painter = MakeWorld(100, 40);
  struct Case {
    const char* text;
    SInt32 width;
    std::vector<SInt32> lines;
  } cases[] = {
      // Fits whole.
      {"ab cd", 100, {0, 5}},
      // "ab c" (24) fits, the whole (30) not: the line ends at the blank,
      // which belongs to neither line.
      {"ab cd", 24, {0, 2, 3, 5}},
      // No break character: cut after what fits.
      {"abcd", 13, {0, 2, 2, 4}},
      // A break character only at the line's first position is no break.
      {" abc", 13, {0, 2, 2, 4}},
      // Returns end paragraphs; an empty one is one empty line.
      {"a\r\rb", 100, {0, 1, 2, 2, 3, 4}},
      // Narrower than a letter: still one letter a line.
      {"abc", 1, {0, 1, 1, 2, 2, 3}},
      {"", 10, {0, 0}},
  };
  for (const Case& c : cases) {
    std::vector<SInt32> lines;
    BreakTextIntoLines(painter, Text(c.text), c.width, lines);
    EXPECT_EQ(lines, c.lines) << c.text << " / " << c.width;
  }
}

TEST_F(ReportTextTest, TextInARectangleIsPlacedByItsCodes) {
  VPainter& painter = MakeWorld(200, 100);
  using D = Drawn;
  struct Case {
    const char* text;
    SInt16 h, v;
    SInt32 width, height;
    std::vector<Drawn> drawn;
  } cases[] = {
      // "ab" is 13 wide: exactly as wide as the rectangle it is one line
      // (the baseline at top + leading 1 + ascent 9) ...
      {"ab", 0, 0, 13, 40, {D{"ab", 10, 30}}},
      // ... one point narrower, it is broken.
      {"ab", 0, 0, 12, 40, {D{"a", 10, 30}, D{"b", 10, 43}}},
      // Right and centre; a text as wide as the box stays at the left.
      {"ab", 2, 0, 50, 40, {D{"ab", 47, 30}}},
      {"ab", 2, 0, 13, 40, {D{"ab", 10, 30}}},
      {"ab", 1, 1, 50, 40, {D{"ab", 28, 43}}},
      {"ab", 0, 2, 50, 40, {D{"ab", 10, 57}}},
      // Broken lines: the free height (40 - 2 x 13) moves them down.
      {"ab\rc", 0, 2, 50, 40, {D{"ab", 10, 44}, D{"c", 10, 57}}},
      {"ab\rc", 2, 1, 50, 40, {D{"ab", 47, 37}, D{"c", 55, 50}}},
      // A rectangle one point wide draws nothing.
      {"ab", 0, 0, 1, 40, {}},
  };
  for (const Case& c : cases) {
    platform::sim::ClearPortDrawLog(world_);
    DrawReportText(painter, Text(c.text), c.h, c.v, 10, 20, c.width, c.height);
    EXPECT_EQ(DrawnTexts(), c.drawn) << c.text << " h " << c.h << " v " << c.v << " w " << c.width;
    EXPECT_EQ(painter.GetClipDepth(), 0);
  }
}

TEST_F(ReportTextTest, TextCellsMatchTheGolden) {
  VPainter& painter = MakeWorld(120, 60);
  const char* words = "ab cd ab cd";
  struct Cell {
    SInt16 h, v;
    SInt32 left, top;
  } cells[] = {{0, 0, 0, 0}, {1, 1, 60, 0}, {2, 2, 0, 30}, {1, 0, 60, 30}};
  painter.SetLineColorRGB(0x80, 0x80, 0x80);
  for (const Cell& c : cells) {
    painter.FrameRectCoords(c.left, c.top, 58, 28);
    DrawReportText(painter, Text(words), c.h, c.v, c.left + 1, c.top + 1, 56, 26);
  }
  platform::draw::test::ExpectPortMatchesGolden(world_, "report-text-cells", test::kQRGoldenFolder);
}

TEST_F(ReportTextTest, PicturesByFormat) {
  struct Case {
    SInt16 format;
    SInt32 dx, dy, width, height;
  } cases[] = {
      {kQRPictureTopLeft, 0, 0, 100, 40},
      {kQRPictureCentred, -25, 0, 100, 40},
      {kQRPictureScaled, 0, 0, 50, 40},
      {kQRPictureTopLeft3, 0, 0, 100, 40},
      {kQRPictureTopLeft4, 0, 0, 100, 40},
      // Twice as wide as the cell and as high: half size at the top left,
      // or centred vertically.
      {kQRPictureFitTopLeft, 0, 0, 50, 20},
      {kQRPictureFitCentred, 0, 10, 50, 20},
      // Any other format shows nothing.
      {7, 0, 0, 0, 0},
      {-1, 0, 0, 0, 0},
  };
  for (const Case& c : cases) {
    VRect r;
    ReportPictureRect(c.format, 100, 40, 10, 20, 50, 40, &r);
    EXPECT_EQ(r.GetLeft(), 10 + c.dx) << c.format;
    EXPECT_EQ(r.GetTop(), 20 + c.dy) << c.format;
    EXPECT_EQ(r.GetWidth(), c.width) << c.format;
    EXPECT_EQ(r.GetHeight(), c.height) << c.format;
  }
  struct Fit {
    SInt32 pw, ph, width, height;
    SInt32 wantLeft, wantTop, wantWidth, wantHeight;
  } fits[] = {
      // Smaller than the cell: natural size, centred on both axes.
      {20, 10, 50, 40, 15, 15, 20, 10},
      // Higher than the cell: reduced by the height.
      {20, 80, 50, 40, 20, 0, 10, 40},
      // An empty picture or cell is not reduced.
      {0, 80, 50, 40, 25, 0, 0, 80},
      {20, 80, 0, 40, 0, 0, 20, 80},
  };
  for (const Fit& f : fits) {
    VRect r;
    ReportPictureRect(kQRPictureFitCentred, f.pw, f.ph, 0, 0, f.width, f.height, &r);
    EXPECT_EQ(r.GetLeft(), f.wantLeft) << f.pw << "x" << f.ph;
    EXPECT_EQ(r.GetTop(), f.wantTop) << f.pw << "x" << f.ph;
    EXPECT_EQ(r.GetWidth(), f.wantWidth) << f.pw << "x" << f.ph;
    EXPECT_EQ(r.GetHeight(), f.wantHeight) << f.pw << "x" << f.ph;
  }
}

TEST_F(ReportTextTest, AggregateIconsComeFromTheApplication) {
  VIcon* first = GetAggregateIcon(0);
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(GetAggregateIcon(0), first) << "made once and kept";
  for (SInt32 k = 0; k < 6; ++k) {
    VIcon* icon = GetAggregateIcon(k);
    ASSERT_NE(icon, nullptr) << k;
    EXPECT_NE(icon->GetPixelImage(), nullptr) << k;
    EXPECT_EQ(icon->GetWidth(), 16) << k;
    EXPECT_EQ(icon->GetHeight(), 16) << k;
  }
  EXPECT_EQ(GetAggregateIcon(6), nullptr);
  EXPECT_EQ(GetAggregateIcon(-1), nullptr);
  const QRPainterMeasure measure;
  EXPECT_EQ(measure.AggregateIconWidth(), 16);
  EXPECT_EQ(measure.AggregateIconHeight(), 16);

  // Without the application's resources an icon has no picture and size 0.
  ResetQuickReportUiState();
  platform::CloseAllResFiles();
  VIcon* missing = GetAggregateIcon(3);
  ASSERT_NE(missing, nullptr);
  EXPECT_EQ(missing->GetPixelImage(), nullptr);
  EXPECT_EQ(missing->GetWidth(), 0);
  EXPECT_EQ(measure.AggregateIconWidth(), 0);
}

TEST_F(ReportTextTest, TheModelMeasuresThroughTheMeasuringPainter) {
  EXPECT_EQ(&GetReportMeasurePainter(), &GetReportMeasurePainter());
  const QRPainterMeasure measure;
  CQR_FontInfo style;
  style.fontName.FromCString("Q7 Test Font", kCharSetMacRoman);
  style.fontSize = 12;
  EXPECT_EQ(measure.LineHeight(style), 13);
  EXPECT_EQ(measure.TextWidth(style, Text("ab\rabc")), 18);
  // A column's automatic width and a break line's height through it.
  // Break lines: two lines of text, or two aggregates each as high as the
  // icon (16), and 3 points of room.
  CQR_BreakLine line(Text("ab\rc"), style);
  EXPECT_EQ(line.GetHeight(&measure), 2 * 13 + 3);
  CQR_BreakLine totals(Text(""), style);
  totals.aggregates = kQRAggregateSum | kQRAggregateCount;
  EXPECT_EQ(totals.GetHeight(&measure), 2 * 16 + 3);
}

TEST_F(ReportTextTest, NewDocumentsTakeTheInstalledMeasure) {
  {
    CQR_Document bare(nullptr, 1);
    EXPECT_EQ(bare.measure, nullptr) << "without the hook a document measures nothing";
  }
  CurrentQRMeasureHooks().reportMeasure = ReportPainterMeasure;
  CQR_Document document(nullptr, 1);
  EXPECT_EQ(document.measure, ReportPainterMeasure());
  CQR_FontInfo style;
  style.fontSize = 12;
  EXPECT_EQ(document.measure->LineHeight(style), 13);
}

TEST_F(ReportTextTest, StylesReachThePainter) {
  VPainter& painter = MakeWorld(40, 20);
  CQR_FontInfo style;
  style.fontName.FromCString("No Such Font", kCharSetMacRoman);
  style.fontSize = 14;
  style.style = 1;
  style.textColor = 0x00336699;
  ApplyReportFont(painter, style);
  VStr<80> name;
  painter.GetFontName(name);
  EXPECT_EQ(name.GetLength(), 12) << "a name that is not installed is kept";
  EXPECT_EQ(painter.GetFontSize(), 14);
  EXPECT_EQ(painter.GetFontFace(), 1);
  EXPECT_EQ(painter.GetTextColor(), 0x00336699);

  // Mixed markers of a common style leave what the painter has.
  CQR_FontInfo mixed;
  mixed.fontNumber = QRMixedFont;
  mixed.fontSize = kQRMixedSize;
  mixed.textColor = kQRMixedTextColor;
  ApplyReportFont(painter, mixed);
  EXPECT_EQ(painter.GetFontSize(), 14);
  EXPECT_EQ(painter.GetTextColor(), 0x00336699);
  painter.GetFontName(name);
  EXPECT_EQ(name.GetLength(), 12);
}

TEST_F(ReportTextTest, BordersDrawByKindAndEdge) {
  VPainter& painter = MakeWorld(100, 100);
  QRBorderSet set;
  set.borders[kQRBorderTop] = {kQRBorderOne, 0x10, 0x20, 0x30};
  set.borders[kQRBorderBottom] = {kQRBorderTwo, 0, 0, 0};
  set.borders[kQRBorderLeft] = {kQRBorderNone, 0, 0, 0};
  set.borders[kQRBorderRight] = {kQRBorderMixed, 1, 2, 3};
  set.borders[kQRBorderInnerVertical] = {kQRBorderTwo, 0, 0, 0};
  set.borders[kQRBorderInnerHorizontal] = {kQRBorderGrey, 0, 0, 0};
  struct Line {
    SInt16 h1, v1, h2, v2;
    bool operator==(const Line&) const = default;
  };
  auto lines = [&] {
    std::vector<Line> out;
    for (const auto& op : DrawnLines())
      out.push_back({op.pen.pnLoc.h, op.pen.pnLoc.v, op.to.h, op.to.v});
    return out;
  };
  struct Case {
    UInt16 edges;
    std::vector<Line> want;
  } cases[] = {
      {kQREdgeTop, {{10, 20, 60, 20}}},
      // A two-point border one point in and one point shorter (and the
      // painter keeps its two-point pen inside the far end: one more in).
      {kQREdgeBottom, {{10, 48, 58, 48}}},
      {kQREdgeInnerVertical, {{58, 20, 58, 48}}},
      // None and mixed draw nothing, whatever the flags.
      {kQREdgeLeft | kQREdgeRight, {}},
      {0, {}},
  };
  for (const Case& c : cases) {
    platform::sim::ClearPortDrawLog(world_);
    DrawReportBorders(painter, 10, 20, 50, 30, set, c.edges);
    const std::vector<Line> got = lines();
    ASSERT_EQ(got.size(), c.want.size()) << c.edges;
    for (size_t i = 0; i < got.size(); ++i) {
      EXPECT_EQ(got[i].h1, c.want[i].h1) << c.edges;
      EXPECT_EQ(got[i].v1, c.want[i].v1) << c.edges;
      EXPECT_EQ(got[i].h2, c.want[i].h2) << c.edges;
      EXPECT_EQ(got[i].v2, c.want[i].v2) << c.edges;
    }
  }
  // The top border's colour bytes as they stand; the pattern solid after.
  platform::sim::ClearPortDrawLog(world_);
  DrawReportBorders(painter, 10, 20, 50, 30, set, kQREdgeTop);
  UInt8 r = 0, g = 0, b = 0;
  painter.GetLineColorBytes(&r, &g, &b);
  EXPECT_EQ(r, 0x10);
  EXPECT_EQ(g, 0x20);
  EXPECT_EQ(b, 0x30);
  Pattern pattern;
  painter.GetLinePatternData(&pattern);
  for (UInt8 byte : pattern.pat) EXPECT_EQ(byte, 0xFF);
  EXPECT_FALSE(ApplyBorderPen(painter, set.borders[kQRBorderRight]));
}

TEST_F(ReportTextTest, ThePrintPainterClipsMeasuresAndDraws) {
  VPainter& painter = MakeWorld(200, 100);
  CReportPainter print(painter);
  EXPECT_FALSE(print.ClipToRect(VRect(0, 0, 0, 10), false)) << "a width of 0 is an empty clip";
  EXPECT_TRUE(print.ClipToRect(VRect(0, 0, 200, 100), false));
  print.PushClip();
  EXPECT_TRUE(print.ClipToRect(VRect(10, 10, 20, 20), true));
  EXPECT_FALSE(print.ClipToRect(VRect(50, 50, 20, 20), true)) << "no overlap is left";
  print.PopClip();
  print.PopClip();  // an empty stack changes nothing
  EXPECT_EQ(print.GetClipDepth(), 0);
  EXPECT_EQ(painter.GetClipDepth(), 0);

  // Justification 2 is the right, anything else but 1 the left.
  using D = Drawn;
  struct Case {
    SInt16 justification;
    std::vector<Drawn> drawn;
  } cases[] = {{2, {D{"ab", 47, 30}}},
               {1, {D{"ab", 28, 30}}},
               {0, {D{"ab", 10, 30}}},
               {-1, {D{"ab", 10, 30}}}};
  for (const Case& c : cases) {
    platform::sim::ClearPortDrawLog(world_);
    DrawReportTextBox(print, Text("ab"), c.justification, VRect(10, 20, 50, 40));
    EXPECT_EQ(DrawnTexts(), c.drawn) << c.justification;
  }

  // A long text is measured whole: 90 letters of 6 points, 13 to a line of
  // 80 points.
  VText longText;
  for (int i = 0; i < 90; ++i) longText.AppendUniChar('a');
  SInt32 width = 80, height = 0;
  MeasureReportTextForPrint(print, longText, &width, &height);
  EXPECT_EQ(width, 78);
  EXPECT_EQ(height, 7 * 13);
  width = 0;
  MeasureReportTextForPrint(print, longText, &width, &height);
  EXPECT_EQ(width, 540);
  EXPECT_EQ(height, 13);
}

TEST_F(ReportTextTest, ThePackageFindsOnlyItsOpenAreas) {
  CQuickReportPackage& package = GetQuickReportPackage();
  const auto* area = reinterpret_cast<const CQR_ReportArea*>(&package);
  EXPECT_EQ(FindQuickReportArea(package, area), nullptr) << "no editor registered one";
  EXPECT_EQ(FindQuickReportArea(package, nullptr), nullptr);
  package.openEditors.push_back(area);
  EXPECT_EQ(FindQuickReportArea(package, area), area);

  VText name;
  for (int i = 0; i < 70; ++i) name.AppendUniChar(UniChar('A' + i % 26));
  SetReportCallbackMethodName(package, name);
  EXPECT_EQ(package.callbackMethodName.GetLength(), 63);
  EXPECT_EQ(package.callbackMethodName.GetUniChar(63), UniChar('A' + 62 % 26));
  SetReportCallbackMethodName(package, Text("Report_Step"));
  EXPECT_EQ(package.callbackMethodName.GetLength(), 11);
}

}  // namespace
}  // namespace quickreport
