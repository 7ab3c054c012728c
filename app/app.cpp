/*
 * Holds the application layer's globals and the zo_app_ calls the game makes of the host.
 * c_App::m_new registers the one application and gives the host a new c_GameDelegate, through
 * which the host's events reach the application's hooks. The device size is cached in
 * zo_app__devWidth and zo_app__devHeight and changes only in zo_app_ValidateDeviceWindow, so
 * readers see the size as of the last check.
 */
#include "app/app.h"

#include "runtime/errors.h"

c_App* zo_app__app = nullptr;
c_GameDelegate* zo_app__delegate = nullptr;
ZoGame* zo_app__game = nullptr;
int zo_app__devWidth = 0;
int zo_app__devHeight = 0;
Array<c_DisplayMode*> zo_app__displayModes;
c_DisplayMode* zo_app__desktopMode = nullptr;
int zo_app__updateRate = 0;

namespace {

constexpr int DATE2_LENGTH = 7;

// Root callback registered by zoInit_app; the objects these globals point to are kept alive
// through it.
void MarkAppRoots() {
  gc_mark_q(zo_app__app);
  gc_mark_q(zo_app__delegate);
  gc_mark_q(zo_app__displayModes);
  gc_mark_q(zo_app__desktopMode);
}

}  // namespace

void zoInit_app() {
  gc_assign(zo_app__app, nullptr);
  gc_assign(zo_app__delegate, nullptr);
  zo_app__game = ZoGame::_game;
  zo_app__devWidth = 0;
  zo_app__devHeight = 0;
  gc_assign(zo_app__displayModes, Array<c_DisplayMode*>());
  gc_assign(zo_app__desktopMode, nullptr);
  zo_app__updateRate = 0;
  gc_add_roots(MarkAppRoots);
}

// --- c_App ---------------------------------------------------------------------------------------

c_App* c_App::m_new() {
  // The check relies on zoInit_app having set zo_app__app to null; the delegate is made once, with
  // the application.
  if (zo_app__app) zoError("App has already been created");
  gc_assign(zo_app__app, this);
  gc_assign(zo_app__delegate, (new c_GameDelegate)->m_new());
  zo_app__game->SetDelegate(zo_app__delegate);
  return this;
}

int c_App::p_OnCreate() { return 0; }
int c_App::p_OnResume() { return 0; }
int c_App::p_OnUpdate() { return 0; }
int c_App::p_OnRender() { return 0; }
int c_App::p_OnLoading() { return 0; }
int c_App::p_OnSuspend() { return 0; }
int c_App::p_OnResize() { return 0; }

int c_App::p_OnBack() { zo_app_EndApp(); }

int c_App::p_OnClose() { zo_app_EndApp(); }

// --- c_DisplayMode -------------------------------------------------------------------------------

c_DisplayMode* c_DisplayMode::m_new(int width, int height) {
  m_width = width;
  m_height = height;
  return this;
}

c_DisplayMode* c_DisplayMode::m_new2() { return this; }
int c_DisplayMode::p_Width() { return m_width; }
int c_DisplayMode::p_Height() { return m_height; }

// --- Module functions ----------------------------------------------------------------------------

int zo_app_SetUpdateRate(int hertz) {
  zo_app__updateRate = hertz;
  zo_app__game->SetUpdateRate(hertz);
  return 0;
}

int zo_app_Millisecs() { return zo_app__game->Millisecs(); }
int zo_app_DeviceWidth() { return zo_app__devWidth; }
int zo_app_DeviceHeight() { return zo_app__devHeight; }

int zo_app_SetDeviceWindow(int width, int height, int flags) {
  zo_app__game->SetDeviceWindow(width, height, flags);
  // Passes false, so a size the program sets itself never reaches p_OnResize, and because it is
  // stored here the next check in UpdateGame sees no change either.
  zo_app_ValidateDeviceWindow(false);
  return 0;
}

int zo_app_ValidateDeviceWindow(bool notifyApp) {
  const int width = zo_app__game->GetDeviceWidth();
  const int height = zo_app__game->GetDeviceHeight();
  // An unchanged size stores nothing and calls no hook; a window still 800 by 600 returns at once.
  if (width == zo_app__devWidth && height == zo_app__devHeight) return 0;
  zo_app__devWidth = width;
  zo_app__devHeight = height;
  if (notifyApp) zo_app__app->p_OnResize();
  return 0;
}

String zo_app_LoadState() { return zo_app__game->LoadState(); }

int zo_app_SaveState(String state) {
  zo_app__game->SaveState(state);
  return 0;
}

int zo_app_KeepStateAside() {
  zo_app__game->KeepStateAside();
  return 0;
}

int zo_app_GetDate(Array<int> date) {
  zo_app__game->GetDate(date);
  return 0;
}

Array<int> zo_app_GetDate2() {
  // The host fills a fresh array of DATE2_LENGTH ints, where zo_app_GetDate fills whatever array
  // the caller passes.
  Array<int> date(DATE2_LENGTH);
  zo_app__game->GetDate(date);
  return date;
}

void zo_app_EndApp() { zoError(String()); }
