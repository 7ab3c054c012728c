// The drawing module against a recording device: images and frames, flags,
// the matrix and its stack, what is sent to the device and when.

// Index of this file:
// - images
// - matrix
// - state

#include <gtest/gtest.h>

#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "graphics/graphics.h"
#include "runtime/array.h"
#include "runtime/containers.h"
#include "runtime/gc.h"
#include "tests/support/start_runtime.h"

namespace {

// The device size the application layer would pass to each frame.
constexpr int DEVICE_WIDTH = 640;
// BeginRender's scissor covers the whole device, so the check of {0, 0, 640, 480} in
// BeginRenderResetsTheStateAndSendsIt depends on these two values.
constexpr int DEVICE_HEIGHT = 480;

// A device that records what the module sends it instead of calling OpenGL.
class RecordingDevice : public gxtkGraphics {
 public:
  // Each SetScissor call appends {x, y, w, h}, so back() is the latest rectangle sent.
  std::vector<std::vector<int>> scissors;
  // Each load appends its path in call order, so the size of this list counts how often the module
  // went to the device for a file.
  std::vector<std::string> loads;
  // Counts every matrix send; tests zero it after BeginRender so that the frame start's own send
  // is not counted.
  int matrixSends = 0;
  int blendSends = 0;
  int nextSurfaceWidth = 0, nextSurfaceHeight = 0;  // 0: the next load fails

  // The surface size comes from the two next-size fields, which stay set after a load, so later
  // loads get the same size until a test changes them.
  gxtkSurface* LoadSurface(String path) override {
    loads.push_back(path.ToCString());
    if (nextSurfaceWidth == 0) return nullptr;
    // The surface is made with new and handed to the caller; this device keeps no pointer to it.
    auto* s = new gxtkSurface;
    s->width = nextSurfaceWidth;
    s->height = nextSurfaceHeight;
    // The scales turn pixel positions into texture coordinates: on a 64 x 32 surface, x = 16 gives
    // u = 16 / 64 = 0.25 and y = 16 gives v = 16 / 32 = 0.5.
    s->uScale = 1.0f / static_cast<float>(nextSurfaceWidth);
    s->vScale = 1.0f / static_cast<float>(nextSurfaceHeight);
    return s;
  }
  // The call is counted and then passed on to the base class, so its fields (tx, ix) still hold
  // the last matrix sent, which MatrixIsSentOnceBeforeTheNextDrawAfterAChange reads.
  int SetMatrix(float a, float b, float c, float d, float e, float f) override {
    ++matrixSends;
    return gxtkGraphics::SetMatrix(a, b, c, d, e, f);
  }
  // Only recorded, never passed on, so the base class keeps no scissor state.
  int SetScissor(int x, int y, int w, int h) override {
    scissors.push_back({x, y, w, h});
    return 0;
  }
  // Counted only; the mode itself is ignored.
  int SetBlend(int mode) override {
    ++blendSends;
    return 0;
  }
};

// Runtime errors end the process; their message goes to standard output, so
// the child sends that to standard error for the death test to see, and reads
// no debugger commands.
void PrepareForRuntimeError() {
  // Standard output now points at standard error, which the death test's matcher reads. If
  // /dev/null cannot be reopened, standard input is closed instead, so a read gets end of file
  // either way.
  dup2(2, 1);
  if (!std::freopen("/dev/null", "r", stdin)) std::fclose(stdin);
}

// The statement runs in the death-test child after the redirect. The child must exit with code
// 255, and its standard error must match the prefix followed by the message. The message is joined
// to the prefix by literal concatenation, so it must be a string literal, and the result is read
// as a regular expression.
#define EXPECT_RUNTIME_ERROR(statement, message) \
  EXPECT_EXIT(                                   \
      {                                          \
        PrepareForRuntimeError();                \
        statement;                               \
      },                                         \
      ::testing::ExitedWithCode(255), "Velk Runtime Error : " message)

class Module : public ::testing::Test {
 protected:
  // The runtime starts once for the whole suite; SetUp gives each test its own device and context.
  static void SetUpTestSuite() { StartRuntime(zoInit_graphics); }

  void SetUp() override {
    // A new device for each test keeps counters, scissors and loads from carrying over between
    // tests.
    device = new RecordingDevice;
    zo_graphics_SetGraphicsDevice(device);
    // A fresh context for each test means no matrix, stack, flags or font from an earlier test is
    // seen.
    gc_assign(zo_graphics_context, (new c_GraphicsContext)->m_new());
  }

  // The surface size is set before the load because LoadSurface reads it; w = 0 makes the load
  // fail, and this returns nullptr.
  c_Image* Load2(int w, int h, int frameW, int frameH, int count, int flags = 0) {
    device->nextSurfaceWidth = w;
    device->nextSurfaceHeight = h;
    return zo_graphics_LoadImage2(String("img.png"), frameW, frameH, count, flags);
  }
  // Here the frame size comes from splitting the surface by count, not from the caller.
  c_Image* Load(int w, int h, int count, int flags = 0) {
    device->nextSurfaceWidth = w;
    device->nextSurfaceHeight = h;
    return zo_graphics_LoadImage(String("img.png"), count, flags);
  }

  // The top-left pixel of each frame, in frame order.
  std::vector<std::pair<int, int>> Frames(c_Image* image) {
    std::vector<std::pair<int, int>> out;
    for (c_Frame* f : image->m_frames) out.emplace_back(f->m_x, f->m_y);
    return out;
  }

  // The six values come back as {a, b, c, d, tx, ty}: Translate(3, 4) from the identity gives {1,
  // 0, 0, 1, 3, 4}.
  std::vector<float> Matrix() {
    Array<float> m = zo_graphics_GetMatrix();
    return std::vector<float>(m.begin(), m.end());
  }

  // The corners of the one quad in the device's batch, in order, which is
  // then dropped: this device has no OpenGL context to submit it to.
  struct Corner {
    float x, y, u, v;
  };
  // Exactly four vertices means one quad. They come in the order top-left, top-right,
  // bottom-right, bottom-left. Setting the count to zero empties the batch, so the next draw
  // starts again at vertex 0.
  std::vector<Corner> TakeQuad() {
    EXPECT_EQ(device->batchCount, 4);
    std::vector<Corner> corners;
    for (int i = 0; i < 4; ++i) {
      const BatchVertex& v = device->vertices[i];
      corners.push_back({v.x, v.y, v.u, v.v});
    }
    device->batchCount = 0;
    return corners;
  }

  RecordingDevice* device = nullptr;
};

// --- images --------------------------------------------------------------------------------------

TEST_F(Module, LoadImage2CutsFramesRowByRow) {
  // A 64 x 32 surface holds four 16 x 16 frames in a row and two rows, so eight frames fill it
  // exactly.
  c_Image* image = Load2(64, 32, 16, 16, 8);
  ASSERT_NE(image, nullptr);
  EXPECT_EQ(device->loads.back(), "velk://data/img.png");
  const std::vector<std::pair<int, int>> expected = {{0, 0},  {16, 0},  {32, 0},  {48, 0},
                                                     {0, 16}, {16, 16}, {32, 16}, {48, 16}};
  EXPECT_EQ(Frames(image), expected);
  EXPECT_EQ(image->m_width, 16);
  EXPECT_EQ(image->m_height, 16);
  EXPECT_EQ(image->m_flags, 0);
  EXPECT_EQ(image->m_source, nullptr);
}

TEST_F(Module, FramesThatDoNotFitAreRuntimeErrors) {
  // A ninth frame would start a third row at y = 32, past the height of 32. A frame 65 wide
  // exceeds 64, and one 33 tall exceeds 32.
  EXPECT_RUNTIME_ERROR(Load2(64, 32, 16, 16, 9), "Image frame outside surface");
  EXPECT_RUNTIME_ERROR(Load2(64, 32, 65, 16, 1), "Image frame outside surface");
  EXPECT_RUNTIME_ERROR(Load2(64, 32, 16, 33, 1), "Image frame outside surface");
}

TEST_F(Module, ImageWithoutFramesAndMissingFiles) {
  // LoadImage2 accepts a count of 0 and gives an image with no frames, unlike LoadImage below.
  c_Image* empty = Load2(64, 32, 16, 16, 0);
  ASSERT_NE(empty, nullptr);
  EXPECT_EQ(empty->m_frames.Length(), 0);
  // A failed surface load gives nullptr from both loaders, not a runtime error.
  EXPECT_EQ(Load2(0, 0, 16, 16, 1), nullptr);
  EXPECT_EQ(Load(0, 0, 1), nullptr);
}

TEST_F(Module, LoadImageLaysFramesSideBySideWithPadding) {
  // 960 / 96 = 10 pixels a cell. XPadding trims one pixel on each side, so frames are 8 wide and
  // frame i starts at x = 10i + 1.
  c_Image* font = Load(960, 16, 96, c_Image::m_XPadding);
  ASSERT_NE(font, nullptr);
  ASSERT_EQ(font->m_frames.Length(), 96);
  EXPECT_EQ(font->m_width, 8);
  EXPECT_EQ(font->m_height, 16);
  for (int i = 0; i < 96; ++i) {
    EXPECT_EQ(font->m_frames[i]->m_x, 1 + 10 * i);
    EXPECT_EQ(font->m_frames[i]->m_y, 0);
  }
  EXPECT_EQ(font->m_flags, c_Image::m_XPadding);

  // With both paddings, each 10 x 10 cell becomes an 8 x 8 frame starting one pixel in: (1, 1) and
  // (11, 1).
  c_Image* both = Load2(20, 20, 10, 10, 2, c_Image::m_XPadding | c_Image::m_YPadding);
  EXPECT_EQ(Frames(both), (std::vector<std::pair<int, int>>{{1, 1}, {11, 1}}));
  EXPECT_EQ(both->m_width, 8);
  EXPECT_EQ(both->m_height, 8);
}

TEST_F(Module, FullFrameImagesDrawTheWholeSurface) {
  struct Case {
    const char* what;
    int flags;
    bool full;
    float u0, u1;  // texture coordinates across the drawn quad
  } cases[] = {
      {"one frame, no flags", 0, true, 0, 1},
      {"one frame, padded", c_Image::m_XPadding, false, 1.0f / 32, 31.0f / 32},
      {"one frame, mid handle", c_Image::m_MidHandle, true, 0, 1},
  };
  zo_graphics_BeginRender(DEVICE_WIDTH, DEVICE_HEIGHT);
  for (const Case& c : cases) {
    c_Image* image = Load(32, 24, 1, c.flags);
    EXPECT_EQ((image->m_flags & c_Image::m_FullFrame) != 0, c.full) << c.what;
    zo_graphics_DrawImage(image, 100, 50, 0);
    const std::vector<Corner> q = TakeQuad();
    EXPECT_FLOAT_EQ(q[0].u, c.u0) << c.what;
    EXPECT_FLOAT_EQ(q[2].u, c.u1) << c.what;
    EXPECT_FLOAT_EQ(q[0].v, 0) << c.what;
    EXPECT_FLOAT_EQ(q[2].v, 1) << c.what;
  }
  // Two frames on one surface never cover all of it, so the flag stays clear.
  EXPECT_FALSE(Load(64, 24, 2)->m_flags & c_Image::m_FullFrame);
  zo_graphics_EndRender();
}

TEST_F(Module, MidHandleCentresTheHandleAfterPaddingAndClearsItsBit) {
  // The handle is the middle of a 32 x 32 frame, (16, 16), and the MidHandle bit is cleared once
  // applied.
  c_Image* image = Load2(64, 32, 32, 32, 2, c_Image::m_MidHandle);
  EXPECT_FLOAT_EQ(image->m_handleX, 16);
  EXPECT_FLOAT_EQ(image->m_handleY, 16);
  EXPECT_EQ(image->m_flags & c_Image::m_MidHandle, 0);

  // Padding narrows the frame to 30 before centring, so the handle x is 15; the unpadded height
  // keeps y at 16.
  c_Image* padded = Load2(64, 32, 32, 32, 2, c_Image::m_MidHandle | c_Image::m_XPadding);
  EXPECT_FLOAT_EQ(padded->m_handleX, 15);
  EXPECT_FLOAT_EQ(padded->m_handleY, 16);
  EXPECT_EQ(padded->m_flags, c_Image::m_XPadding);

  padded->p_SetHandle(3, 4);
  EXPECT_FLOAT_EQ(padded->m_handleX, 3);
  EXPECT_FLOAT_EQ(padded->m_handleY, 4);
}

TEST_F(Module, ImageMisuseIsARuntimeError) {
  c_Image* image = Load2(64, 32, 16, 16, 2);
  // Calling Init again on a loaded image is refused.
  EXPECT_RUNTIME_ERROR(image->p_Init(image->m_surface, 1, 0), "Image already initialized");
  EXPECT_RUNTIME_ERROR(Load(64, 32, 0), "Image frame count must be at least 1");
  zo_graphics_BeginRender(DEVICE_WIDTH, DEVICE_HEIGHT);
  // Frame 2 is one past the last of two frames; -1 is below the first.
  EXPECT_RUNTIME_ERROR(zo_graphics_DrawImage(image, 0, 0, 2), "Image frame out of range");
  EXPECT_RUNTIME_ERROR(zo_graphics_DrawImage2(image, 0, 0, 0, 1, 1, -1), "Image frame out of range");
  zo_graphics_EndRender();
}

TEST_F(Module, DrawImageMovesByTheHandleAndPicksTheFrame) {
  c_Image* image = Load2(64, 32, 16, 16, 8);
  image->p_SetHandle(4, 6);
  zo_graphics_BeginRender(DEVICE_WIDTH, DEVICE_HEIGHT);
  // The handle (4, 6) moves the quad: 100 - 4 = 96 and 50 - 6 = 44 for the top-left, plus 16 for
  // the far corner.
  zo_graphics_DrawImage(image, 100, 50, 5);
  const std::vector<Corner> q = TakeQuad();
  zo_graphics_EndRender();
  // Frame 5 is the second of the second row: pixels (16, 16) to (32, 32).
  const Corner expected[4] = {{96, 44, 0.25f, 0.5f}, {112, 44, 0.5f, 0.5f}, {112, 60, 0.5f, 1}, {96, 60, 0.25f, 1}};
  for (int i = 0; i < 4; ++i) {
    EXPECT_FLOAT_EQ(q[i].x, expected[i].x) << i;
    EXPECT_FLOAT_EQ(q[i].y, expected[i].y) << i;
    EXPECT_FLOAT_EQ(q[i].u, expected[i].u) << i;
    EXPECT_FLOAT_EQ(q[i].v, expected[i].v) << i;
  }
}

TEST_F(Module, DrawImage2TurnsAndScalesAboutTheHandle) {
  c_Image* image = Load2(64, 32, 16, 16, 8, c_Image::m_MidHandle);
  zo_graphics_BeginRender(DEVICE_WIDTH, DEVICE_HEIGHT);
  // The draw is composed onto the current matrix, so the handle lands 1000 to the right of (100,
  // 50).
  zo_graphics_Translate(1000, 0);
  // Arguments after the position: rotation 90, x scale 2, y scale 3, frame 1.
  zo_graphics_DrawImage2(image, 100, 50, 90, 2, 3, 1);
  const std::vector<float> after = Matrix();
  const std::vector<Corner> q = TakeQuad();
  zo_graphics_EndRender();
  // The handle, the middle of the frame, lands on (1100, 50); the frame's x
  // axis points up the screen (90 degrees counter-clockwise) at twice its
  // length, its y axis to the right at three times.
  EXPECT_NEAR((q[0].x + q[2].x) / 2, 1100, 1e-3);
  EXPECT_NEAR((q[0].y + q[2].y) / 2, 50, 1e-3);
  EXPECT_NEAR(q[1].x - q[0].x, 0, 1e-4);
  // The frame's top edge, 16 pixels times 2, runs 32 up the screen; its left edge, 16 times 3,
  // runs 48 to the right.
  EXPECT_NEAR(q[1].y - q[0].y, -32, 1e-4);
  EXPECT_NEAR(q[3].x - q[0].x, 48, 1e-4);
  EXPECT_NEAR(q[3].y - q[0].y, 0, 1e-4);
  // Frame 1: pixels (16, 0) to (32, 16).
  EXPECT_FLOAT_EQ(q[0].u, 0.25f);
  EXPECT_FLOAT_EQ(q[2].u, 0.5f);
  EXPECT_FLOAT_EQ(q[0].v, 0);
  EXPECT_FLOAT_EQ(q[2].v, 0.5f);
  // DrawImage2 leaves the matrix and the stack as it found them.
  EXPECT_EQ(after, (std::vector<float>{1, 0, 0, 1, 1000, 0}));
  EXPECT_EQ(zo_graphics_context->m_stackTop, 0);
}

// --- matrix --------------------------------------------------------------------------------------

TEST_F(Module, TransformsComposeInsideOut) {
  struct Case {
    const char* what;
    void (*apply)();
    std::vector<float> matrix;
    int transformed;
  } cases[] = {
      {"translate", [] { zo_graphics_Translate(3, 4); }, {1, 0, 0, 1, 3, 4}, 1},
      {"scale then translate: the translation is scaled",
       [] {
         // The translation goes through the scale: (1, 1) becomes (2, 3).
         zo_graphics_Scale(2, 3);
         zo_graphics_Translate(1, 1);
       },
       {2, 0, 0, 3, 2, 3},
       1},
      {"translate then scale",
       [] {
         // The scale is applied inside the translation, which stays (1, 1).
         zo_graphics_Translate(1, 1);
         zo_graphics_Scale(2, 3);
       },
       {2, 0, 0, 3, 1, 1},
       1},
      {"back to the identity",
       [] {
         zo_graphics_Scale(2, 2);
         // 2 × 0.5 is exactly 1 in float, so the matrix is exactly the identity again and
         // transformed drops to 0, yet it is still marked dirty.
         zo_graphics_Scale(0.5f, 0.5f);
       },
       {1, 0, 0, 1, 0, 0},
       0},
      {"set", [] { zo_graphics_SetMatrix(1, 2, 3, 4, 5, 6); }, {1, 2, 3, 4, 5, 6}, 1},
  };
  for (const Case& c : cases) {
    // Every case starts from the identity. This SetMatrix already marks the matrix dirty, so dirty
    // is 1 in every case.
    zo_graphics_SetMatrix(1, 0, 0, 1, 0, 0);
    c.apply();
    EXPECT_EQ(Matrix(), c.matrix) << c.what;
    EXPECT_EQ(zo_graphics_context->m_transformed, c.transformed) << c.what;
    EXPECT_EQ(zo_graphics_context->m_matrixDirty, 1) << c.what;
  }
}

TEST_F(Module, Rotate90TurnsCounterClockwiseOnTheScreen) {
  zo_graphics_Rotate(90);
  const std::vector<float> m = Matrix();
  EXPECT_NEAR(m[0], 0, 1e-6);
  EXPECT_FLOAT_EQ(m[1], -1);
  EXPECT_FLOAT_EQ(m[2], 1);
  EXPECT_NEAR(m[3], 0, 1e-6);
  // (10, 0) goes to about (0, -10): up the screen.
  EXPECT_NEAR(m[0] * 10 + m[4], 0, 1e-5);
  EXPECT_NEAR(m[1] * 10 + m[5], -10, 1e-5);
}

// The rotation's own cosine and sine are the C library's, worked out in
// double precision and rounded to single, to the last bit.
TEST_F(Module, RotationGivesTheLibrarysCosineAndSine) {
  std::vector<float> angles;
  // Every sixteenth of a degree from -1440 to 1440: 46081 angles.
  for (int i = -1440 * 16; i <= 1440 * 16; ++i) angles.push_back(static_cast<float>(i) / 16);
  uint32_t r = 12345;
  for (int i = 0; i < 100000; ++i) {
    r = r * 1664525u + 1013904223u;
    // r >> 8 keeps 24 bits, so dividing by 16777216 gives [0, 1). Shifted by 0.5 and scaled, the
    // angles span about -60000 to 60000 degrees.
    angles.push_back((static_cast<float>(r >> 8) / 16777216.0f - 0.5f) * 120000.0f);  // beyond the fast range too
  }
  Array<float> m(6);
  int wrong = 0;
  for (float angle : angles) {
    zo_graphics_SetMatrix(1, 0, 0, 1, 0, 0);
    zo_graphics_Rotate(angle);
    zo_graphics_GetMatrix2(m);
    const double theta = static_cast<double>(angle * D2R);
    const float c = angle == 0 ? 1.0f : static_cast<float>(std::cos(theta));
    const float s = angle == 0 ? 0.0f : static_cast<float>(std::sin(theta));
    // The comparison is exact. Only the first four mismatches are reported; the total is checked
    // after the loop.
    if (m[0] != c || m[2] != s || m[1] != -s || m[3] != c) {
      if (++wrong < 5) ADD_FAILURE() << "angle " << angle;
    }
  }
  EXPECT_EQ(wrong, 0);
}

TEST_F(Module, MatrixArraysAndStack) {
  Array<float> in(6);
  for (int i = 0; i < 6; ++i) in[i] = static_cast<float>(i + 1);
  zo_graphics_SetMatrix2(in);
  // Seven elements: GetMatrix2 fills only the first six, and the seventh stays 0.
  Array<float> out(7);
  zo_graphics_GetMatrix2(out);
  for (int i = 0; i < 6; ++i) EXPECT_EQ(out[i], i + 1);
  EXPECT_EQ(out[6], 0);

  zo_graphics_SetMatrix(1, 0, 0, 1, 0, 0);
  // Forty pushes of six floats each put the stack top at 240, with storage grown to 384 floats.
  for (int i = 0; i < 40; ++i) {
    zo_graphics_PushMatrix();
    zo_graphics_Translate(1, 0);
  }
  EXPECT_EQ(zo_graphics_context->m_matrixStack.Length(), 384);
  EXPECT_EQ(zo_graphics_context->m_stackTop, 240);
  for (int i = 39; i >= 0; --i) {
    zo_graphics_PopMatrix();
    // Popping restores the matrix saved before the i-th translate, whose x translation is i.
    EXPECT_EQ(Matrix(), (std::vector<float>{1, 0, 0, 1, static_cast<float>(i), 0}));
  }
  EXPECT_EQ(zo_graphics_context->m_transformed, 0);
  EXPECT_RUNTIME_ERROR(zo_graphics_PopMatrix(), "Matrix stack is empty");
  EXPECT_RUNTIME_ERROR(zo_graphics_SetMatrix2(Array<float>(5)), "Matrix array needs 6 elements");
  EXPECT_RUNTIME_ERROR(zo_graphics_Transform2(Array<float>(5)), "Matrix array needs 6 elements");
}

TEST_F(Module, MatrixIsSentOnceBeforeTheNextDrawAfterAChange) {
  zo_graphics_BeginRender(DEVICE_WIDTH, DEVICE_HEIGHT);
  device->matrixSends = 0;
  // Batches are dropped by hand between kinds: this device has no OpenGL context to submit to.
  zo_graphics_DrawRect(0, 0, 1, 1);
  zo_graphics_DrawRect(0, 0, 1, 1);
  EXPECT_EQ(device->matrixSends, 1);  // the identity of the frame start
  device->batchCount = 0;
  // Changes alone send nothing; the send waits for the next draw.
  zo_graphics_Translate(5, 5);
  zo_graphics_Scale(2, 2);
  EXPECT_EQ(device->matrixSends, 1);
  zo_graphics_DrawLine(0, 0, 1, 1);
  device->batchCount = 0;
  // The line sends the changed matrix once; the oval follows no change and sends nothing.
  zo_graphics_DrawOval(0, 0, 1, 1);
  device->batchCount = 0;
  EXPECT_EQ(device->matrixSends, 2);
  EXPECT_FLOAT_EQ(device->tx, 5);
  EXPECT_FLOAT_EQ(device->ix, 2);
  zo_graphics_EndRender();
}

// --- state ---------------------------------------------------------------------------------------

TEST_F(Module, BeginRenderResetsTheStateAndSendsIt) {
  c_Image* font = Load(960, 16, 96, c_Image::m_XPadding);
  zo_graphics_SetFont(font, 40);
  zo_graphics_PushMatrix();
  zo_graphics_Translate(3, 3);
  // BeginRender empties the stack, resets the matrix, colour, alpha and blend, and sets the
  // scissor to the device size; the font and first character set before it survive.
  zo_graphics_BeginRender(DEVICE_WIDTH, DEVICE_HEIGHT);
  c_GraphicsContext* c = zo_graphics_context;
  EXPECT_EQ(zo_graphics_renderDevice, device);
  EXPECT_EQ(c->m_stackTop, 0);
  EXPECT_EQ(Matrix(), (std::vector<float>{1, 0, 0, 1, 0, 0}));
  EXPECT_EQ(c->m_matrixDirty, 1);
  EXPECT_EQ(device->colorR, 255);
  EXPECT_EQ(device->alpha, 1);
  EXPECT_EQ(device->PackedColor(), 0xffffffffu);
  EXPECT_EQ(device->blendSends, 1);
  EXPECT_EQ(device->scissors.back(), (std::vector<int>{0, 0, 640, 480}));
  EXPECT_EQ(c->m_font, font);
  EXPECT_EQ(c->m_firstChar, 40);
  zo_graphics_EndRender();
  // EndRender clears the render device, which is what makes later draws outside a frame do
  // nothing.
  EXPECT_EQ(zo_graphics_renderDevice, nullptr);
}

TEST_F(Module, ScissorIsTruncatedToWholePixels) {
  zo_graphics_BeginRender(DEVICE_WIDTH, DEVICE_HEIGHT);
  // The device gets truncated values (0.9 becomes 0, 100.7 becomes 100); the context keeps the
  // unrounded width.
  zo_graphics_SetScissor(0.9f, 0.9f, 100.7f, 50.2f);
  EXPECT_EQ(device->scissors.back(), (std::vector<int>{0, 0, 100, 50}));
  EXPECT_FLOAT_EQ(zo_graphics_context->m_scissorW, 100.7f);
  zo_graphics_EndRender();
}

TEST_F(Module, OutsideAFrameDrawsAndStateSendsAreIgnored) {
  c_Image* image = Load2(64, 32, 16, 16, 8);
  // With no render device, nothing reaches the device, but the context still records the colour.
  zo_graphics_SetColor(1, 2, 3);
  zo_graphics_DrawImage(image, 0, 0, 0);
  zo_graphics_DrawImage2(image, 0, 0, 0, 1, 1, 0);
  zo_graphics_DrawRect(0, 0, 1, 1);
  EXPECT_EQ(device->batchCount, 0);
  EXPECT_EQ(device->colorR, 0);
  EXPECT_EQ(zo_graphics_context->m_red, 1);  // the context still takes it
}

TEST_F(Module, SetFontWithoutImageUsesTheDefaultFont) {
  // A 960 x 16 surface gives the default font 96 frames of 8 pixels after padding.
  device->nextSurfaceWidth = 960;
  device->nextSurfaceHeight = 16;
  // The first character becomes 32, not the 65 passed, when the default font is used.
  zo_graphics_SetFont(nullptr, 65);
  c_GraphicsContext* c = zo_graphics_context;
  ASSERT_NE(c->m_font, nullptr);
  EXPECT_EQ(c->m_font, c->m_defaultFont);
  EXPECT_EQ(c->m_firstChar, 32);
  EXPECT_EQ(device->loads, (std::vector<std::string>{"velk://data/pavo_font.png"}));
  EXPECT_EQ(c->m_font->m_frames.Length(), 96);
  EXPECT_EQ(c->m_font->m_width, 8);

  zo_graphics_SetFont(nullptr, 0);
  EXPECT_EQ(device->loads.size(), 1u);  // loaded once
}

TEST_F(Module, SetFontWithoutImageWhenTheDefaultFontIsMissing) {
  device->nextSurfaceWidth = 0;
  zo_graphics_SetFont(Load2(64, 32, 16, 16, 1), 50);
  device->nextSurfaceWidth = 0;
  // The default font load fails, so the font earlier set from Load2 is replaced by nullptr.
  zo_graphics_SetFont(nullptr, 65);
  EXPECT_EQ(zo_graphics_context->m_font, nullptr);
  EXPECT_EQ(zo_graphics_context->m_firstChar, 32);
}

}  // namespace
