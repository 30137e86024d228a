// The row colours of list boxes and columns: fresh values, the row they
// paint, their stream form and their chunk.
#include "forms/listbox/VGridColor.h"

#include <gtest/gtest.h>

#include <vector>

#include "forms/listbox/GridTestSupport.h"
#include "framework/core/FrameworkTestFixture.h"

namespace {

class GridColorTest : public FrameworkTest {};

TEST_F(GridColorTest, RowsAlternateFromTheOddColour) {
  VGridColor colors;
  SInt32 even = 0, odd = 0;
  colors.GetColors(&even, &odd);
  EXPECT_EQ(even, kGridColorUnset);
  EXPECT_EQ(odd, kGridColorUnset);
  colors.SetColors(0x00EEEEEE, 0x00FF0000);
  // Rows count from 1: the first row takes the odd colour.
  EXPECT_EQ(colors.GetRowColor(1), 0x00FF0000);
  EXPECT_EQ(colors.GetRowColor(2), 0x00EEEEEE);
  EXPECT_EQ(colors.GetRowColor(3), 0x00FF0000);
}

// Written and read back, even colour first; a stream that ends early
// reports its error and keeps the colours it did not reach.
TEST_F(GridColorTest, StreamAndChunkRoundTrip) {
  VGridColor colors;
  colors.SetColors(0x00123456, -1);
  const std::vector<UInt8> bytes = forms::test::StreamBytes(colors);
  EXPECT_EQ(bytes, (std::vector<UInt8>{0x00, 0x12, 0x34, 0x56, 0xFF, 0xFF, 0xFF, 0xFF}));
  VGridColor read;
  EXPECT_EQ(forms::test::ReadStreamBytes(read, bytes, bytes.size()), 0);
  EXPECT_EQ(read.GetEvenRowColor(), 0x00123456);
  EXPECT_EQ(read.GetOddRowColor(), -1);
  VGridColor early;
  EXPECT_NE(forms::test::ReadStreamBytes(early, bytes, 6), 0);
  EXPECT_EQ(early.GetEvenRowColor(), 0x00123456);
  EXPECT_EQ(early.GetOddRowColor(), kGridColorUnset);

  const std::vector<UInt8> file =
      forms::test::ChunkFileBytes([&](forms::IFFGroupContext* c) { return colors.WriteChunk(c); });
  VGridColor chunk;
  const forms::test::ChunkRead r = forms::test::ReadFirstChunk(
      file, [&](forms::IFFGroupContext* c) { return chunk.ReadChunk(c); });
  EXPECT_EQ(r.id, SInt32(MakeOSType("GCLR")));
  EXPECT_EQ(r.result, 0);
  EXPECT_EQ(chunk.GetEvenRowColor(), 0x00123456);
  EXPECT_EQ(chunk.GetOddRowColor(), -1);
}

}  // namespace
