// Cosine and sine of a turn, as the drawing module turns its matrix and its
// images: worked out in double precision from the single-precision radians
// and rounded to single precision.
#pragma once

#include <cmath>
#include <cstdint>
#include <cstring>

#include "runtime/containers.h"

// Turns whose radians lie within this bound take the series below; larger
// ones the C library's cosine and sine.
constexpr float GRAPHICS_FAST_ROTATION_LIMIT = 1024;

// The values of (float)std::cos((double)theta) and (float)std::sin(...) for
// every float |theta| <= GRAPHICS_FAST_ROTATION_LIMIT (each one of them was
// compared with the C library's when this was written), at a fraction of the
// cost. The angle is reduced by multiples of pi/2 in two parts (the first
// exact in 33 bits, so that q times it is exact), then the Taylor series to
// degree 17 and 18 give sine and cosine on [-pi/4, pi/4].
//
// Both series are summed at once by Horner's rule, sine's in the first lane
// of a pair and cosine's in the second: each lane does the operations of one
// series alone, in the same order, so the values are the same. Sine's series
// has one coefficient fewer, so its lane starts from 0, which the first step
// turns into its last coefficient exactly.
inline void zo_graphics_CosSinNear(float theta, float* c, float* s) {
  typedef double Pair __attribute__((vector_size(2 * sizeof(double))));
  const double x = theta;
  const double kTwoOverPi = 2 / M_PI;
  const double kHalfPiHigh = 0x1.921fb544p+0;
  const double kHalfPiLow = 0x1.0b4611a626331p-34;
  const double kRoundToInt = 0x1.8p52;  // adding and taking it away rounds to an integer
  const double q = (x * kTwoOverPi + kRoundToInt) - kRoundToInt;
  const double y = (x - q * kHalfPiHigh) - q * kHalfPiLow;
  const double z = y * y;
  const Pair zz = {z, z};
  Pair p = {0, -1.0 / 6402373705728000};
  p = Pair{1.0 / 355687428096000, 1.0 / 20922789888000} + zz * p;
  p = Pair{-1.0 / 1307674368000, -1.0 / 87178291200} + zz * p;
  p = Pair{1.0 / 6227020800, 1.0 / 479001600} + zz * p;
  p = Pair{-1.0 / 39916800, -1.0 / 3628800} + zz * p;
  p = Pair{1.0 / 362880, 1.0 / 40320} + zz * p;
  p = Pair{-1.0 / 5040, -1.0 / 720} + zz * p;
  p = Pair{1.0 / 120, 1.0 / 24} + zz * p;
  p = Pair{-1.0 / 6, -1.0 / 2} + zz * p;
  const Pair lead = {y, 1};
  const Pair factor = {y * z, z};
  const Pair sinCos = lead + factor * p;
  // The quarter turns q adds: even ones give (cosine, sine) = (cos y, sin y),
  // odd ones (sin y, cos y), and the signs follow the quadrant. Both are
  // taken by masks from a table, without a branch: per quadrant, the lanes
  // that keep sinCos's order, then the sign bits flipped.
  typedef int64_t Bits __attribute__((vector_size(2 * sizeof(int64_t))));
  typedef float FloatPair __attribute__((vector_size(2 * sizeof(float))));
  constexpr int64_t kSign = INT64_MIN;
  alignas(sizeof(Bits)) static constexpr int64_t kQuadrants[4][4] = {
      {0, 0, 0, 0}, {-1, -1, kSign, 0}, {0, 0, kSign, kSign}, {-1, -1, 0, kSign}};
  const int64_t* quadrant = kQuadrants[static_cast<int>(q) & 3];
  Bits keep, signs;
  std::memcpy(&keep, quadrant, sizeof keep);
  std::memcpy(&signs, quadrant + 2, sizeof signs);
  const Bits asIs = (Bits)sinCos;
  const Bits swapped = (Bits)__builtin_shufflevector(sinCos, sinCos, 1, 0);
  const FloatPair turned = __builtin_convertvector((Pair)(((asIs & keep) | (swapped & ~keep)) ^ signs), FloatPair);
  *c = turned[0];
  *s = turned[1];
}

// The same for any angle beyond the series' bound (out of line: rare).
void zo_graphics_CosSinFar(float theta, float* c, float* s);

// Cosine and sine of a turn by angle degrees. Those of 0 are exact, so the
// common unrotated case skips the work.
inline void zo_graphics_RotationCosSin(float angle, float* c, float* s) {
  if (angle == 0.0f) {
    *c = 1.0f;
    *s = 0.0f;
    return;
  }
  const float theta = angle * D2R;
  if (std::fabs(theta) <= GRAPHICS_FAST_ROTATION_LIMIT) {
    zo_graphics_CosSinNear(theta, c, s);
  } else {
    zo_graphics_CosSinFar(theta, c, s);
  }
}
