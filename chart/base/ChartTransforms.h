// The affine transforms of rotated drawing, in 16.16 fixed point.
#pragma once

#include "chart/base/ChartGeometryTypes.h"

struct ChartArea;

void ChartSetAreaTransform(ChartArea* area, const ChartTransform& transform);
void ChartGetAreaTransform(const ChartArea* area, ChartTransform* out);
// The point through the area's transform (a copy when it is the identity).
void ChartApplyTransform(const ChartArea* area, const ChartDocPoint& point, ChartDocPoint* out);
// The identity values and flag 1; flag2 is left as it is.
void ChartSetIdentityTransform(ChartTransform* out);
bool ChartIsIdentityTransform(const ChartTransform& transform);
void ChartTranslateTransform(ChartArea* area, Fixed dx, Fixed dy);
// Turns the area's transform by a Fixed angle in degrees, sine and cosine
// rounded to multiples of 2^-10.
void ChartRotateTransform(ChartArea* area, Fixed degrees);
// The inverse by Gauss-Jordan elimination in Fixed arithmetic; an identity
// record is copied. A singular matrix leaves *out the identity and answers
// false.
bool ChartInvertTransform(const ChartArea* area, const ChartTransform& transform,
                          ChartTransform* out);
