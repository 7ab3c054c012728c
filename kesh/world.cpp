// Index of this file:
// - the frame's numbers and state, and rate counting
// - update steps
// - buffer steps
// - render steps
// - replaying the drawing list, and the camera
// - start values
// - the frame pipeline, and quitting

#include "kesh/world.h"

#include <algorithm>
#include <cstdlib>

#include "app/app.h"
#include "graphics/graphics.h"
#include "host/input.h"
#include "kesh/controls.h"
#include "kesh/draw.h"
#include "kesh/draw_list.h"
#include "kesh/profile.h"
#include "kesh/screens.h"
#include "kesh/settings.h"
#include "kesh/sound.h"
#include "kesh/tables.h"
#include "runtime/containers.h"
#include "runtime/errors.h"

// --- the frame's numbers and state, and rate counting --------------------------------------------

Array<float> zo_kesh_KESH_Data;

namespace {

constexpr int DATA_LENGTH = 50;

// The function keys handled in every update.
constexpr int FKEY_OVERLAY = KeyOfFunction(1);
constexpr int FKEY_SCREENSHOT = KeyOfFunction(2);
constexpr int FKEY_QUIT = KeyOfFunction(4);
constexpr int FKEY_FULLSCREEN = KeyOfFunction(11);

constexpr int PAUSE_SELECTION_RESUME = 1;

constexpr int RATE_PERIOD_MS = 1000;
constexpr float CLS_FADE = 0.0625f;        // share of the way to the target per update
constexpr float PAD_PER_UNIT = 0.015625f;  // full deflection at 64 units
constexpr int PAD_DRAG = 8;                // centre drag per update beyond full deflection
constexpr int MAX_VOLUME_SETTING = 10;

constexpr float CLEAR_MARGIN = 128;  // the clear rectangle overlaps the device by this
constexpr float OVERSCAN_SHRINK = 2.0f / 101.0f;
// The virtual screen's long side is the target size. Outside play (and while
// paused) its short side never falls below that of a 16:9 screen, so that the
// menus, laid out for 800 x 450, fit across a tall or a wide window, which
// shows them smaller; play fits its field to any shape itself.
constexpr float SCREEN_SHORT_SIDE_MIN = 450;
// Keeps a side that comes out a hair under a whole unit (449.9998) whole.
constexpr float SCREEN_SIDE_ROUNDING = 1e-3f;
constexpr float OVERSCAN_SHIFT = 10;

constexpr float OVERLAY_SCALE = 0.5f;
constexpr float OVERLAY_X = 16;
constexpr float OVERLAY_BOTTOM = 32;
constexpr int OVERLAY_TEXT_MAX = 96;

// The replay's triangle: six coordinates passed to the drawing module. Kept
// as a global so that a render allocates nothing.
Array<float> g_triangle;

// Which rule measured the virtual screen that the list being drawn, and the
// published list, are laid out on (true: play's). An update picks the rule
// once, at its start, and the render replays a list by the rule it was drawn
// for, so that a change of screen during an update (a game started, a pause)
// never shows a list on a virtual screen of the other rule, and a level is
// sized on play's screen however renders and updates interleave.
bool g_drawnForPlay;
bool g_publishedForPlay;
// The device size the last update measured; 0 x 0 once the window is
// replaced, so that the next update meets a new one even at the same size.
int g_updateW, g_updateH;

void MarkRoots() {
  gc_mark_q(zo_kesh_KESH_Data);
  gc_mark_q(g_triangle);
}

// Counts one event for a per-second rate: `total` and `soFar` grow; once a
// second has passed since `stamp`, the count becomes the rate.
void CountRate(int total, int soFar, int rate, int stamp) {
  Array<float>& d = zo_kesh_KESH_Data;
  d[total] += 1;
  d[soFar] += 1;
  const int now = zo_app_Millisecs();
  if (std::abs(now - static_cast<int>(d[stamp])) >= RATE_PERIOD_MS) {
    d[rate] = d[soFar];
    d[soFar] = 0;
    d[stamp] = static_cast<float>(now);
  }
}

// --- update steps --------------------------------------------------------------------------------

void HandleFunctionKeys() {
  if (zo_input_KeyHit(FKEY_OVERLAY) > 0) {
    zo_kesh_KESH_DebugMode = 1 - zo_kesh_KESH_DebugMode;
    zo_kesh_KESH_Set[SET_DEBUG_MODE] = zo_kesh_KESH_DebugMode;
  }
  if (zo_input_KeyHit(FKEY_SCREENSHOT) > 0) {
    zo_kesh_KESH_ScreenshotMode = 1 - zo_kesh_KESH_ScreenshotMode;
    zo_kesh_KESH_Set[SET_SCREENSHOT_MODE] = zo_kesh_KESH_ScreenshotMode;
  }
  if (zo_input_KeyHit(FKEY_FULLSCREEN) > 0) zo_kesh_FullscreenFlip();
  if (zo_input_KeyHit(FKEY_QUIT) > 0) zo_kesh_Quit();
}

void FadeClearColour() {
  Array<float>& s = zo_kesh_KESH_DrawStyle;
  for (int c = DS_CLS_RED; c < DS_CLS_RED + 3; ++c) {
    s[c] = s[c] - (s[c] - s[c + DS_CLS_TARGET_OFFSET]) * CLS_FADE;
  }
}

// Before the first render the scale is still 0: positions then stay in
// device pixels instead of becoming infinite.
float PointerDivisor() { return zo_kesh_KESH_Scale > 0 ? zo_kesh_KESH_Scale : 1.0f; }

void ReadPointer() {
  Array<float>& t = zo_kesh_KESH_Touch;
  const float divisor = PointerDivisor();
  t[TOUCH_ANY] = zo_input_KeyDown(KEY_LMB) ? 1.0f : 0.0f;
  t[TOUCH_ANY + 1] = zo_input_MouseX() / divisor;
  t[TOUCH_ANY + 2] = zo_input_MouseY() / divisor;
  bool earlier = false;
  for (int i = 0; i < KESH_TOUCHES; ++i) {
    const int base = TOUCH_STRIDE * i;
    t[base] = 0;
    if (!zo_input_TouchDown(i)) continue;
    float x = zo_input_TouchX(i) / divisor;
    float y = zo_input_TouchY(i) / divisor;
    if (zo_kesh_isOuya == 1) {
      // The console's touch pad is no pointer on the screen.
      x = KESH_NO_POINTER;
      y = KESH_NO_POINTER;
    } else {
      t[base] = 1;
    }
    t[base + 1] = x;
    t[base + 2] = y;
    if (!earlier) {
      t[TOUCH_ANY] = 1;
      t[TOUCH_ANY + 1] = x;
      t[TOUCH_ANY + 2] = y;
      earlier = true;
    }
  }
  zo_kesh_mdAll = static_cast<int>(t[TOUCH_ANY]);
  zo_kesh_mx = static_cast<int>(t[TOUCH_ANY + 1]);
  zo_kesh_my = static_cast<int>(t[TOUCH_ANY + 2]);
}

// One axis of the virtual pad: deflection of the pointer from the centre,
// dragging the centre along once the pointer is beyond full deflection.
void PadAxis(int pointer, int& centre, float& deflection) {
  const float d = (pointer - centre) * PAD_PER_UNIT;
  if (d < -1) {
    deflection = -1;
    centre -= PAD_DRAG;
  } else if (d > 1) {
    deflection = 1;
    centre += PAD_DRAG;
  } else {
    deflection = d;
  }
}

void UpdatePad() {
  if (zo_kesh_mdAll > 0) {
    if (zo_kesh_mPadcx == KESH_NO_POINTER) {
      zo_kesh_mPadcx = zo_kesh_mx;
      zo_kesh_mPadcy = zo_kesh_my;
    }
    if (zo_kesh_mPadcx >= KESH_NO_POINTER + 1 && zo_kesh_KESH_AllowMouseControl == 1) {
      PadAxis(zo_kesh_mx, zo_kesh_mPadcx, zo_kesh_mPadx);
      PadAxis(zo_kesh_my, zo_kesh_mPadcy, zo_kesh_mPady);
    }
    if (zo_kesh_mwx >= KESH_NO_POINTER + 1) {
      zo_kesh_msx = zo_kesh_mx - zo_kesh_mwx;
      zo_kesh_msy = zo_kesh_my - zo_kesh_mwy;
    }
    zo_kesh_mwx = zo_kesh_mx;
    zo_kesh_mwy = zo_kesh_my;
  } else {
    zo_kesh_mwx = KESH_NO_POINTER;
    zo_kesh_mwy = KESH_NO_POINTER;
    zo_kesh_mPadcx = KESH_NO_POINTER;
    zo_kesh_mdis[MDIS_POINTER] = 0;
  }
}

void ClampSoundVolumeSetting() {
  zo_kesh_KESH_Set[SET_SOUND_VOLUME] = std::clamp(zo_kesh_KESH_Set[SET_SOUND_VOLUME], 0, MAX_VOLUME_SETTING);
}

// --- buffer steps --------------------------------------------------------------------------------

int AppendAscii(char16_t* out, int at, const char* text) {
  while (*text) out[at++] = static_cast<char16_t>(*text++);
  return at;
}

// "Update u - Render r (n sprites)", built without allocating.
void DrawRateOverlay() {
  const int u = static_cast<int>(zo_kesh_KESH_Data[DATA_UPDATE_RATE]);
  const int r = static_cast<int>(zo_kesh_KESH_Data[DATA_RENDER_RATE]);
  const int n = static_cast<int>(zo_kesh_KESH_Data[DATA_REPLAYED]);
  zo_kesh_ResetDraw();
  zo_kesh_KESH_DrawStyle[DS_SCALE_X] = OVERLAY_SCALE;
  zo_kesh_KESH_DrawStyle[DS_SCALE_Y] = OVERLAY_SCALE;
  if (zo_kesh_KESH_Font == 0) return;
  char16_t text[OVERLAY_TEXT_MAX];
  int len = AppendAscii(text, 0, "Update ");
  len += zo_kesh_IntUnits(u, text + len);
  len = AppendAscii(text, len, " - Render ");
  len += zo_kesh_IntUnits(r, text + len);
  len = AppendAscii(text, len, " (");
  len += zo_kesh_IntUnits(n, text + len);
  len = AppendAscii(text, len, " sprites)");
  zo_kesh_TextUnits(OVERLAY_X, static_cast<float>(zo_kesh_jscrh) - OVERLAY_BOTTOM, text, len, 0, 0, 0, 0);
}

// The two lists trade places instead of copying one into the other: the
// published one then holds the same numbers as a copy would, and the next
// update records over the old published list, whose records it never reads.
// A copy of a full list cost more than recording it.
void Publish() {
  if (zo_kesh_Sprtup <= KESH_PUBLISH_MIN) return;
  const Array<float> recorded = zo_kesh_KESH_Draw;
  gc_assign(zo_kesh_KESH_Draw, zo_kesh_KESH_Buffer);
  gc_assign(zo_kesh_KESH_Buffer, recorded);
  zo_kesh_Bufferup = zo_kesh_Sprtup;
  zo_kesh_Sprtup = 0;
  g_publishedForPlay = g_drawnForPlay;
}

// --- render steps --------------------------------------------------------------------------------

void RaiseFrameCounts() {
  for (int slot = 0; slot < KESH_DRAWABLE_SLOT_END; ++slot) {
    if (zo_kesh_KESH_ImgD[slot] <= 0) zo_kesh_KESH_ImgD[slot] = 1;
  }
}

// A game's start counts as play: its first level takes its field's size
// from play's screen.
bool ScreenRuleIsPlay() {
  return (zo_kesh_KESH_GameMode == GAMEMODE_PLAY || zo_kesh_KESH_GameMode == GAMEMODE_START) &&
         zo_kesh_KESH_Paused != 1;
}

void MeasureScreen(int w, int h, bool forPlay) {
  zo_kesh_RealW = zo_kesh_WRealW = w;
  zo_kesh_RealH = zo_kesh_WRealH = h;
  const float target = static_cast<float>(zo_kesh_KESH_TargetSize);
  const float sw = w / target;
  const float sh = h / target;
  const float shortSide = static_cast<float>(w < h ? w : h) / SCREEN_SHORT_SIDE_MIN;
  zo_kesh_KESH_Scale = sw > sh ? sw : sh;
  if (!forPlay && shortSide < zo_kesh_KESH_Scale) zo_kesh_KESH_Scale = shortSide;
  // A device of no size (none yet) would make the virtual screen infinite.
  if (zo_kesh_KESH_Scale <= 0) return;
  zo_kesh_jscrw = static_cast<int>(w / zo_kesh_KESH_Scale + SCREEN_SIDE_ROUNDING);
  zo_kesh_jscrh = static_cast<int>(h / zo_kesh_KESH_Scale + SCREEN_SIDE_ROUNDING);
}

// The update lays its drawing out on the screen of the window as it is now
// (F11 above may just have replaced it). A device of no size yet keeps the
// screen the last render measured.
void MeasureScreenForUpdate() {
  g_drawnForPlay = ScreenRuleIsPlay();
  const int w = zo_app_DeviceWidth(), h = zo_app_DeviceHeight();
  if (w > 0 && h > 0) MeasureScreen(w, h, g_drawnForPlay);
  // A new window (F11, a resize) shows that the player is there, as a key
  // does: the pause screen's icons, which slide away after a while without
  // input, stay for another while or come back.
  if (w != g_updateW || h != g_updateH) zo_kesh_KESH_MenuPos[MENUPOS_PAUSE_IDLE] = 0;
  g_updateW = w;
  g_updateH = h;
}

void ClearScreen(int w, int h) {
  const Array<float>& s = zo_kesh_KESH_DrawStyle;
  if (zo_kesh_KESH_Paused == 1) {
    zo_graphics_SetColor(0, 0, 0);
    zo_graphics_SetAlpha(1);
  } else {
    zo_graphics_SetColor(s[DS_CLS_RED], s[DS_CLS_RED + 1], s[DS_CLS_RED + 2]);
    zo_graphics_SetAlpha(s[DS_CLS_ALPHA]);
  }
  zo_graphics_DrawRect(-CLEAR_MARGIN, -CLEAR_MARGIN, w + 2 * CLEAR_MARGIN, h + 2 * CLEAR_MARGIN);
}

void SetScreenMatrix(int w, int h) {
  const float o = static_cast<float>(zo_kesh_KESH_Set[SET_OVERSCAN]);
  const float f = (1 - o * OVERSCAN_SHRINK) * zo_kesh_KESH_Scale;
  zo_graphics_SetMatrix(f, 0, 0, f, 0, 0);
  const float aspect = w > 0 ? static_cast<float>(h) / static_cast<float>(w) : 0.0f;
  zo_graphics_Transform(1, 0, 0, 1, OVERSCAN_SHIFT * o, OVERSCAN_SHIFT * o * aspect);
}

// --- replaying the drawing list, and the camera --------------------------------------------------

// Whether a record's slot or frame number, rounded down, lies in [0, end):
// compared as it is, so that a negative or huge value (or NaN) is none and a
// valid one needs no conversion first.
bool IndexBelow(float v, int end) { return v >= 0 && v < static_cast<float>(end); }

void ReplayImage(const float* r) {
  if (!IndexBelow(r[KESH_REC_SLOT], KESH_IMAGE_SLOTS)) return;
  c_Image* image = zo_kesh_KESH_Img[static_cast<int>(r[KESH_REC_SLOT])];
  // An empty slot (a failed load) or a frame count larger than the picture
  // holds draws nothing rather than reading past the image.
  if (!image || !IndexBelow(r[KESH_REC_FRAME], image->m_frames.Length())) return;
  zo_graphics_DrawImage2(image, r[KESH_REC_X], r[KESH_REC_Y], r[DS_ROTATION], r[DS_SCALE_X], r[DS_SCALE_Y],
                         static_cast<int>(r[KESH_REC_FRAME]));
}

// Every record sets alpha and colour; they reach the drawing module only when
// they differ from what it holds, which is most of the time the last record's.
void ReplayColour(const float* r) {
  const c_GraphicsContext* c = zo_graphics_context;
  if (r[DS_ALPHA] != c->m_alpha) zo_graphics_SetAlpha(r[DS_ALPHA]);
  if (r[DS_RED] != c->m_red || r[DS_GREEN] != c->m_green || r[DS_BLUE] != c->m_blue) {
    zo_graphics_SetColor(r[DS_RED], r[DS_GREEN], r[DS_BLUE]);
  }
}

void ReplayRecord(const float* r) {
  ReplayColour(r);
  const int code = static_cast<int>(r[KESH_REC_CODE]);
  // Nearly every record is an image: tested before the table of the others.
  if (code == KESH_CMD_IMAGE) {
    ReplayImage(r);
    return;
  }
  const float* o = r + KESH_REC_OPERAND;
  switch (code) {
    case KESH_CMD_RECT: zo_graphics_DrawRect(o[1], o[2], o[3], o[4]); break;
    case KESH_CMD_OVAL: zo_graphics_DrawOval(o[1], o[2], o[3], o[4]); break;
    case KESH_CMD_TRIANGLE:
      for (int i = 0; i < 6; ++i) g_triangle[i] = o[1 + i];
      zo_graphics_DrawPoly(g_triangle);
      break;
    case KESH_CMD_LINE: zo_graphics_DrawLine(o[1], o[2], o[3], o[4]); break;
    case KESH_CMD_MATRIX:
      zo_graphics_SetMatrix(zo_kesh_KESH_Scale, r[DS_SKEW_Y], r[DS_SKEW_X], zo_kesh_KESH_Scale, 0, 0);
      break;
    case KESH_CMD_BLEND:
      zo_graphics_SetBlend(gxtkGraphics::kBlendAlpha);
      if (static_cast<int>(o[1]) == KESH_BLEND_ADDITIVE) zo_graphics_SetBlend(gxtkGraphics::kBlendAdditive);
      break;
    default: break;
  }
}

void EaseCamera() {
  zo_kesh_KESH_ScrollX = (zo_kesh_scrx - zo_kesh_aimx) / zo_kesh_KESH_ScrollSpeedX;
  zo_kesh_scrx -= zo_kesh_KESH_ScrollX;
  zo_kesh_KESH_ScrollY = (zo_kesh_scry - zo_kesh_aimy) / zo_kesh_KESH_ScrollSpeedY;
  zo_kesh_scry -= zo_kesh_KESH_ScrollY;
}

}  // namespace

// --- start values --------------------------------------------------------------------------------

void zoInit_kesh_world() {
  gc_assign(zo_kesh_KESH_Data, Array<float>(DATA_LENGTH));
  gc_assign(g_triangle, Array<float>(6));
  g_drawnForPlay = g_publishedForPlay = false;
  g_updateW = g_updateH = 0;
  gc_add_roots(MarkRoots);
}

// --- the frame pipeline, and quitting ------------------------------------------------------------

int zo_kesh_UpdateWorld() {
  CountRate(DATA_TOTAL_UPDATES, DATA_UPDATES_SO_FAR, DATA_UPDATE_RATE, DATA_UPDATE_STAMP);
  if (zo_kesh_KESH_GameMode != GAMEMODE_PLAY) {
    zo_kesh_KESH_Paused = 0;
    zo_kesh_KESH_MenuPos[MENUPOS_PAUSE_SELECTION] = PAUSE_SELECTION_RESUME;
  }
  HandleFunctionKeys();
  MeasureScreenForUpdate();
  FadeClearColour();
  ReadPointer();
  UpdatePad();
  zo_kesh_DoControls();
  zo_kesh_ApplyMusicVolume();
  ClampSoundVolumeSetting();
  return 0;
}

int zo_kesh_Buffer() {
  zo_kesh_DoParticles();
  if (zo_kesh_KESH_DebugMode == 1) DrawRateOverlay();
  Publish();
  return 0;
}

int zo_kesh_RenderWorld() {
  zo_kesh_KESH_Orientation = zo_kesh_jscrh > zo_kesh_jscrw ? KESH_PORTRAIT : KESH_LANDSCAPE;
  RaiseFrameCounts();
  if (zo_kesh_Bufferup > KESH_REPLAY_LIMIT) zo_kesh_Bufferup = KESH_REPLAY_LIMIT;
  CountRate(DATA_TOTAL_RENDERS, DATA_RENDERS_SO_FAR, DATA_RENDER_RATE, DATA_RENDER_STAMP);
  const int w = zo_app_DeviceWidth();
  const int h = zo_app_DeviceHeight();
  MeasureScreen(w, h, g_publishedForPlay);
  ClearScreen(w, h);
  SetScreenMatrix(w, h);
  zo_graphics_SetBlend(gxtkGraphics::kBlendAlpha);
  const float* list = zo_kesh_KESH_Buffer.Data();
  const float* const end = list + KESH_RECORD_SIZE * zo_kesh_Bufferup;
  for (const float* r = list; r < end; r += KESH_RECORD_SIZE) ReplayRecord(r);
  zo_kesh_ResetDraw();
  zo_kesh_KESH_Data[DATA_REPLAYED] = static_cast<float>(zo_kesh_Bufferup);
  EaseCamera();
  return 0;
}

void zo_kesh_Quit() {
  zo_kesh_SaveIfChanged();
  zoError(String());
}
