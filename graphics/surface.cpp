#include "graphics/surface.h"

#include <cstdlib>

#include "graphics/device.h"
#include "graphics/image_file.h"
#include "host/platform.h"
#include "runtime/gc.h"

namespace {

constexpr int kGrey = 1;
constexpr int kGreyAlpha = 2;
constexpr int kRgb = 3;
constexpr int kRgba = 4;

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
  for (int i = 0; i < kMaxPendingErrors && glGetError() != GL_NO_ERROR; ++i) {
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

bool gxtkSurface::refuseNonPowerOfTwo = false;

GLuint gxtkMakeTexture(GLenum format, int w, int h, int* texWidth, int* texHeight) {
  GLuint name = 0;
  glGenTextures(1, &name);
  glBindTexture(GL_TEXTURE_2D, name);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  *texWidth = w;
  *texHeight = h;
  DrainGlErrors();
  glTexImage2D(GL_TEXTURE_2D, 0, format, w, h, 0, format, GL_UNSIGNED_BYTE, nullptr);
  const bool refused = glGetError() != GL_NO_ERROR;
  if (refused || (gxtkSurface::refuseNonPowerOfTwo && !(IsPowerOfTwo(w) && IsPowerOfTwo(h)))) {
    *texWidth = PowerOfTwoAtLeast(w);
    *texHeight = PowerOfTwoAtLeast(h);
    glTexImage2D(GL_TEXTURE_2D, 0, format, *texWidth, *texHeight, 0, format, GL_UNSIGNED_BYTE, nullptr);
  }
  return name;
}

gxtkSurface::~gxtkSurface() {
  DeleteTexture();
  std::free(pixels);
}

void gxtkSurface::mark() {
  Object::mark();
  gc_mark_q(page);
}

// A picture in a page has no texture of its own to delete.
void gxtkSurface::DeleteTexture() {
  if (!page && contextSeq == glfwGraphicsSeq) glDeleteTextures(1, &textureName);
}

int gxtkSurface::Discard() {
  DeleteTexture();
  LeavePage();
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
  LeavePage();
  reloadPath = String();
  pixels = data;
  width = w;
  height = h;
  depth = d;
  glFormat = FormatForDepth(d);
  if (data) PremultiplyPixels(data, w, h, d);
}

// A picture changed in memory can no longer come from its file: it keeps its
// pixel copy from then on, and leaves its page for a texture of its own, made
// from that copy on its next draw.
void gxtkSurface::SetSubData(int x, int y, int w, int h, const uint32_t* src, int pitch) {
  if (depth != kRgba) return;
  if (x < 0 || y < 0 || w <= 0 || h <= 0 || x > width - w || y > height - h) return;
  RestorePixels();
  if (page) LeavePage();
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
  glBindTexture(GL_TEXTURE_2D, textureName);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  if (w == width) {
    glTexSubImage2D(GL_TEXTURE_2D, 0, x, y, w, h, glFormat, GL_UNSIGNED_BYTE,
                    pixels + static_cast<size_t>(y) * width * kRgba);
  } else {
    for (int r = 0; r < h; ++r) {
      glTexSubImage2D(GL_TEXTURE_2D, 0, x, y + r, w, 1, glFormat, GL_UNSIGNED_BYTE,
                      pixels + (static_cast<size_t>(y + r) * width + x) * kRgba);
    }
  }
}

void gxtkSurface::Bind() {
  if (glfwGraphicsSeq == 0) return;
  if (page) {
    BindInPage();
    return;
  }
  if (contextSeq == glfwGraphicsSeq) {
    glBindTexture(GL_TEXTURE_2D, textureName);
    return;
  }
  contextSeq = glfwGraphicsSeq;
  int texWidth = 0, texHeight = 0;
  textureName = gxtkMakeTexture(glFormat, width, height, &texWidth, &texHeight);
  // An empty surface keeps finite scales.
  uScale = 1.0f / static_cast<float>(texWidth > 0 ? texWidth : 1);
  vScale = 1.0f / static_cast<float>(texHeight > 0 ? texHeight : 1);
  if (RestorePixels()) {
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, width, height, glFormat, GL_UNSIGNED_BYTE, pixels);
    DropReloadablePixels();
  }
}

// --- pictures in atlas pages ---------------------------------------------------------------------

void gxtkSurface::JoinPage(gxtkAtlasPage* into, int x, int y) {
  DeleteTexture();
  gc_assign(page, into);
  pageX = x;
  pageY = y;
  textureOwner = into;
  contextSeq = -1;
}

void gxtkSurface::LeavePage() {
  if (!page) return;
  gc_assign(page, nullptr);
  pageX = 0;
  pageY = 0;
  textureOwner = this;
  contextSeq = -1;
}

// The page's texture is made (or bound); the picture's texels go into it once
// per context.
void gxtkSurface::BindInPage() {
  page->Bind();
  if (contextSeq == glfwGraphicsSeq) return;
  contextSeq = glfwGraphicsSeq;
  uScale = 1.0f / static_cast<float>(page->textureWidth);
  vScale = 1.0f / static_cast<float>(page->textureHeight);
  UploadIntoPage();
}

// The picture, then its edge texels once more on every side (corners
// included), all taken from the pixel copy by rows of its full width.
void gxtkSurface::UploadIntoPage() {
  if (!RestorePixels()) return;
  const int pad = gxtkAtlasPage::kPadding;
  const int right = width - 1, bottom = height - 1;
  const struct {
    int srcX, srcY, w, h, dstX, dstY;
  } parts[] = {
      {0, 0, width, height, pageX, pageY},           // the picture
      {0, 0, 1, height, pageX - pad, pageY},         // left edge
      {right, 0, 1, height, pageX + width, pageY},   // right edge
      {0, 0, width, 1, pageX, pageY - pad},          // top edge
      {0, bottom, width, 1, pageX, pageY + height},  // bottom edge
      {0, 0, 1, 1, pageX - pad, pageY - pad},        // corners
      {right, 0, 1, 1, pageX + width, pageY - pad},
      {0, bottom, 1, 1, pageX - pad, pageY + height},
      {right, bottom, 1, 1, pageX + width, pageY + height},
  };
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  glPixelStorei(GL_UNPACK_ROW_LENGTH, width);
  for (const auto& p : parts) {
    glPixelStorei(GL_UNPACK_SKIP_PIXELS, p.srcX);
    glPixelStorei(GL_UNPACK_SKIP_ROWS, p.srcY);
    glTexSubImage2D(GL_TEXTURE_2D, 0, p.dstX, p.dstY, p.w, p.h, GL_RGBA, GL_UNSIGNED_BYTE, pixels);
  }
  glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
  glPixelStorei(GL_UNPACK_SKIP_PIXELS, 0);
  glPixelStorei(GL_UNPACK_SKIP_ROWS, 0);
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

// A picture that goes into an atlas page gets its texels there on its first
// draw, when the page's texture is made; any other gets its texture now.
gxtkSurface* gxtkGraphics::LoadSurface(String path) {
  auto* surface = new gxtkSurface;
  if (!LoadSurface__UNSAFE__(surface, path)) return nullptr;
  surface->reloadPath = path;
  if (!PlaceInAtlas(surface)) surface->Bind();
  return surface;
}

bool gxtkGraphics::PlaceInAtlas(gxtkSurface* surface) {
  if (!gxtkAtlasPage::Takes(surface->width, surface->height, surface->depth)) return false;
  int x = 0, y = 0;
  if (!atlasPage || !atlasPage->Place(surface->width, surface->height, &x, &y)) {
    gc_assign(atlasPage, new gxtkAtlasPage);
    if (!atlasPage->Place(surface->width, surface->height, &x, &y)) return false;
  }
  surface->JoinPage(atlasPage, x, y);
  return true;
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
