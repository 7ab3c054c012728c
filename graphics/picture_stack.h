// Picture stacks: the graphics device puts the pictures it loads into one
// 3-D texture per picture size, one slice a picture, so that drawing one
// picture after another of the same size changes no texture and starts no new
// draw call. Each picture keeps its own surface, size, frames and slot; only
// where its texels live changes.
//
// A slice is sampled with the same first two texture coordinates as a 2-D
// texture of the picture's own size, and OpenGL picks texels along them with
// the same rounding: a turned or scaled picture reads exactly the texels it
// would read from a texture of its own, which pictures packed side by side in
// one large 2-D texture do not (their coordinates carry the picture's offset,
// and samples near a texel edge can land on the neighbour). The third
// coordinate, the middle of the picture's slice, is the same at every corner.
//
// A stack takes pictures until its texture is first made, which is when one
// of its pictures is first drawn: the texture then has the depth the stack has
// reached, and later pictures of that size go to a new stack. Each picture's
// texels are uploaded into its slice by the picture itself, in every context,
// on its first draw there.
#pragma once

#include <GL/gl.h>

#include "runtime/gc.h"

class gxtkPictureStack : public Object {
 public:
  // The widest and tallest picture a stack takes, and the most slices it
  // holds: 256 is the least 3-D texture side every OpenGL 3 driver allows.
  // Larger pictures keep a texture of their own (gxtkUses3DTextures).
  static constexpr int kMaxPictureSide = 256;
  static constexpr int kMaxDepth = 256;

  int width = 0, height = 0;  // the size of every picture in the stack
  int depth = 0;              // pictures taken
  int contextSeq = -1;        // glfwGraphicsSeq when the texture was made; -1: none yet
  bool closed = false;        // true once the texture has been made: its depth is fixed
  GLuint textureName = 0;
  int textureWidth = 0, textureHeight = 0, textureDepth = 0;

  ~gxtkPictureStack() override;

  // Whether pictures of w x h texels of this depth go into stacks at all.
  static bool Takes(int w, int h, int depth);

  // Starts an empty stack for pictures of w x h texels.
  gxtkPictureStack* Start(int w, int h);

  // Takes one more picture of the stack's size and returns its slice; -1 when
  // the stack is closed or full.
  int Add();

  // Makes the texture current, creating it first in a new context: as large
  // as the stack, or the next powers of two when OpenGL refuses that.
  void Bind();
};
