// The control table built from a keyboard, joysticks and the pointer held by
// the test, and the readers of the table.
#include "tests/kesh/core_fixture.h"

namespace keshtest {
namespace {

constexpr int KEY_RIGHT_ARROW = 39;
// Joystick key codes start here, 32 codes per joystick: the tests use JOY0 + 32 * n + button for
// joystick n.
constexpr int JOY0 = 256;
constexpr int JOY_RIGHT_BUTTON = 10;

class ControlsTest : public CoreTest {
 protected:
  // Records are CTRL_STRIDE floats apart. Record 0 is the keyboard and record n + 1 is joystick n:
  // Stick(1, ...) fills record 2 and JOY0 + 32 * 3 fills record 4.
  static float Rec(int record, int index) { return zo_kesh_KESH_Control[CTRL_STRIDE * record + index]; }
  // The control pass runs before this update's key hits are cleared, as in a real update. A key
  // held across several Update calls therefore stays down without counting as a new hit.
  void Update() {
    zo_kesh_DoControls();
    EndUpdate();
  }
};

// Both axes survive when either one is out of the dead zone: (0.3, 0.1) keeps 0.1, while (0.25,
// 0.25) is zeroed. Positive AY is down. A direction flag needs an axis past 0.3: 0.3 sets nothing,
// while 0.31 and 0.5 do.
TEST_F(ControlsTest, StickDeadZoneOverrideAndFlags) {
  struct Case {
    float f, g;
    float ax, ay;
    bool up, down, left, right;
  };
  // The left stick's y is negated by the default setting 11 = 1.
  const Case cases[] = {
      {0.25f, 0.25f, 0, 0, false, false, false, false}, {0.3f, 0.1f, 0.3f, -0.1f, false, false, false, false},
      {0.5f, 0, 0.5f, 0, false, false, false, true},    {-0.8f, 0.6f, -0.8f, -0.6f, true, false, true, false},
      {0, -0.31f, 0, 0.31f, false, true, false, false},
  };
  zo_kesh_KESH_Set[SET_INVERT_LEFT_Y] = 1;
  for (const Case& c : cases) {
    // The axes are cleared for each case, because the record's axis carries over between updates,
    // as the digital ramp test shows.
    zo_kesh_KESH_Control[CTRL_STRIDE * 2 + CTRL_AX] = 0;
    zo_kesh_KESH_Control[CTRL_STRIDE * 2 + CTRL_AY] = 0;
    Stick(1, 0, c.f, c.g);
    Update();
    const int r = 2;  // joystick 1: not mixed with the keyboard
    EXPECT_FLOAT_EQ(Rec(r, CTRL_AX), c.ax) << c.f << "," << c.g;
    EXPECT_FLOAT_EQ(Rec(r, CTRL_AY), c.ay) << c.f << "," << c.g;
    EXPECT_EQ(Rec(r, CTRL_UP), c.up ? 1 : 0) << c.f << "," << c.g;
    EXPECT_EQ(Rec(r, CTRL_DOWN), c.down ? 1 : 0) << c.f << "," << c.g;
    EXPECT_EQ(Rec(r, CTRL_LEFT), c.left ? 1 : 0) << c.f << "," << c.g;
    EXPECT_EQ(Rec(r, CTRL_RIGHT), c.right ? 1 : 0) << c.f << "," << c.g;
  }
}

// With the setting at 0, a stick y of 0.9 reads as down; with 1 the sign flips and it reads as up.
TEST_F(ControlsTest, InvertingTheLeftStickSwapsUpAndDown) {
  Stick(0, 0, 0, 0.9f);
  zo_kesh_KESH_Set[SET_INVERT_LEFT_Y] = 0;
  Update();
  EXPECT_EQ(Rec(1, CTRL_DOWN), 1);
  EXPECT_EQ(Rec(1, CTRL_UP), 0);
  zo_kesh_KESH_Set[SET_INVERT_LEFT_Y] = 1;
  Update();
  EXPECT_EQ(Rec(1, CTRL_DOWN), 0);
  EXPECT_EQ(Rec(1, CTRL_UP), 1);
}

// Joystick 2's right stick (stick 1) lands in record 3 and is negated by its own invert setting.
// Then 0.29 on both axes falls inside the dead zone and is zeroed.
TEST_F(ControlsTest, RightStickOutsideItsDeadZone) {
  zo_kesh_KESH_Set[SET_INVERT_RIGHT_Y] = 1;
  Stick(2, 1, 0.2f, 0.5f);
  Update();
  EXPECT_FLOAT_EQ(Rec(3, CTRL_RX), 0.2f);
  EXPECT_FLOAT_EQ(Rec(3, CTRL_RY), -0.5f);
  Stick(2, 1, 0.29f, -0.29f);
  Update();
  EXPECT_EQ(Rec(3, CTRL_RX), 0);
  EXPECT_EQ(Rec(3, CTRL_RY), 0);
}

TEST_F(ControlsTest, DigitalPushAndReturnToCentre) {
  // Mixing is off, so the keyboard fills record 0 only and does not add into joystick 0's record.
  zo_kesh_MixControls(0);
  // One update of a key press: 0.4, then 0.15 and 0 without the key.
  Press(KEY_RIGHT_ARROW);
  Update();
  // The release comes after the Update, so the press lasts exactly one update.
  Release(KEY_RIGHT_ARROW);
  const float tap[] = {0.4f, 0.15f, 0};
  // The axis moves 0.4 toward a held direction and returns 0.25 per update, clamped at 0. The tap
  // therefore gives 0.4, then 0.4 - 0.25 = 0.15, then 0 rather than -0.1.
  EXPECT_FLOAT_EQ(Rec(0, CTRL_AX), tap[0]);
  for (int i = 1; i < 3; ++i) {
    Update();
    EXPECT_NEAR(Rec(0, CTRL_AX), tap[i], 1e-6);
  }
  // Held: full deflection in three updates, back within four.
  Press(38);  // up
  // Up is negative AY: -0.4, -0.8, then -1.2 clamped to -1. The return from -1 goes in 0.25 steps,
  // which explains the four values below.
  const float held[] = {-0.4f, -0.8f, -1};
  for (float v : held) {
    Update();
    EXPECT_NEAR(Rec(0, CTRL_AY), v, 1e-6);
    EXPECT_EQ(Rec(0, CTRL_UP), 1);
  }
  Release(38);
  const float back[] = {-0.75f, -0.5f, -0.25f, 0};
  for (float v : back) {
    Update();
    EXPECT_NEAR(Rec(0, CTRL_AY), v, 1e-6);
    EXPECT_EQ(Rec(0, CTRL_UP), 0);
  }
}

TEST_F(ControlsTest, KeyboardAndJoystickButtonsFillTheirRecords) {
  zo_kesh_MixControls(0);
  const int keys[] = {90, 88, 67, 86, 66, 78, 27};
  const int controls[] = {CTRL_BUTTON1, CTRL_BUTTON2, CTRL_BUTTON3, CTRL_BUTTON4,
                          CTRL_BUTTON5, CTRL_BUTTON6, CTRL_BACK};
  for (int i = 0; i < 7; ++i) {
    Press(keys[i]);
    Update();
    // Each key must set its own control and leave every other button control at 0.
    for (int c : controls) EXPECT_EQ(Rec(0, c), c == controls[i] ? 1 : 0) << "key " << keys[i];
    Release(keys[i]);
  }
  const int buttons[] = {0, 1, 2, 3, 4, 5, 14};
  for (int i = 0; i < 7; ++i) {
    const int key = JOY0 + 32 * 3 + buttons[i];
    Press(key);
    Update();
    // Joystick 3's buttons 0 to 5 and 14 feed the same controls as the keys, in record 4.
    for (int c : controls) EXPECT_EQ(Rec(4, c), c == controls[i] ? 1 : 0) << "button " << buttons[i];
    Release(key);
  }
  Press(JOY0 + 32 * 3 + 9);  // pad up
  Update();
  EXPECT_EQ(Rec(4, CTRL_UP), 1);
  // A pad direction ramps the axis like a key, so one update gives -0.4.
  EXPECT_FLOAT_EQ(Rec(4, CTRL_AY), -0.4f);
}

// Mixing is on by default here. Record 1 holds the keyboard's 1 plus joystick 0's 1, which gives
// 2. PLAYER_ANY then sums records 0 and 1 into 3, so the keyboard counts twice.
TEST_F(ControlsTest, MixingAddsTheKeyboardToPlayerOne) {
  Press(KEY_RIGHT_ARROW);
  Press(JOY0 + JOY_RIGHT_BUTTON);
  // Four updates take the axis to its clamp of 1 however the two sources' steps combine.
  for (int i = 0; i < 4; ++i) Update();
  EXPECT_EQ(Rec(0, CTRL_RIGHT), 1);
  EXPECT_EQ(Rec(1, CTRL_RIGHT), 2);
  EXPECT_EQ(zo_kesh_PlayKey(CTRL_RIGHT, PLAYER_ANY), 3);
  EXPECT_EQ(zo_kesh_PlayKey(CTRL_RIGHT, PLAYER_ONE), 2);
  EXPECT_EQ(zo_kesh_PlayKey(CTRL_RIGHT, PLAYER_KEYBOARD), 1);
  EXPECT_EQ(Rec(1, CTRL_AX), 1);
  EXPECT_EQ(zo_kesh_ControlX(PLAYER_ONE, 0), 1);
}

// Player n reads record n + 1. Control 99 is the one both back presses set: the keyboard's 27 and
// joystick 2's button 6.
TEST_F(ControlsTest, PlayKeyPlayers) {
  Press(27);                 // back on the keyboard
  Press(JOY0 + 32 * 2 + 6);  // back on joystick 2
  Update();
  struct Case {
    int control, player;
    float expected;
  };
  const Case cases[] = {
      {99, PLAYER_ANY, 3},  // keyboard, player 1 (mixed) and joystick 2
      {99, PLAYER_KEYBOARD, 1},
      {99, PLAYER_ONE, 1},
      {99, 0, 1},
      {99, 2, 1},
      {99, 1, 0},
      {10, 7, 0},
      {99, 4, 0},  // no record beyond joystick 3
      {99, 5, 0},
      {150, PLAYER_ANY, 0},  // no control beyond a record
      {-1, PLAYER_ANY, 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(zo_kesh_PlayKey(c.control, c.player), c.expected) << c.control << " for " << c.player;
  }
  zo_kesh_MixControls(0);
  // Unmixed, PLAYER_ONE reads only the keyboard, player 0 loses its 1, and the default player sums
  // the keyboard and joystick 2 into 2 instead of 3.
  Update();
  EXPECT_EQ(zo_kesh_PlayKey(99, PLAYER_ONE), 1);  // the keyboard
  EXPECT_EQ(zo_kesh_PlayKey(99, 0), 0);
  EXPECT_EQ(zo_kesh_PlayKey(99), 2);
}

TEST_F(ControlsTest, DisabledJoystickContributesNothing) {
  zo_kesh_MixControls(0);
  // Joystick 1's record stays all zero even with its first button (JOY0 + 32) and both sticks
  // pushed.
  zo_kesh_Joy_Disable[1] = 1;
  Press(JOY0 + 32 + 0);
  Stick(1, 0, 1, 0);
  Stick(1, 1, 1, 1);
  Update();
  for (int i = 0; i <= CTRL_RY; ++i) EXPECT_EQ(Rec(2, i), 0) << "element " << i;
  EXPECT_EQ(zo_kesh_PlayKey(CTRL_BUTTON1, PLAYER_ANY), 0);
}

TEST_F(ControlsTest, ControlXFollowsThePadWhileThePointerIsDown) {
  zo_kesh_MixControls(0);
  Stick(0, 0, 0.7f, 0);
  Update();
  EXPECT_FLOAT_EQ(zo_kesh_ControlX(0, 0), 0.7f);
  // While the pointer is down, player 0 and PLAYER_ONE read mPadx in place of joystick 0's 0.7,
  // and player 1 reads 0.
  zo_kesh_mdAll = 1;
  zo_kesh_mPadx = -0.5f;
  EXPECT_FLOAT_EQ(zo_kesh_ControlX(0, 0), -0.5f);
  EXPECT_FLOAT_EQ(zo_kesh_ControlX(PLAYER_ONE, 0), -0.5f);
  EXPECT_FLOAT_EQ(zo_kesh_ControlX(1, 0), 0);
  zo_kesh_mdAll = 0;
  EXPECT_FLOAT_EQ(zo_kesh_ControlX(PLAYER_ANY, 0), 0);
}

TEST_F(ControlsTest, GuessControlMethod) {
  zo_kesh_GuessControlMethod();
  // With nothing pressed, the guess is the joypad. The keyboard guess below comes after Update has
  // cleared the hits, so it rests on the held key rather than on a hit. A down pointer wins over
  // both.
  EXPECT_EQ(zo_kesh_KeyPadMouse, KESH_METHOD_JOYPAD);
  Press(67);  // button 3 on the keyboard
  Update();
  zo_kesh_GuessControlMethod();
  EXPECT_EQ(zo_kesh_KeyPadMouse, KESH_METHOD_KEYBOARD);
  zo_kesh_mdAll = 1;
  zo_kesh_GuessControlMethod();
  EXPECT_EQ(zo_kesh_KeyPadMouse, KESH_METHOD_POINTER);
}

TEST_F(ControlsTest, LockKeysSetsEveryLatch) {
  zo_kesh_LockKeys();
  for (int i = 0; i < KESH_LATCHES; ++i) {
    EXPECT_EQ(zo_kesh_kdis[i], 1);
    EXPECT_EQ(zo_kesh_mdis[i], 1);
  }
  // Of the pointer latches, only mdis[0] is released by an update with the pointer up; mdis[1]
  // stays set.
  zo_kesh_UpdateWorld();  // the pointer is up: its latch is released
  EXPECT_EQ(zo_kesh_mdis[0], 0);
  EXPECT_EQ(zo_kesh_mdis[1], 1);
}

TEST_F(ControlsTest, PointerTestsIncludeTheEdges) {
  // Touch 70 is the down flag, and 71 and 72 are the x and y that the tests read. With 70 at 0,
  // even a point inside the rectangle misses.
  zo_kesh_KESH_Touch[70] = 1;
  struct Case {
    float px, py;
    int in, centred, round;
  };
  // Every test includes its edges. (10, 10) is inside the 0 to 10 box, and (0, 0) lies exactly 5
  // from (3, 4). The centred box spans 0 to 20, so 10.5 is inside it but outside the plain box.
  // (5, -0.1) is about 4.56 from (3, 4), so it is inside the circle but above both boxes.
  const Case cases[] = {
      {10, 10, 1, 1, 0},
      {0, 0, 1, 1, 1},
      {10.5f, 0, 0, 1, 0},
      {5, -0.1f, 0, 0, 1},
  };
  for (const Case& c : cases) {
    zo_kesh_KESH_Touch[71] = c.px;
    zo_kesh_KESH_Touch[72] = c.py;
    EXPECT_EQ(zo_kesh_MouseIn(0, 0, 10, 10), c.in) << c.px << "," << c.py;
    EXPECT_EQ(zo_kesh_MouseIn_Centered(10, 10, 20, 20), c.centred) << c.px << "," << c.py;
    EXPECT_EQ(zo_kesh_MouseIn_Radius(3, 4, 5), c.round) << c.px << "," << c.py;
  }
  zo_kesh_KESH_Touch[70] = 0;
  zo_kesh_KESH_Touch[71] = 5;
  zo_kesh_KESH_Touch[72] = 5;
  EXPECT_EQ(zo_kesh_MouseIn(0, 0, 10, 10), 0);
  EXPECT_FLOAT_EQ(zo_kesh_Dist(0, 0, 3, 4), 5);
}

}  // namespace
}  // namespace keshtest
