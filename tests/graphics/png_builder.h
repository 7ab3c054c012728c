// PNG files built in memory for the tests: whole pictures encoded by
// stb_image_write, and chunks made by hand (with their checksums) for the
// headers no encoder writes. The encoder is compiled into each test file that
// includes this one, privately.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#define STB_IMAGE_WRITE_STATIC
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb_image_write.h>

namespace pngtest {

inline void Append(void* context, void* data, int size) {
  static_cast<std::string*>(context)->append(static_cast<const char*>(data), size_t(size));
}

// A w x h picture of `channels` bytes a pixel, each byte a different value.
inline std::vector<unsigned char> Pattern(int w, int h, int channels) {
  std::vector<unsigned char> pixels(size_t(w) * h * channels);
  for (size_t i = 0; i < pixels.size(); ++i) pixels[i] = static_cast<unsigned char>(i * 37 + 11);
  return pixels;
}

inline std::string EncodePng(int w, int h, int channels) {
  std::string bytes;
  stbi_write_png_to_func(Append, &bytes, w, h, channels, Pattern(w, h, channels).data(), w * channels);
  return bytes;
}

inline std::string EncodeJpeg(int w, int h) {
  std::string bytes;
  stbi_write_jpg_to_func(Append, &bytes, w, h, 3, Pattern(w, h, 3).data(), 90);
  return bytes;
}

inline std::string BigEndian32(uint32_t v) {
  return std::string{char(v >> 24), char(v >> 16 & 0xFF), char(v >> 8 & 0xFF), char(v & 0xFF)};
}

inline uint32_t Crc32(const std::string& bytes) {
  uint32_t c = 0xFFFFFFFFu;
  for (unsigned char b : bytes) {
    c ^= b;
    for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
  }
  return c ^ 0xFFFFFFFFu;
}

inline std::string Chunk(const std::string& type, const std::string& data) {
  return BigEndian32(uint32_t(data.size())) + type + data + BigEndian32(Crc32(type + data));
}

const std::string kSignature("\x89PNG\r\n\x1a\n", 8);

inline std::string HeaderChunk(uint32_t w, uint32_t h, int depth, int colour) {
  return Chunk("IHDR", BigEndian32(w) + BigEndian32(h) + std::string{char(depth), char(colour), 0, 0, 0});
}

// A file of signature, header chunk, one image data chunk and the end chunk,
// whose data does not hold the pixels its header declares.
inline std::string HeaderOnly(uint32_t w, uint32_t h, int depth = 8, int colour = 6) {
  return kSignature + HeaderChunk(w, h, depth, colour) + Chunk("IDAT", "x") + Chunk("IEND", "");
}

// A w x h RGBA file whose compressed data inflates to `inflated` zero bytes,
// however few its rows need.
inline std::string Inflating(uint32_t w, uint32_t h, int inflated) {
  std::vector<unsigned char> zeros(size_t(inflated), 0);
  int length = 0;
  unsigned char* compressed = stbi_zlib_compress(zeros.data(), inflated, &length, 8);
  const std::string data(reinterpret_cast<char*>(compressed), size_t(length));
  STBIW_FREE(compressed);
  return kSignature + HeaderChunk(w, h, 8, 6) + Chunk("IDAT", data) + Chunk("IEND", "");
}

}  // namespace pngtest
