// The replay of a published drawing list into a real window (640 x 480, so
// 0.8 device pixels per virtual unit), read back pixel by pixel: scale,
// overscan, skew, blending, the clear colour, the shapes and images loaded
// into slots.
#include <GLFW/glfw3.h>
#include <sys/stat.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "graphics/device.h"
#include "graphics/graphics.h"
#include "graphics/surface.h"
#include "tests/kesh/core_fixture.h"
#include "tests/support/test_window.h"
#include "tests/support/window_hash.h"

#define STB_IMAGE_WRITE_STATIC
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb_image_write.h>

namespace keshtest {
namespace {

constexpr int W = 640;
constexpr int H = 480;
constexpr uint32_t BLACK = 0x000000;
constexpr uint32_t RED = 0xff0000;
constexpr uint32_t GREEN = 0x00ff00;
constexpr uint32_t BLUE = 0x0000ff;
constexpr uint32_t YELLOW = 0xffff00;

class RenderTest : public CoreTest {
 protected:
  static GLFWwindow* window;
  static gxtkGraphics* device;
  static std::string dir;

  static void SetUpTestSuite() {
    CoreTest::SetUpTestSuite();
    ASSERT_TRUE(glfwInit()) << "these tests need an X display (xvfb-run)";
    window = OpenTestWindow(W, H, "kesh render test");
    ASSERT_NE(window, nullptr);
    ++glfwGraphicsSeq;  // a new context, as the host counts its windows
    glfwMakeContextCurrent(window);
    zoInit_graphics();
    device = new gxtkGraphics;
    zo_graphics_SetGraphicsDevice(device);
    char pattern[] = "/tmp/kesh-render-XXXXXX";
    dir = mkdtemp(pattern);
    mkdir((dir + "/523").c_str(), 0755);
    WriteTwoFrames(dir + "/523/pair.png");
  }

  static void TearDownTestSuite() { std::filesystem::remove_all(dir); }

  // 32 x 16: frame 0 red, frame 1 green.
  static void WriteTwoFrames(const std::string& path) {
    unsigned char pixels[16 * 32 * 4];
    for (int y = 0; y < 16; ++y) {
      for (int x = 0; x < 32; ++x) {
        unsigned char* p = pixels + 4 * (y * 32 + x);
        p[0] = x < 16 ? 255 : 0;
        p[1] = x < 16 ? 0 : 255;
        p[2] = 0;
        p[3] = 255;
      }
    }
    ASSERT_NE(stbi_write_png(path.c_str(), 32, 16, 4, pixels, 32 * 4), 0);
  }

  void SetUp() override {
    CoreTest::SetUp();
    zo_graphics_SetGraphicsDevice(device);
    host->width = W;
    host->height = H;
    host->dataDir = dir;
    zo_app_ValidateDeviceWindow(false);
    zo_kesh_KESH_GameNum = 523;
    zo_kesh_SetCLSCol(0, 0, 0, 1);
    for (int c = DS_CLS_RED; c < DS_CLS_RED + 3; ++c) zo_kesh_KESH_DrawStyle[c] = 0;
    Begin();
  }

  // A new update: an empty list in the reset drawing state.
  static void Begin() {
    zo_kesh_Sprtup = 0;
    zo_kesh_ResetDraw();
  }

  static void Red() { zo_kesh_SetCol(255, 0, 0, 1); }

  // Publishes what was recorded (padded with invisible records past the
  // publishing threshold) and renders it.
  static void PublishAndRender() {
    zo_kesh_ResetDraw();
    while (zo_kesh_Sprtup <= KESH_PUBLISH_MIN) zo_kesh_Rect(0, 0, 0, 0, 0, 0);
    zo_kesh_Buffer();
    device->BeginRender();
    zo_graphics_BeginRender(zo_app_DeviceWidth(), zo_app_DeviceHeight());
    zo_kesh_RenderWorld();
    zo_graphics_EndRender();
    device->EndRender();
  }

  // The replay must keep every pixel as it is, not only those a test looks at.
  static uint64_t WindowHash() { return ::WindowHash(device, W, H); }

  static uint32_t Pixel(int x, int y) {
    Array<int> p(1);
    device->ReadPixels(p, x, y, 1, 1, 0, 1);
    return static_cast<uint32_t>(p[0]) & 0xffffff;
  }
};

GLFWwindow* RenderTest::window = nullptr;
gxtkGraphics* RenderTest::device = nullptr;
std::string RenderTest::dir;

TEST_F(RenderTest, VirtualUnitsAreScaledToTheWindow) {
  Red();
  zo_kesh_Rect(100, 100, 50, 50, 0, 0);  // device 80..120
  zo_kesh_DrawImg(7, 300, 300, 0);       // an empty slot draws nothing
  PublishAndRender();
  EXPECT_FLOAT_EQ(zo_kesh_KESH_Scale, 0.8f);
  EXPECT_EQ(Pixel(81, 81), RED);
  EXPECT_EQ(Pixel(118, 118), RED);
  EXPECT_EQ(Pixel(78, 100), BLACK);
  EXPECT_EQ(Pixel(100, 122), BLACK);
  EXPECT_EQ(WindowHash(), 17351528338761544165u);
}

TEST_F(RenderTest, ClearColourAndPause) {
  zo_kesh_KESH_DrawStyle[DS_CLS_RED + 2] = 255;
  PublishAndRender();
  EXPECT_EQ(Pixel(5, 5), BLUE);
  EXPECT_EQ(Pixel(W - 1, H - 1), BLUE);
  zo_kesh_KESH_Paused = 1;
  PublishAndRender();
  EXPECT_EQ(Pixel(5, 5), BLACK);
  EXPECT_EQ(WindowHash(), 5465252321054384933u);
}

TEST_F(RenderTest, OverscanShrinksAndShiftsThePicture) {
  zo_kesh_KESH_Set[SET_OVERSCAN] = 5;
  Red();
  zo_kesh_Rect(100, 100, 50, 50, 0, 0);
  PublishAndRender();
  // F = 0.8 x 91/101; the rectangle starts at F x (100 + 50), F x (100 + 37.5).
  const float f = 0.8f * 91 / 101;
  EXPECT_NEAR(f * 150, 108.1f, 0.1f);
  EXPECT_EQ(Pixel(110, 101), RED);
  EXPECT_EQ(Pixel(106, 101), BLACK);
  EXPECT_EQ(Pixel(110, 97), BLACK);
  EXPECT_EQ(Pixel(142, 133), RED);
  EXPECT_EQ(Pixel(146, 133), BLACK);
  EXPECT_EQ(Pixel(142, 137), BLACK);
  EXPECT_EQ(WindowHash(), 7794996083639877461u);
}

TEST_F(RenderTest, SkewLastsUntilTheDrawingStateIsReset) {
  zo_kesh_KESH_Set[SET_OVERSCAN] = 5;  // the skew matrix drops the overscan
  zo_kesh_SetSkew(0.3f, 0);
  Red();
  zo_kesh_Rect(100, 100, 50, 50, 0, 0);
  zo_kesh_ResetDraw();
  Red();
  zo_kesh_Rect(300, 100, 50, 50, 0, 0);
  PublishAndRender();
  // Skewed: x' = 0.8 x + 0.3 y, y' = 0.8 y.
  EXPECT_EQ(Pixel(112, 82), RED);
  EXPECT_EQ(Pixel(112, 118), BLACK);
  EXPECT_EQ(Pixel(160, 118), RED);
  EXPECT_EQ(Pixel(160, 82), BLACK);
  // After the reset: the plain scale, without overscan.
  EXPECT_EQ(Pixel(242, 82), RED);
  EXPECT_EQ(Pixel(238, 82), BLACK);
  EXPECT_EQ(WindowHash(), 1065965380973752805u);
}

TEST_F(RenderTest, BlendRecordsSwitchToAdditiveAndBack) {
  Red();
  zo_kesh_Rect(100, 100, 100, 50, 0, 0);
  zo_kesh_Blend(3);
  zo_kesh_SetCol(0, 255, 0, 1);
  zo_kesh_Rect(100, 100, 50, 50, 0, 0);
  zo_kesh_Blend(1);
  zo_kesh_SetCol(0, 0, 255, 1);
  zo_kesh_Rect(150, 100, 50, 50, 0, 0);
  PublishAndRender();
  EXPECT_EQ(Pixel(90, 90), YELLOW);
  EXPECT_EQ(Pixel(150, 90), BLUE);
  EXPECT_EQ(WindowHash(), 9050707301134217445u);
}

TEST_F(RenderTest, ShapesAndAlpha) {
  Red();
  zo_kesh_Triangle(100, 300, 200, 300, 100, 400);
  zo_kesh_Line(300, 300, 400, 300);
  zo_kesh_Record(KESH_CMD_OVAL, 0, 500, 300, 50, 50);
  zo_kesh_SetCol(0, 255, 0, 0.5f);
  zo_kesh_Rect(600, 300, 50, 50, 0, 0);
  PublishAndRender();
  EXPECT_EQ(Pixel(90, 250), RED);
  EXPECT_EQ(Pixel(150, 310), BLACK);
  EXPECT_TRUE(Pixel(300, 240) == RED || Pixel(300, 239) == RED);
  EXPECT_EQ(Pixel(300, 243), BLACK);
  EXPECT_EQ(Pixel(420, 260), RED);
  EXPECT_EQ(Pixel(402, 242), BLACK);
  const uint32_t half = Pixel(500, 260);
  EXPECT_NEAR(static_cast<int>((half >> 8) & 0xff), 128, 2);
  EXPECT_EQ(WindowHash(), 1839805444292531029u);
}

TEST_F(RenderTest, ImagesLoadIntoSlotsAndDrawScaledAboutTheirMiddle) {
  zo_kesh_LoadImg(5, String("pair"), 16, 16, 2);
  ASSERT_NE(zo_kesh_KESH_Img[5], nullptr);
  EXPECT_EQ(zo_kesh_KESH_ImgD[5], 2);
  EXPECT_EQ(zo_kesh_KESH_ImgW[5], 16);
  zo_kesh_LoadImg(6, String("missing"), 16, 16, 2);
  EXPECT_EQ(zo_kesh_KESH_Img[6], nullptr);
  EXPECT_EQ(zo_kesh_KESH_ImgD[6], 2);

  zo_kesh_SetSize(2, 2);
  zo_kesh_DrawImg(5, 200, 200, 3);  // frame 3 of 2: frame 1, green, 32 x 32 units
  zo_kesh_SetSize(1, 1);
  zo_kesh_DrawImg(5, 400, 200, 0);
  zo_kesh_DrawImg(6, 500, 200, 0);
  PublishAndRender();
  EXPECT_EQ(Pixel(160, 160), GREEN);
  EXPECT_EQ(Pixel(148, 148), GREEN);
  EXPECT_EQ(Pixel(146, 160), BLACK);
  EXPECT_EQ(Pixel(174, 160), BLACK);
  EXPECT_EQ(Pixel(320, 160), RED);
  EXPECT_EQ(Pixel(328, 160), BLACK);
  EXPECT_EQ(WindowHash(), 3641886720166002193u);
}

}  // namespace
}  // namespace keshtest
