#include "host/platform.h"

#include "host/glfw_game.h"

int glfwGraphicsSeq = 0;

unsigned char* zo_platform_ReadFile(String path, int* length) {
  if (!ZoGame::_game) return nullptr;
  return ZoGame::_game->ReadFile(path, length);
}

unsigned char* zo_platform_LoadData(String path, int* length) {
  if (!ZoGame::_game) return nullptr;
  return ZoGame::_game->LoadData(path, length);
}

// The host keeps its window's size up to date from the size callback, which
// spares a round trip to the X server every frame.
void zo_platform_DrawableSize(int* width, int* height) {
  *width = 0;
  *height = 0;
  ZoGlfwGame* host = ZoGlfwGame::_glfwGame;
  if (host && host->Window()) {
    *width = host->GetDeviceWidth();
    *height = host->GetDeviceHeight();
  } else if (GLFWwindow* window = glfwGetCurrentContext()) {
    glfwGetFramebufferSize(window, width, height);
  }
}
