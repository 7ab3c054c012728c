#include "game/data_check.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "audio/decoder.h"
#include "game/assets.h"
#include "graphics/graphics.h"
#include "graphics/image_file.h"
#include "host/data.h"
#include "host/platform.h"

namespace {

// The name the lines begin with.
const char* const PROGRAM_NAME = "lantern-lou";

// A data file as the host maps it: the URL the loaders use, and the path
// the lines name.
struct DataFile {
  explicit DataFile(const std::string& name) : url(String(DATA_URL_PREFIX) + String(name.c_str())) {}
  String url;
  std::string Path() const {
    std::string path = zo_platform_FilePath(url).ToUtf8();
    if (path.size() > 1 && path.back() == '/') path.pop_back();
    return path;
  }
};

void Report(const std::string& path, const std::string& what) {
  std::fprintf(stderr, "%s: %s: %s\n", PROGRAM_NAME, path.c_str(), what.c_str());
}

std::string Size(long long width, long long height) { return std::to_string(width) + " x " + std::to_string(height); }

// The file's bytes, read whole when it is there and no larger than
// maxBytes; otherwise empty, with what is wrong in *fault.
std::vector<unsigned char> ReadWhole(const DataFile& file, int maxBytes, std::string* fault) {
  const PlatformEntry entry = zo_platform_Entry(file.url);
  if (!entry.exists) {
    *fault = "missing";
  } else if (!entry.isFile) {
    *fault = "not a file";
  } else if (entry.size > maxBytes) {
    *fault = std::to_string(entry.size) + " bytes, over the limit of " + std::to_string(maxBytes);
  } else {
    int length = 0;
    unsigned char* bytes = zo_platform_ReadFile(file.url, maxBytes, &length);
    if (bytes) {
      std::vector<unsigned char> whole(bytes, bytes + length);
      std::free(bytes);
      return whole;
    }
    *fault = "cannot be read";
  }
  return {};
}

// ---- Images ------------------------------------------------------------------------

// What is wrong with an image file that must hold every load's frames; empty
// when nothing is.
std::string ImageFault(const DataFile& file, const std::vector<const GameImage*>& loads) {
  std::string fault;
  const std::vector<unsigned char> bytes = ReadWhole(file, IMAGE_MAX_FILE_BYTES, &fault);
  if (!fault.empty()) return fault;
  int width = 0, height = 0;
  switch (gxtkCheckImage(bytes.data(), static_cast<int>(bytes.size()), &width, &height)) {
    case IMAGE_NOT_PNG: return "not a PNG image";
    case IMAGE_DAMAGED: return "a damaged PNG image (cut short, or a chunk fails its checksum)";
    case IMAGE_TOO_LARGE:
      return "declares " + Size(width, height) + " pixels, over the limit of " + std::to_string(IMAGE_MAX_SIDE) +
             " a side";
    case IMAGE_FINE: break;
  }
  for (const GameImage* load : loads) {
    if (!zo_graphics_FramesFit(width, height, load->frameW, load->frameH, load->frames)) {
      return Size(width, height) + " pixels, too small for " + std::to_string(load->frames) + " frames of " +
             Size(load->frameW, load->frameH);
    }
  }
  return fault;
}

// Each image file once, with every load that cuts frames from it.
int CheckImages() {
  std::vector<std::string> names;
  std::vector<std::vector<const GameImage*>> loads;
  for (const GameImage& image : GAME_IMAGES) {
    const std::string name = GameImageFile(image);
    size_t i = 0;
    while (i < names.size() && names[i] != name) ++i;
    if (i == names.size()) {
      names.push_back(name);
      loads.emplace_back();
    }
    loads[i].push_back(&image);
  }
  // The default font has no frames to hold: its cells are cut from whatever width it has.
  names.push_back(GRAPHICS_DEFAULT_FONT_FILE);
  loads.emplace_back();
  int bad = 0;
  for (size_t i = 0; i < names.size(); ++i) {
    const DataFile file(names[i]);
    const std::string fault = ImageFault(file, loads[i]);
    if (fault.empty()) continue;
    Report(file.Path(), fault);
    ++bad;
  }
  return bad;
}

// ---- Sounds ------------------------------------------------------------------------

std::string SoundFault(const DataFile& file, const char* kind) {
  std::string fault;
  const std::vector<unsigned char> bytes = ReadWhole(file, SOUND_MAX_FILE_BYTES, &fault);
  if (!fault.empty()) return fault;
  int64_t sampleBytes = 0;
  switch (gxtkCheckSound(file.url, bytes.data(), static_cast<int>(bytes.size()), &sampleBytes)) {
    case SOUND_UNKNOWN_KIND:
    case SOUND_UNREADABLE: return std::string("not a complete ") + kind + " file";
    case SOUND_TOO_LONG:
      return std::to_string(sampleBytes) + " bytes of samples, over the limit of " +
             std::to_string(SOUND_MAX_SAMPLE_BYTES);
    case SOUND_FINE: break;
  }
  return fault;
}

// Each effect file once, then the tune.
int CheckSounds() {
  std::vector<int> numbers;
  for (const GameEffect& effect : GAME_EFFECTS) {
    bool seen = false;
    for (int n : numbers) seen = seen || n == effect.number;
    if (!seen) numbers.push_back(effect.number);
  }
  int bad = 0;
  auto check = [&bad](const std::string& name, const char* kind) {
    const DataFile file(name);
    const std::string fault = SoundFault(file, kind);
    if (fault.empty()) return;
    Report(file.Path(), fault);
    ++bad;
  };
  for (int n : numbers) check(GameEffectFile(n), "integer PCM WAV");
  check(GameTuneFile(), "Ogg Vorbis");
  return bad;
}

}  // namespace

// Without the folder every file would be missing: one line says why.
int zo_game_CheckData() {
  const DataFile folder("");
  const PlatformEntry entry = zo_platform_Entry(folder.url);
  if (!entry.exists || entry.isFile) {
    Report(folder.Path(), "the data folder is missing");
    return 1;
  }
  return CheckImages() + CheckSounds();
}
