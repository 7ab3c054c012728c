// Surfaces: one decoded image held as a premultiplied pixel copy in memory and
// as an OpenGL texture made from that copy on first use, rebuilt whenever the
// host has created a new OpenGL context (glfwGraphicsSeq has moved on).
#pragma once

#include <GL/gl.h>

#include <cstdint>

#include "runtime/gc.h"

class gxtkSurface : public Object {
 public:
  unsigned char* pixels = nullptr;  // owned, rows top first, depth bytes a pixel; freed with free()
  int width = 0, height = 0;
  int depth = 0;          // bytes a pixel: 1 grey, 2 grey and alpha, 3 RGB, 4 RGBA
  GLenum glFormat = 0;    // internal and upload format of the texture
  int contextSeq = -1;    // glfwGraphicsSeq when the texture was made; -1: no texture
  GLuint textureName = 0;
  float uScale = 0, vScale = 0;  // 1 / texture width, 1 / texture height

  // When set, Bind treats every texture whose sides are not both powers of two
  // as refused by OpenGL, as some implementations do; tests use it to reach the
  // power-of-two fallback on drivers that accept any size.
  static bool refuseNonPowerOfTwo;

  gxtkSurface() = default;
  ~gxtkSurface() override;

  virtual int Discard();
  virtual int Width();
  virtual int Height();
  virtual int Loaded();
  virtual void OnUnsafeLoadComplete();

  // Takes ownership of data (from malloc) and premultiplies it in place.
  void SetData(unsigned char* data, int width, int height, int depth);
  // Writes 0xAARRGGBB pixels into an RGBA surface (others are left unchanged).
  // A rectangle that does not lie inside the surface is refused.
  void SetSubData(int x, int y, int w, int h, const uint32_t* src, int pitch);
  // Makes the texture current, creating and filling it first when needed.
  void Bind();

 private:
  void DeleteTexture();
};
