// The program's host class and its entry: ZoVelkGame::Main is the whole
// program (main only calls it).
#pragma once

#include "host/glfw_game.h"

class ZoVelkGame : public ZoGlfwGame {
 public:
  // Start-up in this order: the windowing library's error callback, GLFW, the
  // host object, the runtime and the application (zo_std_main), then the loop
  // while an application exists; GLFW is shut down on the way out. Returns 0.
  static int Main(int argc, const char** argv);
};

// The windowing library's error callback: prints "GLFW Error: err=%i, msg=%s"
// and carries on.
void onGlfwError(int error, const char* description);
