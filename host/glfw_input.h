// Host input translation: GLFW's keys, characters, mouse buttons, cursor and
// joysticks turned into the program's key codes (host/input.h), the event
// codes of c_ZoGameEvent and a fixed pad layout of six analogue values and
// fourteen buttons. The translation and the window callbacks are members of
// ZoGlfwGame (host/glfw_game.h); this header holds their tables.
#pragma once

// Control characters of cursor and paging keys carry this bit, so they cannot
// be confused with printable characters.
constexpr int KEY_CHAR_SPECIAL_BIT = 0x10000;
// The Delete key types this character.
constexpr int CHAR_DELETE = 127;

// GLFW mouse buttons above this one are ignored.
constexpr int LAST_MOUSE_BUTTON = 2;
// The cursor's move event carries this in place of a button.
constexpr int MOUSE_MOVE_DATA = -1;

// GLFW joystick numbers scanned when pads are counted.
constexpr int GLFW_JOYSTICKS_SCANNED = 16;

// --- Pad layouts ---------------------------------------------------------------------------------
constexpr int PAD_ANALOGUE_OUTPUTS = 6;  // joyx[0], joyy[0], joyz[0], joyx[1], joyy[1], joyz[1]
constexpr int PAD_BUTTON_OUTPUTS = 14;

// Where one analogue output comes from: axis a[i] as given, (1 + a[i]) / 2,
// (1 - a[i]) / 2, -a[i], or button b[i] read as 0 or 1.
enum class PadSource { Axis, AxisRaised, AxisLowered, AxisNegated, Button };

struct PadAnalogue {
  PadSource source;
  int index;
};

struct PadLayout {
  PadAnalogue analogue[PAD_ANALOGUE_OUTPUTS];
  int buttons[PAD_BUTTON_OUTPUTS];  // GLFW button for each button output
};

// Layout A fits pads reporting exactly this many axes and buttons; every other
// pad gets layout B.
constexpr int PAD_LAYOUT_A_AXES = 5;
constexpr int PAD_LAYOUT_A_BUTTONS = 14;
extern const PadLayout PAD_LAYOUT_A;
extern const PadLayout PAD_LAYOUT_B;

const PadLayout& ChoosePadLayout(int axisCount, int buttonCount);

// One analogue output read from a pad's axes and buttons; indices at or past
// the counts read as 0 (released).
float ReadPadAnalogue(const PadAnalogue& entry, const float* axes, int axisCount, const unsigned char* buttons,
                      int buttonCount);
