// The renderer in a real OpenGL context: batching counted at the submission,
// pixels read back from the window, surfaces and their textures.

// Index of this file:
// - batching: runs of one kind
// - quads of several textures sorted into batches
// - batching: a clear, the kinds of primitive and polygons
// - colour
// - pixels
// - surfaces
// - a new window

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <initializer_list>
#include <limits>
#include <utility>
#include <vector>

#include "graphics/device.h"
#include "graphics/surface.h"
#include "graphics/texture.h"
#include "host/glfw_game.h"
#include "runtime/array.h"
#include "tests/graphics/gl_fixture.h"

namespace {

using gltest::DeviceTest;
using gltest::Floats;
using gltest::Pixels;

// Colours as Pixels::Rgb gives them, 0xRRGGBB with no alpha byte. A draw made before any SetColor
// leaves white, as the first pixel test shows, and a cleared background reads black.
constexpr uint32_t kWhite = 0xffffff;
constexpr uint32_t kBlack = 0x000000;

// A surface of w x h pixels of the given depth, filled from bytes (copied).
gxtkSurface* MakeSurface(int w, int h, int depth, const std::vector<unsigned char>& bytes) {
  // SetData gets a heap buffer of its own rather than the vector's storage, which ends with the
  // caller's vector, often a temporary.
  auto* data = static_cast<unsigned char*>(std::malloc(bytes.size()));
  std::memcpy(data, bytes.data(), bytes.size());
  auto* surface = new gxtkSurface;
  // The depth picks the layout, as SurfaceData below checks: 4 is RGBA, 2 grey and alpha, 3 RGB, 1
  // grey.
  surface->SetData(data, w, h, depth);
  return surface;
}

// An opaque RGBA surface of one colour (0xRRGGBB).
gxtkSurface* SolidSurface(int w, int h, uint32_t rgb) {
  // Bytes go R, G, B, A for each pixel, so 0xff0000 becomes 255, 0, 0, 255. Alpha 255 means
  // premultiplying leaves the colour bytes as they are.
  std::vector<unsigned char> bytes;
  for (int i = 0; i < w * h; ++i) {
    bytes.push_back((rgb >> 16) & 0xff);
    bytes.push_back((rgb >> 8) & 0xff);
    bytes.push_back(rgb & 0xff);
    bytes.push_back(0xff);
  }
  return MakeSurface(w, h, 4, bytes);
}

// --- batching: runs of one kind ------------------------------------------------------------------

class Batching : public DeviceTest {
 protected:
  // Takes the difference of the static counter, so calls from earlier tests don't matter. The
  // Flush makes the batch still pending after draw() count in this case and not the next one.
  int64_t CallsDuring(const std::function<void()>& draw) {
    const int64_t before = gxtkGraphics::drawCallCount;
    draw();
    device->Flush();
    return gxtkGraphics::drawCallCount - before;
  }
};

// A rectangle is four vertices. So kMaxDrawVertices / 4 rectangles fill one draw call exactly, and
// one more spills into a second. The x of i % 640 keeps every rectangle inside the window.
TEST_F(Batching, RunsOfOneKindShareDrawCallsUpToTheVertexLimit) {
  gxtkSurface* surface = SolidSurface(8, 8, 0xff0000);
  struct Case {
    const char* what;
    std::function<void(gxtkGraphics*)> draw;
    int64_t calls;
  } cases[] = {
      {"as many rectangles as a draw call takes",
       [](gxtkGraphics* d) {
         for (int i = 0; i < gxtkGraphics::kMaxDrawVertices / 4; ++i) d->DrawRect(i % 640, 0, 1, 1);
       },
       1},
      {"one rectangle more",
       [](gxtkGraphics* d) {
         for (int i = 0; i <= gxtkGraphics::kMaxDrawVertices / 4; ++i) d->DrawRect(i % 640, 0, 1, 1);
       },
       2},
      {"as many rectangles as the batch holds, and one more",
       [](gxtkGraphics* d) {
         // The expected count is the batch's vertices split into draws of kMaxDrawVertices each,
         // plus one call for the rectangle past kMaxQuads.
         for (int i = 0; i <= gxtkGraphics::kMaxQuads; ++i) d->DrawRect(i % 640, 0, 1, 1);
       },
       gxtkGraphics::kMaxVertices / gxtkGraphics::kMaxDrawVertices + 1},
      {"rectangle, surface, rectangle",
       [surface](gxtkGraphics* d) {
         // The two rectangles are the same kind, but the textured quad between them splits the
         // run, so each of the three is its own call.
         d->DrawRect(0, 0, 1, 1);
         d->DrawSurface(surface, 0, 0);
         d->DrawRect(0, 0, 1, 1);
       },
       3},
      {"100 draws of one surface with colour, alpha and matrix changes",
       [surface](gxtkGraphics* d) {
         // Colour, alpha and matrix change on every draw, yet all 100 quads stay in one call. None
         // of the three ends a run.
         for (int i = 0; i < 100; ++i) {
           d->SetColor(i, 255 - i, 0);
           d->SetAlpha(i / 100.0f);
           d->SetMatrix(1, 0, 0, 1, i, 0);
           d->DrawSurface2(surface, 0, 0, 0, 0, 4, 4);
         }
       },
       1},
      {"points then lines",
       [](gxtkGraphics* d) {
         // The two points share a call. The line is a different primitive and starts another.
         d->DrawPoint(1, 1);
         d->DrawPoint(2, 2);
         d->DrawLine(0, 0, 5, 5);
       },
       2},
      {"two ovals of one size: one fan each",
       [](gxtkGraphics* d) {
         // Ovals of one size still take a call each, because each is drawn as a fan of its own.
         d->DrawOval(0, 0, 4, 4);
         d->DrawOval(9, 9, 4, 4);
       },
       2},
      {"blend change flushes",
       [](gxtkGraphics* d) {
         d->DrawRect(0, 0, 1, 1);
         d->SetBlend(1);
         d->DrawRect(0, 0, 1, 1);
       },
       2},
      {"the blend mode in force again keeps the batch",
       [](gxtkGraphics* d) {
         // Mode 2 draws as mode 0 does (see BlendModes). Switching from 0 to 2 therefore leaves
         // the blend in force unchanged, and the batch is not flushed.
         d->SetBlend(0);
         d->DrawRect(0, 0, 1, 1);
         d->SetBlend(2);
         d->DrawRect(0, 0, 1, 1);
       },
       1},
      {"scissor change flushes",
       [](gxtkGraphics* d) {
         // The scissor box must be in place before the first rectangle is drawn, so changing it
         // submits what is pending.
         d->DrawRect(0, 0, 1, 1);
         d->SetScissor(1, 1, 5, 5);
         d->DrawRect(0, 0, 1, 1);
       },
       2},
  };
  // CallsDuring flushes at its end, so each case starts with an empty batch.
  for (const Case& c : cases) {
    EXPECT_EQ(CallsDuring([&] { c.draw(device); }), c.calls) << c.what;
  }
}

// --- quads of several textures sorted into batches -----------------------------------------------

// A quad of a frame: one of the test's textures (-1: an untextured
// rectangle), turned about its middle, tinted and translucent.
struct FrameQuad {
  // Index into Sorting::textures, or -1 for a plain 10 x 6 rectangle.
  int texture;
  float x, y, scale, turn;
  float r, g, b, alpha;
};

// count quads in the box (x, y, w, h) of the window, from a fixed seed.
std::vector<FrameQuad> RandomFrame(int count, int textures, float x, float y, float w, float h, float maxScale,
                                   uint32_t seed) {
  uint32_t state = seed;
  // A linear congruential step. The top 24 bits of the state, divided by 2^24, give a float in [0,
  // 1), which is scaled to [0, range). One seed always yields the same frame.
  const auto next = [&state](float range) {
    state = state * 1664525u + 1013904223u;
    return range * static_cast<float>(state >> 8) / static_cast<float>(1u << 24);
  };
  std::vector<FrameQuad> quads;
  for (int i = 0; i < count; ++i) {
    FrameQuad q;
    // next(textures + 1) truncated gives 0 to textures, and minus one gives -1 to textures - 1.
    // With 5 textures, about one quad in six is an untextured rectangle.
    q.texture = static_cast<int>(next(static_cast<float>(textures + 1))) - 1;
    q.x = x + next(w);
    q.y = y + next(h);
    // Scale falls in [0.5, maxScale), the turn in [0, 2π) and alpha in [0.2, 1), so every quad is
    // translucent and visible.
    q.scale = 0.5f + next(maxScale - 0.5f);
    q.turn = next(6.2831855f);
    q.r = next(255);
    q.g = next(255);
    q.b = next(255);
    q.alpha = 0.2f + next(0.8f);
    quads.push_back(q);
  }
  return quads;
}

class Sorting : public DeviceTest {
 protected:
  // Builds the five test textures once per test. Their index in textures is the FrameQuad::texture
  // value.
  void SetUp() override {
    DeviceTest::SetUp();
    // Pictures with translucent texels: two sharing a picture stack, one in
    // a stack of its own and two with 2-D textures of their own.
    auto* shared = (new gxtkPictureStack)->Start(8, 8);
    // A stack that holds a single picture, for contrast with the shared stack above.
    auto* single = (new gxtkPictureStack)->Start(12, 12);
    const struct {
      int w, h;
      gxtkPictureStack* stack;
    } pictures[] = {{8, 8, shared}, {8, 8, shared}, {12, 12, single}, {16, 8, nullptr}, {6, 14, nullptr}};
    for (const auto& picture : pictures) {
      const int w = picture.w, h = picture.h;
      std::vector<unsigned char> bytes;
      for (int i = 0; i < w * h; ++i) {
        // The bytes vary with the texel index. Every third texel has alpha 128, so translucent
        // texels blend with what lies under them, and a quad drawn out of order would change
        // pixels.
        bytes.push_back(static_cast<unsigned char>(40 * i + w));
        bytes.push_back(static_cast<unsigned char>(255 - 20 * i));
        bytes.push_back(static_cast<unsigned char>(16 * h));
        bytes.push_back(static_cast<unsigned char>(i % 3 == 0 ? 128 : 255));
      }
      gxtkSurface* surface = MakeSurface(w, h, 4, bytes);
      // Add() reserves the picture's slot in the stack, and JoinStack places the surface in that
      // slot.
      if (picture.stack) surface->JoinStack(picture.stack, picture.stack->Add());
      textures.push_back(surface);
    }
    // The stacked pictures are meant to be drawn as 3-D textures. Without them, the cases below
    // would not test what they describe.
    ASSERT_TRUE(gxtkUses3DTextures());
  }

  void Draw(const FrameQuad& q) {
    // (c, s, -s, c) is a rotation by turn scaled by scale. The translation puts the quad's middle
    // at (x, y), because both the rectangle and the surface are drawn centred on the origin.
    const float c = std::cos(q.turn) * q.scale, s = std::sin(q.turn) * q.scale;
    device->SetMatrix(c, s, -s, c, q.x, q.y);
    device->SetColor(q.r, q.g, q.b);
    device->SetAlpha(q.alpha);
    if (q.texture < 0) {
      device->DrawRect(-5, -3, 10, 6);
    } else {
      gxtkSurface* t = textures[q.texture];
      device->DrawSurface2(t, -0.5f * t->Width(), -0.5f * t->Height(), 0, 0, t->Width(), t->Height());
    }
  }

  // The frame's pixels, and the draw calls it took: each quad in a draw call
  // of its own (in order), or as the device batches them.
  struct Drawn {
    std::vector<uint32_t> pixels;
    int64_t calls;
  };
  // With inOrder, each quad is flushed at once, giving one call per quad in submission order: the
  // reference picture. Without it, the device may batch and reorder.
  Drawn DrawFrame(const std::vector<FrameQuad>& quads, bool inOrder) {
    device->Cls(0, 0, 0);
    const int64_t before = gxtkGraphics::drawCallCount;
    for (const FrameQuad& q : quads) {
      Draw(q);
      if (inOrder) device->Flush();
    }
    device->Flush();
    // The call count is taken before the window is read back.
    Drawn drawn{{}, gxtkGraphics::drawCallCount - before};
    Pixels p(device, 0, 0, gltest::kWidth, gltest::kHeight);
    for (int y = 0; y < gltest::kHeight; ++y)
      for (int x = 0; x < gltest::kWidth; ++x) drawn.pixels.push_back(p.At(x, y));
    return drawn;
  }

  std::vector<gxtkSurface*> textures;
};

// Both vectors hold the whole window, so sizes match and indexing b by a's size stays in range.
int CountDifferences(const std::vector<uint32_t>& a, const std::vector<uint32_t>& b) {
  int differ = 0;
  for (size_t i = 0; i < a.size(); ++i) differ += a[i] != b[i];
  return differ;
}

// Each frame is drawn twice, quad by quad and then batched. The batched frame must match every
// pixel, take fewer calls and take no more than mostCalls.
TEST_F(Sorting, FramesOfSeveralTexturesKeepEveryPixelInFewerDrawCalls) {
  constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
  constexpr float kInfinity = std::numeric_limits<float>::infinity();
  // 300 quads past the batch's capacity, so the batch fills and is submitted partway through the
  // frame.
  const int kMore = gxtkGraphics::kMaxQuads + 300;
  struct Case {
    const char* what;
    std::vector<FrameQuad> quads;
    int64_t mostCalls;  // sorted (about 1 in 7 of the quads when they are small and spread)
  } cases[] = {
      {"small quads over the window", RandomFrame(400, 5, 0, 0, 640, 480, 2, 1), 60},
      {"large quads piled on a corner", RandomFrame(300, 5, 0, 0, 200, 150, 6, 2), 200},
      {"quads across the window's edges", RandomFrame(300, 5, -60, -60, 760, 600, 3, 3), 50},
      {"more quads than the batch holds", RandomFrame(kMore, 5, 0, 0, 640, 480, 1, 4), 300},
      {"corners that are not finite numbers",
       [&] {
         std::vector<FrameQuad> quads = RandomFrame(200, 5, 0, 0, 640, 480, 2, 5);
         // Non-finite coordinates must not disturb the sorting of the other quads. The pixel
         // comparison still requires an exact match.
         quads[40].x = kNaN;
         quads[90].y = kInfinity;
         quads[150].scale = -kInfinity;
         return quads;
       }(),
       45},
  };
  for (const Case& c : cases) {
    const Drawn inOrder = DrawFrame(c.quads, true);
    const Drawn sorted = DrawFrame(c.quads, false);
    EXPECT_EQ(CountDifferences(sorted.pixels, inOrder.pixels), 0) << c.what;
    // The in-order count is printed with the failure, to show how far batching fell short.
    EXPECT_LE(sorted.calls, c.mostCalls) << c.what << " in order " << inOrder.calls;
    EXPECT_LT(sorted.calls, inOrder.calls) << c.what;
  }
}

// Each quad is 20 x 20 pixels, opaque, of one of two textures.
TEST_F(Sorting, OverlappingQuadsKeepTheirOrderAndOthersJoinEarlierBatches) {
  // A quad may join an earlier batch of its texture only if nothing drawn since overlaps it. In
  // case two, the second red at x 0 covers no blue, so it joins the first red: 2 calls. In case
  // four, the blue at 100 joins the blue at 0: 3 calls, not 4.
  gxtkSurface* red = SolidSurface(20, 20, 0xff0000);
  gxtkSurface* blue = SolidSurface(20, 20, 0x0000ff);
  struct Case {
    const char* what;
    std::vector<std::pair<gxtkSurface*, float>> quads;  // surface and x
    int64_t calls;
    uint32_t at10, at110;  // the pixels at (10, 10) and (110, 10)
  } cases[] = {
      {"red, blue on it, red on that", {{red, 0}, {blue, 0}, {red, 0}}, 3, 0xff0000, kBlack},
      {"red, blue apart, red on the first", {{red, 0}, {blue, 100}, {red, 0}}, 2, 0xff0000, 0x0000ff},
      {"blue on red in two places apart", {{red, 0}, {blue, 0}, {red, 100}, {blue, 100}}, 2, 0x0000ff, 0x0000ff},
      {"red, blue on it, red on that, blue apart", {{red, 0}, {blue, 0}, {red, 0}, {blue, 100}}, 3, 0xff0000, 0x0000ff},
  };
  for (const Case& c : cases) {
    device->Cls(0, 0, 0);
    device->SetMatrix(1, 0, 0, 1, 0, 0);
    const int64_t before = gxtkGraphics::drawCallCount;
    for (const auto& q : c.quads) device->DrawSurface(q.first, q.second, 0);
    // No Flush precedes this. Reading the pixels submits the pending batch, and the counts below
    // rely on that.
    Pixels p(device, 0, 0, 200, 20);
    EXPECT_EQ(gxtkGraphics::drawCallCount - before, c.calls) << c.what;
    EXPECT_EQ(p.Rgb(10, 10), c.at10) << c.what;
    EXPECT_EQ(p.Rgb(110, 10), c.at110) << c.what;
  }
}

// --- batching: a clear, the kinds of primitive and polygons --------------------------------------

TEST_F(Batching, ClsDiscardsThePendingBatch) {
  // Ten rectangles are pending when Cls runs.
  const int64_t before = gxtkGraphics::drawCallCount;
  for (int i = 0; i < 10; ++i) device->DrawRect(i * 10, 0, 5, 5);
  device->Cls(0, 0, 0);
  // The clear empties the batch. Even after the read-back submits anything pending, no draw call
  // is added and every pixel stays black.
  EXPECT_EQ(device->batchCount, 0);
  Pixels p(device, 0, 0, 100, 5);
  EXPECT_EQ(gxtkGraphics::drawCallCount, before);
  for (int x = 0; x < 100; ++x) EXPECT_EQ(p.Rgb(x, 2), kBlack) << x;
}

// batchType records the vertices per primitive: 1 for a point, 2 for a line, n for an n-vertex
// polygon. Oval segment counts follow the on-screen size, e.g. 28 at 30 x 30, 60 under a scale of
// 2 and 1024 at radii 600.
TEST_F(Batching, PrimitiveKindsBecomeBatchTypes) {
  struct Case {
    const char* what;
    std::function<void(gxtkGraphics*)> draw;
    int type, count;
  } cases[] = {
      {"oval 4x4", [](gxtkGraphics* d) { d->DrawOval(0, 0, 4, 4); }, 12, 12},
      {"oval 30x30", [](gxtkGraphics* d) { d->DrawOval(0, 0, 30, 30); }, 28, 28},
      {"oval of radii 600", [](gxtkGraphics* d) { d->DrawOval(0, 0, 1200, 1200); }, 1024, 1024},
      {"oval 30x30 under a scale of 2",
       [](gxtkGraphics* d) {
         d->SetMatrix(2, 0, 0, 2, 0, 0);
         d->DrawOval(0, 0, 30, 30);
       },
       60, 60},
      {"oval 30x30 under a rotation keeps its size",
       [](gxtkGraphics* d) {
         d->SetMatrix(0, 1, -1, 0, 0, 0);
         d->DrawOval(0, 0, 30, 30);
       },
       28, 28},
      {"polygon of one vertex",
       [](gxtkGraphics* d) {
         d->DrawPoly(Floats({3, 4}));
       },
       1, 1},
      {"polygon of two vertices",
       [](gxtkGraphics* d) {
         d->DrawPoly(Floats({3, 4, 5, 6}));
       },
       2, 2},
      {"polygon with an odd trailing element",
       [](gxtkGraphics* d) {
         // Seven floats hold three whole vertices. The trailing 7 is ignored, giving a triangle.
         d->DrawPoly(Floats({0, 0, 9, 0, 9, 9, 7}));
       },
       3, 3},
      {"polygon of 1025 vertices draws nothing", [](gxtkGraphics* d) { d->DrawPoly(Array<float>(2050)); }, -1, 0},
      {"empty polygon draws nothing", [](gxtkGraphics* d) { d->DrawPoly(Array<float>()); }, -1, 0},
  };
  for (const Case& c : cases) {
    device->Cls(0, 0, 0);
    device->SetMatrix(1, 0, 0, 1, 0, 0);
    // Cls has just emptied the batch. The -1 marks that no draw set a type, so the refused
    // polygons can be told apart.
    device->batchType = -1;
    c.draw(device);
    EXPECT_EQ(device->batchType, c.type) << c.what;
    EXPECT_EQ(device->batchCount, c.count) << c.what;
  }
}

// Under scale (2, 3) and offset (10, 20), the polygon vertex (1, 1) lands exactly on (12, 23). A
// point at the same place gets half a pixel more, (12.5, 23.5), to hit the pixel's centre.
TEST_F(Batching, PolygonVerticesAreTransformedWithoutPixelOffset) {
  device->SetMatrix(2, 0, 0, 3, 10, 20);
  device->DrawPoly(Floats({1, 1}));
  EXPECT_FLOAT_EQ(device->vertices[0].x, 12);
  EXPECT_FLOAT_EQ(device->vertices[0].y, 23);
  device->DrawPoint(1, 1);
  EXPECT_FLOAT_EQ(device->vertices[1].x, 12.5f);
  EXPECT_FLOAT_EQ(device->vertices[1].y, 23.5f);
}

// --- colour --------------------------------------------------------------------------------------

TEST_F(DeviceTest, ColourIsPackedPremultipliedWithRedInTheLowByte) {
  // Each channel is multiplied by alpha and truncated: 255 x 0.5 = 127.5 gives 127, and 128 x 0.5
  // gives 64. The bytes are compared in memory order, which is low byte first on a little-endian
  // host.
  struct Case {
    float r, g, b, a;
    uint8_t bytes[4];
  } cases[] = {
      {255, 128, 0, 0.5f, {127, 64, 0, 127}},
      {255, 255, 255, 1, {255, 255, 255, 255}},
      {10, 20, 30, 0, {0, 0, 0, 0}},
      {300, -5, 255, 2, {255, 0, 255, 255}},  // clamped to the channel ranges
  };
  for (const Case& c : cases) {
    device->SetColor(c.r, c.g, c.b);
    device->SetAlpha(c.a);
    const uint32_t packed = device->PackedColor();
    uint8_t bytes[4];
    std::memcpy(bytes, &packed, 4);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(bytes[i], c.bytes[i]) << c.r << "," << c.g << "," << c.b << " a " << c.a;
  }
}

// --- pixels --------------------------------------------------------------------------------------

TEST_F(DeviceTest, RectanglesLinesAndPointsLandOnTheirPixels) {
  // The rectangle covers x 10 to 39 and y 20 to 59, ending one pixel before 10 + 30 and 20 + 40.
  // The line lights x 100 to 149 on row 100 only, and the point lights one pixel.
  device->DrawRect(10, 20, 30, 40);
  device->DrawLine(100, 100, 150, 100);
  device->DrawPoint(200, 50);
  Pixels p(device, 0, 0, 256, 128);
  EXPECT_EQ(p.Rgb(10, 20), kWhite);
  EXPECT_EQ(p.Rgb(39, 59), kWhite);
  EXPECT_EQ(p.Rgb(9, 20), kBlack);
  EXPECT_EQ(p.Rgb(10, 19), kBlack);
  EXPECT_EQ(p.Rgb(40, 59), kBlack);
  EXPECT_EQ(p.Rgb(39, 60), kBlack);
  for (int x = 100; x < 150; ++x) EXPECT_EQ(p.Rgb(x, 100), kWhite) << x;
  EXPECT_EQ(p.Rgb(125, 99), kBlack);
  EXPECT_EQ(p.Rgb(125, 101), kBlack);
  EXPECT_EQ(p.Rgb(200, 50), kWhite);
  EXPECT_EQ(p.Rgb(201, 50), kBlack);
  EXPECT_EQ(p.Rgb(200, 51), kBlack);
  EXPECT_EQ(p.Rgb(199, 49), kBlack);
}

// Offset 3 and pitch 5 put row 0 at indices 3 and 4 and row 1 at 8 and 9. Index 5 lies between the
// rows. Each value is ARGB with alpha ff, and the red top row comes first.
TEST_F(DeviceTest, ReadPixelsGivesArgbRowsTopFirstAtOffsetAndPitch) {
  device->SetColor(255, 0, 0);
  device->DrawRect(0, 0, 2, 1);
  device->SetColor(0, 0, 255);
  device->DrawRect(0, 1, 2, 1);
  Array<int> pixels(3 + 2 * 5);
  device->ReadPixels(pixels, 0, 0, 2, 2, 3, 5);
  EXPECT_EQ(static_cast<uint32_t>(pixels[3]), 0xffff0000u);
  EXPECT_EQ(static_cast<uint32_t>(pixels[4]), 0xffff0000u);
  EXPECT_EQ(pixels[5], 0);  // outside the rows
  EXPECT_EQ(static_cast<uint32_t>(pixels[8]), 0xff0000ffu);
  EXPECT_EQ(static_cast<uint32_t>(pixels[9]), 0xff0000ffu);
}

// Each case needs more of the array than exists, so nothing may be written. For example, 4 x 4 at
// offset 1 and pitch 4 ends at index 16 of 16, and pitch -8 from offset 4 puts row 1 at index -4.
TEST_F(DeviceTest, ReadPixelsRefusesARectangleTheArrayCannotHold) {
  device->DrawRect(0, 0, 8, 8);
  struct Case {
    int length, w, h, offset, pitch;
  } cases[] = {
      {15, 4, 4, 0, 4},   // one short
      {16, 4, 4, 1, 4},   // offset pushes the last row out
      {16, 4, 4, -1, 4},  // negative offset
      {16, 4, 2, 0, 20},  // pitch skips past the end
      {16, 4, 2, 4, -8},  // rows going backwards past the start
  };
  for (const Case& c : cases) {
    Array<int> pixels(c.length);
    device->ReadPixels(pixels, 0, 0, c.w, c.h, c.offset, c.pitch);
    for (int i = 0; i < c.length; ++i) ASSERT_EQ(pixels[i], 0) << c.length << " " << c.offset << " " << c.pitch;
  }
}

// OpenGL counts y from the bottom. In a 480-pixel window, top 20 and height 50 give 480 - 20 - 50
// = 410.
TEST_F(DeviceTest, ScissorBoxIsFlippedToTheBottomLeftOrigin) {
  device->SetScissor(10, 20, 100, 50);
  GLint box[4];
  glGetIntegerv(GL_SCISSOR_BOX, box);
  EXPECT_TRUE(glIsEnabled(GL_SCISSOR_TEST));
  EXPECT_EQ(box[0], 10);
  EXPECT_EQ(box[1], 410);
  EXPECT_EQ(box[2], 100);
  EXPECT_EQ(box[3], 50);

  // The full-window rectangle is drawn under the old box. Changing the scissor flushes it first,
  // so it lands clipped to x 10 to 109 and y 20 to 69. A box covering the whole window turns the
  // scissor test off.
  device->DrawRect(0, 0, 640, 480);
  device->SetScissor(0, 0, device->Width(), device->Height());
  EXPECT_FALSE(glIsEnabled(GL_SCISSOR_TEST));
  Pixels p(device, 0, 0, 200, 100);
  EXPECT_EQ(p.Rgb(10, 20), kWhite);
  EXPECT_EQ(p.Rgb(109, 69), kWhite);
  EXPECT_EQ(p.Rgb(9, 20), kBlack);
  EXPECT_EQ(p.Rgb(10, 19), kBlack);
  EXPECT_EQ(p.Rgb(110, 69), kBlack);
  EXPECT_EQ(p.Rgb(109, 70), kBlack);
}

// Premultiplied source (127, 64, 0) over grey 100. Alpha blending adds 100 x (1 - 0.5) = 50 per
// channel. Additive adds the full 100.
TEST_F(DeviceTest, BlendModes) {
  struct Case {
    const char* what;
    int mode;
    uint32_t expected;
  } cases[] = {
      // grey 100 under, then (255, 128, 0) at alpha 0.5 on top
      {"alpha blending", 0, (127 + 50) << 16 | (64 + 50) << 8 | 50},
      {"additive", 1, (127 + 100) << 16 | (64 + 100) << 8 | 100},
      {"any other mode is alpha blending", 2, (127 + 50) << 16 | (64 + 50) << 8 | 50},
  };
  for (const Case& c : cases) {
    device->Cls(100, 100, 100);
    device->SetBlend(c.mode);
    device->SetColor(255, 128, 0);
    device->SetAlpha(0.5f);
    device->DrawRect(0, 0, 4, 4);
    Pixels p(device, 0, 0, 4, 4);
    const uint32_t got = p.Rgb(1, 1);
    // The blender may round the destination factor either way.
    for (int shift = 0; shift < 24; shift += 8) {
      EXPECT_NEAR(static_cast<int>((got >> shift) & 0xff), static_cast<int>((c.expected >> shift) & 0xff), 1)
          << c.what << " channel " << shift;
    }
  }
}

// Over black, the premultiplied colour shows as it is: 127, 64, 0.
TEST_F(DeviceTest, PremultipliedColourOverBlack) {
  device->SetColor(255, 128, 0);
  device->SetAlpha(0.5f);
  device->DrawRect(0, 0, 4, 4);
  Pixels p(device, 0, 0, 4, 4);
  EXPECT_EQ(p.Rgb(2, 2), 127u << 16 | 64u << 8);
}

// --- surfaces ------------------------------------------------------------------------------------

TEST(SurfaceData, PremultipliesGreyAlphaAndRgbaAndKeepsOtherDepths) {
  struct Case {
    int depth;
    std::vector<unsigned char> in, out;
    GLenum format;
  } cases[] = {
      {4, {200, 100, 50, 128, 9, 9, 9, 255}, {100, 50, 25, 128, 9, 9, 9, 255}, GL_RGBA},
      {2, {255, 0, 200, 128}, {0, 0, 100, 128}, GL_LUMINANCE_ALPHA},
      {3, {200, 100, 50, 1, 2, 3}, {200, 100, 50, 1, 2, 3}, GL_RGB},
      {1, {7, 200}, {7, 200}, GL_LUMINANCE},
  };
  for (const Case& c : cases) {
    gxtkSurface* s = MakeSurface(2, 1, c.depth, c.in);
    EXPECT_EQ(s->glFormat, c.format);
    EXPECT_EQ(std::vector<unsigned char>(s->pixels, s->pixels + c.out.size()), c.out) << "depth " << c.depth;
    EXPECT_EQ(s->contextSeq, -1);
  }
}

TEST_F(DeviceTest, SurfaceDrawsItsPremultipliedPixels) {
  // 2 x 1: opaque red, half-transparent white.
  gxtkSurface* s = MakeSurface(2, 1, 4, {255, 0, 0, 255, 255, 255, 255, 128});
  // The surface starts at x 30. The read starts at 29, so index 0 is the background and indices 1
  // and 2 are the two texels.
  device->DrawSurface(s, 30, 40);
  Pixels p(device, 29, 40, 4, 1);
  EXPECT_EQ(p.Rgb(0, 0), kBlack);
  EXPECT_EQ(p.Rgb(1, 0), 0xff0000u);
  // White at alpha 128 is stored as 128, 128, 128, 128 and adds 0x80 per channel over black.
  EXPECT_EQ(p.Rgb(2, 0), 0x808080u);
  EXPECT_EQ(p.Rgb(3, 0), kBlack);
}

TEST_F(DeviceTest, SourceRectanglesAndTexturedPolygonsPickTheirPixels) {
  // 4 x 1: red, green, blue, white.
  gxtkSurface* s = MakeSurface(4, 1, 4, {255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 255, 255, 255, 255});
  // Source rectangle (1, 0, 2, 1) takes texels 1 and 2, green and blue, drawn at x 10 and 11:
  // indices 1 and 2 of the read.
  device->DrawSurface2(s, 10, 10, 1, 0, 2, 1);
  // Texture coordinates in texels, shifted by the (3, 0) offset. The 1 x 1 square at (20, 10)
  // takes texel 3, white, at read index 11.
  device->DrawPoly2(Floats({20, 10, 0, 0, 21, 10, 1, 0, 21, 11, 1, 1, 20, 11, 0, 1}), s, 3, 0);
  Pixels p(device, 9, 10, 13, 1);
  EXPECT_EQ(p.Rgb(0, 0), kBlack);
  EXPECT_EQ(p.Rgb(1, 0), 0x00ff00u);
  EXPECT_EQ(p.Rgb(2, 0), 0x0000ffu);
  EXPECT_EQ(p.Rgb(3, 0), kBlack);
  EXPECT_EQ(p.Rgb(11, 0), kWhite);
}

// With non-power-of-two sizes refused, 100 x 60 goes up as 128 x 64. The coordinate scales stay
// 1/128 and 1/64, so only the image's own pixels are drawn and the padding at x ≥ 100 or y ≥ 60
// stays black.
TEST_F(DeviceTest, RefusedNonPowerOfTwoTextureFallsBackToPowerOfTwoWithScales) {
  gxtkRefuseNonPowerOfTwo = true;
  gxtkSurface* s = SolidSurface(100, 60, 0x00ff00);
  s->Bind();
  gxtkRefuseNonPowerOfTwo = false;
  EXPECT_FLOAT_EQ(s->uScale, 1.0f / 128);
  EXPECT_FLOAT_EQ(s->vScale, 1.0f / 64);
  GLint texWidth = 0, texHeight = 0;
  glGetTexLevelParameteriv(s->textureTarget, 0, GL_TEXTURE_WIDTH, &texWidth);
  glGetTexLevelParameteriv(s->textureTarget, 0, GL_TEXTURE_HEIGHT, &texHeight);
  EXPECT_EQ(texWidth, 128);
  EXPECT_EQ(texHeight, 64);

  device->DrawSurface(s, 0, 0);
  Pixels p(device, 0, 0, 110, 70);
  EXPECT_EQ(p.Rgb(0, 0), 0x00ff00u);
  EXPECT_EQ(p.Rgb(99, 59), 0x00ff00u);
  EXPECT_EQ(p.Rgb(100, 30), kBlack);
  EXPECT_EQ(p.Rgb(50, 60), kBlack);
}

// Accepted as it is, the texture's scales are simply 1 over the image size, and it is bound in the
// current context.
TEST_F(DeviceTest, AcceptedTextureHasTheImageSize) {
  gxtkSurface* s = SolidSurface(100, 60, 0x00ff00);
  s->Bind();
  EXPECT_FLOAT_EQ(s->uScale, 1.0f / 100);
  EXPECT_FLOAT_EQ(s->vScale, 1.0f / 60);
  EXPECT_EQ(s->contextSeq, glfwGraphicsSeq);
}

// A sequence of 0 stands for no context, so Bind makes no texture. The later draw, in the real
// context, builds it there.
TEST_F(DeviceTest, NoTextureIsMadeBeforeAnyContextExists) {
  gxtkSurface* s = SolidSurface(4, 4, 0xff0000);
  const int seq = glfwGraphicsSeq;
  glfwGraphicsSeq = 0;
  s->Bind();
  glfwGraphicsSeq = seq;
  EXPECT_EQ(s->contextSeq, -1);
  device->DrawSurface(s, 0, 0);
  Pixels p(device, 0, 0, 4, 4);
  EXPECT_EQ(s->contextSeq, seq);
  EXPECT_EQ(p.Rgb(3, 3), 0xff0000u);
}

TEST_F(DeviceTest, SetSubDataWritesPremultipliedPixelsIntoCopyAndTexture) {
  // A surface made by the device gets its texture at once but no pixel copy until pixels are
  // written.
  gxtkSurface* s = device->CreateSurface(4, 2);
  EXPECT_EQ(s->contextSeq, glfwGraphicsSeq);
  EXPECT_EQ(s->pixels, nullptr);
  const int argb[] = {static_cast<int>(0xff00ff00u), static_cast<int>(0x80ff0000u), 0, 0,
                      static_cast<int>(0xff0000ffu), static_cast<int>(0xffffffffu)};
  Array<int> src(6);
  for (int i = 0; i < 6; ++i) src[i] = argb[i];
  // A 2 x 2 rectangle at (1, 0) from a source with a pitch of 4.
  device->WritePixels2(s, src, 1, 0, 2, 2, 0, 4);
  ASSERT_NE(s->pixels, nullptr);
  const unsigned char expectRow0[] = {0, 255, 0, 255, 128, 0, 0, 128};
  EXPECT_EQ(0, std::memcmp(s->pixels + 4, expectRow0, 8));
  device->DrawSurface(s, 0, 0);
  Pixels p(device, 0, 0, 4, 2);
  EXPECT_EQ(p.Rgb(1, 0), 0x00ff00u);
  EXPECT_EQ(p.Rgb(2, 0), 0x800000u);
  EXPECT_EQ(p.Rgb(1, 1), 0x0000ffu);
  EXPECT_EQ(p.Rgb(2, 1), kWhite);

  // Whole rows go up in one upload.
  Array<int> full(8);
  for (int i = 0; i < 8; ++i) full[i] = static_cast<int>(0xffff0000u);
  device->WritePixels2(s, full, 0, 0, 4, 2, 0, 4);
  device->DrawSurface(s, 0, 0);
  Pixels q(device, 0, 0, 4, 2);
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 4; ++x) EXPECT_EQ(q.Rgb(x, y), 0xff0000u);
}

// A 3-byte surface takes no ARGB writes. Rectangles reaching outside the 2 x 1 surface, or of
// width 0, leave every byte as it was. -1 is 0xffffffff, so any write would show.
TEST_F(DeviceTest, SetSubDataLeavesOtherSurfacesAndOutsideRectanglesAlone) {
  gxtkSurface* rgb = MakeSurface(2, 1, 3, {1, 2, 3, 4, 5, 6});
  Array<int> src(4);
  for (int i = 0; i < 4; ++i) src[i] = -1;
  device->WritePixels2(rgb, src, 0, 0, 2, 1, 0, 2);
  rgb->SetSubData(0, 0, 2, 1, reinterpret_cast<const uint32_t*>(&src[0]), 2);
  const unsigned char unchanged[] = {1, 2, 3, 4, 5, 6};
  EXPECT_EQ(0, std::memcmp(rgb->pixels, unchanged, 6));

  gxtkSurface* rgba = MakeSurface(2, 1, 4, {1, 2, 3, 255, 4, 5, 6, 255});
  const struct { int x, y, w, h; } outside[] = {{1, 0, 2, 1}, {0, 1, 1, 1}, {-1, 0, 1, 1}, {0, 0, 0, 1}};
  for (const auto& r : outside) rgba->SetSubData(r.x, r.y, r.w, r.h, reinterpret_cast<const uint32_t*>(&src[0]), 2);
  const unsigned char kept[] = {1, 2, 3, 255, 4, 5, 6, 255};
  EXPECT_EQ(0, std::memcmp(rgba->pixels, kept, 8));
}

// Discard deletes the texture name and the pixel copy, and resets contextSeq to the no-texture
// value.
TEST_F(DeviceTest, DiscardDropsTextureAndPixels) {
  gxtkSurface* s = SolidSurface(4, 4, 0xff0000);
  s->Bind();
  const GLuint name = s->textureName;
  EXPECT_TRUE(glIsTexture(name));
  s->Discard();
  EXPECT_FALSE(glIsTexture(name));
  EXPECT_EQ(s->contextSeq, -1);
  EXPECT_EQ(s->pixels, nullptr);
}

// --- a new window --------------------------------------------------------------------------------

// Runs last in this program's order of suites: it replaces the window.
TEST(WindowRecreation, SurfacesRebuildTheirTexturesInTheNewContext) {
  // A window from earlier tests is kept if present, so the surface is first bound in that context.
  gltest::InitRuntime();
  if (!glfwGetCurrentContext()) gltest::OpenWindow();
  gxtkSurface* s = SolidSurface(3, 3, 0x0000ff);
  auto* first = new gxtkGraphics;
  first->BeginRender();
  first->DrawSurface(s, 0, 0);
  first->EndRender();
  const int firstSeq = glfwGraphicsSeq;
  EXPECT_EQ(s->contextSeq, firstSeq);

  // Opening a window raises glfwGraphicsSeq. The surface's stale contextSeq makes the next draw
  // rebuild its texture from the kept pixels in the new context.
  gltest::OpenWindow();
  EXPECT_EQ(glfwGraphicsSeq, firstSeq + 1);
  auto* device = new gxtkGraphics;
  device->BeginRender();
  device->SetColor(255, 255, 255);
  device->SetAlpha(1);
  device->Cls(0, 0, 0);
  device->DrawSurface(s, 5, 5);
  Pixels p(device, 5, 5, 3, 3);
  device->EndRender();
  EXPECT_EQ(s->contextSeq, firstSeq + 1);
  EXPECT_EQ(p.Rgb(0, 0), 0x0000ffu);
  EXPECT_EQ(p.Rgb(2, 2), 0x0000ffu);
}

}  // namespace

namespace {

// Waits until the window's drawable has the given size.
bool WaitForSize(GLFWwindow* window, int w, int h) {
  // The window system may apply a resize later than asked. This polls up to 100 times with 20 ms
  // waits, and returns false if the size never arrives.
  for (int i = 0; i < 100; ++i) {
    glfwPollEvents();
    int fw = 0, fh = 0;
    glfwGetFramebufferSize(window, &fw, &fh);
    if (fw == w && fh == h) return true;
    glfwWaitEventsTimeout(0.02);
  }
  return false;
}

// After a resize, BeginRender reads the new drawable size. The projection maps x by 2/320 and y by
// -2/240, keeping the origin at the top left, so a 10 x 10 rectangle at (310, 230) fills the
// bottom-right corner.
TEST(WindowRecreation, ANewDrawableSizeGetsItsOwnProjection) {
  gltest::InitRuntime();
  GLFWwindow* window = glfwGetCurrentContext() ? glfwGetCurrentContext() : gltest::OpenWindow();
  auto* device = new gxtkGraphics;
  device->BeginRender();
  device->EndRender();
  glfwSetWindowSize(window, 320, 240);
  ASSERT_TRUE(WaitForSize(window, 320, 240));

  device->BeginRender();
  EXPECT_EQ(device->Width(), 320);
  EXPECT_EQ(device->Height(), 240);
  GLfloat projection[16];
  glGetFloatv(GL_PROJECTION_MATRIX, projection);
  EXPECT_FLOAT_EQ(projection[0], 2.0f / 320);
  EXPECT_FLOAT_EQ(projection[5], -2.0f / 240);
  device->SetColor(255, 255, 255);
  device->SetAlpha(1);
  device->Cls(0, 0, 0);
  device->DrawRect(310, 230, 10, 10);
  Pixels p(device, 300, 220, 20, 20);
  device->EndRender();
  EXPECT_EQ(p.Rgb(15, 15), kWhite);
  EXPECT_EQ(p.Rgb(5, 5), kBlack);

  // Restores the fixture's size for the tests that follow. The result is not checked, since this
  // test is already decided.
  glfwSetWindowSize(window, gltest::kWidth, gltest::kHeight);
  WaitForSize(window, gltest::kWidth, gltest::kHeight);
}

}  // namespace
