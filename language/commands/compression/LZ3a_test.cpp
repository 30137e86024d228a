#include "language/commands/compression/LZ3a.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "language/commands/compression/Codecs.h"
#include "language/commands/compression/CompressionTestSupport.h"
#include "platform/Memory.h"

namespace language::compression {
namespace {

using test::Bytes;
using test::Cat;
using test::Of;

// The compressor's destination with room for what it may write (length +
// 34) and a guard after it that must stay untouched.
constexpr UInt8 kLZ3aGuard = 0xA5;
Bytes CompressLZ3a(const Bytes& input, size_t* guardTouched = nullptr) {
  Bytes out(input.size() + 34 + 64, kLZ3aGuard);
  const SInt32 n = LZ3aCompress(input.data(), out.data(), SInt32(input.size()));
  EXPECT_GE(n, 0);
  if (guardTouched) {
    *guardTouched = 0;
    for (size_t i = input.size() + 34; i < out.size(); ++i) *guardTouched += out[i] != kLZ3aGuard;
  }
  out.resize(size_t(std::max(n, 0)));
  return out;
}

// Expands into exactly capacity bytes followed by a guard; answers the
// result and checks the guard.
SInt32 ExpandLZ3a(const Bytes& stream, SInt32 capacity, Bytes* output = nullptr) {
  Bytes out(size_t(capacity) + 64, kLZ3aGuard);
  const SInt32 n = LZ3aExpand(stream.data(), out.data(), capacity, SInt32(stream.size()));
  for (size_t i = size_t(capacity); i < out.size(); ++i)
    EXPECT_EQ(out[i], kLZ3aGuard) << "written past the destination at " << i;
  if (output) output->assign(out.begin(), out.begin() + std::max(n, 0));
  return n;
}

// Streams worked out by hand from the format: the set of three bytes, its
// eight entries filled in turn by the table-wide cycle counter, control words
// low byte first, copy items A, B.
TEST(LZ3aCodec, GoldenStreams) {
  struct Case {
    const char* what;
    Bytes input, stream;
  };
  const Bytes header = {0, 0, 0, 0};
  const Bytes stored = {1, 0, 0, 0};
  const Case cases[] = {
      {"empty: the stored form of nothing", {}, stored},
      {"under 18 bytes, even repeated, is stored", Of("abcabcabcabcabcab"),
       Cat({stored, Of("abcabcabcabcabcab")})},
      // Set 14 ("aaa"): three literals, position 0 goes into entry 112
      // (cycle 0); every copy then finds it first for 18 bytes, reading
      // bytes it writes itself. The last two bytes are literals.
      {"a run of one byte", Bytes(41, 'a'),
       Cat({header, {0x98, 0xFF}, Of("aaa"), {0x0F, 0x70, 0x0F, 0x70}, Of("aa")})},
      // No entry is written yet: entry 1920 (set 240's first) holds the
      // constant text, which these 18 bytes match.
      {"a copy from an unwritten entry", Of("123456789012345678xyz"),
       Cat({header, {0xF1, 0xFF, 0x7F, 0x80}, Of("xyz")})},
      // Literals insert the position two back, so position k lands in slot
      // k mod 8 of its set: "EFG" (position 4) is entry 8 x 503 + 4 = 4028,
      // whose high bits go to A. A full group of literals has control 0.
      {"a copy from a later slot, after a full group",
       Of("ABCDEFGHIJKLMNOPQRSTEFGHIJKLMNOPQRSTabc"),
       Cat({header,
            {0, 0},
            Of("ABCDEFGHIJKLMNOP"),
            {0x10, 0xFF},
            Of("QRST"),
            {0xFD, 0xBC},
            Of("abc")})},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(CompressLZ3a(c.input), c.stream);
    Bytes back;
    EXPECT_EQ(ExpandLZ3a(c.stream, SInt32(c.input.size()), &back), SInt32(c.input.size()));
    EXPECT_EQ(back, c.input);
  }
}

// Inputs of many shapes and lengths (around the 18-byte tail and the
// 288-byte run of full groups) come back whole; a compressed stream is never
// longer than its input, the stored form four bytes longer, and nothing is
// written past length + 34.
TEST(LZ3aCodec, CorpusRoundTripsWithinItsBounds) {
  std::mt19937 random(69);
  const std::string text =
      "The quick brown fox jumps over the lazy dog; records, tables and fields "
      "are read and written again. ";
  auto make = [&](int shape, size_t length) {
    Bytes data(length);
    for (size_t i = 0; i < length; ++i) {
      switch (shape) {
        case 0: data[i] = UInt8(text[i % text.size()]); break;
        case 1: data[i] = UInt8(random()); break;
        case 2: data[i] = UInt8(i / 300); break;                      // long runs
        case 3: data[i] = UInt8(random() % 4 ? 0 : random()); break;  // sparse binary
        default: data[i] = UInt8((i * 7) % 5 + (i / 1000)); break;    // short cycles
      }
    }
    return data;
  };
  for (int shape = 0; shape < 5; ++shape) {
    for (size_t length : {1u, 17u, 18u, 19u, 35u, 287u, 288u, 289u, 1000u, 32000u, 100000u}) {
      SCOPED_TRACE(testing::Message() << "shape " << shape << ", " << length << " bytes");
      const Bytes input = make(shape, length);
      size_t guardTouched = 0;
      const Bytes stream = CompressLZ3a(input, &guardTouched);
      EXPECT_EQ(guardTouched, 0u);
      ASSERT_GE(stream.size(), 4u);
      if (stream[0] == 1) {
        EXPECT_EQ(stream.size(), length + 4);
      } else {
        EXPECT_LE(stream.size(), length);
      }
      Bytes back;
      EXPECT_EQ(ExpandLZ3a(stream, SInt32(length), &back), SInt32(length));
      EXPECT_EQ(back, input);
    }
  }
  // Text compresses well; random bytes end stored.
  EXPECT_LT(CompressLZ3a(make(0, 100000)).size(), 20000u);
  EXPECT_EQ(CompressLZ3a(make(1, 1000))[0], 1);
}

// A damaged stream ends with -4 and writes nothing past its destination: the
// expander checks every item against both ends.
TEST(LZ3aCodec, DamagedStreamsAreRefusedWithinBounds) {
  const Bytes header = {0, 0, 0, 0};
  struct Case {
    const char* what;
    Bytes stream;
    SInt32 capacity;
  };
  const Case cases[] = {
      {"shorter than its header", {0, 0}, 10},
      {"stored form larger than the destination", Cat({{1, 0, 0, 0}, Of("abcdef")}), 5},
      {"a control word and nothing after it", Cat({header, {0x00, 0x00}}), 10},
      {"half a control word", Cat({header, {0x00}}), 10},
      {"a copy cut after its first byte", Cat({header, {0x01, 0x00, 0x0F}}), 100},
      {"a copy past the destination", Cat({header, {0xFF, 0xFF, 0x0F, 0x00}}), 17},
      {"literals past the destination", Cat({header, {0x00, 0x00}, Of("abcd")}), 3},
      {"copies past the destination",
       Cat({header, {0xFF, 0xFF}, {0x0F, 0, 0x0F, 0, 0x0F, 0, 0x0F, 0}}), 71},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(ExpandLZ3a(c.stream, c.capacity), kLZ3aDamagedStream);
  }
  EXPECT_EQ(LZ3aExpand(cases[0].stream.data(), nullptr, -1, 2), kLZ3aDamagedStream);
  // Exactly filling the destination is no damage.
  EXPECT_EQ(ExpandLZ3a(cases[7].stream, 72), 72);
}

TEST(LZ3aCodec, EntriesAnswerTheMemoryErrorWithoutTheirWorkArea) {
  const Bytes input(100, 'x');
  Bytes out(200);
  platform::sim::FailAllocationAfter(1);
  EXPECT_EQ(LZ3aCompress(input.data(), out.data(), 100), memFullErr);
  platform::sim::FailAllocationAfter(1);
  EXPECT_EQ(LZ3aExpand(input.data(), out.data(), 100, 100), memFullErr);
  platform::sim::ResetMemoryHooks();
}

}  // namespace
}  // namespace language::compression
