// The handle buffer: growth in 4 KB steps, the sticky error, numbers in both
// orders, templated records through the hook, and markup escaping.
#include "framework/system/HandleBuffer.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/Memory.h"

namespace {

std::vector<UInt8> Contents(HandleBuffer& b) {
  const UInt8* p = LockBufferData(&b);
  return std::vector<UInt8>(p, p + b.length);
}

class HandleBufferTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_EQ(InitHandleBuffer(&buffer_, 0, 1), noErr); }
  void TearDown() override {
    DisposeHandleBuffer(&buffer_);
    CurrentHandleBufferHooks() = HandleBufferHooks{};
  }
  HandleBuffer buffer_;
};

TEST_F(HandleBufferTest, GrowsToTheNextMultipleOfFourKilobytesAfterDoubling) {
  struct Case {
    SInt32 first, second, capacity;
  } cases[] = {
      {1, 0, 4096},      // fits the first block
      {4097, 0, 16384},  // 4,097 + 8,192 + 4,095 rounded down
      {4096, 1, 12288},  // 1 + 8,192 + 4,095 rounded down
  };
  for (const Case& c : cases) {
    DisposeHandleBuffer(&buffer_);
    ASSERT_EQ(InitHandleBuffer(&buffer_, 0, 1), noErr);
    std::vector<UInt8> bytes(size_t(c.first + c.second), 0x5A);
    ASSERT_EQ(PutBufferBytes(&buffer_, bytes.data(), c.first), noErr);
    ASSERT_EQ(PutBufferBytes(&buffer_, bytes.data(), c.second), noErr);
    EXPECT_EQ(buffer_.capacity, c.capacity) << c.first << "+" << c.second;
    EXPECT_EQ(buffer_.length, c.first + c.second);
    EXPECT_EQ(GetHandleSize(buffer_.data), c.capacity);
  }
}

TEST_F(HandleBufferTest, AReadPastTheEndSticksAndMovesNothing) {
  const UInt8 bytes[] = {1, 2, 3};
  ASSERT_EQ(PutBufferBytes(&buffer_, bytes, 3), noErr);
  UInt8 out[4] = {9, 9, 9, 9};
  EXPECT_EQ(GetBufferBytes(&buffer_, out, 4), kHandleBufferReadPastEnd);
  EXPECT_EQ(buffer_.position, 0);
  EXPECT_EQ(out[0], 9);
  // Even a read that would fit now fails, and so do appends.
  EXPECT_EQ(GetBufferBytes(&buffer_, out, 1), kHandleBufferReadPastEnd);
  EXPECT_EQ(PutBufferChar(&buffer_, 4), kHandleBufferReadPastEnd);
  EXPECT_EQ(buffer_.length, 3);
  OSErr err = noErr;
  EXPECT_EQ(GetBufferShort(&buffer_, &err), 0);
  EXPECT_EQ(err, kHandleBufferReadPastEnd);
  // A new initialisation clears it.
  DisposeHandleBuffer(&buffer_);
  ASSERT_EQ(InitHandleBuffer(&buffer_, 0, 1), noErr);
  EXPECT_EQ(PutBufferChar(&buffer_, 4), noErr);
}

TEST_F(HandleBufferTest, NumbersAreBigEndianAndReversedWhenSwapping) {
  for (UInt8 swap : {UInt8(0), UInt8(1)}) {
    DisposeHandleBuffer(&buffer_);
    ASSERT_EQ(InitHandleBuffer(&buffer_, swap, 1), noErr);
    ASSERT_EQ(PutBufferShort(&buffer_, SInt16(0x1234)), noErr);
    ASSERT_EQ(PutBufferLong(&buffer_, SInt32(0x89ABCDEF)), noErr);
    const std::vector<UInt8> big = {0x12, 0x34, 0x89, 0xAB, 0xCD, 0xEF};
    const std::vector<UInt8> little = {0x34, 0x12, 0xEF, 0xCD, 0xAB, 0x89};
    EXPECT_EQ(Contents(buffer_), swap ? little : big);
    OSErr err = noErr;
    EXPECT_EQ(GetBufferShort(&buffer_, &err), SInt16(0x1234));
    EXPECT_EQ(GetBufferLong(&buffer_, &err), SInt32(0x89ABCDEF));
    EXPECT_EQ(err, noErr);
  }
}

TEST_F(HandleBufferTest, TemplatedRecordsGoThroughTheHookOnlyWhenSwapping) {
  static std::vector<SInt16> calls;
  calls.clear();
  CurrentHandleBufferHooks().swapByTemplate = [](SInt16 n, void* data, SInt32 count) -> OSErr {
    calls.push_back(n);
    std::memset(data, 0xEE, size_t(count));
    return noErr;
  };
  CurrentHandleBufferHooks().swapToFileOrder = [](SInt16 n, void* data, SInt32 count) -> OSErr {
    calls.push_back(SInt16(-n));
    std::memset(data, 0xDD, size_t(count));
    return noErr;
  };
  const UInt8 record[4] = {1, 2, 3, 4};
  ASSERT_EQ(PutBufferSwapped(&buffer_, record, 4, 38), noErr);
  UInt8 out[4];
  ASSERT_EQ(GetBufferSwapped(&buffer_, out, 4, 38), noErr);
  EXPECT_TRUE(calls.empty());
  EXPECT_EQ(out[3], 4);

  SetBufferSwap(&buffer_, 1);
  ASSERT_EQ(PutBufferSwapped(&buffer_, record, 4, 40), noErr);
  EXPECT_EQ(record[0], 1) << "the caller's record stays as it was";
  EXPECT_EQ(Contents(buffer_)[4], 0xDD);
  ASSERT_EQ(GetBufferSwapped(&buffer_, out, 4, 40), noErr);
  EXPECT_EQ(out[0], 0xEE);
  EXPECT_EQ(calls, (std::vector<SInt16>{-40, 40}));

  // No template reader: a swapping buffer cannot convert, and says so.
  CurrentHandleBufferHooks() = HandleBufferHooks{};
  EXPECT_EQ(PutBufferSwapped(&buffer_, record, 4, 40), paramErr);
  EXPECT_EQ(buffer_.error, paramErr);
}

TEST_F(HandleBufferTest, TextsAndEscaping) {
  struct Case {
    std::string in, out;
  } cases[] = {
      {"a<b&c", "a&lt;b&amp;c"},
      {"\"q\" 'a' >", "&quot;q&quot; &apos;a&apos; &gt;"},
      {"t\tb\x07l\nr\r", "t&#009;bl\nr\r"},
      {"", ""},
  };
  for (const Case& c : cases) {
    DisposeHandleBuffer(&buffer_);
    ASSERT_EQ(InitHandleBuffer(&buffer_, 0, 1), noErr);
    ASSERT_EQ(PutBufferEscapedCString(&buffer_, c.in.c_str()), noErr);
    const std::vector<UInt8> bytes = Contents(buffer_);
    EXPECT_EQ(std::string(bytes.begin(), bytes.end()), c.out);
  }
  DisposeHandleBuffer(&buffer_);
  ASSERT_EQ(InitHandleBuffer(&buffer_, 0, 1), noErr);
  ASSERT_EQ(PutBufferCString(&buffer_, ""), noErr);
  EXPECT_EQ(buffer_.length, 0);
  const UInt8 name[] = {3, 'A', 'n', 'n'};
  ASSERT_EQ(PutBufferPString(&buffer_, name), noErr);
  Str255 back;
  ASSERT_EQ(GetBufferPString(&buffer_, back), noErr);
  EXPECT_EQ(std::memcmp(back, name, 4), 0);
}

TEST_F(HandleBufferTest, AttachedHandlesStayTheCallersAndDetachHandsOver) {
  Handle h = NewHandle(6);
  std::memcpy(*h, "\x00\x07\x00\x08xy", 6);
  HandleBuffer reader;
  EXPECT_EQ(AttachHandleBufferAt(&reader, 0, h, 2), 6);
  OSErr err = noErr;
  EXPECT_EQ(GetBufferShort(&reader, &err), 8);
  AttachHandleBufferLength(&reader, 0, h, 4);
  EXPECT_EQ(PutBufferChar(&reader, 'z'), noErr);
  EXPECT_EQ(reader.length, 5);
  EXPECT_EQ((*reader.data)[4], 'z');
  DisposeHandle(reader.data);

  CBufferTemp temp(0, 1);
  ASSERT_EQ(temp.PutCString("abc"), noErr);
  ASSERT_EQ(temp.PutCString(nullptr), noErr);
  Handle out = temp.DetachHandle();
  ASSERT_NE(out, nullptr);
  EXPECT_EQ(GetHandleSize(out), 3);
  EXPECT_EQ(temp.GetLength(), 0);
  DisposeHandle(out);

  Str255 hex;
  ByteToHexPString(0xA7, hex);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(hex + 1), hex[0]), "A7");
  EXPECT_EQ(HexPairToByte('a', '7'), 0xA7);
}

}  // namespace
