// Chart data from records inside the running server: the real q7sample
// makes a database whose table [ChartData] holds a field of each kind
// (alpha, text, real, integer, longint, date, time), a method creates four
// records and leaves the second current, and the chart engine's record
// operations read the selection through the server's own host: three
// fields grouped into series, a category field with series of fields and a
// formula summed over the grouped categories, a date and a time column, a
// read that fails; after each the method's current record is the one it
// had. The three-field series become a column chart drawn into a picture
// whose PNG export is compared with a golden, and so is a polar chart of
// the sample data.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "app/ChartPictureForTests.h"
#include "app/InProcessServerForTests.h"
#include "app/SampleWithMethodsForTests.h"
#include "chart/base/ChartCoordinates.h"
#include "chart/base/ChartGlobals.h"
#include "chart/base/ChartHostWrappers.h"
#include "chart/engine/core/ChartMessages.h"
#include "chart/engine/core/ChartRecord.h"
#include "chart/engine/core/ChartRecordData.h"
#include "platform/TestTempFolder.h"
#include "platform/draw/Fonts.h"
#include "platform/draw/GoldenImages.h"
#include "platform/draw/ImageCodecs.h"
#include "platform/draw/Pictures.h"
#include "platform/draw/PngImages.h"
#include "platform/draw/QuickDraw.h"

namespace chart_records_server_test {
namespace {

// The table and its fields, in the tables file's order.
constexpr SInt16 kRecordsTable = 1;
enum : SInt16 {
  kNameField = 1,
  kNotesField,
  kAmountField,
  kCountField,
  kTotalField,
  kDayField,
  kAtField,
};

class ChartRecordsServerTest : public apptest::InProcessServerWithOutputFixture {
 protected:
  void SetUp() override {
    InProcessServerWithOutputFixture::SetUp();
    // The structure served is one of the test's own: the sample q7sample
    // wrote is replaced by a database of the [ChartData] table with the
    // same methods.
    PrepareStructure() = [](const std::string& structure) {
      const char* source = std::getenv("Q7_SOURCE_DIR");
      ASSERT_NE(source, nullptr);
      const std::string folder = structure.substr(0, structure.rfind('/'));
      const std::string tables = folder + "/chart-tables.txt";
      std::ofstream(tables) << "ChartData Name alpha 20\n"
                               "ChartData Notes text\n"
                               "ChartData Amount real\n"
                               "ChartData Count integer\n"
                               "ChartData Total longint\n"
                               "ChartData Day date\n"
                               "ChartData At time\n";
      // The sample's structure, its companion and any data file go.
      const std::string stem =
          structure.substr(folder.size() + 1, structure.rfind('.') - folder.size());
      for (const auto& entry : std::filesystem::directory_iterator(folder))
        if (entry.path().filename().string().rfind(stem, 0) == 0)
          std::filesystem::remove(entry.path());
      ASSERT_TRUE(apptest::RunQ7sample({"--new", structure, "--tables", tables, "--methods",
                                        std::string(source) + "/app/chart-records-methods"}));
    };
  }
};

std::string RecordsText(ChartValueTableHandle t) {
  std::ostringstream out;
  for (SInt32 i = 1; i <= ChartValueTableCount(t); ++i) {
    if (i > 1) out << ",";
    ChartTableValue v;
    GetChartValue(nullptr, i, &v, t);
    switch (ChartValueTableType(t)) {
      case kChartValueTypeAlpha:
        out << std::string(reinterpret_cast<char*>(v.alpha + 1), v.alpha[0]);
        break;
      case kChartValueTypeText:
        out << (v.handle ? std::string(*v.handle, size_t(GetHandleSize(v.handle))) : "nil");
        break;
      case kChartValueTypeDate: out << v.day << "/" << v.month << "/" << v.year; break;
      default: out << ChartValueAsNumber(nullptr, 0, i, t); break;
    }
  }
  return std::to_string(ChartValueTableType(t)) + ":" + out.str();
}

// The chart recorded into a picture while DrawChart draws it with its
// picture flag, exported as PNG into `path`; DrawChart's answer, or the
// export's error.
OSErr ChartRecordsPicture(ChartArea* area, ChartRecordHandle chart, const std::string& path) {
  const apptest::ChartPictureRecording r = apptest::RecordChartPicture(area, chart);
  if (!r.world || !r.picture) return memFullErr;
  if (r.exported != noErr) return r.exported;
  apptest::WriteChartPicturePng(path, r.png);
  return r.drawn;
}

SInt32 RecordsPosition() {
  SInt32 position = -1;
  if (ChartHostSelectedRecordNumber(kRecordsTable, &position) != noErr) return -1;
  return position;
}

TEST_F(ChartRecordsServerTest, TheSelectionsRecordsBecomeAChartAndTheCurrentRecordStays) {
  gOut = platform::test::MakeTempFolder("q7chartrecords.");
  ASSERT_FALSE(gOut.empty());
  Body() = [] {
    platform::sim::RegisterTestFont();
    platform::sim::DrawEveryFamilyWithTestFont(true);
    std::ostringstream facts;
    facts << "ran " << RunProjectMethod("CreateChartRows") << "\n";
    facts << "host " << (gChartGlobals != nullptr ? gChartGlobals->hostVersion : 0) << "\n";
    SInt32 count = 0;
    (void)ChartHostRecordsInSelection(kRecordsTable, &count);
    const SInt32 before = RecordsPosition();
    facts << "records " << count << " at " << before << "\n";
    ChartArea area;
    ChartInitCoordinates(&area);

    // Three fields: category, series and value, both groupings.
    ChartValueTableHandle categories = nullptr, seriesNames = nullptr, amounts = nullptr;
    OSErr err = ReadFieldColumns(&area, count, kRecordsTable, kNameField, kNotesField, kAmountField,
                                 &categories, &seriesNames, &amounts);
    facts << "fields " << err << " at " << RecordsPosition() << " " << RecordsText(categories)
          << " " << RecordsText(seriesNames) << " " << RecordsText(amounts) << "\n";
    ChartGroupMap categoryMap = nullptr, seriesMap = nullptr;
    if (err == noErr) err = GroupEqualValues(&area, &categoryMap, categories);
    if (err == noErr) err = GroupEqualValues(&area, &seriesMap, seriesNames);
    ChartLabelTableHandle series = nullptr;
    if (err == noErr)
      err = BuildSeriesFromRecords(&area, count, ChartValueTableCount(categories),
                                   ChartValueTableCount(seriesNames), categoryMap, seriesMap,
                                   amounts, &series);
    facts << "built " << err << " " << RecordsText(categories) << " " << RecordsText(seriesNames);
    for (SInt16 s = 1; s <= ChartLabelTableCount(series); ++s)
      facts << " " << RecordsText(GetSeriesEntry(series, s).values);
    facts << "\n";
    DisposeChartGroupMap(&categoryMap);
    DisposeChartGroupMap(&seriesMap);
    DisposeChartValueTable(&area, &amounts);

    // A category field with series of fields and a formula, summed over
    // the grouped categories.
    ChartLabelTableHandle columns = nullptr;
    (void)NewChartLabelTable(&area, 3, &columns);
    const char kFormula[] = "[ChartData]Amount*2";
    const SInt16 sources[3] = {kCountField, kTotalField, 0};
    for (SInt16 s = 1; s <= 3; ++s) {
      ChartSeriesEntry entry;
      entry.source = sources[s - 1];
      if (entry.source == 0) {
        entry.formula = NewHandle(Size(std::strlen(kFormula)));
        if (entry.formula) std::memcpy(*entry.formula, kFormula, std::strlen(kFormula));
      }
      SetSeriesEntry(columns, s, entry);
    }
    ChartValueTableHandle names = nullptr;
    OSErr read = ReadSeriesColumns(&area, count, kRecordsTable, kNameField, columns, &names);
    facts << "series " << read << " at " << RecordsPosition();
    ChartGroupMap map = nullptr;
    if (read == noErr) read = GroupEqualValues(&area, &map, names);
    if (read == noErr) read = SumSeriesByCategory(&area, ChartValueTableCount(names), map, columns);
    facts << " summed " << read << " " << RecordsText(names);
    for (SInt16 s = 1; s <= ChartLabelTableCount(columns); ++s)
      facts << " " << RecordsText(GetSeriesEntry(columns, s).values);
    facts << "\n";
    DisposeChartGroupMap(&map);
    DisposeChartValueTable(&area, &names);
    DisposeChartLabelTable(&area, &columns);

    // Dates and times, and a read that fails on a field the table lacks.
    ChartValueTableHandle days = nullptr, times = nullptr, totals = nullptr;
    err = ReadFieldColumns(&area, count, kRecordsTable, kDayField, kAtField, kTotalField, &days,
                           &times, &totals);
    facts << "dates " << err << " " << RecordsText(days) << " " << RecordsText(times) << "\n";
    DisposeChartValueTable(&area, &days);
    DisposeChartValueTable(&area, &times);
    DisposeChartValueTable(&area, &totals);
    ChartValueTableHandle a = nullptr, b = nullptr, c = nullptr;
    err = ReadFieldColumns(&area, count, kRecordsTable, kNameField, 99, kAmountField, &a, &b, &c);
    facts << "missing field " << (err != noErr) << " tables " << (a == nullptr && c == nullptr)
          << " at " << RecordsPosition() << "\n";

    // The three-field series as a column chart, recorded into a picture;
    // and a polar chart of the sample data beside it.
    ChartRecordHandle chart = nullptr;
    const OSErr made = series == nullptr
                           ? OSErr(paramErr)
                           : NewChartRecord(&area, kChartTypeColumn, 0, Rect{0, 0, 120, 160},
                                            kRecordsTable, kNameField, kNotesField, kAmountField,
                                            series, categories, seriesNames, &chart);
    facts << "chart " << made;
    if (chart != nullptr) {
      facts << " drawn " << ChartRecordsPicture(&area, chart, gOut + "/chart.png");
      DisposeChartRecord(&area, &chart);
    } else {
      DisposeChartLabelTable(&area, &series);
      DisposeChartValueTable(&area, &categories);
      DisposeChartValueTable(&area, &seriesNames);
    }
    ChartRecordHandle polar = nullptr;
    facts << " polar " << NewSampleChart(&area, kChartTypePolar, Rect{0, 0, 120, 160}, &polar);
    if (polar != nullptr) {
      facts << " type " << int(GetChartType(polar)) << " drawn "
            << ChartRecordsPicture(&area, polar, gOut + "/polar.png");
      DisposeChartRecord(&area, &polar);
    }
    facts << "\n";
    SInt32 after = 0;
    (void)ChartHostRecordsInSelection(kRecordsTable, &after);
    facts << "at the end " << RecordsPosition() << " of " << after << "\n";
    platform::sim::DrawEveryFamilyWithTestFont(false);
    std::ofstream(gOut + "/facts.txt") << facts.str();
  };
  ASSERT_EQ(RunMethodInProcess("chart-records-methods", ""), 0) << log_;
  // Three fields: North and South grouped, x and y the series, amounts
  // added into their cells. Series of fields and a formula: the counts
  // 30000 + 30000 of North widened to a longint, the totals summed, the
  // formula (tokenised once: the host is above 1104) evaluated for every
  // record. The record current before every read is current after it,
  // after the failed one too, and the selection keeps its four records.
  EXPECT_EQ(platform::test::ReadWholeFile(gOut + "/facts.txt"),
            "ran 1\n"
            "host 2053\n"
            "records 4 at 1\n"
            "fields 0 at 1 0:North,South,North,East 2:x,y,x,y 1:10,20,30,5\n"
            "built 0 0:North,South,East 2:x,y 1:40,0,0 1:0,20,5\n"
            "series 0 at 1 summed 0 0:North,South,East 9:60000,2,1 9:400,200,400 1:80,40,10\n"
            "dates 0 4:2/2/2026,2/3/2026,2/4/2026,2/5/2026 11:3600,7200,10800,14400\n"
            "missing field 1 tables 1 at 1\n"
            "chart 0 drawn 0 polar 0 type 7 drawn 0\n"
            "at the end 1 of 4\n")
      << log_;
  const std::pair<const char*, const char*> pictures[] = {
      {"chart", "chart-from-records-in-the-server"}, {"polar", "polar-sample-chart-in-the-server"}};
  for (const auto& [file, golden] : pictures) {
    SCOPED_TRACE(golden);
    const std::string png = platform::test::ReadWholeFile(gOut + "/" + file + ".png");
    platform::RGBImage image;
    ASSERT_EQ(platform::draw::DecodePng(reinterpret_cast<const UInt8*>(png.data()),
                                        SInt64(png.size()), 256, 256, &image),
              noErr);
    platform::draw::test::ExpectImageMatchesGolden(image, golden, "app/testdata/golden");
  }
}

}  // namespace
}  // namespace chart_records_server_test
