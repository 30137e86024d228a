/*
 * These tests check how a chart's elements (plot, legend, axes, grids, series, value labels) are
 * numbered, set, read back, undone, hit by the mouse, marked, dragged and described in data tips.
 * The base fixture builds a fresh chart record for each test. The tests then call the element
 * functions on it directly or send it messages, and look for the outcome in return values, record
 * bytes, attribute tables or drawn pixels. Two derived fixtures add a legend with simulated mouse
 * input, and a live host callback for tip texts and method calls. State kept outside the record,
 * such as the host callback, mouse queue, log sink and allocation failure, has to be put back
 * before the next test runs.
 */
#include "chart/engine/core/ChartElements.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "chart/base/ChartDrawingState.h"
#include "chart/base/ChartHandles.h"
#include "chart/base/ChartStrings.h"
#include "chart/base/ChartUtilitiesTestSupport.h"
#include "chart/engine/core/ChartDataTips.h"
#include "chart/engine/core/ChartElementMarks.h"
#include "chart/engine/core/ChartMessages.h"
#include "chart/engine/core/ChartUndo.h"
#include "chart/engine/draw/ChartAttributes.h"
#include "chart/engine/draw/ChartPrimitivesTestSupport.h"
#include "framework/system/FrameworkGlobals.h"
#include "framework/system/HostCallback.h"
#include "platform/Events.h"
#include "platform/Log.h"
#include "plugins/host/HostEntryPoint.h"

namespace chart::test {
namespace {

namespace cr = chartrec;

// Turns a rectangle into "top,left,bottom,right", so that two rectangles compare as strings and a
// failed check prints both in readable form. Rect{20, 30, 120, 230} gives "20,30,120,230".
std::string ElementsRect(const Rect& r) {
  return std::to_string(r.top) + "," + std::to_string(r.left) + "," + std::to_string(r.bottom) +
         "," + std::to_string(r.right);
}

// Reads a Pascal string: byte 0 holds the length and the characters start at byte 1, with no
// terminating zero to rely on.
std::string ElementsText(ConstStr255Param p) {
  return std::string(reinterpret_cast<const char*>(p + 1), p[0]);
}

// A 2D chart of three series over four categories with every attribute
// table sized to the series (no type is installed: the record keeps what
// the cases write), its plot at (20, 30)-(120, 230).
class ElementsTest : public ChartDrawingTest {
 protected:
  // Builds the chart in dependency order: the engine, the series table, the category and title
  // tables, the record that takes them, and then the attribute tables reached through the record.
  // A failed ASSERT leaves at once with chart_ still null or partly filled, which is why TearDown
  // tests it.
  void SetUp() override {
    ChartDrawingTest::SetUp();
    InitChartEngine();
    ChartLabelTableHandle table = nullptr;
    ASSERT_EQ(NewChartLabelTable(area(), 0, &table), noErr);
    for (int s = 0; s < 3; ++s) {
      ChartSeriesEntry entry;
      entry.source = 1;
      // Over the four categories the series hold 10, 0, 5, 0 then 20, 0, 5, -4 then 30, 0, 5, -8.
      // The tip tests depend on the category sums 60, 0 and 15 and on the negative fourth column.
      // The casts are needed because a braced list refuses to narrow a computed int to SInt16.
      entry.values = Integers({SInt16(10 * (s + 1)), 0, 5, SInt16(-4 * s)});
      ASSERT_EQ(AppendSeriesEntry(area(), entry, table), noErr);
    }
    ChartValueTableHandle categories = Alphas({"Jan", "Feb", "Mar", "Apr"});
    ChartValueTableHandle titles = Alphas({"North", "South", "West"});
    // The series, category and title tables go into the record here. The fixture disposes none of
    // them itself; TearDown disposes the record and nothing else.
    ASSERT_EQ(NewChartRecord(area(), kChartTypeColumn, 2, Rect{0, 0, 200, 300}, 0, 0, 0, 0, table,
                             categories, titles, &chart_),
              noErr);
    // The tests write straight to offsets in the 2D part of the record, so the block must be at
    // least that long before any of them runs.
    ASSERT_GE(ChartRecordLength(chart_), kChartRecord2DBase);
    ASSERT_EQ(ResizeFillTable(area(), false, 3, GetChartSeriesFills(chart_)), noErr);
    ASSERT_EQ(ResizeLineTable(area(), 3, GetChartSeriesLines(chart_)), noErr);
    // Value labels have their own fill and style tables, apart from the series fills and lines.
    // Without three entries in each, setting the attributes of label 2 or 3 would be refused as
    // out of range.
    ASSERT_EQ(ResizeFillTable(area(), false, 3, ChartGetHandleField(chart_, cr::kValueLabelFills)),
              noErr);
    ASSERT_EQ(ResizeTextStyleTable(area(), 3, ChartGetHandleField(chart_, cr::kValueLabelStyles)),
              noErr);
    Handle legend = GetChartLegendEntries(chart_);
    // The entries must exist before the titles can be written into them. Entry n belongs to series
    // n, which the swatch test relies on.
    ASSERT_EQ(ResizeLegendEntries(area(), 3, legend), noErr);
    ASSERT_EQ(UpdateLegendTexts(area(), titles, legend), noErr);
    // Many expected numbers below follow from this rectangle: its bottom left corner (v 120, h 30)
    // is where the axes meet, and its top left (v 20, h 30) is the origin of the stored legend
    // rectangle.
    ChartSetRect(chart_, cr::kPlotRect, Rect{20, 30, 120, 230});
    ChartSetRect(chart_, cr::kTotalRect, Rect{0, 0, 200, 320});
  }
  // The chart goes first, while the base fixture's area still exists. The host callback is put
  // back whether or not the test replaced it, since it is global and would otherwise reach later
  // tests.
  void TearDown() override {
    if (chart_) DisposeChartRecord(area(), &chart_);
    HostHooks().hostCallback = savedHost_;
    ChartDrawingTest::TearDown();
  }
  // Makes an integer table whose entries are numbered from 1. EXPECT is used instead of ASSERT
  // because a fatal googletest assertion can't be used in a function that returns a value.
  ChartValueTableHandle Integers(std::initializer_list<SInt16> values) {
    ChartValueTableHandle t = nullptr;
    EXPECT_EQ(NewChartValueTable(area(), 0, kChartValueTypeInteger, SInt32(values.size()), &t),
              noErr);
    SInt32 i = 1;
    for (SInt16 v : values) {
      ChartTableValue value;
      value.integer = v;
      SetChartValue(area(), i++, value, t);
    }
    return t;
  }
  // Makes a text table from ordinary strings by writing each as a Pascal string: the length in
  // alpha[0], then the characters. The texts must be short, since nothing here checks their length
  // against the buffer.
  ChartValueTableHandle Alphas(std::initializer_list<std::string> values) {
    ChartValueTableHandle t = nullptr;
    EXPECT_EQ(NewChartValueTable(area(), 20, kChartValueTypeAlpha, SInt32(values.size()), &t),
              noErr);
    SInt32 i = 1;
    for (const std::string& v : values) {
      ChartTableValue value;
      value.alpha[0] = UInt8(v.size());
      std::memcpy(value.alpha + 1, v.data(), v.size());
      SetChartValue(area(), i++, value, t);
    }
    return t;
  }
  // Copies the whole record block so that a later comparison shows a change to any field, the undo
  // slot included. Tables hanging off the record appear only as handle values, so a changed table
  // entry doesn't show up here.
  std::vector<UInt8> RecordBytes() const {
    const auto* b = reinterpret_cast<const UInt8*>(*chart_);
    return std::vector<UInt8>(b, b + ChartRecordLength(chart_));
  }
  // Writes the selection field directly, with kind and index packed into one 32-bit id. The index
  // is the internal one, such as 1 for the first series, not the external number 100.
  void Select(SInt16 kind, SInt16 index) {
    ChartSet32(chart_, cr::kSelection, ChartElementId(kind, index));
  }
  static ChartFill Plain(SInt32 color, SInt16 value) {
    ChartFill f;
    f.kind = kChartFillPlain;
    f.color = color;
    f.value = value;
    return f;
  }
  // Fills all eight pattern bytes with one value and repeats that byte in both halves of value:
  // 0x55 gives 0x5555. Whichever pattern byte a test looks at, it can tell which fill the pattern
  // came from.
  static ChartFill OwnPattern(SInt32 color, UInt8 byte) {
    ChartFill f;
    f.kind = kChartFillPattern;
    f.color = color;
    std::memset(f.pattern, byte, 8);
    f.value = SInt16(UInt16(byte) << 8 | byte);
    return f;
  }
  // The real host's entry point answers the formatting and method calls.
  void UseRealHost() {
    savedHost_ = HostHooks().hostCallback;
    HostHooks().hostCallback = plugins::HostEntryPoint;
  }

  ChartRecordHandle chart_ = nullptr;
  // Initialised when the fixture is constructed, so TearDown has a correct callback to put back
  // even in tests that don't call UseRealHost.
  HostCallbackProc savedHost_ = HostHooks().hostCallback;
};

// ---------------------------------------------------------------------------
// Numbering.

TEST_F(ElementsTest, ElementsGoOutAsKindAndNumberAndComeBackAsKindAndIndex) {
  struct Out {
    // Three numbering schemes are covered. Series and value labels multiply the index by 100, so 3
    // becomes 300. The second axis, index 1, goes out as 2 and the first as 0. The other kinds,
    // known or not, give 0 whatever their index, as kind 12 with index 5 shows.
    SInt16 kind, index;
    SInt16 wantKind;
    SInt32 wantNumber;
  } outs[] = {
      {kChartElementSeries, 3, kChartElementSeries, 300},
      {kChartElementValueLabels, 3, kChartElementValueLabels, 300},
      {kChartElementAxis, 1, kChartElementAxis, 2},
      {kChartElementMinorGrid, 0, kChartElementMinorGrid, 0},
      {kChartElementLegend, 0, kChartElementLegend, 0},
      {12, 5, 12, 0},
  };
  for (const Out& c : outs) {
    SCOPED_TRACE(c.kind * 1000 + c.index);
    // Starting from -1 makes a forgotten output visible, because 0 is a valid result for both.
    SInt16 kind = -1;
    SInt32 number = -1;
    ElementToExternal(area(), ChartElementId(c.kind, c.index), &kind, &number);
    EXPECT_EQ(kind, c.wantKind);
    EXPECT_EQ(number, c.wantNumber);
  }
  struct In {
    // The way back divides series numbers by 100 and drops the rest: 250 gives 2 and -50 gives 0.
    // -100 gives -1, and 3276800 gives 32768, one more than SInt16 holds, so both become
    // "nothing". Axis kinds accept 0 and 2 but not 1 or 5. Legend and kind 11 keep their kind and
    // lose the number, while a negative kind becomes "nothing".
    SInt16 kind;
    SInt32 number;
    SInt16 wantKind, wantIndex;
  } ins[] = {
      {kChartElementSeries, 250, kChartElementSeries, 2},
      {kChartElementValueLabels, 300, kChartElementValueLabels, 3},
      {kChartElementSeries, -50, kChartElementSeries, 0},  // truncated toward 0
      {kChartElementSeries, -100, kChartElementNothing, 0},
      {kChartElementSeries, 3276800, kChartElementNothing, 0},
      {kChartElementAxis, 2, kChartElementAxis, 1},
      {kChartElementAxisTitle, 0, kChartElementAxisTitle, 0},
      {kChartElementMajorGrid, 1, kChartElementNothing, 0},
      {kChartElementAxisLabels, 5, kChartElementNothing, 0},
      {kChartElementLegend, 77, kChartElementLegend, 0},
      {11, 400, 11, 0},
      {-3, 0, kChartElementNothing, 0},
  };
  for (const In& c : ins) {
    SCOPED_TRACE(c.kind * 100000 + c.number);
    SInt16 kind = -1, index = -1;
    ExternalToElement(area(), c.kind, c.number, &kind, &index);
    EXPECT_EQ(kind, c.wantKind);
    EXPECT_EQ(index, c.wantIndex);
  }
}

// ---------------------------------------------------------------------------
// The flag rules.

TEST_F(ElementsTest, FillAndLineFlagsTakeOnlyThePartsTheyName) {
  // The two fills differ in both colour and pattern, so each checked part shows which of them it
  // came from.
  const ChartFill start = OwnPattern(0x0000FF, 0x55);
  const ChartFill given = OwnPattern(0x00FF00, 0xAA);
  struct Case {
    // With the pattern and plain value flags together the result stays a pattern. The plain value
    // flag alone makes the fill plain, although the given fill is itself a pattern, and takes its
    // value 0xAAAA. Colour changes only under its own flag, and the line width flag means nothing
    // to a fill.
    SInt16 flags;
    UInt8 kind;
    SInt32 color;
    UInt8 patternByte;
    SInt16 value;
  } cases[] = {
      {kChartSetPattern | kChartSetPlainValue, kChartFillPattern, 0x0000FF, 0xAA, SInt16(0xAAAA)},
      {kChartSetPlainValue, kChartFillPlain, 0x0000FF, 0, SInt16(0xAAAA)},
      {kChartSetColor, kChartFillPattern, 0x00FF00, 0x55, SInt16(0x5555)},
      {kChartSetLineWidth, kChartFillPattern, 0x0000FF, 0x55, SInt16(0x5555)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.flags);
    ChartFill fill = start;
    ApplyFillFlags(area(), c.flags, given, &fill);
    EXPECT_EQ(fill.kind, c.kind);
    EXPECT_EQ(fill.color, c.color);
    EXPECT_EQ(fill.value, c.value);
    // A plain fill's pattern bytes carry no expectation, so the 0 in the plain row of the table is
    // not compared.
    if (c.kind == kChartFillPattern) {
      EXPECT_EQ(fill.pattern[7], c.patternByte);
    }
  }
  ChartLine line;
  line.fill = start;
  line.width = 256;
  ChartLine wide;
  wide.fill = given;
  wide.width = 3072;
  // The width flag must leave the line's fill alone. The colour flag then reaches the fill inside
  // the line, and the old pattern byte 0x55 has to survive it.
  ApplyLineFlags(area(), kChartSetLineWidth, wide, &line);
  EXPECT_EQ(line.width, 3072);
  EXPECT_EQ(line.fill.color, 0x0000FF);
  ApplyLineFlags(area(), kChartSetColor, wide, &line);
  EXPECT_EQ(line.fill.color, 0x00FF00);
  EXPECT_EQ(line.fill.pattern[0], 0x55);
}

TEST_F(ElementsTest, TextStyleFlagsSetFontFaceSizeAndPackedColour) {
  // The packed colour keeps the high byte of each component, with red lowest: red 0xFFFF, green
  // 0x8080 and blue 0 become 0x0080FF.
  ChartExternalStyle given;
  given.font = 4;
  given.face = bold | italic;
  given.size = 14;
  given.color = RGBColor{0xFFFF, 0x8080, 0x0000};
  struct Case {
    // The expected styles list font, size, face and colour in that order. A fresh style has font
    // 1, size 9 and colour 0; the loop adds the underline, so that replacing the face and toggling
    // it give different results.
    SInt16 flags;
    ChartTextStyle want;
  } cases[] = {
      {kChartSetFont, {4, 9, underline, 0}},
      {kChartSetFace, {1, 9, bold | italic, 0}},
      {kChartSetFace | kChartToggleFace, {1, 9, underline | bold | italic, 0}},
      {kChartSetSize, {1, 14, underline, 0}},
      {kChartSetTextColor, {1, 9, underline, 0x0080FF}},
      {kChartToggleFace, {1, 9, underline, 0}},  // the toggle alone sets nothing
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.flags);
    ChartTextStyle style;
    style.face = underline;
    ApplyTextStyleFlags(area(), c.flags, given, &style);
    EXPECT_EQ(style.font, c.want.font);
    EXPECT_EQ(style.size, c.want.size);
    EXPECT_EQ(style.face, c.want.face);
    EXPECT_EQ(style.color, c.want.color);
  }
  ChartExternalStyle out;
  // Unpacking repeats each byte in both halves of the 16-bit component: 0x80 comes back as 0x8080
  // and 0xFF as 0xFFFF. Colours whose components have equal halves therefore survive the round
  // trip exactly.
  TextStyleToExternal(area(), ChartTextStyle{3, 10, bold, 0x0080FF}, &out);
  EXPECT_EQ(out.font, 3);
  EXPECT_EQ(out.size, 10);
  EXPECT_EQ(out.face, bold);
  EXPECT_EQ(out.color.red, 0xFFFF);
  EXPECT_EQ(out.color.green, 0x8080);
  EXPECT_EQ(out.color.blue, 0);
}

// ---------------------------------------------------------------------------
// Setting, getting and undoing.

TEST_F(ElementsTest, EachElementKeepsItsAttributesWhereTheRecordSaysAndOthersAreLeftAlone) {
  struct Case {
    // Axes, their labels, titles and grids are indexed from 0, series and value labels from 1. The
    // three flags say which attributes the element has; a line, for example, is missing from value
    // labels and a fill from axes.
    SInt16 kind, index;
    bool fill, line, text;
  } cases[] = {
      {kChartElementPlot, 0, true, true, false},
      {kChartElementLegend, 0, true, true, true},
      {kChartElementAxis, 1, false, true, false},
      {kChartElementAxisLabels, 0, false, false, true},
      {kChartElementAxisTitle, 1, false, false, true},
      {kChartElementMajorGrid, 1, false, true, false},
      {kChartElementMinorGrid, 0, false, true, false},
      {kChartElementSeries, 3, true, true, false},
      {kChartElementValueLabels, 2, true, false, true},
  };
  ChartExternalStyle style;
  style.size = 17;
  ChartLine line;
  line.width = 2048;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.kind);
    const std::vector<UInt8> before = RecordBytes();
    // The setters return the flags they were given when the element has the attribute and 0 when
    // it doesn't. Each row calls all three, so an attribute the element lacks is tried as well as
    // those it has.
    EXPECT_EQ(SetElementFill(area(), c.kind, c.index, kChartSetColor, Plain(0x123456, 1), chart_),
              c.fill ? kChartSetColor : 0);
    EXPECT_EQ(SetElementLine(area(), c.kind, c.index, kChartSetLineWidth, line, chart_),
              c.line ? kChartSetLineWidth : 0);
    EXPECT_EQ(SetElementTextStyle(area(), c.kind, c.index, kChartSetSize, style, chart_),
              c.text ? kChartSetSize : 0);
    ChartFill gotFill;
    ChartLine gotLine;
    ChartExternalStyle gotStyle;
    // The getters answer 1 or 0 for the same question, and the value they return is looked at only
    // when the attribute exists.
    EXPECT_EQ(GetElementFill(area(), c.kind, c.index, &gotFill, chart_), c.fill ? 1 : 0);
    EXPECT_EQ(GetElementLine(area(), c.kind, c.index, &gotLine, chart_), c.line ? 1 : 0);
    EXPECT_EQ(GetElementTextStyle(area(), c.kind, c.index, &gotStyle, chart_), c.text ? 1 : 0);
    if (c.fill) {
      EXPECT_EQ(gotFill.color, 0x123456);
    }
    if (c.line) {
      EXPECT_EQ(gotLine.width, 2048);
    }
    if (c.text) {
      EXPECT_EQ(gotStyle.size, 17);
    }
    if (!c.fill && !c.line && !c.text) {
      EXPECT_EQ(RecordBytes(), before);
    }
  }
}

TEST_F(ElementsTest, AMissingAttributeOrAnIndexOutsideItsTableChangesNothingNotEvenTheUndo) {
  // A real change comes first so that the undo slot holds something. The slot is part of the
  // record, so a refused call that overwrote it would show up in the byte comparison below.
  ASSERT_EQ(SetElementFill(area(), kChartElementPlot, 0, kChartSetColor, Plain(7, 1), chart_),
            kChartSetColor);
  const std::vector<UInt8> before = RecordBytes();
  const ChartFill fill = Plain(0x00FF00, 10000);
  ChartExternalStyle style;
  style.size = 30;
  const ChartLine line;
  // The calls run while this array is being initialised, from top to bottom. By the time the loop
  // starts they are all done, and the loop compares only their results.
  struct Case {
    const char* what;
    SInt16 got;
  } cases[] = {
      {"series 0", SetElementFill(area(), kChartElementSeries, 0, kChartSetColor, fill, chart_)},
      {"series 4 of 3",
       SetElementFill(area(), kChartElementSeries, 4, kChartSetColor, fill, chart_)},
      {"value labels 4",
       SetElementTextStyle(area(), kChartElementValueLabels, 4, kChartSetSize, style, chart_)},
      {"axis fill", SetElementFill(area(), kChartElementAxis, 0, kChartSetColor, fill, chart_)},
      {"axis 2", SetElementLine(area(), kChartElementAxis, 2, kChartSetColor, line, chart_)},
      {"grid -1", SetElementLine(area(), kChartElementMajorGrid, -1, kChartSetColor, line, chart_)},
      {"plot text",
       SetElementTextStyle(area(), kChartElementPlot, 0, kChartSetSize, style, chart_)},
      {"series text",
       SetElementTextStyle(area(), kChartElementSeries, 1, kChartSetSize, style, chart_)},
      {"nothing", SetElementFill(area(), kChartElementNothing, 0, kChartSetColor, fill, chart_)},
      {"kind 12", SetElementFill(area(), 12, 0, kChartSetColor, fill, chart_)},
      {"no flags", SetElementFill(area(), kChartElementPlot, 0, 0, fill, chart_)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(c.got, 0);
  }
  EXPECT_EQ(RecordBytes(), before);
  // A failed read must also leave the caller's fill as it was, so the colour set here has to
  // survive the call.
  ChartFill untouched = Plain(1, 2);
  EXPECT_EQ(GetElementFill(area(), kChartElementSeries, 4, &untouched, chart_), 0);
  EXPECT_EQ(untouched.color, 1);
}

TEST_F(ElementsTest, ARecordCutShortHasNoUndoSlotAndNoClassBlockElements) {
  // A block that says it is a 2D chart but ends inside the undo slot.
  auto shortChart = reinterpret_cast<ChartRecordHandle>(NewHandleClear(cr::kUndo + 10));
  ASSERT_NE(shortChart, nullptr);
  // The type and 2D bytes make the block claim to be a full chart. The functions below must
  // therefore go by its real length, not by these bytes, before touching the undo slot or the
  // class fields.
  ChartSetByte(shortChart, cr::kChartType, kChartTypeColumn);
  ChartSetByte(shortChart, cr::kIs2D, 1);
  // Recording into a slot that doesn't fit must be a silent no-op: the slot then reads as empty
  // and the undo reports 0. The legend move, which has its own record and undo calls, has to
  // behave the same way.
  RecordFillUndo(shortChart, kChartSetColor, kChartElementPlot, 0, Plain(9, 1));
  EXPECT_EQ(ReadChartUndo(shortChart).undoKind, kChartUndoNothing);
  EXPECT_EQ(UndoLastChange(area(), shortChart), 0);
  RecordLegendMoveUndo(shortChart);
  EXPECT_EQ(UndoLegendMove(shortChart), 0);
  ChartFill fill;
  EXPECT_EQ(GetElementFill(area(), kChartElementPlot, 0, &fill, shortChart), 0);
  EXPECT_EQ(SetElementLine(area(), kChartElementAxis, 0, kChartSetColor, ChartLine{}, shortChart),
            0);
  ChartSet32(shortChart, cr::kSelection, ChartElementId(kChartElementAxis, 0));
  DrawSelectionMarks(area(), 0, shortChart);  // reads nothing past the block
  SInt16 index = -1;
  EXPECT_EQ(HitAxis(area(), &index, Point{0, 0}, shortChart), 0);
  // Freed as a bare handle, since this block was made by hand and owns no tables.
  DisposeHandle(reinterpret_cast<Handle>(shortChart));
}

TEST_F(ElementsTest, BoldToggledTwiceGivesBackTheFaceItStartedWith) {
  // The face is first set outright to italic, so the test starts from a known value instead of the
  // default.
  ChartExternalStyle start;
  start.face = italic;
  ASSERT_EQ(SetElementTextStyle(area(), kChartElementLegend, 0, kChartSetFace, start, chart_),
            kChartSetFace);
  ChartExternalStyle boldOnly;
  boldOnly.face = bold;
  // The toggle flag modifies the face flag and does nothing without it. Together they flip the
  // given bits: italic with bold flipped is bold and italic, and flipping bold again leaves
  // italic.
  const SInt16 toggle = kChartSetFace | kChartToggleFace;
  ChartExternalStyle got;
  EXPECT_EQ(SetElementTextStyle(area(), kChartElementLegend, 0, toggle, boldOnly, chart_), toggle);
  ASSERT_EQ(GetElementTextStyle(area(), kChartElementLegend, 0, &got, chart_), 1);
  EXPECT_EQ(got.face, italic | bold);
  EXPECT_EQ(SetElementTextStyle(area(), kChartElementLegend, 0, toggle, boldOnly, chart_), toggle);
  ASSERT_EQ(GetElementTextStyle(area(), kChartElementLegend, 0, &got, chart_), 1);
  EXPECT_EQ(got.face, italic);
}

TEST_F(ElementsTest, UndoRestoresTheLastChangeAndASecondUndoRedoesIt) {
  // An empty undo slot is reported by the return value 0, not as an error.
  EXPECT_EQ(UndoLastChange(area(), chart_), 0) << "nothing recorded yet";
  ChartFill before;
  ASSERT_EQ(GetElementFill(area(), kChartElementPlot, 0, &before, chart_), 1);
  ASSERT_EQ(SetElementFill(area(), kChartElementPlot, 0, kChartSetPattern | kChartSetColor,
                           OwnPattern(0x00FF00, 0x0F), chart_),
            kChartSetPattern | kChartSetColor);
  SInt16 undone = 0;
  ChartFill now;
  // The undo puts back the old value and keeps the replaced one in the same slot. That is why a
  // second call works as a redo, and why just one step can be taken back.
  EXPECT_EQ(UndoLastChange(area(), chart_, &undone), 1);
  EXPECT_EQ(undone, kChartUndoFill);
  ASSERT_EQ(GetElementFill(area(), kChartElementPlot, 0, &now, chart_), 1);
  EXPECT_EQ(now.kind, before.kind);
  EXPECT_EQ(now.color, before.color);
  EXPECT_EQ(now.value, before.value);
  EXPECT_EQ(UndoLastChange(area(), chart_), 1);
  ASSERT_EQ(GetElementFill(area(), kChartElementPlot, 0, &now, chart_), 1);
  EXPECT_EQ(now.kind, kChartFillPattern);
  EXPECT_EQ(now.color, 0x00FF00);
  EXPECT_EQ(now.pattern[3], 0x0F);

  // Every kind of change, undone and redone.
  ChartLine wide;
  wide.width = 4096;
  ASSERT_NE(SetElementLine(area(), kChartElementMajorGrid, 1, kChartSetLineWidth, wide, chart_), 0);
  EXPECT_EQ(UndoLastChange(area(), chart_, &undone), 1);
  EXPECT_EQ(undone, kChartUndoLine);
  ChartLine line;
  ASSERT_EQ(GetElementLine(area(), kChartElementMajorGrid, 1, &line, chart_), 1);
  EXPECT_NE(line.width, 4096);
  ChartExternalStyle big;
  big.size = 24;
  // Each component repeats its byte, so packing to eight bits and back loses nothing and the redo
  // can be compared exactly.
  big.color = RGBColor{0x1212, 0x3434, 0x5656};
  ASSERT_NE(SetElementTextStyle(area(), kChartElementAxisTitle, 0,
                                kChartSetSize | kChartSetTextColor, big, chart_),
            0);
  EXPECT_EQ(UndoLastChange(area(), chart_, &undone), 1);
  EXPECT_EQ(undone, kChartUndoTextStyle);
  EXPECT_EQ(UndoLastChange(area(), chart_), 1);
  ChartExternalStyle style;
  ASSERT_EQ(GetElementTextStyle(area(), kChartElementAxisTitle, 0, &style, chart_), 1);
  EXPECT_EQ(style.size, 24);
  EXPECT_EQ(style.color.red, 0x1212);
  EXPECT_EQ(style.color.blue, 0x5656);
}

// A plain value set over an own pattern (flag 2) and a toggled face come
// back as they were: the undo sets back the whole kind and pattern, and the
// face itself, instead of replaying the flags over the old value.
TEST_F(ElementsTest, UndoBringsBackAPatternReplacedByAPlainValueAndAToggledFace) {
  // Two changes to the same fill: first the pattern 0x33, then the plain value 10000. The slot
  // remembers the fill before the second one, so the first undo must bring back the pattern and
  // the next must return to 10000.
  ASSERT_NE(
      SetElementFill(area(), kChartElementSeries, 2, kChartSetPattern, OwnPattern(0, 0x33), chart_),
      0);
  ASSERT_NE(
      SetElementFill(area(), kChartElementSeries, 2, kChartSetPlainValue, Plain(0, 10000), chart_),
      0);
  ASSERT_EQ(UndoLastChange(area(), chart_), 1);
  ChartFill fill;
  ASSERT_EQ(GetElementFill(area(), kChartElementSeries, 2, &fill, chart_), 1);
  EXPECT_EQ(fill.kind, kChartFillPattern);
  EXPECT_EQ(fill.pattern[5], 0x33);
  ASSERT_EQ(UndoLastChange(area(), chart_), 1);
  ASSERT_EQ(GetElementFill(area(), kChartElementSeries, 2, &fill, chart_), 1);
  EXPECT_EQ(fill.kind, kChartFillPlain);
  EXPECT_EQ(fill.value, 10000);

  ChartExternalStyle boldOnly;
  boldOnly.face = bold;
  ASSERT_NE(SetElementTextStyle(area(), kChartElementAxisLabels, 1,
                                kChartSetFace | kChartToggleFace, boldOnly, chart_),
            0);
  ASSERT_EQ(UndoLastChange(area(), chart_), 1);
  ChartExternalStyle style;
  ASSERT_EQ(GetElementTextStyle(area(), kChartElementAxisLabels, 1, &style, chart_), 1);
  // The labels had no face bits set before the toggle, so the undo gives 0 and the redo gives
  // bold.
  EXPECT_EQ(style.face, 0);
  ASSERT_EQ(UndoLastChange(area(), chart_), 1);
  ASSERT_EQ(GetElementTextStyle(area(), kChartElementAxisLabels, 1, &style, chart_), 1);
  EXPECT_EQ(style.face, bold);
}

TEST_F(ElementsTest, ASeriesFillGoesToItsLegendEntryToo) {
  Handle legend = GetChartLegendEntries(chart_);
  // Entry 1 is copied before the change to prove that setting series 2 leaves its neighbour's
  // swatch alone.
  const ChartFill entry1 = GetLegendEntry(legend, 1).swatch;
  ASSERT_EQ(SetElementFill(area(), kChartElementSeries, 2, kChartSetPattern | kChartSetColor,
                           OwnPattern(0x0000FF, 0x81), chart_),
            kChartSetPattern | kChartSetColor);
  const ChartLegendEntry entry2 = GetLegendEntry(legend, 2);
  EXPECT_EQ(entry2.swatch.kind, kChartFillPattern);
  EXPECT_EQ(entry2.swatch.color, 0x0000FF);
  EXPECT_EQ(entry2.swatch.pattern[0], 0x81);
  EXPECT_EQ(GetLegendEntry(legend, 1).swatch.color, entry1.color);
  // The undo sets the swatch back with the series.
  ASSERT_EQ(UndoLastChange(area(), chart_), 1);
  // The entry is read again because entry2 is a copy from before the undo. Comparing it with the
  // series fill shows that both went back together, and the last check that the colour really
  // changed.
  EXPECT_EQ(GetLegendEntry(legend, 2).swatch.color,
            GetFillEntry(GetChartSeriesFills(chart_), 2).color);
  EXPECT_NE(GetLegendEntry(legend, 2).swatch.color, 0x0000FF);
}

// ---------------------------------------------------------------------------
// Masks, hit tests, marks.

TEST_F(ElementsTest, TheCommandMaskFollowsTheSelectionsKind) {
  struct Case {
    // The low bits added to the base mask match the attributes an element has: 0x060 with a fill,
    // 0x380 with a line and 0x00F with text. The plot with fill and line adds 0x3E0, the legend
    // with all three adds 0x3EF. Value labels add 0x06F in 2D but nothing in 3D, and an unknown
    // kind such as 14 gets the base mask.
    SInt16 kind;
    UInt32 mask2D, mask3D;
  } cases[] = {
      {kChartElementNothing, 0x02F6D800, 0x02BFF800},
      {kChartElementPlot, 0x02F6DBE0, 0x02BFFBE0},
      {kChartElementSeries, 0x02F6DBE0, 0x02BFFBE0},
      {kChartElementLegend, 0x02F6DBEF, 0x02BFFBEF},
      {kChartElementAxis, 0x02F6DB80, 0x02BFFB80},
      {kChartElementMinorGrid, 0x02F6DB80, 0x02BFFB80},
      {kChartElementAxisTitle, 0x02F6D80F, 0x02BFF80F},
      {kChartElementValueLabels, 0x02F6D86F, 0x02BFF800},
      {14, 0x02F6D800, 0x02BFF800},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.kind);
    Select(c.kind, 1);
    EXPECT_EQ(UInt32(ChartCommandMask2D(area(), chart_)), c.mask2D);
    EXPECT_EQ(UInt32(ChartCommandMask3D(area(), chart_)), c.mask3D);
  }
}

TEST_F(ElementsTest, HitSegmentFindsPointsWithinThreePixelsOfTheLine) {
  struct Case {
    // The point lists v before h, while the segment's ends list h before v. On the diagonal with h
    // fixed at 5, v 2 and 7 hit but 8 and 9 miss, so the margin is closed at one end and open at
    // the other. The horizontal segment at v 6 is hit at v 6 but not at v 7.
    Point where;  // v, h
    SInt16 sh, sv, eh, ev;
    UInt8 hit;
  } cases[] = {
      {{7, 5}, 0, 0, 10, 10, 1},  {{9, 5}, 0, 0, 10, 10, 0},
      {{2, 5}, 0, 0, 10, 10, 1},   // x - 3, top included
      {{8, 5}, 0, 0, 10, 10, 0},   // x + 3, bottom excluded
      {{5, 11}, 0, 0, 10, 10, 0},  // beyond the h range
      {{5, 5}, 10, 10, 0, 0, 1},   // drawn backwards
      {{3, 4}, 4, 0, 4, 10, 1},    // vertical at the point's h
      {{6, 7}, 0, 6, 10, 6, 1},    // horizontal at the point's v
      {{7, 7}, 0, 6, 10, 6, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.where.h) + "," + std::to_string(c.where.v));
    EXPECT_EQ(HitSegment(c.where, c.sh, c.sv, c.eh, c.ev), c.hit);
  }
}

TEST_F(ElementsTest, AxisPartsAreHitInTheirRectanglesAxisZeroFirst) {
  // The hit rectangles are written by hand, so no drawing is needed first. Entry 1 of each array
  // lies one element size after entry 0. The category axis strip runs 3 pixels either side of v
  // 120, the value axis strip 3 pixels either side of h 30.
  ChartSetRect(chart_, cr::kAxes2D + cr::kAxisHitRect, Rect{117, 30, 123, 230});
  ChartSetRect(chart_, cr::kAxes2D + cr::kAxisSize + cr::kAxisHitRect, Rect{20, 27, 120, 33});
  ChartSetRect(chart_, cr::kAxisLabels2D + cr::kAxisTextBlockSize + cr::kTextBlockRect,
               Rect{20, 5, 120, 25});
  ChartSetRect(chart_, cr::kAxisTitles2D + cr::kTextBlockRect, Rect{140, 100, 150, 160});
  SInt16 index = -1;
  EXPECT_EQ(HitAxis(area(), &index, Point{120, 31}, chart_), 1);
  EXPECT_EQ(index, 0) << "the corner where both axes meet is the category axis'";
  EXPECT_EQ(HitAxis(area(), &index, Point{60, 29}, chart_), 1);
  EXPECT_EQ(index, 1);
  // Reset so that the next check can show that a miss leaves the caller's index unwritten.
  index = -1;
  EXPECT_EQ(HitAxis(area(), &index, Point{60, 100}, chart_), 0);
  EXPECT_EQ(index, -1);
  EXPECT_EQ(HitAxisLabels(area(), &index, Point{60, 10}, chart_), 1);
  EXPECT_EQ(index, 1);
  EXPECT_EQ(HitAxisTitle(area(), &index, Point{145, 120}, chart_), 1);
  EXPECT_EQ(index, 0);
  EXPECT_EQ(HitAxisTitle(area(), &index, Point{150, 120}, chart_), 0) << "bottom excluded";
}

TEST_F(ElementsTest, SelectionMarksAreSevenPixelSquaresAtTheElementsCorners) {
  // World is called again before each element, so that ink from the marks before it doesn't count
  // in the next check.
  World(260, 200);
  PenNormal();
  // The plot: eight handles, the corners and the edge middles.
  Select(kChartElementPlot, 0);
  DrawSelectionMarks(area(), 0, chart_);
  for (Point p : {Point{20, 30}, Point{20, 130}, Point{20, 230}, Point{70, 230}, Point{120, 230},
                  Point{120, 130}, Point{120, 30}, Point{70, 30}}) {
    SCOPED_TRACE(std::to_string(p.h) + "," + std::to_string(p.v));
    // A handle reaches 3 pixels from its centre in each direction, which makes 7 across. Pixels at
    // distance 3 must be inked and those at distance 4 must not. Ink takes h first, unlike Point.
    EXPECT_TRUE(Ink(SInt16(p.h - 3), SInt16(p.v - 3)));
    EXPECT_TRUE(Ink(SInt16(p.h + 3), SInt16(p.v + 3)));
    EXPECT_FALSE(Ink(SInt16(p.h + 4), p.v));
    EXPECT_FALSE(Ink(p.h, SInt16(p.v - 4)));
  }
  EXPECT_FALSE(Ink(80, 20)) << "nothing between the handles";
  // A vertical axis: one handle at each end of its middle column.
  World(260, 200);
  ChartSetRect(chart_, cr::kAxes2D + cr::kAxisSize + cr::kAxisHitRect, Rect{20, 27, 120, 33});
  Select(kChartElementAxis, 1);
  DrawSelectionMarks(area(), 0, chart_);
  // The strip's middle column is h 30 and its ends are v 20 and v 120. Marks of 3 pixels around
  // them cover v 17 to 123 and h 27 to 33, and the bounds are one past the last pixel: 124 and 34.
  EXPECT_EQ(ElementsRect(InkBounds()), ElementsRect(Rect{17, 27, 124, 34}));
  EXPECT_FALSE(Ink(30, 70));
  // A series is its type's to mark.
  World(260, 200);
  Select(kChartElementSeries, 1);
  DrawSelectionMarks(area(), 0, chart_);
  EXPECT_EQ(ElementsRect(InkBounds()), ElementsRect(Rect{0, 0, 0, 0}));
}

TEST_F(ElementsTest, ASelectedGridIsMarkedByItsOwnHandlesInTheChartsOrientation) {
  // The scale runs from 0 to 40 at 2.5 pixels a unit, so major lines at every 10 units lie 25
  // pixels apart. Upright, the line at 10 is at v 120 - 25 = 95; sideways it is at h 30 + 25 = 55.
  ChartSetReal(chart_, cr::kScaleMin, 0);
  ChartSetReal(chart_, cr::kScaleMax, 40);
  ChartSetReal(chart_, cr::kMajorStep, 10);
  ChartSetReal(chart_, cr::kMinorStep, 5);
  ChartSet16(chart_, cr::kMajorUnit, 1);
  ChartSet16(chart_, cr::kMinorUnit, 1);
  ChartSetReal(chart_, cr::kUnitsToPixels, 2.5);
  // The value axis's major grid shown, every other grid hidden.
  for (Size g = 0; g < 4; ++g) ChartSetByte(chart_, cr::kGrids2D + g * cr::kGridStyleSize, g == 3);
  // Index 1 of the major grids is entry 3 of the grid styles, the one left visible by the loop
  // above. The handles must follow that grid's lines and not those of a hidden one.
  Select(kChartElementMajorGrid, 1);
  struct Case {
    SInt16 orientation;
    Point endA, endB, between;  // (v, h)
  } cases[] = {
      {0, {95, 30}, {95, 230}, {95, 130}},  // upright: lines across, 25 pixels apart
      {1, {20, 55}, {120, 55}, {70, 55}},   // sideways: lines down
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.orientation);
    World(260, 200);
    DrawSelectionMarks(area(), c.orientation, chart_);
    // The two ends of the line carry handles and its middle stays blank, so the grid is marked at
    // its ends instead of being drawn over.
    EXPECT_TRUE(Ink(c.endA.h, c.endA.v));
    EXPECT_TRUE(Ink(c.endB.h, c.endB.v));
    EXPECT_FALSE(Ink(c.between.h, c.between.v));
    // Marked again, the marks are gone: that is how they are taken away.
    DrawSelectionMarks(area(), c.orientation, chart_);
    EXPECT_EQ(ElementsRect(InkBounds()), ElementsRect(Rect{0, 0, 0, 0}));
  }
}

// ---------------------------------------------------------------------------
// The legend drag.

class ElementsLegendTest : public ElementsTest {
 protected:
  // The legend rectangle is stored relative to the plot's top left (20, 30), so on screen it
  // covers (30, 240) to (60, 290), and the mouse point (50, 250) used below lies inside it. The
  // placement bytes start as 3 and 2 so that their clearing by a drag can be seen.
  void SetUp() override {
    ElementsTest::SetUp();
    World(320, 220);
    platform::sim::ResetInputState();
    ChartSetRect(chart_, cr::kLegend + cr::kLegendRect, Rect{10, 210, 40, 260});
    ChartSetByte(chart_, cr::kLegend + cr::kLegendPlaceH, 3);
    ChartSetByte(chart_, cr::kLegend + cr::kLegendPlaceV, 2);
    Select(kChartElementLegend, 0);
  }
  // Mouse steps left over from a failed drag would otherwise be read by the next test that tracks
  // the mouse.
  void TearDown() override {
    platform::sim::ResetInputState();
    ElementsTest::TearDown();
  }
  // Queues each point with the button down, then the last point again with the button up to end
  // the drag. At least one point is needed because the release reads points.back(); a test that
  // wants no steps queues an empty path itself.
  static void Path(std::vector<Point> points) {
    std::vector<platform::sim::MouseStep> steps;
    for (Point p : points) steps.push_back({p, true, 1});
    steps.push_back({points.back(), false, 1});
    platform::sim::QueueMousePath(steps);
  }
  Rect Legend() const { return ChartGetRect(chart_, cr::kLegend + cr::kLegendRect); }
};

TEST_F(ElementsLegendTest, ADraggedLegendMovesStopsTheFittingAndIsUndoneAndRedone) {
  Path({{50, 250}, {53, 256}, {60, 262}});  // (v, h): by (12, 10)
  EXPECT_EQ(TrackLegend(area(), Point{50, 250}, chart_), 1);
  EXPECT_EQ(platform::sim::PendingMouseSteps(), 0u);
  EXPECT_EQ(ElementsRect(Legend()), ElementsRect(Rect{20, 222, 50, 272}));
  // A moved legend no longer has an automatic place, so both placement bytes go to 0. The fit mode
  // becomes 1 and the stored chart bounds are emptied.
  EXPECT_EQ(ChartGetByte(chart_, cr::kLegend + cr::kLegendPlaceH), 0);
  EXPECT_EQ(ChartGetByte(chart_, cr::kLegend + cr::kLegendPlaceV), 0);
  EXPECT_EQ(ChartGetByte(chart_, cr::kFitMode), 1);
  EXPECT_EQ(ElementsRect(GetChartBoundsRect(chart_)), ElementsRect(Rect{0, 0, 0, 0}));
  EXPECT_EQ(ElementsRect(InkBounds()), ElementsRect(Rect{0, 0, 0, 0}))
      << "the XOR outline leaves nothing behind";

  // The undo has to restore the placement bytes as well as the rectangle, or the legend would
  // count as moved by hand while standing at its old place.
  SInt16 undone = 0;
  EXPECT_EQ(UndoLastChange(area(), chart_, &undone), 1);
  EXPECT_EQ(undone, kChartUndoLegendMoved);
  EXPECT_EQ(ElementsRect(Legend()), ElementsRect(Rect{10, 210, 40, 260}));
  EXPECT_EQ(ChartGetByte(chart_, cr::kLegend + cr::kLegendPlaceH), 3);
  EXPECT_EQ(ChartGetByte(chart_, cr::kLegend + cr::kLegendPlaceV), 2);
  EXPECT_EQ(UndoLastChange(area(), chart_), 1);
  EXPECT_EQ(ElementsRect(Legend()), ElementsRect(Rect{20, 222, 50, 272}));
  EXPECT_EQ(ChartGetByte(chart_, cr::kLegend + cr::kLegendPlaceH), 0);
}

TEST_F(ElementsLegendTest, ALegendDraggedByNothingLeavesTheChartAsItWas) {
  const std::vector<UInt8> before = RecordBytes();
  // The mouse wanders off and returns to its start, so the total movement is zero. The result must
  // be 0 and the whole record unchanged, with nothing entered in the undo slot.
  Path({{50, 250}, {55, 258}, {50, 250}});
  EXPECT_EQ(TrackLegend(area(), Point{50, 250}, chart_), 0);
  EXPECT_EQ(RecordBytes(), before);
  platform::sim::QueueMousePath({});
  EXPECT_EQ(TrackLegend(area(), Point{50, 250}, chart_), 0) << "the button is already up";
  EXPECT_EQ(RecordBytes(), before);
}

TEST_F(ElementsLegendTest, ALegendDraggedOffTheChartStaysInsideItsTotalRectangle) {
  Path({{50, 250}, {500, 900}});
  // The legend is 30 high and 50 wide, and the total rectangle ends at v 200 and h 320. Its top
  // left stops at (170, 270), which is (150, 240) once the plot origin (20, 30) is taken off.
  EXPECT_EQ(TrackLegend(area(), Point{50, 250}, chart_), 1);
  // Absolute (170, 270)-(200, 320): the total rectangle's bottom right.
  EXPECT_EQ(ElementsRect(Legend()), ElementsRect(Rect{150, 240, 180, 290}));
  // The second drag continues from where the first one ended. Its start point now lies outside the
  // legend, so TrackLegend works from the mouse movement without asking whether the start hits.
  // Stopped at the absolute corner (0, 0), the legend is stored as (-20, -30).
  Path({{50, 250}, {-400, -900}});
  EXPECT_EQ(TrackLegend(area(), Point{50, 250}, chart_), 1);
  EXPECT_EQ(ElementsRect(Legend()), ElementsRect(Rect{-20, -30, 10, 20}));
}

TEST_F(ElementsLegendTest, TheLegendMessageDragsOnlyASelectedLegendAndAsksForALayout) {
  // Both outputs start with values that differ from every result expected below, so a message that
  // forgot to write them would fail.
  ChartElementFollowUp next = kChartFollowLayoutAndFit;
  ChartMessageResult moved = -1;
  Select(kChartElementPlot, 0);
  Path({{50, 250}, {60, 260}});
  // The mouse point travels packed into the message argument. With the plot selected the message
  // counts as served and returns noErr, but moves nothing and asks for no layout.
  EXPECT_EQ(Chart2DElementMessage(area(), kChartMsgTrackLegend, ChartPackPoint(Point{50, 250}),
                                  &moved, chart_, &next),
            noErr);
  EXPECT_EQ(moved, 0);
  EXPECT_EQ(next, kChartFollowNothing);
  EXPECT_EQ(ElementsRect(Legend()), ElementsRect(Rect{10, 210, 40, 260}));
  Select(kChartElementLegend, 0);
  Path({{50, 250}, {60, 260}});
  EXPECT_EQ(Chart2DElementMessage(area(), kChartMsgTrackLegend, ChartPackPoint(Point{50, 250}),
                                  &moved, chart_, &next),
            noErr);
  EXPECT_EQ(moved, 1);
  EXPECT_EQ(next, kChartFollowLayout);
  EXPECT_EQ(ElementsRect(Legend()), ElementsRect(Rect{20, 220, 50, 270}));
}

// ---------------------------------------------------------------------------
// The shared messages.

TEST_F(ElementsTest, TheSharedMessagesSetByNumberOrSelectionAndSayWhatMustFollow) {
  ChartMessageResult result = -1;
  ChartElementFollowUp next = kChartFollowLayout;
  // Cleared first, since the check that setting a fill marks the chart as changed would mean
  // nothing if the byte were already 1.
  ChartSetByte(chart_, cr::kChartChanged, 0);

  ChartSetFillArg set;
  set.flags = kChartSetColor;
  set.fill = Plain(0x00ABCD, 1);
  set.kind = kChartElementSeries;
  // Messages use external numbers: 300 is series 3, the entry read from the fill table afterwards.
  set.number = 300;
  ASSERT_EQ(Chart2DElementMessage(area(), kChartMsgSetFill, ChartMessageArg(&set), &result, chart_,
                                  &next),
            noErr);
  EXPECT_EQ(result, kChartSetColor);
  EXPECT_EQ(next, kChartFollowNothing);
  EXPECT_EQ(ChartGetByte(chart_, cr::kChartChanged), 1);
  EXPECT_EQ(GetFillEntry(GetChartSeriesFills(chart_), 3).color, 0x00ABCD);

  ChartGetFillArg get;
  get.kind = kChartElementSeries;
  // 399 divided by 100 is also 3, so this reads back the colour that was just set under 300.
  get.number = 399;
  ASSERT_EQ(Chart2DElementMessage(area(), kChartMsgGetFill, ChartMessageArg(&get), &result, chart_,
                                  &next),
            noErr);
  EXPECT_EQ(result, 1);
  EXPECT_EQ(get.fill.color, 0x00ABCD);

  // With useSelection the number is not read.
  Select(kChartElementValueLabels, 1);
  ChartSetTextStyleArg style;
  style.flags = kChartSetSize;
  style.style.size = 20;
  style.useSelection = 1;
  // The plot has no text style, so a message that obeyed this kind would return 0. The result
  // kChartSetSize shows that the selection, value label 1, was used instead.
  style.kind = kChartElementPlot;
  ASSERT_EQ(Chart2DElementMessage(area(), kChartMsgSetTextStyle, ChartMessageArg(&style), &result,
                                  chart_, &next),
            noErr);
  EXPECT_EQ(result, kChartSetSize);
  EXPECT_EQ(next, kChartFollowLayoutAndFit);
  EXPECT_EQ(GetTextStyleEntry(ChartGetHandleField(chart_, cr::kValueLabelStyles), 1).size, 20);

  ChartSelectionArg selection;
  ASSERT_EQ(Chart2DElementMessage(area(), kChartMsgGetSelection, ChartMessageArg(&selection),
                                  &result, chart_, &next),
            noErr);
  EXPECT_EQ(selection.kind, kChartElementValueLabels);
  // The selection is reported in external form, so index 1 comes back as 100.
  EXPECT_EQ(selection.number, 100);

  ASSERT_EQ(Chart2DElementMessage(area(), kChartMsgGetCommandMask, 0, &result, chart_, &next),
            noErr);
  EXPECT_EQ(UInt32(result), 0x02F6D86Fu);

  // The undo of a text style asks for a layout and fit; a fill's does not.
  ASSERT_EQ(Chart2DElementMessage(area(), kChartMsgUndo, 0, &result, chart_, &next), noErr);
  EXPECT_EQ(result, 1);
  EXPECT_EQ(next, kChartFollowLayoutAndFit);
  // 9 is the size a fresh text style has, so the undo has reached the value from before the
  // message.
  EXPECT_EQ(GetTextStyleEntry(ChartGetHandleField(chart_, cr::kValueLabelStyles), 1).size, 9);
  ASSERT_EQ(SetElementFill(area(), kChartElementPlot, 0, kChartSetColor, Plain(5, 1), chart_),
            kChartSetColor);
  ASSERT_EQ(Chart2DElementMessage(area(), kChartMsgUndo, 0, &result, chart_, &next), noErr);
  EXPECT_EQ(result, 1);
  EXPECT_EQ(next, kChartFollowNothing);

  // Messages it does not serve, and a missing argument record.
  for (SInt32 message : {kChartMsgDraw, kChartMsgHitTest, kChartMsgUnused34, kChartMsgDescribePoint,
                         kChartMsgGetDepth}) {
    SCOPED_TRACE(message);
    EXPECT_EQ(Chart2DElementMessage(area(), message, 0, &result, chart_, &next),
              kChartErrNotHandled);
  }
  // A served message with no argument record gets paramErr, distinct from the answer for messages
  // this function leaves to others.
  EXPECT_EQ(Chart2DElementMessage(area(), kChartMsgSetFill, 0, &result, chart_, &next), paramErr);
}

// ---------------------------------------------------------------------------
// Value labels and label options.

TEST_F(ElementsTest, ValueLabelOptionsTakeEachNumberOnlyWithinItsRange) {
  // These accepted values are the baseline for the refusals below. Each row changes one number to
  // something out of range and repeats the other two, so all three must still read 3, 4 and 2
  // afterwards.
  ChartValueLabelsArg arg;
  arg.placement = 3;
  arg.content = 4;
  arg.orientation = 2;
  SetValueLabelOptions(area(), &arg, chart_);
  struct Case {
    // The rows refuse placement 11 and -1, content 0 and 6, and orientation 4 and -2. A refused
    // number is ignored and the old one kept; it is not clamped to the nearest limit.
    SInt16 placement, content, orientation;
  } cases[] = {{11, 4, 2}, {-1, 4, 2}, {3, 0, 2}, {3, 6, 2}, {3, 4, 4}, {3, 4, -2}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.placement * 100 + c.content * 10 + c.orientation);
    ChartValueLabelsArg bad;
    bad.placement = c.placement;
    bad.content = c.content;
    bad.orientation = c.orientation;
    SetValueLabelOptions(area(), &bad, chart_);
    ChartValueLabelsArg got;
    GetValueLabelOptions(area(), &got, chart_);
    EXPECT_EQ(got.placement, 3);
    EXPECT_EQ(got.content, 4);
    EXPECT_EQ(got.orientation, 2);
  }
  EXPECT_EQ(ChartGetByte(chart_, cr::kValueLabelContent), 3) << "stored minus one";

  // A format text: kept, and its standard date index found.
  Str255 format = {0};
  const std::string text = "#,##0.00";
  format[0] = UInt8(text.size());
  std::memcpy(format + 1, text.data(), text.size());
  arg.format = format;
  SetValueLabelOptions(area(), &arg, chart_);
  Str255 back = {0};
  ChartValueLabelsArg got;
  // The caller supplies the buffer for the format text, and the getter fills it through this
  // pointer.
  got.format = back;
  GetValueLabelOptions(area(), &got, chart_);
  EXPECT_EQ(ElementsText(back), text);
  // arg.format still points at this buffer, so zeroing the length byte is enough to pass an empty
  // text on the next call. That must clear both the stored text and the date format index.
  format[0] = 0;
  SetValueLabelOptions(area(), &arg, chart_);
  GetValueLabelOptions(area(), &got, chart_);
  EXPECT_EQ(ElementsText(back), "");
  EXPECT_EQ(ChartGetByte(chart_, cr::kValueLabelDateFormat), 0);
}

TEST_F(ElementsTest, LabelOptionsRoundTripWithTheirFormatsAndAMethodNameOfFifteenCharacters) {
  Str255 format = {0}, format2 = {0}, method = {0};
  ChartCopyPString(PText("0.00"), format, 255);
  ChartCopyPString(PText("###"), format2, 255);
  // This name has 20 characters and the record keeps 15, so "HoverMethodWith" is what comes back.
  ChartCopyPString(PText("HoverMethodWithALong"), method, 255);
  ChartLabelOptionsArg set;
  set.labelShow = 5;
  set.second = 1;
  set.tipMode = 9;  // out of range: brought back to 0
  set.valueMode = 2;
  set.format = format;
  set.format2 = format2;
  set.hoverMethod = method;
  SetLabelOptions(area(), chart_, &set);
  // Separate buffers for the three texts, so that a format written to the wrong place would show
  // up in the comparison.
  Str255 a = {0}, b = {0}, m = {0};
  ChartLabelOptionsArg got;
  got.format = a;
  got.format2 = b;
  got.hoverMethod = m;
  GetLabelOptions(chart_, &got);
  EXPECT_EQ(got.labelShow, 5);
  EXPECT_EQ(got.tipMode, 0);
  EXPECT_EQ(got.valueMode, 2);
  EXPECT_EQ(ElementsText(a), "0.00");
  EXPECT_EQ(ElementsText(b), "###");
  EXPECT_EQ(ElementsText(m), "HoverMethodWith");
}

// ---------------------------------------------------------------------------
// Default series fills.

TEST_F(ElementsTest, DefaultSeriesFillsComeFromThePatternListAndAFailureLeavesNone) {
  // Two patterns with different bytes, so reading entry 2 as 0x22 proves both the order and the
  // numbering from 1.
  Pattern patterns[2];
  std::memset(patterns[0].pat, 0x11, 8);
  std::memset(patterns[1].pat, 0x22, 8);
  SetDefaultSeriesFills(area(), 2, patterns, nullptr);
  ASSERT_NE(area()->defaultSeriesFills, nullptr);
  ASSERT_EQ(ChartAttributeCount(area()->defaultSeriesFills), 2);
  const ChartFill second = GetFillEntry(area()->defaultSeriesFills, 2);
  EXPECT_EQ(second.kind, kChartFillPattern);
  EXPECT_EQ(second.color, 0);
  EXPECT_EQ(second.pattern[4], 0x22);

  std::vector<std::string> logged;
  // The sink keeps a reference to the local vector, so it has to be removed before this test
  // returns.
  platform::SetLogSink([&](platform::LogLevel, std::string_view m) { logged.emplace_back(m); });
  // Under a forced allocation failure the area must end with no default fills at all, not even
  // those from the successful call above, and log one line. Both global switches are reset before
  // the checks, so a failed ASSERT can't leave them on for later tests.
  platform::sim::FailAllocationAfter(1);
  SetDefaultSeriesFills(area(), 2, patterns, nullptr);
  platform::sim::FailAllocationAfter(0);
  platform::SetLogSink({});
  EXPECT_EQ(area()->defaultSeriesFills, nullptr);
  ASSERT_EQ(logged.size(), 1u);
  EXPECT_EQ(logged[0], "*** bad default fills");
}

// ---------------------------------------------------------------------------
// Data tips.

class ElementsTipTest : public ElementsTest {
 protected:
  void SetUp() override {
    ElementsTest::SetUp();
    UseRealHost();
  }
  // Sets the two option bytes in the record and asks for the text of one point. Categories and
  // series count from 1, and 0 stands for none. The pie total matters just for pie charts and is
  // left at 0 elsewhere.
  std::string Tip(UInt8 show, UInt8 mode, SInt16 category, SInt16 series, double pieTotal = 0) {
    ChartSetByte(chart_, cr::kLabelOptions + cr::kLabelShow, show);
    ChartSetByte(chart_, cr::kLabelOptions + cr::kValueMode, mode);
    ChartPointQuery query;
    query.category = category;
    query.series = series;
    query.label[0] = 5;  // whatever was there goes
    BuildDataLabelText(area(), chart_, &query, pieTotal);
    return ElementsText(query.label);
  }
};

TEST_F(ElementsTipTest, ATipNamesTheCategoryTheSeriesAndTheValueAsTheLabelOptionsSay) {
  // Series 1 to 3 hold 10, 20, 30 at Jan, 0 everywhere at Feb.
  struct Case {
    // In show, bit 1 adds the category, 2 the series and 4 the value. The two names are joined by
    // " / " and the value follows " : ". Mode 0 prints the plain value, 1 the percentage and 2
    // both.
    UInt8 show, mode;
    // The percentage is the value's share of its category: at Jan 20 of 60 gives 33.33% and 10 of
    // 60 gives 16.67%, at Mar 5 of 15 gives 33.33%. Feb sums to zero and must print 0% instead of
    // dividing by it.
    SInt16 category, series;
    const char* want;
  } cases[] = {
      {1 | 4, 0, 1, 2, "Jan : 20"},
      {2, 0, 1, 2, "South"},
      {1 | 2, 0, 1, 3, "Jan / West"},
      {1 | 2 | 4, 0, 1, 1, "Jan / North : 10"},
      {2 | 4, 0, 1, 1, "North : 10"},
      {4, 0, 3, 3, "5"},
      {1, 0, 0, 2, ""},  // no category
      {2, 0, 1, 0, ""},  // no series
      {4, 1, 1, 2, "33.33%"},
      {4, 2, 1, 1, "10 (16.67%)"},
      {4, 2, 2, 2, "0 (0%)"},  // a category of zeros
      {1 | 4, 1, 3, 1, "Mar : 33.33%"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.want);
    EXPECT_EQ(Tip(c.show, c.mode, c.category, c.series), c.want);
  }
}

TEST_F(ElementsTipTest, APiesPercentageIsItsCategorysTotalAgainstThePie) {
  ChartSetByte(chart_, cr::kChartType, kChartTypePie);
  // In a pie the share belongs to the category, not the series: Jan sums to 60, and 60 of 240 is
  // 25% for series 1 and 2 alike. The value printed before it in mode 2 is still the series' own,
  // here 20.
  EXPECT_EQ(Tip(4, 1, 1, 1, 240.0), "25%");
  EXPECT_EQ(Tip(4, 2, 1, 2, 240.0), "20 (25%)");
  // The fourth category holds 0, -4 and -8, yet its total is 12, so the sign is dropped. Without a
  // series table the total is 0.
  EXPECT_EQ(ChartCategoryTotal(area(), chart_, 4, GetChartSeries(chart_)), 12.0);
  EXPECT_EQ(ChartCategoryTotal(area(), chart_, 4, nullptr), 0.0);
}

// The method's four parameters as the host's method call receives them.
TEST_F(ElementsTipTest, TheHoverMethodIsFoundByNameAndGivenTheAreaObjectCategoryAndSeries) {
  std::vector<std::string> asked;
  SInt32 found = 7;
  std::vector<std::vector<SInt32>> calls;
  // Stands in for the host's lookup of a method by name: it notes the name asked for and answers
  // with the id in found, where 0 means there is no such method.
  plugins::SetHostSelector(117, [&](HostParamBlock* b) {
    asked.push_back(ElementsText(b->text));
    b->longs[0] = found;
  });
  // Stands in for the method call itself. Each recorded call is the method id, the parameter count
  // and then the parameters in order; one that isn't of type 9 is recorded as -999, so a wrong
  // type fails the comparison.
  plugins::SetHostSelector(118, [&](HostParamBlock* b) {
    std::vector<SInt32> call = {b->longs[0], b->longs[1]};
    Handle params = static_cast<Handle>(b->handleOrPtr);
    for (SInt16 i = 1; i <= b->longs[1]; ++i) {
      HostValueImage* v = ChartMethodParamValue(i, &params);
      call.push_back(v->type == 9 ? v->longint : -999);
    }
    calls.push_back(call);
  });
  Str255 name = {0};
  ChartCopyPString(PText("OnHover"), name, 255);
  ChartLabelOptionsArg set;
  set.labelShow = 7;
  set.hoverMethod = name;
  SetLabelOptions(area(), chart_, &set);

  CallHoverMethod(area(), chart_, 12, 3, 2);
  ASSERT_EQ(asked, std::vector<std::string>{"OnHover"});
  ASSERT_EQ(calls.size(), 1u);
  // Method id 7, four parameters, then area 0, object 12, category 3 and series 2.
  EXPECT_EQ(calls[0], (std::vector<SInt32>{7, 4, 0, 12, 3, 2})) << "an area outside the chain is 0";

  // A name that names no method does nothing; neither does an empty name.
  found = 0;
  CallHoverMethod(area(), chart_, 12, 3, 2);
  EXPECT_EQ(calls.size(), 1u);
  name[0] = 0;
  // The name must be set again because CallHoverMethod takes it from the record, not from this
  // buffer. With an empty name even the lookup is skipped, which the cleared list then shows.
  SetLabelOptions(area(), chart_, &set);
  asked.clear();
  CallHoverMethod(area(), chart_, 12, 3, 2);
  EXPECT_TRUE(asked.empty());
  // Both handlers hold references to this test's locals, so they must be gone before those locals
  // are destroyed.
  plugins::ResetHostSelectorsForTests();
}

}  // namespace
}  // namespace chart::test
