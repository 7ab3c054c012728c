// The program's host class. The program's main runs the start in this order:
// ZoVelkGame::Open (the windowing library and the host object), the runtime's
// start and the program's own start values and application, then RunAndClose
// (the loop while an application exists). A script exception escaping the
// program's start ends it through FailStart.
#pragma once

#include "host/glfw_game.h"

class ZoVelkGame : public ZoGlfwGame {
 public:
  // Registers the windowing library's error callback and starts GLFW; when
  // GLFW cannot start, prints "glfwInit failed" and exits with status -1.
  // Then makes the one host object, which has no window yet.
  static ZoVelkGame* Open();
  // Shuts GLFW down and ends the program through Die.
  void FailStart(ThrowableObject* exception);
  // Runs the loop while an application has registered its delegate, then
  // shuts GLFW down.
  void RunAndClose();
};

// The windowing library's error callback: prints "GLFW Error: err=%i, msg=%s"
// and carries on.
void onGlfwError(int error, const char* description);
