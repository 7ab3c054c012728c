// The application layer between the host and the game: c_App (the base of the
// game's application object and its hooks), c_GameDelegate (the host's
// delegate, which passes each call on to the hooks and to the devices) and the
// zo_app_ functions, which are all the framework and the game use of the host.
// It stands above the platform host and the graphics and audio devices, which
// it creates when the game starts (app/devices.h).
#pragma once

#include "host/glfw_game.h"
#include "host/input.h"
#include "runtime/array.h"
#include "runtime/gc.h"
#include "runtime/string.h"

class gxtkGraphics;
class gxtkAudio;

// --- Classes -------------------------------------------------------------------------------------
class c_App : public Object {
 public:
  // Registers the application with the host; a second application is a
  // runtime error ("App has already been created").
  c_App* m_new();

  virtual int p_OnCreate();
  virtual int p_OnResume();
  virtual int p_OnUpdate();
  virtual int p_OnRender();

  int p_OnLoading();
  int p_OnSuspend();
  int p_OnResize();
  // Both end the program (zo_app_EndApp); an application that keeps
  // something to save on its way out ends it itself.
  virtual int p_OnBack();
  virtual int p_OnClose();
};

// The host's delegate: device start-up and the update, render and input
// brackets around the application's hooks (app/devices.cpp).
class c_GameDelegate : public ZoGameDelegate {
 public:
  gxtkGraphics* m_graphics = nullptr;
  gxtkAudio* m_audio = nullptr;
  c_InputDevice* m_input = nullptr;

  c_GameDelegate* m_new();

  void StartGame() override;
  void SuspendGame() override;
  void ResumeGame() override;
  void UpdateGame() override;
  void RenderGame() override;
  void KeyEvent(int event, int data) override;
  void MouseEvent(int event, int data, float x, float y) override;
  void TouchEvent(int event, int data, float x, float y) override;
  void MotionEvent(int event, int data, float x, float y, float z) override;
  void DiscardGraphics() override;

  void mark() override;
};

class c_DisplayMode : public Object {
 public:
  int m_width = 0;
  int m_height = 0;

  c_DisplayMode* m_new(int width, int height);
  c_DisplayMode* m_new2();
  int p_Width();
  int p_Height();
};

// --- Module globals ------------------------------------------------------------------------------
// Gives the application layer's globals their start values, zo_app__game
// being the host object (ZoGame::_game, which must exist by then), and
// registers their roots with the collector.
void zoInit_app();

extern c_App* zo_app__app;
extern c_GameDelegate* zo_app__delegate;
extern ZoGame* zo_app__game;
extern int zo_app__devWidth;
extern int zo_app__devHeight;
extern Array<c_DisplayMode*> zo_app__displayModes;
extern c_DisplayMode* zo_app__desktopMode;
extern int zo_app__updateRate;

// --- Module functions ----------------------------------------------------------------------------
int zo_app_SetUpdateRate(int hertz);
int zo_app_Millisecs();
int zo_app_DeviceWidth();
int zo_app_DeviceHeight();
int zo_app_SetDeviceWindow(int width, int height, int flags);
// Re-reads the window size; on a change stores it and, with notifyApp, calls p_OnResize.
int zo_app_ValidateDeviceWindow(bool notifyApp);
String zo_app_LoadState();
int zo_app_SaveState(String state);
// The loaded state is not this program's: the next save keeps it aside.
int zo_app_KeepStateAside();
int zo_app_GetDate(Array<int> date);
Array<int> zo_app_GetDate2();
// Ends the program with exit status 0.
[[noreturn]] void zo_app_EndApp();

// Display modes (app/devices.cpp).
c_DisplayMode* zo_app_DesktopMode();
int zo_app_EnumDisplayModes();
