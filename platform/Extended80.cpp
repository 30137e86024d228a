#include "platform/Extended80.h"

#include <bit>

#include "platform/Endian.h"

namespace platform {

namespace {

constexpr int kX80Bias = 16383;
constexpr int kDoubleBias = 1023;
constexpr UInt64 kIntegerBit = UInt64(1) << 63;

extended80 Pack(bool negative, int exponent, UInt64 mantissa) {
  extended80 out;
  WriteBE16(out.bytes, UInt16((negative ? 0x8000 : 0) | (exponent & 0x7FFF)));
  WriteBE64(out.bytes + 2, mantissa);
  return out;
}

}  // namespace

extended80 DoubleToX80(double value) {
  const UInt64 bits = std::bit_cast<UInt64>(value);
  const bool negative = (bits >> 63) != 0;
  const int exponent = int((bits >> 52) & 0x7FF);
  const UInt64 fraction = bits & ((UInt64(1) << 52) - 1);

  if (exponent == 0x7FF)  // infinity (no fraction) or NaN (payload kept)
    return Pack(negative, 0x7FFF, kIntegerBit | (fraction << 11));
  if (exponent == 0) {
    if (fraction == 0) return Pack(negative, 0, 0);
    // A double denormal is fraction * 2^-1074; the extended range holds it
    // as a normal number.
    const int shift = std::countl_zero(fraction);
    return Pack(negative, kX80Bias + 63 - 1074 - shift, fraction << shift);
  }
  return Pack(negative, exponent - kDoubleBias + kX80Bias, kIntegerBit | (fraction << 11));
}

double X80ToDouble(const extended80& value) {
  const UInt16 head = ReadBE16(value.bytes);
  const bool negative = (head & 0x8000) != 0;
  const int exponent = head & 0x7FFF;
  UInt64 mantissa = ReadBE64(value.bytes + 2);
  const UInt64 sign = negative ? UInt64(1) << 63 : 0;

  if (exponent == 0x7FFF) {
    const UInt64 fraction = mantissa & ~kIntegerBit;
    if (fraction == 0) return std::bit_cast<double>(sign | (UInt64(0x7FF) << 52));
    // Keep the top of the payload; a quiet bit makes sure it stays a NaN.
    const UInt64 payload = (fraction >> 11) | (UInt64(1) << 51);
    return std::bit_cast<double>(sign | (UInt64(0x7FF) << 52) | payload);
  }
  if (mantissa == 0) return std::bit_cast<double>(sign);

  // Extended denormals use exponent 1 with no integer bit; unnormals (integer
  // bit clear with a non-zero exponent) carry the same value either way.
  const int shift = std::countl_zero(mantissa);
  mantissa <<= shift;
  int unbiased = (exponent == 0 ? 1 : exponent) - kX80Bias - shift;

  if (unbiased >= 1 - kDoubleBias) {
    UInt64 significand = mantissa >> 11;
    const UInt64 rest = mantissa & 0x7FF;
    if (rest > 0x400 || (rest == 0x400 && (significand & 1))) ++significand;
    if (significand == (UInt64(1) << 53)) {
      significand >>= 1;
      ++unbiased;
    }
    if (unbiased > kDoubleBias) return std::bit_cast<double>(sign | (UInt64(0x7FF) << 52));
    return std::bit_cast<double>(sign | (UInt64(unbiased + kDoubleBias) << 52) |
                                 (significand & ((UInt64(1) << 52) - 1)));
  }

  // Below the normal range: the result is fraction * 2^-1074 with the value
  // mantissa * 2^(unbiased - 63), so the mantissa loses (-unbiased - 1011) bits.
  const int drop = -unbiased - 1011;
  if (drop > 64) return std::bit_cast<double>(sign);
  const unsigned __int128 wide = mantissa;
  const UInt64 fraction = UInt64(wide >> drop);
  const unsigned __int128 rest = wide & ((static_cast<unsigned __int128>(1) << drop) - 1);
  const unsigned __int128 half = static_cast<unsigned __int128>(1) << (drop - 1);
  UInt64 rounded = fraction;
  if (rest > half || (rest == half && (fraction & 1))) ++rounded;
  // A carry into bit 52 lands in the exponent field: the smallest normal.
  return std::bit_cast<double>(sign | rounded);
}

}  // namespace platform
