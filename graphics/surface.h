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
