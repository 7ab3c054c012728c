/*
 * Starts and stops GLFW around the host's run and prints GLFW's errors.
 */
#include "host/velk_game.h"

#include <cstdio>
#include <cstdlib>

#include "runtime/errors.h"

void onGlfwError(int error, const char* description) {
  std::printf("GLFW Error: err=%i, msg=%s\n", error, description);
  // Flushed at once so the message is not left in the buffer if the program exits soon after.
  std::fflush(stdout);
}

ZoVelkGame* ZoVelkGame::Open() {
  glfwSetErrorCallback(onGlfwError);
  if (!glfwInit()) {
    std::printf("glfwInit failed\n");
    std::fflush(stdout);
    std::exit(-1);
  }
  return new ZoVelkGame;
}

void ZoVelkGame::FailStart(ThrowableObject* exception) {
  glfwTerminate();
  Die(exception);
}

void ZoVelkGame::RunAndClose() {
  if (Delegate()) Run();
  glfwTerminate();
}
