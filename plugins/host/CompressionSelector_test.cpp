// The compression selector (441) as the framework's VEngine calls it.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "framework/system/FrameworkGlobals.h"
#include "framework/system/VEngine.h"
#include "plugins/host/ApplicationServices.h"
#include "plugins/host/HostEntryPoint.h"

namespace plugins {
namespace {

// Stand-in codecs: run-length pairs (count, byte). The "LZ77" one writes a
// flag byte first, 1 with the bytes as they are when pairs would not gain.
SInt32 RunLengths(const UInt8* in, SInt32 n, UInt8* out) {
  // Counts the bytes written, two for each run. When no two neighbours are equal the output is
  // twice the input, so `out` must have room for 2 * n bytes.
  SInt32 o = 0;
  for (SInt32 i = 0; i < n;) {
    // A run stops at 255 because its length has to fit in one byte: 300 equal bytes give the pairs
    // 255 and 45.
    SInt32 run = 1;
    while (i + run < n && run < 255 && in[i + run] == in[i]) ++run;
    out[o++] = UInt8(run);
    out[o++] = in[i];
    i += run;
  }
  return o;
}
SInt32 Expand(const UInt8* in, SInt32 n, UInt8* out) {
  SInt32 o = 0;
  // A last byte without a partner is ignored. The output size is not checked, so `out` must hold
  // the sum of all counts.
  for (SInt32 i = 0; i + 1 < n; i += 2)
    for (int k = 0; k < in[i]; ++k) out[o++] = in[i + 1];
  return o;
}
// The counters take compressions and expansions together, so a round trip counts 2. The two
// lengths stay -1 until an expansion records what it was given.
struct CodecCalls {
  int lz77 = 0, lzss = 0;
  SInt32 expected = -1, sourceLength = -1;
  SInt32 lzssAnswer = 0;  // answered instead when not 0
} gCalls;

// In order: LZ77 compression and expansion, then LZSS compression and expansion. The lambdas
// capture nothing and leave their traces in gCalls.
const CompressionCodecs kStandIns = {
    [](const void* s, void* d, SInt32 n) -> SInt32 {
      ++gCalls.lz77;
      auto* out = static_cast<UInt8*>(d);
      // The pairs go to a scratch buffer first, since they may take 2 * n bytes while the
      // destination receives n + 1 at the most.
      std::vector<UInt8> pairs(size_t(2 * n));
      const SInt32 k = RunLengths(static_cast<const UInt8*>(s), n, pairs.data());
      // Eight different bytes would make 16 bytes of pairs, so they are stored as they are behind
      // flag 1 and the answer is 9, more than the input.
      if (k >= n) {
        out[0] = 1;
        std::memcpy(out + 1, s, size_t(n));
        return n + 1;
      }
      out[0] = 0;
      std::memcpy(out + 1, pairs.data(), size_t(k));
      return k + 1;
    },
    [](const void* s, void* d, SInt32 expected, SInt32 sourceLength) -> SInt32 {
      ++gCalls.lz77;
      gCalls.expected = expected, gCalls.sourceLength = sourceLength;
      const auto* in = static_cast<const UInt8*>(s);
      // Steps over the flag byte and expands the pairs behind it.
      return Expand(in + 1, sourceLength - 1, static_cast<UInt8*>(d));
    },
    [](const void* s, void* d, SInt32 n) -> SInt32 {
      ++gCalls.lzss;
      // A forced answer returns before anything is written to the destination.
      if (gCalls.lzssAnswer) return gCalls.lzssAnswer;
      return RunLengths(static_cast<const UInt8*>(s), n, static_cast<UInt8*>(d));
    },
    [](const void* s, void* d, SInt32 expected, SInt32 sourceLength) -> SInt32 {
      ++gCalls.lzss;
      gCalls.expected = expected, gCalls.sourceLength = sourceLength;
      return Expand(static_cast<const UInt8*>(s), sourceLength, static_cast<UInt8*>(d));
    },
};

class CompressionSelectorTest : public ::testing::Test {
 protected:
  void SetUp() override {
    gCalls = CodecCalls{};
    HostHooks().hostCallback = HostEntryPoint;
    CurrentCompressionCodecs() = kStandIns;
  }
  // The hook and the codecs are global, so both are emptied again for the tests that follow.
  void TearDown() override {
    CurrentCompressionCodecs() = CompressionCodecs{};
    HostHooks().hostCallback = nullptr;
  }
  VEngine engine_;
};

TEST_F(CompressionSelectorTest, EitherCodecRoundTripsThroughTheHost) {
  // 500 a, 300 b and 200 a make five runs of at most 255, thus 10 bytes of pairs, or 11 with the
  // LZ77 flag. That is why fewer than 40 are expected below.
  std::vector<UInt8> data(1000, 'a');
  std::memset(data.data() + 500, 'b', 300);
  // Codec byte 0 is expected to use LZSS just as 2 does; only 1 means LZ77.
  for (UInt8 codec : {1, 2, 0}) {
    SCOPED_TRACE(int(codec));
    gCalls = CodecCalls{};
    std::vector<UInt8> packed(2 * data.size() + 34), back(data.size());
    const SInt32 n = engine_.CompressData(data.data(), SInt32(data.size()), packed.data(), codec);
    ASSERT_GT(n, 0);
    EXPECT_LT(n, 40);
    EXPECT_EQ(engine_.ExpandData(packed.data(), n, back.data(), SInt32(back.size()), codec),
              SInt32(data.size()));
    EXPECT_EQ(back, data);
    // The codec byte chose the codec; expansion got both lengths.
    EXPECT_EQ(gCalls.lz77, codec == 1 ? 2 : 0);
    EXPECT_EQ(gCalls.lzss, codec == 1 ? 0 : 2);
    EXPECT_EQ(gCalls.expected, SInt32(data.size()));
    EXPECT_EQ(gCalls.sourceLength, n);
  }
}

TEST_F(CompressionSelectorTest, NoGainNoMemoryAndNoCodecsAnswerZero) {
  const UInt8 varied[] = {1, 2, 3, 4, 5, 6, 7, 8};
  UInt8 packed[64];
  // The LZ77 codec's stored form counts as no compression.
  EXPECT_EQ(engine_.CompressData(varied, 8, packed, 1), 0);
  // The codec did run, so the 0 above is the host's verdict on its result and not a request turned
  // down beforehand.
  EXPECT_EQ(gCalls.lz77, 1);
  // Running out of memory is reported as 0, the same answer as no gain.
  gCalls.lzssAnswer = memFullErr;
  EXPECT_EQ(engine_.CompressData(varied, 8, packed, 2), 0);
  gCalls.lzssAnswer = -4;  // any other failure is passed on as it is
  EXPECT_EQ(engine_.CompressData(varied, 8, packed, 2), -4);
  CurrentCompressionCodecs() = CompressionCodecs{};
  EXPECT_EQ(engine_.CompressData(varied, 8, packed, 2), 0);
}

TEST_F(CompressionSelectorTest, APluginReadsTheSizeInItsPointerField) {
  // 200 equal bytes fit in a single run, so the packed form is one pair.
  std::vector<UInt8> data(200, 'q'), packed(500);
  HostParamBlock b;
  b.byte8 = 1;
  b.handleOrPtr = reinterpret_cast<void*>(uintptr_t(0x201));  // the low byte chooses LZ77
  b.longAddresses[0] = data.data();
  b.longs[1] = SInt32(data.size());
  b.longAddresses[2] = packed.data();
  // A marker value: it must still be there after the call, when the size has gone to the pointer
  // field.
  b.answer = -77;
  HostEntryPoint(441, &b);
  EXPECT_EQ(gCalls.lz77, 1);
  EXPECT_EQ(b.pointer, 1 + 2) << "flag byte, then one run pair";
  EXPECT_EQ(b.answer, -77) << "the program's own word lies past a plug-in's block";
}

}  // namespace
}  // namespace plugins
