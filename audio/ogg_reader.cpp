// The Ogg Vorbis reader. This unit holds the whole stb_vorbis decoder, which
// leaves single-letter macros defined: nothing else belongs in this file.
#include <stb_vorbis.h>

#include <climits>
#include <cstdlib>

#include "audio/decoder.h"

namespace {

// The decoder never returns more sample frames at once than this, so the
// buffer always keeps room for this many more.
constexpr int FRAMES_OF_ROOM = 4096;
constexpr int BYTES_PER_SAMPLE = 2;

// The decoder takes all its memory from one block of ours: then a file it
// refuses half-way leaves nothing allocated behind, and no table it builds
// lands on the stack. A block found too small is doubled.
constexpr int FIRST_ARENA_BYTES = 256 * 1024;
constexpr int LAST_ARENA_BYTES = 32 * 1024 * 1024;

struct Arena {
  explicit Arena(int bytes) {
    alloc.alloc_buffer = static_cast<char*>(std::malloc(size_t(bytes)));
    alloc.alloc_buffer_length_in_bytes = bytes;
  }
  ~Arena() { std::free(alloc.alloc_buffer); }
  Arena(const Arena&) = delete;
  Arena& operator=(const Arena&) = delete;
  stb_vorbis_alloc alloc;
};

// Decodes every frame into one growing buffer; null when it would outgrow
// what an int byte count can describe.
short* DecodeAll(stb_vorbis* decoder, int channels, int* frames) {
  size_t capacity = size_t(channels) * FRAMES_OF_ROOM;
  size_t used = 0;
  short* samples = static_cast<short*>(std::malloc(capacity * sizeof(short)));
  for (;;) {
    int got = stb_vorbis_get_frame_short_interleaved(decoder, channels, samples + used,
                                                     int(capacity - used));
    if (got == 0) break;
    used += size_t(got) * channels;
    if (capacity - used >= size_t(channels) * FRAMES_OF_ROOM) continue;
    if (capacity * 2 * sizeof(short) > size_t(INT_MAX)) {
      std::free(samples);
      return nullptr;
    }
    capacity *= 2;
    samples = static_cast<short*>(std::realloc(samples, capacity * sizeof(short)));
  }
  *frames = int(used / channels);
  return samples;
}

}  // namespace

unsigned char* LoadOGG(FILE* file, int* length, int* channels, int* bytesPerSample, int* hertz) {
  const long start = std::ftell(file);
  for (int arenaBytes = FIRST_ARENA_BYTES; arenaBytes <= LAST_ARENA_BYTES; arenaBytes *= 2) {
    if (std::fseek(file, start, SEEK_SET) != 0) return nullptr;
    Arena arena(arenaBytes);
    int error = 0;
    stb_vorbis* decoder = stb_vorbis_open_file(file, 0, &error, &arena.alloc);
    if (!decoder) {
      if (error == VORBIS_outofmem) continue;
      return nullptr;
    }
    stb_vorbis_info info = stb_vorbis_get_info(decoder);
    short* samples = info.channels > 0 ? DecodeAll(decoder, info.channels, length) : nullptr;
    stb_vorbis_close(decoder);
    if (!samples) return nullptr;
    *channels = info.channels;
    *bytesPerSample = BYTES_PER_SAMPLE;
    *hertz = int(info.sample_rate);
    return reinterpret_cast<unsigned char*>(samples);
  }
  return nullptr;
}
