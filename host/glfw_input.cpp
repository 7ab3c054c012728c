/*
 * Turns GLFW input into the program's events and pad values. A compile-time table maps GLFW key
 * codes to program key codes, and OnKey drops untranslated keys and carried repeats before sending
 * KeyUp or KeyDown, adding a KeyChar for editing and cursor keys; OnChar forwards typed code
 * points. The mouse callbacks send button and move events with the cursor position through the
 * guarded dispatchers. Joysticks are scanned once, or again on request, into a list of present
 * GLFW ids; PollJoystick reads one pad through the platform seam and maps it to six analogue
 * values and fourteen buttons by a layout chosen from its axis and button counts.
 */
#include "host/glfw_input.h"

#include <array>

#include "host/glfw_game.h"
#include "host/input.h"

namespace {

// The table has a slot for every GLFW key code, so TransKey needs only a range check before
// indexing.
constexpr int KEY_TABLE_SIZE = GLFW_KEY_LAST + 1;

// GLFW key code -> program key code; 0 means the key is ignored.
constexpr std::array<int, KEY_TABLE_SIZE> MakeKeyTable() {
  // Value-initialised, so every key not set below stays 0 and is ignored.
  std::array<int, KEY_TABLE_SIZE> t{};
  // Digits and letters keep their GLFW numbers as program codes.
  for (int k = GLFW_KEY_0; k <= GLFW_KEY_9; ++k) t[k] = k;
  for (int k = GLFW_KEY_A; k <= GLFW_KEY_Z; ++k) t[k] = k;
  // F1 to F12 and keypad 0 to 9 are consecutive in GLFW and are written onto consecutive program
  // codes from KEY_F1 and KEY_NUM0.
  for (int i = 0; i < 12; ++i) t[GLFW_KEY_F1 + i] = KEY_F1 + i;
  for (int i = 0; i < 10; ++i) t[GLFW_KEY_KP_0 + i] = KEY_NUM0 + i;
  t[GLFW_KEY_SPACE] = KEY_SPACE;
  t[GLFW_KEY_APOSTROPHE] = KEY_QUOTES;
  t[GLFW_KEY_COMMA] = KEY_COMMA;
  t[GLFW_KEY_MINUS] = KEY_MINUS;
  t[GLFW_KEY_PERIOD] = KEY_PERIOD;
  t[GLFW_KEY_SLASH] = KEY_SLASH;
  t[GLFW_KEY_SEMICOLON] = KEY_SEMICOLON;
  t[GLFW_KEY_EQUAL] = KEY_EQUALS;
  t[GLFW_KEY_LEFT_BRACKET] = KEY_OPENBRACKET;
  t[GLFW_KEY_BACKSLASH] = KEY_BACKSLASH;
  t[GLFW_KEY_RIGHT_BRACKET] = KEY_CLOSEBRACKET;
  t[GLFW_KEY_GRAVE_ACCENT] = KEY_TILDE;
  t[GLFW_KEY_ESCAPE] = KEY_ESCAPE;
  t[GLFW_KEY_ENTER] = KEY_ENTER;
  t[GLFW_KEY_TAB] = KEY_TAB;
  t[GLFW_KEY_BACKSPACE] = KEY_BACKSPACE;
  t[GLFW_KEY_INSERT] = KEY_INSERT;
  t[GLFW_KEY_DELETE] = KEY_DELETE;
  t[GLFW_KEY_RIGHT] = KEY_RIGHT;
  t[GLFW_KEY_LEFT] = KEY_LEFT;
  t[GLFW_KEY_DOWN] = KEY_DOWN;
  t[GLFW_KEY_UP] = KEY_UP;
  t[GLFW_KEY_PAGE_UP] = KEY_PAGEUP;
  t[GLFW_KEY_PAGE_DOWN] = KEY_PAGEDOWN;
  t[GLFW_KEY_HOME] = KEY_HOME;
  t[GLFW_KEY_END] = KEY_END;
  t[GLFW_KEY_KP_DECIMAL] = KEY_NUMDECIMAL;
  t[GLFW_KEY_KP_DIVIDE] = KEY_NUMDIVIDE;
  t[GLFW_KEY_KP_MULTIPLY] = KEY_NUMMULTIPLY;
  t[GLFW_KEY_KP_SUBTRACT] = KEY_NUMSUBTRACT;
  t[GLFW_KEY_KP_ADD] = KEY_NUMADD;
  // Both sides of shift and of control report as one program code.
  t[GLFW_KEY_LEFT_SHIFT] = KEY_SHIFT;
  t[GLFW_KEY_RIGHT_SHIFT] = KEY_SHIFT;
  t[GLFW_KEY_LEFT_CONTROL] = KEY_CONTROL;
  t[GLFW_KEY_RIGHT_CONTROL] = KEY_CONTROL;
  return t;
}

constexpr std::array<int, KEY_TABLE_SIZE> KEY_TABLE = MakeKeyTable();

// An index past the pad's buttons, or negative, reads as released, so a layout may name buttons a
// smaller pad lacks.
bool Pressed(const unsigned char* buttons, int count, int index) {
  return index >= 0 && index < count && buttons[index] == GLFW_PRESS;
}

// Outputs 0 to 2 fill element 0 (the first stick) of joyx, joyy and joyz, and outputs 3 to 5 fill
// element 1.
void WriteAnalogue(const PadLayout& layout, const float* axes, int axisCount, const unsigned char* buttons,
                   int buttonCount, Array<float> joyx, Array<float> joyy, Array<float> joyz) {
  float v[PAD_ANALOGUE_OUTPUTS];
  for (int i = 0; i < PAD_ANALOGUE_OUTPUTS; ++i) {
    v[i] = ReadPadAnalogue(layout.analogue[i], axes, axisCount, buttons, buttonCount);
  }
  joyx[0] = v[0];
  joyy[0] = v[1];
  joyz[0] = v[2];
  joyx[1] = v[3];
  joyy[1] = v[4];
  joyz[1] = v[5];
}

}  // namespace

// --- Pad layouts ---------------------------------------------------------------------------------
// GLFW reports a hat as four buttons after the real ones (up, right, down,
// left); both layouts put it on outputs 8 to 11 as left, up, right, down.
const PadLayout PAD_LAYOUT_A = {
    {{PadSource::Axis, 0},
     {PadSource::AxisNegated, 1},
     {PadSource::Axis, 2},
     {PadSource::Axis, 4},
     {PadSource::AxisNegated, 3},
     {PadSource::AxisNegated, 2}},
    {0, 1, 2, 3, 4, 5, 6, 7, 13, 10, 11, 12, 8, 9},
};

// Button output 0 reads GLFW button 1 here.
const PadLayout PAD_LAYOUT_B = {
    {{PadSource::Axis, 0},
     {PadSource::Axis, 1},
     {PadSource::Button, 6},
     {PadSource::Axis, 2},
     {PadSource::AxisNegated, 3},
     {PadSource::Button, 7}},
    {1, 2, 0, 3, 4, 5, 8, 9, 15, 12, 13, 14, 10, 11},
};

// A pad with 5 axes and 14 buttons gets layout A; one with 6 axes and 14 buttons, or 5 and 12,
// gets layout B.
const PadLayout& ChoosePadLayout(int axisCount, int buttonCount) {
  return axisCount == PAD_LAYOUT_A_AXES && buttonCount == PAD_LAYOUT_A_BUTTONS ? PAD_LAYOUT_A : PAD_LAYOUT_B;
}

// With a = -1, AxisRaised gives 0 and AxisLowered gives 1; a missing axis reads 0, so both of
// those then give 0.5.
float ReadPadAnalogue(const PadAnalogue& entry, const float* axes, int axisCount, const unsigned char* buttons,
                      int buttonCount) {
  if (entry.source == PadSource::Button) return Pressed(buttons, buttonCount, entry.index) ? 1.0f : 0.0f;
  const float a = entry.index < axisCount ? axes[entry.index] : 0.0f;
  switch (entry.source) {
    case PadSource::AxisRaised: return (1 + a) / 2;
    case PadSource::AxisLowered: return (1 - a) / 2;
    case PadSource::AxisNegated: return -a;
    default: return a;
  }
}

// --- Keys ----------------------------------------------------------------------------------------

int ZoGlfwGame::TransKey(int glfwKey) {
  // Negative codes such as GLFW_KEY_UNKNOWN (-1) and codes past the table translate to 0, which
  // OnKey drops.
  if (glfwKey < 0 || glfwKey >= KEY_TABLE_SIZE) return 0;
  return KEY_TABLE[glfwKey];
}

// Only editing and cursor keys give a character here, since printable characters come through
// OnChar.
int ZoGlfwGame::KeyToChar(int key) {
  switch (key) {
    case KEY_BACKSPACE:
    case KEY_TAB:
    case KEY_ENTER:
    case KEY_ESCAPE: return key;
    case KEY_DELETE: return CHAR_DELETE;
    case KEY_INSERT: return key | KEY_CHAR_SPECIAL_BIT;
    default:
      // The range takes every program code from KEY_PAGEUP to KEY_DOWN; with the bit set, such a
      // code differs from any typed code point below 0x10000.
      if (key >= KEY_PAGEUP && key <= KEY_DOWN) return key | KEY_CHAR_SPECIAL_BIT;
      return 0;
  }
}

// --- Window callbacks ----------------------------------------------------------------------------

void ZoGlfwGame::OnKey(GLFWwindow* window, int key, int scancode, int action, int mods) {
  const int code = TransKey(key);
  // Untranslated keys return before IsCarriedRepeat is asked, so only translated keys enter its
  // bookkeeping.
  if (code == 0 || _glfwGame->IsCarriedRepeat(key, action)) return;
  if (action == GLFW_RELEASE) {
    _glfwGame->KeyEvent(c_ZoGameEvent::KeyUp, code);
  } else if (action == GLFW_PRESS || action == GLFW_REPEAT) {
    _glfwGame->KeyEvent(c_ZoGameEvent::KeyDown, code);
    if (const int chr = KeyToChar(code)) _glfwGame->KeyEvent(c_ZoGameEvent::KeyChar, chr);
  }
}

void ZoGlfwGame::OnChar(GLFWwindow* window, unsigned int codepoint) {
  _glfwGame->KeyEvent(c_ZoGameEvent::KeyChar, static_cast<int>(codepoint));
}

void ZoGlfwGame::OnMouseButton(GLFWwindow* window, int button, int action, int mods) {
  // Buttons above 2 are dropped; the button number goes out as data and the input device adds one
  // to make its key code.
  if (button > LAST_MOUSE_BUTTON) return;
  double x = 0, y = 0;
  glfwGetCursorPos(window, &x, &y);
  if (action == GLFW_PRESS) {
    _glfwGame->MouseEvent(c_ZoGameEvent::MouseDown, button, static_cast<float>(x), static_cast<float>(y));
  } else if (action == GLFW_RELEASE) {
    _glfwGame->MouseEvent(c_ZoGameEvent::MouseUp, button, static_cast<float>(x), static_cast<float>(y));
  }
}

void ZoGlfwGame::OnCursorPos(GLFWwindow* window, double x, double y) {
  // The move event carries -1 where a button would be.
  _glfwGame->MouseEvent(c_ZoGameEvent::MouseMove, MOUSE_MOVE_DATA, static_cast<float>(x), static_cast<float>(y));
}

void ZoGlfwGame::SetMouseVisible(bool visible) {
  // With no window the call does nothing, and the setting is not applied to a window made later.
  if (_window) glfwSetInputMode(_window, GLFW_CURSOR, visible ? GLFW_CURSOR_NORMAL : GLFW_CURSOR_HIDDEN);
}

// --- Joysticks -----------------------------------------------------------------------------------

int ZoGlfwGame::CountJoysticks(bool update) {
  // After the first scan the cached list is returned, so a pad plugged in later is seen only after
  // a call with update set.
  if (update || !_joysticksCounted) {
    _joysticksCounted = true;
    _joystickCount = 0;
    // Ports follow ascending joystick ids: pads present at ids 2 and 5 become ports 0 and 1, and
    // scanning stops at four found pads.
    for (int jid = 0; jid < GLFW_JOYSTICKS_SCANNED && _joystickCount < MAX_JOYSTICKS; ++jid) {
      if (_platform->JoystickPresent(jid)) _joysticks[_joystickCount++] = jid;
    }
  }
  return _joystickCount;
}

bool ZoGlfwGame::PollJoystick(int port, Array<float> joyx, Array<float> joyy, Array<float> joyz, Array<bool> buttons) {
  const int count = CountJoysticks(false);
  if (port < 0 || port >= count) return false;
  const int jid = _joysticks[port];
  int axisCount = 0;
  int buttonCount = 0;
  const float* axes = _platform->JoystickAxes(jid, &axisCount);
  const unsigned char* pressed = _platform->JoystickButtons(jid, &buttonCount);
  // A pad gone since the count returns false and leaves the arrays as they were.
  if (!axes || !pressed) return false;

  const PadLayout& layout = ChoosePadLayout(axisCount, buttonCount);
  WriteAnalogue(layout, axes, axisCount, pressed, buttonCount, joyx, joyy, joyz);
  // Every button is cleared first, so any past the fourteen the layout fills read false.
  for (int i = 0; i < INPUT_PAD_BUTTONS; ++i) buttons[i] = false;
  for (int i = 0; i < PAD_BUTTON_OUTPUTS; ++i) buttons[i] = Pressed(pressed, buttonCount, layout.buttons[i]);
  return true;
}
