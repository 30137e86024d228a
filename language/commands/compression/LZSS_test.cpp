#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "language/commands/compression/Codecs.h"
#include "language/commands/compression/LZSSCodec.h"
#include "language/commands/compression/LZSSTestSupport.h"
#include "platform/Memory.h"

namespace language::compression {
namespace {

using language::compression::test::LZSSCompressed;
using language::compression::test::RandomBytes;
using language::compression::test::RecordImages;
using language::compression::test::WordText;

// Packs (width, value) fields most significant bit first.
using Fields = std::vector<std::pair<int, UInt32>>;

std::vector<UInt8> PackBits(const Fields& fields, bool flush) {
  std::vector<UInt8> out;
  UInt32 acc = 0;
  int bits = 0;
  auto put = [&](int width, UInt32 value) {
    for (int i = width - 1; i >= 0; --i) {
      acc = (acc << 1) | ((value >> i) & 1);
      if (++bits == 8) {
        out.push_back(static_cast<UInt8>(acc));
        acc = 0;
        bits = 0;
      }
    }
  };
  for (const auto& [width, value] : fields) put(width, value);
  if (flush) {
    put(7, 0);  // the compressor's closing zero bits; a partial byte is left out
  } else if (bits > 0) {
    put(8 - bits, 0);
  }
  return out;
}

struct Expanded {
  SInt32 result;
  std::string bytes;
};

// Expands into a destination with guard bytes after the expected length.
Expanded Expand(const std::vector<UInt8>& stream, size_t expected) {
  std::vector<UInt8> out(expected + 64, 0xA5);
  const SInt32 r = LZSSExpand(stream.data(), out.data(), static_cast<SInt32>(expected),
                              static_cast<SInt32>(stream.size()));
  for (size_t i = expected; i < out.size(); ++i) {
    if (out[i] != 0xA5) ADD_FAILURE() << "byte " << i << " written past the expected length";
  }
  return {r, std::string(out.begin(), out.begin() + static_cast<std::ptrdiff_t>(expected))};
}

std::string RoundTrip(const std::string& input) {
  const std::vector<UInt8> stream = LZSSCompressed(input);
  EXPECT_FALSE(stream.empty());
  const Expanded e = Expand(stream, input.size());
  EXPECT_EQ(e.result, static_cast<SInt32>(input.size()));
  return e.bytes;
}

// The parse as the expander decodes it: "." per literal, "length@distance
// code" per match.
std::string ParseOf(const std::string& input) {
  const std::vector<UInt8> stream = LZSSCompressed(input);
  std::string parse;
  std::vector<UInt8> out(input.size());
  const SInt32 r = lzss::ExpandObserved(
      stream.data(), out.data(), static_cast<SInt32>(input.size()),
      static_cast<SInt32>(stream.size()),
      [](void* context, const lzss::DecodedItem& item) {
        auto* text = static_cast<std::string*>(context);
        if (!text->empty()) *text += ' ';
        *text += item.distance < 0
                     ? "."
                     : std::to_string(item.length) + "@" + std::to_string(item.distance);
      },
      &parse);
  EXPECT_EQ(r, static_cast<SInt32>(input.size()));
  return parse;
}

std::string Literals(int n) {
  std::string s;
  for (int i = 0; i < n; ++i) s += i ? " ." : ".";
  return s;
}

TEST(LZSSCodec, RoundTripsACorpus) {
  const std::string head = RandomBytes(100, 7);
  struct Case {
    const char* name;
    std::string input;
  };
  const Case cases[] = {
      {"one byte", "Q"},
      {"two bytes", "ab"},
      {"a run of one byte", std::string(100000, 'x')},
      {"text", WordText(60000, 1)},
      {"record images", RecordImages(70000)},
      {"random bytes", RandomBytes(70000, 3)},
      // The window slides from 8,449 bytes on.
      {"just past the first slide", WordText(8449, 5)},
      // A match at the largest distance, running across the 8,192-byte
      // boundary between the expander's pieces.
      {"a copy across the piece boundary", head + RandomBytes(8091, 9) + head + "tail"},
      {"runs of every length",
       [] {
         std::string s;
         for (int n = 1; n < 600; n += 7)
           s += std::string(static_cast<size_t>(n), static_cast<char>('a' + n % 26));
         return s;
       }()},
      // Long enough that the item buffer fills and several blocks are sent.
      {"many blocks", WordText(200000, 11) + RandomBytes(40000, 12) + WordText(100000, 13)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(RoundTrip(c.input), c.input);
  }
}

TEST(LZSSCodec, CompressesRedundantDataAndBoundsRandomData) {
  const std::string text = WordText(100000, 21);
  EXPECT_LT(LZSSCompressed(text).size(), text.size() / 2);
  EXPECT_LT(LZSSCompressed(std::string(100000, 'x')).size(), 100u);
  // Random data costs about a bit per byte more than it holds, and every
  // length the container hands the codec stays within twice its size.
  const std::string random = RandomBytes(32000, 22);
  EXPECT_LT(LZSSCompressed(random).size(), random.size() + random.size() / 16);
  for (size_t n = 255; n < 600; n += 37) {
    EXPECT_LE(LZSSCompressed(RandomBytes(n, static_cast<UInt32>(n))).size(), 2 * n) << n;
  }
}

TEST(LZSSCodec, GoldenStreamsOfSmallBlocks) {
  struct Case {
    const char* name;
    std::string input;
    std::vector<UInt8> stream;
  };
  const Case cases[] = {
      // One block of no symbols: both code-length tables of the literal
      // code in the single-value form for symbol 0, the distance code for
      // class 0.
      {"empty", "", PackBits({{16, 0}, {5, 0}, {5, 0}, {9, 0}, {9, 0}, {4, 0}, {4, 0}}, true)},
      // One literal repeated: its code takes no bits at all.
      {"one repeated literal", "aaa",
       PackBits({{16, 3}, {5, 0}, {5, 0}, {9, 0}, {9, 'a'}, {4, 0}, {4, 0}}, true)},
      // Two literals, no match: the length-coding lengths with the
      // 2-bit zero count after the third, a run of 97 zero lengths, and
      // the distance code as 4 bits 0 and 4 bits 0.
      {"two literals", "ab",
       PackBits({{16, 2},
                 {5, 4},
                 {3, 0},
                 {3, 0},
                 {3, 1},
                 {2, 0},
                 {3, 1},
                 {9, 'b' + 1},
                 {1, 0},
                 {9, 'a' - 20},
                 {1, 1},
                 {1, 1},
                 {4, 0},
                 {4, 0},
                 {1, 0},
                 {1, 1}},
                true)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(LZSSCompressed(c.input), c.stream);
    const Expanded e = Expand(c.stream, c.input.size());
    EXPECT_EQ(e.result, static_cast<SInt32>(c.input.size()));
    EXPECT_EQ(e.bytes, c.input);
  }
  EXPECT_EQ(LZSSCompressed("").size(), 7u);
}

TEST(LZSSCodec, ExpandsLongLengthCodingLengths) {
  // Length-coding lengths 1 to 8 (7 as 1110, 8 as 11110), symbols 7 and 8
  // with 8-bit codes: 1111 1110 and 1111 1111 by the canonical order.
  // Literal lengths: 65 zeros (symbol 2, code 110, 45 in 9 bits), then 'A'
  // and 'B' of length 1 (symbol 3, code 1110 each).
  const std::vector<UInt8> stream =
      PackBits({{16, 3},      {5, 9},     {3, 1},        {3, 2},      {3, 3},       {2, 0},
                {3, 4},       {3, 5},     {3, 6},        {4, 0b1110}, {5, 0b11110}, {5, 0b11110},
                {9, 'B' + 1}, {3, 0b110}, {9, 'A' - 20}, {4, 0b1110}, {4, 0b1110},  {4, 0},
                {4, 0},       {1, 1},     {1, 0},        {1, 1}},
               false);
  const Expanded e = Expand(stream, 3);
  EXPECT_EQ(e.result, 3);
  EXPECT_EQ(e.bytes, "BAB");
}

TEST(LZSSCodec, ExpandsCodesOf13To16BitsThroughTheTrees) {
  // Literal lengths 1 to 16 for bytes 0 to 15 and 16 for byte 16, each
  // written with a length-coding code of 4 bits for every length.
  Fields fields = {{16, 6}, {5, 19}, {3, 0}, {3, 0}, {3, 0}, {2, 0}};
  for (int symbol = 3; symbol < 19; ++symbol) fields.push_back({3, 4});
  fields.push_back({9, 17});
  for (int length = 1; length <= 16; ++length)
    fields.push_back({4, static_cast<UInt32>(length - 1)});
  fields.push_back({4, 15});
  fields.insert(fields.end(), {{4, 0}, {4, 0}});
  // Byte n (below 16) has n one bits and a zero; byte 16 sixteen one bits.
  fields.insert(fields.end(),
                {{13, 0x1FFE}, {14, 0x3FFE}, {15, 0x7FFE}, {16, 0xFFFE}, {16, 0xFFFF}, {1, 0}});
  const std::vector<UInt8> stream = PackBits(fields, false);
  const Expanded e = Expand(stream, 6);
  EXPECT_EQ(e.result, 6);
  EXPECT_EQ(e.bytes, std::string("\x0c\x0d\x0e\x0f\x10\x00", 6));
}

TEST(LZSSCodec, ParsesWithTheOneStepLazyRule) {
  struct Case {
    const char* name;
    std::string input;
    std::string parse;
  };
  const Case cases[] = {
      {"distance code 0 repeats the previous byte", "aaaaaaaaaa", ". 9@0"},
      // At "abcde" the match "abc" (3) loses to "bcde" (4) one byte on:
      // 'a' goes as a literal.
      {"a longer match next wins", "abcXbcdeYabcdeZ", Literals(10) + " 4@5 ."},
      // At "abcd" the match "abc" (3) ties with "bcd" (3) one byte on and is
      // kept.
      {"an equal match next keeps the current one", "abcXbcdYabcdZ", Literals(8) + " 3@7 . ."},
      // The last "abc" matches eight bytes of the window but only three are
      // left in the input.
      {"matches are cut to the input left", std::string("abc\0\0\0\0\0abc", 11),
       Literals(4) + " 4@0 3@7"},
      {"a match of the largest length", std::string(2 + 256 + 10, 'z'), ". 256@0 11@0"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(ParseOf(c.input), c.parse);
  }
}

TEST(LZSSCodec, LimitsCodeLengthsToSixteenBitsFillingTheCodeSpace) {
  UInt32 frequencies[2 * lzss::kLiteralLengthSymbols - 1] = {};
  UInt32 a = 1;
  UInt32 b = 1;
  for (int symbol = 0; symbol < 25; ++symbol) {
    frequencies[symbol * 7] = a;
    const UInt32 next = a + b;
    a = b;
    b = next;
  }
  UInt8 lengths[lzss::kLiteralLengthSymbols];
  UInt16 codes[lzss::kLiteralLengthSymbols];
  const int root = lzss::BuildHuffmanCode(lzss::kLiteralLengthSymbols, frequencies, lengths, codes);
  EXPECT_GE(root, lzss::kLiteralLengthSymbols);
  UInt32 space = 0;
  int longest = 0;
  for (int i = 0; i < lzss::kLiteralLengthSymbols; ++i) {
    EXPECT_EQ(lengths[i] != 0, i % 7 == 0 && i < 25 * 7) << i;
    if (lengths[i]) space += 1u << (16 - lengths[i]);
    longest = std::max<int>(longest, lengths[i]);
  }
  EXPECT_EQ(space, 65536u);
  EXPECT_EQ(longest, 16);
  // Less frequent symbols never get shorter codes.
  for (int i = 7; i < 25 * 7; i += 7) EXPECT_LE(lengths[i], lengths[i - 7]) << i;
}

TEST(LZSSCodec, RefusesDamagedStreamsWithoutWritingOutside) {
  const std::vector<UInt8> run = LZSSCompressed("aaaaaaaaaa");
  const std::string text = WordText(5000, 31);
  std::vector<UInt8> truncated = LZSSCompressed(text);
  truncated.resize(truncated.size() / 2);
  // A block of one symbol whose literal lengths are given, with the
  // length-coding code in its single-value form for symbol 3 (length 1).
  auto literalLengths = [](UInt32 n) {
    return PackBits({{16, 1}, {5, 0}, {5, 3}, {9, n}, {4, 0}, {4, 0}, {16, 0}}, false);
  };
  struct Case {
    const char* name;
    std::vector<UInt8> stream;
    size_t expected;
  };
  const Case cases[] = {
      {"a match running past the expected length", run, 5},
      {"a block of no symbols where output is due", LZSSCompressed(""), 5},
      {"more output asked than the stream holds", LZSSCompressed("hello"), 100},
      {"a truncated stream", truncated, text.size()},
      {"an incomplete literal length set", literalLengths(1), 1},
      {"an over-full literal length set", literalLengths(3), 1},
      {"a literal count beyond its alphabet",
       PackBits({{16, 1}, {5, 0}, {5, 3}, {9, 511}, {4, 0}, {4, 0}}, false), 1},
      {"a length-coding count beyond its alphabet", PackBits({{16, 1}, {5, 20}, {16, 0}}, false),
       1},
      {"a single literal/length symbol beyond its alphabet",
       PackBits({{16, 1}, {5, 0}, {5, 0}, {9, 0}, {9, 510}, {4, 0}, {4, 0}}, false), 1},
      {"a single distance class beyond its alphabet",
       PackBits({{16, 1}, {5, 0}, {5, 0}, {9, 0}, {9, 300}, {4, 0}, {4, 14}}, false), 1},
      {"a distance count beyond its alphabet",
       PackBits({{16, 1}, {5, 0}, {5, 0}, {9, 0}, {9, 300}, {4, 15}, {16, 0}}, false), 1},
      {"a length of 17", PackBits({{16, 1}, {5, 1}, {14, 0b11111111111110}, {16, 0}}, false), 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Expand(c.stream, c.expected).result, -4);
  }

  // Every single-bit change of a stream either expands or is refused; the
  // guard bytes and the sanitizer build show nothing is written outside.
  const std::string input = WordText(300, 32) + RandomBytes(100, 33) + std::string(300, 'q');
  const std::vector<UInt8> stream = LZSSCompressed(input);
  for (size_t i = 0; i < stream.size(); ++i) {
    for (int bit = 0; bit < 8; ++bit) {
      std::vector<UInt8> damaged = stream;
      damaged[i] ^= static_cast<UInt8>(1 << bit);
      const SInt32 r = Expand(damaged, input.size()).result;
      ASSERT_TRUE(r == -4 || r == static_cast<SInt32>(input.size()))
          << i << ":" << bit << " gave " << r;
    }
  }
}

class LZSSMemory : public ::testing::Test {
 protected:
  void TearDown() override { platform::sim::ResetMemoryHooks(); }
};

TEST_F(LZSSMemory, EveryFailedAllocationAnswersMemFullOrASmallerItemBuffer) {
  const std::string input = WordText(40000, 41) + RandomBytes(20000, 42);
  const std::vector<UInt8> whole = LZSSCompressed(input);
  const SInt32 ptrs = platform::sim::LivePtrCount();
  bool smallerBuffer = false;
  for (SInt32 n = 1; n <= 20; ++n) {
    SCOPED_TRACE(n);
    std::vector<UInt8> out(2 * input.size());
    platform::sim::FailAllocationAfter(n);
    const SInt32 r = LZSSCompress(input.data(), out.data(), static_cast<SInt32>(input.size()));
    platform::sim::FailAllocationAfter(0);
    EXPECT_EQ(platform::sim::LivePtrCount(), ptrs);
    if (r == memFullErr) continue;
    ASSERT_GT(r, 0);
    out.resize(static_cast<size_t>(r));
    // With the full item buffer refused, a smaller one cuts other blocks.
    if (out != whole) smallerBuffer = true;
    EXPECT_EQ(Expand(out, input.size()).bytes, input);
  }
  EXPECT_TRUE(smallerBuffer);

  std::vector<UInt8> out(input.size());
  platform::sim::FailAllocationAfter(1);
  EXPECT_EQ(LZSSExpand(whole.data(), out.data(), static_cast<SInt32>(input.size()),
                       static_cast<SInt32>(whole.size())),
            memFullErr);
  EXPECT_EQ(platform::sim::LivePtrCount(), ptrs);
}

TEST_F(LZSSMemory, RefusesAnItemBufferBelow4096Bytes) {
  const std::string input = WordText(30000, 43);
  std::vector<UInt8> out(2 * input.size());
  auto compressWithin = [&](SInt64 budget) {
    platform::sim::SetMemoryBudget(platform::sim::LiveBlockBytes() + budget);
    const SInt32 r = LZSSCompress(input.data(), out.data(), static_cast<SInt32>(input.size()));
    platform::sim::SetMemoryBudget(-1);
    return r;
  };
  // The least memory compression runs in.
  SInt64 low = 0;
  SInt64 high = 1 << 22;
  ASSERT_GT(compressWithin(high), 0);
  while (high - low > 1) {
    const SInt64 mid = (low + high) / 2;
    (compressWithin(mid) > 0 ? high : low) = mid;
  }
  // Below it the item buffer would be 3,717 bytes, nine tenths of the
  // 4,131 it has at the least: compression fails instead.
  EXPECT_EQ(compressWithin(high - 1), memFullErr);
  const SInt32 r = compressWithin(high);
  ASSERT_GT(r, 0);
  out.resize(static_cast<size_t>(r));
  EXPECT_EQ(Expand(out, input.size()).bytes, input);
  EXPECT_NE(out, LZSSCompressed(input));
}

}  // namespace
}  // namespace language::compression
