/*
 * Checks how the engine's calls turn into messages for a chart type's handler, and how the
 * handler's answers come back. The tests install a recording type from the shared fixture, make a
 * chart with it, drive a group of calls, and compare the logged messages, their arguments and the
 * type byte at the time with what is expected. The recorder's answers, results and actions are
 * keyed by message and stay set until changed, so within a test the order of the steps matters.
 * Every chart is disposed of before ExpectNothingLeft.
 */
#include "chart/engine/core/ChartMessages.h"

#include <gtest/gtest.h>

#include <vector>

#include "chart/engine/core/ChartEngineTestSupport.h"

namespace chart::test {
namespace {

using namespace chartrec;

class ChartMessagesTest : public ChartEngineTest {
 protected:
  // The chart has one series holding 1 and 2, two categories and no series titles, and the test
  // owns it. A failed creation is reported without stopping the test, which then gets a null
  // chart.
  ChartRecordHandle MakeChart(UInt8 type) {
    ChartRecordHandle chart = nullptr;
    EXPECT_EQ(
        NewChartRecord(nullptr, type, 2, Rect{0, 0, 100, 100}, 0, 0, 0, 0,
                       SeriesOf({IntegerTable({1, 2})}), IntegerTable({1, 2}), nullptr, &chart),
        noErr);
    // Creation itself sends messages, init and layout among them; dropping them makes index 0 the
    // first message of the test's own calls.
    type_.sent.clear();
    return chart;
  }
};

TEST_F(ChartMessagesTest, RecordsOfNoInstalledTypeAnswerZero) {
  InstallRecordingType(kChartTypeColumn);
  ChartRecordHandle chart = MakeChart(kChartTypeColumn);
  struct Case {
    const char* what;
    UInt8 typeByte;
  };
  const Case cases[] = {
      {"type byte 0", 0}, {"a type no library installed", kChartTypeArea}, {"an unknown type", 77}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Writing the byte directly changes the type without the messages ChangeChartType would send.
    ChartSetByte(chart, kChartType, c.typeByte);
    // 99 is there to be overwritten: the 0 below shows that the result is cleared even when no
    // handler runs.
    ChartMessageResult result = 99;
    EXPECT_EQ(SendChartMessage(nullptr, kChartMsgHitTest, 0, &result, chart), noErr);
    EXPECT_EQ(result, 0);
    EXPECT_EQ(GetChartCommandMask(nullptr, chart), 0);
  }
  EXPECT_TRUE(type_.sent.empty());
  // The installed type goes back in, or the sends below would find no handler.
  ChartSetByte(chart, kChartType, kChartTypeColumn);
  // The handler's answer and result come back as they are; the result is
  // cleared before the handler runs.
  type_.answers[kChartMsgUnused34] = kChartErrNotHandled;
  ChartMessageResult result = 5;
  EXPECT_EQ(SendChartMessage(nullptr, kChartMsgUnused34, 0, &result, chart), kChartErrNotHandled);
  EXPECT_EQ(result, 0);
  type_.results[kChartMsgGetCommandMask] = 0x30;
  EXPECT_EQ(GetChartCommandMask(nullptr, chart), 0x30);
  // A type that does not answer leaves the mask 0, not -1.
  type_.answers[kChartMsgGetCommandMask] = kChartErrNotHandled;
  type_.results.erase(kChartMsgGetCommandMask);
  EXPECT_EQ(GetChartCommandMask(nullptr, chart), 0);
  // The engine's start-up empties the table.
  InitChartEngine();
  EXPECT_EQ(ChartTypeHandlerFor(kChartTypeColumn), nullptr);
  type_.sent.clear();
  EXPECT_EQ(SendChartMessage(nullptr, kChartMsgDraw, 0, nullptr, chart), noErr);
  EXPECT_TRUE(type_.sent.empty());
  // No handler is left to answer the dispose message, yet the record's shared parts must still be
  // freed.
  DisposeChartRecord(nullptr, &chart);
  ExpectNothingLeft();
}

TEST_F(ChartMessagesTest, DrawingAtAnOffsetMovesTheGeometryThereAndBack) {
  InstallRecordingType(kChartTypeLine);
  ChartRecordHandle chart = MakeChart(kChartTypeLine);
  ChartArea area;
  // 7 is neither of the values DrawChart is given here, so finding it afterwards proves that the
  // field was restored.
  area.recordingPicture = 7;
  UInt8 recordingWhileDrawn = 0;
  Rect plotWhileDrawn{};
  // Runs inside the draw message, the one moment when the temporary recording flag and the moved
  // plot rectangle can be seen.
  type_.actions[kChartMsgDraw] = [&](ChartMessageArg, ChartRecordHandle c) {
    recordingWhileDrawn = area.recordingPicture;
    plotWhileDrawn = GetChartPlotRect(c);
  };
  const Rect plot = GetChartPlotRect(chart);

  // (0, 0): only the draw message.
  EXPECT_EQ(DrawChart(&area, 1, 0, 0, chart), noErr);
  EXPECT_EQ(type_.Messages(), std::vector<SInt32>{kChartMsgDraw});
  EXPECT_EQ(recordingWhileDrawn, 1);
  EXPECT_EQ(area.recordingPicture, 7);

  // An offset: orientation, offset, draw, offset back, even when drawing fails.
  type_.sent.clear();
  type_.answers[kChartMsgDraw] = -108;
  EXPECT_EQ(DrawChart(&area, 0, 30, -4, chart), -108);
  EXPECT_EQ(type_.Messages(), (std::vector<SInt32>{kChartMsgGetOrientation, kChartMsgOffset,
                                                   kChartMsgDraw, kChartMsgOffset}));
  // The two offsets cancel out: (30, -4) at index 1 before the draw, (-30, 4) at index 3 after it.
  EXPECT_EQ(type_.sent[1].argument, ChartPackOffset(30, -4));
  EXPECT_EQ(type_.sent[3].argument, ChartPackOffset(-30, 4));
  EXPECT_EQ(plotWhileDrawn.left, plot.left + 30);
  EXPECT_EQ(plotWhileDrawn.top, plot.top - 4);
  EXPECT_EQ(GetChartPlotRect(chart).left, plot.left);
  EXPECT_EQ(GetChartPlotRect(chart).top, plot.top);
  EXPECT_EQ(recordingWhileDrawn, 0);
  EXPECT_EQ(area.recordingPicture, 7);

  // The selection and the legend drag follow the same pattern.
  type_.sent.clear();
  // The offset (2, 2) is not zero, so the draw comes third, behind the orientation and the offset.
  DrawChartSelection(&area, 2, 2, chart);
  EXPECT_EQ(type_.sent[2].message, kChartMsgDrawSelection);
  type_.sent.clear();
  type_.results[kChartMsgTrackLegend] = 1;
  // At (0, 0) no offset is sent, which puts the tracking message at index 0 with the packed point
  // as its argument.
  EXPECT_EQ(TrackChartLegend(&area, 0, 0, Point{5, 6}, chart), 1);
  EXPECT_EQ(type_.sent[0].argument, ChartPackPoint(Point{5, 6}));
  DisposeChartRecord(nullptr, &chart);
  ExpectNothingLeft();
}

TEST_F(ChartMessagesTest, ChangingTheTypeKeepsTheChartWhenTheNewTypeRefuses) {
  InstallRecordingType(kChartTypeColumn);
  InstallRecordingType(kChartTypeArea);
  ChartRecordHandle chart = MakeChart(kChartTypeColumn);
  // A selection that is not 0 shows below whether a type change keeps it or clears it.
  ChartSet32(chart, kSelection, 0x00030001);

  type_.answers[kChartMsgPrepareType] = kChartErrTooFewCategories;
  EXPECT_EQ(ChangeChartType(nullptr, kChartTypeArea, chart), kChartErrTooFewCategories);
  // One message means that the refusal stopped the change before the old type was told to dispose
  // or the new one to init. The check is an ASSERT because the next line indexes the log.
  ASSERT_EQ(type_.sent.size(), 1u);
  EXPECT_EQ(type_.sent[0].typeByte, kChartTypeArea);  // asked under the new type
  EXPECT_EQ(GetChartType(chart), kChartTypeColumn);
  EXPECT_EQ(GetChartSelectionId(chart), 0x00030001);

  type_.sent.clear();
  // The refusal is still stored and would stop this second attempt too.
  type_.answers.clear();
  EXPECT_EQ(ChangeChartType(nullptr, kChartTypeArea, chart), noErr);
  ASSERT_EQ(type_.sent.size(), 3u);
  EXPECT_EQ(type_.sent[0].message, kChartMsgPrepareType);
  EXPECT_EQ(type_.sent[1].message, kChartMsgDispose);
  EXPECT_EQ(type_.sent[1].typeByte, kChartTypeColumn);  // the old type frees its tail
  EXPECT_EQ(type_.sent[2].message, kChartMsgInit);
  EXPECT_EQ(type_.sent[2].typeByte, kChartTypeArea);
  EXPECT_EQ(GetChartType(chart), kChartTypeArea);
  EXPECT_EQ(GetChartSelectionId(chart), 0);

  // The same type: nothing is sent.
  type_.sent.clear();
  EXPECT_EQ(ChangeChartType(nullptr, kChartTypeArea, chart), noErr);
  EXPECT_TRUE(type_.sent.empty());
  DisposeChartRecord(nullptr, &chart);
  ExpectNothingLeft();
}

TEST_F(ChartMessagesTest, WrappersCarryTheirArgumentsAndResults) {
  InstallRecordingType(kChartTypeColumn);
  ChartRecordHandle chart = MakeChart(kChartTypeColumn);

  // An element without a text style: the caller's record is left alone.
  ChartExternalStyle style;
  style.font = 21;
  EXPECT_EQ(GetChartTextStyle(nullptr, 8, 1, &style, chart), 0);
  EXPECT_EQ(style.font, 21);
  // With one, the handler's answer is copied out.
  type_.results[kChartMsgGetTextStyle] = 1;
  type_.actions[kChartMsgGetTextStyle] = [](ChartMessageArg arg, ChartRecordHandle) {
    // The argument is the address of a record that the handler fills in; the wrapper then copies
    // its style to the caller.
    reinterpret_cast<ChartGetTextStyleArg*>(arg)->style.size = 14;
  };
  EXPECT_EQ(GetChartTextStyle(nullptr, 8, 1, &style, chart), 1);
  EXPECT_EQ(style.size, 14);

  // Set by element, and on the selection.
  ChartSetLineArg seen;
  type_.actions[kChartMsgSetLine] = [&](ChartMessageArg arg, ChartRecordHandle) {
    // The record is copied during the message, so the checks below do not depend on how long the
    // caller keeps it.
    seen = *reinterpret_cast<ChartSetLineArg*>(arg);
  };
  type_.results[kChartMsgSetLine] = 3;
  ChartLine line;
  line.width = 1024;
  EXPECT_EQ(SetChartLine(nullptr, 8, 0x10002, 3, line, chart), 3);
  EXPECT_EQ(seen.useSelection, 0);
  EXPECT_EQ(seen.kind, 8);
  EXPECT_EQ(seen.number, 0x10002);
  EXPECT_EQ(seen.line.width, 1024);
  EXPECT_EQ(SetSelectionLine(nullptr, 1, line, chart), 3);
  EXPECT_EQ(seen.useSelection, 1);
  EXPECT_EQ(seen.flags, 1);

  // Bounds: stored, then message 11.
  type_.sent.clear();
  SetChartBounds(nullptr, Rect{1, 2, 300, 400}, chart);
  EXPECT_EQ(GetChartBoundsRect(chart).right, 400);
  EXPECT_EQ(type_.Messages(), std::vector<SInt32>{kChartMsgBoundsChanged});

  // Hit test: the point packed v high, h low; the id comes back.
  type_.results[kChartMsgHitTest] = 0x00080002;
  SInt32 id = -1;
  EXPECT_EQ(HitTestChart(nullptr, &id, Point{10, 20}, chart), noErr);
  EXPECT_EQ(id, 0x00080002);
  EXPECT_EQ(ChartUnpackPoint(type_.sent.back().argument).v, 10);
  EXPECT_EQ(ChartUnpackPoint(type_.sent.back().argument).h, 20);

  // The legend: shown, then message 14 (the module's MarkChartNew too).
  type_.sent.clear();
  ShowChartLegend(nullptr, 1, chart);
  EXPECT_EQ(ChartGetByte(chart, kLegend + kLegendShown), 1);
  MarkChartNew(nullptr, 0, chart);
  EXPECT_EQ(ChartGetByte(chart, 226), 0);
  EXPECT_EQ(type_.Messages(), (std::vector<SInt32>{kChartMsgLayoutParts, kChartMsgLayoutParts}));

  // From a document: 1 with the saved options, then 12; no 12 when 1 fails.
  type_.sent.clear();
  // The test looks at the handle, not at the four bytes in it, and disposes of it itself after
  // both calls.
  Handle saved = NewHandle(4);
  EXPECT_EQ(InitChartFromDocument(nullptr, saved, chart), noErr);
  EXPECT_EQ(type_.Messages(), (std::vector<SInt32>{kChartMsgInit, kChartMsgLayout}));
  EXPECT_EQ(type_.sent[0].argument, ChartMessageArg(saved));
  type_.sent.clear();
  type_.answers[kChartMsgInit] = kChartErrTooFewSeries;
  EXPECT_EQ(InitChartFromDocument(nullptr, saved, chart), kChartErrTooFewSeries);
  EXPECT_EQ(type_.Messages(), std::vector<SInt32>{kChartMsgInit});
  DisposeHandle(saved);

  // The pie's explosion is the pie's: any other type answers 55.
  EXPECT_EQ(SetChartPieExplosion(nullptr, 1, 20, chart), kChartErrNotHandled);
  DisposeChartRecord(nullptr, &chart);
  ExpectNothingLeft();
}

TEST_F(ChartMessagesTest, CopiesAskTheTypeToCopyItsTail) {
  InstallRecordingType(kChartTypeColumn);
  ChartRecordHandle source = MakeChart(kChartTypeColumn);
  ChartRecordHandle copy = nullptr;
  ASSERT_EQ(CopyChartRecord(nullptr, source, &copy), noErr);
  ASSERT_EQ(type_.sent.size(), 1u);
  EXPECT_EQ(type_.sent[0].message, kChartMsgCopy);
  EXPECT_EQ(type_.sent[0].argument, ChartMessageArg(source));
  // Frees the first copy before the variable is used again, as CopyChartRecord starts by setting
  // it to null.
  DisposeChartRecord(nullptr, &copy);
  // A type that cannot copy its tail: no copy, nothing left behind.
  type_.answers[kChartMsgCopy] = -108;
  EXPECT_EQ(CopyChartRecord(nullptr, source, &copy), -108);
  EXPECT_EQ(copy, nullptr);
  DisposeChartRecord(nullptr, &source);
  ExpectNothingLeft();
}

}  // namespace
}  // namespace chart::test
