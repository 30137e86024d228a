// The compression stream: its block layout, both codecs as the server runs
// them, byte order, and how it refuses damaged blocks.
#include "backup/archive/VCompressStream.h"

#include <gtest/gtest.h>

#include <functional>
#include <random>
#include <string>
#include <vector>

#include "backup/archive/ArchiveTestSupport.h"
#include "backup/archive/VChecksumMD5.h"
#include "platform/Endian.h"

namespace {

using archive::test::MemoryStream;
using Bytes = std::vector<UInt8>;

// The boundary tests take the block size from the class, but the literals further down (32769 and
// 65571 in the damage cases, 32767 to 32769 in the round trips) do not follow it and must be
// changed by hand with it.
constexpr SInt32 kCompressBlock = VCompressStream::kBlockSize;
// MD5 of no bytes (RFC 1321).
const UInt8 kCompressEmptyDigest[16] = {0xd4, 0x1d, 0x8c, 0xd9, 0x8f, 0x00, 0xb2, 0x04,
                                        0xe9, 0x80, 0x09, 0x98, 0xec, 0xf8, 0x42, 0x7e};

// The same kind and size give the same bytes on every call, since the generator is seeded from
// both. A kind other than the three named falls through to random bytes. In "binary" the first 64
// of every 256 bytes vary and the other 192 are constant: i = 300 gives the low byte of 9300,
// which is 84, while i = 400 gives 400 / 256 = 1.
Bytes CompressTestData(const std::string& kind, size_t n) {
  Bytes b(n);
  std::mt19937 rng(unsigned(n) * 7 + unsigned(kind.size()));
  const std::string text = "The archive keeps every byte it was given, in order. ";
  for (size_t i = 0; i < n; ++i) {
    if (kind == "text")
      b[i] = UInt8(text[(i * 7 / 5 + i / 97) % text.size()]);
    else if (kind == "binary")
      b[i] = UInt8((i % 256 < 64) ? i * 31 : (i / 256) & 0x0F);
    else if (kind == "repetitive")
      b[i] = UInt8("abcd"[i % 4]);
    else
      b[i] = UInt8(rng());
  }
  return b;
}

// The two digest pointers point into the buffer that was parsed, so a head is good only as long as
// that buffer is neither changed in size nor assigned anew.
struct CompressBlockHead {
  UInt32 tag, method, stored, plain;
  const UInt8* plainDigest;
  const UInt8* storedDigest;
};
// There is no bounds check: the caller makes sure that 48 bytes follow `at`. The integers are read
// big-endian, so this suits only streams written in the default order.
CompressBlockHead CompressHeadAt(const Bytes& b, size_t at) {
  const UInt8* p = b.data() + at;
  return {platform::ReadBE32(p),
          platform::ReadBE32(p + 4),
          platform::ReadBE32(p + 8),
          platform::ReadBE32(p + 12),
          p + 16,
          p + 32};
}

class CompressStreamTest : public ::testing::Test {
 protected:
  // The checks are EXPECTs because gtest's ASSERT macros need a function that returns void. After
  // a failed step the helper therefore runs on and still returns what the lower stream holds.
  Bytes Write(SInt32 method, const Bytes& data, bool storeAll = false) {
    MemoryStream lower;
    VCompressStream s(&lower, method);
    s.SetStoreEveryBlock(storeAll);
    EXPECT_EQ(s.DoOpenWriting(), 0);
    // Put in uneven pieces so blocks do not line up with the puts.
    for (size_t at = 0; at < data.size();) {
      // The pieces run 10000, 10001, 10000, 10001 and so on, so the first block boundary at 32,768
      // falls inside the fourth put, which covers 30,001 to 40,001. Empty data makes no put at
      // all, and the close alone writes the one empty block.
      const size_t n = std::min<size_t>(data.size() - at, 10000 + at % 3);
      EXPECT_EQ(s.DoPutData(data.data() + at, SInt32(n)), 0);
      at += n;
    }
    EXPECT_EQ(s.DoCloseWriting(true), 0);
    EXPECT_EQ(lower.closesForWriting, 1);
    return lower.bytes_;
  }
  // Reads `want` bytes back; *status the status of the get.
  static Bytes Read(MemoryStream& lower, size_t want, SInt32* status) {
    // Method 0 serves for streams written with method 1 as well, because a reader goes by the
    // method in each block's header and not by the one given here.
    VCompressStream s(&lower, 0);
    Bytes out(want);
    EXPECT_EQ(s.DoOpenReading(), 0);
    // The count goes in as the bytes wanted and comes back as the bytes delivered. Cutting the
    // result to it makes a refused get return an empty vector instead of zeros.
    SInt32 n = SInt32(want);
    *status = s.DoGetData(out.data(), &n);
    out.resize(size_t(n));
    EXPECT_EQ(s.DoCloseReading(), 0);
    return out;
  }
  archive::test::ServerCodecs codecs_;
};

TEST_F(CompressStreamTest, AnEmptyStreamIsOneBlockOfNoBytes) {
  for (SInt32 method : {0, 1}) {
    SCOPED_TRACE(method);
    // Method is a big-endian integer at offset 4, so its value lands in the last of the four
    // bytes. Stored and plain size are both 0 and thus equal, which makes this a stored block with
    // the same digest twice.
    Bytes golden = {'C', 'o', 'm', 'p', 0, 0, 0, UInt8(method), 0, 0, 0, 0, 0, 0, 0, 0};
    golden.insert(golden.end(), kCompressEmptyDigest, kCompressEmptyDigest + 16);
    golden.insert(golden.end(), kCompressEmptyDigest, kCompressEmptyDigest + 16);
    const Bytes written = Write(method, {});
    EXPECT_EQ(written, golden);
    MemoryStream lower(written);
    SInt32 st = 0;
    EXPECT_TRUE(Read(lower, 1, &st).empty());
    EXPECT_EQ(st, 200);  // the stream ended after its last block
  }
}

TEST_F(CompressStreamTest, BlockBoundariesAndStoredBlocks) {
  // Exactly one block of compressible data: a compressed full block and an
  // empty last block. Random data does not get smaller: stored, with the
  // plain digest twice.
  for (SInt32 method : {0, 1}) {
    SCOPED_TRACE(method);
    const Bytes full = CompressTestData("text", size_t(kCompressBlock));
    Bytes w = Write(method, full);
    CompressBlockHead h = CompressHeadAt(w, 0);
    EXPECT_EQ(h.tag, UInt32('Comp'));
    EXPECT_EQ(h.method, UInt32(method));
    EXPECT_EQ(h.plain, UInt32(kCompressBlock));
    EXPECT_LT(h.stored, UInt32(kCompressBlock));
    // An ASSERT, because the next head is read at 48 + h.stored and would lie outside the vector
    // if the size were wrong.
    ASSERT_EQ(w.size(), 48 + h.stored + 48);
    CompressBlockHead last = CompressHeadAt(w, 48 + h.stored);
    EXPECT_EQ(last.plain, 0u);
    EXPECT_EQ(last.stored, 0u);

    const Bytes noise = CompressTestData("random", size_t(kCompressBlock) + 5);
    w = Write(method, noise);
    // The head has to be taken again: assigning to w left the old digest pointers aimed at the
    // previous stream's bytes.
    h = CompressHeadAt(w, 0);
    EXPECT_EQ(h.stored, UInt32(kCompressBlock));
    EXPECT_EQ(h.plain, UInt32(kCompressBlock));
    EXPECT_EQ(0, std::memcmp(h.plainDigest, h.storedDigest, 16));
    EXPECT_EQ(0, std::memcmp(w.data() + 48, noise.data(), size_t(kCompressBlock)));
    MemoryStream lower(w);
    SInt32 st = -1;
    EXPECT_EQ(Read(lower, noise.size(), &st), noise);
    EXPECT_EQ(st, 0);
  }
}

// Stand-in codecs: each answers a fixed result and counts its calls.
struct CodecAnswers {
  SInt32 answer = 0;
  int fast = 0, compact = 0;
} gCompressAnswers;
SInt32 FastAnswer(const void*, void*, SInt32) {
  ++gCompressAnswers.fast;
  return gCompressAnswers.answer;
}
SInt32 CompactAnswer(const void*, void*, SInt32) {
  ++gCompressAnswers.compact;
  return gCompressAnswers.answer;
}

TEST_F(CompressStreamTest, ACodecThatFailsOrIsNotAskedLeavesTheBlockStored) {
  const Bytes data = CompressTestData("repetitive", 1000);
  // Each case must end in a stored block of 1000 bytes. An answer counts as a size only when it is
  // positive and below the plain size, so 0, -4 and 5000 all fail. The answer 10 would pass, so a
  // codec called despite storeAll would show up as a stored size of 10.
  struct Case {
    const char* name;
    SInt32 method;
    SInt32 answer;
    bool storeAll;
    int fastCalls, compactCalls;
  } cases[] = {
      {"answers 0", 1, 0, false, 1, 0},
      // The selector passes a codec's own error on: it is no size.
      {"answers -4", 0, -4, false, 0, 1},
      {"answers more than the plain size", 1, 5000, false, 1, 0},
      // Any method but 1 is the compact codec, also one whose low byte is 1.
      {"method 257", 257, 0, false, 0, 1},
      {"store every block", 1, 10, true, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The expanding slots stay null: stored blocks are read back without a codec, and the read
    // below depends on that.
    plugins::CurrentCompressionCodecs() =
        plugins::CompressionCodecs{FastAnswer, nullptr, CompactAnswer, nullptr};
    // This sets the answer and also puts both counters back to 0. The 1000 bytes fill a single
    // block, so one call is the most a case can count.
    gCompressAnswers = CodecAnswers{c.answer};
    const Bytes w = Write(c.method, data, c.storeAll);
    EXPECT_EQ(gCompressAnswers.fast, c.fastCalls);
    EXPECT_EQ(gCompressAnswers.compact, c.compactCalls);
    const CompressBlockHead h = CompressHeadAt(w, 0);
    EXPECT_EQ(h.method, UInt32(c.method));
    EXPECT_EQ(h.stored, 1000u);
    EXPECT_EQ(h.plain, 1000u);
    MemoryStream lower(w);
    SInt32 st = -1;
    EXPECT_EQ(Read(lower, data.size(), &st), data);
    EXPECT_EQ(st, 0);
  }
}

TEST_F(CompressStreamTest, WithoutAnEngineBlocksAreStoredAndCompressedOnesRefused) {
  const Bytes data = CompressTestData("text", 5000);
  // The compressed copy has to be made while the engine is still there; it is the input for the
  // refusal below.
  const Bytes compressed = Write(1, data);
  ASSERT_LT(CompressHeadAt(compressed, 0).stored, 5000u);
  // The engine pointer is shared through Framework(), so it is put back at the end. From here on
  // only EXPECTs are used: a failing ASSERT would return early and leave the null pointer in place
  // for whatever runs next.
  VEngine* engine = Framework().engine;
  Framework().engine = nullptr;
  const Bytes stored = Write(1, data);
  EXPECT_EQ(CompressHeadAt(stored, 0).stored, 5000u);
  MemoryStream a(stored), b(compressed);
  SInt32 st = -1;
  EXPECT_EQ(Read(a, data.size(), &st), data);
  EXPECT_EQ(st, 0);
  EXPECT_TRUE(Read(b, data.size(), &st).empty());
  EXPECT_EQ(st, 220);
  Framework().engine = engine;
}

TEST_F(CompressStreamTest, HeadersInPiecesAndTheOtherByteOrder) {
  // 35,768 bytes make two blocks, a full one and a last one of 3,000, so the header handling is
  // tried on more than the first block.
  const Bytes data = CompressTestData("binary", size_t(kCompressBlock) + 3000);
  const Bytes w = Write(0, data);
  SInt32 st = -1;
  {
    SCOPED_TRACE("a lower stream that hands over 7 bytes at a time");
    MemoryStream lower(w);
    // A 48-byte header now takes seven gets, six of 7 bytes and one of 6, so the reader has to
    // keep a partly filled header between them.
    lower.piece = 7;
    EXPECT_EQ(Read(lower, data.size(), &st), data);
    EXPECT_EQ(st, 0);
  }
  {
    SCOPED_TRACE("written little-endian: 'pmoC', sizes swapped, digests and bytes as they are");
    MemoryStream lower;
    lower.SetByteOrder(VStream::kLittleEndian, -3);
    VCompressStream s(&lower, 0);
    ASSERT_EQ(s.DoOpenWriting(), 0);
    ASSERT_EQ(s.DoPutData(data.data(), SInt32(data.size())), 0);
    ASSERT_EQ(s.DoCloseWriting(true), 0);
    Bytes swapped = lower.bytes_;
    ASSERT_EQ(swapped.size(), w.size());
    // The same stream with each header's four integers reversed.
    Bytes expect = w;
    // The step is taken from w, not from expect, whose sizes are already reversed when the loop
    // advances: a stored size of 3,000 is 00 00 0B B8 in w but B8 0B 00 00 in expect.
    for (size_t at = 0; at < expect.size(); at += 48 + CompressHeadAt(w, at).stored)
      for (size_t f = 0; f < 16; f += 4)
        std::reverse(expect.begin() + at + f, expect.begin() + at + f + 4);
    EXPECT_EQ(swapped, expect);
    // Nothing tells the reader that the order differs; it has to find that out from the tag, which
    // arrives as 'pmoC'.
    MemoryStream reader(swapped);  // read in the default order
    EXPECT_EQ(Read(reader, data.size(), &st), data);
    EXPECT_EQ(st, 0);
  }
}

TEST_F(CompressStreamTest, DamagedBlocksAreRefused) {
  const Bytes text = CompressTestData("text", 20000);
  const Bytes noise = CompressTestData("random", 3000);
  const Bytes compressed = Write(1, text);
  const Bytes stored = Write(1, noise);
  ASSERT_LT(CompressHeadAt(compressed, 0).stored, 20000u);
  ASSERT_EQ(CompressHeadAt(stored, 0).stored, 3000u);
  // Both helpers return a function that captures by value, because the parameters are gone by the
  // time the damage is applied.
  auto set32 = [](size_t at, UInt32 v) {
    return [=](Bytes& b) { platform::WriteBE32(b.data() + at, v); };
  };
  auto flip = [](size_t at) { return [=](Bytes& b) { b[at] ^= 0x20; }; };
  // The offsets follow the block layout: 1 is in the tag, 12 the plain size, 17 and 20 the plain
  // digest, 40 the stored digest, 60 the stored bytes. The size limits are passed by exactly one:
  // 65571 against 2 * 32768 + 34 = 65570, and 32769 against 32768. 0xFFFFFFF0 is -16 when taken as
  // signed. A readBefore of 48 means the refusal came from the header alone.
  struct Case {
    const char* name;
    bool onStored;
    std::function<void(Bytes&)> damage;
    // Bytes of the lower stream read before the refusal; 0: not checked.
    size_t readBefore;
  } cases[] = {
      {"tag", false, flip(1), 0},
      {"stored-bytes digest", false, flip(40), 0},
      {"plain-bytes digest", false, flip(20), 0},
      {"a compressed byte", false, flip(60), 0},
      {"expands to another size", false, set32(12, 19999), 0},
      {"a byte of a stored block", true, flip(48 + 1500), 0},
      {"plain digest of a stored block", true, flip(17), 0},
      {"stored size above the stored block", false, set32(8, 65571), 48},
      {"plain size above a block", false, set32(12, 32769), 48},
      {"stored size negative", false, set32(8, 0xFFFFFFF0u), 48},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Bytes b = c.onStored ? stored : compressed;
    c.damage(b);
    MemoryStream lower(b);
    VCompressStream s(&lower, 0);
    ASSERT_EQ(s.DoOpenReading(), 0);
    Bytes out(100);
    SInt32 n = 100;
    EXPECT_EQ(s.DoGetData(out.data(), &n), 220);
    EXPECT_EQ(n, 0);
    EXPECT_EQ(s.GetError(), 220);
    if (c.readBefore) {
      EXPECT_EQ(lower.pos, c.readBefore);
    }
    // One refusal leaves exactly one entry on the error stack, and the close below still answers 0
    // instead of repeating the error.
    ASSERT_EQ(s.GetErrorStack().GetCount(), 1);
    EXPECT_EQ(s.GetErrorStack().GetLast()->GetCode(), 220);
    EXPECT_FALSE(s.GetErrorStack().GetLast()->Message().empty());
    EXPECT_EQ(s.DoCloseReading(), 0);
  }
}

TEST_F(CompressStreamTest, CutShortOrFailingLowerStreams) {
  const Bytes w = Write(1, CompressTestData("text", 20000));
  // A stream that simply ends gives 200, while the lower stream's own failure comes up unchanged
  // as 208. Keeping 60 bytes leaves the whole header and 12 stored bytes; failing at 100 strikes
  // 52 bytes into them.
  struct Case {
    const char* name;
    size_t keep;
    // The lower stream answers 208 from this position on (0: never).
    size_t failAt;
    SInt32 expect;
  } cases[] = {
      {"inside the header", 20, 0, 200},
      {"inside the stored bytes", 60, 0, 200},
      {"a lower failure inside the header", w.size(), 30, 208},
      {"a lower failure inside the stored bytes", w.size(), 100, 208},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MemoryStream lower(Bytes(w.begin(), w.begin() + SInt32(c.keep)));
    lower.getFailure = c.failAt ? 208 : 0;
    lower.failGetsAt = c.failAt;
    VCompressStream s(&lower, 0);
    ASSERT_EQ(s.DoOpenReading(), 0);
    Bytes out(100);
    SInt32 n = 100;
    EXPECT_EQ(s.DoGetData(out.data(), &n), c.expect);
    EXPECT_EQ(n, 0);
  }
  {
    SCOPED_TRACE("a failing put below: the status comes up and ends the write");
    MemoryStream lower;
    lower.failAfterPuts = 0;
    VCompressStream s(&lower, 1);
    ASSERT_EQ(s.DoOpenWriting(), 0);
    // Exactly one full block, because a block is written as soon as it is full: the failure must
    // show in the put itself and not only at the close.
    const Bytes data = CompressTestData("random", size_t(kCompressBlock));
    EXPECT_EQ(s.DoPutData(data.data(), SInt32(data.size())), 203);
    EXPECT_EQ(s.DoCloseWriting(true), 203);
    EXPECT_EQ(lower.closesForWriting, 0);
  }
}

TEST_F(CompressStreamTest, ReadingThroughTheLastBlockStopsAtTheNextChain) {
  // A stream of exactly one block ends with an empty block, which a reader
  // that took its 32,768 bytes has not met yet.
  const Bytes data = CompressTestData("text", size_t(kCompressBlock));
  Bytes w = Write(0, data);
  const Bytes next = {'N', 'E', 'X', 'T'};
  w.insert(w.end(), next.begin(), next.end());
  MemoryStream lower(w);
  VCompressStream s(&lower, 0);
  ASSERT_EQ(s.DoOpenReading(), 0);
  Bytes out(data.size());
  SInt32 n = SInt32(out.size());
  ASSERT_EQ(s.DoGetData(out.data(), &n), 0);
  EXPECT_EQ(out, data);
  SInt64 dropped = -1;
  EXPECT_EQ(s.ReadThroughLastBlock(&dropped), 0);
  EXPECT_EQ(dropped, 0);
  // The empty last block has been read although it delivered nothing; otherwise the position would
  // be 48 bytes short of the next chain.
  EXPECT_EQ(lower.pos, w.size() - next.size());
  EXPECT_EQ(s.ReadThroughLastBlock(&dropped), 0);  // already there: reads nothing
  EXPECT_EQ(dropped, 0);
  EXPECT_EQ(lower.pos, w.size() - next.size());
  EXPECT_EQ(s.DoCloseReading(), 0);

  // A reader that stopped early drops the rest, counted, and still stops
  // at the stream's end.
  const Bytes longer = CompressTestData("text", size_t(kCompressBlock) * 2 + 100);
  Bytes w2 = Write(1, longer);
  w2.insert(w2.end(), next.begin(), next.end());
  MemoryStream lower2(w2);
  VCompressStream s2(&lower2, 0);
  ASSERT_EQ(s2.DoOpenReading(), 0);
  n = 1000;
  ASSERT_EQ(s2.DoGetData(out.data(), &n), 0);
  EXPECT_EQ(s2.ReadThroughLastBlock(&dropped), 0);
  // 31,768 bytes are left of the first block, then come 32,768 and 100, together 64,636, which is
  // 65,636 less the 1,000 delivered.
  EXPECT_EQ(dropped, SInt64(longer.size()) - 1000);
  EXPECT_EQ(lower2.pos, w2.size() - next.size());
  EXPECT_EQ(s2.DoCloseReading(), 0);
  // Damage in what is skipped is still found.
  Bytes w3 = Write(1, longer);
  // The two full blocks ahead are sound, so the 220 can come only from checking the third, even
  // though its bytes are never delivered.
  w3[w3.size() - 60] ^= 1;  // in the last block's digests or bytes
  MemoryStream lower3(w3);
  VCompressStream s3(&lower3, 0);
  ASSERT_EQ(s3.DoOpenReading(), 0);
  EXPECT_EQ(s3.ReadThroughLastBlock(&dropped), 220);
  EXPECT_EQ(s3.DoCloseReading(), 0);
}

TEST_F(CompressStreamTest, DestroyingAnOpenWriterWritesItsLastBlock) {
  const Bytes data = CompressTestData("random", 100);
  MemoryStream lower;
  {
    VCompressStream s(&lower, 1);
    ASSERT_EQ(s.DoOpenWriting(), 0);
    ASSERT_EQ(s.DoPutData(data.data(), 100), 0);
  }
  EXPECT_EQ(lower.closesForWriting, 0);  // the lower stream stays open
  // 48 header bytes and the 100 plain bytes: random data does not get smaller and is stored as it
  // is.
  ASSERT_EQ(lower.bytes_.size(), 148u);
  SInt32 st = -1;
  EXPECT_EQ(Read(lower, 100, &st), data);
  EXPECT_EQ(st, 0);
}

TEST_F(CompressStreamTest, RoundTripsWithBothCodecs) {
  // Each block is coded on its own: a few whole blocks and a part of one show
  // what a million bytes would, at an eighth of the work.
  const size_t kSeveralBlocks = 4 * size_t(kCompressBlock) + 1000;
  // The sizes surround the block boundary: 32,767 bytes make one short block that is also the
  // last, 32,768 a full block and an empty one, 32,769 a full block and one of a single byte.
  for (SInt32 method : {0, 1})
    for (const char* kind : {"text", "binary", "repetitive", "random"})
      for (size_t size :
           {size_t(0), size_t(1), size_t(32767), size_t(32768), size_t(32769), kSeveralBlocks}) {
        SCOPED_TRACE(std::string(kind) + " " + std::to_string(size) + " method " +
                     std::to_string(method));
        const Bytes data = CompressTestData(kind, size);
        const Bytes w = Write(method, data);
        // Tiny sizes are left out because the 48-byte headers outweigh the data there. The kind is
        // made a string since comparing two char pointers would compare addresses.
        if (std::string(kind) == "repetitive" && size > 1000) {
          EXPECT_LT(w.size(), size / 4);
        }
        MemoryStream lower(w);
        SInt32 st = -1;
        // For size 0 this asks for no bytes and expects 0, whereas asking an empty stream for one
        // byte answers 200.
        EXPECT_EQ(Read(lower, size, &st), data);
        EXPECT_EQ(st, 0);
      }
}

}  // namespace
