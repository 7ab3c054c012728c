// The drawing benchmark's workloads set beside other libraries that draw
// sprites over OpenGL: SDL2's renderer (SDL_RenderCopyExF with colour and
// alpha modulation), SFML's vertex arrays (one sf::VertexArray of quads per
// run of one texture) and the yardstick, a plain batcher; ours are the
// drawing module and the framework's record and replay. Each draws into its
// own 800 x 600 window on the same display.
//
// Loaded machines make single timings unreliable, so the ways take turns:
// every benchmark iteration is one round in which each way, in an order
// that rotates from round to round, draws two frames untimed and then
// FRAMES_PER_TURN frames timed with the processor time of this thread; its
// figure for the round is the median frame. Ratios are taken within each
// round and the counters report their medians over the rounds, with every
// round printed on standard error. bench/README.md has the protocol.
#include <SDL2/SDL.h>
#include <benchmark/benchmark.h>

#include <SFML/Graphics.hpp>
#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "bench/support/drawing_workloads.h"
#include "graphics/image_file.h"

namespace {

using drawbench::Quad;

constexpr int WIDTH = 800, HEIGHT = 600;
constexpr float DEVICE_SCALE = 1;  // an 800 x 600 device shows the virtual screen as it is
constexpr int WARM_FRAMES = 2;
constexpr int FRAMES_PER_TURN = 15;
constexpr int ROUNDS = 10;

// The pictures as straight (not premultiplied) RGBA, for the peers' loaders.
struct Picture {
  int width = 0, height = 0, frameSize = 0;
  std::vector<unsigned char> rgba;
};
std::vector<Picture> g_pictures(KESH_IMAGE_SLOTS);

bool ReadPictures() {
  for (const drawbench::Sheet& s : drawbench::SHEETS) {
    std::ifstream in(std::string(LL_BINARY_DIR "/data/") + s.file, std::ios::binary);
    const std::vector<unsigned char> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    int w = 0, h = 0, d = 0;
    unsigned char* pixels = gxtkDecodeImage(bytes.data(), static_cast<int>(bytes.size()), &w, &h, &d);
    if (!pixels || d != 4) return false;
    Picture& p = g_pictures[s.slot];
    p.width = w;
    p.height = h;
    p.frameSize = s.frameSize;
    p.rgba.assign(pixels, pixels + 4 * w * h);
    std::free(pixels);
  }
  return true;
}

// Where a quad's frame lies in its picture.
void FrameRect(const Picture& p, int frame, int* x, int* y) {
  const int across = p.width / p.frameSize;
  *x = frame % across * p.frameSize;
  *y = frame / across * p.frameSize;
}

// --- SDL2 ----------------------------------------------------------------------------------------

class SdlWay {
 public:
  bool Open() {
    SDL_SetHint(SDL_HINT_RENDER_DRIVER, "opengl");
    SDL_SetHint(SDL_HINT_RENDER_BATCHING, "1");
    if (SDL_Init(SDL_INIT_VIDEO) != 0) return false;
    window_ = SDL_CreateWindow("sdl2", 0, 0, WIDTH, HEIGHT, SDL_WINDOW_OPENGL);
    if (!window_) return false;
    renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_ACCELERATED);
    if (!renderer_) return false;
    context_ = SDL_GL_GetCurrentContext();
    for (int slot = 0; slot < KESH_IMAGE_SLOTS; ++slot) {
      const Picture& p = g_pictures[slot];
      if (p.rgba.empty()) continue;
      SDL_Texture* t =
          SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ABGR8888, SDL_TEXTUREACCESS_STATIC, p.width, p.height);
      if (!t) return false;
      SDL_UpdateTexture(t, nullptr, p.rgba.data(), 4 * p.width);
      SDL_SetTextureBlendMode(t, SDL_BLENDMODE_BLEND);
      textures_[slot] = t;
    }
    return true;
  }

  // SDL keeps its own idea of the current context: it is let go first, so
  // that making it current again reaches the driver.
  void MakeCurrent() {
    SDL_GL_MakeCurrent(window_, nullptr);
    SDL_GL_MakeCurrent(window_, context_);
  }

  void Draw(const std::vector<Quad>& quads) {
    SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
    const SDL_FRect all = {0, 0, WIDTH, HEIGHT};
    SDL_RenderFillRectF(renderer_, &all);
    for (const Quad& q : quads) {
      const Picture& p = g_pictures[q.slot];
      SDL_Texture* t = textures_[q.slot];
      SDL_SetTextureColorMod(t, static_cast<Uint8>(q.red), static_cast<Uint8>(q.green), static_cast<Uint8>(q.blue));
      SDL_SetTextureAlphaMod(t, static_cast<Uint8>(q.alpha * 255));
      SDL_Rect src;
      FrameRect(p, q.frame, &src.x, &src.y);
      src.w = src.h = p.frameSize;
      const float side = p.frameSize * q.scale * DEVICE_SCALE;
      const SDL_FRect dst = {q.x * DEVICE_SCALE - side / 2, q.y * DEVICE_SCALE - side / 2, side, side};
      // SDL turns clockwise on the screen, the module counter-clockwise.
      SDL_RenderCopyExF(renderer_, t, &src, &dst, -q.rotation, nullptr, SDL_FLIP_NONE);
    }
    SDL_RenderFlush(renderer_);
  }

 private:
  SDL_Window* window_ = nullptr;
  SDL_Renderer* renderer_ = nullptr;
  SDL_GLContext context_ = nullptr;
  SDL_Texture* textures_[KESH_IMAGE_SLOTS] = {};
};

// --- SFML ----------------------------------------------------------------------------------------

class SfmlWay {
 public:
  bool Open() {
    window_.create(sf::VideoMode(WIDTH, HEIGHT), "sfml", sf::Style::None);
    if (!window_.isOpen()) return false;
    textures_.resize(KESH_IMAGE_SLOTS);
    for (int slot = 0; slot < KESH_IMAGE_SLOTS; ++slot) {
      const Picture& p = g_pictures[slot];
      if (p.rgba.empty()) continue;
      if (!textures_[slot].create(p.width, p.height)) return false;
      textures_[slot].update(p.rgba.data());
    }
    clear_.setSize({static_cast<float>(WIDTH), static_cast<float>(HEIGHT)});
    clear_.setFillColor(sf::Color::Black);
    return true;
  }

  // SFML, like SDL, skips making current a context it believes current.
  void MakeCurrent() {
    window_.setActive(false);
    window_.setActive(true);
  }

  void Draw(const std::vector<Quad>& quads) {
    window_.draw(clear_);
    int slot = -1;
    for (const Quad& q : quads) {
      if (q.slot != slot) {
        Submit(slot);
        slot = q.slot;
      }
      const Picture& p = g_pictures[q.slot];
      int fx, fy;
      FrameRect(p, q.frame, &fx, &fy);
      const float f = static_cast<float>(p.frameSize);
      sf::Transform t;
      t.translate(q.x * DEVICE_SCALE, q.y * DEVICE_SCALE)
          .rotate(-q.rotation)
          .scale(q.scale * DEVICE_SCALE, q.scale * DEVICE_SCALE)
          .translate(-f / 2, -f / 2);
      const sf::Color c(static_cast<sf::Uint8>(q.red), static_cast<sf::Uint8>(q.green), static_cast<sf::Uint8>(q.blue),
                        static_cast<sf::Uint8>(q.alpha * 255));
      const float u = static_cast<float>(fx), v = static_cast<float>(fy);
      vertices_.append({t.transformPoint(0, 0), c, {u, v}});
      vertices_.append({t.transformPoint(f, 0), c, {u + f, v}});
      vertices_.append({t.transformPoint(f, f), c, {u + f, v + f}});
      vertices_.append({t.transformPoint(0, f), c, {u, v + f}});
    }
    Submit(slot);
  }

 private:
  void Submit(int slot) {
    if (slot < 0 || vertices_.getVertexCount() == 0) return;
    window_.draw(vertices_, sf::RenderStates(&textures_[slot]));
    vertices_.clear();
  }

  sf::RenderWindow window_;
  std::vector<sf::Texture> textures_;
  sf::RectangleShape clear_;
  sf::VertexArray vertices_{sf::Quads};
};

// --- ours ----------------------------------------------------------------------------------------

GLFWwindow* g_glfwWindow = nullptr;
gxtkGraphics* g_device = nullptr;
drawbench::Yardstick* g_yardstick = nullptr;
SdlWay* g_sdl = nullptr;
SfmlWay* g_sfml = nullptr;
const char* g_fault = nullptr;

bool Start() {
  if (g_device || g_fault) return g_fault == nullptr;
  if (!ReadPictures()) {
    g_fault = "the game's pictures are missing: build the game_data target";
    return false;
  }
  g_device = drawbench::StartFramework(WIDTH, HEIGHT, &g_fault);
  if (!g_device) return false;
  g_glfwWindow = glfwGetCurrentContext();
  g_yardstick = new drawbench::Yardstick;
  if (!g_yardstick->Load(LL_BINARY_DIR "/data", DEVICE_SCALE)) {
    g_fault = "the yardstick could not read the game's pictures";
    return false;
  }
  g_sdl = new SdlWay;
  if (!g_sdl->Open()) {
    g_fault = "SDL2 could not open its window and renderer";
    return false;
  }
  g_sfml = new SfmlWay;
  if (!g_sfml->Open()) g_fault = "SFML could not open its window";
  return g_fault == nullptr;
}

// --- rounds --------------------------------------------------------------------------------------

enum Way { YARDSTICK, SDL2, SFML, MODULE, FRAMEWORK, WAYS };
const char* const WAY_NAMES[WAYS] = {"yardstick", "sdl2", "sfml", "module", "framework"};

void DrawOnce(Way way, const std::vector<Quad>& quads) {
  double record = 0, replay = 0;
  switch (way) {
    case YARDSTICK: drawbench::DrawYardstick(g_yardstick, quads); break;
    case SDL2: g_sdl->Draw(quads); break;
    case SFML: g_sfml->Draw(quads); break;
    case MODULE: drawbench::DrawModule(g_device, quads, DEVICE_SCALE); break;
    case FRAMEWORK: drawbench::DrawFrameworkAll(g_device, quads, &record, &replay); break;
    default: break;
  }
}

void MakeCurrent(Way way) {
  if (way == SDL2) {
    g_sdl->MakeCurrent();
  } else if (way == SFML) {
    g_sfml->MakeCurrent();
  } else {
    glfwMakeContextCurrent(g_glfwWindow);
  }
}

// One way's turn: nanoseconds per quad of its median timed frame.
double Turn(Way way, const std::vector<Quad>& quads) {
  MakeCurrent(way);
  for (int i = 0; i < WARM_FRAMES; ++i) DrawOnce(way, quads);
  std::vector<double> frames;
  for (int i = 0; i < FRAMES_PER_TURN; ++i) {
    const double start = drawbench::ThreadSeconds();
    DrawOnce(way, quads);
    frames.push_back(drawbench::ThreadSeconds() - start);
  }
  glFinish();
  std::nth_element(frames.begin(), frames.begin() + frames.size() / 2, frames.end());
  return 1e9 * frames[frames.size() / 2] / static_cast<double>(quads.size());
}

double Median(std::vector<double> v) {
  std::nth_element(v.begin(), v.begin() + v.size() / 2, v.end());
  return v[v.size() / 2];
}

void RunRounds(benchmark::State& state, const char* workload, const std::vector<Quad>& quads) {
  if (!Start()) {
    state.SkipWithError(g_fault);
    return;
  }
  std::vector<double> perQuad[WAYS];
  std::vector<double> frameworkToPeer, frameworkToYardstick, moduleToYardstick;
  int round = 0;
  for (auto _ : state) {
    double ns[WAYS];
    for (int k = 0; k < WAYS; ++k) {
      const Way way = static_cast<Way>((k + round) % WAYS);
      ns[way] = Turn(way, quads);
      perQuad[way].push_back(ns[way]);
    }
    const double peer = std::min(ns[SDL2], ns[SFML]);
    frameworkToPeer.push_back(ns[FRAMEWORK] / peer);
    frameworkToYardstick.push_back(ns[FRAMEWORK] / ns[YARDSTICK]);
    moduleToYardstick.push_back(ns[MODULE] / ns[YARDSTICK]);
    std::fprintf(stderr, "%s round %d ns/quad:", workload, round + 1);
    for (int w = 0; w < WAYS; ++w) std::fprintf(stderr, " %s %.1f", WAY_NAMES[w], ns[w]);
    std::fprintf(stderr, " | framework/peer %.2f framework/yardstick %.2f module/yardstick %.2f\n",
                 frameworkToPeer.back(), frameworkToYardstick.back(), moduleToYardstick.back());
    ++round;
  }
  MakeCurrent(FRAMEWORK);
  for (int w = 0; w < WAYS; ++w) state.counters[std::string(WAY_NAMES[w]) + "_ns"] = Median(perQuad[w]);
  state.counters["framework_to_peer"] = Median(frameworkToPeer);
  state.counters["framework_to_yardstick"] = Median(frameworkToYardstick);
  state.counters["module_to_yardstick"] = Median(moduleToYardstick);
}

void BM_BusyFrame(benchmark::State& state) {
  static const std::vector<Quad> quads = drawbench::BusyFrame();
  RunRounds(state, "busy frame", quads);
}
void BM_Sprites(benchmark::State& state) {
  static const std::vector<Quad> quads = drawbench::Sprites();
  RunRounds(state, "sprites", quads);
}
BENCHMARK(BM_BusyFrame)->Iterations(ROUNDS)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Sprites)->Iterations(ROUNDS)->Unit(benchmark::kMillisecond);

}  // namespace
