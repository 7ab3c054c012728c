/*
 * Forwards the file calls to the running game host, giving null or an empty string when there is
 * none. It classifies a mapped path with stat. It reports the drawable size from the host's
 * window, or else from the current OpenGL context.
 */
#include "host/platform.h"

#include <sys/stat.h>

#include "host/glfw_game.h"

int glfwGraphicsSeq = 0;

unsigned char* zo_platform_ReadFile(String path, int maxBytes, int* length) {
  if (!ZoGame::_game) return nullptr;
  return ZoGame::_game->ReadFile(path, length, maxBytes);
}

unsigned char* zo_platform_LoadData(String path, int* length) {
  if (!ZoGame::_game) return nullptr;
  return ZoGame::_game->LoadData(path, length);
}

String zo_platform_FilePath(String path) {
  if (!ZoGame::_game) return String();
  return ZoGame::_game->PathToFilePath(path);
}

PlatformEntry zo_platform_Entry(String path) {
  PlatformEntry entry;
  const String file = zo_platform_FilePath(path);
  struct stat info;
  // A path that maps to nothing, or that stat cannot find, yields the all-false default entry.
  if (file.IsEmpty() || stat(file.ToUtf8().c_str(), &info) != 0) return entry;
  entry.exists = true;
  entry.isFile = S_ISREG(info.st_mode);
  // Folders and other non-regular entries keep size 0.
  if (entry.isFile) entry.size = info.st_size;
  return entry;
}

// The host keeps its window's size up to date from the size callback, which
// spares a round trip to the X server every frame.
void zo_platform_DrawableSize(int* width, int* height) {
  *width = 0;
  *height = 0;
  ZoGlfwGame* host = ZoGlfwGame::_glfwGame;
  // Without a host window the current context's framebuffer is asked; with neither, both stay 0.
  if (host && host->Window()) {
    *width = host->GetDeviceWidth();
    *height = host->GetDeviceHeight();
  } else if (GLFWwindow* window = glfwGetCurrentContext()) {
    glfwGetFramebufferSize(window, width, height);
  }
}
