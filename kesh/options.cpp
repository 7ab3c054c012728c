// The options screen: its rows (switches, sliders and plain entries) and the
// list that scrolls, drags and flings them.
#include <algorithm>
#include <cmath>

#include "app/app.h"
#include "kesh/controls.h"
#include "kesh/draw.h"
#include "kesh/draw_list.h"
#include "kesh/profile.h"
#include "kesh/screen_kit.h"
#include "kesh/screens.h"
#include "kesh/settings.h"
#include "kesh/slots.h"
#include "kesh/sound.h"
#include "runtime/containers.h"

// 1 while the window is full screen and 0 while windowed; FullscreenFlip flips it before choosing
// the window.
int zo_kesh_KESH_Fullscreen;

namespace {

// The window F11 and the options' row switch between.
constexpr int WINDOWED_WIDTH = 640;
constexpr int WINDOWED_HEIGHT = 480;
// The windowed mode is resizable and decorated, while full screen passes only the full-screen
// flag.
constexpr int WINDOWED_FLAGS = WINDOW_RESIZABLE | WINDOW_DECORATED;
constexpr int FULLSCREEN_FLAGS = WINDOW_FULLSCREEN;

using namespace screen_kit;

// --- Option rows ---------------------------------------------------------------------------------
constexpr int ROW_HALF_WIDTH = 210;
constexpr int ROW_WIDTH = 420;
constexpr int ROW_HEIGHT = 68;
constexpr int ROW_SPACING = 116;
constexpr int ROW_EDGE = 64;  // a selected row this close to an edge scrolls in
constexpr int ROW_SCROLL_STEP = 16;
// Rows more than this far off screen are skipped only after their scroll check, so an off-screen
// selected row still pulls the list.
constexpr int ROW_CULL = 96;
constexpr int VALUE_X = 72;  // value column, right of the centre
constexpr int SLIDER_MAX = 10;
// Horizontal spacing of the eleven slider marks (0..10), which span from 88 left of centre to 132
// right of it.
constexpr int SLIDER_STEP = 22;
constexpr int SWITCH_BOX_W = 220, SWITCH_BOX_H = 62;
constexpr int SLIDER_BOX_W = 22, SLIDER_BOX_H = 46;
// Any style other than STYLE_INVERTED prints Off or On.
constexpr int STYLE_ON_OFF = 0;
constexpr int STYLE_INVERTED = 2;
constexpr int SETTING_NONE = 99;  // the Back and Fullscreen rows' setting

// The selected row lives in the menu position table, which is shared by the key and pointer
// handling.
bool Selected(int row) { return MenuPos(MENUPOS_OPTION_ROW) == row; }

// The padding inside the words pushes Off and Standard to the left of the value column and On and
// Inverted to the right, so the side the word sits on shows the state.
void DrawSwitch(int cx, int y, int value, int style) {
  std::u16string_view word;
  if (style == STYLE_INVERTED) {
    word = value == 0 ? u"   Standard" : u"Inverted   ";
  } else {
    word = value == 0 ? u"Off   " : u"    On";
  }
  zo_kesh_Label(cx + VALUE_X, y - 8, word, 1, 1);
}

// A pointer on the value of a selected switch flips it.
void TouchSwitch(int cx, int y, int setting) {
  const int touch = Latch(LATCH_OPTION_TOUCH);
  // Returns when the pointer has already acted during this press, or when the touch belongs to a
  // drag; a touch that is already on a slider still lets the switch flip.
  if (Latch(LATCH_OPTION_POINTER) != 0 || (touch != 0 && touch != LATCH_SLIDER)) return;
  if (!zo_kesh_MouseIn_Centered(cx + VALUE_X, y, SWITCH_BOX_W, SWITCH_BOX_H)) return;
  // Any nonzero value becomes 0, and 0 becomes 1.
  zo_kesh_KESH_Set[setting] = zo_kesh_KESH_Set[setting] == 0 ? 1 : 0;
  // Both latches are set so the rest of this press neither flips the switch again nor starts a
  // drag; zo_kesh_Options clears them once no pointer is down.
  Latch(LATCH_OPTION_POINTER) = 1;
  Latch(LATCH_OPTION_TOUCH) = 1;
  Sfx(KESH_SFX_MOVE);
}

void DrawSlider(int cx, int y, int setting, bool selected) {
  for (int i = 0; i <= SLIDER_MAX; ++i) {
    const int x = cx + SLIDER_STEP * i - 88;
    // The current value shows as #, the others as dots whose y drops 2 units per step, so step 5
    // is drawn 10 units above step 0 in y.
    if (zo_kesh_KESH_Set[setting] == i) {
      zo_kesh_Label(x, y + 2, u"#", 1, 1);
    } else {
      zo_kesh_Label(x, y + 2 - 2 * i, u".", 1, 1);
    }
    // Only a selected slider follows the pointer; marking the touch as a slider keeps DragList
    // from taking this press, and the sound plays only on a change.
    if (selected && zo_kesh_MouseIn_Centered(x - 6, y, SLIDER_BOX_W, SLIDER_BOX_H)) {
      Latch(LATCH_OPTION_TOUCH) = LATCH_SLIDER;
      if (zo_kesh_KESH_Set[setting] != i) Sfx(KESH_SFX_MOVE);
      zo_kesh_KESH_Set[setting] = i;
    }
  }
}

// Left and right step the value; the first two buttons toggle it between its
// ends and activate the row.
bool OptionKeys(int setting, int min, int max) {
  const bool left = Held(CTRL_LEFT), right = Held(CTRL_RIGHT);
  Release(LATCH_OPTION_SIDE, left || right);
  // Steps once per press because the side latch is set after a step; the clamp that follows makes
  // a step past min or max have no effect.
  if ((left || right) && Latch(LATCH_OPTION_SIDE) == 0) {
    zo_kesh_KESH_Set[setting] += left ? -1 : 1;
    Latch(LATCH_OPTION_SIDE) = 1;
    Sfx(KESH_SFX_MOVE);
  }
  zo_kesh_KESH_Set[setting] = std::clamp(zo_kesh_KESH_Set[setting], min, max);
  const bool fire = Held(CTRL_BUTTON1) || Held(CTRL_BUTTON2);
  Release(LATCH_OPTION_FIRE, fire);
  if (fire && Latch(LATCH_OPTION_FIRE) == 0) {
    // The fire buttons jump between the ends: at min the value goes to max, anything else goes to
    // min (a volume of 4 becomes 0). Returning true lets zo_kesh_Option report the row as
    // activated.
    zo_kesh_KESH_Set[setting] = zo_kesh_KESH_Set[setting] == min ? max : min;
    Sfx(KESH_SFX_CHOOSE);
    zo_kesh_LockKeys();
    return true;
  }
  return false;
}

// --- Options screen ------------------------------------------------------------------------------
constexpr int LIST_REST = 128;        // the list cannot be pulled below this
constexpr int LIST_PUSH_LIMIT = 812;  // rows below the first before the list counts as pushed too far
constexpr int FLING_LIMIT = 8;
constexpr int FLING_DRAG = 3;  // a faster fling stops scrolling to the selection
// Each update closes one eighth of the gap between the shown and target list positions.
constexpr float LIST_EASE = 0.125f;
constexpr int OUYA_CORNER_LONG = 64, OUYA_CORNER_SHORT = 24;

void ScrollList() {
  const int shown = MenuPos(MENUPOS_LIST_SHOWN);
  const int target = MenuPos(MENUPOS_LIST_TARGET);
  // With shown 0 and target 100, next is 0 - (-100) * 0.125 = 12.5, truncated to 12.
  int next = static_cast<int>(shown - (shown - target) * LIST_EASE);
  // Truncation alone stalls up to 7 units short when the list moves down.
  if (next == shown && shown != target) next += target > shown ? 1 : -1;
  // Snaps to the target once it is within a unit, which ends the ease.
  if (std::abs(next - target) < 1) next = target;
  MenuPos(MENUPOS_LIST_SHOWN) = next;
  // The target is capped at LIST_REST before the fling is added. The fling is then limited to ±8
  // and moves one step toward zero each update, so a fling of 8 adds 8, 7, 6 and so on.
  MenuPos(MENUPOS_LIST_TARGET) = std::min(target, LIST_REST) + MenuPos(MENUPOS_FLING);
  int& fling = MenuPos(MENUPOS_FLING);
  fling = std::clamp(fling, -FLING_LIMIT, FLING_LIMIT);
  if (fling > 0) fling -= 1;
  if (fling < 0) fling += 1;
}

// Marks each of the four screen corners with two bars forming an L, so the overscan setting can be
// judged; the handle values are 0 at the near edges and 2 at the far ones.
void DrawOverscanCorners() {
  const float w = zo_kesh_jscrw, h = zo_kesh_jscrh;
  const float l = OUYA_CORNER_LONG, s = OUYA_CORNER_SHORT;
  White(1);
  for (float x : {0.0f, w}) {
    for (float y : {0.0f, h}) {
      const float hx = x == 0 ? 0 : 2, hy = y == 0 ? 0 : 2;
      zo_kesh_Rect(x, y, l, s, hx, hy);
      zo_kesh_Rect(x, y, s, l, hx, hy);
    }
  }
}

// Clears the screen choice, plays the choose sound and saves the settings.
void LeaveOptions() {
  zo_kesh_KESH_OptCred = OPTCRED_NONE;
  Sfx(KESH_SFX_CHOOSE);
  zo_kesh_Save();
}

// Frames of the option icons (KESH_IMG_OPTION_ICONS).
constexpr int ICON_BACK = 0, ICON_SFX = 1, ICON_MUSIC = 2, ICON_SCREEN = 3, ICON_LEFT_STICK = 4, ICON_RIGHT_STICK = 5,
              ICON_FRAMERATE = 47;

// The rows' labels, made once: the screen runs every update.
struct OptionLabels {
  String back{"Back"}, overscan{"Overscan"}, fullscreen{"Fullscreen [F11]"}, sfx{"SFX"}, music{"Music"},
      invertLeft{"Invert Y - Left Stick"}, invertRight{"Invert Y - Right Stick"}, screenshot{"Screenshot Mode [F2]"},
      framerate{"Framerate [F1]"};
};

// Returns the number of the last row.
int OptionRows() {
  static const OptionLabels labels;
  const int e = MenuPos(MENUPOS_LIST_SHOWN);
  // When zo_kesh_isOuya is 1, an overscan row is inserted as row 1 and every later row moves down
  // by one, so o is always the Fullscreen row's number.
  const int o = zo_kesh_isOuya == 1 ? 2 : 1;
  // Row n sits ROW_SPACING * n below the shown list position; row 3, for example, is 348 units
  // below it.
  const auto at = [e](int row) { return e + ROW_SPACING * row; };
  // The Back row passes setting 99 with min and max 0, so it draws neither a switch nor a slider
  // and returns 1 only when fired or tapped.
  if (zo_kesh_Option(e, SETTING_NONE, 0, ICON_BACK, labels.back, 0, 0, 0)) {
    MenuPos(MENUPOS_OPTION_ROW) = 0;
    zo_kesh_LockKeys();
    LeaveOptions();
  }
  if (o == 2) {
    zo_kesh_Option(at(1), SET_OVERSCAN, 1, ICON_SCREEN, labels.overscan, 0, SLIDER_MAX, 0);
    if (Selected(1)) DrawOverscanCorners();
  }
  if (zo_kesh_Option(at(o), SETTING_NONE, o, ICON_SCREEN, labels.fullscreen, 0, 0, 0)) {
    zo_kesh_FullscreenFlip();
  }
  zo_kesh_Option(at(o + 1), SET_SOUND_VOLUME, o + 1, ICON_SFX, labels.sfx, 0, SLIDER_MAX, 0);
  zo_kesh_Option(at(o + 2), SET_MUSIC_VOLUME, o + 2, ICON_MUSIC, labels.music, 0, SLIDER_MAX, 0);
  zo_kesh_Option(at(o + 3), SET_INVERT_LEFT_Y, o + 3, ICON_LEFT_STICK, labels.invertLeft, 0, 1, STYLE_INVERTED);
  zo_kesh_Option(at(o + 4), SET_INVERT_RIGHT_Y, o + 4, ICON_RIGHT_STICK, labels.invertRight, 0, 1, STYLE_INVERTED);
  zo_kesh_Option(at(o + 5), SET_SCREENSHOT_MODE, o + 5, ICON_SCREEN, labels.screenshot, 0, 1, STYLE_ON_OFF);
  zo_kesh_Option(at(o + 6), SET_DEBUG_MODE, o + 6, ICON_FRAMERATE, labels.framerate, 0, 1, STYLE_ON_OFF);
  // These mirrors are refreshed from the settings table every update, after any row may have
  // changed it.
  zo_kesh_KESH_ScreenshotMode = zo_kesh_KESH_Set[SET_SCREENSHOT_MODE];
  zo_kesh_KESH_DebugMode = zo_kesh_KESH_Set[SET_DEBUG_MODE];
  // That is 7 on the standard layout and 8 with the overscan row.
  return o + 6;
}

void DragList() {
  const int touch = Latch(LATCH_OPTION_TOUCH);
  // A drag starts only while a pointer is down and the touch is free or already dragging, so a
  // press that took a row, switch or slider never drags.
  if (zo_kesh_mdAll <= 0 || (touch != 0 && touch != LATCH_DRAGGING)) return;
  Latch(LATCH_OPTION_TOUCH) = LATCH_DRAGGING;
  // Vertical pointer motion, doubled, feeds the fling that ScrollList adds to the target; once it
  // exceeds 3 the list counts as dragged and stops scrolling toward the selection.
  MenuPos(MENUPOS_FLING) += 2 * zo_kesh_msy;
  if (std::abs(MenuPos(MENUPOS_FLING)) > FLING_DRAG) Latch(LATCH_LIST_DRAGGED) = 1;
}

void OptionsKeys(int lastRow) {
  const bool up = Held(CTRL_UP), down = Held(CTRL_DOWN);
  Release(LATCH_OPTION_UPDOWN, up || down);
  if ((up || down) && Latch(LATCH_OPTION_UPDOWN) == 0) {
    int& row = MenuPos(MENUPOS_OPTION_ROW);
    // Moving between rows clamps at both ends rather than wrapping.
    row = std::clamp(row + (up ? -1 : 1), 0, lastRow);
    Latch(LATCH_OPTION_UPDOWN) = 1;
    // Keys bring the selected row back into view even after a fling.
    Latch(LATCH_LIST_DRAGGED) = 0;
    Sfx(KESH_SFX_MOVE);
  }
  const bool leave = Held(CTRL_BUTTON3) || Held(CTRL_BACK);
  Release(LATCH_LEAVE, leave);
  // Button 3 or Back leaves only while this is the options screen, and only once per press.
  if (leave && Latch(LATCH_LEAVE) == 0 && zo_kesh_KESH_OptCred == OPTCRED_OPTIONS) {
    zo_kesh_LockKeys();
    LeaveOptions();
    Latch(LATCH_LIST_DRAGGED) = 0;
  }
}

}  // namespace

// --- Public functions ----------------------------------------------------------------------------
int zo_kesh_Option(int y, int setting, int row, int icon, String label, int min, int max, int style) {
  const int cx = zo_kesh_jscrw / 2;
  const int x0 = cx - ROW_HALF_WIDTH;
  // A setting outside the table draws nothing and returns 0.
  if (setting < 0 || setting >= KESH_SET_LENGTH) return 0;
  // A selected row near an edge moves the list target 16 units per update until the row is inside
  // the margin, unless the player dragged the list. This runs before culling, so an off-screen
  // selection still scrolls in.
  if (Selected(row) && Latch(LATCH_LIST_DRAGGED) == 0) {
    if (y < ROW_EDGE) MenuPos(MENUPOS_LIST_TARGET) += ROW_SCROLL_STEP;
    if (y > zo_kesh_jscrh - ROW_EDGE) MenuPos(MENUPOS_LIST_TARGET) -= ROW_SCROLL_STEP;
  }
  if (y < -ROW_CULL || y > zo_kesh_jscrh + ROW_CULL) return 0;

  // Row colours cycle through inks 1..9, so row 10 takes ink 2.
  const int colour = row % 9 + 1;
  const bool highlighted = Selected(row);
  zo_kesh_Ink(colour, highlighted ? 1.25f : 0.6f);
  zo_kesh_Alpha(highlighted ? 0.75f : 0.5f);
  zo_kesh_SetSize(1, 1);
  zo_kesh_Rect(x0, y - ROW_HEIGHT / 2, ROW_WIDTH, ROW_HEIGHT, 0, 0);
  // Any touch on a row while the press is free clears the dragged flag. An unselected row is also
  // selected and claims the press, so its switch or slider ignores that touch.
  if (zo_kesh_MouseIn(x0, y - ROW_HEIGHT / 2, ROW_WIDTH, ROW_HEIGHT) && Latch(LATCH_OPTION_TOUCH) == 0) {
    Latch(LATCH_LIST_DRAGGED) = 0;
    if (!Selected(row)) {
      MenuPos(MENUPOS_OPTION_ROW) = row;
      Latch(LATCH_OPTION_POINTER) = 1;
      Latch(LATCH_OPTION_TOUCH) = 1;
      Sfx(KESH_SFX_MOVE);
    }
  }

  Colour(0, 0, 0, 0.5f);
  zo_kesh_Rect(x0 + 1, y - 33, 66, 66, 0, 0);
  White(1);
  zo_kesh_DrawImg(KESH_IMG_OPTION_ICONS, x0 + 33, y, icon);
  zo_kesh_SetSize(0.5f, 0.5f);
  zo_kesh_Text(x0 + 4, y - 44, label, 0, 1, 0, 0);

  const bool selected = Selected(row);
  // The kind of control follows from the range: 0..1 is a switch, 0..10 a slider, and any other
  // range has no value control.
  if (min == 0 && max == 1) {
    DrawSwitch(cx, y, zo_kesh_KESH_Set[setting], style);
    if (selected) TouchSwitch(cx, y, setting);
  } else if (min == 0 && max == SLIDER_MAX) {
    DrawSlider(cx, y, setting, selected);
  }
  // Fired keys return 1 at once. Otherwise only row 0 returns 1, on a free touch inside the row's
  // band inset 64 units from the screen's sides.
  if (selected && OptionKeys(setting, min, max)) return 1;
  return row == 0 && selected && Latch(LATCH_OPTION_TOUCH) == 0 &&
                 zo_kesh_MouseIn(ROW_EDGE, y - ROW_HEIGHT / 2, zo_kesh_jscrw - 2 * ROW_EDGE, ROW_HEIGHT)
             ? 1
             : 0;
}

// Clearing the pointer latches while no pointer is down ends the last press's claim, so the next
// press can select, flip or drag again.
int zo_kesh_Options() {
  if (zo_kesh_mdAll <= 0) {
    Latch(LATCH_OPTION_POINTER) = 0;
    Latch(LATCH_OPTION_TOUCH) = 0;
  }
  zo_kesh_ResetDraw();
  zo_kesh_DriftBackground();
  // The list eases before the rows are laid out, because the rows are placed from its shown
  // position.
  ScrollList();
  const int lastRow = OptionRows();
  // A row such as Back may have left the options during OptionRows, in which case drag and keys
  // are skipped for this update.
  if (zo_kesh_KESH_OptCred != OPTCRED_OPTIONS) {
    zo_kesh_ResetDraw();
    return 0;
  }
  const int o = lastRow - 6;
  // Pushes the list back down by 8 per update while it is scrolled too far up. With o 1 on a
  // 600-high screen, this holds while the shown position is below -628.
  if (MenuPos(MENUPOS_LIST_SHOWN) + ROW_SPACING * o + LIST_PUSH_LIMIT < zo_kesh_jscrh / 2) {
    MenuPos(MENUPOS_LIST_TARGET) += 8;
  }
  DragList();
  OptionsKeys(lastRow);
  zo_kesh_ResetDraw();
  return 0;
}

int zo_kesh_FullscreenFlip() {
  // A new window shows that the player is there, as a key does: the pause
  // screen's icons stay for another while or come back.
  zo_kesh_KESH_MenuPos[MENUPOS_PAUSE_IDLE] = 0;
  // Toggles between 0 and 1.
  zo_kesh_KESH_Fullscreen = 1 - zo_kesh_KESH_Fullscreen;
  if (zo_kesh_KESH_Fullscreen == 1) {
    // Full screen takes the desktop mode's size, or the device size when no desktop mode is
    // returned.
    c_DisplayMode* desktop = zo_app_DesktopMode();
    const int w = desktop ? desktop->p_Width() : zo_app_DeviceWidth();
    const int h = desktop ? desktop->p_Height() : zo_app_DeviceHeight();
    zo_app_SetDeviceWindow(w, h, FULLSCREEN_FLAGS);
  } else {
    // Leaving full screen always opens a resizable, decorated 640 by 480 window.
    zo_app_SetDeviceWindow(WINDOWED_WIDTH, WINDOWED_HEIGHT, WINDOWED_FLAGS);
  }
  return 0;
}
