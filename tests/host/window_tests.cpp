// The desktop host with a real GLFW window on an X display: the window it
// opens, real X key and mouse events reaching the input device, the close
// request, focus and window replacement.
#include <gtest/gtest.h>

#include <X11/Xlib.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <thread>

#include "tests/host/host_fixture.h"
#include "tests/host/x_close.h"

using hosttest::RecordingDelegate;

// GLFW's native access (its header also wants the Xrandr headers, which the
// build does not need otherwise).
extern "C" Window glfwGetX11Window(GLFWwindow* window);

namespace {

// Records every call and passes input on to an input device, as the
// application's delegate does.
class InputDelegate : public RecordingDelegate {
 public:
  c_InputDevice* m_input = nullptr;

  void KeyEvent(int event, int data) override {
    RecordingDelegate::KeyEvent(event, data);
    m_input->p_KeyEvent(event, data);
  }
  void MouseEvent(int event, int data, float x, float y) override {
    RecordingDelegate::MouseEvent(event, data, x, y);
    m_input->p_MouseEvent(event, data, x, y);
  }
  void mark() override {
    RecordingDelegate::mark();
    gc_mark_q(m_input);
  }
};

std::string Output(const std::string& command) {
  std::string out;
  if (FILE* pipe = popen(command.c_str(), "r")) {
    char buffer[256];
    while (std::fgets(buffer, sizeof buffer, pipe)) out += buffer;
    pclose(pipe);
  }
  return out;
}

void Shell(const std::string& command) { ASSERT_EQ(std::system(command.c_str()), 0) << command; }

class WindowTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    glfwSetErrorCallback([](int error, const char* text) { std::fprintf(stderr, "GLFW %d: %s\n", error, text); });
    if (!glfwInit()) {
      std::fprintf(stderr, "these tests need an X display\n");
      std::abort();
    }
  }

  void SetUp() override {
    hosttest::InitRuntime();
    host = new hosttest::TestHost;
    delegate = new InputDelegate;
    gc_assign(delegate->m_input, (new c_InputDevice)->m_new());
    host->SetDelegate(delegate);
    host->StartGame();
    delegate->log.clear();
  }
  void TearDown() override {
    delete host;
    glfwPollEvents();
  }

  void Open() {
    host->SetDeviceWindow(FIRST_WINDOW_WIDTH, FIRST_WINDOW_HEIGHT, FIRST_WINDOW_FLAGS);
    glfwPollEvents();
  }
  std::string Wid() { return std::to_string(glfwGetX11Window(host->Window())); }

  // Pumps window events until the condition holds (or five seconds pass).
  bool PumpUntil(const std::function<bool()>& condition) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (std::chrono::steady_clock::now() < end) {
      glfwPollEvents();
      if (condition()) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return false;
  }
  bool Logged(const std::string& entry) {
    return std::find(delegate->log.begin(), delegate->log.end(), entry) != delegate->log.end();
  }
  bool PumpUntilLogged(const std::string& entry) {
    return PumpUntil([&] { return Logged(entry); });
  }

  hosttest::TestHost* host = nullptr;
  InputDelegate* delegate = nullptr;
};

TEST_F(WindowTest, TheFirstWindowIsTitledSizedCentredAndResizable) {
  const int seq = glfwGraphicsSeq;
  Open();
  GLFWwindow* window = host->Window();
  ASSERT_NE(window, nullptr);
  EXPECT_EQ(glfwGraphicsSeq, seq + 1);
  EXPECT_EQ(glfwGetCurrentContext(), window);

  const std::string found = Output("timeout 10 xdotool search --sync --name '^Lantern Lou in the Shifting Crypt$'");
  EXPECT_NE(found.find(Wid()), std::string::npos) << found;

  int w = 0, h = 0, x = 0, y = 0;
  glfwGetWindowSize(window, &w, &h);
  glfwGetWindowPos(window, &x, &y);
  const GLFWvidmode* desktop = glfwGetVideoMode(glfwGetPrimaryMonitor());
  EXPECT_EQ(w, 640);
  EXPECT_EQ(h, 480);
  EXPECT_EQ(x, (desktop->width - 640) / 2);
  EXPECT_EQ(y, (desktop->height - 480) / 2);
  EXPECT_TRUE(glfwGetWindowAttrib(window, GLFW_RESIZABLE));
  EXPECT_TRUE(glfwGetWindowAttrib(window, GLFW_DECORATED));
  EXPECT_TRUE(glfwGetWindowAttrib(window, GLFW_VISIBLE));
  EXPECT_EQ(host->GetDeviceWidth(), 640);
  EXPECT_EQ(host->GetDeviceHeight(), 480);
}

TEST_F(WindowTest, RealKeysReachTheInputDevice) {
  Open();
  Shell("xdotool key --window " + Wid() + " Left");
  ASSERT_TRUE(PumpUntilLogged("key 2 37"));
  EXPECT_TRUE(Logged("key 1 37"));
  EXPECT_TRUE(Logged("key 3 65573"));

  Shell("xdotool type --window " + Wid() + " a");
  ASSERT_TRUE(PumpUntilLogged("key 3 97"));
  EXPECT_TRUE(Logged("key 1 65"));

  c_InputDevice* input = delegate->m_input;
  input->p_EndUpdate();
  Shell("xdotool keydown --window " + Wid() + " space");
  ASSERT_TRUE(PumpUntil([&] { return input->p_KeyDown(KEY_SPACE); }));
  EXPECT_EQ(input->p_KeyHit(KEY_SPACE), 1);
  Shell("xdotool keyup --window " + Wid() + " space");
  ASSERT_TRUE(PumpUntil([&] { return !input->p_KeyDown(KEY_SPACE); }));
  EXPECT_EQ(input->p_KeyHit(KEY_SPACE), 1);  // still this update's hit
}

TEST_F(WindowTest, ALeftClickIsTheLeftButtonAndTouchPointZero) {
  Open();
  // The pointer really moves; the click goes to this window whatever lies on top.
  Shell("xdotool mousemove --window " + Wid() + " 100 50 click --window " + Wid() + " 1");
  ASSERT_TRUE(PumpUntilLogged("mouse 5 0 100 50"));
  EXPECT_TRUE(Logged("mouse 4 0 100 50"));
  c_InputDevice* input = delegate->m_input;
  EXPECT_EQ(input->p_KeyHit(KEY_LMB), 1);
  EXPECT_EQ(input->p_KeyHit(KEY_TOUCH0), 1);
  EXPECT_FLOAT_EQ(input->p_TouchX(0), 100);
  EXPECT_FLOAT_EQ(input->p_MouseY(), 50);
}

TEST_F(WindowTest, ReplacingTheWindowReleasesHeldKeys) {
  Open();
  Shell("xdotool keydown --window " + Wid() + " a");
  ASSERT_TRUE(PumpUntil([&] { return delegate->m_input->p_KeyDown(KEY_A); }));
  const int seq = glfwGraphicsSeq;
  delegate->log.clear();
  host->SetDeviceWindow(640, 480, FIRST_WINDOW_FLAGS);
  EXPECT_EQ(delegate->log, std::vector<std::string>{"key 2 65"});
  EXPECT_FALSE(delegate->m_input->p_KeyDown(KEY_A));
  EXPECT_EQ(glfwGraphicsSeq, seq + 1);
  EXPECT_FALSE(host->_focus);  // a new window starts without having had the focus
}

// A key held through a window change auto-repeats on the new window; those
// repeats are not new presses (holding F11 once must not toggle fullscreen
// again), not even the ones still queued when the key comes up. Once the key
// is up, the next press counts. The keys are XTEST keys, as from a keyboard:
// the server's key state follows them and they auto-repeat.
TEST_F(WindowTest, AKeyHeldThroughAWindowChangeIsNotPressedAgainByItsRepeats) {
  Open();
  Shell("xdotool keydown F11");
  ASSERT_TRUE(PumpUntil([&] { return delegate->m_input->p_KeyDown(KEY_F1 + 10); }));
  host->SetDeviceWindow(640, 480, FIRST_WINDOW_FLAGS);
  delegate->log.clear();
  const auto pumpFor = [&](int ms) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (std::chrono::steady_clock::now() < end) {
      host->UpdateEvents();
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
  };
  pumpFor(1000);  // past the repeat delay
  ASSERT_EQ(glfwGetKey(host->Window(), GLFW_KEY_F11), GLFW_PRESS) << "no repeat reached the new window";
  std::this_thread::sleep_for(std::chrono::milliseconds(300));  // repeats queue up unread ...
  Shell("xdotool keyup F11");                                   // ... as the key comes up
  pumpFor(100);
  EXPECT_FALSE(Logged("key 1 122")) << "a repeat reached the game as a press";
  Shell("xdotool keydown F11");
  EXPECT_TRUE(PumpUntil([&] {
    host->UpdateEvents();
    return Logged("key 1 122");
  }));
  Shell("xdotool keyup F11");
}

TEST_F(WindowTest, TheCloseButtonSendsTheCloseKeyAndNeverEndsTheLoop) {
  Open();
  ASSERT_TRUE(SendCloseRequest(glfwGetX11Window(host->Window())));
  ASSERT_TRUE(PumpUntilLogged("key 2 432"));
  std::vector<std::string> keys;  // the pointer may also report where it is
  for (const std::string& entry : delegate->log) {
    if (entry.rfind("key", 0) == 0) keys.push_back(entry);
  }
  const std::vector<std::string> expected = {"key 1 432", "key 2 432"};
  EXPECT_EQ(keys, expected);
  EXPECT_FALSE(glfwWindowShouldClose(host->Window()));
}

TEST_F(WindowTest, LosingTheFocusSuspendsAndRegainingItResumes) {
  Open();
  ASSERT_TRUE(PumpUntil([&] { return glfwGetWindowAttrib(host->Window(), GLFW_FOCUSED) != 0; }));
  host->UpdateEvents();
  ASSERT_TRUE(host->_focus);

  glfwDefaultWindowHints();
  GLFWwindow* other = glfwCreateWindow(64, 64, "other", nullptr, nullptr);
  ASSERT_NE(other, nullptr);
  glfwFocusWindow(other);
  ASSERT_TRUE(PumpUntil([&] {
    host->UpdateEvents();
    return host->Suspended();
  }));
  EXPECT_EQ(delegate->suspends, 1);

  glfwFocusWindow(host->Window());
  // A suspended host blocks until an event arrives; the focus change is one.
  for (int i = 0; i < 50 && host->Suspended(); ++i) {
    glfwPostEmptyEvent();
    host->UpdateEvents();
  }
  EXPECT_FALSE(host->Suspended());
  EXPECT_EQ(delegate->resumes, 1);
  glfwDestroyWindow(other);
}

TEST_F(WindowTest, FullscreenUsesTheMonitorAndWindowedComesBack) {
  Open();
  const GLFWvidmode* desktop = glfwGetVideoMode(glfwGetPrimaryMonitor());
  host->SetDeviceWindow(desktop->width, desktop->height, WINDOW_FULLSCREEN);
  EXPECT_NE(glfwGetWindowMonitor(host->Window()), nullptr);
  EXPECT_EQ(host->GetDeviceWidth(), desktop->width);
  host->SetDeviceWindow(640, 480, FIRST_WINDOW_FLAGS);
  EXPECT_EQ(glfwGetWindowMonitor(host->Window()), nullptr);
}

class NoMonitors : public ZoHostPlatform {
 public:
  GLFWmonitor** Monitors(int* count) override {
    *count = 0;
    return nullptr;
  }
};

TEST_F(WindowTest, FullscreenWithoutAMonitorIsRefusedAndTheWindowStays) {
  Open();
  NoMonitors noMonitors;
  host->SetPlatform(&noMonitors);
  GLFWwindow* before = host->Window();
  const int seq = glfwGraphicsSeq;
  host->SetDeviceWindow(1280, 720, WINDOW_FULLSCREEN);
  EXPECT_EQ(host->Window(), before);
  EXPECT_EQ(glfwGraphicsSeq, seq);
  EXPECT_EQ(host->GetDeviceWidth(), 640);
  EXPECT_EQ(glfwGetWindowMonitor(host->Window()), nullptr);
  host->SetPlatform(nullptr);
}

TEST_F(WindowTest, AWindowResizedTooWideIsBroughtBackToFourToOne) {
  Open();
  glfwSetWindowSize(host->Window(), 1200, 150);
  ASSERT_TRUE(PumpUntil([&] { return host->GetDeviceWidth() == 600; }));
  EXPECT_EQ(host->GetDeviceHeight(), 150);
  int w = 0, h = 0;
  glfwGetWindowSize(host->Window(), &w, &h);
  EXPECT_EQ(w, 600);
  EXPECT_EQ(h, 150);
}

}  // namespace
