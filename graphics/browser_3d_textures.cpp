// WebGL 1, which a browser build draws with, has no 3-D textures, and the
// picture stacks are never made there (zo_platform_Has3DTextures is false):
// these stand in for the two calls the stacks make so that the program
// links, and end it with a clear line if anything ever reaches them.
#include <GL/gl.h>

#include <cstdio>
#include <cstdlib>

namespace {

[[noreturn]] void NoVolumeTextures(const char* call) {
  std::fprintf(stderr, "%s called, but WebGL 1 has no 3-D textures\n", call);
  std::abort();
}

}  // namespace

extern "C" {

void glTexImage3D(GLenum, GLint, GLint, GLsizei, GLsizei, GLsizei, GLint, GLenum, GLenum, const void*) {
  NoVolumeTextures("glTexImage3D");
}

void glTexSubImage3D(GLenum, GLint, GLint, GLint, GLint, GLsizei, GLsizei, GLsizei, GLenum, GLenum, const void*) {
  NoVolumeTextures("glTexSubImage3D");
}

}  // extern "C"
