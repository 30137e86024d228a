/*
 * Exercises the typed operations of VStream over a growing handle block, a read-only byte range
 * and a stub that counts transfers, then checks MoveBytesSmall and ClearBytes against plain
 * references. Written opens a stream on a new block, runs the caller's writes and answers the
 * trimmed bytes, which a test compares or reads back through VPtrStream. The error word carries
 * over from call to call, so the order of the steps within a test matters.
 */
#include "framework/system/VStream.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <vector>

#include "framework/core/FrameworkTestFixture.h"
#include "framework/core/VMemoryMgr.h"
#include "framework/system/ByteBlocks.h"
#include "framework/system/FrameworkGlobals.h"
#include "framework/system/VHandleStream.h"
#include "framework/system/VPtrStream.h"
#include "platform/Extended80.h"

namespace {

class VStreamTest : public FrameworkTest {
 protected:
  std::vector<UInt8> Bytes(Handle h) {
    return std::vector<UInt8>(
        reinterpret_cast<UInt8*>(*h),
        reinterpret_cast<UInt8*>(*h) + Framework().memoryMgr->GetHandleSize(h));
  }
  // Writes through fn into a fresh block and answers the bytes written.
  template <typename Fn>
  std::vector<UInt8> Written(Fn fn) {
    // The stream gets the address of the handle, so the block it makes while opening from null
    // shows up in h.
    Handle h = nullptr;
    VHandleStream s(&h);
    EXPECT_EQ(s.DoOpenWriting(), 0);
    fn(s);
    // Trimming drops the spare room left by growth, so the size of the block equals the bytes
    // written. The close can hand back an error still held by the stream, so fn should leave none
    // behind.
    EXPECT_EQ(s.DoCloseWriting(true), 0);
    auto bytes = Bytes(h);
    Framework().memoryMgr->DisposeHandle(h);
    return bytes;
  }
};

TEST_F(VStreamTest, NewStreamsWriteBigEndianOnEveryHost) {
  EXPECT_EQ(Written([](VStream& s) { s.PutLong(0x01020304); }), (std::vector<UInt8>{1, 2, 3, 4}));
  EXPECT_EQ(Written([](VStream& s) { s.PutWord(-2); }), (std::vector<UInt8>{0xFF, 0xFE}));
  const double d = 1.5;  // 3F F8 00 ...
  auto bytes = Written([&](VStream& s) { s.PutReal(d); });
  EXPECT_EQ(bytes, (std::vector<UInt8>{0x3F, 0xF8, 0, 0, 0, 0, 0, 0}));
}

TEST_F(VStreamTest, ByteOrderWordsDecideReversal) {
  // Memory bytes 01 02 03 04 in the caller's buffer.
  SInt32 value;
  const UInt8 memory[4] = {1, 2, 3, 4};
  // Copied as bytes instead of written as a number, so the memory holds 01 02 03 04 on any host
  // and the expected output doesn't depend on the machine.
  std::memcpy(&value, memory, 4);
  struct Case {
    SInt16 stream, host;
    std::vector<UInt8> out;
  };
  // Equal words let the bytes through unchanged, and a 2 on one side only reverses them.
  // SetByteOrder turns -2 into 2, so -2/1 gives the same result as 2/1.
  const Case cases[] = {
      {1, 1, {1, 2, 3, 4}}, {2, 2, {1, 2, 3, 4}}, {-2, 1, {4, 3, 2, 1}},
      {1, 2, {4, 3, 2, 1}}, {2, 1, {4, 3, 2, 1}},
  };
  for (const Case& c : cases) {
    auto bytes = Written([&](VStream& s) {
      s.SetByteOrder(c.stream, c.host);
      s.PutLong(value);
    });
    EXPECT_EQ(bytes, c.out) << c.stream << "/" << c.host;
  }
  VPtrStream s(memory, 4);
  // -3 keeps both words, so the stream order is still the one set at construction.
  s.SetByteOrder(-3, -3);
  EXPECT_EQ(s.GetStreamByteOrder(), VStream::kBigEndian);
}

TEST_F(VStreamTest, ReadingPastTheEndIsStickyUntilRepositioned) {
  const UInt8 data[7] = {0, 0, 0, 9, 1, 2, 3};
  VPtrStream s(data, 7);
  ASSERT_EQ(s.DoOpenReading(), 0);
  EXPECT_EQ(s.GetLong(), 9);
  EXPECT_EQ(s.GetLong(), 0);  // 3 bytes left
  EXPECT_EQ(s.GetError(), kStreamEndOfDataErr);
  EXPECT_EQ(s.GetWord(), 0);  // sticky: nothing read
  // 200 is the largest error that SetPos clears, so reading can start again at the first long.
  EXPECT_EQ(s.SetPos(0), 0);
  EXPECT_EQ(s.GetLong(), 9);
  // The long ended at position 4. Skipping one byte leads to 5, where the bytes 2 and 3 form
  // 0x0203.
  EXPECT_EQ(s.MovePos(1), 0);
  EXPECT_EQ(s.GetWord(), 0x0203);
  EXPECT_EQ(s.SetPos(8), kStreamEndOfDataErr);  // a pointer stream checks its end
  // The close answers 0 in spite of the 200 just before it, and leaves 201 in the error word.
  EXPECT_EQ(s.DoCloseReading(), 0);
  EXPECT_EQ(s.GetError(), kStreamNotOpenErr);
}

TEST_F(VStreamTest, HandleStreamGrowsAndTrims) {
  Handle h = Framework().memoryMgr->NewHandle(0, 0);
  VHandleStream s(&h);
  ASSERT_EQ(s.DoOpenWriting(), 0);
  s.PutLong(7);
  // The first write needs 4 bytes in an empty block and gets 1024 spare ones with them, which the
  // trimming close gives back.
  EXPECT_EQ(Framework().memoryMgr->GetHandleSize(h), 4 + 1024);
  EXPECT_TRUE(Framework().memoryMgr->IsHandleLocked(h));
  // The wrong kind of close changes nothing, so the block is still locked and DoCloseWriting can
  // finish the job.
  EXPECT_EQ(s.DoCloseReading(), kStreamOpenForWritingErr);  // stays open
  EXPECT_EQ(s.DoCloseWriting(true), 0);
  EXPECT_EQ(Framework().memoryMgr->GetHandleSize(h), 4);
  EXPECT_FALSE(Framework().memoryMgr->IsHandleLocked(h));
  // A closed stream reports size 0 although the block still holds 4 bytes.
  EXPECT_EQ(s.GetSize(), 0);

  // Reopening for writing overwrites from the start and keeps older bytes.
  ASSERT_EQ(s.DoOpenWriting(), 0);
  s.PutWord(0x0102);
  EXPECT_EQ(s.DoCloseWriting(true), 0);
  // The block held 0, 0, 0, 7 and the word replaced the first two bytes. Trimming goes by the size
  // of the content, not by the position, so the last two stay.
  EXPECT_EQ(Bytes(h), (std::vector<UInt8>{1, 2, 0, 7}));

  Framework().memoryMgr->LockHandle(h);
  EXPECT_EQ(s.DoOpenWriting(), kStreamHandleLockedErr);
  Framework().memoryMgr->UnlockHandle(h);
  ASSERT_EQ(s.DoOpenReading(), 0);
  EXPECT_EQ(s.DoOpenReading(), kStreamAlreadyOpenErr);
  // The stream is open for reading here. The refused close leaves it open, so DoCloseReading still
  // answers 0.
  EXPECT_EQ(s.DoCloseWriting(true), kStreamNotOpenForWritingErr);
  EXPECT_EQ(s.DoCloseReading(), 0);
  Framework().memoryMgr->DisposeHandle(h);
}

TEST_F(VStreamTest, HandleStreamSurvivesMovingBlocksAndFailedGrowth) {
  // When growth moves the block, an address kept from before it is stale. Comparing the 3000 bytes
  // at the end shows that the stream followed the move.
  platform::sim::SetMoveOnResize(true);
  Handle h = nullptr;
  VHandleStream s(&h);
  ASSERT_EQ(s.DoOpenWriting(), 0);
  std::vector<UInt8> big(3000, 0xAB);
  s.PutData(big.data(), 3000);
  s.PutLong(1);
  platform::sim::FailAllocationAfter(1);
  // 3004 bytes are in use and 3000 more don't fit into the spare room, so this write has to grow
  // the block and meets the forced failure.
  EXPECT_EQ(s.PutData(big.data(), 3000), kStreamCannotGrowErr);
  EXPECT_EQ(s.PutLong(2), kStreamCannotGrowErr);  // sticky
  EXPECT_EQ(s.DoCloseWriting(true), kStreamCannotGrowErr);
  // Closed with an error above 200: not trimmed, but unlocked.
  EXPECT_FALSE(Framework().memoryMgr->IsHandleLocked(h));
  // A new opening starts without the old error, and the 3000 bytes and the long written before the
  // failure are intact.
  ASSERT_EQ(s.DoOpenReading(), 0);
  std::vector<UInt8> back(3000);
  SInt32 n = 3000;
  EXPECT_EQ(s.GetData(back.data(), &n), 0);
  EXPECT_EQ(back, big);
  EXPECT_EQ(s.GetLong(), 1);
  s.DoCloseReading();
  Framework().memoryMgr->DisposeHandle(h);
}

TEST_F(VStreamTest, OpeningErrors) {
  // This handle exists but has no block: reading answers 103, while writing supplies a block
  // through the same handle.
  Handle none = ::NewEmptyHandle();
  VHandleStream s(&none);
  EXPECT_EQ(s.DoOpenReading(), kStreamNoBlockErr);
  ASSERT_EQ(s.DoOpenWriting(), 0);  // an empty block can be written
  s.PutWord(5);
  EXPECT_EQ(s.DoCloseWriting(true), 0);
  EXPECT_EQ(Framework().memoryMgr->GetHandleSize(none), 2);
  Framework().memoryMgr->DisposeHandle(none);

  const UInt8 data[2] = {0, 1};
  VPtrStream p(data, 2);
  // Before opening, the error word holds 201 from construction, so the read answers 0 without
  // touching the data.
  EXPECT_EQ(p.GetWord(), 0);
  EXPECT_EQ(p.GetError(), kStreamNotOpenErr);
  EXPECT_EQ(p.DoOpenWriting(), kStreamNotSupportedErr);
  // Opening for reading succeeds right after the refused opening for writing, so that 205 doesn't
  // stay. The 205 of a refused write, below, does.
  ASSERT_EQ(p.DoOpenReading(), 0);
  EXPECT_EQ(p.PutWord(1), kStreamNotSupportedErr);
  EXPECT_EQ(p.GetWord(), 0);  // the 205 is sticky
  EXPECT_EQ(p.DoCloseReading(), kStreamNotSupportedErr);
}

TEST_F(VStreamTest, OldRealFormatUsesTenByteExtendedNumbers) {
  const double values[3] = {1.0, -2.5, 1e300};
  auto bytes = Written([&](VStream& s) {
    // The order isn't stored among the bytes, so the reading stream further down has to be given
    // the same 0 before its first read.
    s.SetByteOrder(VStream::kOldRealOrder, -3);
    s.PutReal(values[0]);
    s.PutReals(values + 1, 2);
  });
  // Three reals of 10 bytes each; as doubles they would take 24.
  ASSERT_EQ(bytes.size(), 30u);
  const extended80 one = platform::DoubleToX80(1.0);
  EXPECT_EQ(std::memcmp(bytes.data(), one.bytes, 10), 0);
  VPtrStream s(bytes.data(), SInt32(bytes.size()));
  s.SetByteOrder(VStream::kOldRealOrder, -3);
  s.DoOpenReading();
  EXPECT_EQ(s.GetReal(), 1.0);
  double back[2];
  SInt32 n = 2;
  EXPECT_EQ(s.GetReals(back, &n), 0);
  EXPECT_EQ(n, 2);
  // An 80-bit extended holds any double exactly, so plain equality is right even for 1e300.
  EXPECT_EQ(back[0], -2.5);
  EXPECT_EQ(back[1], 1e300);
}

TEST_F(VStreamTest, ArraysAreSwappedWithoutTouchingTheCallersData) {
  const UInt16 units[3] = {0x0102, 0x0304, 0x0506};
  const SInt32 longs[2] = {0x01020304, -1};
  auto bytes = Written([&](VStream& s) {
    s.PutUniChars(units, 3);
    s.PutLongs(longs, 2);
  });
  // The reversal takes place in a temporary block, so the caller's array keeps its values.
  EXPECT_EQ(units[0], 0x0102);
  EXPECT_EQ(bytes, (std::vector<UInt8>{1, 2, 3, 4, 5, 6, 1, 2, 3, 4, 0xFF, 0xFF, 0xFF, 0xFF}));
  // Of the 14 bytes written 13 are offered. The three characters take 6, which leaves 7: one whole
  // long and three bytes of the second.
  VPtrStream s(bytes.data(), SInt32(bytes.size()) - 1);
  s.DoOpenReading();
  UInt16 u[3];
  SInt32 n = 3;
  EXPECT_EQ(s.GetUniChars(u, &n), 0);
  EXPECT_EQ(u[2], 0x0506);
  SInt32 l[2];
  n = 2;
  EXPECT_EQ(s.GetLongs(l, &n), kStreamEndOfDataErr);  // the last long is short
  // The count is in whole units, so the three stray bytes don't add to it.
  EXPECT_EQ(n, 1);
  EXPECT_EQ(l[0], 0x01020304);

  // The temporary block for the reversal cannot be had: 100, nothing written.
  auto none = Written([&](VStream& s) {
    // Set only once the stream is open, so the failure hits the temporary block and not the
    // opening.
    platform::sim::FailAllocationAfter(1);
    EXPECT_EQ(s.PutUniChars(units, 3), kStreamMemoryErr);
    s.SetPos(0);  // 100 is cleared by repositioning so the close answers 0
  });
  EXPECT_TRUE(none.empty());
}

// Lets a byte or a word pass and refuses a long, so one listener shows both outcomes.
class Refuser : public StreamListener {
 public:
  bool RefusesTransfer(SInt32 n) override { return n > 2; }
};

TEST_F(VStreamTest, HexFindAndListener) {
  const UInt8 two[2] = {0x0A, 0xFF};
  auto hex = Written([&](VStream& s) { s.PutHex(two, 2); });
  EXPECT_EQ(std::string(hex.begin(), hex.end()), "0AFF");

  const UInt8 data[4] = {'A', 'B', 'C', 'A'};
  VPtrStream s(data, 4);
  s.DoOpenReading();
  s.GetByte();
  // One byte has been read, so the search covers B, C, A and finds A as the third. The position
  // stays at 1, as the next check shows.
  EXPECT_EQ(s.FindByte('A'), 3);  // 1-based from the position
  EXPECT_EQ(s.GetPos(), 1);
  EXPECT_EQ(s.FindByte('Z'), 0);

  Refuser refuser;
  s.SetListener(&refuser);
  EXPECT_EQ(s.GetWord(), SInt16(0x4243));
  // Just one byte remains, yet the error is 218 and not 200, because the listener is asked before
  // the storage is tried.
  EXPECT_EQ(s.GetLong(), 0);
  EXPECT_EQ(s.GetError(), kStreamRefusedErr);
}

// Keeps the tag it was called with, so a test can see what PutValue and GetValue pass on. The
// initial 1 differs from both possible tags, so a call that never came would be noticed.
class Tagged : public VObject {
 public:
  mutable OSType seen = 1;
  SInt32 WriteToStream(VStream* s, OSType tag) const override {
    seen = tag;
    return s->PutByte(1);
  }
  SInt32 ReadFromStream(VStream* s, OSType tag) override {
    seen = tag;
    s->GetByte();
    return s->GetError();
  }
};

TEST_F(VStreamTest, ValuesGetTheirTag) {
  Tagged t;
  Written([&](VStream& s) { s.PutValue(&t, true); });
  EXPECT_EQ(t.seen, OSType('VVAL'));
  Written([&](VStream& s) { s.PutValue(&t, false); });
  EXPECT_EQ(t.seen, 0u);
  const UInt8 one = 1;
  VPtrStream s(&one, 1);
  s.DoOpenReading();
  // The last write left 0 here. Another value is needed to prove that GetValue passes 0 itself.
  t.seen = 5;
  EXPECT_EQ(s.GetValue(&t), 0);
  EXPECT_EQ(t.seen, 0u);
}

// A stream over a byte vector that serves every transfer whatever its error
// word holds, so a test sees exactly which typed operations test the word.
class CountingStream : public VStream {
 public:
  // Construction leaves 201 in the error word, which would stop the typed operations. With 0 the
  // stream behaves as if open, without an opening call.
  CountingStream() : data(64, 7) { fError = 0; }
  void ForceError(SInt16 e) { fError = e; }
  SInt32 DoOpenReading() override { return 0; }
  SInt32 DoOpenWriting() override { return 0; }
  SInt32 DoCloseReading() override { return 0; }
  SInt32 DoCloseWriting(bool) override { return 0; }
  SInt32 DoPutData(const void*, SInt32) override {
    ++transfers;
    return 0;
  }
  // Leaves *count as asked, so a read is always complete and no end-of-data error can blur the
  // result.
  SInt32 DoGetData(void* buffer, SInt32* count) override {
    ++transfers;
    std::memset(buffer, 7, size_t(*count));
    return 0;
  }
  SInt32 GetSize() override { return SInt32(data.size()); }
  SInt32 GetPos() override { return 0; }
  SInt32 DoSetSize(SInt32) override { return 0; }
  SInt32 SetPos(SInt32) override { return 0; }
  std::vector<UInt8> data;
  // Counts calls to the storage, not bytes; 0 means that an operation stopped before reaching it.
  int transfers = 0;
};

// Writes through the operation that stops only on a positive error, so only
// PutValue's own test decides whether anything moves.
class WordWriter : public VObject {
 public:
  SInt32 WriteToStream(VStream* s, OSType) const override { return s->DoPutWord(1); }
  SInt32 ReadFromStream(VStream* s, OSType) override {
    s->GetByte();
    return s->GetError();
  }
};

TEST_F(VStreamTest, EachTypedOperationTestsTheErrorWordItsOwnWay) {
  // stopsOnAny: the operation stops on any non-zero error; otherwise only a
  // positive one stops it and a negative (native file) error lets it run.
  struct Case {
    const char* name;
    bool stopsOnAny;
    std::function<void(VStream&)> op;
  };
  UInt8 bytes[16];
  UInt16 units[4] = {1, 2, 3, 4};
  SInt32 longs[2] = {1, 2};
  double reals[2] = {1.0, 2.0};
  WordWriter object;
  const Case cases[] = {
      {"GetByte()", false, [](VStream& s) { s.GetByte(); }},
      {"GetWord()", false, [](VStream& s) { s.GetWord(); }},
      {"GetLong()", false, [](VStream& s) { s.GetLong(); }},
      {"GetReal", false, [](VStream& s) { s.GetReal(); }},
      {"GetByte(out)", true,
       [](VStream& s) {
         UInt8 b;
         s.GetByte(&b);
       }},
      {"GetWord(out)", true,
       [](VStream& s) {
         SInt16 w;
         s.GetWord(&w);
       }},
      {"GetLong(out)", true,
       [](VStream& s) {
         SInt32 l;
         s.GetLong(&l);
       }},
      {"GetData(signed)", true,
       [&](VStream& s) {
         SInt32 n = 4;
         s.GetData(bytes, &n);
       }},
      {"GetData(unsigned)", true,
       [&](VStream& s) {
         UInt32 n = 4;
         s.GetData(bytes, &n);
       }},
      {"GetUniChars", true,
       [&](VStream& s) {
         SInt32 n = 2;
         s.GetUniChars(units, &n);
       }},
      {"GetLongs", true,
       [&](VStream& s) {
         SInt32 n = 2;
         s.GetLongs(longs, &n);
       }},
      {"GetReals", false,
       [&](VStream& s) {
         SInt32 n = 2;
         s.GetReals(reals, &n);
       }},
      {"GetValue", false, [&](VStream& s) { s.GetValue(&object); }},
      {"PutByte", true, [](VStream& s) { s.PutByte(1); }},
      {"PutWord", true, [](VStream& s) { s.PutWord(1); }},
      {"DoPutWord", false, [](VStream& s) { s.DoPutWord(1); }},
      {"PutLong", true, [](VStream& s) { s.PutLong(1); }},
      {"PutReal", true, [](VStream& s) { s.PutReal(1.0); }},
      {"DoPutReal", false, [](VStream& s) { s.DoPutReal(1.0); }},
      {"PutData", true, [&](VStream& s) { s.PutData(bytes, 4); }},
      {"PutUniChars", true, [&](VStream& s) { s.PutUniChars(units, 4); }},
      {"PutLongs", true, [&](VStream& s) { s.PutLongs(longs, 2); }},
      {"PutReals", true, [&](VStream& s) { s.PutReals(reals, 2); }},
      {"PutHex", true, [&](VStream& s) { s.PutHex(bytes, 2); }},
      {"PutValue", true, [&](VStream& s) { s.PutValue(&object, false); }},
  };
  for (const Case& c : cases) {
    // 0 lets all the operations run and 200 stops them all; only -43 tells the two groups apart.
    for (SInt16 error : {SInt16(0), SInt16(-43), SInt16(kStreamEndOfDataErr)}) {
      // A new stream for each pair of operation and error, so neither a count nor an error is left
      // over from the run before.
      CountingStream s;
      s.ForceError(error);
      c.op(s);
      const bool runs = error == 0 || (error < 0 && !c.stopsOnAny);
      // Only whether bytes moved is tested, since an array or hexadecimal operation is free to use
      // several transfers.
      EXPECT_EQ(s.transfers > 0, runs) << c.name << " with error " << error;
      if (!runs) {
        // A stopped operation has to keep the error it found, so that the first failure remains
        // the one reported.
        EXPECT_EQ(s.GetError(), error) << c.name;
      }
    }
  }
}

TEST_F(VStreamTest, RefusedRawReadsReportTheirCountByForm) {
  CountingStream s;
  Refuser refuser;  // refuses more than 2 bytes
  s.SetListener(&refuser);
  UInt8 buffer[8];
  SInt32 signedCount = 8;
  EXPECT_EQ(s.GetData(buffer, &signedCount), kStreamRefusedErr);
  EXPECT_EQ(signedCount, 0);
  // The refusal left 218, which would stop the second read before the listener is asked. Clearing
  // it makes this a new refusal.
  s.ForceError(0);
  UInt32 unsignedCount = 8;
  EXPECT_EQ(s.GetData(buffer, &unsignedCount), kStreamRefusedErr);
  EXPECT_EQ(unsignedCount, 8u);
  EXPECT_EQ(s.transfers, 0);
}

TEST_F(VStreamTest, EveryWriteOnAPointerStreamIsRefusedForGood) {
  const UInt8 data[8] = {1, 2, 3, 4, 5, 6, 7, 8};
  const UInt16 units[2] = {1, 2};
  const SInt32 longs[1] = {1};
  const double reals[1] = {1.0};
  WordWriter object;
  const std::pair<const char*, std::function<void(VStream&)>> writes[] = {
      {"PutByte", [](VStream& s) { s.PutByte(1); }},
      {"PutWord", [](VStream& s) { s.PutWord(1); }},
      {"DoPutWord", [](VStream& s) { s.DoPutWord(1); }},
      {"PutLong", [](VStream& s) { s.PutLong(1); }},
      {"PutLong8", [](VStream& s) { s.PutLong8(1); }},
      {"PutReal", [](VStream& s) { s.PutReal(1); }},
      {"DoPutReal", [](VStream& s) { s.DoPutReal(1); }},
      {"PutData", [&](VStream& s) { s.PutData(data, 2); }},
      {"PutUniChars", [&](VStream& s) { s.PutUniChars(units, 2); }},
      {"PutLongs", [&](VStream& s) { s.PutLongs(longs, 1); }},
      {"PutReals", [&](VStream& s) { s.PutReals(reals, 1); }},
      {"PutHex", [&](VStream& s) { s.PutHex(data, 1); }},
      {"PutValue", [&](VStream& s) { s.PutValue(&object, true); }},
  };
  for (const auto& [name, write] : writes) {
    // Since 205 stays, a shared stream would stop the later writes by the first one's error and
    // prove nothing about them. Each write therefore gets its own.
    VPtrStream s(data, 8);
    ASSERT_EQ(s.DoOpenReading(), 0);
    write(s);
    EXPECT_EQ(s.GetError(), kStreamNotSupportedErr) << name;
    // The first byte of data is 1, so a 0 shows that nothing was read.
    EXPECT_EQ(s.GetByte(), 0) << name;  // sticky: reading stops too
    // 205 is above 200, so unlike an end-of-data error it survives repositioning.
    EXPECT_EQ(s.SetPos(0), kStreamNotSupportedErr) << name;
  }
}

TEST(ByteBlocksTest, MoveBytesSmallIsOverlapSafeBothWays) {
  for (SInt32 n : {1, 5, 16, 17, 40}) {
    // From 5 bytes up, a shift of 3 makes source and target overlap. Copying in the wrong
    // direction would overwrite bytes not yet read, which the comparison with memmove reveals.
    for (int shift : {-3, 3}) {
      std::vector<UInt8> buf(64), ref(64);
      for (int i = 0; i < 64; ++i) buf[i] = ref[i] = UInt8(i);
      MoveBytesSmall(buf.data() + 10, buf.data() + 10 + shift, n);
      std::memmove(ref.data() + 10 + shift, ref.data() + 10, size_t(n));
      EXPECT_EQ(buf, ref) << n << " " << shift;
    }
  }
  UInt8 x = 1;
  // The target is one past x, an address that may be formed but not written, so a count of 0 must
  // store nothing.
  MoveBytesSmall(&x, &x + 1, 0);  // nothing
}

TEST(ByteBlocksTest, ClearBytesClearsExactlyTheRange) {
  alignas(16) UInt8 buf[96];
  // The ranges begin 8, 9, 12 and 15 bytes into an aligned buffer, so both aligned and odd starts
  // occur. The furthest ends at 8 + 7 + 70 = 85, which leaves untouched bytes on both sides to
  // catch a write outside the range.
  for (int start : {0, 1, 4, 7}) {
    for (SInt32 n : {0, 3, 4, 33, 70}) {
      std::memset(buf, 0xCC, sizeof buf);
      ClearBytes(buf + 8 + start, n);
      for (int i = 0; i < 96; ++i) {
        const bool inside = i >= 8 + start && i < 8 + start + n;
        ASSERT_EQ(buf[i], inside ? 0 : 0xCC) << start << " " << n << " " << i;
      }
    }
  }
}

}  // namespace
