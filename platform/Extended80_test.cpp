#include "platform/Extended80.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstring>
#include <limits>

#include "platform/Endian.h"

namespace {

struct X80Case {
  const char* name;
  double value;
  UInt8 bytes[10];
};

// Exact stored bytes for the values the formats meet most, and the edges.
const X80Case kCases[] = {
    {"one", 1.0, {0x3F, 0xFF, 0x80, 0, 0, 0, 0, 0, 0, 0}},
    {"minus_two_and_a_half", -2.5, {0xC0, 0x00, 0xA0, 0, 0, 0, 0, 0, 0, 0}},
    {"zero", 0.0, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
    {"minus_zero", -0.0, {0x80, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
    {"ten", 10.0, {0x40, 0x02, 0xA0, 0, 0, 0, 0, 0, 0, 0}},
    {"infinity", std::numeric_limits<double>::infinity(), {0x7F, 0xFF, 0x80, 0, 0, 0, 0, 0, 0, 0}},
    {"minus_infinity",
     -std::numeric_limits<double>::infinity(),
     {0xFF, 0xFF, 0x80, 0, 0, 0, 0, 0, 0, 0}},
    // 2^-1074, the smallest double denormal: a normal number in extended form.
    {"smallest_denormal",
     std::numeric_limits<double>::denorm_min(),
     {0x3B, 0xCD, 0x80, 0, 0, 0, 0, 0, 0, 0}},
    // 2^-1022, the smallest normal double.
    {"smallest_normal",
     std::numeric_limits<double>::min(),
     {0x3C, 0x01, 0x80, 0, 0, 0, 0, 0, 0, 0}},
    {"largest",
     std::numeric_limits<double>::max(),
     {0x43, 0xFE, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xF8, 0}},
};

class X80Exact : public ::testing::TestWithParam<X80Case> {};

TEST_P(X80Exact, BothDirectionsAreExact) {
  const X80Case& c = GetParam();
  const extended80 x = platform::DoubleToX80(c.value);
  EXPECT_EQ(std::memcmp(x.bytes, c.bytes, 10), 0);
  extended80 stored;
  std::memcpy(stored.bytes, c.bytes, 10);
  const double back = platform::X80ToDouble(stored);
  EXPECT_EQ(std::bit_cast<UInt64>(back), std::bit_cast<UInt64>(c.value));
}

INSTANTIATE_TEST_SUITE_P(Values, X80Exact, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(X80, NaNStaysNaNAndKeepsPayload) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const extended80 x = platform::DoubleToX80(nan);
  EXPECT_EQ(platform::ReadBE16(x.bytes) & 0x7FFF, 0x7FFF);
  EXPECT_TRUE(std::isnan(platform::X80ToDouble(x)));
  const double payload = std::bit_cast<double>(UInt64(0x7FF8000000001234));
  EXPECT_EQ(std::bit_cast<UInt64>(platform::X80ToDouble(platform::DoubleToX80(payload))),
            UInt64(0x7FF8000000001234));
}

extended80 Make(UInt16 head, UInt64 mantissa) {
  extended80 x;
  platform::WriteBE16(x.bytes, head);
  platform::WriteBE64(x.bytes + 2, mantissa);
  return x;
}

TEST(X80, NarrowingRoundsToNearestEven) {
  // 1 + 2^-53 is exactly half way between 1 and the next double: ties go even (1).
  EXPECT_EQ(platform::X80ToDouble(Make(0x3FFF, 0x8000000000000400)), 1.0);
  // 1 + 3 * 2^-53 lies half way between two doubles with the upper one even.
  EXPECT_EQ(platform::X80ToDouble(Make(0x3FFF, 0x8000000000000C00)),
            1.0 + 4 * std::ldexp(1.0, -53));
  // Just above half way rounds up.
  EXPECT_EQ(platform::X80ToDouble(Make(0x3FFF, 0x8000000000000401)), 1.0 + std::ldexp(1.0, -52));
  // All ones rounds up into the next power of two.
  EXPECT_EQ(platform::X80ToDouble(Make(0x3FFF, 0xFFFFFFFFFFFFFFFF)), 2.0);
}

TEST(X80, OutOfDoubleRange) {
  // 2^1024 overflows to infinity, keeping the sign.
  EXPECT_EQ(platform::X80ToDouble(Make(0x3FFF + 1024, 0x8000000000000000)),
            std::numeric_limits<double>::infinity());
  EXPECT_EQ(platform::X80ToDouble(Make(0x8000 | (0x3FFF + 1024), 0x8000000000000000)),
            -std::numeric_limits<double>::infinity());
  // 2^-1075 is half the smallest denormal: a tie that goes to even zero.
  EXPECT_EQ(platform::X80ToDouble(Make(0x3FFF - 1075, 0x8000000000000000)), 0.0);
  // A little more than that rounds up to the smallest denormal.
  EXPECT_EQ(platform::X80ToDouble(Make(0x3FFF - 1075, 0x8000000000000001)),
            std::numeric_limits<double>::denorm_min());
  // 3 * 2^-1076 (between denormals 0 and 1 units) rounds to 1 unit.
  EXPECT_EQ(platform::X80ToDouble(Make(0x3FFF - 1075, 0xC000000000000000)),
            std::numeric_limits<double>::denorm_min());
  // Far below the range: signed zero.
  EXPECT_TRUE(std::signbit(platform::X80ToDouble(Make(0x8001, 0x8000000000000000))));
  EXPECT_EQ(platform::X80ToDouble(Make(0x0001, 0x8000000000000000)), 0.0);
}

TEST(X80, EveryDoubleOfAWideSampleRoundTrips) {
  UInt64 bits = 0x0123456789ABCDEF;
  for (int i = 0; i < 20000; ++i) {
    bits = bits * 6364136223846793005ull + 1442695040888963407ull;
    const double d = std::bit_cast<double>(bits);
    if (std::isnan(d)) continue;
    ASSERT_EQ(std::bit_cast<UInt64>(platform::X80ToDouble(platform::DoubleToX80(d))), bits);
  }
}

TEST(Endian, AccessorsReadAndWriteBigEndianWhateverTheHost) {
  UInt8 buf[8];
  platform::WriteBE32(buf, 0x5656414C);
  EXPECT_EQ(std::memcmp(buf, "VVAL", 4), 0);
  EXPECT_EQ(platform::ReadBE32(buf), UInt32('VVAL'));
  EXPECT_EQ(platform::ReadLE32(buf), 0x4C415656u);
  platform::WriteBE16(buf, 0x1234);
  EXPECT_EQ(buf[0], 0x12);
  EXPECT_EQ(platform::Read16(buf, platform::kLittleEndianOrder), 0x3412);
  platform::WriteBE64(buf, 0x0102030405060708ull);
  EXPECT_EQ(buf[7], 0x08);
  EXPECT_EQ(platform::ReadBE64(buf), 0x0102030405060708ull);
  platform::Write32(buf, 0xAABBCCDD, platform::kLittleEndianOrder);
  EXPECT_EQ(buf[0], 0xDD);
  EXPECT_EQ(platform::Swap16(0x1234), 0x3412);
  EXPECT_EQ(platform::Swap64(0x0102030405060708ull), 0x0807060504030201ull);
  EXPECT_EQ(MakeOSType("VVAL"), UInt32('VVAL'));
  const Point p = LongToPoint(PointToLong(Point{-2, 7}));
  EXPECT_EQ(p.v, -2);
  EXPECT_EQ(p.h, 7);
  EXPECT_EQ(PointToLong(Point{1, 2}), 0x00010002);
}

}  // namespace
