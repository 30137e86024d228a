// The picture chart: pictures placed, stretched and repeated in their bars
// against the drawn pixels, the default pictures, saved pictures in both
// byte orders and damaged blocks, the series' pictures through messages 23
// and 24, the options block, the command masks, the options dialog over a
// scripted form toolkit, and goldens.
#include "chart/engine/types2d/PictureChart.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "chart/base/ChartGlobals.h"
#include "chart/base/ChartHandles.h"
#include "chart/engine/core/ChartBlockSlots.h"
#include "chart/engine/core/ChartElements.h"
#include "chart/engine/types2d/Chart2DTypesTestSupport.h"
#include "chart/engine/types2d/ColumnChart.h"
#include "framework/system/ScriptedHostForTests.h"
#include "framework/ui/ScriptedFormToolkitForTests.h"
#include "platform/Memory.h"
#include "platform/Resources.h"
#include "platform/TestTempFolder.h"
#include "platform/draw/PictFrames.h"

namespace chart::test {
namespace {

namespace cr = chartrec;
namespace cpict = chartpicture;

// Fixture for the picture tests. It holds the resource file that the default pictures are read
// from, and it owns the pictures Quadrant makes until Release says that a chart has taken one
// over.
class PictureChartTest : public Chart2DTypesTest {
 protected:
  // A fatal failure here skips the test body but still runs TearDown, which is why resFile_ starts
  // at -1 and is tested before it is closed.
  void SetUp() override {
    Chart2DTypesTest::SetUp();
    const char* resources = std::getenv("Q7_RESOURCE_FILE");
    ASSERT_NE(resources, nullptr);
    resFile_ = platform::OpenResFileAtPath(resources, fsRdPerm);
    ASSERT_GT(resFile_, 0);
  }
  // Pictures go first, then the resource file, then the base fixture. Nil entries belong to a
  // chart by now and are passed over, since killing them here would free them twice.
  void TearDown() override {
    for (PicHandle p : pictures_)
      if (p) KillPicture(p);
    if (resFile_ > 0) CloseResFile(resFile_);
    Chart2DTypesTest::TearDown();
  }
  // A picture of w x h pixels: white, with its top-left quadrant red, so
  // that each copy drawn shows where it starts. The test owns it unless a
  // chart takes it (Release).
  PicHandle Quadrant(SInt16 w, SInt16 h) {
    // Rect takes top, left, bottom, right, so the height comes before the width.
    const Rect frame{0, 0, h, w};
    OpenCPicParams header{};
    header.srcRect = frame;
    // The resolutions are 16.16 fixed-point numbers: 0x0048 is 72, so one picture pixel is one
    // world pixel at own size. Version -2 marks the extended picture header that OpenCPicture
    // expects.
    header.hRes = header.vRes = 0x00480000;
    header.version = -2;
    PicHandle picture = OpenCPicture(&header);
    EXPECT_NE(picture, nullptr);
    const RGBColor white{0xFFFF, 0xFFFF, 0xFFFF};
    const RGBColor red{0xFFFF, 0, 0};
    RGBForeColor(&white);
    PaintRect(&frame);
    RGBForeColor(&red);
    // The halves round down. A 10 x 10 picture is red in rows and columns 0 to 4 and white from 5
    // on, and this white gap keeps neighbouring copies from merging into one red run.
    const Rect quadrant{0, 0, SInt16(h / 2), SInt16(w / 2)};
    PaintRect(&quadrant);
    ClosePicture();
    // The foreground colour belongs to the port, not to the picture, so it is put back to black
    // for whatever is drawn next.
    ForeColor(blackColor);
    pictures_.push_back(picture);
    return picture;
  }
  // The entry becomes nil and stays in the vector; TearDown skips it. Call this once a chart has
  // accepted the picture, never for one it refused.
  void Release(PicHandle picture) {
    for (PicHandle& p : pictures_)
      if (p == picture) p = nullptr;
  }
  // The thresholds leave room for slight colour shifts: red above three quarters of full scale,
  // green and blue below one quarter. White fails on its green and blue, black on its red.
  static bool Red(SInt16 h, SInt16 v) {
    const RGBColor c = Pixel(h, v);
    return c.red > 0xC000 && c.green < 0x4000 && c.blue < 0x4000;
  }
  // The red runs along a row (or a column) of the world: the starts of
  // each run.
  static std::vector<SInt16> RedRunsAcross(SInt16 v, SInt16 from, SInt16 to) {
    // A start is noted only where a pixel is red and the one before it was not. A run that is
    // already red at `from` is reported as starting there, and `to` itself is not looked at.
    std::vector<SInt16> starts;
    bool in = false;
    for (SInt16 h = from; h < to; ++h) {
      const bool red = Red(h, v);
      if (red && !in) starts.push_back(h);
      in = red;
    }
    return starts;
  }
  static std::vector<SInt16> RedRunsDown(SInt16 h, SInt16 from, SInt16 to) {
    std::vector<SInt16> starts;
    bool in = false;
    for (SInt16 v = from; v < to; ++v) {
      const bool red = Red(h, v);
      if (red && !in) starts.push_back(v);
      in = red;
    }
    return starts;
  }
  // The bytes are copied out of the handle, so the result stays valid after the handle moves,
  // changes or is disposed.
  static std::vector<UInt8> Bytes(Handle h) {
    const UInt8* p = reinterpret_cast<const UInt8*>(*h);
    return std::vector<UInt8>(p, p + GetHandleSize(h));
  }
  // Takes the frame from the picture's stored bytes through ReadPictFrame; if that call fails, the
  // test fails and an empty frame comes back.
  static Rect FrameOf(PicHandle picture) {
    Rect frame{};
    Handle h = reinterpret_cast<Handle>(picture);
    EXPECT_EQ(platform::ReadPictFrame(reinterpret_cast<const UInt8*>(*h), GetHandleSize(h), &frame),
              noErr);
    return frame;
  }
  // The open resource file, or -1 for none. A test that closes the file itself must set -1 again,
  // or TearDown would close the same reference a second time.
  SInt16 resFile_ = -1;
  // The pictures still to be killed by TearDown; nil marks one that a chart has taken.
  std::vector<PicHandle> pictures_;
};

// ---------------------------------------------------------------------------
// One picture in one bar.

TEST_F(PictureChartTest, APictureIsPlacedStretchedOrRepeatedInsideItsBar) {
  // The bar: h 20 to 60, v 10 to 85; the picture 10 x 10, red in its top
  // left 5 x 5.
  const Rect bar{10, 20, 85, 60};
  // Each row and column has to pass through the red quadrants, not the white rest. Row 77 crosses
  // the copy that starts at 75 (red 75 to 79), and column 36 crosses the one centred at 35 (red 35
  // to 39).
  struct Case {
    const char* what;
    PictureChartPlacement placement;
    SInt16 row;                  // the row whose red runs are counted
    std::vector<SInt16> across;  // their starts
    SInt16 column;               // the column whose red runs are counted
    std::vector<SInt16> down;    // their starts
  } cases[] = {
      // Own width once, centred: 40 - 5; the bar's height, from its bottom:
      // the quadrant is the top half of the bar.
      {"the defaults", {1, 2, 0, 1}, 20, {35}, 36, {10}},
      // Copies stacked upward from the bottom (75, 65, ... 5): the topmost
      // is cut by the bar's top, its red quadrant (5 to 9) with it.
      {"repeated up from the bottom", {1, 2, 0, 2}, 77, {35}, 36, {15, 25, 35, 45, 55, 65, 75}},
      // One tile centred (35), the others lined up to cover both edges.
      {"repeated across, one tile centred", {1, 0, 2, 0}, 12, {25, 35, 45, 55}, 36, {10}},
      {"own size at the top left", {0, 0, 0, 0}, 12, {20}, 21, {10}},
      {"own size at the right", {2, 0, 0, 0}, 12, {50}, 51, {10}},
      {"stretched both ways", {1, 1, 1, 1}, 12, {20}, 21, {10}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    PicHandle picture = Quadrant(10, 10);
    // The world is set up again for each case, because red left over from the previous placement
    // would be counted among this one's runs.
    World(100, 100);
    DrawPictureInBar(area(), bar, c.placement, picture);
    // For the tiles across, the copies start at 15, 25, 35, 45 and 55. The one at 15 is red only
    // up to 19, left of the bar, so just its white half shows and the first run found is 25.
    EXPECT_EQ(RedRunsAcross(c.row, 0, 100), c.across);
    EXPECT_EQ(RedRunsDown(c.column, 0, 100), c.down);
    // Nothing outside the bar.
    for (SInt16 v = 0; v < 100; ++v) {
      // The bar's left edge is 20 and its right edge 60 is exclusive, so 19 and 60 are the nearest
      // columns that must stay untouched.
      EXPECT_FALSE(Red(19, v));
      EXPECT_FALSE(Red(60, v));
    }
  }
}

// A picture whose frame has no width must not make the tiles loop: it is
// drawn once over the bar.
TEST_F(PictureChartTest, APictureWithoutAFrameIsDrawnOnceOverTheBar) {
  PicHandle picture = Quadrant(10, 10);
  // A picture begins with a two-byte size and then its frame as top, left, bottom, right, two
  // bytes each. Left is therefore at bytes 4 and 5; with both bytes copied onto right, the width
  // is zero in either byte order.
  Handle h = reinterpret_cast<Handle>(picture);
  // The frame's right (bytes 8 and 9) onto its left.
  UInt8* bytes = reinterpret_cast<UInt8*>(*h);
  bytes[8] = bytes[4];
  bytes[9] = bytes[5];
  World(100, 100);
  // Both modes are 2, own size repeated, so a tile step taken straight from the frame's width
  // would be zero and the loop across would not advance.
  DrawPictureInBar(area(), Rect{10, 20, 85, 60}, PictureChartPlacement{1, 2, 2, 2}, picture);
  // Getting here at all shows that the drawing ended. Column 70 lies right of the bar's edge at 60
  // and shows that the stretched picture was clipped.
  for (SInt16 v = 0; v < 100; ++v) EXPECT_FALSE(Red(70, v));
}

// ---------------------------------------------------------------------------
// Defaults, messages 23 and 24.

TEST_F(PictureChartTest, DefaultPicturesComeFromTheResourcesOnePerSeriesWrappingAfterTheLast) {
  ChartRecordHandle chart = MakeChart(kChartTypePicture, {{1, 2}, {3, 4}, {5, 6}});
  ASSERT_NE(chart, nullptr);
  EXPECT_EQ(ChartRecordLength(chart), Size(cpict::kRecordSize));
  ChartPictureList list = ChartGetHandleField(chart, cpict::kPictures);
  ASSERT_EQ(ChartPictureCount(list), 3);
  for (SInt16 s = 1; s <= 3; ++s) {
    // Series 1 takes 14700, series 2 takes 14701 and series 3 takes 14702. The handle belongs to
    // the Resource Manager and must not be disposed here.
    Handle resource = Get1Resource('PICT', SInt16(cpict::kFirstDefaultPicture + s - 1));
    ASSERT_NE(resource, nullptr);
    Handle picture = reinterpret_cast<Handle>(GetChartPicture(list, s));
    ASSERT_NE(picture, nullptr);
    EXPECT_NE(picture, resource) << "the chart owns a detached copy";
    EXPECT_EQ(Bytes(picture), Bytes(resource)) << s;
  }
  const PictureChartPlacement p = GetPictureChartPlacement(chart);
  EXPECT_EQ(p.alignH, 1);
  EXPECT_EQ(p.alignV, 2);
  EXPECT_EQ(p.widthMode, 0);
  EXPECT_EQ(p.heightMode, 1);

  // 52 entries: the 51st and 52nd start over at the first default.
  ChartPictureList longList = nullptr;
  // The defaults run from 14700 to 14749, which is 50 pictures. Entry 50 is the last of them,
  // entry 51 gets 14700 again and entry 52 gets 14701.
  ASSERT_EQ(NewChartPictureList(52, &longList), noErr);
  ASSERT_EQ(LoadDefaultChartPictures(area(), longList), noErr);
  EXPECT_EQ(Bytes(reinterpret_cast<Handle>(GetChartPicture(longList, 51))),
            Bytes(reinterpret_cast<Handle>(GetChartPicture(longList, 1))));
  EXPECT_EQ(Bytes(reinterpret_cast<Handle>(GetChartPicture(longList, 52))),
            Bytes(reinterpret_cast<Handle>(GetChartPicture(longList, 2))));
  // Entry 50 must differ from entry 1; otherwise a wrap that comes one entry too early would go
  // unnoticed.
  EXPECT_NE(Bytes(reinterpret_cast<Handle>(GetChartPicture(longList, 50))),
            Bytes(reinterpret_cast<Handle>(GetChartPicture(longList, 1))));
  // This list was never put in a chart, so the test disposes it together with its pictures.
  DisposeChartPictureList(&longList);
}

// Resources holding only 14700 and 14701: the third series falls back to
// the first default.
TEST_F(PictureChartTest, AMissingDefaultPictureFallsBackToTheFirst) {
  // The usual resources are closed first, so that a search for 14702 cannot find it there and the
  // fallback is really taken.
  CloseResFile(resFile_);
  resFile_ = -1;
  const std::string folder = platform::test::MakeTempFolder("q7pictures.");
  ASSERT_FALSE(folder.empty());
  const std::string path = folder + "/pictures.rsrc";
  ASSERT_EQ(platform::CreateResFileAtPath(path), noErr);
  resFile_ = platform::OpenResFileAtPath(path, fsRdWrPerm);
  ASSERT_GT(resFile_, 0);
  std::vector<std::vector<UInt8>> stored;
  for (SInt16 k = 0; k < 2; ++k) {
    // The widths are 6 and 8, so the two stored pictures have different bytes and the comparisons
    // below can tell which one an entry received.
    PicHandle picture = Quadrant(SInt16(6 + 2 * k), 6);
    Handle data = reinterpret_cast<Handle>(picture);
    stored.push_back(Bytes(data));
    // AddResource hands the handle over to the resource file, while the fixture still kills its
    // own picture. A duplicate is therefore added, and `data` names the duplicate after this call.
    ASSERT_EQ(HandToHand(&data), noErr);
    const Str255 noName = {0};
    AddResource(data, 'PICT', SInt16(cpict::kFirstDefaultPicture + k), noName);
    ASSERT_EQ(ResError(), noErr);
  }
  // Read back from the disk, as the application's own file is.
  UpdateResFile(resFile_);
  CloseResFile(resFile_);
  resFile_ = platform::OpenResFileAtPath(path, fsRdPerm);
  ASSERT_GT(resFile_, 0);
  ChartPictureList list = nullptr;
  ASSERT_EQ(NewChartPictureList(3, &list), noErr);
  EXPECT_EQ(LoadDefaultChartPictures(area(), list), noErr);
  EXPECT_EQ(Bytes(reinterpret_cast<Handle>(GetChartPicture(list, 1))), stored[0]);
  EXPECT_EQ(Bytes(reinterpret_cast<Handle>(GetChartPicture(list, 2))), stored[1]);
  // Entry 3 asks for 14702, which this file lacks, and gets 14700 instead, still with noErr.
  EXPECT_EQ(Bytes(reinterpret_cast<Handle>(GetChartPicture(list, 3))), stored[0]);
  DisposeChartPictureList(&list);
  CloseResFile(resFile_);
  resFile_ = -1;
  platform::test::RemoveTempFolder(folder);
}

TEST_F(PictureChartTest, WithoutTheDefaultPicturesTheChartIsNotMade) {
  // With no file to supply 14700, even the fallback is missing, so the loading error has to come
  // out of NewChartRecord as resNotFound.
  CloseResFile(resFile_);
  resFile_ = -1;
  ChartRecordHandle chart = nullptr;
  ChartLabelTableHandle table = nullptr;
  ASSERT_EQ(NewChartLabelTable(nullptr, 0, &table), noErr);
  ChartSeriesEntry entry;
  entry.source = 1;
  entry.values = RealValues({1, 2});
  ASSERT_EQ(AppendSeriesEntry(nullptr, entry, table), noErr);
  ChartValueTableHandle categories = Names("", 2, true);
  ChartValueTableHandle titles = Names("S", 1, false);
  const OSErr err = NewChartRecord(area(), kChartTypePicture, 0, Rect{0, 0, 120, 160}, 0, 0, 0, 0,
                                   table, categories, titles, &chart);
  EXPECT_EQ(err, resNotFound);
  EXPECT_EQ(chart, nullptr);
  // A failed creation leaves the three tables with the caller, who disposes them. After a success
  // they belong to the chart, and the fixture gets the chart to dispose instead.
  if (err != noErr) {
    DisposeChartLabelTable(nullptr, &table);
    DisposeChartValueTable(nullptr, &categories);
    DisposeChartValueTable(nullptr, &titles);
  } else {
    charts_.push_back(chart);
  }
}

TEST_F(PictureChartTest, OnlyASeriesOfTheListHandsOutOrTakesAPicture) {
  ChartRecordHandle chart = MakeChart(kChartTypePicture, {{1, 2}, {3, 4}});
  // With mode 0 the item and number choose the element: 200 is series 2, and 300 is series 3, past
  // a list of two. With mode 1 only the selection counts, so in the last case the selected axis
  // wins over the series 100 that is also given.
  struct Case {
    const char* what;
    SInt16 mode;  // useSelection
    SInt16 kind;
    SInt32 number;
    SInt32 selection;
    SInt16 served;  // the series, or 0
  } cases[] = {
      {"series 2", 0, kChartElementSeries, 200, 0, 2},
      {"the selected series 1", 1, 0, 0, ChartElementId(kChartElementSeries, 1), 1},
      {"a series beyond the list", 0, kChartElementSeries, 300, 0, 0},
      {"the legend", 0, kChartElementLegend, 0, 0, 0},
      {"a selected axis", 1, kChartElementSeries, 100, ChartElementId(kChartElementAxis, 0), 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ChartSet32(chart, cr::kSelection, c.selection);
    ChartPictureList list = ChartGetHandleField(chart, cpict::kPictures);
    ChartPictureItemArg get;
    get.mode = c.mode;
    get.item = c.kind;
    get.value = c.number;
    EXPECT_EQ(GetPictureChartItem(area(), &get, chart), noErr);
    // The handle itself is compared, not its contents: the caller sees the chart's own picture and
    // must not kill it.
    EXPECT_EQ(get.picture,
              c.served ? reinterpret_cast<Handle>(GetChartPicture(list, c.served)) : nullptr);

    PicHandle mine = Quadrant(8, 8);
    // The argument is copied from the read, so both messages address the same element and differ
    // only in the picture.
    ChartPictureItemArg set = get;
    set.picture = reinterpret_cast<Handle>(mine);
    // The changed mark is cleared just before the store, so that its later value tells whether
    // this one message altered the chart.
    ChartSetByte(chart, cr::kChartChanged, 0);
    EXPECT_EQ(SetPictureChartItem(area(), &set, chart), noErr);
    if (c.served) {
      EXPECT_EQ(GetChartPicture(list, c.served), mine);
      EXPECT_EQ(ChartGetByte(chart, cr::kChartChanged), 1);
      // The chart owns the picture now, so the fixture gives it up. In the refused cases below it
      // stays in pictures_ and TearDown kills it.
      Release(mine);
    } else {
      for (SInt16 s = 1; s <= 2; ++s) EXPECT_NE(GetChartPicture(list, s), mine);
      EXPECT_EQ(ChartGetByte(chart, cr::kChartChanged), 0);
    }
  }
}

// Series added after creation have no picture: their bars show only their
// frames and their swatches stay empty.
TEST_F(PictureChartTest, SeriesBeyondThePicturesDrawOnlyTheirFrames) {
  // The chart is made with one series, so its list has one entry. The data set below has three
  // series, and the list is expected to keep its single entry.
  ChartRecordHandle chart = MakeChart(kChartTypePicture, {{1, 2}});
  ChartLabelTableHandle series = nullptr;
  ASSERT_EQ(NewChartLabelTable(nullptr, 0, &series), noErr);
  for (int k = 0; k < 3; ++k) {
    ChartSeriesEntry entry;
    entry.source = 1;
    entry.values = RealValues({1, 2});
    ASSERT_EQ(AppendSeriesEntry(nullptr, entry, series), noErr);
  }
  ASSERT_EQ(SetChartData(area(), series, Names("", 2, true), Names("S", 3, false), chart), noErr);
  EXPECT_EQ(ChartPictureCount(ChartGetHandleField(chart, cpict::kPictures)), 1);
  ChartPictureItemArg item;
  item.item = kChartElementSeries;
  item.value = 300;
  EXPECT_EQ(GetPictureChartItem(area(), &item, chart), noErr);
  EXPECT_EQ(item.picture, nullptr);
  ShowChartLegend(area(), 1, chart);
  // The grids are turned off because a grid line running through the centre of an empty bar would
  // count as ink.
  for (SInt16 g = 0; g < 4; ++g) ChartSetByte(chart, cr::kGrids2D + g * cr::kGridStyleSize, 0);
  // The value axis from 0, so that every bar has a height.
  ChartSetByte(chart, cr::kAutoMin, 0);
  ChartSetReal(chart, cr::kScaleMin, 0);
  // The legend, grid and scale settings were partly written straight into the record, so the
  // layout has to be computed again before the bar rectangles are read.
  Relayout(chart);
  (void)DrawInWorld(chart);
  // Category 1: series 1 shows its picture, series 3 only its frame.
  Handle rects = GetChartBarRects(chart);
  ASSERT_GE(BarRectCount(rects), 3);
  // Bar entries count from 0 with the series of a category side by side, so entries 0 and 2 are
  // series 1 and 3 of the first category. The centre is tested because the frame, drawn along the
  // edges, does not reach it.
  auto centre = [&](SInt32 entry) {
    const Rect r = GetBarRect(rects, entry);
    // Point takes v before h, so the vertical middle comes first.
    return InWorld(chart, Point{SInt16((r.top + r.bottom) / 2), SInt16((r.left + r.right) / 2)});
  };
  const Point first = centre(0);
  const Point third = centre(2);
  EXPECT_TRUE(Ink(first.h, first.v));
  EXPECT_FALSE(Ink(third.h, third.v));
}

// ---------------------------------------------------------------------------
// Saved blocks.

TEST_F(PictureChartTest, SavedPicturesComeBackInBothByteOrders) {
  ChartRecordHandle chart = MakeChart(kChartTypePicture, {{1, 2}, {3, 4}});
  // These values differ from the defaults, so a reader that merely left the defaults in place
  // would be caught by the checks further down.
  SetPictureChartPlacement(chart, PictureChartPlacement{0, 1, 2, 2});
  SetColumnChartOptionsFields(chart, ColumnChartOptions{1, 1, 40, 30});
  Handle saved = nullptr;
  ASSERT_EQ(SaveChartTypeOptions(area(), &saved, chart), noErr);
  const std::vector<UInt8> bytes = Bytes(saved);
  DisposeHandle(saved);
  ChartPictureList list = ChartGetHandleField(chart, cpict::kPictures);
  // The saved block is the 18-byte tail followed directly by the pictures section, which therefore
  // starts at byte 18.
  ASSERT_EQ(bytes.size(), size_t(cpict::kTailSize) + ChartPicturesSize(list));
  EXPECT_EQ(bytes[0] | bytes[1] | bytes[2] | bytes[3], 0);
  // Bytes 14 to 17 are record place 658 less the tail's start at 644, the picture list. A handle
  // means nothing outside the running program, so it is saved as zero.
  EXPECT_EQ(bytes[14] | bytes[15] | bytes[16] | bytes[17], 0);

  // The same block as a document of the other byte order writes it.
  std::vector<UInt8> swapped = bytes;
  auto swap = [&](size_t at, size_t width) {
    std::reverse(swapped.begin() + long(at), swapped.begin() + long(at + width));
  };
  // Only values wider than a byte change: the two-byte fields at 6 and 8 and the picture count at
  // 18. The alignments and modes at 10 to 13 are single bytes and have no order.
  swap(6, 2);
  swap(8, 2);
  swap(18, 2);
  size_t at = 20;
  for (SInt16 s = 1; s <= 2; ++s) {
    const size_t L = size_t(GetHandleSize(reinterpret_cast<Handle>(GetChartPicture(list, s))));
    swap(at, 4);
    // After the four-byte length come the picture's own first ten bytes, its size and the four
    // sides of its frame, as five two-byte values. The rest of the picture is left as it is.
    for (size_t w = 0; w < 5; ++w) swap(at + 4 + 2 * w, 2);
    at += 4 + L;
  }
  for (const auto& [block, isSwapped] :
       std::vector<std::pair<const std::vector<UInt8>*, bool>>{{&bytes, false}, {&swapped, true}}) {
    SCOPED_TRACE(isSwapped ? "other byte order" : "as saved");
    Handle h = NewHandle(Size(block->size()));
    std::memcpy(*h, block->data(), block->size());
    // The receiving chart starts with one series and one picture, so finding two pictures
    // afterwards proves that the saved list replaced its own.
    ChartRecordHandle copy = MakeChart(kChartTypePicture, {{1, 2}});
    // The byte order is a global setting. It is reset right after the call, and the call is
    // checked with EXPECT so that a failure still reaches the reset and later tests are not
    // affected.
    ChartDocumentSwapped = isSwapped;
    EXPECT_EQ(InitChartFromDocument(area(), h, copy), noErr);
    ChartDocumentSwapped = false;
    DisposeHandle(h);
    const ColumnChartOptions o = GetColumnChartOptions(copy);
    EXPECT_EQ(o.overlap, 40);
    EXPECT_EQ(o.gap, 30);
    EXPECT_EQ(GetPictureChartPlacement(copy).widthMode, 2);
    ChartPictureList read = ChartGetHandleField(copy, cpict::kPictures);
    ASSERT_EQ(ChartPictureCount(read), 2);
    for (SInt16 s = 1; s <= 2; ++s) {
      EXPECT_EQ(FrameOf(GetChartPicture(read, s)).right, FrameOf(GetChartPicture(list, s)).right);
      EXPECT_EQ(Bytes(reinterpret_cast<Handle>(GetChartPicture(read, s))),
                Bytes(reinterpret_cast<Handle>(GetChartPicture(list, s))));
    }
  }
}

TEST_F(PictureChartTest, APicturesSectionThatRunsPastItsBlockIsRefusedWithNothingMade) {
  ChartRecordHandle chart = MakeChart(kChartTypePicture, {{1, 2}, {3, 4}});
  Handle saved = nullptr;
  ASSERT_EQ(SaveChartTypeOptions(area(), &saved, chart), noErr);
  const std::vector<UInt8> bytes = Bytes(saved);
  DisposeHandle(saved);
  // Returns a copy of the good block with some bytes overwritten. Offset 18 is the count and
  // offset 20 the length of the first picture.
  auto with = [&](size_t at, std::vector<UInt8> patch) {
    std::vector<UInt8> b = bytes;
    std::copy(patch.begin(), patch.end(), b.begin() + long(at));
    return b;
  };
  // Nineteen bytes leave half a count. A count of 3 finds no third length after two pictures,
  // 0x8000 is -32768 and 0xFFFFFFF0 is -16. Without its final byte, the last picture's length
  // reaches one byte past the end.
  struct Case {
    const char* what;
    std::vector<UInt8> block;
  } cases[] = {
      {"no count", std::vector<UInt8>(bytes.begin(), bytes.begin() + 19)},
      {"a count beyond the pictures", with(18, {0, 3})},
      {"a negative count", with(18, {0x80, 0})},
      {"a length past the end", with(20, {0x7F, 0xFF, 0xFF, 0xFF})},
      {"a negative length", with(20, {0xFF, 0xFF, 0xFF, 0xF0})},
      {"cut inside the last picture", std::vector<UInt8>(bytes.begin(), bytes.end() - 1)},
  };
  // The number of slot blocks before the reads; an unchanged number after each refusal shows that
  // no half-built list stayed behind.
  const Size before = ChartSlotBlockCount();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ChartPictureList list = nullptr;
    EXPECT_EQ(ReadChartPictures(area(), c.block.data(), Size(c.block.size()), cpict::kTailSize,
                                &list, nullptr),
              paramErr);
    EXPECT_EQ(list, nullptr);
    EXPECT_EQ(ChartSlotBlockCount(), before);
  }
}

TEST_F(PictureChartTest, ACopyOwnsCopiesOfThePictures) {
  ChartRecordHandle chart = MakeChart(kChartTypePicture, {{1, 2}, {3, 4}});
  SetPictureChartPlacement(chart, PictureChartPlacement{2, 0, 2, 0});
  ChartRecordHandle copy = nullptr;
  ASSERT_EQ(CopyChartRecord(area(), chart, &copy), noErr);
  // The copy joins the fixture's charts so that it is disposed with them.
  charts_.push_back(copy);
  EXPECT_EQ(GetPictureChartPlacement(copy).alignH, 2);
  ChartPictureList a = ChartGetHandleField(chart, cpict::kPictures);
  ChartPictureList b = ChartGetHandleField(copy, cpict::kPictures);
  ASSERT_NE(b, nullptr);
  EXPECT_NE(a, b);
  for (SInt16 s = 1; s <= 2; ++s) {
    // Different handles with equal bytes: either chart can be disposed or given a new picture
    // without touching the other.
    EXPECT_NE(GetChartPicture(a, s), GetChartPicture(b, s));
    EXPECT_EQ(Bytes(reinterpret_cast<Handle>(GetChartPicture(a, s))),
              Bytes(reinterpret_cast<Handle>(GetChartPicture(b, s))));
  }
}

// The type changes through the pie and the picture chart free each tail's
// handles and size the record for the new tail.
TEST_F(PictureChartTest, TypeChangesThroughThePieAndThePicturesFreeEachTail) {
  ChartRecordHandle chart = MakeChart(kChartTypeColumn, {{1, 2, 3}, {4, 5, 6}});
  // Starting from a column chart, the six steps cover each change between two of the three types,
  // in both directions. The lengths are 644 plus the tail: 654 for the column, 662 for the picture
  // chart and 664 for the pie.
  struct Step {
    UInt8 type;
    Size length;
  } steps[] = {
      {kChartTypePie, 664},    {kChartTypePicture, cpict::kRecordSize}, {kChartTypePie, 664},
      {kChartTypeColumn, 654}, {kChartTypePicture, cpict::kRecordSize}, {kChartTypeColumn, 654}};
  for (const Step& step : steps) {
    SCOPED_TRACE(int(step.type));
    ASSERT_EQ(ChangeChartType(area(), step.type, chart), noErr);
    EXPECT_EQ(GetChartType(chart), step.type);
    EXPECT_EQ(ChartRecordLength(chart), step.length);
    (void)DrawInWorld(chart);
  }
}

// ---------------------------------------------------------------------------
// Options and masks.

TEST_F(PictureChartTest, TheOptionsBlockTakesEachValueOnlyInItsRange) {
  ChartRecordHandle chart = MakeChart(kChartTypePicture, {{1, 2}, {3, 4}});
  Handle block = GetChartOptions(area(), chart);
  ASSERT_NE(block, nullptr);
  // Nine two-byte values make 18 bytes.
  ASSERT_EQ(GetHandleSize(block), 18);
  SInt16 v[9];
  std::memcpy(v, *block, 18);
  EXPECT_EQ(v[0], 8);
  EXPECT_EQ(v[4], 25);
  EXPECT_EQ(v[6], 2);
  // Three values are out of range and must leave the old ones standing: gap 101 keeps 25, vertical
  // alignment 3 keeps 2 and height mode -1 keeps 1. The other values are taken, so one bad value
  // does not reject the block.
  const SInt16 given[9] = {8, 1, 2, 50, 101, 0, 3, 2, -1};
  std::memcpy(*block, given, 18);
  SetChartOptions(area(), block, chart);
  // Setting the options does not take the block over; the caller still disposes it.
  DisposeHandle(block);
  const ColumnChartOptions o = GetColumnChartOptions(chart);
  const PictureChartPlacement p = GetPictureChartPlacement(chart);
  EXPECT_EQ(o.horizontal, 1);
  EXPECT_EQ(o.stacking, 2);
  EXPECT_EQ(o.overlap, 50);
  EXPECT_EQ(o.gap, 25);
  EXPECT_EQ(p.alignH, 0);
  EXPECT_EQ(p.alignV, 2);
  EXPECT_EQ(p.widthMode, 2);
  EXPECT_EQ(p.heightMode, 1);
  for (SInt32 message : {30, 31, 34, 99})
    EXPECT_EQ(SendChartMessage(area(), message, 0, nullptr, chart), kChartErrNotHandled);
}

TEST_F(PictureChartTest, TheCommandMaskFollowsTheSelectedKind) {
  ChartRecordHandle chart = MakeChart(kChartTypePicture, {{1, 2}});
  // Each mask contains 0x02D6D800, and the selected kind only adds bits among the lowest ten: kind
  // 1 adds 0x3E0, kind 4 adds 0x00F, kind 2 adds 0x3EF, and kinds 0 and 10 add nothing.
  struct Case {
    SInt16 kind;
    SInt32 mask;
  } cases[] = {
      {0, 0x02D6D800}, {1, 0x02D6DBE0}, {2, 0x02D6DBEF},  {3, 0x02D6DB80},
      {4, 0x02D6D80F}, {5, 0x02D6D80F}, {6, 0x02D6DB80},  {7, 0x02D6DB80},
      {8, 0x02D6DB80}, {9, 0x02D6D86F}, {10, 0x02D6D800},
  };
  for (const Case& c : cases) {
    ChartSet32(chart, cr::kSelection, ChartElementId(c.kind, 1));
    EXPECT_EQ(GetChartCommandMask(area(), chart), c.mask) << c.kind;
  }
}

// ---------------------------------------------------------------------------
// Goldens.

TEST_F(PictureChartTest, EachWayThePicturesStandMatchesItsGolden) {
  struct Case {
    const char* golden;
    UInt8 horizontal;
    PictureChartPlacement placement;
    UInt8 legend;
  } cases[] = {
      {"picture-upright-placed", 0, {1, 2, 0, 1}, 1},
      {"picture-upright-tiled", 0, {1, 2, 2, 2}, 0},
      {"picture-sideways-stretched", 1, {1, 1, 1, 1}, 0},
      {"picture-sideways-tiled", 1, {0, 1, 2, 2}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.golden);
    ChartRecordHandle chart = MakeChart(kChartTypePicture, {{30, 50, 20}, {20, 10, 35}});
    ChartTextStyle style;
    // The test font and a fixed size are set for both axes and the legend, because the golden
    // comparison covers the text as well as the pictures.
    style.font = kTestFontFamily;
    style.size = 9;
    for (SInt16 axis = 0; axis < 2; ++axis)
      ChartSetTextStyleAt(
          chart, cr::kAxisLabels2D + axis * cr::kAxisTextBlockSize + cr::kTextBlockStyle, style);
    ChartSetTextStyleAt(chart, cr::kLegend + cr::kLegendStyle, style);
    // The scale starts at 0 instead of an automatic minimum, so the bar heights follow directly
    // from the values.
    ChartSetByte(chart, cr::kAutoMin, 0);
    ChartSetReal(chart, cr::kScaleMin, 0);
    SetColumnChartOptionsFields(chart, ColumnChartOptions{c.horizontal, 0, 0, 25});
    SetPictureChartPlacement(chart, c.placement);
    ChartSetByte(chart, cr::kLegend + cr::kLegendShown, c.legend);
    Relayout(chart);
    GWorldPtr world = DrawInWorld(chart);
    ExpectMatchesGolden(world, c.golden);
  }
}

// ---------------------------------------------------------------------------
// The options dialog over a scripted toolkit.

class PictureDialogTest : public PictureChartTest {
 protected:
  void SetUp() override {
    PictureChartTest::SetUp();
    host_ = std::make_unique<hosttest::ScriptedHost>();
    // The toolkit is built on the host, so the host must exist first and TearDown resets the
    // toolkit before it.
    toolkit_ = std::make_unique<hosttest::ScriptedFormToolkit>(*host_);
    toolkit_->AddForm("ct_PictureChartOptions");
    host_->Forward(47);
    host_->On(215);
    host_->On(216);
    host_->On(204);
    // Call 214 is answered in byte8: whether the Pascal string in the block's text equals the
    // block's name.
    host_->On(214, [](HostParamBlock* b) {
      b->byte8 = hosttest::HostCall::Pascal(b->text, sizeof b->text) == HostBlockName(b);
    });
  }
  void TearDown() override {
    if (toolkit_) {
      // Steps still pending mean that the dialog ended before it had used the whole script, so the
      // test would not have exercised what it describes.
      EXPECT_EQ(toolkit_->PendingSteps(), 0u);
    }
    toolkit_.reset();
    host_.reset();
    platform::sim::ResetWindows();
    PictureChartTest::TearDown();
  }
  // Adds one scripted event on the named object. `longs` are the form variables set while the step
  // runs; `closing` ends the form and `cancelled` marks it as dismissed.
  void Step(const std::string& object, std::map<std::string, SInt32> longs, bool closing = false,
            bool cancelled = false) {
    hosttest::ScriptedFormToolkit::Step step;
    step.object = object;
    step.closing = closing;
    step.cancelled = cancelled;
    // The map is captured by value because the step runs later, inside the dialog, when this
    // function's arguments are gone.
    step.during = [longs](hosttest::ScriptedFormToolkit::Record& r) {
      for (const auto& [name, value] : longs) r.longs[name] = value;
    };
    toolkit_->AddStep(std::move(step));
  }
  std::unique_ptr<hosttest::ScriptedHost> host_;
  std::unique_ptr<hosttest::ScriptedFormToolkit> toolkit_;
};

TEST_F(PictureDialogTest, AcceptedValuesAreTakenAndListItemsOnlyInTheirRange) {
  ChartRecordHandle chart = MakeChart(kChartTypePicture, {{1, 2}, {3, 4}});
  // List items count from 1 and the stored values from 0, so item 3 of vLiAlign becomes 2 and item
  // 3 of vLiHoriz becomes width mode 2. Item 4 of vLiVert is past the last choice and leaves
  // height mode 1. The overlap of 120 is brought down to 100, not refused.
  Step("bOK",
       {{"vStack", 1},
        {"vProp", 0},
        {"vHoriz", 1},
        {"vOver", 120},
        {"vGap", 10},
        {"vLiAlign", 3},
        {"vLiVert", 4},
        {"vLiHoriz", 3}},
       true);
  EXPECT_EQ(RunChartOptionsDialog(area(), 0, chart), 1);
  const ColumnChartOptions o = GetColumnChartOptions(chart);
  const PictureChartPlacement p = GetPictureChartPlacement(chart);
  EXPECT_EQ(o.horizontal, 1);
  EXPECT_EQ(o.stacking, 1);
  EXPECT_EQ(o.overlap, 100);
  EXPECT_EQ(o.gap, 10);
  EXPECT_EQ(p.alignH, 2);
  EXPECT_EQ(p.heightMode, 1) << "item 4 names nothing";
  EXPECT_EQ(p.widthMode, 2);
  ASSERT_NE(toolkit_->LastRecord(), nullptr);
  EXPECT_EQ(toolkit_->LastRecord()->form, "ct_PictureChartOptions");
  EXPECT_EQ(toolkit_->LastRecord()->title, "Picture Chart Options");
}

TEST_F(PictureDialogTest, ACancelledDialogChangesNothing) {
  ChartRecordHandle chart = MakeChart(kChartTypePicture, {{1, 2}, {3, 4}});
  // The first step changes a value while the form stays open, and the second changes more while
  // cancelling. Neither may reach the chart, so the dialog must not write to the record before it
  // is accepted.
  Step("vStack", {{"vStack", 1}});
  Step("bCancel", {{"vHoriz", 1}, {"vLiAlign", 1}}, true, true);
  EXPECT_EQ(RunChartOptionsDialog(area(), 0, chart), 0);
  EXPECT_EQ(GetColumnChartOptions(chart).stacking, 0);
  EXPECT_EQ(GetColumnChartOptions(chart).horizontal, 0);
  EXPECT_EQ(GetPictureChartPlacement(chart).alignH, 1);
}

}  // namespace
}  // namespace chart::test
