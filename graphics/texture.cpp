/*
 * Makes the textures that surfaces and picture stacks draw from: gxtkTextureTarget chooses 3-D
 * when the driver's largest 3-D side holds the picture, and gxtkMakeTexture creates a
 * nearest-filtered, edge-clamped texture of the wanted size, falling back to the next powers of
 * two when OpenGL reports an error or gxtkRefuseNonPowerOfTwo is set. Callers read the size
 * actually allocated from made to scale their texture coordinates.
 */
#include "graphics/texture.h"

#include "host/platform.h"

namespace {

int PowerOfTwoAtLeast(int n) {
  int p = 1;
  while (p < n && p < (1 << 30)) p <<= 1;
  return p;
}

bool IsPowerOfTwo(int n) { return n > 0 && (n & (n - 1)) == 0; }

// Errors left over from earlier calls would look like a refusal of the next
// texture allocation.
void DrainGlErrors() {
  constexpr int kMaxPendingErrors = 16;
  // Bounded so the loop ends even if errors keep being reported.
  for (int i = 0; i < kMaxPendingErrors && glGetError() != GL_NO_ERROR; ++i) {
  }
}

bool IsPowerOfTwoSize(gxtkTextureSize size) {
  return IsPowerOfTwo(size.width) && IsPowerOfTwo(size.height) && IsPowerOfTwo(size.depth);
}

void AllocateTexture(GLenum target, GLenum format, gxtkTextureSize size) {
  if (target == GL_TEXTURE_3D) {
    glTexImage3D(target, 0, format, size.width, size.height, size.depth, 0, format, GL_UNSIGNED_BYTE, nullptr);
  } else {
    glTexImage2D(target, 0, format, size.width, size.height, 0, format, GL_UNSIGNED_BYTE, nullptr);
  }
}

}  // namespace

bool gxtkRefuseNonPowerOfTwo = false;

bool gxtkUses3DTextures() { return zo_platform_Has3DTextures(); }

// An OpenGL without 3-D textures reports no largest side for them.
GLenum gxtkTextureTarget(int w, int h) {
  if (!gxtkUses3DTextures()) return GL_TEXTURE_2D;
  GLint largest = 0;
  glGetIntegerv(GL_MAX_3D_TEXTURE_SIZE, &largest);
  return w <= largest && h <= largest ? GL_TEXTURE_3D : GL_TEXTURE_2D;
}

GLuint gxtkMakeTexture(GLenum target, GLenum format, gxtkTextureSize wanted, gxtkTextureSize* made) {
  GLuint name = 0;
  glGenTextures(1, &name);
  glBindTexture(target, name);
  glTexParameteri(target, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
  glTexParameteri(target, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
  glTexParameteri(target, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(target, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  if (target == GL_TEXTURE_3D) glTexParameteri(target, GL_TEXTURE_WRAP_R, GL_CLAMP_TO_EDGE);
  *made = wanted;
  DrainGlErrors();
  AllocateTexture(target, format, wanted);
  const bool refused = glGetError() != GL_NO_ERROR;
  // A refused 300 x 200 x 1 request is allocated again as 512 x 256 x 1.
  if (refused || (gxtkRefuseNonPowerOfTwo && !IsPowerOfTwoSize(wanted))) {
    *made = {PowerOfTwoAtLeast(wanted.width), PowerOfTwoAtLeast(wanted.height), PowerOfTwoAtLeast(wanted.depth)};
    AllocateTexture(target, format, *made);
  }
  return name;
}
