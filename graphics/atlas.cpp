/*
 * Packs pictures into shelves until Bind first makes the page's texture, which closes the page;
 * Bind makes the texture again in each new context, and the destructor deletes it only while that
 * context is current.
 */
#include "graphics/atlas.h"

#include "graphics/surface.h"
#include "host/platform.h"

namespace {

constexpr int kRgba = 4;

}  // namespace

gxtkAtlasPage::~gxtkAtlasPage() {
  if (contextSeq == glfwGraphicsSeq) glDeleteTextures(1, &textureName);
}

bool gxtkAtlasPage::Takes(int w, int h, int depth) {
  return depth == kRgba && w > 0 && h > 0 && w <= kMaxPictureSide && h <= kMaxPictureSide;
}

bool gxtkAtlasPage::Place(int w, int h, int* x, int* y) {
  if (closed) return false;
  const int pw = w + 2 * kPadding;
  const int ph = h + 2 * kPadding;
  Shelf* shelf = nullptr;
  for (int i = 0; i < shelfCount_ && !shelf; ++i) {
    // First fit: the first shelf that is tall enough and has width left takes the picture, even
    // one far taller than the picture.
    if (ph <= shelves_[i].height && shelves_[i].used + pw <= kMaxSize) shelf = &shelves_[i];
  }
  if (!shelf) {
    const int top = shelfCount_ > 0 ? shelves_[shelfCount_ - 1].y + shelves_[shelfCount_ - 1].height : 0;
    // A new shelf starts below the last one and is as tall as this padded picture, so a picture 30
    // texels high opens a shelf 32 high.
    if (shelfCount_ == kMaxShelves || top + ph > kMaxSize || pw > kMaxSize) return false;
    shelf = &shelves_[shelfCount_++];
    *shelf = {top, ph, 0};
  }
  *x = shelf->used + kPadding;
  *y = shelf->y + kPadding;
  shelf->used += pw;
  if (shelf->used > width) width = shelf->used;
  if (shelf->y + shelf->height > height) height = shelf->y + shelf->height;
  return true;
}

void gxtkAtlasPage::Bind() {
  if (glfwGraphicsSeq == 0) return;
  if (contextSeq == glfwGraphicsSeq) {
    glBindTexture(GL_TEXTURE_2D, textureName);
    return;
  }
  closed = true;
  contextSeq = glfwGraphicsSeq;
  textureName = gxtkMakeTexture(GL_RGBA, width, height, &textureWidth, &textureHeight);
}
