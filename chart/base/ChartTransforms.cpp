/*
 * Keeps a chart area's 2D transform and applies, moves, turns and inverts it in fixed-point
 * arithmetic. Points are row vectors: x' = a*x + c*y + tx and y' = b*x + d*y + ty. Sums are formed
 * in 64 bits and pinned to 32, and the functions that change entries one by one also bring the
 * identity field up to date.
 */
#include "chart/base/ChartTransforms.h"

#include <utility>

#include "chart/base/ChartArithmetic.h"
#include "chart/base/ChartCoordinates.h"
#include "chart/base/ChartGlobals.h"
#include "platform/FixedMath.h"

namespace {

void RecomputeIdentity(ChartTransform* t) { t->identity = ChartIsIdentityTransform(*t) ? 1 : 0; }

// A Fract rounded to a multiple of 2^-10 (its low 20 bits), the sign kept,
// so a quarter turn gives exact zeros and ones.
Fract RoundFract(Fract f) {
  // Rounding the magnitude treats both signs alike, and 64 bits hold the negated minimum.
  // 0x3FFFFFFF becomes 0x40000000, exactly 1, and a leftover of 5 becomes 0.
  const SInt64 magnitude = f < 0 ? -SInt64(f) : SInt64(f);
  const SInt64 rounded = (magnitude + 0x80000) & ~SInt64(0xFFFFF);
  return ChartPin32(f < 0 ? -rounded : rounded);
}

// A Fixed times a Fract, the result Fixed.
Fixed MulByFract(Fixed v, Fract f) { return FracMul(v, f); }

}  // namespace

void ChartSetAreaTransform(ChartArea* area, const ChartTransform& transform) {
  area->coords.transform = transform;
}

void ChartGetAreaTransform(const ChartArea* area, ChartTransform* out) {
  *out = area->coords.transform;
}

void ChartApplyTransform(const ChartArea* area, const ChartDocPoint& point, ChartDocPoint* out) {
  const ChartTransform& t = area->coords.transform;
  if (ChartIsIdentityTransform(t)) {
    *out = point;
    return;
  }
  // Both sums are complete before out is written, so out may be the same point as the input.
  const SInt64 x = SInt64(FixMul(t.a, point.x)) + FixMul(t.c, point.y) + t.tx;
  const SInt64 y = SInt64(FixMul(t.b, point.x)) + FixMul(t.d, point.y) + t.ty;
  out->x = ChartPin32(x);
  out->y = ChartPin32(y);
}

void ChartSetIdentityTransform(ChartTransform* out) {
  out->identity = 1;
  out->a = kFixed1;
  out->b = 0;
  out->c = 0;
  out->d = kFixed1;
  out->tx = 0;
  out->ty = 0;
}

bool ChartIsIdentityTransform(const ChartTransform& t) {
  // The entries are compared, not the identity field, so a stale field does no harm here.
  return t.a == kFixed1 && t.b == 0 && t.c == 0 && t.d == kFixed1 && t.tx == 0 && t.ty == 0;
}

void ChartTranslateTransform(ChartArea* area, Fixed dx, Fixed dy) {
  ChartTransform& t = area->coords.transform;
  t.tx = ChartPin32(SInt64(t.tx) + dx);
  t.ty = ChartPin32(SInt64(t.ty) + dy);
  RecomputeIdentity(&t);
}

void ChartRotateTransform(ChartArea* area, Fixed degrees) {
  const Fixed radians = ChartDegreesToRadians(degrees);
  const Fract s = RoundFract(FracSin(radians));
  const Fract c = RoundFract(FracCos(radians));
  ChartTransform& t = area->coords.transform;
  // The formulas need the old values: t.b uses old.a after t.a has been overwritten.
  const ChartTransform old = t;
  t.a = ChartPin32(SInt64(MulByFract(old.a, c)) - MulByFract(old.b, s));
  t.b = ChartPin32(SInt64(MulByFract(old.b, c)) + MulByFract(old.a, s));
  t.c = ChartPin32(SInt64(MulByFract(old.c, c)) - MulByFract(old.d, s));
  t.d = ChartPin32(SInt64(MulByFract(old.d, c)) + MulByFract(old.c, s));
  // The offset turns as well, so the rotation is about the origin of the transformed space. An
  // offset of (10, 0) turned by 90 degrees becomes (0, 10).
  t.tx = ChartPin32(SInt64(MulByFract(old.tx, c)) - MulByFract(old.ty, s));
  t.ty = ChartPin32(SInt64(MulByFract(old.ty, c)) + MulByFract(old.tx, s));
  RecomputeIdentity(&t);
}

bool ChartInvertTransform(const ChartArea*, const ChartTransform& transform, ChartTransform* out) {
  if (ChartIsIdentityTransform(transform)) {
    *out = transform;
    return true;
  }
  // Rows (a, b, 0), (c, d, 0), (tx, ty, 1) beside the identity.
  Fixed m[3][3] = {{transform.a, transform.b, 0},
                   {transform.c, transform.d, 0},
                   {transform.tx, transform.ty, kFixed1}};
  Fixed inv[3][3] = {{kFixed1, 0, 0}, {0, kFixed1, 0}, {0, 0, kFixed1}};
  for (int col = 0; col < 3; ++col) {
    // A zero pivot does not yet mean there is no inverse. After a quarter turn a is 0, and
    // swapping with the second row brings up c.
    if (m[col][col] == 0) {
      int swap = col + 1;
      while (swap < 3 && m[swap][col] == 0) ++swap;
      if (swap == 3) {
        // No row can supply a pivot, so the matrix is singular; out is reset except for flag2.
        const UInt8 flag2 = out->flag2;
        *out = ChartTransform{};
        out->flag2 = flag2;
        return false;
      }
      std::swap(m[col], m[swap]);
      std::swap(inv[col], inv[swap]);
    }
    const Fixed reciprocal = FixDiv(kFixed1, m[col][col]);
    for (int k = 0; k < 3; ++k) {
      m[col][k] = FixMul(m[col][k], reciprocal);
      inv[col][k] = FixMul(inv[col][k], reciprocal);
    }
    for (int row = 0; row < 3; ++row) {
      if (row == col || m[row][col] == 0) continue;
      // Held in a variable because the inner loop clears m[row][col] at k == col while later
      // columns still need the factor.
      const Fixed factor = m[row][col];
      for (int k = 0; k < 3; ++k) {
        m[row][k] = ChartPin32(SInt64(m[row][k]) - FixMul(factor, m[col][k]));
        inv[row][k] = ChartPin32(SInt64(inv[row][k]) - FixMul(factor, inv[col][k]));
      }
    }
  }
  out->a = inv[0][0];
  out->b = inv[0][1];
  out->c = inv[1][0];
  out->d = inv[1][1];
  out->tx = inv[2][0];
  out->ty = inv[2][1];
  out->identity = ChartIsIdentityTransform(*out) ? 1 : 0;
  return true;
}
