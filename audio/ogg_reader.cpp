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
  int error = 0;
  stb_vorbis* decoder = stb_vorbis_open_file(file, 0, &error, nullptr);
  if (!decoder) return nullptr;
  stb_vorbis_info info = stb_vorbis_get_info(decoder);
  short* samples = info.channels > 0 ? DecodeAll(decoder, info.channels, length) : nullptr;
  stb_vorbis_close(decoder);
  if (!samples) return nullptr;
  *channels = info.channels;
  *bytesPerSample = BYTES_PER_SAMPLE;
  *hertz = int(info.sample_rate);
  return reinterpret_cast<unsigned char*>(samples);
}
