// The platform as the engine's device libraries (graphics, audio, net) see
// it: file bytes, the count of OpenGL contexts and the size of the drawable.
// This header stays free of the windowing library, so that those libraries
// neither include GLFW nor call into the layers above them.
#pragma once

#include "runtime/string.h"

// Counts the OpenGL contexts the host has made; surfaces rebuild their
// textures when it has moved on since they made them.
extern int glfwGraphicsSeq;

// The whole file at path (a data URL or a plain path, mapped by the host) in
// one malloc'd buffer the caller frees; null without a host, when the file
// cannot be read, or when it holds more than maxBytes (the caller's limit, so
// an oversized file is never read whole). For decoders, which free the bytes
// once decoded.
unsigned char* zo_platform_ReadFile(String path, int maxBytes, int* length);
// The whole file at path, with no limit but the int byte count, for a caller
// that keeps the bytes: they are counted as memory allocated outside the
// collector.
unsigned char* zo_platform_LoadData(String path, int* length);

// What lies at a path, looked up without opening it: for messages that name
// what is wrong with a file before anything reads it.
struct PlatformEntry {
  bool exists = false;  // a file or a folder
  bool isFile = false;  // a regular file (or a link to one)
  long long size = 0;   // its size in bytes, for a file
};
PlatformEntry zo_platform_Entry(String path);
// The path in the file system that path names (data URLs mapped beside the
// executable); empty when it names no file.
String zo_platform_FilePath(String path);

// Whether the platform's OpenGL has 3-D textures. A browser's WebGL 1 has
// none: there every picture keeps a 2-D texture of its own.
bool zo_platform_Has3DTextures();

// The size of the window whose OpenGL context is current: the host's own
// window as its size callback last reported it or, in a program that made
// its own window, the current context's framebuffer; 0 x 0 without either.
void zo_platform_DrawableSize(int* width, int* height);
