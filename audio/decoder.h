// Sample decoding: whole files decoded into interleaved PCM in memory.
//
// Every decoder reads from a file the caller opened (and closes), and on
// success returns a block from the C allocator (the caller frees it with
// free) holding `length` sample frames of `channels` interleaved samples
// of `bytesPerSample` bytes each, recorded at `hertz`. On failure the
// result is null and the outputs are not meaningful.
#pragma once

#include <cstdio>

#include "runtime/string.h"

// The devices' audio loader: reads the file's bytes through the platform
// host, decodes them by the path's extension in any case (".wav" or ".ogg";
// any other gives none), and counts the decoded bytes as memory allocated
// outside the collector.
unsigned char* gxtkLoadAudioData(String path, int* length, int* channels, int* bytesPerSample, int* hertz);

// RIFF/WAVE files holding integer PCM.
unsigned char* LoadWAV(FILE* file, int* length, int* channels, int* bytesPerSample, int* hertz);

// Ogg Vorbis files, decoded to 16-bit samples.
unsigned char* LoadOGG(FILE* file, int* length, int* channels, int* bytesPerSample, int* hertz);
