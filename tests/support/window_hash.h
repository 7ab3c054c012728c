// One number for a whole window's picture, for tests that must keep every
// pixel as it is, not only those they look at.
#pragma once

#include <cstdint>

#include "graphics/device.h"
#include "runtime/array.h"

// FNV-1a over the red, green and blue of every pixel of the device's
// width x height picture, read back row by row.
inline uint64_t WindowHash(gxtkGraphics* device, int width, int height) {
  constexpr uint64_t FNV_OFFSET_BASIS = 14695981039346656037ull;
  constexpr uint64_t FNV_PRIME = 1099511628211ull;
  Array<int> pixels(width * height);
  device->ReadPixels(pixels, 0, 0, width, height, 0, width);
  uint64_t hash = FNV_OFFSET_BASIS;
  for (int i = 0; i < width * height; ++i) {
    const uint32_t rgb = static_cast<uint32_t>(pixels[i]) & 0xffffffu;
    for (int shift = 0; shift < 24; shift += 8) {
      hash ^= (rgb >> shift) & 0xffu;
      hash *= FNV_PRIME;
    }
  }
  return hash;
}
