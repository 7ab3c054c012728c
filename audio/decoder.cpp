/*
 * Loads whole sound files through the platform host and passes their bytes, as an in-memory C
 * stream, to the WAV or Ogg Vorbis reader chosen by extension. gxtkLoadAudioData decodes;
 * gxtkCheckSound only reads headers and length.
 */
#include "audio/decoder.h"

#include <cstdlib>

#include "host/platform.h"
#include "runtime/gc.h"

namespace {

enum SoundKind { KIND_UNKNOWN, KIND_WAV, KIND_OGG };

// By the path's extension, in any case.
SoundKind KindOf(const String& path) {
  // Lower-casing first makes "Tune.OGG" read as KIND_OGG.
  const String lowerPath = path.ToLower();
  if (lowerPath.EndsWith(String(".wav"))) return KIND_WAV;
  if (lowerPath.EndsWith(String(".ogg"))) return KIND_OGG;
  return KIND_UNKNOWN;
}

// The readers walk a C stream: one opened on the bytes in memory.
FILE* OpenBytes(const unsigned char* bytes, int length) {
  // An empty or missing buffer gives no stream, which both callers treat as failure.
  if (!bytes || length <= 0) return nullptr;
  return fmemopen(const_cast<unsigned char*>(bytes), static_cast<size_t>(length), "rb");
}

}  // namespace

unsigned char* gxtkLoadAudioData(String path, int* length, int* channels, int* bytesPerSample, int* hertz) {
  const SoundKind kind = KindOf(path);
  if (kind == KIND_UNKNOWN) return nullptr;
  int size = 0;
  unsigned char* bytes = zo_platform_ReadFile(path, SOUND_MAX_FILE_BYTES, &size);
  if (!bytes) return nullptr;
  FILE* file = OpenBytes(bytes, size);
  unsigned char* data = nullptr;
  if (file) {
    data = kind == KIND_WAV ? LoadWAV(file, length, channels, bytesPerSample, hertz)
                            : LoadOGG(file, length, channels, bytesPerSample, hertz);
    std::fclose(file);
  }
  // The file's bytes go once decoded; the returned block is separate and the caller's to free.
  std::free(bytes);
  // Frames times channels times bytes: 44100 stereo 16-bit frames count 44100 * 2 * 2 = 176400
  // bytes.
  if (data) gc_ext_malloced(*length * *channels * *bytesPerSample);
  return data;
}

gxtkSoundFault gxtkCheckSound(String path, const unsigned char* bytes, int length, int64_t* sampleBytes) {
  const SoundKind kind = KindOf(path);
  if (kind == KIND_UNKNOWN) return SOUND_UNKNOWN_KIND;
  FILE* file = OpenBytes(bytes, length);
  if (!file) return SOUND_UNREADABLE;
  *sampleBytes = 0;
  const bool readable = kind == KIND_WAV ? CheckWAV(file, sampleBytes) : CheckOGG(file, sampleBytes);
  std::fclose(file);
  if (!readable) return SOUND_UNREADABLE;
  // A sound of exactly SOUND_MAX_SAMPLE_BYTES still counts as fine.
  return *sampleBytes > SOUND_MAX_SAMPLE_BYTES ? SOUND_TOO_LONG : SOUND_FINE;
}
