// What drawing costs the processor, on two workloads drawn three ways in one
// run, so that the figures can be set side by side:
//
//   workloads
//     game frame  988 textured quads in 60 runs of one texture: a board of
//                 676 tiles (a run of floor tiles and a run of wall tiles per
//                 row), two actors, 250 turned, tinted, fading particles in
//                 five runs, 60 glyphs of the font;
//     sprites     20 000 tinted sprites of one image.
//   ways
//     yardstick   a plain fixed-function batcher written here (one texture
//                 per image, a 1024-vertex client array, 16-bit indices,
//                 glDrawRangeElements): the cost of batching alone;
//     module      the drawing module called directly (zo_graphics_SetAlpha,
//                 zo_graphics_SetColor, zo_graphics_DrawImage2 per quad);
//     framework   recorded in an update (zo_kesh_DrawImgAny and the drawing
//                 state) and replayed at render (zo_kesh_RenderWorld); the
//                 sprites go in five updates of 4000, within the list's limit.
//
// The counter "per_quad" is processor time per quad; the framework's is split
// into "record_ns" and "replay_ns" per quad. Mesa's no-op driver
// leaves out the rasteriser, so that the figures are the cost of building
// and submitting the draws; the game's own pictures come from the build's
// data folder:
//
//   xvfb-run -a -s "-screen 0 1280x720x24" env GALLIUM_NOOP=1
//     build/bench/drawing_bench --benchmark_min_time=0.5
//     --benchmark_repetitions=5 --benchmark_enable_random_interleaving=true
#include <GLFW/glfw3.h>
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <iterator>
#include <vector>

#include "app/app.h"
#include "audio/audio.h"
#include "bench/support/bench_host.h"
#include "bench/support/framework_start.h"
#include "game/assets.h"
#include "graphics/device.h"
#include "graphics/graphics.h"
#include "graphics/image_file.h"
#include "kesh/kesh.h"
#include "kesh/slots.h"
#include "runtime/runtime.h"
#include "scores/wire.h"
#include "tests/support/start_runtime.h"

namespace {

// A 1280 x 720 device shows the 800 x 450 virtual screen 1.6 times enlarged.
constexpr float DEVICE_SCALE = 1.6f;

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
constexpr int SPRITES_PER_UPDATE = 4000;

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

std::vector<Quad> Sprites() {
  std::vector<Quad> q;
  for (int i = 0; i < SPRITES; ++i) {
    q.push_back({IMG_HERO, static_cast<float>((i * 37) % 800), static_cast<float>((i * 53) % 450), 0, 1, i % 49,
                 static_cast<float>(i & 255), static_cast<float>(128 + (i & 127)), static_cast<float>(255 - (i & 255)),
                 1});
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

  // Makes one texture per sheet from its file, premultiplied as ours are.
  bool Load(const std::string& dataDir) {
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
    const float half = 0.5f * t.frameSize * q.scale * DEVICE_SCALE;
    const float ax = c * half, ay = -s * half;  // the frame's x axis, half its width
    const float bx = s * half, by = c * half;   // its y axis
    const float x = q.x * DEVICE_SCALE, y = q.y * DEVICE_SCALE;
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
};

// --- the scene -----------------------------------------------------------------------------------

BenchHost* g_host = nullptr;
gxtkGraphics* g_device = nullptr;
Yardstick* g_yardstick = nullptr;
const char* g_fault = nullptr;

// The framework as the game starts it, the game's pictures in their slots,
// and the yardstick's own textures of the same files.
bool Start() {
  if (g_host) return g_fault == nullptr;
  g_host = StartBenchFramework();
  g_host->dataDir = LL_BINARY_DIR "/data";
  zo_kesh_KESH_GameNum = LANTERN_GAME_NUMBER;
  zo_kesh_SetDefaults();
  zo_kesh_SetCLSCol(0, 0, 0, 1);
  g_device = OpenBenchWindow();
  if (!g_device) {
    g_fault = "no display: run under xvfb-run";
    return false;
  }
  for (const Sheet& s : SHEETS) {
    const std::string path = std::string("velk://data/") + s.file;
    c_Image* image =
        zo_graphics_LoadImage2(String(path.c_str()), s.frameSize, s.frameSize, s.frames, c_Image::m_MidHandle);
    if (!image) {
      g_fault = "the game's pictures are missing: build the game_data target";
      return false;
    }
    gc_assign(zo_kesh_KESH_Img[s.slot], image);
    zo_kesh_KESH_ImgD[s.slot] = s.frames;
  }
  g_yardstick = new Yardstick;
  if (!g_yardstick->Load(g_host->dataDir)) g_fault = "the yardstick could not read the game's pictures";
  // One frame of the device loads the matrices the yardstick draws with.
  g_device->BeginRender();
  g_device->EndRender();
  return g_fault == nullptr;
}

void Report(benchmark::State& state, int64_t quadsPerIteration, int64_t drawCalls) {
  const double iterations = static_cast<double>(state.iterations());
  state.counters["per_quad"] = benchmark::Counter(static_cast<double>(quadsPerIteration) * iterations,
                                                  benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
  state.counters["draw_calls"] = static_cast<double>(drawCalls) / iterations;
}

// --- the three ways ------------------------------------------------------------------------------
// Each kept out of line, so that a profiler (callgrind) counts their calls.

__attribute__((noinline)) void DrawYardstick(const std::vector<Quad>& quads) {
  g_yardstick->Begin();
  for (const Quad& q : quads) g_yardstick->Draw(q);
  g_yardstick->Flush();
}

__attribute__((noinline)) void DrawModule(const std::vector<Quad>& quads) {
  g_device->BeginRender();
  zo_graphics_BeginRender(zo_app_DeviceWidth(), zo_app_DeviceHeight());
  zo_graphics_Scale(DEVICE_SCALE, DEVICE_SCALE);
  for (const Quad& q : quads) {
    zo_graphics_SetAlpha(q.alpha);
    zo_graphics_SetColor(q.red, q.green, q.blue);
    zo_graphics_DrawImage2(zo_kesh_KESH_Img[q.slot], q.x, q.y, q.rotation, q.scale, q.scale, q.frame);
  }
  zo_graphics_EndRender();
  g_device->EndRender();
}

// Processor time of the calling thread, for splitting the framework's cost
// into recording and replay.
double ThreadSeconds() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + 1e-9 * static_cast<double>(t.tv_nsec);
}
double g_recordSeconds = 0, g_replaySeconds = 0;

// One update recording quads [from, to) and one render replaying them.
__attribute__((noinline)) void DrawFramework(const std::vector<Quad>& quads, size_t from, size_t to) {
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
  g_device->BeginRender();
  zo_graphics_BeginRender(zo_app_DeviceWidth(), zo_app_DeviceHeight());
  zo_kesh_RenderWorld();
  zo_graphics_EndRender();
  g_device->EndRender();
  g_recordSeconds += recorded - start;
  g_replaySeconds += ThreadSeconds() - recorded;
}

template <class Draw>
void Run(benchmark::State& state, const std::vector<Quad>& quads, Draw draw) {
  if (!Start()) {
    state.SkipWithError(g_fault);
    return;
  }
  const int64_t callsBefore = gxtkGraphics::drawCallCount + g_yardstick->drawCalls;
  g_recordSeconds = g_replaySeconds = 0;
  for (auto _ : state) draw(quads);
  glFinish();
  Report(state, static_cast<int64_t>(quads.size()), gxtkGraphics::drawCallCount + g_yardstick->drawCalls - callsBefore);
  if (g_recordSeconds > 0) {
    const double quadsDrawn = static_cast<double>(quads.size()) * static_cast<double>(state.iterations());
    state.counters["record_ns"] = 1e9 * g_recordSeconds / quadsDrawn;
    state.counters["replay_ns"] = 1e9 * g_replaySeconds / quadsDrawn;
  }
}

const std::vector<Quad>& TheGameFrame() {
  static const std::vector<Quad> quads = GameFrame();
  return quads;
}

const std::vector<Quad>& TheSprites() {
  static const std::vector<Quad> quads = Sprites();
  return quads;
}

void BM_GameFrameYardstick(benchmark::State& state) { Run(state, TheGameFrame(), DrawYardstick); }
void BM_GameFrameModule(benchmark::State& state) { Run(state, TheGameFrame(), DrawModule); }
void BM_GameFrameFramework(benchmark::State& state) {
  Run(state, TheGameFrame(), [](const std::vector<Quad>& q) { DrawFramework(q, 0, q.size()); });
}
void BM_SpritesYardstick(benchmark::State& state) { Run(state, TheSprites(), DrawYardstick); }
void BM_SpritesModule(benchmark::State& state) { Run(state, TheSprites(), DrawModule); }
void BM_SpritesFramework(benchmark::State& state) {
  Run(state, TheSprites(), [](const std::vector<Quad>& q) {
    for (size_t from = 0; from < q.size(); from += SPRITES_PER_UPDATE)
      DrawFramework(q, from, from + SPRITES_PER_UPDATE);
  });
}
BENCHMARK(BM_GameFrameYardstick)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_GameFrameModule)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_GameFrameFramework)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SpritesYardstick)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SpritesModule)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SpritesFramework)->Unit(benchmark::kMicrosecond);

}  // namespace
