// Sample decoding: whole files decoded into interleaved PCM in memory.
//
// Every decoder reads from a file the caller opened (and closes), and on
// success returns a block from the C allocator (the caller frees it with
// free) holding `length` sample frames of `channels` interleaved samples
// of `bytesPerSample` bytes each, recorded at `hertz`. On failure the
// result is null and the outputs are not meaningful.
#pragma once

#include <cstdint>
#include <cstdio>

#include "runtime/string.h"

// The most bytes of samples one sound may decode to. The game's longest
// sound, its 70-second stereo tune, decodes to 12 MB; 32 MiB holds about
// three minutes of 44.1 kHz 16-bit stereo. A WAV file whose data chunk
// declares more is refused before its samples are read, and an Ogg Vorbis
// decode stops as soon as it passes the limit.
constexpr int SOUND_MAX_SAMPLE_BYTES = 32 << 20;
// The largest sound file read: a WAV file is its samples and a few small
// chunks around them, an Ogg Vorbis file a fraction of its samples.
constexpr int SOUND_MAX_FILE_BYTES = SOUND_MAX_SAMPLE_BYTES + (1 << 20);

// What is wrong with a sound file, as far as its headers tell.
enum gxtkSoundFault {
  SOUND_FINE,
  SOUND_UNKNOWN_KIND,  // the name ends neither in ".wav" nor in ".ogg"
  SOUND_UNREADABLE,    // not a complete file of its kind that the readers take
  SOUND_TOO_LONG,      // more than SOUND_MAX_SAMPLE_BYTES of samples
};

// Checks a sound file's bytes by the path's extension: a WAV file's chunks up
// to a complete data chunk; an Ogg Vorbis file's three stream headers, every
// page whole and the last one closing the stream, and the stream decoded to
// the length its last page gives. *sampleBytes is what the samples take
// decoded, when the headers tell.
gxtkSoundFault gxtkCheckSound(String path, const unsigned char* bytes, int length, int64_t* sampleBytes);

// The devices' audio loader: reads the file's bytes (at most
// SOUND_MAX_FILE_BYTES) through the platform host, decodes them by the path's extension in any case (".wav" or ".ogg";
// any other gives none), and counts the decoded bytes as memory allocated
// outside the collector.
unsigned char* gxtkLoadAudioData(String path, int* length, int* channels, int* bytesPerSample, int* hertz);

// RIFF/WAVE files holding integer PCM.
unsigned char* LoadWAV(FILE* file, int* length, int* channels, int* bytesPerSample, int* hertz);
// The headers of LoadWAV's files: false for a file LoadWAV refuses.
bool CheckWAV(FILE* file, int64_t* sampleBytes);

// Ogg Vorbis files, decoded to 16-bit samples.
unsigned char* LoadOGG(FILE* file, int* length, int* channels, int* bytesPerSample, int* hertz);
// The stream headers of LoadOGG's files and the stream's length: false for a
// file whose headers LoadOGG refuses, whose length cannot be found, or that
// is not whole (a page missing, cut or damaged, or fewer frames decoded).
bool CheckOGG(FILE* file, int64_t* sampleBytes);
