// Textures: the helpers that surfaces, picture stacks and the device share to
// make OpenGL textures, and the pixel depths they are made from.
#pragma once

#include <GL/gl.h>

// Bytes a pixel of a decoded picture.
constexpr int kGrey = 1;
constexpr int kGreyAlpha = 2;
constexpr int kRgb = 3;
constexpr int kRgba = 4;

// When set, gxtkMakeTexture treats every size whose sides are not all powers of
// two as refused by OpenGL, as some implementations do; tests use it to reach
// the power-of-two fallback on drivers that accept any size.
extern bool gxtkRefuseNonPowerOfTwo;

// Whether textures are 3-D: picture stacks, and a 3-D texture of one slice
// for every other picture that 3-D textures can hold, so that a frame
// samples one kind of texture throughout. Switching OpenGL between 2-D and
// 3-D texturing from one draw call to the next costs Mesa about as much
// again as the draw call. Where the platform has no 3-D textures, every
// picture has a 2-D texture of its own.
bool gxtkUses3DTextures();

// The target of a picture's own texture of w x h texels in the current
// context: GL_TEXTURE_3D where 3-D textures are used and OpenGL takes one of
// that size, else GL_TEXTURE_2D.
GLenum gxtkTextureTarget(int w, int h);

struct gxtkTextureSize {
  int width = 0, height = 0, depth = 1;
};

// Generates and binds a texture of target (GL_TEXTURE_2D, or GL_TEXTURE_3D
// with wanted.depth slices) in format, filtered nearest and clamped to its
// edges, without contents; when OpenGL refuses that size (or
// gxtkRefuseNonPowerOfTwo asks), the next powers of two. The size
// made is returned in made.
GLuint gxtkMakeTexture(GLenum target, GLenum format, gxtkTextureSize wanted, gxtkTextureSize* made);
