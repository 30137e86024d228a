// The 3D chart types inside the running server: the chart module's start-up
// installed them, and in a method's process each type makes its sample
// chart, takes a face fill and gives it back by undo, and is recorded into
// a picture that the drawing layer's export turns into a PNG, compared here
// with its golden. A 3D column chart turns into a surface, and over one
// series the surface refuses it and the column chart stays.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "app/ChartServices.h"
#include "app/InProcessServerForTests.h"
#include "chart/base/ChartCoordinates.h"
#include "chart/base/ChartEntryPoint.h"
#include "chart/base/ChartGlobals.h"
#include "chart/base/ChartHandles.h"
#include "chart/engine/core/ChartElements.h"
#include "chart/engine/core/ChartMessages.h"
#include "chart/engine/core/ChartRecord.h"
#include "platform/TestTempFolder.h"
#include "platform/draw/GoldenImages.h"
#include "platform/draw/ImageCodecs.h"
#include "platform/draw/Pictures.h"
#include "platform/draw/PngImages.h"
#include "platform/draw/QuickDraw.h"
#include "plugins/loading/PluginTable.h"

namespace {

constexpr const char* kChart3DServerGoldens = "app/testdata/golden";

// The types of the table, each with its golden, the external number of
// one face of series 1 that the type takes (a face of its own: an undo
// gives back one setter's change) and its face style entries.
struct Chart3DServerRow {
  UInt8 type;
  const char* golden;
  SInt32 face;
  SInt16 faces;
};
// --- the 3D types' rows (each type's helper keeps its own) ---
constexpr Chart3DServerRow kChart3DServerRows[] = {
    {kChartType3DColumn, "chart3d-server-column", 101, 9},
    {kChartType3DLine, "chart3d-server-line", 104, 3},
    {kChartType3DArea, "chart3d-server-area", 101, 9},
    {kChartType3DSurface, "chart3d-server-surface", 104, 9},
    {kChartType3DTriangle, "chart3d-server-triangle", 101, 9},
    {kChartType3DSpike, "chart3d-server-spike", 101, 3},
};
// --- end of the 3D types' rows ---

// The chart recorded into a picture of its bounds' size and exported as a
// PNG into the case's folder.
bool Chart3DServerRecordPng(ChartArea* area, ChartRecordHandle chart, const std::string& path) {
  const Rect frame{0, 0, 120, 160};
  GWorldPtr world = nullptr;
  if (NewGWorld(&world, 32, &frame, nullptr, nullptr, 0) != noErr) return false;
  CGrafPtr port = nullptr;
  GDHandle device = nullptr;
  GetGWorld(&port, &device);
  SetGWorld(world, nullptr);
  PicHandle picture = OpenPicture(&frame);
  const Rect total = GetChartTotalRect(chart);
  const OSErr drawn = DrawChart(area, 1, SInt16(-total.left), SInt16(-total.top), chart);
  ClosePicture();
  SetGWorld(port, device);
  DisposeGWorld(world);
  if (!picture) return false;
  std::vector<UInt8> png;
  const OSErr exported = platform::draw::ExportPictureBytes(
      reinterpret_cast<const UInt8*>(*picture), GetHandleSize(reinterpret_cast<Handle>(picture)),
      'PNGf', 0, &png);
  KillPicture(picture);
  if (drawn != noErr || exported != noErr) return false;
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char*>(png.data()), std::streamsize(png.size()));
  return true;
}

class Chart3DServerTest : public apptest::InProcessServerWithOutputFixture {};

TEST_F(Chart3DServerTest, EachTypeIsMadeStyledUndoneAndRecordedAndAColumnChartTurnsIntoASurface) {
  gOut = platform::test::MakeTempFolder("q7chart3d.");
  ASSERT_FALSE(gOut.empty());
  Body() = [] {
    std::ostringstream facts;
    ChartGlobals* const saved = gChartGlobals;
    for (SInt16 n = 1; n <= plugins::CountPlugins(); ++n)
      if (plugins::PluginAt(n)->pluginId == plugins::kChartPluginId)
        gChartGlobals = ChartGlobalsInCell(&plugins::PluginAt(n)->data);
    ChartArea area;
    ChartInitCoordinates(&area);
    // The area's default series fills, as a chart area of the module holds
    // them: three plain colours.
    if (NewFillTable(&area, 3, &area.defaultSeriesFills) == noErr) {
      const SInt32 colours[3] = {0x00C08040, 0x0040A040, 0x00A04000};
      for (SInt16 i = 1; i <= 3; ++i) {
        ChartFill fill;
        fill.kind = 1;
        fill.color = colours[i - 1];
        fill.value = 10000;
        SetFillEntry(area.defaultSeriesFills, i, fill);
      }
    }
    ChartFill red;
    red.kind = 1;
    red.color = 0x0000FF;
    red.value = 10000;
    for (const Chart3DServerRow& row : kChart3DServerRows) {
      ChartRecordHandle chart = nullptr;
      const OSErr made = NewSampleChart(&area, row.type, Rect{0, 0, 120, 160}, &chart);
      facts << int(row.type) << ": made " << made;
      if (made != noErr || !chart) {
        facts << "\n";
        continue;
      }
      facts << " type " << int(GetChartType(chart)) << " faces "
            << ChartAttributeCount(GetChartSeriesFills(chart));
      // A face of series 1 takes a fill; undo gives the old one back.
      ChartFill before, after, undone;
      GetChartFill(&area, kChartElementSeries, row.face, &before, chart);
      const SInt32 flags = SetChartFill(&area, kChartElementSeries, row.face,
                                        kChartSetPattern | kChartSetColor, red, chart);
      GetChartFill(&area, kChartElementSeries, row.face, &after, chart);
      const SInt32 didUndo = UndoChartChange(&area, chart);
      GetChartFill(&area, kChartElementSeries, row.face, &undone, chart);
      facts << " fill " << flags << " red " << (after.color == red.color) << " undone " << didUndo
            << " back " << (undone.color == before.color && undone.kind == before.kind);
      facts << " picture " << Chart3DServerRecordPng(&area, chart, gOut + "/" + row.golden + ".png")
            << "\n";
      DisposeChartRecord(&area, &chart);
    }

    // A 3D column chart becomes a surface; over one series the surface
    // refuses (29) and the column chart stays.
    ChartRecordHandle column = nullptr;
    if (NewSampleChart(&area, kChartType3DColumn, Rect{0, 0, 120, 160}, &column) == noErr) {
      const OSErr changed = ChangeChartType(&area, kChartType3DSurface, column);
      facts << "to surface " << changed << " type " << int(GetChartType(column)) << "\n";
      DisposeChartRecord(&area, &column);
    }
    ChartLabelTableHandle series = nullptr;
    ChartValueTableHandle categories = nullptr, titles = nullptr, values = nullptr;
    if (NewChartValueTable(&area, 0, kChartValueTypeInteger, 3, &values) == noErr &&
        NewChartLabelTable(&area, 1, &series) == noErr &&
        NewChartValueTable(&area, 0, kChartValueTypeInteger, 3, &categories) == noErr &&
        NewChartValueTable(&area, 0, kChartValueTypeInteger, 1, &titles) == noErr) {
      for (SInt32 i = 1; i <= 3; ++i) {
        ChartTableValue v;
        v.integer = SInt16(10 * i);
        SetChartValue(&area, i, v, values);
        v.integer = SInt16(i);
        SetChartValue(&area, i, v, categories);
      }
      ChartSeriesEntry entry;
      entry.values = values;
      SetSeriesEntry(series, 1, entry);
      ChartRecordHandle single = nullptr;
      if (NewChartRecord(&area, kChartType3DColumn, 1, Rect{0, 0, 120, 160}, 0, 0, 0, 0, series,
                         categories, titles, &single) == noErr) {
        const OSErr refused = ChangeChartType(&area, kChartType3DSurface, single);
        facts << "one series to surface " << refused << " type " << int(GetChartType(single))
              << "\n";
        DisposeChartRecord(&area, &single);
      }
    }
    ChartDisposeHandle(&area.defaultSeriesFills);
    gChartGlobals = saved;
    std::ofstream(gOut + "/facts.txt") << facts.str();
  };
  ASSERT_EQ(RunMethodInProcess("quick-report-methods", ""), 0) << log_;
  std::string expected;
  for (const Chart3DServerRow& row : kChart3DServerRows)
    expected += std::to_string(int(row.type)) + ": made 0 type " + std::to_string(int(row.type)) +
                " faces " + std::to_string(row.faces) + " fill 5 red 1 undone 1 back 1 picture 1\n";
  expected += "to surface 0 type 103\none series to surface 29 type 100\n";
  EXPECT_EQ(platform::test::ReadWholeFile(gOut + "/facts.txt"), expected);
  for (const Chart3DServerRow& row : kChart3DServerRows) {
    SCOPED_TRACE(row.golden);
    const std::string png = platform::test::ReadWholeFile(gOut + "/" + row.golden + ".png");
    platform::RGBImage image;
    ASSERT_EQ(platform::draw::DecodePng(reinterpret_cast<const UInt8*>(png.data()),
                                        SInt64(png.size()), 256, 256, &image),
              noErr);
    platform::draw::test::ExpectImageMatchesGolden(image, row.golden, kChart3DServerGoldens);
  }
}

}  // namespace
