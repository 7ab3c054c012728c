// Image files through the engine's own decoder and checks: PNG only, the
// side limit read from the header before anything is decoded, damaged files
// found from their chunks, data inflating past what the declared size needs;
// and the rule by which frames fit into an image.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "graphics/graphics.h"
#include "graphics/image_file.h"
#include "tests/graphics/png_builder.h"

namespace {

using namespace pngtest;

enum Decodes { DECODES, REFUSED, EITHER };

struct ImageCase {
  const char* name;
  std::string bytes;
  gxtkImageFault fault;  // what gxtkCheckImage finds
  Decodes decodes;       // what gxtkDecodeImage does
  int width, height;     // the size read from the header, when one was
};

std::string Flipped(std::string bytes, size_t at) {
  bytes[at] = char(bytes[at] ^ 0xFF);
  return bytes;
}

std::string Without(std::string bytes, size_t tail) { return bytes.substr(0, bytes.size() - tail); }

TEST(ImageFile, PngWithinTheLimitsDecodesAndEverythingElseIsRefused) {
  const std::string picture = EncodePng(16, 16, 4);
  constexpr size_t END_CHUNK_BYTES = 12;
  const ImageCase cases[] = {
      {"RGBA", EncodePng(3, 2, 4), IMAGE_FINE, DECODES, 3, 2},
      {"grey", EncodePng(5, 1, 1), IMAGE_FINE, DECODES, 5, 1},
      {"as wide as the limit", EncodePng(IMAGE_MAX_SIDE, 1, 1), IMAGE_FINE, DECODES, IMAGE_MAX_SIDE, 1},
      {"a pixel wider", EncodePng(IMAGE_MAX_SIDE + 1, 1, 1), IMAGE_TOO_LARGE, REFUSED, IMAGE_MAX_SIDE + 1, 1},
      {"a pixel taller", EncodePng(1, IMAGE_MAX_SIDE + 1, 1), IMAGE_TOO_LARGE, REFUSED, 1, IMAGE_MAX_SIDE + 1},
      {"declares 16384 x 16384", HeaderOnly(16384, 16384), IMAGE_TOO_LARGE, REFUSED, 16384, 16384},
      {"exact data", Inflating(16, 16, 16 * (16 * 4 + 1)), IMAGE_FINE, DECODES, 16, 16},
      {"data inflating far past its rows", Inflating(2, 2, 4 << 20), IMAGE_FINE, REFUSED, 2, 2},
      {"JPEG", EncodeJpeg(8, 8), IMAGE_NOT_PNG, REFUSED, 0, 0},
      {"text", "not an image at all", IMAGE_NOT_PNG, REFUSED, 0, 0},
      {"empty", "", IMAGE_NOT_PNG, REFUSED, 0, 0},
      {"signature only", kSignature, IMAGE_DAMAGED, REFUSED, 0, 0},
      {"cut in its data", picture.substr(0, picture.size() / 2), IMAGE_DAMAGED, REFUSED, 16, 16},
      {"no end chunk", Without(picture, END_CHUNK_BYTES), IMAGE_DAMAGED, EITHER, 16, 16},
      {"a byte of its data flipped", Flipped(picture, picture.size() / 2), IMAGE_DAMAGED, EITHER, 16, 16},
      {"no pixels", HeaderOnly(0, 5), IMAGE_DAMAGED, REFUSED, 0, 5},
      {"a bit depth RGBA cannot have", HeaderOnly(4, 4, 4, 6), IMAGE_DAMAGED, REFUSED, 4, 4},
      {"palette image without a palette", HeaderOnly(4, 4, 8, 3), IMAGE_DAMAGED, REFUSED, 4, 4},
  };
  for (const ImageCase& c : cases) {
    SCOPED_TRACE(c.name);
    const auto* bytes = reinterpret_cast<const unsigned char*>(c.bytes.data());
    const int length = int(c.bytes.size());
    int w = 0, h = 0, depth = 0;
    EXPECT_EQ(gxtkCheckImage(bytes, length, &w, &h), c.fault);
    EXPECT_EQ(w, c.width);
    EXPECT_EQ(h, c.height);
    unsigned char* pixels = gxtkDecodeImage(bytes, length, &w, &h, &depth);
    if (c.decodes != EITHER) {
      EXPECT_EQ(pixels != nullptr, c.decodes == DECODES);
    }
    if (pixels && c.decodes == DECODES) {
      EXPECT_EQ(w, c.width);
      EXPECT_EQ(h, c.height);
    }
    std::free(pixels);
  }
}

TEST(ImageFile, DecodingKeepsTheStoredChannels) {
  for (int channels = 1; channels <= 4; ++channels) {
    const std::string png = EncodePng(7, 3, channels);
    int w = 0, h = 0, depth = 0;
    unsigned char* pixels =
        gxtkDecodeImage(reinterpret_cast<const unsigned char*>(png.data()), int(png.size()), &w, &h, &depth);
    ASSERT_NE(pixels, nullptr);
    EXPECT_EQ(depth, channels);
    const std::vector<unsigned char> expected = Pattern(7, 3, channels);
    EXPECT_EQ(std::vector<unsigned char>(pixels, pixels + expected.size()), expected);
    std::free(pixels);
  }
}

TEST(ImageFrames, FramesFitWhenEveryRowTheyNeedLiesInside) {
  struct Case {
    int width, height, frameW, frameH, frames;
    bool fit;
  };
  const Case cases[] = {
      {252, 252, 36, 36, 49, true},                                   // seven rows of seven
      {251, 252, 36, 36, 49, false},                                  // six to a row need nine rows
      {252, 251, 36, 36, 49, false},                                  // the last row is cut
      {252, 216, 36, 36, 42, true},                                   // six full rows
      {1024, 1024, 32, 32, 1024, true},                               // tiles
      {1024, 1024, 1024, 1024, 1, true},                              // the same picture whole
      {1023, 1024, 1024, 1024, 1, false},                             // a frame wider than the image
      {100, 36, 36, 36, 2, true},                                     // the rest of a row stays unused
      {100, 36, 36, 36, 3, false},        {10, 10, 36, 36, 0, true},  // no frames need no room
  };
  for (const Case& c : cases) {
    EXPECT_EQ(zo_graphics_FramesFit(c.width, c.height, c.frameW, c.frameH, c.frames), c.fit)
        << c.width << " x " << c.height << ", " << c.frames << " frames of " << c.frameW << " x " << c.frameH;
  }
}

}  // namespace
