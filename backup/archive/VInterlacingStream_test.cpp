// The interlacing stream: where blocks land in a group, the groups a stream
// ends with, the other byte order and groups that claim too much.
#include "backup/archive/VInterlacingStream.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "backup/archive/ArchiveTestSupport.h"
#include "platform/Endian.h"

namespace {

using archive::test::MemoryStream;
using Bytes = std::vector<UInt8>;
constexpr size_t kInterlaceBlock = VInterlacingStream::kBlockSize;

Bytes InterlaceWrite(SInt32 factor, const Bytes& data, SInt16 order = VStream::kBigEndian) {
  MemoryStream lower;
  lower.SetByteOrder(order, -3);
  VInterlacingStream s(&lower, factor);
  EXPECT_EQ(s.DoOpenWriting(), 0);
  for (size_t at = 0; at < data.size();) {
    const size_t n = std::min<size_t>(data.size() - at, 3000 + at % 7);
    EXPECT_EQ(s.DoPutData(data.data() + at, SInt32(n)), 0);
    at += n;
  }
  EXPECT_EQ(s.DoCloseWriting(true), 0);
  EXPECT_EQ(lower.closesForWriting, 1);
  return lower.bytes_;
}

SInt32 InterlaceRead(MemoryStream& lower, SInt32 factor, size_t want, Bytes* out) {
  VInterlacingStream s(&lower, factor);
  EXPECT_EQ(s.DoOpenReading(), 0);
  out->assign(want, 0);
  SInt32 st = 0;
  size_t got = 0;
  // Uneven gets, so deliveries cross group boundaries.
  while (got < want && st == 0) {
    SInt32 n = SInt32(std::min<size_t>(want - got, 5000 + got % 11));
    st = s.DoGetData(out->data() + got, &n);
    got += size_t(n);
  }
  out->resize(got);
  EXPECT_EQ(s.DoCloseReading(), 0);
  return st;
}

// Which block (numbered from 1 by its fill byte) lies in each slot.
std::vector<int> SlotContents(const Bytes& group, SInt32 slots) {
  std::vector<int> blockInSlot;
  for (SInt32 slot = 0; slot < slots; ++slot)
    blockInSlot.push_back(group[12 + size_t(slot) * kInterlaceBlock]);
  return blockInSlot;
}

TEST(InterlacingStreamTest, BlocksLandInTheSlotsOfTheirGroup) {
  struct Case {
    SInt32 factor;
    // block (1-based) -> slot, for the blocks the check names
    std::vector<std::pair<int, int>> placed;
  } cases[] = {
      {1, {{1, 0}, {2, 1}, {3, 2}, {4, 3}}},
      {16, {{1, 0}, {2, 16}, {3, 32}, {4, 48}, {5, 15}, {6, 31}, {49, 33}}},
      {64, {{1, 0}, {2, 64}, {3, 128}, {4, 192}, {5, 63}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.factor);
    const SInt32 slots = 3 * c.factor + 1;
    Bytes data(size_t(slots) * kInterlaceBlock);
    for (size_t i = 0; i < data.size(); ++i) data[i] = UInt8(i / kInterlaceBlock + 1);
    const Bytes w = InterlaceWrite(c.factor, data);
    const size_t group = 12 + size_t(slots) * kInterlaceBlock;
    ASSERT_EQ(w.size(), 2 * group);  // the full group and an empty last one
    EXPECT_EQ(platform::ReadBE32(w.data()), UInt32('INTR'));
    EXPECT_EQ(platform::ReadBE32(w.data() + 4), 1u);
    EXPECT_EQ(platform::ReadBE32(w.data() + 8), UInt32(slots) * kInterlaceBlock);
    const std::vector<int> inSlot = SlotContents(w, slots);
    for (auto [block, slot] : c.placed) EXPECT_EQ(inSlot[size_t(slot)], block) << "slot " << slot;
    // A full group fills every slot with one block each.
    EXPECT_EQ(std::set<int>(inSlot.begin(), inSlot.end()).size(), size_t(slots));
    EXPECT_EQ(platform::ReadBE32(w.data() + group + 4), 2u);
    EXPECT_EQ(platform::ReadBE32(w.data() + group + 8), 0u);
  }
}

TEST(InterlacingStreamTest, TheLastGroupIsWrittenWholeWithZeroesAfterTheData) {
  const SInt32 slots = 49;
  const size_t group = 12 + size_t(slots) * kInterlaceBlock;
  // An empty stream: one group of 0 valid bytes and G zero bytes.
  Bytes golden(group, 0);
  platform::WriteBE32(golden.data(), 'INTR');
  platform::WriteBE32(golden.data() + 4, 1);
  EXPECT_EQ(InterlaceWrite(16, {}), golden);
  // 5,000 bytes: blocks 0, 1 and the first 904 bytes of block 2 in slots 0,
  // 16 and 32; everything else zero.
  Bytes data(5000);
  for (size_t i = 0; i < data.size(); ++i) data[i] = UInt8(1 + i % 251);
  platform::WriteBE32(golden.data() + 8, 5000);
  std::copy(data.begin(), data.begin() + kInterlaceBlock, golden.begin() + 12);
  std::copy(data.begin() + kInterlaceBlock, data.begin() + 2 * kInterlaceBlock,
            golden.begin() + 12 + 16 * kInterlaceBlock);
  std::copy(data.begin() + 2 * kInterlaceBlock, data.end(),
            golden.begin() + 12 + 32 * kInterlaceBlock);
  EXPECT_EQ(InterlaceWrite(16, data), golden);
}

TEST(InterlacingStreamTest, RoundTripsAcrossGroups) {
  for (SInt32 factor : {1, 16, 64}) {
    const size_t g = size_t(3 * factor + 1) * kInterlaceBlock;
    for (size_t size : {size_t(0), size_t(1), kInterlaceBlock, g - 1, g, g + 1, 3 * g + 100}) {
      SCOPED_TRACE("F " + std::to_string(factor) + " size " + std::to_string(size));
      Bytes data(size);
      for (size_t i = 0; i < size; ++i) data[i] = UInt8(i * 131 + i / 2048);
      MemoryStream lower(InterlaceWrite(factor, data));
      Bytes back;
      EXPECT_EQ(InterlaceRead(lower, factor, size, &back), 0);
      EXPECT_EQ(back, data);
      // Past the end: the stream has no more groups.
      SInt32 st = InterlaceRead(lower, factor, size + 1, &back);
      EXPECT_EQ(st, 200);
      EXPECT_EQ(back, data);
    }
  }
}

TEST(InterlacingStreamTest, AReversedTagSwitchesTheLowerStream) {
  Bytes data(3 * 49 * kInterlaceBlock / 2);
  for (size_t i = 0; i < data.size(); ++i) data[i] = UInt8(i * 7);
  const Bytes w = InterlaceWrite(16, data, VStream::kLittleEndian);
  EXPECT_EQ(std::string(w.begin(), w.begin() + 4), "RTNI");
  MemoryStream lower(w);  // reads big-endian until it meets the tag
  Bytes back;
  EXPECT_EQ(InterlaceRead(lower, 16, data.size(), &back), 0);
  EXPECT_EQ(back, data);
  EXPECT_EQ(lower.GetLong(), 0);  // at the end; the order is what changed
  EXPECT_EQ(lower.GetStreamByteOrder(), VStream::kLittleEndian);
}

TEST(InterlacingStreamTest, DamagedOrShortGroupsAreRefused) {
  Bytes data(60000);
  for (size_t i = 0; i < data.size(); ++i) data[i] = UInt8(i);
  const Bytes w = InterlaceWrite(16, data);
  const size_t group = 12 + 49 * kInterlaceBlock;
  struct Case {
    const char* name;
    size_t at;
    UInt32 value;  // written big-endian at `at`; or the length kept when cut
    bool cut;
    SInt32 expect;
  } cases[] = {
      {"tag", 0, 'INTx', false, 220},
      {"valid bytes above the group", 8, UInt32(49 * kInterlaceBlock + 1), false, 220},
      {"valid bytes negative", 8, 0x80000000u, false, 220},
      {"cut inside the head", 0, 7, true, 200},
      {"cut inside the slots", 0, UInt32(group - 1), true, 200},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MemoryStream lower(w);
    if (c.cut)
      lower.bytes_.resize(c.value);
    else
      platform::WriteBE32(lower.bytes_.data() + c.at, c.value);
    VInterlacingStream s(&lower, 16);
    ASSERT_EQ(s.DoOpenReading(), 0);
    Bytes out(100);
    SInt32 n = 100;
    EXPECT_EQ(s.DoGetData(out.data(), &n), c.expect);
    EXPECT_EQ(n, 0);
    EXPECT_EQ(s.GetErrorStack().GetCount(), c.expect == 220 ? 1 : 0);
    // Refused on its head alone: nothing of the slots was read.
    if (!c.cut) {
      EXPECT_EQ(lower.pos, 12u);
    }
  }
  {
    SCOPED_TRACE("a lower stream's own failure comes up as it is");
    MemoryStream lower(w);
    lower.getFailure = 208;
    lower.failGetsAt = 5000;
    Bytes back;
    EXPECT_EQ(InterlaceRead(lower, 16, data.size(), &back), 208);
    EXPECT_TRUE(back.empty());
  }
}

TEST(InterlacingStreamTest, FactorsOutsideTheRangeAreRefusedBeforeAllocating) {
  for (SInt32 factor : {0, -3, VInterlacingStream::kMaxFactor + 1, 0x7FFFFFFF}) {
    SCOPED_TRACE(factor);
    MemoryStream lower;
    VInterlacingStream reader(&lower, factor);
    EXPECT_EQ(reader.DoOpenReading(), 220);
    EXPECT_EQ(reader.GetErrorStack().GetCount(), 1);
    VInterlacingStream writer(&lower, factor);
    EXPECT_EQ(writer.DoOpenWriting(), paramErr);
    EXPECT_EQ(lower.opensForReading + lower.opensForWriting, 0);
  }
}

}  // namespace
