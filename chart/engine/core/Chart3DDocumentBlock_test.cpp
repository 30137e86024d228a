/*
 * Checks that a chart's 3D settings, written out as one flat block, read back into a second chart
 * unchanged in either byte order, and that a damaged block or a failed allocation leaves the
 * second chart as it was. The fixture builds a plain 3D chart and a styled one; the tests write
 * the styled chart's block, in some cases alter its bytes, and read it into a plain chart.
 * Successful reads are judged by the record bytes from kClassBlock up to kChartRecord3DBase and by
 * what the text handles hold. Refused reads are judged by the whole record, one handle's identity
 * and the number of live handles.
 */
#include "chart/engine/core/Chart3DDocumentBlock.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "chart/base/ChartHandles.h"
#include "chart/engine/core/ChartEngineTestSupport.h"
#include "chart/engine/core/ChartMessages.h"
#include "platform/Endian.h"
#include "platform/Memory.h"

namespace chart::test {
namespace {

namespace cr = chartrec;

class Chart3DDocumentBlockTest : public ChartEngineTest {
 protected:
  ChartRecordHandle New3DChart() {
    InstallRecordingType(kChartType3DColumn);
    ChartRecordHandle chart = nullptr;
    // A helper that returns a value cannot use gtest's ASSERT macros, so a failure here is
    // reported and the chart, possibly still null, is returned all the same.
    EXPECT_EQ(NewChartRecord(nullptr, kChartType3DColumn, 1, Rect{0, 0, 100, 100}, 0, 0, 0, 0,
                             SeriesOf({IntegerTable({1, 2})}), IntegerTable({1, 2}),
                             IntegerTable({1}), &chart),
              noErr);
    return chart;
  }
  static Handle Text(const std::string& s) {
    Handle h = nullptr;
    // The text is a length byte followed by the characters, so "Depth" takes six bytes. The length
    // is cut to one byte, which limits s to 255 characters.
    std::vector<UInt8> bytes{UInt8(s.size())};
    bytes.insert(bytes.end(), s.begin(), s.end());
    EXPECT_EQ(PtrToHand(bytes.data(), &h, Size(bytes.size())), noErr);
    return h;
  }
  static std::string TextOf(Handle h) {
    if (!h || !*h) return "<nil>";
    return std::string(*h, size_t(GetHandleSize(h)));
  }
  static std::vector<UInt8> Bytes(Handle h) {
    return std::vector<UInt8>(reinterpret_cast<UInt8*>(*h),
                              reinterpret_cast<UInt8*>(*h) + GetHandleSize(h));
  }
  // A chart whose 3D part differs from the defaults everywhere a reader
  // could go wrong: angles, face styles, ticks, a wall, a grid, a label
  // format and a title.
  ChartRecordHandle Styled() {
    ChartRecordHandle c = New3DChart();
    // As 16.16 numbers the angles are 40.5 and -15, so a lost fraction or a lost sign would show.
    ChartSet32(c, cr::kViewAngleH, (40 << 16) | 0x8000);
    ChartSet32(c, cr::kViewAngleV, -(15 << 16));
    ChartSet16(c, cr::kFaceStyleSeries, 3);
    ChartSetByte(c, cr::kSeriesOnTicks3D, 1);
    // The width and the colour both change when their bytes are reversed, so neither can be read
    // in the wrong order unnoticed.
    ChartLine thick;
    thick.width = 3072;
    thick.fill.color = 0x00123456;
    ChartSetLineAt(c, cr::kGrids3D + 2, thick);
    ChartSetLineAt(c, cr::kWalls + cr::kWallSize, thick);
    ChartSetHandleField(c, cr::kAxisLabels3D + cr::kAxisTextBlockSize + cr::kTextBlockFormat,
                        Text("0.00"));
    ChartSetByte(c, cr::kAxisTitles3D + 2 * cr::kAxisTitleSize, 1);
    ChartSetHandleField(c, cr::kAxisTitles3D + 2 * cr::kAxisTitleSize + cr::kTitleText,
                        Text("Depth"));
    return c;
  }
};

TEST_F(Chart3DDocumentBlockTest, ABlockReadsBackIntoAnotherChartAsItWasWritten) {
  ChartRecordHandle source = Styled();
  ChartRecordHandle target = New3DChart();
  Handle block = nullptr;
  ASSERT_EQ(WriteChart3DDocumentBlock(source, &block), noErr);
  // Fixed part, 3 x (26 + length) and 3 x (26 + 2 lengths), texts.
  EXPECT_EQ(GetHandleSize(block), kChart3DDocumentFixedSize + 3 * 30 + 3 * 34 + 5 + 6);
  Size used = 0;
  ASSERT_EQ(ReadChart3DDocumentBlock(nullptr, *block, GetHandleSize(block), false, target, &used),
            noErr);
  EXPECT_EQ(used, GetHandleSize(block));
  const std::vector<UInt8> a = Bytes(AsHandle(source));
  const std::vector<UInt8> b = Bytes(AsHandle(target));
  EXPECT_TRUE(std::equal(a.begin() + cr::kClassBlock, a.begin() + kChartRecord3DBase,
                         b.begin() + cr::kClassBlock));
  // Each chart has handles of its own, so the texts are compared by what they hold.
  EXPECT_EQ(TextOf(ChartGetHandleField(
                target, cr::kAxisLabels3D + cr::kAxisTextBlockSize + cr::kTextBlockFormat)),
            TextOf(ChartGetHandleField(
                source, cr::kAxisLabels3D + cr::kAxisTextBlockSize + cr::kTextBlockFormat)));
  // The literal is in two parts because a hex escape swallows the hex digits after it: written as
  // one, the D and e of Depth would become part of the number.
  EXPECT_EQ(TextOf(ChartGetHandleField(
                target, cr::kAxisTitles3D + 2 * cr::kAxisTitleSize + cr::kTitleText)),
            std::string("\x05") + "Depth");
  // A title that had no text comes back as a null handle, not as an empty text.
  EXPECT_EQ(ChartGetHandleField(target, cr::kAxisTitles3D + cr::kTitleText), nullptr);
  DisposeHandle(block);
  DisposeChartRecord(nullptr, &source);
  DisposeChartRecord(nullptr, &target);
}

// A block of the other byte order: every number turned around reads as the
// same values.
TEST_F(Chart3DDocumentBlockTest, ABlockOfTheOtherByteOrderReadsTheSameValues) {
  ChartRecordHandle source = Styled();
  ChartRecordHandle target = New3DChart();
  Handle block = nullptr;
  ASSERT_EQ(WriteChart3DDocumentBlock(source, &block), noErr);
  std::vector<UInt8> bytes = Bytes(block);
  auto turn = [&](Size at, Size width) {
    std::reverse(bytes.begin() + at, bytes.begin() + at + width);
  };
  turn(0, 4);
  turn(4, 4);
  turn(8, 2);
  // The walls' lines and fills: colour (4) at +2, value (2) at +6, line
  // width at +14; the fill at +16 the same.
  for (Size w = 0; w < 3; ++w) {
    const Size wall = 12 + w * 30;
    turn(wall + 2, 4), turn(wall + 6, 2), turn(wall + 14, 2);
    turn(wall + 18, 4), turn(wall + 22, 2);
  }
  // The parts follow one another without gaps: three walls of 30 bytes from 12 to 102, 34
  // four-byte numbers to 238, three axes of 30 to 328 and six grids of 18 to 436.
  for (Size k = 0; k < 136; k += 4) turn(102 + k, 4);
  for (Size a = 0; a < 3; ++a) {
    const Size axis = 238 + a * 30;
    turn(axis + 4, 4), turn(axis + 8, 2), turn(axis + 16, 2), turn(axis + 18, 2);
    for (Size r = 0; r < 8; r += 2) turn(axis + 20 + r, 2);
  }
  for (Size g = 0; g < 6; ++g) {
    const Size grid = 328 + g * 18 + 2;
    turn(grid + 2, 4), turn(grid + 6, 2), turn(grid + 14, 2);
  }
  Size at = kChart3DDocumentFixedSize;
  auto turnBlock = [&](int lengths) {
    turn(at + 2, 2), turn(at + 4, 2), turn(at + 6, 2), turn(at + 8, 4);  // style
    for (Size r = 0; r < 8; r += 2) turn(at + 18 + r, 2);
    at += 26;
    for (int t = 0; t < lengths; ++t) {
      // The length has to be read while it is still big-endian; once turned it would send the walk
      // to the wrong place. A length of zero or less has no bytes after it.
      const SInt32 n = SInt32(platform::ReadBE32(bytes.data() + at));
      turn(at, 4);
      at += 4 + (n > 0 ? n : 0);
    }
  };
  for (int i = 0; i < 3; ++i) turnBlock(1);
  for (int i = 0; i < 3; ++i) turnBlock(2);
  // Ending exactly at the last byte shows that the walk kept in step with the blocks and their
  // texts.
  ASSERT_EQ(at, Size(bytes.size()));
  ASSERT_EQ(
      ReadChart3DDocumentBlock(nullptr, bytes.data(), Size(bytes.size()), true, target, nullptr),
      noErr);
  const std::vector<UInt8> a = Bytes(AsHandle(source));
  const std::vector<UInt8> b = Bytes(AsHandle(target));
  // Compared byte by byte so that a failure names the offset in the record.
  for (Size k = cr::kClassBlock; k < kChartRecord3DBase; ++k)
    ASSERT_EQ(a[size_t(k)], b[size_t(k)]) << "record byte " << k;
  EXPECT_EQ(TextOf(ChartGetHandleField(
                target, cr::kAxisTitles3D + 2 * cr::kAxisTitleSize + cr::kTitleText)),
            std::string("\x05") + "Depth");
  DisposeHandle(block);
  DisposeChartRecord(nullptr, &source);
  DisposeChartRecord(nullptr, &target);
}

// Cut anywhere, or with a length that claims more than is left, the block
// is refused with 17, the chart keeps its bytes and texts and nothing made
// stays behind; a failed allocation answers the Memory Manager's error.
TEST_F(Chart3DDocumentBlockTest, ABlockThatDoesNotHoldWhatItSaysIsRefused) {
  ChartRecordHandle source = Styled();
  ChartRecordHandle target = New3DChart();
  // The target gets a text of its own, so a reader that replaced fields before it had checked the
  // whole block would show up as a lost handle.
  Handle keptTitle = Text("Kept");
  ChartSetHandleField(target, cr::kAxisTitles3D + cr::kTitleText, keptTitle);
  Handle block = nullptr;
  ASSERT_EQ(WriteChart3DDocumentBlock(source, &block), noErr);
  const std::vector<UInt8> good = Bytes(block);
  const std::vector<UInt8> before = Bytes(AsHandle(target));
  // Counted once the charts, the title and the block exist, so a later difference comes from a
  // read.
  const SInt32 handles = platform::sim::LiveHandleCount();
  auto unchanged = [&] {
    EXPECT_EQ(Bytes(AsHandle(target)), before);
    EXPECT_EQ(ChartGetHandleField(target, cr::kAxisTitles3D + cr::kTitleText), keptTitle);
    EXPECT_EQ(platform::sim::LiveHandleCount(), handles);
  };
  for (Size cut = 0; cut < Size(good.size()); ++cut) {
    SCOPED_TRACE(cut);
    ASSERT_EQ(ReadChart3DDocumentBlock(nullptr, good.data(), cut, false, target, nullptr),
              kChartErrBadBlock);
    unchanged();
  }
  // The first label block's format length claims too much, or is below -1.
  const Size firstLength = kChart3DDocumentFixedSize + 26;
  // The first claim is the size of the whole block, more than is left after the length; the second
  // would overflow a signed 32-bit sum when added to a position.
  for (SInt32 claimed : {SInt32(good.size()), SInt32(0x7FFFFFFF), SInt32(-2)}) {
    SCOPED_TRACE(claimed);
    std::vector<UInt8> bad = good;
    platform::WriteBE32(bad.data() + firstLength, UInt32(claimed));
    EXPECT_EQ(
        ReadChart3DDocumentBlock(nullptr, bad.data(), Size(bad.size()), false, target, nullptr),
        kChartErrBadBlock);
    unchanged();
  }
  // A null block is refused although the size given with it is not zero.
  EXPECT_EQ(ReadChart3DDocumentBlock(nullptr, nullptr, 500, false, target, nullptr),
            kChartErrBadBlock);
  // Memory short at the second text.
  platform::sim::FailAllocationAfter(2);
  EXPECT_EQ(
      ReadChart3DDocumentBlock(nullptr, good.data(), Size(good.size()), false, target, nullptr),
      memFullErr);
  // Reset before the checks, so that the forced failure is confined to the one read.
  platform::sim::ResetMemoryHooks();
  unchanged();
  DisposeHandle(block);
  DisposeChartRecord(nullptr, &source);
  DisposeChartRecord(nullptr, &target);
}

}  // namespace
}  // namespace chart::test
