#include "language/commands/compression/CompressedContainer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "language/commands/compression/Codecs.h"
#include "language/commands/compression/CompressionTestSupport.h"
#include "platform/Endian.h"
#include "platform/Memory.h"

namespace language::compression {
namespace {

using test::Bytes;
using test::BytesOf;
using test::Cat;
using test::HandleOf;
using test::RandomData;
using test::TextData;

Bytes BigWord(UInt32 v) { return {UInt8(v >> 24), UInt8(v >> 16), UInt8(v >> 8), UInt8(v)}; }

// Every test runs with blocks moving at each resize, so an address kept
// across the handle's growth or shrinking shows.
class CompressedContainerTest : public ::testing::Test {
 protected:
  void SetUp() override { platform::sim::SetMoveOnResize(true); }
  void TearDown() override { platform::sim::ResetMemoryHooks(); }

  // Compresses a copy of data and answers the container.
  static Bytes Contain(const Bytes& data, SInt16 method) {
    Handle h = HandleOf(data);
    const SInt32 n = CompressBlobHandle(method, h);
    EXPECT_GT(n, 0);
    EXPECT_EQ(GetHandleSize(h), n);
    Bytes container = BytesOf(h);
    DisposeHandle(h);
    return container;
  }
  // Expands a copy of container: the result and what the handle holds.
  static SInt32 Expand(const Bytes& container, Bytes* out) {
    Handle h = HandleOf(container);
    const SInt32 n = ExpandBlobHandle(h);
    *out = BytesOf(h);
    DisposeHandle(h);
    return n;
  }
};

TEST_F(CompressedContainerTest, ChunkChecksumRotatesWordsThenLeftoverBytes) {
  EXPECT_EQ(ChunkChecksum("abc", 3), 0x00000246u);
  EXPECT_EQ(ChunkChecksum("abcde", 5), 0x85898D5Bu);  // one word, then one byte
  EXPECT_EQ(ChunkChecksum("", 0), 0u);
}

// A container laid out by hand: 255 bytes of 'a' are three literals and
// fourteen 18-byte copies of entry 112 in two groups.
TEST_F(CompressedContainerTest, GoldenContainerOfTheFastMethod) {
  const Bytes copy = {0x0F, 0x70};
  Bytes stream = Cat({{0, 0, 0, 0, 0xF8, 0xFF}, Bytes(3, 'a')});
  for (int i = 0; i < 13; ++i) stream = Cat({stream, copy});
  stream = Cat({stream, {0xFF, 0xFF}, copy});
  ASSERT_EQ(stream.size(), 39u);
  const Bytes golden =
      Cat({BigWord(kContainerMagic), BigWord(0x4C5A3361), BigWord(255), BigWord(39),
           BigWord(0x0B0B0945), BigWord(0xD2262E8A), BigWord(1), stream});
  EXPECT_EQ(Contain(Bytes(255, 'a'), kLZ3aMethod), golden);
  Bytes back;
  EXPECT_EQ(Expand(golden, &back), 255);
  EXPECT_EQ(back, Bytes(255, 'a'));
}

// The LZSS method's container around the raw codec's stream: the tag, the
// chunk header's two checksums, and the stream as the codec writes it.
TEST_F(CompressedContainerTest, ContainerOfTheLZSSMethodHoldsTheCodecStream) {
  const Bytes data = TextData(1000);
  Bytes stream(2 * data.size());
  stream.resize(size_t(LZSSCompress(data.data(), stream.data(), SInt32(data.size()))));
  ASSERT_LT(stream.size() + 16, data.size());
  const Bytes expected =
      Cat({BigWord(kContainerMagic), BigWord(0x4C5A5353), BigWord(1000),
           BigWord(UInt32(stream.size())), BigWord(ChunkChecksum(data.data(), 1000)),
           BigWord(ChunkChecksum(stream.data(), SInt32(stream.size()))), BigWord(1), stream});
  EXPECT_EQ(Contain(data, kLZSSMethod), expected);
  EXPECT_EQ(Contain(data, 0), expected) << "any other method number is LZSS";
}

// Lengths at the chunk boundaries and contents that compress, do not, or
// change from chunk to chunk (stored chunks after compressed ones copy down,
// a stored chunk with no room below shifts the rest up) come back whole.
TEST_F(CompressedContainerTest, DataComesBackWholeAcrossChunkLayouts) {
  struct Case {
    const char* what;
    Bytes data;
    size_t chunks;
  };
  const Case cases[] = {
      {"255 bytes: one chunk", TextData(255), 1},
      {"32,000 bytes", TextData(32000), 1},
      {"32,001 bytes", TextData(32001), 2},
      {"64,000 bytes: two full chunks, no remainder", TextData(64000), 2},
      {"random, then text, then random",
       Cat({RandomData(40000, 1), TextData(50000), RandomData(20000, 2)}), 4},
      {"text, then random, then text", Cat({TextData(32000), RandomData(32000, 3), TextData(1000)}),
       3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Both methods' containers expand alike: the method is read from the
    // header, never given.
    std::vector<Bytes> containers;
    for (SInt16 method : {kLZ3aMethod, kLZSSMethod}) {
      SCOPED_TRACE(method);
      const Bytes container = Contain(c.data, method);
      EXPECT_LE(SInt64(container.size()), ContainerBound(SInt64(c.data.size())));
      size_t chunks = 0;
      for (size_t at = 12; at < container.size(); ++chunks)
        at += 16 + platform::ReadBE32(container.data() + at);
      EXPECT_EQ(chunks, c.chunks);
      Bytes back;
      EXPECT_EQ(Expand(container, &back), SInt32(c.data.size()));
      EXPECT_EQ(back, c.data);
      containers.push_back(container);
    }
    EXPECT_NE(containers[0], containers[1]);
  }
}

TEST_F(CompressedContainerTest, RandomDataIsStoredChunkByChunk) {
  const Bytes data = RandomData(100000, 69);
  const Bytes container = Contain(data, kLZ3aMethod);
  ASSERT_EQ(container.size(), 100000u + 12 + 4 * 16);
  for (size_t i = 0; i < 4; ++i) {
    const size_t at = 12 + i * 32016, n = i < 3 ? 32000 : 4000;
    EXPECT_EQ(platform::ReadBE32(&container[at]), n);
    EXPECT_EQ(platform::ReadBE32(&container[at + 4]), ChunkChecksum(&data[i * 32000], SInt32(n)));
    EXPECT_EQ(platform::ReadBE32(&container[at + 12]), 0u) << "stored";
    EXPECT_TRUE(std::equal(&data[i * 32000], &data[i * 32000] + n, &container[at + 16]));
  }
}

TEST_F(CompressedContainerTest, RefusalsLeaveTheHandleAsItWas) {
  const Bytes container = Contain(RandomData(1000, 7), kLZ3aMethod);  // stored: 1,028 bytes
  Bytes otherTag = container;
  platform::WriteBE32(&otherTag[4], 0x4C5A3362);
  struct Case {
    const char* what;
    Bytes data;
    bool compress;
    SInt32 result;
  };
  const Case cases[] = {
      {"254 bytes", TextData(254), true, kContainerTooShortToCompress},
      {"a container", container, true, kContainerAlreadyCompressed},
      {"no magic, 1000 bytes", TextData(1000), false, kContainerNotCompressed},
      {"no magic, 28 bytes", TextData(28), false, kContainerNotCompressed},
      {"27 bytes with the magic", Bytes(container.begin(), container.begin() + 27), false,
       kContainerNotCompressed},
      {"another method", otherTag, false, kContainerUnknownMethod},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Handle h = HandleOf(c.data);
    EXPECT_EQ(c.compress ? CompressBlobHandle(kLZSSMethod, h) : ExpandBlobHandle(h), c.result);
    EXPECT_EQ(BytesOf(h), c.data);
    DisposeHandle(h);
  }
  EXPECT_EQ(CompressBlobHandle(kLZ3aMethod, nullptr), 0);
  EXPECT_EQ(ExpandBlobHandle(nullptr), kContainerNotCompressed);
}

// Damage to a container of a compressed chunk, a stored chunk and a
// compressed remainder. A layout that does not add up is refused before the
// handle changes; a checksum failure is found while expanding (the handle
// then has the uncompressed length).
class CompressedContainerMethodTest : public CompressedContainerTest,
                                      public ::testing::WithParamInterface<SInt16> {};

TEST_P(CompressedContainerMethodTest, DamageIsReportedNeverExpanded) {
  const Bytes data = Cat({TextData(32000), RandomData(32000, 5), TextData(3000)});
  const Bytes container = Contain(data, GetParam());
  const size_t first = 12;
  const size_t second = first + 16 + platform::ReadBE32(&container[first]);
  const size_t third = second + 16 + 32000;
  ASSERT_EQ(platform::ReadBE32(&container[first + 12]), 1u);
  ASSERT_EQ(platform::ReadBE32(&container[second + 12]), 0u);
  ASSERT_EQ(platform::ReadBE32(&container[third + 12]), 1u);
  using Edit = void (*)(Bytes&, size_t, size_t, size_t);
  struct Case {
    const char* what;
    Edit edit;
    SInt32 result;
    bool unchanged;
  };
  const Case cases[] = {
      {"a compressed chunk's stored byte",
       [](Bytes& c, size_t a, size_t, size_t) { c[a + 16 + 5] ^= 0x40; }, kContainerDamaged, false},
      {"a stored chunk's byte", [](Bytes& c, size_t, size_t b, size_t) { c[b + 16 + 31999] ^= 1; },
       kContainerDamaged, false},
      {"the last chunk's stored checksum",
       [](Bytes& c, size_t, size_t, size_t t) { c[t + 8] ^= 1; }, kContainerDamaged, false},
      {"the uncompressed checksum of a compressed chunk",
       [](Bytes& c, size_t a, size_t, size_t) { c[a + 4] ^= 1; }, kContainerChunkUnexpanded, false},
      {"a stream damaged under a matching stored checksum",
       [](Bytes& c, size_t a, size_t, size_t) {
         const SInt32 s = SInt32(platform::ReadBE32(&c[a]));
         c[a + 16 + 8] ^= 0x10;
         platform::WriteBE32(&c[a + 8], ChunkChecksum(&c[a + 16], s));
       },
       kContainerChunkUnexpanded, false},
      {"a negative length", [](Bytes& c, size_t, size_t, size_t) { c[8] = 0x80; },
       kContainerDamaged, true},
      {"a longer length than the chunks hold",
       [](Bytes& c, size_t, size_t, size_t) { platform::WriteBE32(&c[8], 0x7FFFFFFF); },
       kContainerDamaged, true},
      {"a stored chunk of another length",
       [](Bytes& c, size_t, size_t b, size_t) { platform::WriteBE32(&c[b], 31999); },
       kContainerDamaged, true},
      {"a compressed chunk storing more than its chunk",
       [](Bytes& c, size_t, size_t, size_t t) { platform::WriteBE32(&c[t], 3001); },
       kContainerDamaged, true},
      {"a negative stored length",
       [](Bytes& c, size_t a, size_t, size_t) { platform::WriteBE32(&c[a], 0xFFFFFFF0); },
       kContainerDamaged, true},
      {"a flag neither 0 nor 1",
       [](Bytes& c, size_t a, size_t, size_t) { platform::WriteBE32(&c[a + 12], 2); },
       kContainerDamaged, true},
      {"the last chunk cut short", [](Bytes& c, size_t, size_t, size_t) { c.pop_back(); },
       kContainerDamaged, true},
      {"the last chunk missing", [](Bytes& c, size_t, size_t, size_t t) { c.resize(t); },
       kContainerDamaged, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Bytes damaged = container;
    c.edit(damaged, first, second, third);
    Bytes after;
    EXPECT_EQ(Expand(damaged, &after), c.result);
    if (c.unchanged) {
      EXPECT_EQ(after, damaged);
    } else {
      EXPECT_EQ(after.size(), data.size());
    }
  }
}

// Each allocation refused in turn: the work area and the growth leave the
// handle as it was when compressing; a codec without memory stores its
// chunk. Expanding, the work area leaves it, the growth and the codec's own
// memory leave it at the uncompressed length.
TEST_P(CompressedContainerMethodTest, MemoryFailuresAreCleanMemoryErrors) {
  const Bytes data = TextData(40000);
  const Bytes container = Contain(data, GetParam());
  const SInt32 firstChunkStored =
      SInt32(container.size()) + 32000 - SInt32(platform::ReadBE32(&container[12]));
  struct Case {
    SInt32 failing;
    SInt32 compressed, expanded;
  };
  const Case cases[] = {
      {1, memFullErr, memFullErr},
      {2, memFullErr, memFullErr},
      {3, firstChunkStored, memFullErr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.failing);
    Handle h = HandleOf(data);
    platform::sim::FailAllocationAfter(c.failing);
    EXPECT_EQ(CompressBlobHandle(GetParam(), h), c.compressed);
    platform::sim::FailAllocationAfter(0);
    if (c.compressed == memFullErr) {
      EXPECT_EQ(BytesOf(h), data);
    } else {
      EXPECT_EQ(ExpandBlobHandle(h), SInt32(data.size()));
      EXPECT_EQ(BytesOf(h), data);
    }
    DisposeHandle(h);

    h = HandleOf(container);
    platform::sim::FailAllocationAfter(c.failing);
    EXPECT_EQ(ExpandBlobHandle(h), c.expanded);
    platform::sim::FailAllocationAfter(0);
    if (c.failing == 1) {
      EXPECT_EQ(BytesOf(h), container);
    } else {
      EXPECT_EQ(GetHandleSize(h), Size(data.size()));
    }
    DisposeHandle(h);
  }
}

INSTANTIATE_TEST_SUITE_P(BothMethods, CompressedContainerMethodTest,
                         ::testing::Values(kLZ3aMethod, kLZSSMethod));

}  // namespace
}  // namespace language::compression
