#include "server/services/soap/NetBufferPool.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/Memory.h"

namespace server {
namespace {

// The segments as the sender sees them, one string per segment.
std::vector<std::string> NetSegments(Net_BufferPool& pool) {
  std::vector<std::string> segments;
  SInt32 length = 0;
  for (const UInt8* bytes = pool.First(&length); bytes != nullptr; bytes = pool.Next(&length))
    segments.emplace_back(reinterpret_cast<const char*>(bytes), size_t(length));
  return segments;
}

void NetWrite(HandleBuffer* buffer, const std::string& text) {
  ASSERT_NE(buffer, nullptr);
  ASSERT_EQ(PutBufferBytes(buffer, text.data(), SInt32(text.size())), noErr);
}

Ptr NetBlock(const std::string& text) {
  Ptr block = NewPtr(Size(text.size()));
  std::memcpy(block, text.data(), text.size());
  return block;
}

int gNetReleased = 0;
void NetCountingRelease(void* block) {
  ++gNetReleased;
  DisposePtr(static_cast<Ptr>(block));
}

class NetBufferPoolTest : public ::testing::Test {
 protected:
  void SetUp() override { gNetReleased = 0; }
  void TearDown() override { platform::sim::ResetMemoryHooks(); }
};

TEST_F(NetBufferPoolTest, EmptyPoolHasNothingToSend) {
  Net_BufferPool pool;
  SInt32 length = 99;
  EXPECT_EQ(pool.GetTotalLength(), 0);
  EXPECT_EQ(pool.First(&length), nullptr);
  EXPECT_EQ(length, 0);
  EXPECT_EQ(pool.Next(&length), nullptr);
  EXPECT_EQ(pool.GetFirstBuffer(), nullptr);
  EXPECT_EQ(pool.ConvertToUtf8(), noErr);
}

// A writer's whole sequence: text, a ready-made block, more text; only the
// text marked for conversion changes, and segments stay apart and in order.
TEST_F(NetBufferPoolTest, ConvertsMarkedTextOnceAndKeepsSegmentsApart) {
  Net_BufferPool pool;
  HandleBuffer* head = pool.AddBuffer(1);
  NetWrite(head, "caf\x8E");  // "café" in Mac Roman: 4 bytes
  EXPECT_EQ(pool.GetFirstBuffer(), head);
  pool.AddExternal(NetBlock("QUJD\x8E"), 5, 0, 0, &NetCountingRelease);
  NetWrite(pool.AddBuffer(0), "<x>\xC3\xA9</x>");  // already UTF-8
  NetWrite(pool.AddBuffer(1), "\xA5");             // a bullet: three bytes in UTF-8
  EXPECT_EQ(pool.GetTotalLength(), 4 + 5 + 9 + 1);

  EXPECT_EQ(pool.ConvertToUtf8(), noErr);
  EXPECT_EQ(pool.GetTotalLength(), 5 + 5 + 9 + 3);
  EXPECT_EQ(NetSegments(pool), (std::vector<std::string>{"caf\xC3\xA9", "QUJD\x8E",
                                                         "<x>\xC3\xA9</x>", "\xE2\x80\xA2"}));
  // A second conversion finds nothing left to convert.
  EXPECT_EQ(pool.ConvertToUtf8(), noErr);
  EXPECT_EQ(pool.GetTotalLength(), 22);
  EXPECT_EQ(gNetReleased, 0);
}

TEST_F(NetBufferPoolTest, OutsideBlocksAreReleasedUnlessBorrowed) {
  Ptr borrowed = NetBlock("kept");
  {
    Net_BufferPool pool;
    pool.AddExternal(borrowed, 4, 0, 1, &NetCountingRelease);
    pool.AddExternal(NetBlock("owned"), 5, 0, 0, &NetCountingRelease);
    pool.AddExternal(NetBlock("plain"), 5, 0, 0, nullptr);  // freed as a plain block
    // A converted outside block goes at conversion, through its routine.
    pool.AddExternal(NetBlock("conv\x8E"), 5, 1, 0, &NetCountingRelease);
    EXPECT_EQ(pool.ConvertToUtf8(), noErr);
    EXPECT_EQ(gNetReleased, 1);
    EXPECT_EQ(NetSegments(pool),
              (std::vector<std::string>{"kept", "owned", "plain", "conv\xC3\xA9"}));
  }
  EXPECT_EQ(gNetReleased, 2);
  EXPECT_EQ(std::memcmp(borrowed, "kept", 4), 0);  // survives the pool
  DisposePtr(borrowed);
}

TEST_F(NetBufferPoolTest, MemoryFailuresLoseNothingAndLeakNothing) {
  Net_BufferPool pool;
  NetWrite(pool.AddBuffer(1), "\x8E");

  // No segment record: the block given to the pool is released at once.
  Ptr lost = NetBlock("lost");
  platform::sim::FailAllocationAfter(1);
  pool.AddExternal(lost, 4, 0, 0, &NetCountingRelease);
  EXPECT_EQ(gNetReleased, 1);

  // No record for a new buffer: the writer goes on in the current one.
  HandleBuffer* current = pool.GetFirstBuffer();
  platform::sim::FailAllocationAfter(1);
  EXPECT_EQ(pool.AddBuffer(1), current);

  // No room for the UTF-8 bytes: the segment stays as written, marked.
  platform::sim::FailAllocationAfter(1);
  EXPECT_EQ(pool.ConvertToUtf8(), memFullErr);
  EXPECT_EQ(NetSegments(pool), std::vector<std::string>{"\x8E"});
  platform::sim::ResetMemoryHooks();
  EXPECT_EQ(pool.ConvertToUtf8(), noErr);
  EXPECT_EQ(NetSegments(pool), std::vector<std::string>{"\xC3\xA9"});
}

}  // namespace
}  // namespace server
