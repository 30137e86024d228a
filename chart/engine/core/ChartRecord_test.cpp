/*
 * Checks the life of a chart record: what a new one contains, who owns its data, how it is copied,
 * and how its paint tables, legend, label formats and sample data are made. Value tables go into a
 * series table, and NewChartRecord takes series, categories and titles over when it succeeds; from
 * then on disposing the chart frees them, while after a failure they still belong to the test. An
 * armed allocation failure is reset before a test goes on. The last test runs on a fixture with
 * the application's resources.
 */
#include "chart/engine/core/ChartRecord.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "chart/base/ChartHandles.h"
#include "chart/engine/core/ChartDates.h"
#include "chart/engine/core/ChartEngineTestSupport.h"
#include "framework/system/AppResourcesFixture.h"
#include "platform/Memory.h"

namespace chart::test {
namespace {

using namespace chartrec;

std::vector<UInt8> RecordBytesOf(Handle h) {
  return std::vector<UInt8>(reinterpret_cast<UInt8*>(*h),
                            reinterpret_cast<UInt8*>(*h) + GetHandleSize(h));
}

// Gives a mark of its own for a missing handle, so that it differs from an empty text. Format
// texts come back with their length byte in front.
std::string RecordHandleText(Handle h) {
  if (!h) return "<nil>";
  return std::string(*h, size_t(GetHandleSize(h)));
}

class ChartRecordTest : public ChartEngineTest {
 protected:
  // The chart takes over the tables passed in; a test frees them by disposing the chart. The four
  // zeros name no source fields, and fit mode 2 with the bounds 200 by 300 is what the defaults
  // test reads back.
  ChartRecordHandle NewColumnChart(ChartLabelTableHandle series,
                                   ChartValueTableHandle categories = nullptr,
                                   ChartValueTableHandle titles = nullptr,
                                   UInt8 type = kChartTypeColumn) {
    ChartRecordHandle chart = nullptr;
    EXPECT_EQ(NewChartRecord(nullptr, type, 2, Rect{0, 0, 200, 300}, 0, 0, 0, 0, series, categories,
                             titles, &chart),
              noErr);
    return chart;
  }
};

TEST_F(ChartRecordTest, NewChartsTakeTheDefaultsOfTheirClass) {
  // Has to come before the chart is made, or the start-up message would not be recorded.
  InstallRecordingType(kChartTypeColumn);
  ChartRecordHandle chart =
      NewColumnChart(SeriesOf({IntegerTable({3, 7, 12})}), IntegerTable({1, 2, 3}));
  ASSERT_NE(chart, nullptr);
  EXPECT_EQ(ChartRecordLength(chart), kChartRecord2DBase);
  // The type saw its start-up, the layout and the bounds, in that order.
  EXPECT_EQ(type_.Messages(),
            (std::vector<SInt32>{kChartMsgInit, kChartMsgLayout, kChartMsgBoundsChanged}));
  EXPECT_EQ(type_.sent[0].argument, 0);  // no saved options

  struct Field {
    const char* name;
    Size offset;
    int width;  // 1, 2 or 4 bytes
    SInt32 expected;
  };
  // A Rect is four 16-bit numbers in the order top, left, bottom, right, so kBounds + 4 is the
  // bottom and + 6 the right. Grid styles stand in pairs per axis, minor then major: slot 1 is the
  // category axis's major grid and slot 3 the value axis's, the one of the three slots checked
  // here that starts out shown.
  const Field fields[] = {
      {"chartType", kChartType, 1, kChartTypeColumn},
      {"chartChanged", kChartChanged, 1, 1},
      {"is2D", kIs2D, 1, 1},
      {"fitMode", kFitMode, 1, 2},
      {"selection", kSelection, 4, 0},
      {"bounds.bottom", kBounds + 4, 2, 200},
      {"bounds.right", kBounds + 6, 2, 300},
      {"plotRect.bottom", kPlotRect + 4, 2, 100},
      {"plotRect.right", kPlotRect + 6, 2, 100},
      {"valueScaleKind", kValueScaleKind, 1, 0},
      {"autoMin", kAutoMin, 1, 1},
      {"autoMajorStep", kAutoMajorStep, 1, 1},
      {"recordVersion", kRecordVersion, 4, 2},
      {"categoryLabelInterval", kCategoryLabelInterval, 1, 1},
      {"seriesLabelInterval", kSeriesLabelInterval, 1, 1},
      {"autoCategoryLabelInterval", kAutoCategoryLabelInterval, 1, 0},
      {"labelShow", kLabelOptions + kLabelShow, 1, 7},
      {"label second byte", kLabelOptions + kLabelSecond, 1, 1},
      {"tipMode", kLabelOptions + kTipMode, 1, 0},
      {"legendShown", kLegend + kLegendShown, 1, 0},
      {"legendVertical", kLegend + kLegendVertical, 1, 1},
      {"legendPlaceH", kLegend + kLegendPlaceH, 1, 3},
      {"legendPlaceV", kLegend + kLegendPlaceV, 1, 2},
      {"legend line width", kLegend + kLegendLine + 14, 2, 256},
      {"legend fill kind", kLegend + kLegendFill, 1, 1},
      {"legend fill value", kLegend + kLegendFill + 6, 2, 0},
      {"legend font", kLegend + kLegendStyle, 2, 1},
      {"legend size", kLegend + kLegendStyle + 2, 2, 9},
      {"legendMarginH", kLegend + kLegendMarginH, 2, 8},
      {"legendSwatch", kLegend + kLegendSwatch, 2, 16},
      {"plotLine value", kPlotLine + 6, 2, 10000},
      {"plotFill value", kPlotFill + 6, 2, 0},
      {"category axis tick option", kAxes2D + kAxisTickOption, 1, 3},
      {"value axis line width", kAxes2D + kAxisSize + kAxisLine + 14, 2, 256},
      {"category major grid shown", kGrids2D + kGridStyleSize, 1, 0},
      {"value minor grid shown", kGrids2D + 2 * kGridStyleSize, 1, 0},
      {"value major grid shown", kGrids2D + 3 * kGridStyleSize, 1, 1},
      {"axis labels position", kAxisLabels2D, 1, 1},
      {"axis labels size", kAxisLabels2D + kTextBlockStyle + 2, 2, 9},
      {"axis title position", kAxisTitles2D + kAxisTitleSize, 1, 0},
      {"axis title size", kAxisTitles2D + kTextBlockStyle + 2, 2, 9},
  };
  for (const Field& f : fields) {
    SCOPED_TRACE(f.name);
    const SInt32 got = f.width == 1   ? ChartGetByte(chart, f.offset)
                       : f.width == 2 ? ChartGet16(chart, f.offset)
                                      : ChartGet32(chart, f.offset);
    EXPECT_EQ(got, f.expected);
  }
  // Every handle place holds 0 in the stored bytes, the handles live aside.
  for (Size place : {kSeriesFills, kSeriesLines, kSeries, kCategories, kSeriesTitles,
                     kValueLabelFills, kValueLabelStyles, kLegend + kLegendEntries}) {
    SCOPED_TRACE(place);
    // Reads the stored bytes; the getters below read the handles kept beside them, so a place can
    // be 0 while its table exists.
    EXPECT_EQ(ChartGet32(chart, place), 0);
  }
  EXPECT_NE(GetChartSeriesFills(chart), nullptr);
  EXPECT_EQ(ChartAttributeCount(GetChartSeriesFills(chart)), 0);
  EXPECT_NE(ChartGetHandleField(chart, kValueLabelStyles), nullptr);
  EXPECT_NE(GetChartLegendEntries(chart), nullptr);
  DisposeChartRecord(nullptr, &chart);
  EXPECT_EQ(chart, nullptr);
  // Disposal tells the type to free its tail.
  EXPECT_EQ(type_.sent.back().message, kChartMsgDispose);
  ExpectNothingLeft();
}

TEST_F(ChartRecordTest, ThreeDChartsAndDateSeries) {
  // 3D: the longer record, the view angles, major grids on all three axes.
  ChartRecordHandle chart =
      NewColumnChart(SeriesOf({IntegerTable({1, 2})}), nullptr, nullptr, kChartType3DColumn);
  ASSERT_NE(chart, nullptr);
  EXPECT_EQ(ChartRecordLength(chart), kChartRecord3DBase);
  EXPECT_EQ(ChartGetByte(chart, kIs2D), 0);
  // 25 and 10 are held as 16.16 fixed-point numbers: 25 << 16 is 1638400.
  EXPECT_EQ(ChartGet32(chart, kViewAngleH), 25 << 16);
  EXPECT_EQ(ChartGet32(chart, kViewAngleV), 10 << 16);
  for (int axis = 0; axis < 3; ++axis) {
    // Slot 2 * axis + 1 is the axis's major grid: 1, 3 and 5 for the three axes; the even slots
    // are the minor grids. The second check reads the byte right after the line of each wall.
    EXPECT_EQ(ChartGetByte(chart, kGrids3D + (2 * axis + 1) * kGridStyleSize), 1) << axis;
    EXPECT_EQ(ChartGetByte(chart, kWalls + axis * kWallSize + kLineSize), 1) << axis;
  }
  DisposeChartRecord(nullptr, &chart);

  // A date series gives a date scale; an integer one a linear scale.
  ChartValueTableHandle dates = nullptr;
  // The two entries are left unset, so the date scale can only come from the type of the table.
  ASSERT_EQ(NewChartValueTable(nullptr, 0, kChartValueTypeDate, 2, &dates), noErr);
  chart = NewColumnChart(SeriesOf({dates}));
  EXPECT_EQ(ChartGetByte(chart, kValueScaleKind), 2);
  DisposeChartRecord(nullptr, &chart);
  ExpectNothingLeft();
}

TEST_F(ChartRecordTest, FreeSizeChartsKeepTheBoundsTheyAreGiven) {
  ChartRecordHandle chart = nullptr;
  // Fit mode 1 with an empty rectangle: no default bounds may take its place. The source numbers
  // 3, 4, 5 and 6 are all different, so a number stored in the wrong place would show; table 3 and
  // value field 6 are checked.
  ASSERT_EQ(NewChartRecord(nullptr, kChartTypeLine, 1, Rect{0, 0, 0, 0}, 3, 4, 5, 6,
                           SeriesOf({IntegerTable({1})}), nullptr, nullptr, &chart),
            noErr);
  EXPECT_EQ(ChartGetByte(chart, kFitMode), 1);
  EXPECT_EQ(ChartGet32(chart, kBounds), 0);
  EXPECT_EQ(ChartGet32(chart, kBounds + 4), 0);
  EXPECT_EQ(ChartGetByte(chart, kSourceIsFields), 1);  // a series field was given
  EXPECT_EQ(ChartGet16(chart, kSourceTable), 3);
  EXPECT_EQ(ChartGet16(chart, kValueField), 6);
  DisposeChartRecord(nullptr, &chart);
  ExpectNothingLeft();
}

TEST_F(ChartRecordTest, ATypeRefusingItsStartUpHandsTheDataBack) {
  InstallRecordingType(kChartTypePie);
  // The type answers its start-up message with 66, and that number must come back from
  // NewChartRecord unchanged.
  type_.answers[kChartMsgInit] = 66;
  ChartLabelTableHandle series = SeriesOf({IntegerTable({1, 2})});
  ChartValueTableHandle categories = IntegerTable({5, 6});
  ChartRecordHandle chart = nullptr;
  EXPECT_EQ(NewChartRecord(nullptr, kChartTypePie, 2, Rect{0, 0, 10, 10}, 0, 0, 0, 0, series,
                           categories, nullptr, &chart),
            66);
  EXPECT_EQ(chart, nullptr);
  // The new chart was disposed (the type was told), the data are intact.
  EXPECT_EQ(type_.Messages(), (std::vector<SInt32>{kChartMsgInit, kChartMsgDispose}));
  EXPECT_EQ(ChartLabelTableCount(series), 1);
  EXPECT_EQ(ChartValueAsNumber(nullptr, 0, 2, GetSeriesEntry(series, 1).values), 2.0);
  EXPECT_EQ(ChartValueAsNumber(nullptr, 0, 1, categories), 5.0);
  // The tables went back to the caller, so the test frees them; had the refused chart freed them
  // too, this would be a second time.
  DisposeChartLabelTable(nullptr, &series);
  DisposeChartValueTable(nullptr, &categories);
  ExpectNothingLeft();
}

TEST_F(ChartRecordTest, CreationAndCopyUnderEveryFailedAllocation) {
  InstallRecordingType(kChartTypeColumn);
  ChartLabelTableHandle series = SeriesOf({IntegerTable({1, 2}), IntegerTable({3, 4})});
  ChartValueTableHandle titles = AlphaTable({"North", "South"});
  // Measured after the data were made, so a failed creation must return to exactly this level: no
  // bytes of its own left and none of the caller's data freed.
  const SInt64 withData = platform::sim::LiveBlockBytes();
  const Size slotsWithData = ChartSlotBlockCount();
  bool made = false;
  // Round n lets the n-th allocation fail, walking through the steps of a creation until one round
  // gets through. The limit of 60 ends the loop if none does, and the check of made then fails.
  for (SInt32 n = 1; n < 60 && !made; ++n) {
    SCOPED_TRACE("creation, allocation " + std::to_string(n));
    platform::sim::FailAllocationAfter(n);
    ChartRecordHandle chart = nullptr;
    const OSErr err = NewChartRecord(nullptr, kChartTypeColumn, 2, Rect{0, 0, 50, 50}, 0, 0, 0, 0,
                                     series, nullptr, titles, &chart);
    platform::sim::ResetMemoryHooks();
    if (err == noErr) {
      made = true;
      DisposeChartRecord(nullptr, &chart);  // the data with it
      break;
    }
    EXPECT_EQ(err, memFullErr);
    EXPECT_EQ(chart, nullptr);
    EXPECT_EQ(platform::sim::LiveBlockBytes(), withData);
    EXPECT_EQ(ChartSlotBlockCount(), slotsWithData);
    ASSERT_EQ(ChartLabelTableCount(series), 2);  // handed back untouched
  }
  EXPECT_TRUE(made);

  // Copying: each failure leaves nothing behind and the source as it was.
  series = SeriesOf({IntegerTable({1, 2}), IntegerTable({3, 4})});
  titles = AlphaTable({"North", "South"});
  ChartRecordHandle source = nullptr;
  ASSERT_EQ(NewChartRecord(nullptr, kChartTypeColumn, 2, Rect{0, 0, 50, 50}, 0, 0, 0, 0, series,
                           nullptr, titles, &source),
            noErr);
  const UInt8 format[] = {5, 'f', 'm', 't', '#', '0'};
  SetDisplayFormat(nullptr, format, source, kLabelFormatTriple);
  const std::vector<UInt8> before = RecordBytesOf(AsHandle(source));
  const SInt64 withSource = platform::sim::LiveBlockBytes();
  bool copied = false;
  for (SInt32 n = 1; n < 60 && !copied; ++n) {
    SCOPED_TRACE("copy, allocation " + std::to_string(n));
    platform::sim::FailAllocationAfter(n);
    ChartRecordHandle copy = nullptr;
    const OSErr err = CopyChartRecord(nullptr, source, &copy);
    platform::sim::ResetMemoryHooks();
    if (err == noErr) {
      copied = true;
      DisposeChartRecord(nullptr, &copy);
      break;
    }
    EXPECT_EQ(copy, nullptr);
    EXPECT_EQ(platform::sim::LiveBlockBytes(), withSource);
    EXPECT_EQ(RecordBytesOf(AsHandle(source)), before);
    // The expected text is written as two literals because the f would otherwise be read as a
    // hexadecimal digit of the escape: \x05f is one character, 0x5F.
    EXPECT_EQ(RecordHandleText(ChartGetHandleField(source, kLabelOptions + kLabelFormat)),
              std::string("\x05"
                          "fmt#0"));
  }
  EXPECT_TRUE(copied);
  DisposeChartRecord(nullptr, &source);
  ExpectNothingLeft();
}

TEST_F(ChartRecordTest, CopiesOwnEveryHandleOfTheirOwn) {
  ChartValueTableHandle texts = nullptr;
  ASSERT_EQ(NewChartValueTable(nullptr, 0, kChartValueTypeText, 2, &texts), noErr);
  for (SInt32 i = 1; i <= 2; ++i) {
    ChartTableValue v;
    v.textLength = 3;
    // The block passes to the table with SetChartValue; the test does not free it, and the leak
    // check at the end relies on the chart's disposal doing so.
    v.handle = NewHandle(3);
    std::memcpy(*v.handle, i == 1 ? "one" : "two", 3);
    SetChartValue(nullptr, i, v, texts);
  }
  ChartRecordHandle source = NewColumnChart(SeriesOf({IntegerTable({1, 2})}), texts);
  const UInt8 format[] = {4, '#', '.', '0', '0'};
  SetDisplayFormat(nullptr, format, source, kLabelFormatTriple);
  SetDisplayFormat(nullptr, format, source, kValueLabelFormatTriple);
  Handle title = NewHandle(5);
  std::memcpy(*title, "Sales", 5);
  ChartSetHandleField(source, kAxisTitles2D + kTitleText, title);

  ChartRecordHandle copy = nullptr;
  ASSERT_EQ(CopyChartRecord(nullptr, source, &copy), noErr);
  for (Size place : {kLabelOptions + kLabelFormat, kValueLabelFormat, kAxisTitles2D + kTitleText,
                     kSeriesFills, kCategories, kSeries}) {
    SCOPED_TRACE(place);
    // Both checks are needed: a null handle in the copy would differ from the source's and pass
    // the second one alone.
    ASSERT_NE(ChartGetHandleField(copy, place), nullptr);
    EXPECT_NE(ChartGetHandleField(copy, place), ChartGetHandleField(source, place));
  }
  // A text entry's characters are the copy's own as well.
  ChartTableValue a, b;
  GetChartValue(nullptr, 2, &a, GetChartCategories(source));
  GetChartValue(nullptr, 2, &b, GetChartCategories(copy));
  EXPECT_NE(a.handle, b.handle);
  // GetChartValue hands out the table's own handle, not a copy.
  ChartTableValue again;
  GetChartValue(nullptr, 2, &again, GetChartCategories(source));
  EXPECT_EQ(again.handle, a.handle);

  // The source goes first: if the copy shared a block with it, the texts read below would be gone,
  // or freed a second time at the end.
  DisposeChartRecord(nullptr, &source);
  EXPECT_EQ(RecordHandleText(ChartGetHandleField(copy, kLabelOptions + kLabelFormat)),
            std::string("\x04#.00"));
  EXPECT_EQ(RecordHandleText(ChartGetHandleField(copy, kAxisTitles2D + kTitleText)), "Sales");
  EXPECT_EQ(RecordHandleText(b.handle), "two");
  DisposeChartRecord(nullptr, &copy);
  ExpectNothingLeft();
}

TEST_F(ChartRecordTest, ValueTablesByType) {
  struct Case {
    SInt16 type;
    SInt16 alphaLength;
    SInt16 size;
  };
  // An alpha entry is the given length plus its length byte, 20 + 1 = 21. A type the tables do not
  // know, such as 5 or 30, has size 0.
  const Case sizes[] = {{kChartValueTypeAlpha, 20, 21},
                        {kChartValueTypeReal, 0, 8},
                        {kChartValueTypeText, 0, 6},
                        {kChartValueTypePicture, 0, 4},
                        {kChartValueTypeDate, 0, 6},
                        {kChartValueTypeBoolean, 0, 1},
                        {kChartValueTypeInteger, 0, 2},
                        {kChartValueTypeLongint, 0, 4},
                        {kChartValueTypeTime, 0, 4},
                        {5, 0, 0},
                        {30, 0, 0}};
  for (const Case& c : sizes) {
    SCOPED_TRACE(c.type);
    EXPECT_EQ(ChartValueEntrySize(nullptr, c.type, c.alphaLength), c.size);
  }

  ChartValueTableHandle reals = nullptr;
  ASSERT_EQ(NewChartValueTable(nullptr, 0, kChartValueTypeReal, 3, &reals), noErr);
  const double values[] = {1000.0, -5.0, 0.0};
  for (SInt32 i = 1; i <= 3; ++i) {
    ChartTableValue v;
    v.real = values[i - 1];
    SetChartValue(nullptr, i, v, reals);
  }
  // Stored big-endian as the table's bytes.
  const UInt8* entry1 = reinterpret_cast<const UInt8*>(*AsHandle(reals)) + kValueTableHeader;
  // 1000.0 is 0x408F400000000000 as an IEEE double, so the first byte shows the byte order: an
  // unswapped copy from a little-endian machine would start with 0.
  EXPECT_EQ(entry1[0], 0x40);
  EXPECT_EQ(entry1[1], 0x8F);
  EXPECT_DOUBLE_EQ(ChartValueAsNumber(nullptr, 0, 1, reals), 1000.0);
  EXPECT_DOUBLE_EQ(ChartValueAsNumber(nullptr, 1, 1, reals), 3.0);  // log10
  EXPECT_DOUBLE_EQ(ChartValueAsNumber(nullptr, 1, 2, reals), 0.0);  // not above 0
  EXPECT_DOUBLE_EQ(ChartValueAsNumber(nullptr, 1, 3, reals), 0.0);
  // Outside 1..count nothing is read or written.
  ChartTableValue far;
  // Entries run from 1 to 3, so 4 and 0 are the nearest numbers outside; the unchanged block size
  // shows that writing past the end does not grow the table.
  far.real = 9;
  SetChartValue(nullptr, 4, far, reals);
  SetChartValue(nullptr, 0, far, reals);
  EXPECT_EQ(GetChartValue(nullptr, 4, &far, reals), nullptr);
  EXPECT_EQ(GetHandleSize(AsHandle(reals)), kValueTableHeader + 3 * 8);
  DisposeChartValueTable(nullptr, &reals);

  ChartValueTableHandle dates = nullptr;
  ASSERT_EQ(NewChartValueTable(nullptr, 0, kChartValueTypeDate, 1, &dates), noErr);
  ChartTableValue d;
  d.day = 1;
  d.month = 3;
  d.year = 4;
  SetChartValue(nullptr, 1, d, dates);
  EXPECT_DOUBLE_EQ(ChartValueAsNumber(nullptr, 0, 1, dates), 1522.0);
  DisposeChartValueTable(nullptr, &dates);

  // An alpha value longer than the table's length is cut to it.
  ChartValueTableHandle alpha = AlphaTable({"abcdefgh"}, 4);
  ChartTableValue got;
  GetChartValue(nullptr, 1, &got, alpha);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(got.alpha + 1), got.alpha[0]), "abcd");
  DisposeChartValueTable(nullptr, &alpha);

  // Counts whose bytes do not fit are refused before anything is made.
  ChartValueTableHandle huge = nullptr;
  // 0x7FFFFFFF entries of 8 bytes would need 17179869176 bytes, more than a signed 32-bit size can
  // hold; cut to 32 bits the product would be -8. The count has to be checked before it is
  // multiplied.
  EXPECT_EQ(NewChartValueTable(nullptr, 0, kChartValueTypeReal, 0x7FFFFFFF, &huge), paramErr);
  EXPECT_EQ(NewChartValueTable(nullptr, 0, kChartValueTypeReal, -1, &huge), paramErr);
  EXPECT_EQ(huge, nullptr);
  ExpectNothingLeft();
}

TEST_F(ChartRecordTest, FillTablesGrowFromTheAreasDefaults) {
  ChartArea area;
  ASSERT_EQ(NewFillTable(nullptr, 6, &area.defaultSeriesFills), noErr);
  for (SInt16 i = 1; i <= 6; ++i) {
    ChartFill f;
    f.kind = 1;
    // The colour carries the entry number: 0x300 is entry 3, which lets the cases below show which
    // default was used.
    f.color = 0x100 * i;
    f.value = 10000;
    SetFillEntry(area.defaultSeriesFills, i, f);
  }
  Handle table = nullptr;
  ASSERT_EQ(NewFillTable(nullptr, 0, &table), noErr);
  ASSERT_EQ(ResizeFillTable(&area, true, 5, table), noErr);
  // Growing a second time, from 5 to 8, must go on with default 6 and not start again at 1. With
  // six defaults, entry 7 takes number 1 and entry 8 number 2: (8 - 1) % 6 + 1 = 2.
  ASSERT_EQ(ResizeFillTable(&area, true, 8, table), noErr);
  struct Case {
    SInt16 entry;
    SInt32 color;
  };
  const Case cases[] = {{1, 0x100}, {5, 0x500}, {6, 0x600}, {7, 0x100}, {8, 0x200}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.entry);
    EXPECT_EQ(GetFillEntry(table, c.entry).color, c.color);
  }
  // Without the area's defaults: plain black, empty.
  ASSERT_EQ(ResizeFillTable(&area, false, 9, table), noErr);
  const ChartFill plain = GetFillEntry(table, 9);
  EXPECT_EQ(plain.kind, 1);
  EXPECT_EQ(plain.color, 0);
  EXPECT_EQ(plain.value, 0);
  // Shrinking keeps the first entries; lines and styles get their defaults.
  ASSERT_EQ(ResizeFillTable(&area, true, 2, table), noErr);
  EXPECT_EQ(ChartAttributeCount(table), 2);
  EXPECT_EQ(GetHandleSize(table), 2 + 2 * kFillSize);
  Handle lines = nullptr;
  ASSERT_EQ(NewLineTable(nullptr, 0, &lines), noErr);
  ASSERT_EQ(ResizeLineTable(nullptr, 2, lines), noErr);
  EXPECT_EQ(GetLineEntry(lines, 2).width, 256);
  EXPECT_EQ(GetLineEntry(lines, 2).fill.value, 10000);
  Handle styles = nullptr;
  ASSERT_EQ(NewTextStyleTable(nullptr, 0, &styles), noErr);
  ASSERT_EQ(ResizeTextStyleTable(nullptr, 1, styles), noErr);
  EXPECT_EQ(GetTextStyleEntry(styles, 1).size, 9);
  DisposeHandleAndClear(nullptr, &styles);
  DisposeHandleAndClear(nullptr, &lines);
  DisposeHandleAndClear(nullptr, &table);
  DisposeHandleAndClear(nullptr, &area.defaultSeriesFills);
  ExpectNothingLeft();
}

TEST_F(ChartRecordTest, SeriesPaintsFromAPaletteOrFromPatterns) {
  ChartArea area;
  PaletteHandle palette = NewPalette(4);
  const RGBColor colors[4] = {
      {0xFFFF, 0xFFFF, 0xFFFF}, {0xFF00, 0, 0}, {0, 0xFF00, 0}, {0, 0, 0xFF00}};
  // Palette entries count from 0; entry 0 is white and is not used, so four entries give three
  // fills.
  for (SInt16 i = 0; i < 4; ++i) SetEntryColor(palette, i, &colors[i]);
  SetSeriesPaints(&area, 0, nullptr, palette);
  ASSERT_EQ(ChartAttributeCount(area.defaultSeriesFills), 3);
  // Entries 2, 1, 3: green, red, blue; the first entry is left out.
  const SInt32 expected[3] = {0x00FF00, 0x0000FF, 0xFF0000};
  for (SInt16 i = 1; i <= 3; ++i) {
    SCOPED_TRACE(i);
    const ChartFill fill = GetFillEntry(area.defaultSeriesFills, i);
    EXPECT_EQ(fill.kind, 1);
    EXPECT_EQ(fill.value, 10000);
    EXPECT_EQ(fill.color, expected[i - 1]);
  }
  DisposePalette(palette);
  const Pattern patterns[2] = {{{0xAA, 0x55, 0xAA, 0x55, 0xAA, 0x55, 0xAA, 0x55}},
                               {{1, 2, 3, 4, 5, 6, 7, 8}}};
  // Two patterns replace the three palette fills, so the table is cut from 3 to 2 entries and the
  // kind changes from 1 to 2.
  SetSeriesPaints(&area, 2, patterns, nullptr);
  ASSERT_EQ(ChartAttributeCount(area.defaultSeriesFills), 2);
  EXPECT_EQ(GetFillEntry(area.defaultSeriesFills, 2).kind, 2);
  EXPECT_EQ(GetFillEntry(area.defaultSeriesFills, 2).pattern[7], 8);
  // A table that cannot grow is left as it was.
  platform::sim::FailAllocationAfter(1);
  SetSeriesPaints(&area, 1, patterns, nullptr);
  platform::sim::ResetMemoryHooks();
  EXPECT_LE(ChartAttributeCount(area.defaultSeriesFills), 2);
  DisposeHandleAndClear(nullptr, &area.defaultSeriesFills);
  ExpectNothingLeft();
}

TEST_F(ChartRecordTest, LegendTextsFollowTheSeriesTitlesUnlessCustom) {
  ChartValueTableHandle titles = AlphaTable({"East", "West", "Mid"});
  Handle legend = nullptr;
  ASSERT_EQ(NewLegendEntries(nullptr, 4, &legend), noErr);
  ChartLegendEntry custom;
  // Marks the text as custom: entry 2 must keep "Mine" although the second title is "West".
  custom.customText = 1;
  custom.text = NewHandle(4);
  std::memcpy(*custom.text, "Mine", 4);
  SetLegendEntry(legend, 2, custom);
  ChartLegendEntry fourth;
  // The text gives the entry a block to lose: three titles cut the legend from four entries to
  // three, and the leak check at the end fails if the dropped entry's text is not freed.
  fourth.text = NewHandle(1);
  SetLegendEntry(legend, 4, fourth);

  ASSERT_EQ(UpdateLegendTexts(nullptr, titles, legend), noErr);
  EXPECT_EQ(ChartAttributeCount(legend), 3);
  EXPECT_EQ(RecordHandleText(GetLegendEntry(legend, 1).text), "East");
  EXPECT_EQ(RecordHandleText(GetLegendEntry(legend, 2).text), "Mine");
  EXPECT_EQ(RecordHandleText(GetLegendEntry(legend, 3).text), "Mid");

  Handle fills = nullptr;
  ASSERT_EQ(NewFillTable(nullptr, 2, &fills), noErr);
  ChartFill red;
  red.kind = 1;
  red.color = 0xFF;
  SetFillEntry(fills, 2, red);
  SetLegendFills(nullptr, fills, legend);
  EXPECT_EQ(GetLegendEntry(legend, 2).swatch.color, 0xFF);
  // Setting a swatch must leave the custom flag alone, or the next update of the texts would
  // overwrite "Mine" with the title.
  EXPECT_EQ(GetLegendEntry(legend, 2).customText, 1);
  DisposeHandleAndClear(nullptr, &fills);
  DisposeLegendEntries(nullptr, &legend);
  DisposeChartValueTable(nullptr, &titles);
  ExpectNothingLeft();
}

TEST_F(ChartRecordTest, LabelOptionsTravelInTheirStoredCopies) {
  ChartRecordHandle chart = NewColumnChart(SeriesOf({IntegerTable({1})}));
  const std::string longText = "0123456789012345678901234567890123456789";  // 40
  // The length byte followed by the characters. Forty do not fit into the stored copy, which takes
  // 31, so the text comes back cut.
  Str255 text = {UInt8(longText.size())};
  std::memcpy(text + 1, longText.data(), longText.size());
  SetDisplayFormat(nullptr, text, chart, kLabelFormatTriple);
  LabelOptionsToDocument(chart);
  EXPECT_EQ(ChartGetByte(chart, kLabelOptions + kLabelFormatCopy), 31);
  EXPECT_EQ(ChartGetByte(chart, kLabelOptions + kLabelFormat2Copy), 0);
  // What a document holds: the copies, no handles.
  DisposeLabelOptionTexts(chart);
  // With the handles gone, the texts can only be rebuilt from the copies; a handle left in place
  // could still show the full 40 characters.
  LabelOptionsFromDocument(nullptr, chart);
  // The rebuilt text is again a Pascal string: the length byte 31 and the first 31 characters. The
  // second format's copy has length 0 and gives no handle.
  EXPECT_EQ(RecordHandleText(ChartGetHandleField(chart, kLabelOptions + kLabelFormat)),
            std::string(1, char(31)) + longText.substr(0, 31));
  EXPECT_EQ(ChartGetHandleField(chart, kLabelOptions + kLabelFormat2), nullptr);
  // An older record gets the default label options instead.
  ChartSet32(chart, kRecordVersion, 1);
  // A value other than the default 7, so that the reset is visible below. The format text rebuilt
  // above must go as well.
  ChartSetByte(chart, kLabelOptions + kLabelShow, 2);
  LabelOptionsFromDocument(nullptr, chart);
  EXPECT_EQ(ChartGetByte(chart, kLabelOptions + kLabelShow), 7);
  EXPECT_EQ(ChartGetHandleField(chart, kLabelOptions + kLabelFormat), nullptr);
  // An empty text disposes the handle.
  SetDisplayFormat(nullptr, text, chart, kLabelFormat2Triple);
  const UInt8 empty[1] = {0};
  SetDisplayFormat(nullptr, empty, chart, kLabelFormat2Triple);
  EXPECT_EQ(ChartGetHandleField(chart, kLabelOptions + kLabelFormat2), nullptr);
  DisposeChartRecord(nullptr, &chart);
  ExpectNothingLeft();
}

TEST_F(ChartRecordTest, SampleDataAndSampleCharts) {
  ChartRecordHandle chart = nullptr;
  ASSERT_EQ(NewSampleChart(nullptr, kChartType3DLine, Rect{0, 0, 80, 80}, &chart), noErr);
  ChartLabelTableHandle series = GetChartSeries(chart);
  ASSERT_EQ(ChartLabelTableCount(series), 3);
  // Rows are series and columns are categories; each series is 10 higher than the one before it:
  // 15, 25, 35 in category 2.
  const double expected[3][3] = {{50, 15, 10}, {60, 25, 20}, {70, 35, 30}};
  for (SInt16 s = 1; s <= 3; ++s) {
    for (SInt32 i = 1; i <= 3; ++i) {
      EXPECT_EQ(ChartValueAsNumber(nullptr, 0, i, GetSeriesEntry(series, s).values),
                expected[s - 1][i - 1]);
    }
  }
  EXPECT_EQ(ChartValueAsNumber(nullptr, 0, 3, GetChartSeriesTitles(chart)), 3.0);
  EXPECT_EQ(ChartGetByte(chart, kFitMode), 1);
  // Reads slots 0, 2 and 4, the minor grids. The label position is 0 on the three axes, where the
  // first axis of a new 2D chart has 1.
  for (int axis = 0; axis < 3; ++axis) {
    EXPECT_EQ(ChartGetByte(chart, kGrids3D + 2 * axis * kGridStyleSize), 0);
    EXPECT_EQ(ChartGetByte(chart, kAxisLabels3D + axis * kAxisTextBlockSize), 0);
  }
  DisposeChartRecord(nullptr, &chart);

  // The failure comes one allocation later in each round, and the loop stops at the first round
  // that succeeds. After a failure nothing may be left, including tables finished before the
  // failing step.
  for (SInt32 n = 1; n < 12; ++n) {
    platform::sim::FailAllocationAfter(n);
    ChartLabelTableHandle s = nullptr;
    ChartValueTableHandle c = nullptr, t = nullptr;
    const OSErr err = MakeSampleData(nullptr, &s, &c, &t);
    platform::sim::ResetMemoryHooks();
    if (err == noErr) {
      DisposeChartLabelTable(nullptr, &s);
      DisposeChartValueTable(nullptr, &c);
      DisposeChartValueTable(nullptr, &t);
      break;
    }
    EXPECT_EQ(s, nullptr);
    ExpectNothingLeft();
  }
  ExpectNothingLeft();
}

// The standard formats come from the application's resources.
class ChartDisplayFormatTest : public AppResourcesTest {};

TEST_F(ChartDisplayFormatTest, StandardDatesAndTimesSetTheirFormatNumbers) {
  ChartRecordHandle chart = nullptr;
  ChartLabelTableHandle series = nullptr;
  ASSERT_EQ(NewChartLabelTable(nullptr, 1, &series), noErr);
  ASSERT_EQ(NewChartRecord(nullptr, kChartTypeColumn, 2, Rect{0, 0, 10, 10}, 0, 0, 0, 0, series,
                           nullptr, nullptr, &chart),
            noErr);
  struct Case {
    std::string text;
    SInt16 index;
    UInt8 date;
    UInt8 time;
  };
  // In these cases the date number is the index less 18 and the time number the index less 24:
  // "Short" at 19 gives date 1, "HH:MM AM/PM" at 29 gives time 5. The number format and the
  // unknown texts have 0 for both.
  const Case cases[] = {
      {"###,##0.00", 2, 0, 0}, {"Short", 19, 1, 0},       {"Abbr: Month Day", 24, 6, 0},
      {"HH:MM:SS", 25, 0, 1},  {"HH:MM AM/PM", 29, 0, 5}, {"#.##x", 0, 0, 0},
      {"short", 0, 0, 0},  // the bytes must be equal
  };
  // One chart serves all the cases, so each call also has to clear what the one before it left:
  // "#.##x" must put the time number 5 of "HH:MM AM/PM" back to 0.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    Str255 text = {UInt8(c.text.size())};
    std::memcpy(text + 1, c.text.data(), c.text.size());
    EXPECT_EQ(StandardFormatIndex(nullptr, text), c.index);
    const ChartFormatTriple triple = ChartTextBlockFormatTriple(kAxisLabels2D);
    SetDisplayFormat(nullptr, text, chart, triple);
    EXPECT_EQ(ChartGetByte(chart, triple.dateIndex), c.date);
    EXPECT_EQ(ChartGetByte(chart, triple.timeIndex), c.time);
    Str255 stored = {0};
    ChartFormatHandleText(ChartGetHandleField(chart, triple.text), stored);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(stored + 1), stored[0]), c.text);
  }
  DisposeChartRecord(nullptr, &chart);
}

}  // namespace
}  // namespace chart::test
