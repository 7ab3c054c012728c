// The RIFF/WAVE reader. Sizes are read as stored, without pad bytes after
// odd-sized chunks; a short read of a tag gives an empty tag and a short
// read of an integer gives -1, so a truncated file runs into the end-of-file
// checks below instead of into garbage.
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "audio/decoder.h"

namespace {

constexpr int TAG_SIZE = 4;
constexpr int WAVE_FORMAT_PCM = 1;
constexpr uint32_t PCM_FORMAT_FIELDS_SIZE = 16;
constexpr int BITS_PER_BYTE = 8;

struct Tag {
  char text[TAG_SIZE];
  bool Is(const char* expected) const { return std::memcmp(text, expected, TAG_SIZE) == 0; }
};

Tag ReadTag(FILE* file) {
  Tag tag;
  if (std::fread(tag.text, 1, TAG_SIZE, file) != TAG_SIZE) std::memset(tag.text, 0, TAG_SIZE);
  return tag;
}

uint32_t ReadUint32(FILE* file) {
  unsigned char b[4];
  if (std::fread(b, 1, sizeof b, file) != sizeof b) return 0xFFFFFFFFu;
  return uint32_t(b[0]) | uint32_t(b[1]) << 8 | uint32_t(b[2]) << 16 | uint32_t(b[3]) << 24;
}

int ReadInt32(FILE* file) { return int32_t(ReadUint32(file)); }

int ReadInt16(FILE* file) {
  unsigned char b[2];
  if (std::fread(b, 1, sizeof b, file) != sizeof b) return -1;
  return int(b[0] | b[1] << 8);
}

// Bytes from the current position to the end of the file.
uint64_t BytesLeft(FILE* file) {
  long here = std::ftell(file);
  if (here < 0 || std::fseek(file, 0, SEEK_END) != 0) return 0;
  long end = std::ftell(file);
  std::fseek(file, here, SEEK_SET);
  return end > here ? uint64_t(end - here) : 0;
}

// Skips `count` bytes, or to the end of the file when fewer are left.
void Skip(FILE* file, uint32_t count) {
  uint64_t left = BytesLeft(file);
  if (count >= left) {
    std::fseek(file, 0, SEEK_END);
    std::fgetc(file);  // sets the end-of-file flag, as reading past the end would
  } else {
    std::fseek(file, long(count), SEEK_CUR);
  }
}

struct Format {
  int channels = 0;
  int bytesPerSample = 0;
  int hertz = 0;
};

// The "fmt " chunk right after "WAVE"; false when the file is not integer
// PCM or describes frames of no bytes (which would divide by zero later).
bool ReadFormat(FILE* file, Format* format) {
  if (!ReadTag(file).Is("fmt ")) return false;
  uint32_t size = ReadUint32(file);
  if (ReadInt16(file) != WAVE_FORMAT_PCM) return false;
  format->channels = ReadInt16(file);
  format->hertz = ReadInt32(file);
  ReadInt32(file);  // byte rate
  ReadInt16(file);  // block alignment
  int bits = ReadInt16(file);
  format->bytesPerSample = bits < 0 ? 0 : bits / BITS_PER_BYTE;
  if (format->channels <= 0 || format->bytesPerSample <= 0) return false;
  if (size != 0xFFFFFFFFu && size > PCM_FORMAT_FIELDS_SIZE) Skip(file, size - PCM_FORMAT_FIELDS_SIZE);
  return true;
}

// The header, the format and the chunks up to the first "data" chunk, which
// must be complete: the file is left at its first byte of samples. A cut-short
// data chunk ends the file, so no later one can follow.
bool FindData(FILE* file, Format* format, uint32_t* size) {
  if (!ReadTag(file).Is("RIFF")) return false;
  ReadUint32(file);  // RIFF size
  if (!ReadTag(file).Is("WAVE")) return false;
  if (!ReadFormat(file, format)) return false;
  for (;;) {
    Tag tag = ReadTag(file);
    if (std::feof(file)) return false;
    *size = ReadUint32(file);
    if (tag.Is("data")) return uint64_t(*size) <= BytesLeft(file);
    Skip(file, *size);
  }
}

}  // namespace

unsigned char* LoadWAV(FILE* file, int* length, int* channels, int* bytesPerSample, int* hertz) {
  Format format;
  uint32_t size = 0;
  if (!FindData(file, &format, &size) || size > uint32_t(SOUND_MAX_SAMPLE_BYTES)) return nullptr;
  auto* data = static_cast<unsigned char*>(std::malloc(size ? size : 1));
  if (!data) return nullptr;
  if (std::fread(data, 1, size, file) != size) {
    std::free(data);
    return nullptr;
  }
  *length = int(size / uint32_t(format.bytesPerSample * format.channels));
  *channels = format.channels;
  *bytesPerSample = format.bytesPerSample;
  *hertz = format.hertz;
  return data;
}

bool CheckWAV(FILE* file, int64_t* sampleBytes) {
  Format format;
  uint32_t size = 0;
  if (!FindData(file, &format, &size)) return false;
  *sampleBytes = size;
  return true;
}
