#include "audio/decoder.h"

#include "host/glfw_game.h"
#include "runtime/gc.h"

namespace {

bool HasExtension(const String& lowerPath, const char* extension) {
  return lowerPath.EndsWith(String(extension));
}

}  // namespace

unsigned char* gxtkLoadAudioData(ZoGame* host, String path, int* length, int* channels,
                                 int* bytesPerSample, int* hertz) {
  FILE* file = host->OpenFile(path, String("rb"));
  if (!file) return nullptr;
  String lowerPath = path.ToLower();
  unsigned char* data = nullptr;
  if (HasExtension(lowerPath, ".wav")) {
    data = LoadWAV(file, length, channels, bytesPerSample, hertz);
  } else if (HasExtension(lowerPath, ".ogg")) {
    data = LoadOGG(file, length, channels, bytesPerSample, hertz);
  }
  std::fclose(file);
  if (data) gc_ext_malloced(*length * *channels * *bytesPerSample);
  return data;
}
