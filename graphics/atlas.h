// Shared textures: the graphics device packs the pictures it loads into a
// few atlas pages, so that drawing one picture after another of the same page
// changes no texture and starts no new draw call. Each picture keeps its own
// surface, size, frames and slot; only where its texels live changes.
//
// A page takes pictures until its texture is first made, which is when one of
// its pictures is first drawn: the texture then has the size the page has
// reached, and later pictures go to a new page. Each picture's texels are
// uploaded into the texture by the picture itself, in every context, on its
// first draw there.
//
// Every picture sits in a frame of copies of its own edge texels, so that
// sampling at its border reads what a texture of its own, clamped to its
// edge, would read, and never a neighbour's texels.
#pragma once

#include <GL/gl.h>

#include "runtime/gc.h"

class gxtkAtlasPage : public Object {
 public:
  static constexpr int kMaxSize = 2048;        // widest and tallest page, in texels
  static constexpr int kMaxPictureSide = 512;  // larger pictures keep a texture of their own
  static constexpr int kPadding = 1;           // copied edge texels on each side of a picture
  static constexpr int kMaxShelves = 64;

  int width = 0, height = 0;  // the extent taken by pictures and their padding
  int contextSeq = -1;        // glfwGraphicsSeq when the texture was made; -1: none yet
  bool closed = false;        // true once the texture has been made: its size is fixed
  GLuint textureName = 0;
  int textureWidth = 0, textureHeight = 0;

  ~gxtkAtlasPage() override;

  // Whether pictures of w x h texels of this depth go into pages at all.
  static bool Takes(int w, int h, int depth);

  // Finds room for a picture of w x h texels and returns where its top-left
  // texel goes; false when the page is closed or has no room left.
  bool Place(int w, int h, int* x, int* y);

  // Makes the texture current, creating it first in a new context: as large
  // as the page's extent, or the next powers of two when OpenGL refuses that.
  void Bind();

 private:
  // Pictures are packed in rows ("shelves") as tall as the first picture of
  // each row, first fit.
  struct Shelf {
    int y, height, used;
  };
  Shelf shelves_[kMaxShelves];
  int shelfCount_ = 0;
};
