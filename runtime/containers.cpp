/*
 * Implements the module random generator, a 32-bit linear congruential step whose whole state is
 * zo_random_Seed, and the math functions, which convert degrees for the standard library calls.
 */
#include "runtime/containers.h"

#include <cmath>

int zo_random_Seed = RND_START_SEED;

namespace {
constexpr float RND_SCALE = 1.0f / 16777216.0f;  // 2^-24
constexpr int RND_DROPPED_BITS = 8;
}  // namespace

// --- Random numbers ------------------------------------------------------------------------------
float zo_random_Rnd() {
  // The step runs in unsigned arithmetic, so it wraps modulo 2^32; from the start seed 1234 it
  // gives 3067928073, stored back as the int -1227039223.
  const uint32_t seed = static_cast<uint32_t>(zo_random_Seed) * RND_MULTIPLIER + RND_INCREMENT;
  zo_random_Seed = static_cast<int>(seed);
  // The shift keeps the top 24 bits, which a float holds exactly; 3067928073 >> 8 = 11984093, and
  // times 2^-24 that is about 0.714.
  return static_cast<float>(seed >> RND_DROPPED_BITS) * RND_SCALE;
}

float zo_random_Rnd2(float low, float high) { return zo_random_Rnd() * (high - low) + low; }

float zo_random_Rnd3(float range) { return zo_random_Rnd() * range; }

// --- Math ----------------------------------------------------------------------------------------
int zo_math_Abs(int x) { return x >= 0 ? x : static_cast<int>(0u - static_cast<uint32_t>(x)); }

float zo_math_Abs2(float x) { return x < 0 ? -x : x; }

int zo_math_Max(int a, int b) { return a > b ? a : b; }

// Written as "a if a > b" so that a NaN first argument gives the second.
float zo_math_Max2(float a, float b) { return a > b ? a : b; }

float zo_math_Sin(float degrees) { return static_cast<float>(std::sin(degrees * D2R)); }

float zo_math_Cos(float degrees) { return static_cast<float>(std::cos(degrees * D2R)); }

float zo_math_ATan2(float y, float x) { return static_cast<float>(std::atan2(y, x) * R2D); }

float zo_math_Sqrt(float x) { return static_cast<float>(std::sqrt(static_cast<double>(x))); }

float zo_math_Floor(float x) { return static_cast<float>(std::floor(static_cast<double>(x))); }
