// The handle buffer: growth in 4 KB steps, the sticky error, numbers in both
// orders, templated records through the hook, and markup escaping.
#include "framework/system/HandleBuffer.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "framework/core/FrameworkTestFixture.h"
#include "framework/core/VByteString.h"
#include "framework/core/VUniString.h"
#include "framework/system/HandleUtilities.h"
#include "platform/Memory.h"
#include "platform/Script.h"

namespace {

// Copies everything written, from the first byte and regardless of the read position. The vector
// is independent of the handle, so it survives later growth; the buffer must hold a handle.
std::vector<UInt8> Contents(HandleBuffer& b) {
  const UInt8* p = LockBufferData(&b);
  return std::vector<UInt8>(p, p + b.length);
}

// Starts each test with an empty buffer that neither swaps nor uses the quiet allocators. Tests
// that need other settings dispose it and initialise it again, since initialising does not free
// the old handle.
class HandleBufferTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_EQ(InitHandleBuffer(&buffer_, 0, 1), noErr); }
  void TearDown() override {
    DisposeHandleBuffer(&buffer_);
    // The hooks are shared by the whole program, so a test's own converters would otherwise still
    // be installed for the next test.
    CurrentHandleBufferHooks() = HandleBufferHooks{};
  }
  HandleBuffer buffer_;
};

// Each case makes two puts. A second count of 0 must succeed and change nothing, so the first two
// cases show the effect of a single put, while the third fills the block exactly and then goes one
// byte over.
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
    // The capacity field is only a record of the size; it has to agree with the real size of the
    // handle, or later appends would write outside the block.
    EXPECT_EQ(GetHandleSize(buffer_.data), c.capacity);
  }
}

TEST_F(HandleBufferTest, AReadPastTheEndSticksAndMovesNothing) {
  const UInt8 bytes[] = {1, 2, 3};
  ASSERT_EQ(PutBufferBytes(&buffer_, bytes, 3), noErr);
  // Filled with 9 so that a partial copy would show: asking for 4 bytes where 3 exist must not
  // deliver the first 3.
  UInt8 out[4] = {9, 9, 9, 9};
  EXPECT_EQ(GetBufferBytes(&buffer_, out, 4), kHandleBufferReadPastEnd);
  EXPECT_EQ(buffer_.position, 0);
  EXPECT_EQ(out[0], 9);
  // Even a read that would fit now fails, and so do appends.
  EXPECT_EQ(GetBufferBytes(&buffer_, out, 1), kHandleBufferReadPastEnd);
  EXPECT_EQ(PutBufferChar(&buffer_, 4), kHandleBufferReadPastEnd);
  EXPECT_EQ(buffer_.length, 3);
  // Starts as noErr, so finding the read error in it proves that the call wrote it, while the
  // value answered is 0.
  OSErr err = noErr;
  EXPECT_EQ(GetBufferShort(&buffer_, &err), 0);
  EXPECT_EQ(err, kHandleBufferReadPastEnd);
  // A new initialisation clears it.
  DisposeHandleBuffer(&buffer_);
  ASSERT_EQ(InitHandleBuffer(&buffer_, 0, 1), noErr);
  EXPECT_EQ(PutBufferChar(&buffer_, 4), noErr);
}

// Reading back with the same flag returns the original values in either order, so the round trip
// alone would not catch a wrong byte order. The comparison of the raw bytes does that.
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
  // The hooks are plain function pointers, so the lambdas cannot capture anything and record their
  // calls in a static. It outlives the test, hence the clearing.
  static std::vector<SInt16> calls;
  calls.clear();
  CurrentHandleBufferHooks().swapByTemplate = [](SInt16 n, void* data, SInt32 count) -> OSErr {
    calls.push_back(n);
    std::memset(data, 0xEE, size_t(count));
    return noErr;
  };
  CurrentHandleBufferHooks().swapToFileOrder = [](SInt16 n, void* data, SInt32 count) -> OSErr {
    // The negated number marks the writing hook, so one list shows both which hook ran and in what
    // order: -40 for the put, 40 for the get.
    calls.push_back(SInt16(-n));
    std::memset(data, 0xDD, size_t(count));
    return noErr;
  };
  const UInt8 record[4] = {1, 2, 3, 4};
  ASSERT_EQ(PutBufferSwapped(&buffer_, record, 4, 38), noErr);
  UInt8 out[4];
  ASSERT_EQ(GetBufferSwapped(&buffer_, out, 4, 38), noErr);
  // Both hooks are installed, yet an unswapped buffer must pass the record through without calling
  // either.
  EXPECT_TRUE(calls.empty());
  EXPECT_EQ(out[3], 4);

  SetBufferSwap(&buffer_, 1);
  ASSERT_EQ(PutBufferSwapped(&buffer_, record, 4, 40), noErr);
  EXPECT_EQ(record[0], 1) << "the caller's record stays as it was";
  // The first record takes bytes 0 to 3, so index 4 is the first byte of the second. Only the copy
  // in the buffer was converted, and only from its own start.
  EXPECT_EQ(Contents(buffer_)[4], 0xDD);
  // The first get moved the position to 4, so this one reads the second record. The reading hook
  // then overwrites the 0xDD bytes with 0xEE in the destination.
  ASSERT_EQ(GetBufferSwapped(&buffer_, out, 4, 40), noErr);
  EXPECT_EQ(out[0], 0xEE);
  EXPECT_EQ(calls, (std::vector<SInt16>{-40, 40}));

  // No template reader: a swapping buffer cannot convert, and says so.
  CurrentHandleBufferHooks() = HandleBufferHooks{};
  EXPECT_EQ(PutBufferSwapped(&buffer_, record, 4, 40), paramErr);
  EXPECT_EQ(buffer_.error, paramErr);
}

// The control byte 7 vanishes and the tab becomes a reference, while line feed and carriage return
// pass through. The empty text must succeed and add nothing.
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
  // In a double-byte script the second byte of a character is never taken
  // for markup; in the Roman script the same bytes are two characters.
  for (bool doubleByte : {true, false}) {
    platform::sim::SetDoubleByteScript(doubleByte);
    DisposeHandleBuffer(&buffer_);
    ASSERT_EQ(InitHandleBuffer(&buffer_, 0, 1), noErr);
    // Read as double-byte text this is the pair 82 3C, the pair 81 3E and a lone '<', so only the
    // last byte is escaped. Read as Roman text, both '<' and the '>' are.
    ASSERT_EQ(PutBufferEscapedCString(&buffer_, "\x82<\x81\x3E<"), noErr);
    const std::vector<UInt8> bytes = Contents(buffer_);
    EXPECT_EQ(std::string(bytes.begin(), bytes.end()),
              doubleByte ? "\x82<\x81\x3E&lt;" : "\x82&lt;\x81&gt;&lt;");
  }
  // The script setting is global to the simulation, so it is put back before the remaining checks.
  platform::sim::SetDoubleByteScript(false);
  DisposeHandleBuffer(&buffer_);
  ASSERT_EQ(InitHandleBuffer(&buffer_, 0, 1), noErr);
  ASSERT_EQ(PutBufferCString(&buffer_, ""), noErr);
  EXPECT_EQ(buffer_.length, 0);
  const UInt8 name[] = {3, 'A', 'n', 'n'};
  ASSERT_EQ(PutBufferPString(&buffer_, name), noErr);
  Str255 back;
  ASSERT_EQ(GetBufferPString(&buffer_, back), noErr);
  // Four bytes cover the length byte and the three characters.
  EXPECT_EQ(std::memcmp(back, name, 4), 0);
}

TEST_F(HandleBufferTest, AttachedHandlesStayTheCallersAndDetachHandsOver) {
  Handle h = NewHandle(6);
  std::memcpy(*h, "\x00\x07\x00\x08xy", 6);
  HandleBuffer reader;
  // Starting at 2 skips the bytes 00 07, so the first number read is 00 08. The answer is still
  // the full size of 6.
  EXPECT_EQ(AttachHandleBufferAt(&reader, 0, h, 2), 6);
  OSErr err = noErr;
  EXPECT_EQ(GetBufferShort(&reader, &err), 8);
  // Attaching again resets the position and sets the end at 4. The 'z' therefore lands on the old
  // 'x' at index 4, and as 5 bytes fit in 6 the handle does not grow.
  AttachHandleBufferLength(&reader, 0, h, 4);
  EXPECT_EQ(PutBufferChar(&reader, 'z'), noErr);
  EXPECT_EQ(reader.length, 5);
  EXPECT_EQ((*reader.data)[4], 'z');
  // A HandleBuffer has no destructor, so an attached handle has to be freed by the test itself.
  DisposeHandle(reader.data);

  CBufferTemp temp(0, 1);
  ASSERT_EQ(temp.PutCString("abc"), noErr);
  ASSERT_EQ(temp.PutCString(nullptr), noErr);
  Handle out = temp.DetachHandle();
  ASSERT_NE(out, nullptr);
  // Detaching cuts the 4,096-byte block to the 3 bytes written. Since the object has let go of it,
  // the test must dispose it.
  EXPECT_EQ(GetHandleSize(out), 3);
  EXPECT_EQ(temp.GetLength(), 0);
  DisposeHandle(out);

  Str255 hex;
  ByteToHexPString(0xA7, hex);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(hex + 1), hex[0]), "A7");
  EXPECT_EQ(HexPairToByte('a', '7'), 0xA7);
}

TEST_F(HandleBufferTest, WordBlocksAreTaggedAndSwappedAsAWhole) {
  // Two bytes more than one block, left over for the failing read at the end. The last word, 12
  // 34, differs in both halves, so an unswapped result cannot pass for a swapped one.
  const UInt8 bytes[18] = {0x00, 0x01, 0x00, 0x02, 0x00, 0x03, 0x00, 0x04, 0x00,
                           0x05, 0x00, 0x06, 0x00, 0x07, 0x12, 0x34, 0xAA, 0xBB};
  ASSERT_EQ(PutBufferBytes(&buffer_, bytes, sizeof bytes), noErr);
  for (UInt8 swap : {UInt8(0), UInt8(1)}) {
    // Set back by hand so that both turns read the same 16 bytes, once in each order.
    buffer_.position = 0;
    SetBufferSwap(&buffer_, swap);
    HandleBufferWordBlock block;
    ASSERT_EQ(GetBufferWordBlock(&buffer_, &block), noErr);
    EXPECT_EQ(block.tag, kWordBlockRead);
    EXPECT_EQ(block.words[0], swap ? 0x0100 : 1);
    EXPECT_EQ(block.words[7], swap ? 0x3412 : 0x1234);
    EXPECT_EQ(buffer_.position, 16);
  }
  // Two bytes left: the block stays marked unread.
  HandleBufferWordBlock block;
  // Set to the opposite value first, so that finding it unread proves the failing call changed it.
  block.tag = kWordBlockRead;
  EXPECT_EQ(GetBufferWordBlock(&buffer_, &block), kHandleBufferReadPastEnd);
  EXPECT_EQ(block.tag, kWordBlockUnread);
  EXPECT_EQ(buffer_.position, 16);
}

// Which allocator grows the buffer shows in the low-memory flag the grow zone
// finds: 0 for a quiet buffer, 1 for a plain one.
SInt16 gHandleBufferFlagSeen = -1;
// A plain function has to leave what it saw in a global. Answering 0 says that no memory was
// freed, so the allocation that asked still fails.
SInt32 HandleBufferRecordingGrowZone(Size) {
  gHandleBufferFlagSeen = LowMemoryAlertFlag;
  return 0;
}

TEST_F(HandleBufferTest, AllocationsFollowPlainAllocAndFailuresStick) {
  for (UInt8 plain : {UInt8(0), UInt8(1)}) {
    DisposeHandleBuffer(&buffer_);
    ASSERT_EQ(InitHandleBuffer(&buffer_, 0, plain), noErr);
    const UInt8 head[3] = {1, 2, 3};
    ASSERT_EQ(PutBufferBytes(&buffer_, head, 3), noErr);
    // Neither 0 nor 1, so a grow zone that was never called fails the comparison with plain.
    gHandleBufferFlagSeen = -1;
    SetGrowZone(HandleBufferRecordingGrowZone);
    platform::sim::SetMemoryBudget(platform::sim::LiveBlockBytes() + 64);
    std::vector<UInt8> big(5000, 0x5A);
    // The buffer would have to grow to 16,384 bytes (5,000 + 8,192 + 4,095, rounded down), far
    // more than the 64 bytes the budget leaves.
    EXPECT_EQ(PutBufferBytes(&buffer_, big.data(), SInt32(big.size())), memFullErr);
    platform::sim::ResetMemoryHooks();
    EXPECT_EQ(gHandleBufferFlagSeen, plain) << "plainAlloc " << int(plain);
    EXPECT_EQ(buffer_.length, 3) << "what was written stays";
    // Capacity is updated only after a successful resize, so it still describes the old block.
    EXPECT_EQ(buffer_.capacity, 4096);
    EXPECT_EQ(PutBufferChar(&buffer_, 4), memFullErr) << "and the failure sticks";
  }

  // No first handle: -1, nothing held, and appends answer the memory error.
  DisposeHandleBuffer(&buffer_);
  platform::sim::FailAllocationAfter(1);
  EXPECT_EQ(InitHandleBuffer(&buffer_, 0, 0), -1);
  platform::sim::ResetMemoryHooks();
  EXPECT_EQ(buffer_.data, nullptr);
  EXPECT_EQ(buffer_.capacity, 0);
  // The sticky error holds the memory error and not the -1 that initialising answered, so this is
  // what later puts report.
  EXPECT_EQ(PutBufferChar(&buffer_, 1), memFullErr);
  EXPECT_EQ(buffer_.length, 0);
}

// Room reserved for a file read grows the buffer as an append would, counts
// as written, and keeps what was there; a failed growth gives no room and
// sticks like an append's.
TEST_F(HandleBufferTest, ReservedRoomGrowsAsAnAppendAndFailsAsOne) {
  const UInt8 head[3] = {1, 2, 3};
  ASSERT_EQ(PutBufferBytes(&buffer_, head, 3), noErr);
  UInt8* room = ReserveBufferBytes(&buffer_, 4097);
  ASSERT_NE(room, nullptr);
  // The room begins directly behind the 3 bytes already there, measured in the block as it is
  // after growing.
  EXPECT_EQ(room, LockBufferData(&buffer_) + 3);
  EXPECT_EQ(buffer_.length, 3 + 4097);
  EXPECT_EQ(buffer_.capacity, 16384);  // 4,097 + 8,192 + 4,095 rounded down
  std::memset(room, 0x5A, 4097);
  EXPECT_EQ(Contents(buffer_)[2], 3);
  EXPECT_EQ(Contents(buffer_)[3], 0x5A);
  EXPECT_NE(ReserveBufferBytes(&buffer_, 0), nullptr) << "nothing asked, nothing grows";
  EXPECT_EQ(buffer_.length, 3 + 4097);
  // A negative count is refused without setting the error, so the failure checked below comes from
  // the memory budget alone.
  EXPECT_EQ(ReserveBufferBytes(&buffer_, -1), nullptr);

  platform::sim::SetMemoryBudget(platform::sim::LiveBlockBytes() + 64);
  // Growth would ask for 135,168 bytes: 100,000 + 32,768 + 4,095, rounded down to a multiple of
  // 4,096.
  EXPECT_EQ(ReserveBufferBytes(&buffer_, 100000), nullptr);
  platform::sim::ResetMemoryHooks();
  EXPECT_EQ(buffer_.error, memFullErr);
  EXPECT_EQ(buffer_.length, 3 + 4097) << "what was written stays";
  EXPECT_EQ(ReserveBufferBytes(&buffer_, 1), nullptr) << "and the failure sticks";
}

class HandleBufferStringTest : public FrameworkTest {};

TEST_F(HandleBufferStringTest, FrameworkStringsGoInAsMacRomanRawOrEscaped) {
  VText accented;
  accented.FromCString("a<\x8E", kCharSetMacRoman);  // e acute in Mac Roman
  VText longText;
  for (int i = 0; i < 300; ++i) longText.AppendChar('x', kCharSetMacRoman);
  // The text now has 301 characters, past the 256 at which the conversion moves from its local
  // array to an allocated block. With the '&' last, a result cut short at that limit would show.
  longText.AppendChar('&', kCharSetMacRoman);
  VMacText macText;
  macText.FromCString("\"q\"", kCharSetMacRoman);
  struct Case {
    // Held by its base class, so both kinds of string take the same path through the conversion.
    const VString* text;
    bool raw;
    std::string want;
  } cases[] = {
      {&accented, true, "a<\x8E"},
      {&accented, false, "a&lt;\x8E"},
      {&longText, false, std::string(300, 'x') + "&amp;"},
      {&longText, true, std::string(300, 'x') + "&"},
      {&macText, false, "&quot;q&quot;"},
  };
  for (const Case& c : cases) {
    CBufferTemp temp(0, 1);
    ASSERT_EQ(PutBufferVString(&temp.Buffer(), *c.text, c.raw), noErr);
    const UInt8* p = LockBufferData(&temp.Buffer());
    EXPECT_EQ(std::string(p, p + temp.GetLength()), c.want) << c.raw;
  }
}

}  // namespace
