/*
 * Checks the routine table, the segment ids, and the loading, relocating and purging of segments
 * against a small module with two routines. Most tests install a fixture, load the module through
 * a host call and then compare table entries, use counts and raw segment bytes. The host state is
 * shared by the whole program, so it is unloaded and reset before another fixture is installed and
 * after each fixture-based test. The last test needs no host and works on plain byte buffers.
 */
#include "language/module/CompiledSegments.h"

#include <gtest/gtest.h>

#include <cstring>

#include "language/module/CompiledCodeHost.h"
#include "language/module/CompiledModuleFixture.h"
#include "language/module/CompiledModuleLayout.h"
#include "platform/Endian.h"
#include "platform/Memory.h"

namespace language::module {
namespace {

using testing::CallCompiledHost;
using testing::CompiledModuleFixture;
using testing::ModuleBytes;

// Routine table entries of the fixture's two module routines.
constexpr UInt32 kSegmentTestFirst = kHostRoutineSlots;       // position 1: 'MPPC' 12
constexpr UInt32 kSegmentTestSecond = kHostRoutineSlots + 1;  // position 2: 'MPPC' 11

class CompiledSegmentsTest : public ::testing::Test {
 protected:
  // The resources have to be installed before the host call that loads the module from them.
  void Load() {
    module.Install();
    CallCompiledHost(kLoadModule);
    ASSERT_EQ(CompiledResultCode(), 0);
  }
  void TearDown() override {
    CallCompiledHost(kUnloadModule);
    ResetCompiledHost();
  }
  // Returns a copy, so bytes taken before a load can be compared after the segment has been
  // changed in place.
  ModuleBytes Bytes(SInt16 id) {
    Handle h = module.ResourceHandle('MPPC', id);
    return ModuleBytes(reinterpret_cast<UInt8*>(*h),
                       reinterpret_cast<UInt8*>(*h) + GetHandleSize(h));
  }
  // The host call takes its argument in the name pointer. Going through SInt32 sign-extends a
  // value with the top bit set to the width of a pointer.
  void Purge(UInt32 argument) {
    CompiledNameArg() = reinterpret_cast<void*>(std::intptr_t(SInt32(argument)));
    CallCompiledHost(kPurgeSegments);
  }

  CompiledModuleFixture module;
};

TEST_F(CompiledSegmentsTest, TheTableStartsWithHostRoutinesAndStubs) {
  Load();
  for (UInt32 k : {0u, 20u, kHostRoutineSlots - 1}) {
    EXPECT_EQ(CompiledUseCount(k), 1) << k;
    EXPECT_EQ(CompiledRoutineEntry(k), 0u) << k;
  }
  for (UInt32 k : {kSegmentTestFirst, kSegmentTestSecond}) {
    EXPECT_EQ(CompiledUseCount(k), 0) << k;
    EXPECT_EQ(CompiledRoutineEntry(k), kCompiledSegmentStub) << k;
  }
  // An entry past the table reads as 0 and not as the stub, so the two cases can be told apart.
  EXPECT_EQ(CompiledRoutineEntry(kSegmentTestSecond + 1), 0u) << "past the table";
}

TEST_F(CompiledSegmentsTest, SegmentIdsAndMethodPositions) {
  Load();
  struct Case {
    SInt16 method;
    UInt32 position;
  };
  // 'CRCM' 0 lists 12 then 11; a number it does not hold is its own position.
  for (const Case& c : {Case{12, 1}, Case{11, 2}, Case{3, 3}, Case{1, 1}})
    EXPECT_EQ(CompiledMethodPosition(c.method), c.position) << c.method;
  EXPECT_EQ(CompiledSegmentId(1), 12);
  EXPECT_EQ(CompiledSegmentId(2), 11);
  EXPECT_EQ(CompiledSegmentId(3), 3) << "past the order table";

  // The first module must be gone before the second fixture, which lacks the order table, is
  // installed in the same host.
  CallCompiledHost(kUnloadModule);
  ResetCompiledHost();
  CompiledModuleFixture plain;
  plain.Remove('CRCM', 0);
  plain.Install();
  CallCompiledHost(kLoadModule);
  // Without an order table the number is its own position, where the first module gave 1 for the
  // same method.
  EXPECT_EQ(CompiledMethodPosition(12), 12u);
  EXPECT_EQ(CompiledSegmentId(2), 2);
}

TEST_F(CompiledSegmentsTest, LoadingRelocatesAndLocksAndPurgingRestoresTheStoredBytes) {
  Load();
  // Both copies must be taken before loading, since relocation overwrites the resource's own
  // block.
  const ModuleBytes stored12 = Bytes(12);
  const ModuleBytes stored11 = Bytes(11);
  Handle segment = LoadCompiledSegment(kSegmentTestFirst);
  ASSERT_EQ(segment, module.ResourceHandle('MPPC', 12));
  const UInt32 address = CompiledRoutineEntry(kSegmentTestFirst);
  ASSERT_NE(address, kCompiledSegmentStub);
  EXPECT_EQ(CompiledHost().map.BlockStartingAt(address), segment)
      << "the entry is the segment's model address";
  const auto* bytes = reinterpret_cast<const UInt8*>(*segment);
  auto pair = [bytes](UInt32 at) {
    return (UInt32(platform::ReadBE16(bytes + at + 2)) << 16) | platform::ReadBE16(bytes + at + 6);
  };
  // At offset 0 the shift is the address less 4, so a segment at 0x1000 would hold 0x00011004
  // here.
  EXPECT_EQ(pair(0), 0x00010008u + address - 4);
  // The stored low half 0xFFF0 is close to its limit, so adding the shift can carry into the high
  // half; handling the halves apart would lose that carry.
  EXPECT_EQ(pair(16), 0x0000FFF0u + address + 16 - 4);
  // The high half is the relocated marker, and the low half still counts the two offsets.
  EXPECT_EQ(platform::ReadBE32(bytes + stored12.size() - 4), 0xFEFD0002u);
  EXPECT_TRUE(IsHandleLocked(segment));
  EXPECT_EQ(CompiledUseCount(kSegmentTestFirst), 0) << "the count rises only while loading";

  Handle plain = LoadCompiledSegment(kSegmentTestSecond);
  ASSERT_NE(plain, nullptr);
  EXPECT_EQ(platform::ReadBE32(reinterpret_cast<UInt8*>(*plain) + stored11.size() - 4), 0xFEFD0000u)
      << "no relocations: marked relocated with count 0";
  EXPECT_TRUE(IsHandleLocked(plain));
  // The mapping is found again, the marker stops a second relocation, and the entry no longer
  // holds the stub, so each step of the load leaves things as they are.
  EXPECT_EQ(LoadCompiledSegment(kSegmentTestFirst), segment) << "a second load changes nothing";
  EXPECT_EQ(CompiledRoutineEntry(kSegmentTestFirst), address);

  Purge(0);
  EXPECT_EQ(Bytes(12), stored12);
  EXPECT_EQ(Bytes(11), stored11);
  EXPECT_FALSE(IsHandleLocked(segment));
  EXPECT_EQ(CompiledRoutineEntry(kSegmentTestFirst), kCompiledSegmentStub);
  EXPECT_EQ(CompiledRoutineEntry(kSegmentTestSecond), kCompiledSegmentStub);
  EXPECT_EQ(module.purged.size(), 2u);
  // With the mapping gone, the next load has to map the segment afresh.
  EXPECT_EQ(CompiledHost().map.BaseOf(segment), 0u);

  // Loaded again, at a new address, it is relocated for that one.
  ASSERT_EQ(LoadCompiledSegment(kSegmentTestFirst), segment);
  const UInt32 again = CompiledRoutineEntry(kSegmentTestFirst);
  // The new address has to differ, or values left over from the first relocation would pass the
  // check that follows.
  EXPECT_NE(again, address);
  EXPECT_EQ(pair(0), 0x00010008u + again - 4);
}

TEST_F(CompiledSegmentsTest, PartialPurgeKeepsTheLeadingRoutinesAndBusyOnesStay) {
  Load();
  ASSERT_NE(LoadCompiledSegment(kSegmentTestFirst), nullptr);
  ASSERT_NE(LoadCompiledSegment(kSegmentTestSecond), nullptr);
  const UInt32 first = CompiledRoutineEntry(kSegmentTestFirst);
  // One kept routine moves the start of the purge from position 1 to position 2, so only the
  // second segment is returned.
  Purge(kPartialPurge);
  EXPECT_EQ(CompiledRoutineEntry(kSegmentTestFirst), first) << "header+8 = 1 routine kept";
  EXPECT_EQ(CompiledRoutineEntry(kSegmentTestSecond), kCompiledSegmentStub);

  // A segment whose use count is not 0 is never purged.
  UInt8* counts = CompiledHost().map.Resolve(CompiledHeaderWord(kUseCountsAddress),
                                             2 * (kSegmentTestFirst + 1));
  // Writing the count by hand stands for a load in progress. The full purge must then skip the
  // segment, and must take it once the count is back at 0.
  platform::WriteBE16(counts + 2 * kSegmentTestFirst, 1);
  Purge(0);
  EXPECT_EQ(CompiledRoutineEntry(kSegmentTestFirst), first);
  platform::WriteBE16(counts + 2 * kSegmentTestFirst, 0);
  Purge(0);
  EXPECT_EQ(CompiledRoutineEntry(kSegmentTestFirst), kCompiledSegmentStub);
}

TEST_F(CompiledSegmentsTest, MissingOrDamagedSegmentsLoadNothing) {
  struct Case {
    const char* what;
    ModuleBytes bytes;  // empty: the resource is missing
  };
  ModuleBytes tooManyOffsets = testing::SegmentBytes(ModuleBytes(8, 0), {});
  // Nine offsets and the marker word would need 4 * 9 + 4 = 40 bytes, more than this segment has.
  platform::WriteBE32(tooManyOffsets.data() + tooManyOffsets.size() - 4, 0xFDFE0009);
  // An offset of 12 needs code up to byte 20, but there are only 16 bytes. 0xFFFFFFFC plus 8 would
  // wrap to 4 in 32 bits and seem to fit, so that case holds only if the check is done in 64 bits.
  const Case cases[] = {
      {"missing", {}},
      {"more offsets than bytes", tooManyOffsets},
      {"offset past the code", testing::SegmentBytes(ModuleBytes(16, 0), {12})},
      {"offset far past the code", testing::SegmentBytes(ModuleBytes(16, 0), {0xFFFFFFFC})},
  };
  for (const Case& c : cases) {
    CompiledModuleFixture damaged;
    if (c.bytes.empty())
      damaged.Remove('MPPC', 11);
    else
      damaged.resources[{'MPPC', 11}] = c.bytes;
    damaged.Install();
    CallCompiledHost(kLoadModule);
    // The module itself still loads, because the damage is found only when the segment is asked
    // for.
    ASSERT_EQ(CompiledResultCode(), 0) << c.what;
    // A failed load has to leave no trace: the entry keeps its stub and the use count, raised at
    // the start, is back at 0.
    EXPECT_EQ(LoadCompiledSegment(kSegmentTestSecond), nullptr) << c.what;
    EXPECT_EQ(CompiledRoutineEntry(kSegmentTestSecond), kCompiledSegmentStub) << c.what;
    EXPECT_EQ(CompiledUseCount(kSegmentTestSecond), 0) << c.what;
    // The trailer is rejected before any pair is rewritten, so the resource must equal the bytes
    // it was built from.
    if (!c.bytes.empty()) {
      Handle h = damaged.ResourceHandle('MPPC', 11);
      EXPECT_EQ(ModuleBytes(reinterpret_cast<UInt8*>(*h),
                            reinterpret_cast<UInt8*>(*h) + GetHandleSize(h)),
                c.bytes)
          << c.what;
    }
    // Unloading inside the loop gives each case a fresh host while its own fixture still exists.
    CallCompiledHost(kUnloadModule);
    ResetCompiledHost();
  }
  Load();
  // These two entries lie just outside the module's range on either side, so they are refused
  // before any resource is fetched.
  EXPECT_EQ(LoadCompiledSegment(kHostRoutineSlots - 1), nullptr) << "a host routine";
  EXPECT_EQ(LoadCompiledSegment(kSegmentTestSecond + 1), nullptr) << "past the table";
}

// The pair at offset 0 holds 0xFFFFFFF0, so most of these addresses make the sum wrap: 0x00100000
// gives 0x000FFFEC. Address 4 makes the shift 0 and leaves that value as it was.
TEST(CompiledSegmentRelocation, RelocationAndUnrelocationCancelAtAnyAddress) {
  ModuleBytes code(24, 0);
  platform::WriteBE16(code.data() + 2, 0xFFFF);
  platform::WriteBE16(code.data() + 6, 0xFFF0);
  platform::WriteBE16(code.data() + 14, 0x1234);
  const ModuleBytes stored = testing::SegmentBytes(code, {0, 8});
  for (UInt32 address : {0x00100000u, 0x7FFFF000u, 0u, 4u}) {
    ModuleBytes bytes = stored;
    ASSERT_TRUE(RelocateCompiledSegment(bytes.data(), UInt32(bytes.size()), address));
    const UInt32 value =
        (UInt32(platform::ReadBE16(bytes.data() + 2)) << 16) | platform::ReadBE16(bytes.data() + 6);
    EXPECT_EQ(value, 0xFFFFFFF0u + address - 4) << "32-bit wrap at " << address;
    // A different address is passed on purpose: if the marker were ignored, the value would change
    // by 8 or more.
    ASSERT_TRUE(RelocateCompiledSegment(bytes.data(), UInt32(bytes.size()), address + 8));
    EXPECT_EQ(
        (UInt32(platform::ReadBE16(bytes.data() + 2)) << 16) | platform::ReadBE16(bytes.data() + 6),
        value)
        << "an already relocated segment is left alone";
    // Comparing the whole buffer covers the second pair and the marker as well as the pair read
    // above.
    ASSERT_TRUE(UnrelocateCompiledSegment(bytes.data(), UInt32(bytes.size()), address));
    EXPECT_EQ(bytes, stored) << address;
  }
  // The last four bytes start with 0x0707, which is neither marker, so the segment counts as
  // having no trailer. Relocating it succeeds and changes nothing.
  ModuleBytes noTrailer(12, 7);
  CompiledSegmentTrailer trailer;
  ASSERT_TRUE(ReadCompiledSegmentTrailer(noTrailer.data(), 12, &trailer));
  EXPECT_FALSE(trailer.present);
  EXPECT_EQ(trailer.codeEnd, 12u);
  ASSERT_TRUE(RelocateCompiledSegment(noTrailer.data(), 12, 0x1000));
  EXPECT_EQ(noTrailer, ModuleBytes(12, 7));
}

}  // namespace
}  // namespace language::module
