// Fuzz target: arbitrary file contents through the image loader's decoding
// step and the data check's chunk walk. Whatever the file holds, the decoder
// returns none or an image within the side limit of exactly the size it
// reports, and neither reads outside what it was given.
#include <climits>
#include <cstdint>
#include <cstdlib>

#include "graphics/image_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > size_t(INT_MAX)) return 0;
  int width = 0, height = 0, depth = 0;
  gxtkCheckImage(data, int(size), &width, &height);
  unsigned char* pixels = gxtkDecodeImage(data, int(size), &width, &height, &depth);
  if (!pixels) return 0;
  if (width <= 0 || height <= 0 || width > IMAGE_MAX_SIDE || height > IMAGE_MAX_SIDE || depth < 1 || depth > 4) {
    std::abort();
  }
  // Touch every byte the decoder says it returned.
  const size_t bytes = size_t(width) * size_t(height) * size_t(depth);
  volatile unsigned char sum = 0;
  for (size_t i = 0; i < bytes; ++i) sum = sum + pixels[i];
  std::free(pixels);
  return 0;
}
