// The generated data set as the game will meet it: every file present and
// decodable, images holding all the frames the game cuts from them, fonts
// fitted to the text renderer's advances, effects and tune in the formats
// the sound device takes.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <string>
#include <vector>

#define STB_IMAGE_IMPLEMENTATION
#include "stb_image.h"
#define STB_VORBIS_HEADER_ONLY
#include "stb_vorbis.h"

#include "datagen/layout.h"
#include "game/assets.h"

namespace {

using datagen::ImageFile;

// Ends in a slash so that data-set paths such as "523/gfx.png" append straight onto it.
const std::string kData = std::string(LL_BINARY_DIR) + "/data/";

// Four bytes per pixel in rows of w pixels; alpha(x, y) takes the fourth byte of that pixel, so
// callers must keep x and y inside w by h.
struct Picture {
  int w = 0, h = 0;
  std::vector<uint8_t> rgba;
  uint8_t alpha(int x, int y) const { return rgba[(size_t(y) * w + x) * 4 + 3]; }
};

// Asks stb_image for four channels whatever the file holds; a missing or undecodable file gives a
// Picture with w of 0, which the tests check before reading pixels.
Picture loadPicture(const std::string& path) {
  Picture p;
  int n = 0;
  unsigned char* px = stbi_load(path.c_str(), &p.w, &p.h, &n, 4);
  if (!px) return Picture{};
  p.rgba.assign(px, px + size_t(p.w) * p.h * 4);
  stbi_image_free(px);
  return p;
}

// A path the generator's layout does not list throws, so the running test fails instead of going
// on with another file's geometry.
const ImageFile& imageFile(const std::string& path) {
  for (const ImageFile& f : datagen::imageFiles())
    if (path == f.path) return f;
  throw std::runtime_error("not in the data set: " + path);
}

// Frame origins as the drawing module cuts them from a surface: left to
// right, wrapping to the next row; false when a frame would not fit.
bool cutFrames(int surfW, int surfH, int fw, int fh, int count, std::vector<std::pair<int, int>>* out) {
  // Traced for a 72 x 36 surface, 36 x 36 frames and a count of 3: frame 0 at (0, 0), frame 1 at
  // (36, 0), then x + 36 > 72 wraps to y = 36, and y + 36 > 36 returns false.
  int x = 0, y = 0;
  for (int i = 0; i < count; ++i) {
    if (x + fw > surfW) {
      // A frame wider than the surface fits no row at all, so it fails at once.
      if (fw > surfW) return false;
      y += fh;
      x = 0;
    }
    // Tested after any wrap, so a frame that starts a new row below the surface is also caught.
    if (y + fh > surfH) return false;
    out->emplace_back(x, y);
    x += fw;
  }
  return true;
}

// Any alpha above zero counts as ink, however faint.
int inkPixels(const Picture& p, int x0, int y0, int w, int h) {
  int n = 0;
  for (int y = y0; y < y0 + h; ++y)
    for (int x = x0; x < x0 + w; ++x) n += p.alpha(x, y) > 0;
  return n;
}

// --- Images --------------------------------------------------------------------------------------

TEST(DataImages, EveryImageDecodesAndHoldsAllItsFrames) {
  // For each game load: the picture decodes, its sides are whole multiples of the frame size, the
  // frames the game cuts all fit, and the decoded size equals the generator's width and height for
  // that file.
  for (const GameImage& l : GAME_IMAGES) {
    const std::string path = GameImageFile(l);
    SCOPED_TRACE(path + " as " + std::to_string(l.frameW) + "x" + std::to_string(l.frameH));
    Picture p = loadPicture(kData + path);
    ASSERT_GT(p.w, 0) << "missing or undecodable";
    EXPECT_EQ(p.w % l.frameW, 0);
    EXPECT_EQ(p.h % l.frameH, 0);
    std::vector<std::pair<int, int>> frames;
    EXPECT_TRUE(cutFrames(p.w, p.h, l.frameW, l.frameH, l.frames, &frames));
    const ImageFile& f = imageFile(path);
    EXPECT_EQ(p.w, f.width());
    EXPECT_EQ(p.h, f.height());
  }
}

TEST(DataImages, EveryFrameTheGameDrawsHasAPicture) {
  // Frames the rules and screens draw; an empty one would be invisible.
  std::map<std::string, std::vector<int>> used;
  // The game sheet's frames 0 to 31 all have to carry a picture.
  for (int f = 0; f <= 31; ++f) used["523/gfx.png"].push_back(f);
  for (int f = 0; f < 28; ++f) {
    // Rows of seven frames per facing; f % 7 of 5 or 6 (frames 5, 6, 12, 13 and so on) are not
    // walk phases and are skipped.
    if (f % 7 > 4) continue;  // walk phases 0..4 of four facings
    used["523/bob.png"].push_back(f);
    used["523/mummy.png"].push_back(f);
  }
  for (int theme = 0; theme < 7; ++theme)
    for (int tile = 0; tile <= 5; ++tile) used["523/floor.png"].push_back(theme * 7 + tile);
  used["523/menu.png"] = {0, 1, 2, 3};
  used["523/logo.png"] = {0};
  for (const char* sheet : {"common/part-shapefull.png", "common/parts_shape.png", "common/parts_smoke.png",
                            "common/parts_cluster.png", "common/parts_stars.png", "common/Buttons.png"})
    for (int f = 0; f < 16; ++f) used[sheet].push_back(f);
  used["common/options.png"] = {0, 1, 2, 3, 4, 5, 47, 48};
  used["common/scoreboard.png"] = {0};
  used["common/icons.png"] = {0, 1, 3, 6, 8, 9, 10, 11, 12, 13, 14};
  used["common/circle.png"] = {0, 1, 2, 3};
  for (const auto& [path, frames] : used) {
    const ImageFile& f = imageFile(path);
    Picture p = loadPicture(kData + path);
    ASSERT_GT(p.w, 0) << path;
    for (int frame : frames) {
      // The position uses the generator's columns and frame size; with 7 columns of 36 pixels,
      // frame 10 sits at (3 * 36, 1 * 36) = (108, 36).
      int x = (frame % f.columns) * f.frameW, y = (frame / f.columns) * f.frameH;
      EXPECT_GT(inkPixels(p, x, y, f.frameW, f.frameH), 0) << path << " frame " << frame;
    }
  }
}

TEST(DataImages, MakersLogoFillsItsTiles) {
  // The loading screen assembles the logo from its 32 x 32 tiles; the
  // middle ones must carry the picture.
  Picture p = loadPicture(kData + "common/KESHLogo.png");
  ASSERT_EQ(p.w, 1024);
  // The tile at (512, 512) must be more than half inked, and the whole picture more than a third.
  EXPECT_GT(inkPixels(p, 16 * 32, 16 * 32, 32, 32), 32 * 32 / 2);
  EXPECT_GT(inkPixels(p, 0, 0, 1024, 1024), 1024 * 1024 / 3);
}

// --- Fonts ---------------------------------------------------------------------------------------

TEST(DataFonts, EveryGlyphsInkFitsInsideItsAdvance) {
  Picture p = loadPicture(kData + "common/bandwidth.png");
  // Exact sizes: the sheet is the glyph grid and nothing more, so cell offsets below land on cell
  // corners.
  ASSERT_EQ(p.w, datagen::kGlyphCell * datagen::kGlyphColumns);
  ASSERT_EQ(p.h, datagen::kGlyphCell * datagen::kGlyphCells / datagen::kGlyphColumns);
  for (int cell = 0; cell < datagen::kGlyphCells; ++cell) {
    int cx = (cell % datagen::kGlyphColumns) * datagen::kGlyphCell;
    int cy = (cell / datagen::kGlyphColumns) * datagen::kGlyphCell;
    int adv = datagen::cellAdvance(cell);
    // Ink is allowed only in the half-open column range starting at kGlyphInkLeft and spanning the
    // cell's advance.
    int left = datagen::kGlyphInkLeft, right = datagen::kGlyphInkLeft + adv;  // [left, right)
    for (int y = 0; y < datagen::kGlyphCell; ++y)
      for (int x = 0; x < datagen::kGlyphCell; ++x)
        if (p.alpha(cx + x, cy + y) > 0 && (x < left || x >= right)) {
          ADD_FAILURE() << "cell " << cell << " (advance " << adv << ") has ink at column " << x;
          // Setting both counters to the cell size ends both loops, so each cell reports at most
          // one stray column.
          x = y = datagen::kGlyphCell;
        }
  }
}

TEST(DataFonts, PrintableCharactersAndButtonGlyphsAreDrawn) {
  Picture p = loadPicture(kData + "common/bandwidth.png");
  ASSERT_GT(p.w, 0);
  auto ink = [&](int cell) {
    return inkPixels(p, (cell % datagen::kGlyphColumns) * datagen::kGlyphCell,
                     (cell / datagen::kGlyphColumns) * datagen::kGlyphCell, datagen::kGlyphCell, datagen::kGlyphCell);
  };
  // Cell numbers are character codes minus 32, so cell 0 is the space and must stay empty.
  EXPECT_EQ(ink(0), 0) << "the space";
  // Codes 33 to 126 map to cells 1 to 94; each must have ink.
  for (int c = 33; c < 127; ++c) EXPECT_GT(ink(c - 32), 0) << "character " << c;
  // Joypad 96..108, blink pictures 109 and 110, key caps 112..124.
  for (int cell = 96; cell <= 124; ++cell)
    if (cell != 111) {
      // Cell 111 sits between the blink pictures and the key caps and is not required to carry
      // ink.
      EXPECT_GT(ink(cell), 0) << "button glyph " << cell;
    }
}

TEST(DataFonts, DefaultFontIsOneRowOfPaddedCells) {
  Picture p = loadPicture(kData + "pavo_font.png");
  const int cw = datagen::kDefaultFontCellW;
  // One row only: width is exactly the cell count times the cell width, height one cell.
  ASSERT_EQ(p.w, cw * GRAPHICS_DEFAULT_FONT_CELLS);
  ASSERT_EQ(p.h, datagen::kDefaultFontH);
  for (int cell = 0; cell < GRAPHICS_DEFAULT_FONT_CELLS; ++cell) {
    // The first and last column of every cell are padding and may hold no ink.
    EXPECT_EQ(inkPixels(p, cell * cw, 0, 1, p.h), 0) << "left edge of cell " << cell;
    EXPECT_EQ(inkPixels(p, cell * cw + cw - 1, 0, 1, p.h), 0) << "right edge of cell " << cell;
    int code = 32 + cell;
    // Only printable codes 33 to 126 must be drawn; the space and any cells past 126 may be empty.
    if (code > 32 && code < 127) {
      EXPECT_GT(inkPixels(p, cell * cw, 0, cw, p.h), 0) << "character " << code;
    }
  }
}

// --- Sounds --------------------------------------------------------------------------------------

std::vector<uint8_t> readFile(const std::string& path) {
  // A file that cannot be opened yields an empty vector, which parseWav rejects on its size.
  std::ifstream in(path, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Little-endian reads with no size check of their own; callers keep at + 3 inside b.
uint32_t le32(const std::vector<uint8_t>& b, size_t at) {
  return uint32_t(b[at]) | uint32_t(b[at + 1]) << 8 | uint32_t(b[at + 2]) << 16 | uint32_t(b[at + 3]) << 24;
}
uint16_t le16(const std::vector<uint8_t>& b, size_t at) { return uint16_t(b[at] | b[at + 1] << 8); }

struct Pcm {
  int channels = 0, bits = 0, rate = 0;
  std::vector<int16_t> samples;
};

// Reads a WAV file the way the sound device does: "fmt " straight after
// "WAVE", integer PCM, then chunks up to a complete "data" chunk.
bool parseWav(const std::vector<uint8_t>& b, Pcm* out) {
  // 44 bytes is the shortest canonical header; "WAVEfmt " at bytes 8 to 15 requires the format
  // chunk straight after "WAVE", as the sound device expects.
  if (b.size() < 44 || std::string(b.begin(), b.begin() + 4) != "RIFF" ||
      std::string(b.begin() + 8, b.begin() + 16) != "WAVEfmt ")
    return false;
  uint32_t fmtSize = le32(b, 16);
  // Format tag 1 is integer PCM; any other encoding is refused.
  if (le16(b, 20) != 1) return false;
  out->channels = le16(b, 22);
  out->rate = int(le32(b, 24));
  out->bits = le16(b, 34);
  // The format chunk's body begins at byte 20, so the next chunk starts at 20 + fmtSize; with the
  // usual fmtSize of 16 that is byte 36.
  size_t at = 20 + fmtSize;
  while (at + 8 <= b.size()) {
    std::string tag(b.begin() + long(at), b.begin() + long(at) + 4);
    uint32_t n = le32(b, at + 4);
    at += 8;
    if (tag == "data") {
      // A data chunk that runs past the end of the file is refused rather than read short.
      if (at + n > b.size()) return false;
      // Samples are read as 16-bit little-endian whatever the header says; the test checks bits
      // separately, and an odd trailing byte is dropped.
      for (size_t i = 0; i + 1 < n; i += 2) out->samples.push_back(int16_t(le16(b, at + i)));
      return true;
    }
    // Chunks other than "data" are skipped by their stated length.
    at += n;
  }
  return false;
}

TEST(DataSounds, EffectsAre16BitPcmThatStartAndEndQuietly) {
  std::vector<std::vector<int16_t>> all;
  for (int n : datagen::effectNumbers()) {
    std::string path = datagen::effectFile(n);
    SCOPED_TRACE(path);
    Pcm pcm;
    ASSERT_TRUE(parseWav(readFile(kData + path), &pcm)) << "missing or not a PCM WAV";
    EXPECT_EQ(pcm.bits, 16);
    EXPECT_TRUE(pcm.channels == 1 || pcm.channels == 2);
    EXPECT_GE(pcm.rate, 22050);
    // The count covers all channels interleaved: at 22050 Hz mono, more than 441 samples.
    ASSERT_GT(pcm.samples.size(), size_t(pcm.rate / 50)) << "at least 20 ms";
    int peak = 0;
    for (int16_t s : pcm.samples) peak = std::max(peak, std::abs(int(s)));
    // The loudest sample must pass 8000 of the 16-bit range's 32767.
    EXPECT_GT(peak, 8000) << "audible";
    // First and last samples must lie within 600 of zero, so playback neither begins nor stops on
    // a jump.
    EXPECT_LT(std::abs(int(pcm.samples.front())), 600) << "starts without a click";
    EXPECT_LT(std::abs(int(pcm.samples.back())), 600) << "ends without a click";
    all.push_back(pcm.samples);
  }
  // Every pair of effects is compared; no two may hold the same samples.
  for (size_t i = 0; i < all.size(); ++i)
    for (size_t j = i + 1; j < all.size(); ++j) EXPECT_NE(all[i], all[j]) << "effects " << i << " and " << j;
}

TEST(DataSounds, TempleDecodesToAMinuteLongStereoLoopWithoutASeam) {
  int channels = 0, rate = 0;
  short* out = nullptr;
  std::string path = kData + datagen::tuneFile();
  // Returns the frame count per channel and a malloc'd buffer of interleaved shorts, freed through
  // the unique_ptr below; a failed decode returns a count below one.
  int frames = stb_vorbis_decode_filename(path.c_str(), &channels, &rate, &out);
  ASSERT_GT(frames, 0) << "missing or not Ogg Vorbis";
  std::unique_ptr<short, decltype(&free)> hold(out, &free);
  EXPECT_EQ(channels, 2);
  EXPECT_GE(double(frames) / rate, 60.0);
  // Where the loop wraps, the last sample flows into the first as any two
  // neighbours do: the jump is small against the music's own steps.
  for (int c = 0; c < channels; ++c) {
    // Interleaved layout: sample i of channel c is at i * channels + c, so this is the last
    // frame's value against the first's.
    int jump = std::abs(int(out[size_t(frames - 1) * channels + c]) - int(out[c]));
    long steps = 0;
    for (int i = 1; i < frames; ++i)
      steps += std::abs(int(out[size_t(i) * channels + c]) - int(out[size_t(i - 1) * channels + c]));
    // Mean absolute step between neighbouring samples over the whole channel.
    double meanStep = double(steps) / (frames - 1);
    // With a mean step of 100 the wrap may jump up to 663; the added 64 keeps a very quiet tune
    // from failing on tiny jumps.
    EXPECT_LT(jump, 6 * meanStep + 64) << "channel " << c << ": a click where the tune loops";
  }
}

}  // namespace
