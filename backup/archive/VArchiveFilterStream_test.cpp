#include "backup/archive/VArchiveFilterStream.h"

#include <gtest/gtest.h>

#include "framework/core/FrameworkTestFixture.h"
#include "framework/system/VHandleStream.h"

namespace {

class VArchiveFilterStreamTest : public FrameworkTest {};

// A reader of either order that meets a tag reversed and switches reads the
// fields after it as they were written, whatever order they were written in.
TEST_F(VArchiveFilterStreamTest, AReversedTagSwitchesTheReaderToTheWritersOrder) {
  const SInt16 orders[] = {VStream::kBigEndian, VStream::kLittleEndian};
  for (SInt16 writerOrder : orders) {
    for (SInt16 readerOrder : orders) {
      SCOPED_TRACE(testing::Message() << "writer " << writerOrder << ", reader " << readerOrder);
      Handle block = nullptr;
      {
        VHandleStream writer(&block);
        writer.SetByteOrder(writerOrder, -3);
        ASSERT_EQ(writer.DoOpenWriting(), 0);
        writer.PutLong('INTR');
        writer.PutLong(0x01020304);
        ASSERT_EQ(writer.DoCloseWriting(true), 0);
      }
      VHandleStream reader(&block);
      reader.SetByteOrder(readerOrder, -3);
      ASSERT_EQ(reader.DoOpenReading(), 0);
      const SInt32 match = VArchiveFilterStream::MatchTag(UInt32(reader.GetLong()), 'INTR');
      EXPECT_EQ(match, writerOrder == readerOrder ? 1 : -1);
      if (match < 0) VArchiveFilterStream::SwitchToSwapped(&reader);
      EXPECT_EQ(reader.GetLong(), 0x01020304);
      EXPECT_EQ(reader.DoCloseReading(), 0);
      DisposeHandle(block);
    }
  }
  EXPECT_EQ(VArchiveFilterStream::MatchTag('INTX', 'INTR'), 0);
}

}  // namespace
