#include "reports/quickreport/ui/CReportPainter.h"

#include <gtest/gtest.h>

#include <memory>

#include "framework/system/VImageData.h"
#include "framework/system/VPicture.h"
#include "framework/system/VShape.h"
#include "framework/ui/views/VPictureRecorder.h"
#include "platform/draw/GoldenImages.h"
#include "reports/quickreport/ui/QRReportText.h"
#include "reports/quickreport/ui/QRUiTestSupport.h"

namespace quickreport {
namespace {

class ReportPainterTest : public test::QRScreenTest {
 protected:
  // A picture of 40 by 20: red, framed in blue.
  static std::unique_ptr<VPicture> RedPicture() {
    VPictureRecorder recorder(0, 0, 40, 20);
    recorder.SetFillColorRGB(0x000000FF);
    recorder.SetFillPattern(6);
    recorder.FillRectCoords(0, 0, 40, 20);
    return std::unique_ptr<VPicture>(recorder.CloseToPicture());
  }
  UInt32 Pixel(SInt16 h, SInt16 v) const {
    CGrafPtr saved;
    GDHandle device;
    GetGWorld(&saved, &device);
    SetGWorld(world_, nullptr);
    RGBColor c;
    GetCPixel(h, v, &c);
    SetGWorld(saved, device);
    return (UInt32(c.red >> 8) << 16) | (UInt32(c.green >> 8) << 8) | UInt32(c.blue >> 8);
  }
};

constexpr UInt32 kRed = 0xFF0000, kWhite = 0xFFFFFF;

// A picture twice as wide as its cell and as high, by display format, in a
// cell at (10, 10) of 20 by 20: where red shows, and that nothing leaves the
// cell.
TEST_F(ReportPainterTest, PicturesFitTheirCellsByFormat) {
  const std::unique_ptr<VPicture> picture = RedPicture();
  ASSERT_NE(picture, nullptr);
  ASSERT_EQ(picture->GetWidth(), 40);
  struct Point {
    SInt16 h, v;
    UInt32 colour;
  };
  struct Case {
    SInt16 format;
    std::vector<Point> points;
  } cases[] = {
      // Half size at the top left: 20 by 10.
      {kQRPictureFitTopLeft, {{12, 12, kRed}, {27, 18, kRed}, {12, 22, kWhite}, {15, 28, kWhite}}},
      // The same, centred vertically: rows 15 to 24.
      {kQRPictureFitCentred, {{12, 12, kWhite}, {12, 16, kRed}, {27, 23, kRed}, {12, 27, kWhite}}},
      // Natural size, clipped to the cell.
      {kQRPictureTopLeft, {{12, 12, kRed}, {29, 28, kRed}, {31, 12, kWhite}, {12, 31, kWhite}}},
      // Another format shows nothing.
      {9, {{12, 12, kWhite}, {20, 20, kWhite}}},
  };
  for (const Case& c : cases) {
    VPainter& painter = MakeWorld(60, 40);
    CReportPainter print(painter);
    DrawReportPictureInRect(print, picture.get(), c.format, VRect(10, 10, 20, 20));
    EXPECT_EQ(print.GetClipDepth(), 0);
    for (const Point& p : c.points)
      EXPECT_EQ(Pixel(p.h, p.v), p.colour) << "format " << c.format << " at " << p.h << "," << p.v;
    // Outside the cell nothing was drawn.
    EXPECT_EQ(Pixel(35, 12), kWhite) << c.format;
    EXPECT_EQ(Pixel(5, 5), kWhite) << c.format;
  }
  // The picture keeps its own box and mode.
  EXPECT_EQ(picture->GetLeft(), 0);
  EXPECT_EQ(picture->GetWidth(), 40);
  EXPECT_EQ(picture->GetHeight(), 20);
}

TEST_F(ReportPainterTest, PicturesByAlignmentAtTheirOwnSize) {
  const std::unique_ptr<VPicture> picture = RedPicture();
  struct Case {
    SInt16 h, v;
    SInt16 redH, redV;      // a pixel inside the picture
    SInt16 whiteH, whiteV;  // a pixel of the rectangle it leaves
  } cases[] = {
      {0, 0, 11, 11, 55, 35},
      {2, 2, 78, 58, 11, 11},
      {1, 1, 45, 35, 11, 11},
  };
  for (const Case& c : cases) {
    VPainter& painter = MakeWorld(100, 80);
    DrawReportPicture(painter, picture.get(), c.h, c.v, VRect(10, 10, 70, 50));
    EXPECT_EQ(Pixel(c.redH, c.redV), kRed) << c.h << "," << c.v;
    EXPECT_EQ(Pixel(c.whiteH, c.whiteV), kWhite) << c.h << "," << c.v;

    VPainter& again = MakeWorld(100, 80);
    CReportPainter print(again);
    DrawReportPictureForPrint(print, picture.get(), c.h, c.v, VRect(10, 10, 70, 50));
    EXPECT_EQ(Pixel(c.redH, c.redV), kRed) << "print " << c.h << "," << c.v;
    EXPECT_EQ(Pixel(c.whiteH, c.whiteV), kWhite) << "print " << c.h << "," << c.v;
  }
  // Nothing for no picture.
  VPainter& painter = MakeWorld(40, 40);
  CReportPainter print(painter);
  DrawReportPictureInRect(print, nullptr, kQRPictureScaled, VRect(0, 0, 40, 40));
  DrawReportPicture(painter, nullptr, 0, 0, VRect(0, 0, 40, 40));
  EXPECT_EQ(Pixel(10, 10), kWhite);
}

TEST_F(ReportPainterTest, PrintedCellsMatchTheGolden) {
  VPainter& painter = MakeWorld(120, 60);
  CReportPainter print(painter);
  QRBorderSet borders;
  for (QRBorder& b : borders.borders) b = {kQRBorderOne, 0, 0, 0};
  borders.borders[kQRBorderBottom] = {kQRBorderTwo, 0x00, 0x00, 0xC0};
  borders.borders[kQRBorderTop] = {kQRBorderGrey, 0x40, 0x40, 0x40};
  const UInt16 all = kQREdgeLeft | kQREdgeTop | kQREdgeRight | kQREdgeBottom;
  print.textColor = 0x00000080;
  DrawReportTextBox(print, Text("ab cd"), 2, VRect(4, 4, 52, 24));
  print.DrawBorderSet(2, 2, 56, 28, borders, all);
  const std::unique_ptr<VPicture> picture = RedPicture();
  DrawReportPictureInRect(print, picture.get(), kQRPictureFitCentred, VRect(64, 4, 52, 24));
  print.DrawBorderSet(62, 2, 56, 28, borders, all);
  DrawReportTextBox(print, Text("ab cd ab cd ab"), 1, VRect(4, 34, 112, 24));
  print.DrawBorderSet(2, 32, 116, 26, borders, kQREdgeBottom | kQREdgeInnerVertical);
  EXPECT_EQ(print.GetClipDepth(), 0);
  platform::draw::test::ExpectPortMatchesGolden(world_, "print-painter-cells",
                                                test::kQRGoldenFolder);
}

// A text of more than 81 characters is drawn whole, a picture whose bytes
// are no picture draws nothing, and each operation leaves the port that
// was current before it current again.
TEST_F(ReportPainterTest, LongTextsWholeDamagedPicturesNotAndThePortPutBack) {
  VPainter& painter = MakeWorld(600, 40);
  CReportPainter print(painter);
  GWorldPtr other = nullptr;
  const Rect bounds{0, 0, 10, 10};
  ASSERT_EQ(NewGWorld(&other, 32, &bounds, nullptr, nullptr, 0), noErr);
  SetGWorld(other, nullptr);
  std::string long82(81, 'a');
  long82 += 'b';
  VText text;
  text.FromCString(long82.c_str(), kCharSetMacRoman);
  print.DrawTextBox(text, 0, 0, 600, 20, 0);
  CGrafPtr current = nullptr;
  GDHandle device = nullptr;
  GetGWorld(&current, &device);
  EXPECT_EQ(current, other) << "the port before the drawing is current again";
  const std::vector<Drawn> drawn = DrawnTexts();
  ASSERT_EQ(drawn.size(), 1u);
  EXPECT_EQ(drawn[0].text, long82);
  SInt32 width = 0, height = 0;
  print.MeasureText(text, &width, &height);
  EXPECT_EQ(width, 81 * 6 + 7);
  GetGWorld(&current, &device);
  EXPECT_EQ(current, other);

  const char garbage[] = "not a picture at all, just some bytes";
  VPicture damaged(new VPictData(garbage, SInt32(sizeof garbage)));
  damaged.SetSize(20, 20);
  platform::sim::ClearPortDrawLog(world_);
  print.DrawPictureInRect(&damaged, VRect(0, 0, 20, 20));
  print.DrawPictureCell(&damaged);
  EXPECT_EQ(Pixel(5, 5), kWhite);
  DisposeGWorld(other);
}

// Hairline widths go to the page as picture comment 182 with the fraction's
// point (h 4 or 2, v 1), once per change of kind; a whole width ends them
// with (1, 1). Borders set their widths the same way.
TEST_F(ReportPainterTest, HairlinesAreSentAsPictureComments) {
  MakeWorld(60, 60);
  static std::vector<std::pair<SInt16, SInt16>>* seen = nullptr;
  std::vector<std::pair<SInt16, SInt16>> comments;
  seen = &comments;
  CQDProcs procs;
  SetStdCProcs(&procs);
  procs.commentProc = [](SInt16 kind, SInt16 size, Handle data) {
    if (kind == 182 && size == 4 && data != nullptr && *data != nullptr) {
      const auto* p = reinterpret_cast<const UInt8*>(*data);
      seen->push_back({SInt16(p[2] << 8 | p[3]), SInt16(p[0] << 8 | p[1])});
    }
    StdComment(kind, size, data);
  };
  SetPortGrafProcs(world_, &procs);
  CReportPainter print(*painter_);
  print.SetLineWidth(0.25);
  print.SetLineWidth(0.25);
  print.SetLineWidth(0.5);
  print.SetLineWidth(2);
  print.SetLineWidth(1);
  using P = std::pair<SInt16, SInt16>;
  EXPECT_EQ(comments, (std::vector<P>{{4, 1}, {2, 1}, {1, 1}}));
  comments.clear();
  QRBorderSet borders;
  borders.borders[kQRBorderTop] = {kQRBorderGrey, 0, 0, 0};
  borders.borders[kQRBorderBottom] = {kQRBorderOne, 0, 0, 0};
  print.DrawBorderSet(5, 5, 40, 40, borders, kQREdgeTop | kQREdgeBottom);
  EXPECT_EQ(comments, (std::vector<P>{{2, 1}, {1, 1}}));
  EXPECT_EQ(print.GetLineWidth(), 1.0);
  SetPortGrafProcs(world_, nullptr);
  seen = nullptr;
}

}  // namespace
}  // namespace quickreport
