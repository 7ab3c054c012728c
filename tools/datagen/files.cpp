/*
 * Writes the generated data set into one folder: each image from a table of path and maker pairs,
 * each effect as a WAV file and the stereo tune as Ogg. A failed write is reported on stderr, and
 * the remaining files are still written. Desktop icons go into one folder per size.
 * writeContactSheet reads the written PNGs back from disk, so it shows images only after
 * generateAll has run. It lays each image in a labelled cell and adds two board previews and two
 * title previews, cut from those files using imageFiles' frame grids.
 */
#include "datagen/files.h"

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <functional>

#include "datagen/canvas.h"
#include "datagen/effects.h"
#include "datagen/fonts.h"
#include "datagen/layout.h"
#include "datagen/screens.h"
#include "datagen/sprites.h"
#include "datagen/synth.h"
#include "datagen/typeface.h"
#include "scores/wire.h"
#include "stb_image.h"

namespace datagen {

namespace {

// The quality value passed to writeOgg for the tune.
constexpr float kTuneQuality = 0.3f;

struct ImageMaker {
  const char* path;
  std::function<Canvas(const Typeface&)> make;
};

const std::vector<ImageMaker>& imageMakers() {
  // Each entry pairs a path under the data folder with a maker that receives the shared Typeface.
  // Makers that need no text are wrapped in lambdas that ignore it. The table is built once, on
  // first use.
  static const std::vector<ImageMaker> makers = {
      {"523/gfx.png", [](const Typeface&) { return makeGfx(); }},
      {"523/bob.png", [](const Typeface&) { return makeHero(); }},
      {"523/mummy.png", [](const Typeface&) { return makeMummy(); }},
      {"523/floor.png", [](const Typeface&) { return makeFloor(); }},
      {"523/menu.png", makeMenuPanels},
      {"523/logo.png", makeGameLogo},
      {"common/part-shapefull.png", [](const Typeface&) { return makeParticles(ParticleSheet::FilledShapes); }},
      {"common/parts_shape.png", [](const Typeface&) { return makeParticles(ParticleSheet::OutlinedShapes); }},
      {"common/parts_smoke.png", [](const Typeface&) { return makeParticles(ParticleSheet::Smoke); }},
      {"common/parts_cluster.png", [](const Typeface&) { return makeParticles(ParticleSheet::Clusters); }},
      {"common/parts_stars.png", [](const Typeface&) { return makeParticles(ParticleSheet::Stars); }},
      {"common/Buttons.png", makeButtons},
      {"common/options.png", makeOptionIcons},
      {"common/scoreboard.png", [](const Typeface&) { return makeScoreboard(); }},
      {"common/icons.png", makeIcons},
      {"common/circle.png", [](const Typeface&) { return makeRings(); }},
      {"common/KESHLogo.png", makeMakerLogo},
      {"common/bandwidth.png", makeBandwidthFont},
      {GRAPHICS_DEFAULT_FONT_FILE, makeDefaultFont},
  };
  return makers;
}

bool report(bool ok, const std::string& path) {
  // Returns ok unchanged, so callers can combine results after the message.
  if (!ok) std::fprintf(stderr, "datagen: cannot write %s\n", path.c_str());
  return ok;
}

}  // namespace

bool generateAll(const std::string& dataDir) {
  namespace fs = std::filesystem;
  const fs::path root(dataDir);
  // The writers are given full paths, so these folders must exist before the first file is
  // written.
  for (const char* sub : {"523/sfx", "common"}) fs::create_directories(root / sub);
  // One Typeface is loaded and shared by every image maker.
  Typeface tf(DATAGEN_FONT_FILE);
  bool ok = true;
  for (const ImageMaker& m : imageMakers()) {
    std::string path = (root / m.path).string();
    // report runs before && ok, so a failure never stops the later files from being attempted; ok
    // stays false once any write fails.
    ok = report(writePng(m.make(tf), path), path) && ok;
  }
  for (int n : effectNumbers()) {
    std::string path = (root / effectFile(n)).string();
    ok = report(writeWav(path, makeEffect(n)), path) && ok;
  }
  Wave left, right;
  makeTemple(left, right);
  std::string tune = (root / tuneFile()).string();
  ok = report(writeOgg(tune, left, right, kTuneQuality), tune) && ok;
  return ok;
}

bool writeDesktopIcons(const std::string& iconDir) {
  namespace fs = std::filesystem;
  bool ok = true;
  for (int size : kDesktopIconSizes) {
    const std::string side = std::to_string(size);
    // Size 48 gives <iconDir>/48x48/apps.
    const fs::path dir = fs::path(iconDir) / (side + "x" + side) / "apps";
    fs::create_directories(dir);
    const std::string path = (dir / "lantern-lou.png").string();
    ok = report(writePng(makeDesktopIcon(size), path), path) && ok;
  }
  return ok;
}

namespace {

struct Picture {
  int w = 0, h = 0;
  std::vector<unsigned char> rgba;
};

Picture loadPicture(const std::string& path) {
  Picture p;
  int n = 0;
  // Forces four channels whatever the file holds. On failure the Picture keeps w = 0 and an empty
  // buffer, which blitFrame treats as nothing to draw.
  unsigned char* px = stbi_load(path.c_str(), &p.w, &p.h, &n, 4);
  if (!px) return p;
  p.rgba.assign(px, px + size_t(p.w) * p.h * 4);
  stbi_image_free(px);
  return p;
}

// Draws one frame mid-handled at (cx, cy), `scale` times larger, sampled
// nearest as the game's renderer does.
void blitFrame(Canvas& dst, const Picture& src, const ImageFile& f, int frame, float cx, float cy, float scale,
               float alpha = 1.0f) {
  if (src.w == 0) return;
  // Frames are numbered across rows of f.columns: with 7 columns, frame 15 sits in column 1 of row
  // 2.
  int fx = (frame % f.columns) * f.frameW, fy = (frame / f.columns) * f.frameH;
  float w = float(f.frameW) * scale, h = float(f.frameH) * scale;
  // The scaled frame's top-left is placed so that (cx, cy) falls at its middle.
  int x0 = int(std::floor(cx - w / 2)), y0 = int(std::floor(cy - h / 2));
  for (int y = 0; y < int(h); ++y)
    for (int x = 0; x < int(w); ++x) {
      // Nearest sample: each target pixel maps back by truncating x / scale, so at scale 2 target
      // columns 0 and 1 both read source column 0.
      int sx = fx + int(float(x) / scale), sy = fy + int(float(y) / scale);
      const unsigned char* p = &src.rgba[(size_t(sy) * src.w + sx) * 4];
      if (p[3] == 0) continue;
      dst.blendPixel(x0 + x, y0 + y, rgb(p[0], p[1], p[2]), p[3] / 255.0f * alpha);
    }
}

const ImageFile& fileNamed(const char* path) {
  for (const ImageFile& f : imageFiles())
    if (std::string(path) == f.path) return f;
  // An unknown path falls back to the first entry instead of failing.
  return imageFiles().front();
}

// A level as the game draws it, for judging the tiles and figures
// together: rows top to bottom, each row's tiles and then what stands in it.
Canvas boardPreview(const std::string& dataDir, int theme) {
  // W is tile 5, B tile 1, r tile 2, m tile 3, M tile 4 and any other character tile 0. b is an
  // opened block, and E is floor with gfx frame 30 on top.
  static const char* map[] = {
      "WWWWWWWWWWWWWWWWW", "W...m...........W", "W.W.W.W.W.W.W.W.W", "W..rr.mBBBm.....W",
      "W.W.WrWBBBW.W.W.W", "W.....mBBBm..r..W", "W.W.W.W.W.W.WrW.W", "W...........MbbMW",
      "W.WrW.W.W.W.WbbWW", "W.r.........MbbMW", "WWWWWWWWEWWWWWWWW",
  };
  const int rows = 11, cols = 17;
  const float kScale = 2;
  // (17 * 32 + 40) * 2 by (11 * 24 + 60) * 2 gives 1168 x 648 pixels.
  Canvas c(int(float(cols * 32 + 40) * kScale), int(float(rows * 24 + 60) * kScale));
  c.clear(rgb(0, 0, 0));
  Picture floor = loadPicture(dataDir + "/523/floor.png"), gfx = loadPicture(dataDir + "/523/gfx.png");
  Picture bob = loadPicture(dataDir + "/523/bob.png"), mummy = loadPicture(dataDir + "/523/mummy.png");
  // All four sheets here are cut with floor.png's frame size and column count.
  const ImageFile& board = fileNamed("523/floor.png");
  // Maps a cell to its centre, offset by 36 and 48 before scaling.
  auto at = [&](float x, float y) { return Vec2{(36 + x * 32) * kScale, (48 + y * 24) * kScale}; };
  for (int y = 0; y < rows; ++y) {
    for (int x = 0; x < cols; ++x) {
      char k = map[y][x];
      int tile = 0;
      if (k == 'W') tile = 5;
      if (k == 'B') tile = 1;
      if (k == 'r') tile = 2;
      if (k == 'm') tile = 3;
      if (k == 'M') tile = 4;
      Vec2 p = at(float(x), float(y));
      if (k == 'b') {
        // An opened block, sunk and faded, showing the key under it.
        blitFrame(c, gfx, board, 28, p.x, p.y, kScale);
        blitFrame(c, floor, board, theme * 7 + 1, p.x, p.y + 8 * kScale, kScale, 0.43f);
        continue;
      }
      // Each theme owns seven consecutive floor frames, so theme 4 with tile 5 is frame 33.
      blitFrame(c, floor, board, theme * 7 + tile, p.x, p.y, kScale);
      if (k == 'E') blitFrame(c, gfx, board, 30, p.x, p.y, kScale);
    }
    // Figures are drawn after their row's tiles and before the next row's, so tiles and figures of
    // lower rows overlap figures standing above them.
    Vec2 p;
    if (y == 1) {
      p = at(4, 1);
      // Figures are enlarged 1.5 times and lifted, so they stand up from the tile rather than
      // being centred on it.
      blitFrame(c, bob, board, 2 * 7 + 1, p.x, p.y - 16 * kScale, 1.5f * kScale);
      p = at(8, 1);
      blitFrame(c, gfx, board, 3, p.x, p.y, kScale);
    }
    if (y == 3) {
      p = at(12, 3);
      blitFrame(c, bob, board, 1 * 7 + 2, p.x, p.y - 16 * kScale, 1.5f * kScale);
      blitFrame(c, gfx, board, 31, p.x, p.y - 16 * kScale, 1.5f * kScale, 0.5f);
    }
    if (y == 5) {
      p = at(2, 5);
      blitFrame(c, mummy, board, 2 * 7 + 1, p.x, p.y - 8 * kScale, 1.5f * kScale);
      p = at(15, 5);
      blitFrame(c, mummy, board, 3 * 7 + 2, p.x, p.y - 8 * kScale, 1.5f * kScale);
    }
    if (y == 7) {
      for (int k = 0; k < 5; ++k) {
        p = at(float(3 + k), 7);
        // Gfx frames 7, 10, 13, 16 and 19 at 60 percent opacity.
        blitFrame(c, gfx, board, 7 + k * 3, p.x, p.y, kScale, 0.6f);
      }
      p = at(10, 7);
      blitFrame(c, mummy, board, 1 * 7 + 1, p.x, p.y - 8 * kScale, 1.5f * kScale);
    }
    if (y == 9) {
      p = at(6, 9);
      blitFrame(c, bob, board, 0 * 7 + 3, p.x, p.y - 16 * kScale, 1.5f * kScale);
      p = at(9, 9);
      blitFrame(c, mummy, board, 0 * 7 + 2, p.x, p.y - 8 * kScale, 1.5f * kScale);
    }
  }
  return c;
}

// Text in the framework's font as its renderer lays it out: a leading
// space, each glyph centred on the pen, the pen moved by the advance.
float previewText(Canvas& c, const Picture& font, const std::string& text, float x, float y, float scale,
                  float alignX) {
  const ImageFile& f = fileNamed("common/bandwidth.png");
  // The leading space is never drawn but still advances the pen.
  std::string t = " " + text;
  float w = 0;
  // The width sums the advances of every character but the last, truncating after each step.
  for (size_t i = 0; i + 1 < t.size(); ++i) w = std::trunc(w + float(fontAdvance((unsigned char)t[i])) * scale);
  // alignX 0 starts the text at x, 1 centres it on x and 2 ends it there.
  float pen = x - w * alignX / 2;
  for (char ch : t) {
    int code = (unsigned char)ch;
    // Codes up to 32 are skipped but still advance; code 33 is frame 1.
    if (code > 32) blitFrame(c, font, f, code - 32, pen, y, scale);
    pen += float(fontAdvance(code)) * scale;
  }
  // Returns the pen position after the last character.
  return pen;
}

// The title screen as the menu draws it on an 800 x 600 virtual screen:
// the three panels, the two shading triangles (title page only), the
// logo, the maker's icon and the entries.
Canvas titlePreview(const std::string& dataDir, bool listPage) {
  const float W = 800, H = 600;
  Canvas c{int(W), int(H)};
  c.clear(rgb(80, 140, 80));
  Picture menu = loadPicture(dataDir + "/523/menu.png"), logo = loadPicture(dataDir + "/523/logo.png");
  Picture icons = loadPicture(dataDir + "/common/icons.png"), font = loadPicture(dataDir + "/common/bandwidth.png");
  const ImageFile& panels = fileNamed("523/menu.png");
  // Frame 1 is drawn last, so it lies over frames 0 and 2.
  for (int frame : {0, 2, 1}) blitFrame(c, menu, panels, frame, W / 2, H / 2, 0.85f);
  if (!listPage) {
    // The triangles reach beyond the screen, and fillShape clips them to it.
    fillPolygon(c, {{-124, -128}, {W + 132, H + 128}, {-124, H + 128}}, rgb(100, 100, 0, 0.75f));
    fillPolygon(c, {{-128, -128}, {W + 132, -128}, {W + 132, H + 128}}, rgb(100, 50, 0, 0.75f));
  }
  blitFrame(c, logo, fileNamed("523/logo.png"), 0, W / 2, 128, 0.4f);
  blitFrame(c, icons, fileNamed("common/icons.png"), 10, W - 64, 48, 1.0f);
  if (listPage) {
    blitFrame(c, icons, fileNamed("common/icons.png"), 11, 64, 64, 1.0f, 0.75f);
    for (int k = 0; k < SCORE_DIFFICULTIES; ++k) {
      const std::string item = (k == 0 ? "> " : "") + std::string(DIFFICULTY_NAMES[k]);
      // Entries are 48 pixels apart, the first 144 pixels above the bottom, and only the first
      // carries the marker.
      previewText(c, font, item, W * 0.25f, H - 48 * 3 + 48 * float(k), 1.0f, 0);
    }
  } else {
    const char* items[] = {"> Start Game", "Name - Enter Name", "Options", "Credits", "Quit"};
    for (int k = 0; k < 5; ++k) previewText(c, font, items[k], W * 0.25f, H - 200 + 40 * float(k), 0.75f, 0);
  }
  return c;
}

}  // namespace

bool writeContactSheet(const std::string& dataDir, const std::string& outPng) {
  // Each image is shrunk to fit a cell of the sheet, on a checker board
  // so transparency shows, with its name written above it.
  constexpr int kCellW = 520, kCellH = 540, kPerRow = 5, kLabelH = 28;
  Typeface tf(DATAGEN_FONT_FILE);
  const auto& files = imageFiles();
  // Rounds up: 12 files would give 3 rows.
  int rows = int((files.size() + kPerRow - 1) / kPerRow);
  Canvas boardA = boardPreview(dataDir, 0), boardB = boardPreview(dataDir, 4);
  Canvas titleA = titlePreview(dataDir, false), titleB = titlePreview(dataDir, true);
  // The boards sit 8 pixels below the cells, and the titles 8 pixels below the boards.
  int previewsY = kCellH * rows + boardA.height() + 16;
  Canvas sheet(kCellW * kPerRow, previewsY + titleA.height() + 8);

  sheet.clear(rgb(40, 40, 44));
  sheet.composite(boardA, 0, kCellH * rows + 8);
  sheet.composite(boardB, boardA.width() + 16, kCellH * rows + 8);
  sheet.composite(titleA, 0, previewsY);
  sheet.composite(titleB, titleA.width() + 16, previewsY);
  for (size_t i = 0; i < files.size(); ++i) {
    int cx = int(i % kPerRow) * kCellW, cy = int(i / kPerRow) * kCellH;
    std::string path = dataDir + "/" + files[i].path;
    int w = 0, h = 0, n = 0;
    unsigned char* px = stbi_load(path.c_str(), &w, &h, &n, 4);
    TextStyle st;
    st.size = 22;
    // The label is drawn before the load check, so an image that fails to load still gets its
    // name.
    drawText(sheet, tf, files[i].path, float(cx + 8), float(cy + 22), 0.0f, st,
             [](float, float) { return rgb(230, 230, 230); });
    if (!px) continue;
    // Fits the cell less its margins and label, with enlargement capped at 4: a 64 x 64 image
    // would fit at 7.8 and is drawn at 4.
    float scale = std::min(float(kCellW - 16) / float(w), float(kCellH - kLabelH - 12) / float(h));
    scale = std::min(scale, 4.0f);
    int dw = int(float(w) * scale), dh = int(float(h) * scale);
    for (int y = 0; y < dh; ++y)
      for (int x = 0; x < dw; ++x) {
        int tx = cx + 8 + x, ty = cy + kLabelH + y;
        bool dark = ((x / 8) + (y / 8)) % 2 == 0;
        // An opaque checker square of 8 pixels goes under each image pixel.
        sheet.blendPixel(tx, ty, dark ? rgb(90, 90, 96) : rgb(130, 130, 136), 1.0f);
        // Nearest sample when enlarging, box average when shrinking.
        int sx0 = int(float(x) / scale), sy0 = int(float(y) / scale);
        // sx1 is at least sx0 + 1, so enlarging reads one source pixel and shrinking reads the
        // whole block.
        int sx1 = std::max(sx0 + 1, int(float(x + 1) / scale)), sy1 = std::max(sy0 + 1, int(float(y + 1) / scale));
        float acc[4] = {0, 0, 0, 0};
        int count = 0;
        for (int sy = sy0; sy < sy1 && sy < h; ++sy)
          for (int sx = sx0; sx < sx1 && sx < w; ++sx) {
            const unsigned char* p = px + (size_t(sy) * w + sx) * 4;
            float a = p[3] / 255.0f;
            // Colour is summed weighted by alpha, so transparent pixels add no tint.
            for (int k = 0; k < 3; ++k) acc[k] += p[k] / 255.0f * a;
            acc[3] += a;
            ++count;
          }
        if (count == 0 || acc[3] <= 0) continue;
        Rgba c{acc[0] / acc[3], acc[1] / acc[3], acc[2] / acc[3], 1.0f};
        // Dividing by the alpha sum gives straight colour, and the block's mean alpha becomes the
        // coverage.
        sheet.blendPixel(tx, ty, c, acc[3] / float(count));
      }
    // Frees the stb buffer once its pixels have been drawn.
    stbi_image_free(px);
  }
  return report(writePng(sheet, outPng), outPng);
}

}  // namespace datagen
