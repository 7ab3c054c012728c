// The drawing benchmarks' workloads and the ways they are drawn, shared by
// the drawing benchmark and the peer benchmark:
//
//   workloads (quads in virtual units, about each frame's middle)
//     game frame  988 textured quads in 60 runs of one texture: a board of
//                 676 tiles (a run of floor tiles and a run of wall tiles per
//                 row), two actors, 250 turned, tinted, fading particles in
//                 five runs, 60 glyphs of the font;
//     busy frame  1 010 quads from five pictures, nearly every one with a
//                 colour or alpha of its own, after a clear rectangle over
//                 the whole device: 432 tiles of two 252-pixel sheets (a run
//                 of floor and a run of wall per row), 150 actors of a third
//                 turned and scaled 1.5 times, 300 fading particles of a
//                 128-pixel sheet, 128 glyphs of the 1024 x 512 font, each
//                 tinted by its place in the line, one after every eighth
//                 actor or particle (labels), which makes about 120 runs;
//     sprites     20 000 turned, tinted sprites of one image.
//   ways
//     yardstick   a plain fixed-function batcher (one texture per picture,
//                 one 1024-vertex client array flushed when the texture
//                 changes, 16-bit indices, glDrawRangeElements): the cost of
//                 batching alone;
//     module      the drawing module called directly (zo_graphics_SetAlpha,
//                 zo_graphics_SetColor, zo_graphics_DrawImage2 per quad);
//     framework   recorded in an update (zo_kesh_DrawImgAny and the drawing
//                 state) and replayed at render (zo_kesh_RenderWorld), the
//                 game's own path.
// The module and the framework start every frame with a clear rectangle over
// the whole device; the yardstick clears with glClear.

// Index of this file:
// - the game's sheets
// - the workloads
// - the yardstick: a plain fixed-function batcher
// - loading: the framework as the game starts it
// - the three ways
// - the framework's record and replay, timed

#pragma once

#include <GLFW/glfw3.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "app/app.h"
#include "bench/support/bench_host.h"
#include "bench/support/framework_start.h"
#include "game/assets.h"
#include "graphics/device.h"
#include "graphics/graphics.h"
#include "graphics/image_file.h"
#include "kesh/kesh.h"
#include "kesh/slots.h"
#include "scores/wire.h"

namespace drawbench {

// --- the game's sheets ---------------------------------------------------------------------------

// The game's slots and how it cuts them.
struct Sheet {
  int slot;
  const char* file;  // relative to the data folder
  int frameSize, frames;
};
constexpr int SLOT_PARTICLES = KESH_IMG_PART_SHAPEFULL;  // and the four sheets after it
constexpr int PARTICLE_SHEETS = 5;
const Sheet SHEETS[] = {
    {IMG_GFX, "523/gfx.png", 36, 49},
    {IMG_HERO, "523/bob.png", 36, 49},
    {IMG_MUMMY, "523/mummy.png", 36, 49},
    {IMG_FLOOR, "523/floor.png", 36, 49},
    {SLOT_PARTICLES, "common/part-shapefull.png", 32, 16},
    {SLOT_PARTICLES + 1, "common/parts_shape.png", 32, 16},
    {SLOT_PARTICLES + 2, "common/parts_smoke.png", 32, 16},
    {SLOT_PARTICLES + 3, "common/parts_cluster.png", 32, 16},
    {SLOT_PARTICLES + 4, "common/parts_stars.png", 32, 16},
    {KESH_IMG_FONT, "common/bandwidth.png", 64, 128},
};

// --- the workloads -------------------------------------------------------------------------------

// One quad as the game would ask for it, in virtual units, about its handle
// (the middle of the frame).
struct Quad {
  int slot;
  float x, y, rotation, scale;
  int frame;
  float red, green, blue, alpha;
};

constexpr int BOARD = 26;
constexpr int FLOOR_RUN = 18;  // per row: 18 floor tiles, then 8 wall tiles
constexpr int PARTICLES = 250;
constexpr int GLYPHS = 60;
constexpr int SPRITES = 20000;
constexpr int BUSY_ROWS = 18, BUSY_COLUMNS = 24, BUSY_FLOOR_RUN = 16;
constexpr int BUSY_ACTORS = 150;
constexpr int BUSY_PARTICLES = 300;
constexpr int BUSY_GLYPHS = 128;
constexpr int LABEL_EVERY = 8;
constexpr float ACTOR_SCALE = 1.5f;

std::vector<Quad> GameFrame() {
  std::vector<Quad> q;
  for (int row = 0; row < BOARD; ++row) {
    const float y = 12 + 17.0f * row;
    for (int col = 0; col < BOARD; ++col) {
      const bool floor = col < FLOOR_RUN;
      q.push_back({floor ? IMG_FLOOR : IMG_GFX, 12 + 30.0f * col, y, 0, 1, (row * 7 + col) % 49, 255, 255, 255, 1});
    }
  }
  q.push_back({IMG_HERO, 300, 200, 0, 1.5f, 9, 255, 255, 255, 1});
  q.push_back({IMG_MUMMY, 420, 260, 0, 1.5f, 17, 255, 255, 255, 1});
  for (int i = 0; i < PARTICLES; ++i) {
    const int sheet = i / (PARTICLES / PARTICLE_SHEETS);
    q.push_back({SLOT_PARTICLES + sheet, static_cast<float>(20 + (i * 37) % 760),
                 static_cast<float>(20 + (i * 53) % 410), static_cast<float>((i * 37) % 360) + 0.5f,
                 0.3f + 0.2f * static_cast<float>(i % 10), i % 16, static_cast<float>(255 - (i * 25) % 230),
                 static_cast<float>(25 + (i * 60) % 230), 25, 0.2f + 0.1f * static_cast<float>(i % 8)});
  }
  for (int i = 0; i < GLYPHS; ++i) {
    q.push_back({KESH_IMG_FONT, static_cast<float>(20 + (i % 20) * 9), static_cast<float>(20 + (i / 20) * 18), 0, 0.4f,
                 33 + i, 255, 255, 255, 1});
  }
  return q;
}

// The replay and the module start every frame with a clear rectangle over
// the whole device; the yardstick clears with glClear.
std::vector<Quad> BusyFrame() {
  std::vector<Quad> q;
  for (int row = 0; row < BUSY_ROWS; ++row) {
    for (int col = 0; col < BUSY_COLUMNS; ++col) {
      const bool floor = col < BUSY_FLOOR_RUN;
      const float shade = static_cast<float>(200 + (row * 5 + col * 3) % 56);
      q.push_back({floor ? IMG_FLOOR : IMG_GFX, 18 + 32.0f * col, 18 + 24.0f * row, 0, 1, (row * 7 + col) % 49, shade,
                   shade, shade, 1});
    }
  }
  // Glyphs of labels go between the actors and particles, one after every
  // LABEL_EVERY of them, the rest at the end.
  int glyph = 0;
  auto label = [&q, &glyph](int i) {
    if (i % LABEL_EVERY != LABEL_EVERY - 1 || glyph == BUSY_GLYPHS) return;
    q.push_back({KESH_IMG_FONT, static_cast<float>(20 + (glyph % 32) * 12), static_cast<float>(300 + (glyph / 32) * 22),
                 0, 0.4f, 33 + glyph % 90, 255, static_cast<float>(255 - (glyph % 32) * 6),
                 static_cast<float>((glyph % 32) * 6), 1});
    ++glyph;
  };
  for (int i = 0; i < BUSY_ACTORS; ++i) {
    label(i);
    q.push_back({IMG_MUMMY, static_cast<float>(30 + (i * 41) % 740), static_cast<float>(30 + (i * 67) % 390),
                 static_cast<float>((i * 23) % 360), ACTOR_SCALE, i % 49, 255, static_cast<float>(155 + i % 100),
                 static_cast<float>(255 - i % 100), 1});
  }
  for (int i = 0; i < BUSY_PARTICLES; ++i) {
    label(BUSY_ACTORS + i);
    q.push_back({SLOT_PARTICLES + 2, static_cast<float>(20 + (i * 37) % 760), static_cast<float>(20 + (i * 53) % 410),
                 static_cast<float>((i * 37) % 360) + 0.5f, 0.3f + 0.2f * static_cast<float>(i % 10), i % 16,
                 static_cast<float>(255 - (i * 25) % 230), static_cast<float>(25 + (i * 60) % 230), 25,
                 0.05f + 0.9f * static_cast<float>(i % 19) / 19});
  }
  while (glyph < BUSY_GLYPHS) label(LABEL_EVERY - 1);
  return q;
}

std::vector<Quad> Sprites() {
  std::vector<Quad> q;
  for (int i = 0; i < SPRITES; ++i) {
    q.push_back({IMG_HERO, static_cast<float>((i * 37) % 800), static_cast<float>((i * 53) % 450),
                 static_cast<float>((i * 29) % 360), 1, i % 49, static_cast<float>(i & 255),
                 static_cast<float>(128 + (i & 127)), static_cast<float>(255 - (i & 255)), 1});
  }
  return q;
}

// --- the yardstick: a plain fixed-function batcher -----------------------------------------------

class Yardstick {
 public:
  struct Texture {
    GLuint name = 0;
    int width = 0, height = 0, frameSize = 0;
  };

  // Makes one texture per sheet from its file, premultiplied as ours are;
  // virtual units become scale device pixels.
  bool Load(const std::string& dataDir, float deviceScale) {
    scale_ = deviceScale;
    for (const Sheet& s : SHEETS) {
      int w = 0, h = 0, d = 0;
      std::ifstream in(dataDir + "/" + s.file, std::ios::binary);
      const std::vector<unsigned char> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
      unsigned char* pixels = gxtkDecodeImage(bytes.data(), static_cast<int>(bytes.size()), &w, &h, &d);
      if (!pixels || d != 4) return false;
      for (int i = 0; i < w * h; ++i) {
        unsigned char* p = pixels + 4 * i;
        for (int c = 0; c < 3; ++c) p[c] = static_cast<unsigned char>(p[c] * p[3] / 255);
      }
      Texture& t = textures_[s.slot];
      t.width = w;
      t.height = h;
      t.frameSize = s.frameSize;
      glGenTextures(1, &t.name);
      glBindTexture(GL_TEXTURE_2D, t.name);
      glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
      glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
      glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
      glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE, pixels);
      std::free(pixels);
    }
    for (int k = 0; k < MAX_QUADS; ++k) {
      const uint16_t n = static_cast<uint16_t>(4 * k);
      const uint16_t quad[6] = {n, static_cast<uint16_t>(n + 1), static_cast<uint16_t>(n + 2),
                                n, static_cast<uint16_t>(n + 2), static_cast<uint16_t>(n + 3)};
      for (int i = 0; i < 6; ++i) indices_[6 * k + i] = quad[i];
    }
    return true;
  }

  // The matrices are the device's own (window pixels, top-left origin),
  // loaded once by it: Mesa slows down the draws after every load.
  void Begin() {
    glEnableClientState(GL_VERTEX_ARRAY);
    glEnableClientState(GL_TEXTURE_COORD_ARRAY);
    glEnableClientState(GL_COLOR_ARRAY);
    glVertexPointer(2, GL_FLOAT, sizeof(Vertex), &vertices_[0].x);
    glTexCoordPointer(2, GL_FLOAT, sizeof(Vertex), &vertices_[0].u);
    glColorPointer(4, GL_UNSIGNED_BYTE, sizeof(Vertex), &vertices_[0].color);
    glEnable(GL_BLEND);
    glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    glEnable(GL_TEXTURE_2D);
    glClear(GL_COLOR_BUFFER_BIT);
    bound_ = nullptr;
    count_ = 0;
  }

  void Draw(const Quad& q) {
    const Texture& t = textures_[q.slot];
    if (&t != bound_ || count_ == MAX_VERTICES) {
      Flush();
      glBindTexture(GL_TEXTURE_2D, t.name);
      bound_ = &t;
    }
    float c = 1, s = 0;
    if (q.rotation != 0) sincosf(q.rotation * 0.0174532925f, &s, &c);
    const float half = 0.5f * t.frameSize * q.scale * scale_;
    const float ax = c * half, ay = -s * half;  // the frame's x axis, half its width
    const float bx = s * half, by = c * half;   // its y axis
    const float x = q.x * scale_, y = q.y * scale_;
    const int across = t.width / t.frameSize;
    const float u0 = static_cast<float>(q.frame % across * t.frameSize) / t.width;
    const float v0 = static_cast<float>(q.frame / across * t.frameSize) / t.height;
    const float u1 = u0 + static_cast<float>(t.frameSize) / t.width;
    const float v1 = v0 + static_cast<float>(t.frameSize) / t.height;
    const uint32_t colour = static_cast<uint32_t>(q.red * q.alpha) | static_cast<uint32_t>(q.green * q.alpha) << 8 |
                            static_cast<uint32_t>(q.blue * q.alpha) << 16 | static_cast<uint32_t>(q.alpha * 255) << 24;
    Vertex* v = &vertices_[count_];
    v[0] = {x - ax - bx, y - ay - by, u0, v0, colour};
    v[1] = {x + ax - bx, y + ay - by, u1, v0, colour};
    v[2] = {x + ax + bx, y + ay + by, u1, v1, colour};
    v[3] = {x - ax + bx, y - ay + by, u0, v1, colour};
    count_ += 4;
  }

  void Flush() {
    if (count_ == 0) return;
    glDrawRangeElements(GL_TRIANGLES, 0, count_ - 1, count_ / 4 * 6, GL_UNSIGNED_SHORT, indices_);
    ++drawCalls;
    count_ = 0;
  }

  int64_t drawCalls = 0;

 private:
  static constexpr int MAX_VERTICES = 1024;
  static constexpr int MAX_QUADS = MAX_VERTICES / 4;
  struct Vertex {
    float x, y, u, v;
    uint32_t color;
  };
  Vertex vertices_[MAX_VERTICES];
  uint16_t indices_[MAX_QUADS * 6];
  Texture textures_[KESH_IMAGE_SLOTS];
  const Texture* bound_ = nullptr;
  int count_ = 0;
  float scale_ = 1;
};

// --- loading: the framework as the game starts it ------------------------------------------------

// The framework as the game starts it, on a window of width x height, with
// the game's pictures in their slots; null and a fault when that fails.
inline gxtkGraphics* StartFramework(int width, int height, const char** fault) {
  BenchHost* host = StartBenchFramework();
  host->dataDir = LL_BINARY_DIR "/data";
  host->width = width;
  host->height = height;
  zo_app_ValidateDeviceWindow(false);
  zo_kesh_KESH_GameNum = LANTERN_GAME_NUMBER;
  zo_kesh_SetDefaults();
  zo_kesh_SetCLSCol(0, 0, 0, 1);
  gxtkGraphics* device = OpenBenchWindow(width, height);
  if (!device) {
    *fault = "no display: run under xvfb-run";
    return nullptr;
  }
  for (const Sheet& s : SHEETS) {
    const std::string path = std::string("velk://data/") + s.file;
    c_Image* image =
        zo_graphics_LoadImage2(String(path.c_str()), s.frameSize, s.frameSize, s.frames, c_Image::m_MidHandle);
    if (!image) {
      *fault = "the game's pictures are missing: build the game_data target";
      return nullptr;
    }
    gc_assign(zo_kesh_KESH_Img[s.slot], image);
    zo_kesh_KESH_ImgD[s.slot] = s.frames;
  }
  // One frame of the device loads the matrices the yardstick draws with.
  device->BeginRender();
  device->EndRender();
  return device;
}

// --- the three ways ------------------------------------------------------------------------------

// Each way kept out of line, so that a profiler (callgrind) counts its calls.

__attribute__((noinline)) inline void DrawYardstick(Yardstick* yardstick, const std::vector<Quad>& quads) {
  yardstick->Begin();
  for (const Quad& q : quads) yardstick->Draw(q);
  yardstick->Flush();
}

__attribute__((noinline)) inline void DrawModule(gxtkGraphics* device, const std::vector<Quad>& quads,
                                                 float deviceScale) {
  device->BeginRender();
  zo_graphics_BeginRender(zo_app_DeviceWidth(), zo_app_DeviceHeight());
  zo_graphics_SetColor(0, 0, 0);
  zo_graphics_DrawRect(0, 0, static_cast<float>(zo_app_DeviceWidth()), static_cast<float>(zo_app_DeviceHeight()));
  zo_graphics_Scale(deviceScale, deviceScale);
  for (const Quad& q : quads) {
    zo_graphics_SetAlpha(q.alpha);
    zo_graphics_SetColor(q.red, q.green, q.blue);
    zo_graphics_DrawImage2(zo_kesh_KESH_Img[q.slot], q.x, q.y, q.rotation, q.scale, q.scale, q.frame);
  }
  zo_graphics_EndRender();
  device->EndRender();
}

// --- the framework's record and replay, timed ----------------------------------------------------

// Processor time of the calling thread.
inline double ThreadSeconds() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + 1e-9 * static_cast<double>(t.tv_nsec);
}

// One update recording quads [from, to) and one render replaying them; the
// processor time of each is added to recordSeconds and replaySeconds.
__attribute__((noinline)) inline void DrawFramework(gxtkGraphics* device, const std::vector<Quad>& quads, size_t from,
                                                    size_t to, double* recordSeconds, double* replaySeconds) {
  const double start = ThreadSeconds();
  zo_kesh_Sprtup = 0;
  zo_kesh_ResetDraw();
  for (size_t i = from; i < to; ++i) {
    const Quad& q = quads[i];
    zo_kesh_SetCol(q.red, q.green, q.blue, q.alpha);
    zo_kesh_SetSize(q.scale, q.scale);
    zo_kesh_SetRot(q.rotation);
    zo_kesh_DrawImgAny(q.slot, q.x, q.y, q.frame);
  }
  zo_kesh_Buffer();
  const double recorded = ThreadSeconds();
  device->BeginRender();
  zo_graphics_BeginRender(zo_app_DeviceWidth(), zo_app_DeviceHeight());
  zo_kesh_RenderWorld();
  zo_graphics_EndRender();
  device->EndRender();
  *recordSeconds += recorded - start;
  *replaySeconds += ThreadSeconds() - recorded;
}

// The framework's list holds at most this many image records per update:
// larger workloads go in several updates.
constexpr size_t QUADS_PER_UPDATE = 4000;

// All the quads through the framework, in updates of at most QUADS_PER_UPDATE.
inline void DrawFrameworkAll(gxtkGraphics* device, const std::vector<Quad>& quads, double* recordSeconds,
                             double* replaySeconds) {
  for (size_t from = 0; from < quads.size(); from += QUADS_PER_UPDATE) {
    const size_t to = from + QUADS_PER_UPDATE < quads.size() ? from + QUADS_PER_UPDATE : quads.size();
    DrawFramework(device, quads, from, to, recordSeconds, replaySeconds);
  }
}

}  // namespace drawbench
