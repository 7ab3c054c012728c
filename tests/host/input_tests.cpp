// Input translation (keys, characters, pads) and the input device, without a
// window: the callbacks are called as GLFW would call them.

// Index of this file:
// - Translation tables
// - Callbacks
// - Pads
// - The input device

#include <gtest/gtest.h>

#include "tests/host/host_fixture.h"

using hosttest::RecordingDelegate;
using hosttest::ScriptedPlatform;

namespace {

using Log = std::vector<std::string>;
constexpr int DOWN = c_ZoGameEvent::KeyDown;
constexpr int UP = c_ZoGameEvent::KeyUp;
constexpr int CHAR = c_ZoGameEvent::KeyChar;

// --- Translation tables --------------------------------------------------------------------------

TEST(KeyTranslation, GlfwKeysMapToProgramCodes) {
  const struct {
    int glfw, code;
  } cases[] = {
      {GLFW_KEY_SPACE, 32},
      {GLFW_KEY_APOSTROPHE, 222},
      {GLFW_KEY_COMMA, 188},
      {GLFW_KEY_MINUS, 189},
      {GLFW_KEY_PERIOD, 190},
      {GLFW_KEY_SLASH, 191},
      {GLFW_KEY_0, 48},
      {GLFW_KEY_9, 57},
      {GLFW_KEY_SEMICOLON, 186},
      {GLFW_KEY_EQUAL, 187},
      {GLFW_KEY_A, 65},
      {GLFW_KEY_Z, 90},
      {GLFW_KEY_LEFT_BRACKET, 219},
      {GLFW_KEY_BACKSLASH, 220},
      {GLFW_KEY_RIGHT_BRACKET, 221},
      {GLFW_KEY_GRAVE_ACCENT, 192},
      {GLFW_KEY_ESCAPE, 27},
      {GLFW_KEY_ENTER, 13},
      {GLFW_KEY_TAB, 9},
      {GLFW_KEY_BACKSPACE, 8},
      {GLFW_KEY_INSERT, 45},
      {GLFW_KEY_DELETE, 46},
      {GLFW_KEY_RIGHT, 39},
      {GLFW_KEY_LEFT, 37},
      {GLFW_KEY_DOWN, 40},
      {GLFW_KEY_UP, 38},
      {GLFW_KEY_PAGE_UP, 33},
      {GLFW_KEY_PAGE_DOWN, 34},
      {GLFW_KEY_HOME, 36},
      {GLFW_KEY_END, 35},
      {GLFW_KEY_F1, 112},
      {GLFW_KEY_F4, 115},
      {GLFW_KEY_F11, 122},
      {GLFW_KEY_F12, 123},
      {GLFW_KEY_KP_0, 96},
      {GLFW_KEY_KP_9, 105},
      {GLFW_KEY_KP_DECIMAL, 110},
      {GLFW_KEY_KP_DIVIDE, 111},
      {GLFW_KEY_KP_MULTIPLY, 106},
      {GLFW_KEY_KP_SUBTRACT, 109},
      {GLFW_KEY_KP_ADD, 107},
      {GLFW_KEY_LEFT_SHIFT, 16},
      {GLFW_KEY_RIGHT_SHIFT, 16},
      {GLFW_KEY_LEFT_CONTROL, 17},
      {GLFW_KEY_RIGHT_CONTROL, 17},
      // Ignored keys.
      {GLFW_KEY_LEFT_ALT, 0},
      {GLFW_KEY_RIGHT_ALT, 0},
      {GLFW_KEY_LEFT_SUPER, 0},
      {GLFW_KEY_F13, 0},
      {GLFW_KEY_KP_ENTER, 0},
      {GLFW_KEY_KP_EQUAL, 0},
      {GLFW_KEY_MENU, 0},
      {GLFW_KEY_CAPS_LOCK, 0},
      {GLFW_KEY_WORLD_1, 0},
      {GLFW_KEY_UNKNOWN, 0},
      {31, 0},
      {GLFW_KEY_LAST + 1, 0},
  };
  // Left and right Shift share 16 and both Controls share 17, while the ignored keys, 31 and codes
  // past GLFW_KEY_LAST must give 0.
  for (const auto& c : cases) EXPECT_EQ(ZoGlfwGame::TransKey(c.glfw), c.code) << "GLFW key " << c.glfw;
}

TEST(KeyTranslation, ControlCharactersOfKeys) {
  const struct {
    int key, chr;
  } cases[] = {
      {KEY_BACKSPACE, 8},
      {KEY_TAB, 9},
      {KEY_ENTER, 13},
      {KEY_ESCAPE, 27},
      {KEY_DELETE, 127},
      {KEY_PAGEUP, 65569},
      {KEY_PAGEDOWN, 65570},
      {KEY_END, 65571},
      {KEY_HOME, 65572},
      {KEY_LEFT, 65573},
      {KEY_UP, 65574},
      {KEY_RIGHT, 65575},
      {KEY_DOWN, 65576},
      {KEY_INSERT, 65581},
      {KEY_A, 0},
      {KEY_SPACE, 0},
      {KEY_F1, 0},
      {KEY_SHIFT, 0},
      {0, 0},
  };
  // Editing and navigation keys must give a character code, and every other listed key, code 0
  // included, must give 0.
  for (const auto& c : cases) EXPECT_EQ(ZoGlfwGame::KeyToChar(c.key), c.chr) << "key " << c.key;
}

// --- Callbacks -----------------------------------------------------------------------------------

class CallbackTest : public ::testing::Test {
 protected:
  // The scripted platform is installed before the game starts, and start-up's log entries are
  // cleared so each test sees only the calls it causes.
  void SetUp() override {
    hosttest::InitRuntime();
    host = new ZoVelkGame;
    host->SetPlatform(&platform);
    delegate = new RecordingDelegate;
    host->SetDelegate(delegate);
    host->StartGame();
    delegate->log.clear();
  }
  void TearDown() override { delete host; }

  // Hands back the calls logged so far and empties the log, so each case in a loop is checked
  // against its own events only.
  Log Take() {
    Log log = delegate->log;
    delegate->log.clear();
    return log;
  }

  ScriptedPlatform platform;
  ZoVelkGame* host = nullptr;
  RecordingDelegate* delegate = nullptr;
};

// In the expected logs 1 is key-down, 2 key-up and 3 a character; a press or repeat sends the key
// plus, for editing keys, its control character, a release only the key, and ignored keys or
// undefined actions nothing.
TEST_F(CallbackTest, KeysBecomeKeyEventsAndControlCharacters) {
  const struct {
    int glfwKey, action;
    Log events;
  } cases[] = {
      {GLFW_KEY_BACKSPACE, GLFW_PRESS, {"key 1 8", "key 3 8"}},
      {GLFW_KEY_BACKSPACE, GLFW_REPEAT, {"key 1 8", "key 3 8"}},
      {GLFW_KEY_BACKSPACE, GLFW_RELEASE, {"key 2 8"}},
      {GLFW_KEY_DELETE, GLFW_PRESS, {"key 1 46", "key 3 127"}},
      {GLFW_KEY_LEFT, GLFW_PRESS, {"key 1 37", "key 3 65573"}},
      {GLFW_KEY_A, GLFW_PRESS, {"key 1 65"}},  // its character comes from the character callback
      {GLFW_KEY_RIGHT_SHIFT, GLFW_RELEASE, {"key 2 16"}},
      {GLFW_KEY_LEFT_ALT, GLFW_PRESS, {}},
      {GLFW_KEY_A, 3, {}},  // not an action GLFW defines
  };
  for (const auto& c : cases) {
    ZoGlfwGame::OnKey(nullptr, c.glfwKey, 0, c.action, 0);
    EXPECT_EQ(Take(), c.events) << "GLFW key " << c.glfwKey << " action " << c.action;
  }
  // Characters pass through as given, so 0x20AC is logged as 8364.
  ZoGlfwGame::OnChar(nullptr, 97);
  ZoGlfwGame::OnChar(nullptr, 0x20AC);
  EXPECT_EQ(Take(), (Log{"key 3 97", "key 3 8364"}));
}

TEST_F(CallbackTest, CursorMovesCarryMinusOne) {
  // The move event carries -1 as its data, and the recording delegate truncates the coordinates to
  // 12 and 30.
  ZoGlfwGame::OnCursorPos(nullptr, 12.7, 30.2);
  EXPECT_EQ(Take(), Log{"mouse 6 -1 12 30"});
}

// --- Pads ----------------------------------------------------------------------------------------

ScriptedPlatform::Pad LayoutAPad() {
  // Five axes and fourteen buttons, the shape that selects layout A; every button starts released.
  ScriptedPlatform::Pad pad;
  pad.axes = {0.1f, 0.2f, 0.3f, 0.4f, 0.5f};
  pad.buttons.assign(14, GLFW_RELEASE);
  return pad;
}

ScriptedPlatform::Pad LayoutBPad() {
  // Four axes and sixteen buttons, a shape that falls to layout B.
  ScriptedPlatform::Pad pad;
  pad.axes = {0.1f, 0.2f, 0.3f, 0.4f};
  pad.buttons.assign(16, GLFW_RELEASE);
  return pad;
}

struct PadArrays {
  Array<float> x{2}, y{2}, z{2};
  Array<bool> buttons{32};
};

TEST_F(CallbackTest, LayoutAForFiveAxesAndFourteenButtons) {
  platform.pads = {LayoutAPad()};
  platform.pads[0].buttons[10] = GLFW_PRESS;  // hat up
  platform.pads[0].buttons[13] = GLFW_PRESS;  // hat left
  platform.pads[0].buttons[2] = GLFW_PRESS;
  PadArrays a;
  // Set beforehand so the check below shows that polling rewrites every output, clearing this
  // stale one.
  a.buttons[20] = true;
  ASSERT_TRUE(host->PollJoystick(0, a.x, a.y, a.z, a.buttons));
  // Layout A: the first stick is axis 0 and negated axis 1, the second is axis 4 and negated axis
  // 3, and z[0] is axis 2 as it stands.
  EXPECT_FLOAT_EQ(a.x[0], 0.1f);
  EXPECT_FLOAT_EQ(a.y[0], -0.2f);
  EXPECT_FLOAT_EQ(a.z[0], 0.3f);
  EXPECT_FLOAT_EQ(a.x[1], 0.5f);
  EXPECT_FLOAT_EQ(a.y[1], -0.4f);
  EXPECT_FLOAT_EQ(a.z[1], -0.3f);  // the right trigger is the negated axis 2
  // Only GLFW button 2 and the two hat buttons may show: button 2 stays on output 2, hat left
  // lands on 8 and hat up on 9.
  for (int b = 0; b < 32; ++b) EXPECT_EQ(a.buttons[b], b == 2 || b == 8 || b == 9) << "button output " << b;
}

TEST_F(CallbackTest, LayoutBForOtherPads) {
  platform.pads = {LayoutBPad()};
  platform.pads[0].buttons[6] = GLFW_PRESS;   // left trigger as a button
  platform.pads[0].buttons[0] = GLFW_PRESS;   // -> output 2
  platform.pads[0].buttons[15] = GLFW_PRESS;  // hat left -> output 8
  PadArrays a;
  ASSERT_TRUE(host->PollJoystick(0, a.x, a.y, a.z, a.buttons));
  // Layout B keeps the first stick unnegated, takes axis 2 and negated axis 3 for the second, and
  // turns pressed button 6 into z[0] = 1.0 while z[1] stays 0.
  EXPECT_FLOAT_EQ(a.x[0], 0.1f);
  EXPECT_FLOAT_EQ(a.y[0], 0.2f);
  EXPECT_FLOAT_EQ(a.z[0], 1.0f);
  EXPECT_FLOAT_EQ(a.x[1], 0.3f);
  EXPECT_FLOAT_EQ(a.y[1], -0.4f);
  EXPECT_FLOAT_EQ(a.z[1], 0.0f);
  // The trigger button adds no button output, so only outputs 2 and 8 may be set.
  for (int b = 0; b < 32; ++b) EXPECT_EQ(a.buttons[b], b == 2 || b == 8) << "button output " << b;
}

TEST_F(CallbackTest, MissingAxesAndButtonsReadAsZero) {
  // One axis and two buttons, fewer than the layout reads: axes and buttons past the ends must
  // read as 0.
  ScriptedPlatform::Pad small;
  small.axes = {0.5f};
  small.buttons.assign(2, GLFW_PRESS);
  platform.pads = {small};
  PadArrays a;
  ASSERT_TRUE(host->PollJoystick(0, a.x, a.y, a.z, a.buttons));
  EXPECT_FLOAT_EQ(a.x[0], 0.5f);
  EXPECT_FLOAT_EQ(a.y[0], 0.0f);
  EXPECT_FLOAT_EQ(a.y[1], 0.0f);
  EXPECT_TRUE(a.buttons[0]);  // GLFW button 1
  EXPECT_TRUE(a.buttons[2]);  // GLFW button 0
  EXPECT_FALSE(a.buttons[1]);
}

TEST_F(CallbackTest, PadsAreCountedOnceAndAbsentPortsLeaveArraysAlone) {
  platform.pads = {ScriptedPlatform::Pad{}, LayoutAPad()};  // only GLFW joystick 1 is present
  // Joystick 0 has no buttons and so is absent, leaving a count of 1.
  EXPECT_EQ(host->CountJoysticks(false), 1);
  platform.pads.push_back(LayoutAPad());  // plugged in later
  // CountJoysticks(false) keeps the earlier count, so the pad plugged in later is not seen yet.
  EXPECT_EQ(host->CountJoysticks(false), 1);
  PadArrays a;
  a.x[0] = 9;
  a.buttons[0] = true;
  // Port 1 has no pad yet and -1 is out of range; a failed poll must leave the arrays as they
  // were, which the 9 and the set button confirm.
  EXPECT_FALSE(host->PollJoystick(1, a.x, a.y, a.z, a.buttons));
  EXPECT_FALSE(host->PollJoystick(-1, a.x, a.y, a.z, a.buttons));
  EXPECT_FLOAT_EQ(a.x[0], 9);
  EXPECT_TRUE(a.buttons[0]);
  EXPECT_EQ(host->CountJoysticks(true), 2);

  // Present pads whose reads return null make the poll fail.
  platform.padsGone = true;
  EXPECT_FALSE(host->PollJoystick(0, a.x, a.y, a.z, a.buttons));
}

TEST_F(CallbackTest, AtMostFourPadsAreKept) {
  platform.pads.assign(7, LayoutAPad());
  EXPECT_EQ(host->CountJoysticks(true), 4);
}

// --- The input device ----------------------------------------------------------------------------

class InputDeviceTest : public CallbackTest {
 protected:
  // Each test installs its own new input device after the host is up.
  void SetUp() override {
    CallbackTest::SetUp();
    zo_input_SetInputDevice((new c_InputDevice)->m_new());
    device = zo_input_device;
  }
  void TearDown() override {
    zo_input_SetInputDevice(nullptr);
    CallbackTest::TearDown();
  }
  void Key(int event, int key) { device->p_KeyEvent(event, key); }
  // One update's bracket.
  void Update() {
    // Ending the current update clears its hits and characters, and beginning the next one polls
    // the pads, as the tests below show.
    device->p_EndUpdate();
    device->p_BeginUpdate();
  }

  c_InputDevice* device = nullptr;
};

TEST_F(InputDeviceTest, APressAndReleaseBetweenUpdatesIsOneHit) {
  // A press and release between two updates still counts as one hit though the key is no longer
  // down; the hit lasts until the update ends.
  Key(DOWN, KEY_A);
  Key(UP, KEY_A);
  EXPECT_EQ(zo_input_KeyHit(KEY_A), 1);
  EXPECT_FALSE(zo_input_KeyDown(KEY_A));
  Update();
  EXPECT_EQ(zo_input_KeyHit(KEY_A), 0);
}

TEST_F(InputDeviceTest, AutoRepeatAddsNoHits) {
  // Repeated downs while the key is held add no hits, in the same update or the next.
  for (int i = 0; i < 5; ++i) Key(DOWN, KEY_BACKSPACE);
  EXPECT_EQ(zo_input_KeyHit(KEY_BACKSPACE), 1);
  EXPECT_TRUE(zo_input_KeyDown(KEY_BACKSPACE));
  Update();
  Key(DOWN, KEY_BACKSPACE);
  EXPECT_EQ(zo_input_KeyHit(KEY_BACKSPACE), 0);
  EXPECT_TRUE(zo_input_KeyDown(KEY_BACKSPACE));
  Key(UP, KEY_BACKSPACE);
  Key(UP, KEY_BACKSPACE);  // not held: ignored
  EXPECT_FALSE(zo_input_KeyDown(KEY_BACKSPACE));
}

TEST_F(InputDeviceTest, TheLeftButtonIsAlsoTouchPointZero) {
  // A left-button press also sets touch point 0 and hits both KEY_LMB and KEY_TOUCH0, with the
  // touch position taken from the mouse.
  device->p_MouseEvent(c_ZoGameEvent::MouseDown, 0, 10, 20);
  EXPECT_TRUE(zo_input_MouseDown(0));
  EXPECT_TRUE(zo_input_TouchDown(0));
  EXPECT_EQ(zo_input_KeyHit(KEY_LMB), 1);
  EXPECT_EQ(zo_input_KeyHit(KEY_TOUCH0), 1);
  EXPECT_FLOAT_EQ(zo_input_TouchX(0), 10);
  device->p_MouseEvent(c_ZoGameEvent::MouseMove, -1, 30, 40);
  device->p_MouseEvent(c_ZoGameEvent::MouseUp, 0, 99, 99);
  EXPECT_FALSE(zo_input_MouseDown(0));
  EXPECT_FALSE(zo_input_TouchDown(0));
  EXPECT_FLOAT_EQ(zo_input_MouseX(), 30);  // a release moves nothing
  EXPECT_FLOAT_EQ(zo_input_MouseY(), 40);

  // The mirror works the other way too: touch 0 drives mouse button 0 and its position.
  device->p_TouchEvent(c_ZoGameEvent::TouchDown, 0, 5, 6);
  EXPECT_TRUE(zo_input_MouseDown(0));
  EXPECT_FLOAT_EQ(zo_input_MouseX(), 5);
  device->p_TouchEvent(c_ZoGameEvent::TouchUp, 0, 0, 0);
  EXPECT_FALSE(zo_input_MouseDown(0));
  device->p_MouseEvent(c_ZoGameEvent::MouseDown, 1, 1, 1);
  EXPECT_TRUE(zo_input_KeyDown(KEY_RMB));
  EXPECT_FALSE(zo_input_TouchDown(0));
}

TEST_F(InputDeviceTest, HitsAndCharactersAreLimitedPerUpdate) {
  // Thirty-six presses in one update, but only 33 hits are kept; later keys are still marked down.
  for (int key = KEY_A; key < KEY_A + 26; ++key) Key(DOWN, key);
  for (int key = KEY_0; key < KEY_0 + 10; ++key) Key(DOWN, key);
  int hits = 0;
  for (int key = 1; key < KEY_CODE_COUNT; ++key) hits += zo_input_KeyHit(key);
  EXPECT_EQ(hits, 33);
  EXPECT_TRUE(zo_input_KeyDown(KEY_9));  // held even though its hit was dropped
  EXPECT_EQ(zo_input_KeyHit(KEY_9), 0);

  // Forty characters overflow a 32-entry queue: the first 32 are kept and the rest dropped.
  for (int i = 0; i < 40; ++i) Key(CHAR, 'a' + i);
  EXPECT_EQ(device->m_charPut, 32);
  EXPECT_EQ(device->m_charQueue[31], 'a' + 31);
  Update();
  EXPECT_EQ(device->m_charPut, 0);
  hits = 0;
  for (int key = 1; key < KEY_CODE_COUNT; ++key) hits += zo_input_KeyHit(key);
  EXPECT_EQ(hits, 0);
}

TEST_F(InputDeviceTest, OutOfRangeQueries) {
  // Code 0 is ignored as a key, and out-of-range codes neither read as down nor get stored.
  Key(DOWN, 0);
  EXPECT_FALSE(zo_input_KeyDown(0));
  EXPECT_EQ(zo_input_KeyHit(0), 0);
  EXPECT_FALSE(zo_input_KeyDown(512));
  EXPECT_FALSE(zo_input_KeyDown(-1));
  Key(DOWN, 512);  // ignored, not stored outside the tables
  Key(DOWN, -3);
  // Out-of-range touch indices, mouse buttons and joystick sticks or ports read as 0 or false.
  EXPECT_FLOAT_EQ(zo_input_TouchX(32), 0);
  EXPECT_FLOAT_EQ(zo_input_TouchY(-1), 0);
  EXPECT_FALSE(zo_input_TouchDown(128));  // code 512
  EXPECT_FALSE(zo_input_MouseDown(-1));
  EXPECT_FLOAT_EQ(zo_input_JoyX(2, 0), 0);
  EXPECT_FLOAT_EQ(zo_input_JoyY(0, 4), 0);
  device->p_MotionEvent(c_ZoGameEvent::MotionAccel, 0, 1, 2, 3);
  EXPECT_FLOAT_EQ(device->m_accelZ, 3);
}

TEST_F(InputDeviceTest, PadButtonsBecomeKeysAndOnlyConnectedPadsArePolled) {
  // One layout A pad with GLFW button 0 and hat up pressed; p_BeginUpdate polls it.
  platform.pads = {LayoutAPad()};
  platform.pads[0].buttons[0] = GLFW_PRESS;
  platform.pads[0].buttons[10] = GLFW_PRESS;  // hat up -> output 9
  device->p_BeginUpdate();
  // Pad buttons surface both through JoyDown and as keys from KEY_JOY0, with a hit on the first
  // poll; JoyX(1, 0) reads axis 4.
  EXPECT_TRUE(zo_input_JoyDown(0, 0));
  EXPECT_TRUE(zo_input_JoyDown(9, 0));
  EXPECT_EQ(zo_input_KeyHit(KEY_JOY0), 1);
  EXPECT_FLOAT_EQ(zo_input_JoyX(1, 0), 0.5f);
  Update();  // still pressed: held, no new hit
  EXPECT_TRUE(zo_input_KeyDown(KEY_JOY0));
  EXPECT_EQ(zo_input_KeyHit(KEY_JOY0), 0);
  // The release is seen only after the next update polls again.
  platform.pads[0].buttons[0] = GLFW_RELEASE;
  Update();
  EXPECT_FALSE(zo_input_JoyDown(0, 0));
  // Key codes past port 0's 32 buttons, up to the touch keys, stay up because no other pad is
  // connected.
  for (int key = KEY_JOY0 + 32; key < KEY_TOUCH0; ++key) EXPECT_FALSE(zo_input_KeyDown(key));
}

}  // namespace
