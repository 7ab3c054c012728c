// Fuzz target: arbitrary file contents for both sample decoders and their
// header checks. Whatever the file holds, a decoder returns none or a block
// of exactly the size it reports, and neither a decoder nor a check reads
// outside what it was given.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "audio/decoder.h"

namespace {

void Check(unsigned char* (*decoder)(FILE*, int*, int*, int*, int*), const uint8_t* data, size_t size) {
  FILE* file = fmemopen(const_cast<uint8_t*>(data), size, "rb");
  if (!file) return;
  int length = 0, channels = 0, bytesPerSample = 0, hertz = 0;
  unsigned char* samples = decoder(file, &length, &channels, &bytesPerSample, &hertz);
  std::fclose(file);
  if (!samples) return;
  if (length < 0 || channels <= 0 || bytesPerSample <= 0) std::abort();
  // Touch every byte the decoder says it returned.
  const size_t bytes = size_t(length) * size_t(channels) * size_t(bytesPerSample);
  volatile unsigned char sum = 0;
  for (size_t i = 0; i < bytes; ++i) sum = sum + samples[i];
  std::free(samples);
}

void CheckHeaders(bool (*check)(FILE*, int64_t*), const uint8_t* data, size_t size) {
  FILE* file = fmemopen(const_cast<uint8_t*>(data), size, "rb");
  if (!file) return;
  int64_t sampleBytes = 0;
  if (check(file, &sampleBytes) && sampleBytes < 0) std::abort();
  std::fclose(file);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  Check(LoadWAV, data, size);
  Check(LoadOGG, data, size);
  CheckHeaders(CheckWAV, data, size);
  CheckHeaders(CheckOGG, data, size);
  return 0;
}
