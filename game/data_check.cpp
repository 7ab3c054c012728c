#include "game/data_check.h"

#include <algorithm>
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

// A file of the data folder: the URL the loaders read it by, and the path in
// the file system that the lines name.
struct DataFile {
  explicit DataFile(const std::string& name) : url(String(DATA_URL_PREFIX) + String(name.c_str())) {}
  std::string Path() const {
    std::string path = zo_platform_FilePath(url).ToUtf8();
    if (path.size() > 1 && path.back() == '/') path.pop_back();
    return path;
  }
  String url;
};

// Writes the line for a file when `fault` says what is wrong with it; the
// number of lines written.
int Report(const DataFile& file, const std::string& fault) {
  if (fault.empty()) return 0;
  std::fprintf(stderr, "%s: %s: %s\n", PROGRAM_NAME, file.Path().c_str(), fault.c_str());
  return 1;
}

std::string Size(long long width, long long height) { return std::to_string(width) + " x " + std::to_string(height); }

// The file's bytes, read whole when it is there and no larger than
// maxBytes; otherwise none, with what is wrong in *fault.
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

// --- Images --------------------------------------------------------------------------------------

// An image file, with every load that cuts frames from it.
struct ImageFile {
  std::string name;
  std::vector<const GameImage*> loads;
};

// Each image file of the table once, in its order, then the default font,
// which has no frames to hold: its cells are cut from whatever width it has.
std::vector<ImageFile> ImageFiles() {
  std::vector<ImageFile> files;
  for (const GameImage& image : GAME_IMAGES) {
    const std::string name = GameImageFile(image);
    auto same = std::find_if(files.begin(), files.end(), [&](const ImageFile& f) { return f.name == name; });
    if (same == files.end()) same = files.insert(files.end(), ImageFile{name, {}});
    same->loads.push_back(&image);
  }
  files.push_back({GRAPHICS_DEFAULT_FONT_FILE, {}});
  return files;
}

std::string ImageFault(const ImageFile& image) {
  std::string fault;
  const std::vector<unsigned char> bytes = ReadWhole(DataFile(image.name), IMAGE_MAX_FILE_BYTES, &fault);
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
  for (const GameImage* load : image.loads) {
    if (!zo_graphics_FramesFit(width, height, load->frameW, load->frameH, load->frames)) {
      return Size(width, height) + " pixels, too small for " + std::to_string(load->frames) + " frames of " +
             Size(load->frameW, load->frameH);
    }
  }
  return std::string();
}

// --- Sounds --------------------------------------------------------------------------------------

// `kind` names the format the file must hold, for the line.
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
  return std::string();
}

// Each effect of the table once, in its order.
std::vector<int> EffectNumbers() {
  std::vector<int> numbers;
  for (const GameEffect& effect : GAME_EFFECTS)
    if (std::find(numbers.begin(), numbers.end(), effect.number) == numbers.end()) numbers.push_back(effect.number);
  return numbers;
}

}  // namespace

// Without the folder every file would be missing: one line says why.
int zo_game_CheckData() {
  const DataFile folder("");
  const PlatformEntry entry = zo_platform_Entry(folder.url);
  if (!entry.exists || entry.isFile) return Report(folder, "the data folder is missing");
  int lines = 0;
  for (const ImageFile& image : ImageFiles()) lines += Report(DataFile(image.name), ImageFault(image));
  for (int number : EffectNumbers()) {
    const DataFile effect(GameEffectFile(number));
    lines += Report(effect, SoundFault(effect, "integer PCM WAV"));
  }
  const DataFile tune(GameTuneFile());
  return lines + Report(tune, SoundFault(tune, "Ogg Vorbis"));
}
