#include "graphics/surface.h"

#include <cstdlib>

#include "graphics/device.h"
#include "graphics/image_file.h"
#include "graphics/texture.h"
#include "host/platform.h"
#include "runtime/gc.h"

namespace {

GLenum FormatForDepth(int depth) {
  switch (depth) {
    case kGrey: return GL_LUMINANCE;
    case kGreyAlpha: return GL_LUMINANCE_ALPHA;
    case kRgb: return GL_RGB;
    case kRgba: return GL_RGBA;
    default: return 0;
  }
}

unsigned char Premultiply(unsigned channel, unsigned alpha) {
  return static_cast<unsigned char>(channel * alpha / 255);
}

// Uploads w x h texels to (x, y) of the bound texture of target.
void Upload(GLenum target, int x, int y, int w, int h, GLenum format, const unsigned char* data) {
  if (target == GL_TEXTURE_3D) {
    glTexSubImage3D(target, 0, x, y, 0, w, h, 1, format, GL_UNSIGNED_BYTE, data);
  } else {
    glTexSubImage2D(target, 0, x, y, w, h, format, GL_UNSIGNED_BYTE, data);
  }
}

// Multiplies colour by alpha in place (depths 2 and 4; the others have no alpha).
void PremultiplyPixels(unsigned char* data, int w, int h, int depth) {
  const size_t count = static_cast<size_t>(w) * static_cast<size_t>(h);
  if (depth == kGreyAlpha) {
    for (size_t i = 0; i < count; ++i) {
      unsigned char* p = data + i * kGreyAlpha;
      p[0] = Premultiply(p[0], p[1]);
    }
  } else if (depth == kRgba) {
    for (size_t i = 0; i < count; ++i) {
      unsigned char* p = data + i * kRgba;
      p[0] = Premultiply(p[0], p[3]);
      p[1] = Premultiply(p[1], p[3]);
      p[2] = Premultiply(p[2], p[3]);
    }
  }
}

}  // namespace

gxtkSurface::~gxtkSurface() {
  DeleteTexture();
  std::free(pixels);
}

void gxtkSurface::mark() {
  Object::mark();
  gc_mark_q(stack);
}

// A picture in a stack has no texture of its own to delete.
void gxtkSurface::DeleteTexture() {
  if (!stack && contextSeq == glfwGraphicsSeq) glDeleteTextures(1, &textureName);
}

int gxtkSurface::Discard() {
  DeleteTexture();
  LeaveStack();
  contextSeq = -1;
  std::free(pixels);
  pixels = nullptr;
  reloadPath = String();
  return 0;
}

int gxtkSurface::Width() { return width; }
int gxtkSurface::Height() { return height; }
int gxtkSurface::Loaded() { return 1; }
void gxtkSurface::OnUnsafeLoadComplete() { Bind(); }

void gxtkSurface::SetData(unsigned char* data, int w, int h, int d) {
  std::free(pixels);
  LeaveStack();
  reloadPath = String();
  pixels = data;
  width = w;
  height = h;
  depth = d;
  glFormat = FormatForDepth(d);
  if (data) PremultiplyPixels(data, w, h, d);
}

// A picture changed in memory can no longer come from its file: it keeps its
// pixel copy from then on, and leaves its stack for a texture of its own, made
// from that copy on its next draw.
void gxtkSurface::SetSubData(int x, int y, int w, int h, const uint32_t* src, int pitch) {
  if (depth != kRgba) return;
  if (x < 0 || y < 0 || w <= 0 || h <= 0 || x > width - w || y > height - h) return;
  RestorePixels();
  if (stack) LeaveStack();
  reloadPath = String();
  if (!pixels) pixels = static_cast<unsigned char*>(std::calloc(static_cast<size_t>(width) * height, kRgba));
  if (!pixels) return;
  for (int r = 0; r < h; ++r) {
    unsigned char* dst = pixels + (static_cast<size_t>(y + r) * width + x) * kRgba;
    const uint32_t* row = src + static_cast<ptrdiff_t>(r) * pitch;
    for (int c = 0; c < w; ++c, dst += kRgba) {
      const uint32_t p = row[c];
      const unsigned a = p >> 24;
      dst[0] = Premultiply((p >> 16) & 0xff, a);
      dst[1] = Premultiply((p >> 8) & 0xff, a);
      dst[2] = Premultiply(p & 0xff, a);
      dst[3] = static_cast<unsigned char>(a);
    }
  }
  if (glfwGraphicsSeq == 0 || contextSeq != glfwGraphicsSeq) return;
  glBindTexture(textureTarget, textureName);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  if (w == width) {
    Upload(textureTarget, x, y, w, h, glFormat, pixels + static_cast<size_t>(y) * width * kRgba);
  } else {
    for (int r = 0; r < h; ++r) {
      Upload(textureTarget, x, y + r, w, 1, glFormat, pixels + (static_cast<size_t>(y + r) * width + x) * kRgba);
    }
  }
}

void gxtkSurface::Bind() {
  if (glfwGraphicsSeq == 0) return;
  if (stack) {
    BindInStack();
    return;
  }
  if (contextSeq == glfwGraphicsSeq) {
    glBindTexture(textureTarget, textureName);
    return;
  }
  contextSeq = glfwGraphicsSeq;
  textureTarget = gxtkTextureTarget(width, height);
  rCoord = textureTarget == GL_TEXTURE_3D ? 0.5f : 0;
  gxtkTextureSize made;
  textureName = gxtkMakeTexture(textureTarget, glFormat, {width, height, 1}, &made);
  // An empty surface keeps finite scales.
  uScale = 1.0f / static_cast<float>(made.width > 0 ? made.width : 1);
  vScale = 1.0f / static_cast<float>(made.height > 0 ? made.height : 1);
  if (RestorePixels()) {
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    Upload(textureTarget, 0, 0, width, height, glFormat, pixels);
    DropReloadablePixels();
  }
}

// --- pictures in stacks --------------------------------------------------------------------------

void gxtkSurface::JoinStack(gxtkPictureStack* into, int intoSlice) {
  DeleteTexture();
  gc_assign(stack, into);
  slice = intoSlice;
  textureOwner = into;
  textureTarget = GL_TEXTURE_3D;
  contextSeq = -1;
}

void gxtkSurface::LeaveStack() {
  if (!stack) return;
  gc_assign(stack, nullptr);
  slice = 0;
  rCoord = 0;
  textureOwner = this;
  textureTarget = GL_TEXTURE_2D;
  contextSeq = -1;
}

// The stack's texture is made (or bound); the picture's texels go into its
// slice once per context.
void gxtkSurface::BindInStack() {
  stack->Bind();
  if (contextSeq == glfwGraphicsSeq) return;
  contextSeq = glfwGraphicsSeq;
  uScale = 1.0f / static_cast<float>(stack->textureWidth);
  vScale = 1.0f / static_cast<float>(stack->textureHeight);
  rCoord = (static_cast<float>(slice) + 0.5f) / static_cast<float>(stack->textureDepth);
  UploadIntoStack();
}

void gxtkSurface::UploadIntoStack() {
  if (!RestorePixels()) return;
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  glTexSubImage3D(GL_TEXTURE_3D, 0, 0, 0, slice, width, height, 1, GL_RGBA, GL_UNSIGNED_BYTE, pixels);
  DropReloadablePixels();
}

// --- the pixel copy ------------------------------------------------------------------------------

bool gxtkSurface::RestorePixels() {
  if (pixels) return true;
  if (reloadPath.IsEmpty()) return false;
  int w = 0, h = 0, d = 0;
  unsigned char* data = gxtkLoadImageFile(reloadPath, &w, &h, &d);
  if (!data) return false;
  // A file that changed since it was loaded gives nothing rather than texels of another size.
  if (w != width || h != height || d != depth) {
    std::free(data);
    return false;
  }
  PremultiplyPixels(data, w, h, d);
  pixels = data;
  return true;
}

void gxtkSurface::DropReloadablePixels() {
  if (reloadPath.IsEmpty()) return;
  std::free(pixels);
  pixels = nullptr;
}

// --- the device's surface operations -------------------------------------------------------------

// A picture that goes into a stack gets its texels there on its first draw,
// when the stack's texture is made; any other gets its texture now.
gxtkSurface* gxtkGraphics::LoadSurface(String path) {
  auto* surface = new gxtkSurface;
  if (!LoadSurface__UNSAFE__(surface, path)) return nullptr;
  surface->reloadPath = path;
  if (!PlaceInStack(surface)) surface->Bind();
  return surface;
}

// The open stack of the picture's size takes it; when there is none, or it is
// closed or full, a new stack of that size takes its place.
bool gxtkGraphics::PlaceInStack(gxtkSurface* surface) {
  const int w = surface->width, h = surface->height;
  if (!gxtkPictureStack::Takes(w, h, surface->depth)) return false;
  gxtkPictureStack** entry = OpenStackFor(w, h);
  int slice = *entry ? (*entry)->Add() : -1;
  if (slice < 0) {
    gc_assign(*entry, (new gxtkPictureStack)->Start(w, h));
    slice = (*entry)->Add();
  }
  surface->JoinStack(*entry, slice);
  return true;
}

gxtkPictureStack** gxtkGraphics::OpenStackFor(int w, int h) {
  for (gxtkPictureStack*& open : openStacks) {
    if (open && open->width == w && open->height == h) return &open;
  }
  gxtkPictureStack** entry = &openStacks[nextStackEntry];
  nextStackEntry = (nextStackEntry + 1) % kMaxOpenStacks;
  gc_assign(*entry, nullptr);
  return entry;
}

gxtkSurface* gxtkGraphics::CreateSurface(int w, int h) {
  auto* surface = new gxtkSurface;
  surface->SetData(nullptr, w, h, kRgba);
  surface->Bind();
  return surface;
}

// The decoded pixels count as memory allocated outside the collector.
bool gxtkGraphics::LoadSurface__UNSAFE__(gxtkSurface* surface, String path) {
  int w = 0, h = 0, d = 0;
  unsigned char* data = gxtkLoadImageFile(path, &w, &h, &d);
  if (!data) return false;
  gc_ext_malloced(w * h * d);
  surface->SetData(data, w, h, d);
  return true;
}
