/*
 * A stack counts the slices Add hands out until its first Bind in a live context, which fixes that
 * count as the 3-D texture's depth and closes the stack; the texture is made again whenever
 * glfwGraphicsSeq changes, and deleted only when it belongs to the current context.
 */
#include "graphics/picture_stack.h"

#include "graphics/texture.h"
#include "host/platform.h"

gxtkPictureStack::~gxtkPictureStack() {
  if (contextSeq == glfwGraphicsSeq) glDeleteTextures(1, &textureName);
}

bool gxtkPictureStack::Takes(int w, int h, int depth) {
  return gxtkUses3DTextures() && depth == kRgba && w > 0 && h > 0 && w <= kMaxPictureSide && h <= kMaxPictureSide;
}

gxtkPictureStack* gxtkPictureStack::Start(int w, int h) {
  width = w;
  height = h;
  return this;
}

int gxtkPictureStack::Add() {
  if (closed || depth == kMaxDepth) return -1;
  return depth++;
}

void gxtkPictureStack::Bind() {
  // With no context yet nothing is made, so the stack stays open to more pictures.
  if (glfwGraphicsSeq == 0) return;
  if (contextSeq == glfwGraphicsSeq) {
    glBindTexture(GL_TEXTURE_3D, textureName);
    return;
  }
  closed = true;
  contextSeq = glfwGraphicsSeq;
  gxtkTextureSize made;
  textureName = gxtkMakeTexture(GL_TEXTURE_3D, GL_RGBA, {width, height, depth}, &made);
  textureWidth = made.width;
  textureHeight = made.height;
  textureDepth = made.depth;
}
