// Image files through the host into surfaces, and the drawing module drawing
// them in a real window. The PNG fixtures are written by the test itself.

// Index of this file:
// - files into surfaces, and the module drawing them
// - pictures in stacks, and pixel copies let go
// - the default font

#include <gtest/gtest.h>

#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb_image_write.h>

#include "graphics/graphics.h"
#include "graphics/texture.h"
#include "host/glfw_game.h"
#include "tests/graphics/gl_fixture.h"

namespace {

using gltest::Pixels;

constexpr uint32_t kRed = 0xff0000;
constexpr uint32_t kGreen = 0x00ff00;
constexpr uint32_t kBlue = 0x0000ff;
constexpr uint32_t kBlack = 0;

class Images : public gltest::DeviceTest {
 protected:
  static void SetUpTestSuite() {
    gltest::DeviceTest::SetUpTestSuite();
    if (!ZoGame::_game) new ZoGlfwGame;
    char pattern[] = "/tmp/graphics_images_XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir_ = pattern;
  }
  static void TearDownTestSuite() {
    for (const std::string& f : files_) std::remove(f.c_str());
    rmdir(dir_.c_str());
  }

  void SetUp() override {
    gltest::DeviceTest::SetUp();
    zo_graphics_BeginRender(gltest::kWidth, gltest::kHeight);
  }

  // Writes a PNG of w x h pixels with `channels` bytes each and returns its path.
  static std::string WritePng(const std::string& name, int w, int h, int channels,
                              const std::vector<unsigned char>& bytes) {
    const std::string path = dir_ + "/" + name;
    EXPECT_NE(stbi_write_png(path.c_str(), w, h, channels, bytes.data(), w * channels), 0);
    files_.push_back(path);
    return path;
  }
  static std::string WriteBytes(const std::string& name, const std::vector<unsigned char>& bytes) {
    const std::string path = dir_ + "/" + name;
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!bytes.empty()) std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
    files_.push_back(path);
    return path;
  }
  static std::vector<unsigned char> ReadBytes(const std::string& path) {
    std::vector<unsigned char> bytes;
    FILE* f = std::fopen(path.c_str(), "rb");
    for (int c; (c = std::fgetc(f)) != EOF;) bytes.push_back(static_cast<unsigned char>(c));
    std::fclose(f);
    return bytes;
  }

  // A row of solid RGBA cells of the given colours (0xRRGGBB), each cell w x h.
  static std::vector<unsigned char> Cells(const std::vector<uint32_t>& colours, int w, int h) {
    std::vector<unsigned char> bytes;
    for (int y = 0; y < h; ++y)
      for (uint32_t c : colours)
        for (int x = 0; x < w; ++x)
          bytes.insert(bytes.end(), {static_cast<unsigned char>(c >> 16), static_cast<unsigned char>(c >> 8),
                                     static_cast<unsigned char>(c), 255});
    return bytes;
  }

  static std::string dir_;
  static std::vector<std::string> files_;
};

std::string Images::dir_;
std::vector<std::string> Images::files_;

// --- files into surfaces, and the module drawing them --------------------------------------------

TEST_F(Images, LoadSurfaceDecodesAndPremultiplies) {
  const std::string path = WritePng("rgba.png", 2, 1, 4, {200, 100, 50, 128, 1, 2, 3, 255});
  gxtkSurface* s = device->LoadSurface(String(path.c_str()));
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(s->Width(), 2);
  EXPECT_EQ(s->Height(), 1);
  EXPECT_EQ(s->depth, 4);
  const unsigned char expected[] = {100, 50, 25, 128, 1, 2, 3, 255};
  ASSERT_NE(s->pixels, nullptr);  // until its first draw
  EXPECT_EQ(0, std::memcmp(s->pixels, expected, sizeof expected));

  const std::string grey = WritePng("greyalpha.png", 2, 1, 2, {255, 0, 200, 128});
  gxtkSurface* g = device->LoadSurface(String(grey.c_str()));
  ASSERT_NE(g, nullptr);
  EXPECT_EQ(g->depth, 2);
  EXPECT_EQ(g->glFormat, static_cast<GLenum>(GL_LUMINANCE_ALPHA));

  // Over black, premultiplied texels show as they are stored.
  device->DrawSurface(s, 10, 10);
  device->DrawSurface(g, 10, 12);
  Pixels p(device, 10, 10, 2, 3);
  EXPECT_EQ(p.Rgb(0, 0), 0x643219u);
  EXPECT_EQ(p.Rgb(1, 0), 0x010203u);
  EXPECT_EQ(p.Rgb(0, 2), kBlack);
  EXPECT_EQ(p.Rgb(1, 2), 0x646464u);
}

TEST_F(Images, MissingTruncatedAndCorruptFilesGiveNone) {
  const std::vector<unsigned char> png = ReadBytes(WritePng("good.png", 8, 8, 4, Cells({kRed}, 8, 8)));
  std::vector<unsigned char> corrupt = png;
  for (size_t i = 40; i < corrupt.size(); i += 7) corrupt[i] ^= 0x5a;
  const std::string cases[] = {
      dir_ + "/missing.png",
      WriteBytes("empty.png", {}),
      WriteBytes("truncated.png", std::vector<unsigned char>(png.begin(), png.begin() + png.size() / 2)),
      WriteBytes("header.png", std::vector<unsigned char>(png.begin(), png.begin() + 8)),
      WriteBytes("corrupt.png", corrupt),
      WriteBytes("text.png", {'h', 'e', 'l', 'l', 'o'}),
  };
  for (const std::string& path : cases) {
    EXPECT_EQ(device->LoadSurface(String(path.c_str())), nullptr) << path;
    EXPECT_EQ(zo_graphics_LoadImage(String(path.c_str()), 1, 0), nullptr) << path;
  }
}

TEST_F(Images, FramesOfALoadedImageDrawWhereTheirHandlesSay) {
  // Four 4 x 4 frames in a row: red, green, blue, red.
  const std::string path = WritePng("strip.png", 16, 4, 4, Cells({kRed, kGreen, kBlue, kRed}, 4, 4));
  c_Image* image = zo_graphics_LoadImage2(String(path.c_str()), 4, 4, 4, c_Image::m_MidHandle);
  ASSERT_NE(image, nullptr);
  zo_graphics_DrawImage(image, 50, 50, 1);   // green, centred on (50, 50)
  zo_graphics_DrawImage(image, 100, 50, 2);  // blue
  Pixels p(device, 40, 40, 80, 20);
  EXPECT_EQ(p.Rgb(48 - 40, 48 - 40), kGreen);
  EXPECT_EQ(p.Rgb(51 - 40, 51 - 40), kGreen);
  EXPECT_EQ(p.Rgb(52 - 40, 50 - 40), kBlack);
  EXPECT_EQ(p.Rgb(47 - 40, 50 - 40), kBlack);
  EXPECT_EQ(p.Rgb(98 - 40, 48 - 40), kBlue);
  EXPECT_EQ(p.Rgb(101 - 40, 51 - 40), kBlue);
  EXPECT_EQ(gltest::WindowHash(device), 9184526587353565157u);
}

TEST_F(Images, DrawImage2Rotate90TurnsCounterClockwise) {
  // One 4 x 2 frame: left half red, right half blue, handle in the middle.
  const std::string path = WritePng("halves.png", 4, 2, 4, Cells({kRed, kBlue}, 2, 2));
  c_Image* image = zo_graphics_LoadImage(String(path.c_str()), 1, c_Image::m_MidHandle);
  ASSERT_NE(image, nullptr);
  EXPECT_TRUE(image->m_flags & c_Image::m_FullFrame);
  zo_graphics_DrawImage2(image, 100, 100, 90, 1, 1, 0);
  // The frame's x axis now points up the screen: blue above the handle, red below.
  Pixels p(device, 96, 96, 8, 8);
  EXPECT_EQ(p.Rgb(99 - 96, 98 - 96), kBlue);
  EXPECT_EQ(p.Rgb(100 - 96, 99 - 96), kBlue);
  EXPECT_EQ(p.Rgb(99 - 96, 100 - 96), kRed);
  EXPECT_EQ(p.Rgb(100 - 96, 101 - 96), kRed);
  EXPECT_EQ(p.Rgb(98 - 96, 100 - 96), kBlack);
  EXPECT_EQ(p.Rgb(101 - 96, 100 - 96), kBlack);
  EXPECT_EQ(p.Rgb(99 - 96, 102 - 96), kBlack);
  EXPECT_EQ(gltest::WindowHash(device), 8880156512782991405u);
}

TEST_F(Images, ModuleStateDrawsThroughToPixels) {
  // Colour and alpha tint a white rectangle; the scissor clips it; additive
  // blending adds; the matrix moves it.
  zo_graphics_SetScissor(10, 10, 20, 20);
  zo_graphics_SetColor(255, 0, 0);
  zo_graphics_SetAlpha(0.5f);
  zo_graphics_DrawRect(0, 0, 100, 100);
  zo_graphics_SetBlend(1);
  zo_graphics_SetColor(0, 0, 255);
  zo_graphics_SetAlpha(1);
  zo_graphics_DrawRect(0, 0, 100, 100);
  zo_graphics_SetBlend(0);
  zo_graphics_SetScissor(0, 0, gltest::kWidth, gltest::kHeight);
  zo_graphics_Translate(200, 0);
  zo_graphics_Scale(2, 2);
  zo_graphics_SetColor(0, 255, 0);
  zo_graphics_DrawRect(0, 0, 5, 5);
  Pixels p(device, 0, 0, 220, 40);
  EXPECT_EQ(p.Rgb(10, 10), 0x7f00ffu);
  EXPECT_EQ(p.Rgb(29, 29), 0x7f00ffu);
  EXPECT_EQ(p.Rgb(9, 10), kBlack);
  EXPECT_EQ(p.Rgb(30, 29), kBlack);
  EXPECT_EQ(p.Rgb(200, 0), kGreen);
  EXPECT_EQ(p.Rgb(209, 9), kGreen);
  EXPECT_EQ(p.Rgb(210, 9), kBlack);
  EXPECT_EQ(gltest::WindowHash(device), 11095162742938172889u);
}

// --- pictures in stacks, and pixel copies let go -------------------------------------------------

// Small RGBA pictures of one size share a texture; anything else keeps one of its own.
TEST_F(Images, SmallLoadedPicturesOfOneSizeShareATextureAndItsDrawCalls) {
  gxtkSurface* red = device->LoadSurface(String(WritePng("red.png", 8, 8, 4, Cells({kRed}, 8, 8)).c_str()));
  gxtkSurface* blue = device->LoadSurface(String(WritePng("blue.png", 8, 8, 4, Cells({kBlue}, 8, 8)).c_str()));
  gxtkSurface* green = device->LoadSurface(String(WritePng("green.png", 16, 4, 4, Cells({kGreen}, 16, 4)).c_str()));
  gxtkSurface* wide = device->LoadSurface(String(WritePng("wide.png", 600, 2, 4, Cells({kBlue}, 600, 2)).c_str()));
  gxtkSurface* rgb =
      device->LoadSurface(String(WritePng("rgb.png", 4, 4, 3, std::vector<unsigned char>(48, 255)).c_str()));
  ASSERT_TRUE(red && blue && green && wide && rgb);
  EXPECT_NE(red->stack, nullptr);
  EXPECT_EQ(red->stack, blue->stack);
  EXPECT_EQ(red->textureOwner, blue->textureOwner);
  EXPECT_NE(green->stack, nullptr);
  EXPECT_NE(green->stack, red->stack);
  EXPECT_EQ(wide->stack, nullptr);
  EXPECT_EQ(rgb->stack, nullptr);

  const int64_t before = gxtkGraphics::drawCallCount;
  for (int i = 0; i < 5; ++i) {
    device->DrawSurface(red, 20.0f * i, 0);
    device->DrawSurface(blue, 20.0f * i, 10);
  }
  device->Flush();
  EXPECT_EQ(gxtkGraphics::drawCallCount - before, 1);
  device->DrawSurface(green, 0, 20);
  device->DrawSurface(wide, 0, 30);
  Pixels p(device, 0, 0, 100, 32);
  for (int i = 0; i < 5; ++i) {
    EXPECT_EQ(p.Rgb(20 * i, 0), kRed) << i;
    EXPECT_EQ(p.Rgb(20 * i + 7, 7), kRed) << i;
    EXPECT_EQ(p.Rgb(20 * i + 8, 7), kBlack) << i;
    EXPECT_EQ(p.Rgb(20 * i + 7, 17), kBlue) << i;
    EXPECT_EQ(p.Rgb(20 * i + 8, 17), kBlack) << i;
  }
  EXPECT_EQ(p.Rgb(15, 23), kGreen);
  EXPECT_EQ(p.Rgb(16, 23), kBlack);
  EXPECT_EQ(p.Rgb(99, 31), kBlue);
}

// Texture coordinates up to a texel beyond a picture read its own edge, as a
// texture of its own clamped to its edge would, and never the pictures in the
// slices beside its own.
TEST_F(Images, SamplingBeyondAPicturesEdgeReadsItsEdge) {
  // 2 x 2: red, green above blue, white; loaded between two black pictures.
  const std::vector<unsigned char> quad = {255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 255, 255, 255, 255};
  const std::vector<unsigned char> black(4 * 2 * 2, 0);
  std::vector<unsigned char> opaqueBlack = black;
  for (size_t i = 3; i < opaqueBlack.size(); i += 4) opaqueBlack[i] = 255;
  gxtkSurface* first = device->LoadSurface(String(WritePng("before.png", 2, 2, 4, opaqueBlack).c_str()));
  gxtkSurface* s = device->LoadSurface(String(WritePng("quad.png", 2, 2, 4, quad).c_str()));
  device->LoadSurface(String(WritePng("after.png", 2, 2, 4, opaqueBlack).c_str()));
  ASSERT_NE(s->stack, nullptr);
  ASSERT_EQ(s->stack, first->stack);
  // The picture's texels -1 .. 3 in both directions, 10 pixels each.
  const float a = -1, b = 3;
  device->DrawPoly2(gltest::Floats({0, 0, a, a, 40, 0, b, a, 40, 40, b, b, 0, 40, a, b}), s, 0, 0);
  Pixels p(device, 0, 0, 40, 40);
  const uint32_t expected[4][4] = {
      {kRed, kRed, kGreen, kGreen},
      {kRed, kRed, kGreen, kGreen},
      {kBlue, kBlue, 0xffffff, 0xffffff},
      {kBlue, kBlue, 0xffffff, 0xffffff},
  };
  for (int row = 0; row < 4; ++row)
    for (int col = 0; col < 4; ++col)
      EXPECT_EQ(p.Rgb(10 * col + 5, 10 * row + 5), expected[row][col]) << col << "," << row;
}

// Sprites scaled by 1.5, 2.5 and 0.75 from whole-pixel positions put some
// pixel centres exactly on texel edges (every third pixel at 1.5); turned by
// quarter turns they stay there, and turned by other angles they come near
// such edges. A picture sharing its texture with others must read there the
// texels a texture of its own gives, whatever its place among them.
TEST_F(Images, ScaledAndTurnedPicturesSampleLikeATextureOfTheirOwn) {
  constexpr int kSide = 252, kCell = 36, kCells = 49;
  // Neighbouring texels differ in every channel, so that reading a neighbour shows.
  std::vector<unsigned char> bytes;
  std::vector<int> argb;
  for (int y = 0; y < kSide; ++y) {
    for (int x = 0; x < kSide; ++x) {
      const unsigned char r = static_cast<unsigned char>((x * 97 + y * 31) & 0xff);
      const unsigned char g = static_cast<unsigned char>((x * 53 + y * 151) & 0xff);
      const unsigned char b = static_cast<unsigned char>(((x ^ y) * 71) & 0xff);
      bytes.insert(bytes.end(), {r, g, b, 255});
      argb.push_back(static_cast<int>(0xff000000u | r << 16 | g << 8 | b));
    }
  }
  const std::string path = WritePng("sheet.png", kSide, kSide, 4, bytes);
  const std::string other = WritePng("other.png", kSide, kSide, 4, Cells({kRed}, kSide, kSide));
  device->LoadSurface(String(other.c_str()));
  device->LoadSurface(String(other.c_str()));
  gxtkSurface* shared = device->LoadSurface(String(path.c_str()));
  ASSERT_NE(shared, nullptr);
  ASSERT_NE(shared->textureOwner, shared);
  gxtkSurface* own = device->CreateSurface(kSide, kSide);
  Array<int> pixels(kSide * kSide);
  for (int i = 0; i < kSide * kSide; ++i) pixels[i] = argb[i];
  device->WritePixels2(own, pixels, 0, 0, kSide, kSide, 0, kSide);
  ASSERT_EQ(own->textureOwner, own);

  struct Sprite {
    float x, y, rotation, scale;
  };
  std::vector<Sprite> sprites;
  const float scales[] = {1.5f, 2.5f, 0.75f};
  const float turns[] = {0, 90, 180, 270, 30, 45};
  for (int i = 0; i < 18; ++i) {
    sprites.push_back({60.0f + 100.0f * (i % 6), 60.0f + 100.0f * (i / 6), turns[i % 6], scales[i / 6]});
  }
  for (int i = 0; i < 150; ++i) {
    sprites.push_back({static_cast<float>(30 + (i * 41) % 600), static_cast<float>(30 + (i * 67) % 420),
                       static_cast<float>((i * 23) % 360), 1.5f});
  }
  auto draw = [&](gxtkSurface* surface) {
    device->Cls(0, 0, 0);
    c_Image* image = (new c_Image)->m_new();
    image->p_Init2(surface, 0, 0, kCell, kCell, kCells, c_Image::m_MidHandle, nullptr, 0, 0, kSide, kSide);
    for (size_t i = 0; i < sprites.size(); ++i) {
      const Sprite& s = sprites[i];
      zo_graphics_DrawImage2(image, s.x, s.y, s.rotation, s.scale, s.scale, static_cast<int>(7 * i + 3) % kCells);
    }
    return Pixels(device, 0, 0, gltest::kWidth, gltest::kHeight);
  };
  const Pixels expected = draw(own);
  const Pixels got = draw(shared);
  int differing = 0, largest = 0;
  for (int y = 0; y < gltest::kHeight; ++y) {
    for (int x = 0; x < gltest::kWidth; ++x) {
      int d = 0;
      for (int shift = 0; shift < 24; shift += 8) {
        const int a = static_cast<int>(expected.At(x, y) >> shift & 0xff);
        const int b = static_cast<int>(got.At(x, y) >> shift & 0xff);
        d = std::max(d, std::abs(a - b));
      }
      if (d > 0) ++differing;
      largest = std::max(largest, d);
    }
  }
  EXPECT_LE(largest, 6) << differing << " pixels differ";
}

// A stack whose size OpenGL refuses gets the next powers of two in every
// direction, and its pictures the scales and slice coordinates that go with them.
TEST_F(Images, StackRefusedAtItsSizeFallsBackToPowersOfTwo) {
  gxtkRefuseNonPowerOfTwo = true;
  gxtkSurface* pictures[3];
  const uint32_t colours[3] = {kRed, kBlue, kGreen};
  for (int i = 0; i < 3; ++i) {
    const std::string name = "pot" + std::to_string(i) + ".png";
    pictures[i] = device->LoadSurface(String(WritePng(name, 5, 3, 4, Cells({colours[i]}, 5, 3)).c_str()));
    ASSERT_NE(pictures[i], nullptr);
  }
  for (int i = 0; i < 3; ++i) device->DrawSurface(pictures[i], 4, 4 + 10.0f * i);
  gxtkRefuseNonPowerOfTwo = false;
  const gxtkPictureStack* stack = pictures[2]->stack;
  ASSERT_NE(stack, nullptr);
  EXPECT_EQ(stack->textureWidth, 8);
  EXPECT_EQ(stack->textureHeight, 4);
  EXPECT_EQ(stack->textureDepth, 4);
  EXPECT_FLOAT_EQ(pictures[2]->uScale, 1.0f / 8);
  Pixels p(device, 0, 0, 12, 30);
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(p.Rgb(4, 4 + 10 * i), colours[i]) << i;
    EXPECT_EQ(p.Rgb(8, 6 + 10 * i), colours[i]) << i;
    EXPECT_EQ(p.Rgb(9, 6 + 10 * i), kBlack) << i;
    EXPECT_EQ(p.Rgb(8, 7 + 10 * i), kBlack) << i;
  }
}

// A stack takes pictures until its texture is made; a later picture of the
// same size starts a new stack.
TEST_F(Images, PictureLoadedAfterItsStackWasDrawnGoesIntoANewStack) {
  gxtkSurface* early = device->LoadSurface(String(WritePng("early.png", 3, 2, 4, Cells({kRed}, 3, 2)).c_str()));
  device->DrawSurface(early, 0, 0);
  gxtkSurface* late = device->LoadSurface(String(WritePng("late.png", 3, 2, 4, Cells({kGreen}, 3, 2)).c_str()));
  ASSERT_TRUE(early->stack && late->stack);
  EXPECT_NE(early->stack, late->stack);
  device->DrawSurface(late, 0, 2);
  Pixels p(device, 0, 0, 4, 4);
  EXPECT_EQ(p.Rgb(2, 1), kRed);
  EXPECT_EQ(p.Rgb(2, 3), kGreen);
  EXPECT_EQ(p.Rgb(3, 3), kBlack);
}

// A picture changed in memory keeps its pixel copy and leaves its stack for a
// texture of its own.
TEST_F(Images, ChangedPictureLeavesItsStack) {
  gxtkSurface* s = device->LoadSurface(String(WritePng("change.png", 2, 1, 4, Cells({kRed}, 2, 1)).c_str()));
  ASSERT_NE(s->stack, nullptr);
  device->DrawSurface(s, 0, 0);
  Array<int> blue(1);
  blue[0] = static_cast<int>(0xff0000ffu);
  device->WritePixels2(s, blue, 1, 0, 1, 1, 0, 1);
  EXPECT_EQ(s->stack, nullptr);
  EXPECT_EQ(s->textureOwner, s);
  device->DrawSurface(s, 0, 2);
  Pixels p(device, 0, 0, 2, 3);
  EXPECT_EQ(p.Rgb(0, 2), kRed);
  EXPECT_EQ(p.Rgb(1, 2), kBlue);
  EXPECT_NE(s->pixels, nullptr);
}

// Pictures from files hold their pixels only in their textures once drawn,
// and decode their files again for a new context (a re-created window).
TEST_F(Images, PicturesComeBackFromTheirFilesInANewContext) {
  gxtkSurface* small = device->LoadSurface(String(WritePng("small.png", 3, 3, 4, Cells({kGreen}, 3, 3)).c_str()));
  gxtkSurface* big = device->LoadSurface(String(WritePng("big.png", 520, 3, 4, Cells({kBlue}, 520, 3)).c_str()));
  ASSERT_TRUE(small && big);
  device->DrawSurface(small, 0, 0);
  device->DrawSurface(big, 0, 5);
  device->EndRender();
  EXPECT_EQ(small->pixels, nullptr);
  EXPECT_EQ(big->pixels, nullptr);

  gltest::OpenWindow();
  device = new gxtkGraphics;
  device->BeginRender();
  device->SetColor(255, 255, 255);
  device->SetAlpha(1);
  device->Cls(0, 0, 0);
  device->DrawSurface(small, 0, 0);
  device->DrawSurface(big, 0, 5);
  Pixels p(device, 0, 0, 520, 8);
  EXPECT_EQ(p.Rgb(2, 2), kGreen);
  EXPECT_EQ(p.Rgb(3, 2), kBlack);
  EXPECT_EQ(p.Rgb(519, 7), kBlue);
  EXPECT_EQ(small->pixels, nullptr);
  EXPECT_EQ(big->pixels, nullptr);
}

// --- the default font ----------------------------------------------------------------------------

TEST_F(Images, DefaultFontLoadsFromTheDataFolder) {
  // The font is looked up under the host's data folder.
  ZoGlfwGame::_glfwGame->SetAppDir(String(dir_.c_str()));
  ASSERT_EQ(mkdir((dir_ + "/data").c_str(), 0700), 0);
  std::vector<uint32_t> cells(96, 0xffffff);
  const std::string font = WritePng("data/pavo_font.png", 96 * 6, 8, 4, Cells(cells, 6, 8));
  zo_graphics_SetFont(nullptr, 65);
  std::remove(font.c_str());
  rmdir((dir_ + "/data").c_str());
  c_GraphicsContext* c = zo_graphics_context;
  ASSERT_NE(c->m_font, nullptr);
  EXPECT_EQ(c->m_firstChar, 32);
  EXPECT_EQ(c->m_font->m_frames.Length(), 96);
  EXPECT_EQ(c->m_font->m_width, 4);
  EXPECT_EQ(c->m_font->m_frames[1]->m_x, 7);
}

}  // namespace
