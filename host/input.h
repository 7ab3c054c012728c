// The input device: the script layer's picture of all input. Every kind of
// button (keys, mouse buttons, touch points, joystick buttons, the close
// request) lives in one space of 512 key codes, held and hit alike; hits and
// typed characters last one update. The framework and the game read it only
// through the zo_input_ functions.
#pragma once

#include "runtime/array.h"
#include "runtime/gc.h"

// --- Key codes -----------------------------------------------------------------------------------
constexpr int KEY_LMB = 1;
constexpr int KEY_RMB = 2;
constexpr int KEY_MMB = 3;
constexpr int KEY_BACKSPACE = 8;
constexpr int KEY_TAB = 9;
constexpr int KEY_ENTER = 13;
constexpr int KEY_SHIFT = 16;
constexpr int KEY_CONTROL = 17;
constexpr int KEY_ESCAPE = 27;
constexpr int KEY_SPACE = 32;
constexpr int KEY_PAGEUP = 33;
constexpr int KEY_PAGEDOWN = 34;
constexpr int KEY_END = 35;
constexpr int KEY_HOME = 36;
constexpr int KEY_LEFT = 37;
constexpr int KEY_UP = 38;
constexpr int KEY_RIGHT = 39;
constexpr int KEY_DOWN = 40;
constexpr int KEY_INSERT = 45;
constexpr int KEY_DELETE = 46;
constexpr int KEY_0 = 48;
constexpr int KEY_9 = 57;
constexpr int KEY_A = 65;
constexpr int KEY_Z = 90;
constexpr int KEY_NUM0 = 96;
constexpr int KEY_NUM9 = 105;
constexpr int KEY_NUMMULTIPLY = 106;
constexpr int KEY_NUMADD = 107;
constexpr int KEY_NUMSUBTRACT = 109;
constexpr int KEY_NUMDECIMAL = 110;
constexpr int KEY_NUMDIVIDE = 111;
constexpr int KEY_F1 = 112;
constexpr int KEY_F12 = 123;
constexpr int KEY_SEMICOLON = 186;
constexpr int KEY_EQUALS = 187;
constexpr int KEY_COMMA = 188;
constexpr int KEY_MINUS = 189;
constexpr int KEY_PERIOD = 190;
constexpr int KEY_SLASH = 191;
constexpr int KEY_TILDE = 192;
constexpr int KEY_OPENBRACKET = 219;
constexpr int KEY_BACKSLASH = 220;
constexpr int KEY_CLOSEBRACKET = 221;
constexpr int KEY_QUOTES = 222;
constexpr int KEY_JOY0 = 256;  // + 32 x pad + button
constexpr int KEY_JOY_PAD_STRIDE = 32;
constexpr int KEY_TOUCH0 = 384;  // + touch point
constexpr int KEY_BACK = 416;
constexpr int KEY_CLOSE = 432;

constexpr int KEY_CODE_COUNT = 512;  // valid codes for queries: 1..511

// Letters, digits of the number pad and function keys run in order.
constexpr int KeyOfLetter(char upper) { return KEY_A + (upper - 'A'); }
constexpr int KeyOfNumpad(int digit) { return KEY_NUM0 + digit; }
constexpr int KeyOfFunction(int n) { return KEY_F1 + (n - 1); }

// --- Device sizes --------------------------------------------------------------------------------
constexpr int INPUT_PADS = 4;
constexpr int INPUT_PAD_BUTTONS = 32;
constexpr int INPUT_PAD_STICKS = 2;
constexpr int INPUT_TOUCH_POINTS = 32;
constexpr int INPUT_HIT_QUEUE = 33;
constexpr int INPUT_CHAR_QUEUE = 32;

// --- Classes -------------------------------------------------------------------------------------
// One pad: two sticks with their triggers and 32 buttons (layout: host/glfw_input.h).
class c_JoyState : public Object {
 public:
  Array<float> m_joyx;
  Array<float> m_joyy;
  Array<float> m_joyz;
  Array<bool> m_buttons;

  c_JoyState* m_new();
  void mark() override;
};

class c_InputDevice : public Object {
 public:
  Array<c_JoyState*> m_joyStates;
  Array<bool> m_keyDown;
  int m_keyHitPut = 0;
  Array<int> m_keyHitQueue;
  Array<int> m_keyHit;
  int m_charGet = 0;
  int m_charPut = 0;
  Array<int> m_charQueue;
  float m_mouseX = 0;
  float m_mouseY = 0;
  Array<float> m_touchX;
  Array<float> m_touchY;
  float m_accelX = 0;
  float m_accelY = 0;
  float m_accelZ = 0;

  c_InputDevice* m_new();

  // Events from the host (through the delegate).
  int p_PutKeyHit(int key);
  int p_KeyEvent(int event, int data);
  int p_MouseEvent(int event, int data, float x, float y);
  // The desktop host sends no touch or motion events; these two stay for the
  // hosts of other platforms that the delegate's interface serves.
  int p_TouchEvent(int event, int data, float x, float y);
  int p_MotionEvent(int event, int data, float x, float y, float z);

  // The update bracket: pads are polled before, hits and characters cleared after.
  int p_BeginUpdate();
  int p_EndUpdate();

  // Queries.
  int p_KeyHit(int key);
  bool p_KeyDown(int key);
  float p_MouseX();
  float p_MouseY();
  float p_TouchX(int index);
  float p_TouchY(int index);
  float p_JoyX(int index, int pad);
  float p_JoyY(int index, int pad);

  void mark() override;

 private:
  void PollPadButtons(int pad);
  void SetTouch(int index, float x, float y);
};

// --- Module --------------------------------------------------------------------------------------
extern c_InputDevice* zo_input_device;

int zo_input_SetInputDevice(c_InputDevice* device);
int zo_input_KeyHit(int key);
bool zo_input_KeyDown(int key);
bool zo_input_MouseDown(int button);
float zo_input_MouseX();
float zo_input_MouseY();
bool zo_input_TouchDown(int index);
float zo_input_TouchX(int index);
float zo_input_TouchY(int index);
bool zo_input_JoyDown(int button, int pad);
float zo_input_JoyX(int index, int pad);
float zo_input_JoyY(int index, int pad);
