#include "graphics/device.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "graphics/texture.h"
#include "host/platform.h"

namespace {

constexpr float kPixelCentre = 0.5f;     // points and lines hit pixel centres
constexpr float kFullTurn = 6.2831855f;  // 2 pi in single precision
constexpr int kMinOvalSegments = 12;
constexpr int kOvalSmallLimit = 11;
constexpr int kBytesPerPixel = 4;

}  // namespace

int64_t gxtkGraphics::drawCallCount = 0;

gxtkGraphics::gxtkGraphics() {
  for (int k = 0; k < kMaxQuads; ++k) {
    const uint16_t n = static_cast<uint16_t>(k * 4);
    uint16_t* q = &quadIndices[k * 6];
    q[0] = n;
    q[1] = n + 1;
    q[2] = n + 2;
    q[3] = n;
    q[4] = n + 2;
    q[5] = n + 3;
  }
  ReadWindowSize();
  frameSeq = glfwGraphicsSeq;
}

gxtkGraphics::~gxtkGraphics() {
  if (whiteTextureSeq == glfwGraphicsSeq) glDeleteTextures(1, &whiteTexture);
}

void gxtkGraphics::mark() {
  Object::mark();
  for (gxtkPictureStack* open : openStacks) gc_mark_q(open);
}

void gxtkGraphics::ReadWindowSize() { zo_platform_DrawableSize(&width, &height); }

int gxtkGraphics::Width() { return width; }
int gxtkGraphics::Height() { return height; }

int gxtkGraphics::BeginRender() {
  ReadWindowSize();
  glViewport(0, 0, width, height);
  LoadMatrices();

  glEnableClientState(GL_VERTEX_ARRAY);
  glEnableClientState(GL_TEXTURE_COORD_ARRAY);
  glEnableClientState(GL_COLOR_ARRAY);
  glVertexPointer(2, GL_FLOAT, sizeof(BatchVertex), &vertices[0].x);
  glTexCoordPointer(3, GL_FLOAT, sizeof(BatchVertex), &vertices[0].u);
  glColorPointer(4, GL_UNSIGNED_BYTE, sizeof(BatchVertex), &vertices[0].color);

  glEnable(GL_BLEND);
  glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
  blendMode = kBlendAlpha;
  glEnable(GL_TEXTURE_2D);
  texturing3D = false;
  batchCount = 0;
  batchSurface = nullptr;
  batchTexture = nullptr;
  frameSeq = glfwGraphicsSeq;
  return kRenderFrame;
}

// The projection maps window pixels with the origin at the top left; the
// model-view matrix stays the identity. Nothing else changes these matrices,
// so they are loaded only for a new context or a new drawable size: Mesa
// treats every load as a change and then draws the following frame's client
// arrays several times slower.
void gxtkGraphics::LoadMatrices() {
  if (matricesSeq == glfwGraphicsSeq && matricesWidth == width && matricesHeight == height) return;
  matricesSeq = glfwGraphicsSeq;
  matricesWidth = width;
  matricesHeight = height;
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  glOrtho(0, width, height, 0, -1, 1);
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
}

// Texturing is on only inside a frame.
void gxtkGraphics::EndRender() {
  Flush();
  UseTexturing3D(false);
  glDisable(GL_TEXTURE_2D);
}

void gxtkGraphics::DiscardGraphics() {}

void gxtkGraphics::ChangeBatch(int type, int count, gxtkSurface* surface) {
  if (surface && surface->contextSeq != frameSeq) surface->Bind();
  const Object* texture = surface ? surface->textureOwner : nullptr;
  if (type != batchType || texture != batchTexture || batchCount + count > kMaxVertices) StartBatch(type, surface);
}

void gxtkGraphics::StartBatch(int type, gxtkSurface* surface) {
  Flush();
  batchType = type;
  batchSurface = surface;
  batchTexture = surface ? surface->textureOwner : nullptr;
}

void gxtkGraphics::BindWhiteTexture() {
  if (whiteTextureSeq == glfwGraphicsSeq) {
    glBindTexture(whiteTarget, whiteTexture);
    return;
  }
  whiteTextureSeq = glfwGraphicsSeq;
  whiteTarget = gxtkTextureTarget(1, 1);
  gxtkTextureSize made;
  whiteTexture = gxtkMakeTexture(whiteTarget, GL_RGBA, {1, 1, 1}, &made);
  const unsigned char white[kBytesPerPixel] = {255, 255, 255, 255};
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  if (whiteTarget == GL_TEXTURE_3D) {
    glTexSubImage3D(GL_TEXTURE_3D, 0, 0, 0, 0, 1, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, white);
  } else {
    glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, white);
  }
}

void gxtkGraphics::Submit() {
  if (batchSurface) {
    batchSurface->Bind();
  } else {
    BindWhiteTexture();
  }
  UseTexturing3D((batchSurface ? batchSurface->textureTarget : whiteTarget) == GL_TEXTURE_3D);
  switch (batchType) {
    case kPoints:
      glDrawArrays(GL_POINTS, 0, batchCount);
      ++drawCallCount;
      break;
    case kLines:
      glDrawArrays(GL_LINES, 0, batchCount);
      ++drawCallCount;
      break;
    case kTriangles:
      glDrawArrays(GL_TRIANGLES, 0, batchCount);
      ++drawCallCount;
      break;
    case kQuads:
      glDrawRangeElements(GL_TRIANGLES, 0, batchCount - 1, batchCount / 4 * 6, GL_UNSIGNED_SHORT, quadIndices);
      ++drawCallCount;
      break;
    default:
      for (int i = 0; i < batchCount; i += batchType) {
        glDrawArrays(GL_TRIANGLE_FAN, i, batchType);
        ++drawCallCount;
      }
      break;
  }
  batchCount = 0;
}

void gxtkGraphics::UseTexturing3D(bool on) {
  if (on == texturing3D) return;
  texturing3D = on;
  if (on) {
    glEnable(GL_TEXTURE_3D);
  } else {
    glDisable(GL_TEXTURE_3D);
  }
}

// --- state ---------------------------------------------------------------------------------------

int gxtkGraphics::Cls(float r, float g, float b) {
  batchCount = 0;
  glClearColor(r / 255.0f, g / 255.0f, b / 255.0f, 1.0f);
  glClear(GL_COLOR_BUFFER_BIT);
  return 0;
}

int gxtkGraphics::SetAlpha(float a) {
  PutAlpha(a);
  return 0;
}

int gxtkGraphics::SetColor(float r, float g, float b) {
  PutColor(r, g, b);
  return 0;
}

// The pending batch was made under the blend mode in force, so a mode that
// does not change lets the batch go on.
int gxtkGraphics::SetBlend(int mode) {
  const int effective = mode == kBlendAdditive ? kBlendAdditive : kBlendAlpha;
  if (effective == blendMode) return 0;
  Flush();
  blendMode = effective;
  if (effective == kBlendAdditive) {
    glBlendFunc(GL_ONE, GL_ONE);
  } else {
    glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
  }
  return 0;
}

int gxtkGraphics::SetScissor(int x, int y, int w, int h) {
  Flush();
  if (x == 0 && y == 0 && w == Width() && h == Height()) {
    glDisable(GL_SCISSOR_TEST);
  } else {
    glEnable(GL_SCISSOR_TEST);
    glScissor(x, Height() - y - h, w, h);
  }
  return 0;
}

int gxtkGraphics::SetMatrix(float mix, float miy, float mjx, float mjy, float mtx, float mty) {
  ix = mix;
  iy = miy;
  jx = mjx;
  jy = mjy;
  tx = mtx;
  ty = mty;
  transformed = ix != 1 || iy != 0 || jx != 0 || jy != 1 || tx != 0 || ty != 0;
  return 0;
}

// --- primitives ----------------------------------------------------------------------------------

int gxtkGraphics::DrawPoint(float x, float y) {
  BatchVertex* v = Begin(kPoints, 1, nullptr);
  Put(v, x, y);
  v->x += kPixelCentre;
  v->y += kPixelCentre;
  return 0;
}

int gxtkGraphics::DrawRect(float x, float y, float w, float h) {
  BatchVertex* v = Begin(kQuads, 4, nullptr);
  Put(v, x, y);
  Put(v + 1, x + w, y);
  Put(v + 2, x + w, y + h);
  Put(v + 3, x, y + h);
  return 0;
}

int gxtkGraphics::DrawLine(float x0, float y0, float x1, float y1) {
  BatchVertex* v = Begin(kLines, 2, nullptr);
  Put(v, x0, y0);
  Put(v + 1, x1, y1);
  for (int i = 0; i < 2; ++i) {
    v[i].x += kPixelCentre;
    v[i].y += kPixelCentre;
  }
  return 0;
}

int gxtkGraphics::OvalSegments(float w, float h) const {
  const float xr = w * 0.5f;
  const float yr = h * 0.5f;
  float estimate;
  if (transformed) {
    estimate = std::sqrt((xr * ix) * (xr * ix) + (xr * iy) * (xr * iy)) +
               std::sqrt((yr * jx) * (yr * jx) + (yr * jy) * (yr * jy));
  } else {
    estimate = std::fabs(xr) + std::fabs(yr);
  }
  // Compared as a float first, so that huge or NaN sizes never reach the
  // integer conversion.
  if (!(estimate < kMaxVertices + 1)) return kMaxVertices;
  const int s = static_cast<int>(estimate);
  if (s <= kOvalSmallLimit) return kMinOvalSegments;
  return s & ~3;
}

int gxtkGraphics::DrawOval(float x, float y, float w, float h) {
  const int n = OvalSegments(w, h);
  const float xr = w * 0.5f;
  const float yr = h * 0.5f;
  const float cx = x + xr;
  const float cy = y + yr;
  BatchVertex* v = Begin(n, n, nullptr);
  for (int i = 0; i < n; ++i) {
    const float theta = static_cast<float>(i) * kFullTurn / static_cast<float>(n);
    Put(v + i, cx + xr * std::cos(theta), cy - yr * std::sin(theta));
  }
  return 0;
}

int gxtkGraphics::DrawPoly(Array<float> verts) {
  const int n = verts.Length() / 2;
  if (n <= 0 || n > kMaxVertices) return 0;
  BatchVertex* v = Begin(n, n, nullptr);
  for (int i = 0; i < n; ++i) Put(v + i, verts[i * 2], verts[i * 2 + 1]);
  return 0;
}

int gxtkGraphics::DrawPoly2(Array<float> verts, gxtkSurface* surface, int srcX, int srcY) {
  const int n = verts.Length() / 4;
  if (n <= 0 || n > kMaxVertices) return 0;
  BatchVertex* v = Begin(n, n, surface);
  for (int i = 0; i < n; ++i) {
    const float* q = &verts[i * 4];
    PutTextured(v + i, q[0], q[1], (srcX + q[2]) * surface->uScale, (srcY + q[3]) * surface->vScale, surface->rCoord);
  }
  return 0;
}

// The whole surface: the source rectangle of its image size, which gives the
// same corners and texture coordinates.
int gxtkGraphics::DrawSurface(gxtkSurface* surface, float x, float y) {
  PutSurface2(surface, x, y, 0, 0, surface->Width(), surface->Height());
  return 0;
}

int gxtkGraphics::DrawSurface2(gxtkSurface* surface, float x, float y, int srcX, int srcY, int srcW, int srcH) {
  PutSurface2(surface, x, y, srcX, srcY, srcW, srcH);
  return 0;
}

// --- pixels --------------------------------------------------------------------------------------

namespace {

// True when rows of w elements, pitch apart, starting at offset, all lie in an
// array of length elements.
bool RectFits(int length, int w, int h, int offset, int pitch) {
  if (w <= 0 || h <= 0 || offset < 0) return false;
  const int64_t lastRow = static_cast<int64_t>(offset) + static_cast<int64_t>(h - 1) * pitch;
  return lastRow >= 0 && lastRow + w <= length && static_cast<int64_t>(offset) + w <= length;
}

}  // namespace

int gxtkGraphics::ReadPixels(Array<int> pixels, int x, int y, int w, int h, int offset, int pitch) {
  Flush();
  if (!RectFits(pixels.Length(), w, h, offset, pitch)) return 0;
  const size_t rowBytes = static_cast<size_t>(w) * kBytesPerPixel;
  auto* buffer = static_cast<unsigned char*>(std::malloc(rowBytes * static_cast<size_t>(h)));
  if (!buffer) return 0;
  glPixelStorei(GL_PACK_ALIGNMENT, kBytesPerPixel);
  glReadPixels(x, height - y - h, w, h, GL_BGRA, GL_UNSIGNED_BYTE, buffer);
  for (int i = 0; i < h; ++i) {
    std::memcpy(&pixels[offset + i * pitch], buffer + rowBytes * static_cast<size_t>(h - 1 - i), rowBytes);
  }
  std::free(buffer);
  return 0;
}

int gxtkGraphics::WritePixels2(gxtkSurface* surface, Array<int> pixels, int x, int y, int w, int h, int offset,
                               int pitch) {
  if (surface->glFormat != GL_RGBA) return 0;
  if (!RectFits(pixels.Length(), w, h, offset, pitch)) return 0;
  surface->SetSubData(x, y, w, h, reinterpret_cast<const uint32_t*>(&pixels[offset]), pitch);
  return 0;
}
