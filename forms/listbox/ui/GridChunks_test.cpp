/*
 * Writes a grid format, a header and a column each as the bytes of a chunk file, reads each back
 * into a new object and compares the chunk id, the read result and the settings. The three files
 * then become the input of a damage loop, which feeds altered copies of them to all three readers.
 * The loop therefore depends on the round trips before it having produced their bytes.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "forms/layout/IFFFile.h"
#include "forms/listbox/GridTestSupport.h"
#include "forms/listbox/ui/GridViewTestFixture.h"
#include "forms/listbox/ui/VGridHeader.h"
#include "platform/DamagedInputs.h"

namespace listbox::test {
namespace {

using forms::test::ChunkFileBytes;
using forms::test::ReadFirstChunk;

class GridChunksTest : public GridViewTest {};

TEST_F(GridChunksTest, ColumnsHeadersAndFormatsRoundTripThroughTheirChunks) {
  VGridFormat format;
  format.SetTextFormat(VStr<80>("&@"));
  format.SetPictureFormat(4);
  format.SetBooleanDisplay(2);
  format.SetCheckBoxTitle(VStr<80>("Paid"));
  const std::vector<UInt8> formatFile =
      ChunkFileBytes([&](forms::IFFGroupContext* c) { return format.WriteChunk(c); });
  VGridFormat formatRead;
  const auto formatChunk = ReadFirstChunk(
      formatFile, [&](forms::IFFGroupContext* c) { return formatRead.ReadChunk(c); });
  EXPECT_EQ(formatChunk.id, SInt32(MakeOSType("GFOR")));
  EXPECT_EQ(formatChunk.result, 0);
  // Comparing the streams of both objects covers everything the format writes, so its settings
  // need no getter checks of their own.
  EXPECT_EQ(StreamBytes(formatRead), StreamBytes(format));

  VGridHeader header(nullptr, nullptr);
  header.SetHeaderName(VStr<63>("H1"));
  header.SetVariableName(VStr<63>("vSort"));
  Str255 name;
  VStr<31>("vSort").ToPString(name, 31, kCharSetMacRoman);
  // The variable goes in twice, above as a VStr and here as a Pascal string with scope 2. Of the
  // two, only the scope is checked after the read.
  header.SetVariableRef(name, 2);
  header.SetTitle(VStr<63>("Title"));
  header.SetPicture(kGridHeaderPictureResource, VStr<63>("300"), 1, kGridHeaderPictureRight);
  header.SetTip(4, 5, 6);
  const std::vector<UInt8> headerFile =
      ChunkFileBytes([&](forms::IFFGroupContext* c) { return header.WriteChunk(c); });
  VGridHeader headerRead(nullptr, nullptr);
  const auto headerChunk = ReadFirstChunk(
      headerFile, [&](forms::IFFGroupContext* c) { return headerRead.ReadChunk(c); });
  EXPECT_EQ(headerChunk.id, SInt32(MakeOSType("GHDR")));
  EXPECT_EQ(headerChunk.result, 0);
  // Only ReadChunk has touched headerRead, so it is the read that marks the picture as changed.
  EXPECT_TRUE(headerRead.IsPictureChanged());
  EXPECT_EQ(headerRead.GetVariableScope(), 2);
  EXPECT_EQ(headerRead.GetPictureKind(), kGridHeaderPictureResource);
  EXPECT_EQ(headerRead.GetPicturePosition(), kGridHeaderPictureRight);
  EXPECT_EQ(headerRead.GetTipItem(), 6);
  VStr<63> title;
  headerRead.GetTitle(title);
  EXPECT_EQ(title.CompareStrings(VStr<63>("Title"), true), 0);

  VGridColumn column;
  column.SetName(VStr<63>("C1"));
  column.SetWidthLimits(10, 200);
  column.SetEnterable(false);
  column.SetEntryFilter(VStr<255>("&9"));
  column.SetRequiredList(7);
  column.SetEventMask(0x11, 0x22);
  column.SetMethodId(12);
  column.SetNumberDisplay(2);
  // The width written is the one the caller gives (a stretched column's
  // former width).
  const std::vector<UInt8> columnFile =
      ChunkFileBytes([&](forms::IFFGroupContext* c) { return column.WriteChunk(c, 64); });
  VGridColumn columnRead;
  const auto columnChunk = ReadFirstChunk(
      columnFile, [&](forms::IFFGroupContext* c) { return columnRead.ReadChunk(c); });
  EXPECT_EQ(columnChunk.id, SInt32(MakeOSType("GCLM")));
  EXPECT_EQ(columnChunk.result, 0);
  // No setter gave the column a width of 64. The number comes from WriteChunk's second argument
  // and lies within the limits 10 to 200.
  EXPECT_EQ(columnRead.GetWidth(), 64);
  EXPECT_EQ(columnRead.GetMaximumWidth(), 200);
  EXPECT_FALSE(columnRead.IsEnterable());
  EXPECT_EQ(columnRead.GetRequiredList(), 7);
  EXPECT_EQ(columnRead.GetEventMaskWord(1), 0x22u);
  EXPECT_EQ(columnRead.GetMethodId(), 12);
  EXPECT_EQ(columnRead.GetNumberDisplay(), 2);

  // Damaged files: every read stays inside the chunk and the objects stay
  // whole.
  for (const auto* file : {&formatFile, &headerFile, &columnFile}) {
    platform::damage::InputDamager damager(*file, {{4, 4}, {16, 4}}, 144);
    for (UInt32 n = 0; n < 200; ++n) {
      std::string what;
      const std::vector<UInt8> bytes = damager.Make(n, &what);
      // New objects for each variant keep one damaged read from affecting the next. Every reader
      // gets every file, so it also meets chunks of the other two kinds. The results are dropped
      // because refusing damaged input is allowed.
      VGridFormat f;
      VGridHeader h(nullptr, nullptr);
      VGridColumn c;
      (void)ReadFirstChunk(bytes, [&](forms::IFFGroupContext* g) { return f.ReadChunk(g); });
      (void)ReadFirstChunk(bytes, [&](forms::IFFGroupContext* g) { return h.ReadChunk(g); });
      (void)ReadFirstChunk(bytes, [&](forms::IFFGroupContext* g) { return c.ReadChunk(g); });
      (void)StreamBytes(c);
      // Stops at the first variant that leaves the test failed and adds the damager's description,
      // since a failed expectation inside StreamBytes does not say which variant caused it.
      if (HasFailure()) {
        ADD_FAILURE() << what;
        return;
      }
    }
  }
}

}  // namespace
}  // namespace listbox::test
