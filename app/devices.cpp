/*
 * Implements the delegate the host calls for each game event, and the display-mode list. StartGame
 * builds the graphics, audio and input devices and installs each in its module before the first
 * hook runs. Each update and render re-checks the window size first, then brackets the
 * application's hook with the matching device calls. The host's display modes are reduced to one
 * c_DisplayMode per size, in the host's order.
 */
#include "app/devices.h"

#include "audio/audio.h"
#include "audio/device.h"
#include "graphics/device.h"
#include "graphics/graphics.h"

// --- The delegate --------------------------------------------------------------------------------

c_GameDelegate* c_GameDelegate::m_new() { return this; }

// The devices are reached through the delegate's fields, so marking them here keeps them alive
// with it.
void c_GameDelegate::mark() {
  ZoGameDelegate::mark();
  gc_mark_q(m_graphics);
  gc_mark_q(m_audio);
  gc_mark_q(m_input);
}

// The graphics device reads the size of the window whose context is current,
// so the host has opened the first window before this runs.
void c_GameDelegate::StartGame() {
  gc_assign(m_graphics, new gxtkGraphics());
  zo_graphics_SetGraphicsDevice(m_graphics);
  zo_graphics_SetFont(nullptr, DEFAULT_FONT_FIRST_CHAR);
  gc_assign(m_audio, new gxtkAudio());
  zo_audio_SetAudioDevice(m_audio);
  gc_assign(m_input, (new c_InputDevice)->m_new());
  zo_input_SetInputDevice(m_input);
  // Stores the size before any hook runs, without p_OnResize, and must precede
  // zo_app_EnumDisplayModes, whose desktop fallback reads it.
  zo_app_ValidateDeviceWindow(false);
  zo_app_EnumDisplayModes();
  zo_app__app->p_OnCreate();
}

void c_GameDelegate::SuspendGame() {
  m_audio->Suspend();
  zo_app__app->p_OnSuspend();
}

void c_GameDelegate::ResumeGame() {
  m_audio->Resume();
  zo_app__app->p_OnResume();
}

void c_GameDelegate::UpdateGame() {
  // With true, p_OnResize runs before p_OnUpdate whenever the window changed since the last check.
  zo_app_ValidateDeviceWindow(true);
  m_input->p_BeginUpdate();
  zo_app__app->p_OnUpdate();
  m_input->p_EndUpdate();
}

void c_GameDelegate::RenderGame() {
  zo_app_ValidateDeviceWindow(true);
  const int mode = m_graphics->BeginRender();
  // kRenderNone skips only the graphics module's begin and end; a hook is still called,
  // p_OnLoading for kRenderLoading and p_OnRender for every other mode.
  if (mode != gxtkGraphics::kRenderNone) zo_graphics_BeginRender(zo_app__devWidth, zo_app__devHeight);
  if (mode == gxtkGraphics::kRenderLoading) {
    zo_app__app->p_OnLoading();
  } else {
    zo_app__app->p_OnRender();
  }
  if (mode != gxtkGraphics::kRenderNone) zo_graphics_EndRender();
  m_graphics->EndRender();
}

void c_GameDelegate::KeyEvent(int event, int data) {
  m_input->p_KeyEvent(event, data);
  // Every key event reaches the input device first; only a key going down turns KEY_CLOSE or
  // KEY_BACK into a hook call.
  if (event != c_ZoGameEvent::KeyDown) return;
  if (data == KEY_CLOSE) {
    zo_app__app->p_OnClose();
  } else if (data == KEY_BACK) {
    zo_app__app->p_OnBack();
  }
}

void c_GameDelegate::MouseEvent(int event, int data, float x, float y) { m_input->p_MouseEvent(event, data, x, y); }

void c_GameDelegate::TouchEvent(int event, int data, float x, float y) { m_input->p_TouchEvent(event, data, x, y); }

void c_GameDelegate::MotionEvent(int event, int data, float x, float y, float z) {
  m_input->p_MotionEvent(event, data, x, y, z);
}

void c_GameDelegate::DiscardGraphics() { m_graphics->DiscardGraphics(); }

// --- Display modes -------------------------------------------------------------------------------

int zo_app_DisplayModeKey(int width, int height) {
  // Shifting unsigned keeps a width of 32768 or more from overflowing a signed int; 1920 by 1080
  // gives 1920 * 65536 + 1080 = 125830200.
  return static_cast<int>(static_cast<unsigned>(width) << 16) | height;
}

int zo_app_EnumDisplayModes() {
  Array<ZoDisplayMode*> modes = zo_app__game->GetDisplayModes();
  c_IntMap* seen = (new c_IntMap)->m_new();
  c_Stack* kept = (new c_Stack)->m_new();
  for (ZoDisplayMode* mode : modes) {
    const int key = zo_app_DisplayModeKey(mode->width, mode->height);
    // A repeated size is skipped, so the first mode of each size is kept.
    if (seen->p_Contains(key)) continue;
    c_DisplayMode* displayMode = (new c_DisplayMode)->m_new(mode->width, mode->height);
    seen->p_Insert(key, displayMode);
    kept->p_Push(displayMode);
  }
  gc_assign(zo_app__displayModes, kept->p_ToArray());

  ZoDisplayMode* desktop = zo_app__game->GetDesktopMode();
  // Without a desktop mode from the host, the desktop mode takes the current device size.
  c_DisplayMode* desktopMode = desktop ? (new c_DisplayMode)->m_new(desktop->width, desktop->height)
                                       : (new c_DisplayMode)->m_new(zo_app__devWidth, zo_app__devHeight);
  gc_assign(zo_app__desktopMode, desktopMode);
  return 0;
}

c_DisplayMode* zo_app_DesktopMode() { return zo_app__desktopMode; }
