// A small program on the real host, for the tests that run it as a process:
// its main starts it step by step as the game's main does; it counts its
// updates and renders, and reports what it sees on standard output.
// HOST_APP_MODE picks a variant:
//   (unset)  an application that runs until its window is closed;
//   noapp    no application object is created;
//   throw    a script exception escapes while the application is created.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "app/app.h"
#include "audio/audio.h"
#include "graphics/graphics.h"
#include "host/host.h"
#include "runtime/runtime.h"

namespace {

constexpr int REPORTED_UPDATES = 120;

const char* Mode() {
  const char* mode = std::getenv("HOST_APP_MODE");
  return mode ? mode : "";
}

void Say(const char* format, int value) {
  std::printf(format, value);
  std::printf("\n");
  std::fflush(stdout);
}

class CountingApp : public c_App {
 public:
  int updates = 0;
  int renders = 0;
  int firstUpdateMs = 0;

  CountingApp* m_new() {
    c_App::m_new();
    return this;
  }

  int p_OnCreate() override {
    Say("seed at create %i", zo_random_Seed);
    Say("window %i", zo_app_DeviceWidth() * 10000 + zo_app_DeviceHeight());
    Say("input device %i", zo_input_device != nullptr);
    zo_app_SetUpdateRate(60);
    glfwWindowHint(0, 0);  // an invalid hint: reported, and the program goes on
    return 0;
  }
  int p_OnUpdate() override {
    ++updates;
    if (updates == 1) firstUpdateMs = zo_app_Millisecs();
    if (updates == REPORTED_UPDATES) {
      Say("updates took %i ms", zo_app_Millisecs() - firstUpdateMs);
      Say("renders %i", renders);
    }
    return 0;
  }
  // Pacing is measured over updates without a suspension in between.
  int p_OnResume() override {
    if (updates < REPORTED_UPDATES) updates = renders = 0;
    return 0;
  }
  int p_OnRender() override {
    ++renders;
    return 0;
  }
};

// The program's start values, as the game's zoInit gives them.
void StartValues() {
  Say("host before globals %i", ZoGame::_game != nullptr);
  zoInit_runtime();
  zoInit_host();
  zoInit_graphics();
  zoInit_audio();
  zoInit_app();
  Say("game global is the host %i", zo_app__game == ZoGame::_game);
  Say("app before main %i", zo_app__app != nullptr);
}

// The application, as the game's zoMain creates it.
void CreateApplication() {
  if (std::strcmp(Mode(), "noapp") == 0) return;
  if (std::strcmp(Mode(), "throw") == 0) throw new ThrowableObject;
  (new CountingApp)->m_new();
  Say("delegate registered %i", ZoGame::_game->Delegate() == zo_app__delegate && zo_app__delegate != nullptr);
}

}  // namespace

// The start of the game's own main, step by step.
int main(int argc, const char** argv) {
  setenv("ALSOFT_DRIVERS", "null", 1);  // no sound card needed
  ZoVelkGame* host = ZoVelkGame::Open();
  try {
    zo_std_Start();
    StartValues();
    gc_init2();
    CreateApplication();
  } catch (ThrowableObject* exception) {
    host->FailStart(exception);
  }
  host->RunAndClose();
  return 0;
}
