#include "graphics/image_file.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "host/platform.h"

// The decoder: PNG alone, from memory, private to this file, and refusing
// larger images by itself too.
#define STB_IMAGE_IMPLEMENTATION
#define STB_IMAGE_STATIC
#define STBI_ONLY_PNG
#define STBI_NO_STDIO
#define STBI_MAX_DIMENSIONS IMAGE_MAX_SIDE
#include <stb_image.h>

namespace {

// ---- The PNG layout ---------------------------------------------------------------

constexpr unsigned char PNG_SIGNATURE[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
constexpr int SIGNATURE_BYTES = sizeof PNG_SIGNATURE;
// A chunk: its data length, its four-letter type, the data, and a CRC-32 of
// the type and data.
constexpr int CHUNK_LENGTH_BYTES = 4;
constexpr int CHUNK_TYPE_BYTES = 4;
constexpr int CHUNK_CRC_BYTES = 4;
constexpr int CHUNK_FRAME_BYTES = CHUNK_LENGTH_BYTES + CHUNK_TYPE_BYTES + CHUNK_CRC_BYTES;
constexpr uint32_t CHUNK_MAX_LENGTH = 0x7FFFFFFF;  // the format's own limit
// The header chunk: width, height, bit depth, colour type, compression,
// filter and interlace methods.
constexpr int HEADER_DATA_BYTES = 13;
constexpr int HEADER_END = SIGNATURE_BYTES + CHUNK_FRAME_BYTES + HEADER_DATA_BYTES;

constexpr int GREY = 0, RGB = 2, PALETTE = 3, GREY_ALPHA = 4, RGBA = 6;
constexpr int METHOD_DEFLATE = 0;  // the one compression and filter method
constexpr int LAST_INTERLACE = 1;  // none (0) or Adam7 (1)

uint32_t BigEndian32(const unsigned char* p) {
  return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | uint32_t(p[3]);
}

bool TypeIs(const unsigned char* chunk, const char* type) {
  return std::memcmp(chunk + CHUNK_LENGTH_BYTES, type, CHUNK_TYPE_BYTES) == 0;
}

// The bit depths each colour type allows.
bool DepthFitsColour(int depth, int colour) {
  switch (colour) {
    case GREY: return depth == 1 || depth == 2 || depth == 4 || depth == 8 || depth == 16;
    case PALETTE: return depth == 1 || depth == 2 || depth == 4 || depth == 8;
    case RGB:
    case GREY_ALPHA:
    case RGBA: return depth == 8 || depth == 16;
    default: return false;
  }
}

// ---- CRC-32 as PNG uses it (reflected polynomial 0xEDB88320) ------------------------

struct CrcTable {
  uint32_t entry[256];
};

constexpr CrcTable MakeCrcTable() {
  CrcTable table{};
  for (uint32_t n = 0; n < 256; ++n) {
    uint32_t c = n;
    for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
    table.entry[n] = c;
  }
  return table;
}

constexpr CrcTable CRC_TABLE = MakeCrcTable();

uint32_t Crc32(const unsigned char* bytes, size_t count) {
  uint32_t c = 0xFFFFFFFFu;
  for (size_t i = 0; i < count; ++i) c = CRC_TABLE.entry[(c ^ bytes[i]) & 0xFF] ^ (c >> 8);
  return c ^ 0xFFFFFFFFu;
}

// The chunk at `at` lies within the file and matches its checksum; `next` is
// where the following chunk starts.
bool ChunkIsSound(const unsigned char* bytes, size_t length, size_t at, size_t* next) {
  if (length - at < CHUNK_FRAME_BYTES) return false;
  const uint32_t dataBytes = BigEndian32(bytes + at);
  if (dataBytes > CHUNK_MAX_LENGTH || length - at - CHUNK_FRAME_BYTES < dataBytes) return false;
  const unsigned char* typeAndData = bytes + at + CHUNK_LENGTH_BYTES;
  const size_t checked = CHUNK_TYPE_BYTES + size_t(dataBytes);
  if (Crc32(typeAndData, checked) != BigEndian32(typeAndData + checked)) return false;
  *next = at + CHUNK_FRAME_BYTES + dataBytes;
  return true;
}

}  // namespace

gxtkImageFault gxtkReadImageHeader(const unsigned char* bytes, int length, int* width, int* height) {
  if (!bytes || length < SIGNATURE_BYTES || std::memcmp(bytes, PNG_SIGNATURE, SIGNATURE_BYTES) != 0) {
    return IMAGE_NOT_PNG;
  }
  const unsigned char* chunk = bytes + SIGNATURE_BYTES;
  if (length < HEADER_END || BigEndian32(chunk) != HEADER_DATA_BYTES || !TypeIs(chunk, "IHDR")) return IMAGE_DAMAGED;
  const unsigned char* header = chunk + CHUNK_LENGTH_BYTES + CHUNK_TYPE_BYTES;
  const uint32_t w = BigEndian32(header), h = BigEndian32(header + 4);
  const int depth = header[8], colour = header[9];
  const int compression = header[10], filter = header[11], interlace = header[12];
  if (w > CHUNK_MAX_LENGTH || h > CHUNK_MAX_LENGTH) return IMAGE_DAMAGED;
  *width = int(w);
  *height = int(h);
  if (w == 0 || h == 0 || !DepthFitsColour(depth, colour) || compression != METHOD_DEFLATE ||
      filter != METHOD_DEFLATE || interlace > LAST_INTERLACE) {
    return IMAGE_DAMAGED;
  }
  if (w > uint32_t(IMAGE_MAX_SIDE) || h > uint32_t(IMAGE_MAX_SIDE)) return IMAGE_TOO_LARGE;
  return IMAGE_FINE;
}

// The chunks in order: the header, then any others up to the end chunk. A
// palette image needs its palette before its data.
gxtkImageFault gxtkCheckImage(const unsigned char* bytes, int length, int* width, int* height) {
  const gxtkImageFault header = gxtkReadImageHeader(bytes, length, width, height);
  if (header != IMAGE_FINE) return header;
  const bool needsPalette = bytes[SIGNATURE_BYTES + CHUNK_LENGTH_BYTES + CHUNK_TYPE_BYTES + 9] == PALETTE;
  bool sawPalette = false, sawData = false;
  size_t at = SIGNATURE_BYTES;
  for (;;) {
    size_t next = 0;
    if (!ChunkIsSound(bytes, size_t(length), at, &next)) return IMAGE_DAMAGED;
    const unsigned char* chunk = bytes + at;
    if (TypeIs(chunk, "IEND")) return sawData ? IMAGE_FINE : IMAGE_DAMAGED;
    if (TypeIs(chunk, "PLTE")) sawPalette = true;
    if (TypeIs(chunk, "IDAT")) {
      if (needsPalette && !sawPalette) return IMAGE_DAMAGED;
      sawData = true;
    }
    at = next;
  }
}

unsigned char* gxtkDecodeImage(const unsigned char* bytes, int length, int* width, int* height, int* depth) {
  int w = 0, h = 0, d = 0;
  if (gxtkReadImageHeader(bytes, length, &w, &h) != IMAGE_FINE) return nullptr;
  unsigned char* data = stbi_load_from_memory(bytes, length, &w, &h, &d, 0);
  if (!data) return nullptr;
  *width = w;
  *height = h;
  *depth = d;
  return data;
}

// The file's bytes are gone once decoded.
unsigned char* gxtkLoadImageFile(String path, int* width, int* height, int* depth) {
  int length = 0;
  unsigned char* bytes = zo_platform_ReadFile(path, IMAGE_MAX_FILE_BYTES, &length);
  if (!bytes) return nullptr;
  unsigned char* data = gxtkDecodeImage(bytes, length, width, height, depth);
  std::free(bytes);
  return data;
}
