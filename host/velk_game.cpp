#include "host/velk_game.h"

#include <cstdio>
#include <cstdlib>

#include "runtime/errors.h"

void onGlfwError(int error, const char* description) {
  std::printf("GLFW Error: err=%i, msg=%s\n", error, description);
  std::fflush(stdout);
}

int ZoVelkGame::Main(int argc, const char** argv) {
  glfwSetErrorCallback(onGlfwError);
  if (!glfwInit()) {
    std::printf("glfwInit failed\n");
    std::fflush(stdout);
    std::exit(-1);
  }
  ZoVelkGame* game = new ZoVelkGame;
  try {
    zo_std_main(argc, argv);
  } catch (ThrowableObject* exception) {
    glfwTerminate();
    game->Die(exception);
  }
  if (game->Delegate()) game->Run();
  glfwTerminate();
  return 0;
}
