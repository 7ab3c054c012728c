// Surfaces: one decoded image held as a premultiplied pixel copy in memory and
// as an OpenGL texture made from that copy on first use, rebuilt whenever the
// host has created a new OpenGL context (glfwGraphicsSeq has moved on).
//
// A picture the device loads from a file lets its pixel copy go once its
// texels are in a texture, and decodes the file again when a new context
// needs them: a picture is then held once, in its texture. Small pictures
// share a texture, a picture stack (graphics/picture_stack.h), with other
// pictures of their size.
#pragma once

#include <GL/gl.h>

#include <cstdint>

#include "graphics/picture_stack.h"
#include "runtime/gc.h"
#include "runtime/string.h"

class gxtkSurface : public Object {
 public:
  unsigned char* pixels = nullptr;  // owned, rows top first, depth bytes a pixel; freed with free()
  int width = 0, height = 0;
  int depth = 0;        // bytes a pixel: 1 grey, 2 grey and alpha, 3 RGB, 4 RGBA
  GLenum glFormat = 0;  // internal and upload format of the texture
  int contextSeq = -1;  // glfwGraphicsSeq when the texture was made; -1: no texture
  GLuint textureName = 0;
  float uScale = 0, vScale = 0;  // 1 / texture width, 1 / texture height

  // The picture stack holding the picture's texels in its slice, or none
  // when the surface has a 2-D texture of its own.
  gxtkPictureStack* stack = nullptr;
  int slice = 0;
  // The third texture coordinate of every vertex: the middle of the slice in
  // a stack's texture, or of the one slice of a 3-D texture of its own; 0
  // (unused) with a 2-D texture.
  float rCoord = 0;
  // GL_TEXTURE_3D for a picture in a stack or with a 3-D texture of its own,
  // GL_TEXTURE_2D otherwise; known once the texture is made.
  GLenum textureTarget = GL_TEXTURE_2D;
  // The texture a batch of this surface's vertices binds: the stack, or the
  // surface itself. Batches of equal owners share their draw calls.
  const Object* textureOwner = this;
  // The file the pixels were decoded from, decoded again when a texture is
  // made without the pixel copy; empty when the copy is the only one (made
  // or changed in memory).
  String reloadPath;

  // When set, Bind treats every texture whose sides are not both powers of two
  // as refused by OpenGL, as some implementations do; tests use it to reach the
  // power-of-two fallback on drivers that accept any size.
  static bool refuseNonPowerOfTwo;

  gxtkSurface() = default;
  ~gxtkSurface() override;
  void mark() override;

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

  // Puts the picture into a stack's slice; its texels go there on its first
  // draw in each context.
  void JoinStack(gxtkPictureStack* stack, int slice);

 private:
  void DeleteTexture();
  void LeaveStack();
  void BindInStack();
  void UploadIntoStack();
  // The pixel copy, decoded again from reloadPath when it was let go; false
  // when there is none to be had.
  bool RestorePixels();
  // Lets the pixel copy go when the file can give it back.
  void DropReloadablePixels();
};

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
// gxtkSurface::refuseNonPowerOfTwo asks), the next powers of two. The size
// made is returned in made.
GLuint gxtkMakeTexture(GLenum target, GLenum format, gxtkTextureSize wanted, gxtkTextureSize* made);
