#include "audio/decoder.h"

#include <cstdlib>

#include "host/platform.h"
#include "runtime/gc.h"

namespace {

bool HasExtension(const String& lowerPath, const char* extension) {
  return lowerPath.EndsWith(String(extension));
}

}  // namespace

// The readers walk a C stream, so the file's bytes are read through one
// opened on them in memory.
unsigned char* gxtkLoadAudioData(String path, int* length, int* channels, int* bytesPerSample, int* hertz) {
  int size = 0;
  unsigned char* bytes = zo_platform_ReadFile(path, &size);
  if (!bytes) return nullptr;
  FILE* file = size > 0 ? fmemopen(bytes, static_cast<size_t>(size), "rb") : nullptr;
  unsigned char* data = nullptr;
  if (file) {
    String lowerPath = path.ToLower();
    if (HasExtension(lowerPath, ".wav")) {
      data = LoadWAV(file, length, channels, bytesPerSample, hertz);
    } else if (HasExtension(lowerPath, ".ogg")) {
      data = LoadOGG(file, length, channels, bytesPerSample, hertz);
    }
    std::fclose(file);
  }
  std::free(bytes);
  if (data) gc_ext_malloced(*length * *channels * *bytesPerSample);
  return data;
}
