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

unsigned char Premultiply(unsigned channel, unsigned alpha) { return static_cast<unsigned char>(channel * alpha / 255); }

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

}  // namespace

bool gxtkSurface::refuseNonPowerOfTwo = false;

gxtkSurface::~gxtkSurface() {
  DeleteTexture();
  std::free(pixels);
}

void gxtkSurface::DeleteTexture() {
  if (contextSeq == glfwGraphicsSeq) glDeleteTextures(1, &textureName);
}

int gxtkSurface::Discard() {
  DeleteTexture();
  contextSeq = -1;
  std::free(pixels);
  pixels = nullptr;
  return 0;
}

int gxtkSurface::Width() { return width; }
int gxtkSurface::Height() { return height; }
int gxtkSurface::Loaded() { return 1; }
void gxtkSurface::OnUnsafeLoadComplete() { Bind(); }

void gxtkSurface::SetData(unsigned char* data, int w, int h, int d) {
  std::free(pixels);
  pixels = data;
  width = w;
  height = h;
  depth = d;
  glFormat = FormatForDepth(d);
  if (!data) return;
  const size_t count = static_cast<size_t>(w) * static_cast<size_t>(h);
  if (d == kGreyAlpha) {
    for (size_t i = 0; i < count; ++i) {
      unsigned char* p = data + i * kGreyAlpha;
      p[0] = Premultiply(p[0], p[1]);
    }
  } else if (d == kRgba) {
    for (size_t i = 0; i < count; ++i) {
      unsigned char* p = data + i * kRgba;
      p[0] = Premultiply(p[0], p[3]);
      p[1] = Premultiply(p[1], p[3]);
      p[2] = Premultiply(p[2], p[3]);
    }
  }
}

void gxtkSurface::SetSubData(int x, int y, int w, int h, const uint32_t* src, int pitch) {
  if (depth != kRgba) return;
  if (x < 0 || y < 0 || w <= 0 || h <= 0 || x > width - w || y > height - h) return;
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
  if (contextSeq == glfwGraphicsSeq) {
    glBindTexture(GL_TEXTURE_2D, textureName);
    return;
  }
  contextSeq = glfwGraphicsSeq;
  glGenTextures(1, &textureName);
  glBindTexture(GL_TEXTURE_2D, textureName);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);

  int texWidth = width;
  int texHeight = height;
  DrainGlErrors();
  glTexImage2D(GL_TEXTURE_2D, 0, glFormat, texWidth, texHeight, 0, glFormat, GL_UNSIGNED_BYTE, nullptr);
  const bool refused = glGetError() != GL_NO_ERROR;
  if (refused || (refuseNonPowerOfTwo && !(IsPowerOfTwo(width) && IsPowerOfTwo(height)))) {
    texWidth = PowerOfTwoAtLeast(width);
    texHeight = PowerOfTwoAtLeast(height);
    glTexImage2D(GL_TEXTURE_2D, 0, glFormat, texWidth, texHeight, 0, glFormat, GL_UNSIGNED_BYTE, nullptr);
  }
  // An empty surface keeps finite scales.
  uScale = 1.0f / static_cast<float>(texWidth > 0 ? texWidth : 1);
  vScale = 1.0f / static_cast<float>(texHeight > 0 ? texHeight : 1);

  if (pixels) {
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, width, height, glFormat, GL_UNSIGNED_BYTE, pixels);
  }
}

// ---- the device's surface operations ----

gxtkSurface* gxtkGraphics::LoadSurface(String path) {
  auto* surface = new gxtkSurface;
  if (!LoadSurface__UNSAFE__(surface, path)) return nullptr;
  surface->Bind();
  return surface;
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
