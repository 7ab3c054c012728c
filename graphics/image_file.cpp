#include "graphics/image_file.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "host/platform.h"

namespace {

// --- The decoder's memory ------------------------------------------------------------------------
// stb_image inflates the image data into a buffer that it doubles as it fills,
// whatever size the header declares: a small file of compressed zeros would
// fill gigabytes. While a decode runs, every block it asks for is held to the
// largest an image of the declared size can need (DecodeBlockLimit).

thread_local size_t decodeBlockLimit = 0;

void* LimitedMalloc(size_t size) { return size > decodeBlockLimit ? nullptr : std::malloc(size); }
void* LimitedRealloc(void* block, size_t size) { return size > decodeBlockLimit ? nullptr : std::realloc(block, size); }

}  // namespace

// The decoder: PNG alone, from memory, private to this file, within the
// memory above, and refusing larger images by itself too.
#define STB_IMAGE_IMPLEMENTATION
#define STB_IMAGE_STATIC
#define STBI_ONLY_PNG
#define STBI_NO_STDIO
#define STBI_MAX_DIMENSIONS IMAGE_MAX_SIDE
#define STBI_MALLOC(size) LimitedMalloc(size)
#define STBI_REALLOC(block, size) LimitedRealloc(block, size)
#define STBI_FREE(block) std::free(block)
#include <stb_image.h>

namespace {

// --- The PNG layout ------------------------------------------------------------------------------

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

// --- CRC-32 as PNG uses it (reflected polynomial 0xEDB88320) -------------------------------------
// Eight bytes a step ("slicing by eight"): table k gives the checksum of a
// byte followed by k zero bytes. The check reads every byte of every image
// at each start, and this is several times quicker than a byte at a time.

constexpr int CRC_SLICES = 8;

struct CrcTables {
  uint32_t entry[CRC_SLICES][256];
};

constexpr CrcTables MakeCrcTables() {
  CrcTables tables{};
  for (uint32_t n = 0; n < 256; ++n) {
    uint32_t c = n;
    for (int bit = 0; bit < 8; ++bit) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
    tables.entry[0][n] = c;
  }
  for (int k = 1; k < CRC_SLICES; ++k) {
    for (int n = 0; n < 256; ++n) {
      const uint32_t previous = tables.entry[k - 1][n];
      tables.entry[k][n] = (previous >> 8) ^ tables.entry[0][previous & 0xFF];
    }
  }
  return tables;
}

constexpr CrcTables CRC_TABLES = MakeCrcTables();

uint32_t LittleEndian32(const unsigned char* p) {
  return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

uint32_t Crc32(const unsigned char* bytes, size_t count) {
  const auto& t = CRC_TABLES.entry;
  uint32_t c = 0xFFFFFFFFu;
  for (; count >= CRC_SLICES; count -= CRC_SLICES, bytes += CRC_SLICES) {
    const uint32_t low = c ^ LittleEndian32(bytes);
    const uint32_t high = LittleEndian32(bytes + 4);
    c = t[7][low & 0xFF] ^ t[6][low >> 8 & 0xFF] ^ t[5][low >> 16 & 0xFF] ^ t[4][low >> 24] ^ t[3][high & 0xFF] ^
        t[2][high >> 8 & 0xFF] ^ t[1][high >> 16 & 0xFF] ^ t[0][high >> 24];
  }
  for (; count > 0; --count, ++bytes) c = t[0][(c ^ *bytes) & 0xFF] ^ (c >> 8);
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

// The signature and the header chunk: the declared size, and whether the
// rest of the file is worth reading.
gxtkImageFault ReadHeader(const unsigned char* bytes, int length, int* width, int* height) {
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

// The largest block the decoder needs for a w x h image from a file of
// `length` bytes: the image data joined (its buffer doubles from 4 KiB up),
// the inflated rows (up to 8 bytes a pixel and a filter byte a row in each of
// the 7 interlace passes; its buffer may double once past its first guess) or
// the decoded pixels, whichever is largest.
size_t DecodeBlockLimit(int w, int h, int length) {
  constexpr size_t FIRST_DATA_BUFFER = 4096;
  constexpr size_t MOST_BYTES_A_PIXEL = 8;  // four 16-bit channels
  constexpr size_t MOST_FILTER_BYTES_A_ROW = 7;
  const size_t joinedData = 2 * (size_t(length) + FIRST_DATA_BUFFER);
  const size_t inflatedRows = 2 * size_t(h) * (MOST_BYTES_A_PIXEL * size_t(w) + MOST_FILTER_BYTES_A_ROW);
  return joinedData > inflatedRows ? joinedData : inflatedRows;
}

}  // namespace

// The chunks in order: the header, then any others up to the end chunk. A
// palette image needs its palette before its data.
gxtkImageFault gxtkCheckImage(const unsigned char* bytes, int length, int* width, int* height) {
  const gxtkImageFault header = ReadHeader(bytes, length, width, height);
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
  if (gxtkCheckImage(bytes, length, &w, &h) != IMAGE_FINE) return nullptr;
  decodeBlockLimit = DecodeBlockLimit(w, h, length);
  unsigned char* data = stbi_load_from_memory(bytes, length, &w, &h, &d, 0);
  decodeBlockLimit = 0;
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
