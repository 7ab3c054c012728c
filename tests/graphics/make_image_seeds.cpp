// Writes the starting corpus of the image fuzz target into a folder: small
// pictures of each channel count, a header declaring more than the side
// limit, and a JPEG (which must never reach a JPEG decoder). Made at build
// time, so that no image file is kept in the repository.
#include <cstdio>
#include <fstream>
#include <string>

#include "tests/graphics/png_builder.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: make_image_seeds FOLDER\n");
    return 2;
  }
  const std::string folder = argv[1];
  const struct {
    const char* name;
    std::string bytes;
  } seeds[] = {
      {"grey.png", pngtest::EncodePng(3, 2, 1)},
      {"grey_alpha.png", pngtest::EncodePng(2, 3, 2)},
      {"rgb.png", pngtest::EncodePng(4, 1, 3)},
      {"rgba.png", pngtest::EncodePng(2, 2, 4)},
      {"declares_16384.png", pngtest::HeaderOnly(16384, 16384)},
      {"jpeg.png", pngtest::EncodeJpeg(8, 8)},
  };
  for (const auto& seed : seeds) {
    std::ofstream out(folder + "/" + seed.name, std::ios::binary);
    out << seed.bytes;
    if (!out) return 1;
  }
  return 0;
}
