// The generated data through the engine's own loaders: images decoded by
// the surface decoder and cut into frames by the drawing module with the
// geometry the game asks for, sounds decoded by the sound device's readers
// into a format it can hand to OpenAL.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "audio/decoder.h"
#include "datagen/layout.h"
#include "game/assets.h"
#include "graphics/graphics.h"
#include "graphics/image_file.h"
#include "runtime/gc.h"
#include "tests/support/start_runtime.h"

namespace {

const std::string kData = std::string(LL_BINARY_DIR) + "/data/";

// A device that loads surfaces from the data folder with the engine's
// decoder, without a window: surfaces get their pixels but no texture.
class DataFolderDevice : public gxtkGraphics {
 public:
  gxtkSurface* LoadSurface(String path) override {
    std::string p = path.ToCString();
    const std::string scheme = "velk://data/";
    if (p.compare(0, scheme.size(), scheme) == 0) p = p.substr(scheme.size());
    std::ifstream in(kData + p, std::ios::binary);
    if (!in) return nullptr;
    const std::vector<unsigned char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    int w = 0, h = 0, depth = 0;
    unsigned char* px = gxtkDecodeImage(bytes.data(), static_cast<int>(bytes.size()), &w, &h, &depth);
    if (!px) return nullptr;
    auto* s = new gxtkSurface;
    s->SetData(px, w, h, depth);
    return s;
  }
};

class EngineLoaders : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    static bool initialised = false;
    if (initialised) return;
    initialised = true;
    StartRuntime(zoInit_graphics);
    zo_graphics_SetGraphicsDevice(new DataFolderDevice);
  }
};

TEST_F(EngineLoaders, ImagesLoadWithTheFramesTheGameAsksFor) {
  // Slot images are loaded mid-handled, the font with 128 cells of 64.
  for (const GameImage& l : GAME_IMAGES) {
    const std::string path = GameImageFile(l);
    SCOPED_TRACE(path);
    c_Image* image = zo_graphics_LoadImage2(String(path.c_str()), l.frameW, l.frameH, l.frames, c_Image::m_MidHandle);
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->m_frames.Length(), l.frames);
    EXPECT_EQ(image->m_width, l.frameW);
    EXPECT_EQ(image->m_height, l.frameH);
    EXPECT_EQ(image->m_surface->depth, 4);
    c_Frame* last = image->m_frames[l.frames - 1];
    EXPECT_LE(last->m_x + l.frameW, image->m_surface->Width());
    EXPECT_LE(last->m_y + l.frameH, image->m_surface->Height());
  }
}

TEST_F(EngineLoaders, DefaultFontCutsIntoNinetySixPaddedGlyphs) {
  c_Image* font = zo_graphics_LoadImage(String("pavo_font.png"), 96, c_Image::m_XPadding);
  ASSERT_NE(font, nullptr);
  EXPECT_EQ(font->m_frames.Length(), 96);
  EXPECT_EQ(font->m_width, datagen::kDefaultFontCellW - 2);
  EXPECT_EQ(font->m_height, datagen::kDefaultFontH);
  EXPECT_EQ(font->m_frames[1]->m_x, datagen::kDefaultFontCellW + 1);
}

TEST_F(EngineLoaders, SoundsDecodeToAFormatTheDeviceTakes) {
  struct File {
    std::string path;
    bool ogg;
  };
  std::vector<File> files;
  for (int n : datagen::effectNumbers()) files.push_back({datagen::effectFile(n), false});
  files.push_back({datagen::tuneFile(), true});
  for (const File& file : files) {
    SCOPED_TRACE(file.path);
    FILE* f = std::fopen((kData + file.path).c_str(), "rb");
    ASSERT_NE(f, nullptr);
    int length = 0, channels = 0, bytes = 0, hertz = 0;
    unsigned char* data =
        file.ogg ? LoadOGG(f, &length, &channels, &bytes, &hertz) : LoadWAV(f, &length, &channels, &bytes, &hertz);
    std::fclose(f);
    ASSERT_NE(data, nullptr);
    std::free(data);
    // Mono or stereo 16-bit: formats the device gives OpenAL.
    EXPECT_EQ(bytes, 2);
    EXPECT_TRUE(channels == 1 || channels == 2);
    EXPECT_GT(hertz, 0);
    EXPECT_GT(length, 0);
    if (file.ogg) {
      EXPECT_GE(double(length) / hertz, 60.0);
    }
  }
}

}  // namespace
