// Index of this file:
// - module globals and start values
// - rotation
// - frames and images
// - context
// - state and frame bracket
// - matrix
// - loading images
// - drawing

#include "graphics/graphics.h"

#include <cmath>

#include "host/data.h"
#include "runtime/containers.h"
#include "runtime/errors.h"
#include "runtime/gc.h"

namespace {

// The comparison is exact, so only a matrix that is exactly the identity counts; for example,
// Translate(0, 0) on an identity matrix keeps m_transformed at 0.
bool IsIdentity(float ix, float iy, float jx, float jy, float tx, float ty) {
  return ix == 1 && iy == 0 && jx == 0 && jy == 1 && tx == 0 && ty == 0;
}

// Arrays longer than six are accepted and only their first six entries are read or written;
// shorter ones raise a runtime error.
void RequireMatrixArray(const Array<float>& m) {
  if (m.Length() < c_GraphicsContext::kMatrixFloats) zoError(String("Matrix array needs 6 elements"));
}

// Valid frames run from 0 to Length() - 1; zo_graphics_FrameOutOfRange does not return, so the
// index below is reached only for a valid frame.
c_Frame* FrameOf(c_Image* image, int frame) {
  if (frame < 0 || frame >= image->m_frames.Length()) zo_graphics_FrameOutOfRange();
  return image->m_frames[frame];
}

// Sends the matrix to the device if it changed since it was last sent.
void Validate(gxtkGraphics* device) {
  // SetMatrix only marks the matrix dirty, and every draw call runs this just before it reaches
  // the device, so a run of draws under one matrix sends it once.
  c_GraphicsContext* c = zo_graphics_context;
  if (!c->m_matrixDirty) return;
  device->SetMatrix(c->m_ix, c->m_iy, c->m_jx, c->m_jy, c->m_tx, c->m_ty);
  c->m_matrixDirty = 0;
}

// Transform composes on this copy and writes it back through SetCurrentMatrix, which goes through
// zo_graphics_SetMatrix, so m_transformed and the dirty flag are recomputed.
Matrix2D CurrentMatrix() {
  const c_GraphicsContext* c = zo_graphics_context;
  return {c->m_ix, c->m_iy, c->m_jx, c->m_jy, c->m_tx, c->m_ty};
}

int SetCurrentMatrix(const Matrix2D& m) { return zo_graphics_SetMatrix(m.ix, m.iy, m.jx, m.jy, m.tx, m.ty); }

// Registered as a root callback in zoInit_graphics, so the device, the render device and the
// context are marked on every collection, whatever else refers to them.
void MarkRoots() {
  gc_mark_q(zo_graphics_device);
  gc_mark_q(zo_graphics_renderDevice);
  gc_mark_q(zo_graphics_context);
}

}  // namespace

// --- module globals and start values -------------------------------------------------------------

gxtkGraphics* zo_graphics_device = nullptr;
gxtkGraphics* zo_graphics_renderDevice = nullptr;
c_GraphicsContext* zo_graphics_context = nullptr;
int c_Image::m_DefaultFlags = 0;

// The other functions here read zo_graphics_context without checking it for null, so this must run
// before any of them.
void zoInit_graphics() {
  gc_assign(zo_graphics_device, static_cast<gxtkGraphics*>(nullptr));
  gc_assign(zo_graphics_renderDevice, static_cast<gxtkGraphics*>(nullptr));
  gc_assign(zo_graphics_context, (new c_GraphicsContext)->m_new());
  c_Image::m_DefaultFlags = 0;
  gc_add_roots(MarkRoots);
}

// --- rotation ------------------------------------------------------------------------------------

void zo_graphics_CosSinFar(float theta, float* c, float* s) {
  *c = static_cast<float>(std::cos(static_cast<double>(theta)));
  *s = static_cast<float>(std::sin(static_cast<double>(theta)));
}

// --- frames and images ---------------------------------------------------------------------------

[[noreturn]] void zo_graphics_FrameOutOfRange() { zoError(String("Image frame out of range")); }

// x and y are the top-left pixel of the frame within the image's surface.
c_Frame* c_Frame::m_new(int x, int y) {
  m_x = x;
  m_y = y;
  return this;
}

c_Image* c_Image::m_new() { return this; }

void c_Image::mark() {
  Object::mark();
  gc_mark_q(m_surface);
  gc_mark_q(m_frames);
  gc_mark_q(m_source);
}

void c_Image::SetFrames(Array<c_Frame*> frames) { gc_assign(m_frames, frames); }

// Cuts the surface into frameCount equal-width frames in one row; the integer division drops
// leftover columns. For example, 100 pixels and 3 frames give width 33 and frames at x 0, 33 and
// 66, leaving column 99 unused. zo_graphics_LoadImage rejects counts below 1 before this divides
// by frameCount.
int c_Image::p_Init(gxtkSurface* surface, int frameCount, int flags) {
  // A second Init on the same image raises an error instead of replacing its surface and frames.
  if (m_surface) zoError(String("Image already initialized"));
  gc_assign(m_surface, surface);
  m_width = surface->Width() / frameCount;
  m_height = surface->Height();
  Array<c_Frame*> frames(frameCount);
  for (int i = 0; i < frameCount; ++i) gc_assign(frames[i], (new c_Frame)->m_new(i * m_width, 0));
  SetFrames(frames);
  p_ApplyFlags(flags);
  return 0;
}

// Places frames left to right from (x, y) within a srcW x srcH region, wrapping to the next row
// when a frame would cross the right edge, then offsets each one by (srcX, srcY). Take a 100x64
// region with 40x32 frames: they land at (0,0), (40,0), (0,32) and (40,32), and a fifth frame
// would need y 64, which fails the height check.
int c_Image::p_Init2(gxtkSurface* surface, int x, int y, int frameWidth, int frameHeight, int frameCount, int flags,
                     c_Image* source, int srcX, int srcY, int srcW, int srcH) {
  if (m_surface) zoError(String("Image already initialized"));
  gc_assign(m_surface, surface);
  gc_assign(m_source, source);
  m_width = frameWidth;
  m_height = frameHeight;
  Array<c_Frame*> frames(frameCount);
  for (int i = 0; i < frameCount; ++i) {
    if (x + frameWidth > srcW) {
      // Without this, a frame wider than the region would be placed at x 0 and run past its right
      // edge.
      if (frameWidth > srcW) zoError(String("Image frame outside surface"));
      y += frameHeight;
      x = 0;
    }
    if (y + frameHeight > srcH) zoError(String("Image frame outside surface"));
    gc_assign(frames[i], (new c_Frame)->m_new(srcX + x, srcY + y));
    x += frameWidth;
  }
  SetFrames(frames);
  p_ApplyFlags(flags);
  return 0;
}

// Padding moves every frame in by one pixel and shrinks the size by two, dropping a one-pixel
// border on both sides; a 34-wide frame at x 0 becomes 32 wide at x 1. Padding runs before
// MidHandle so the handle centres the padded size.
int c_Image::p_ApplyFlags(int flags) {
  m_flags = flags;
  const int count = m_frames.Length();
  if (m_flags & m_XPadding) {
    for (int i = 0; i < count; ++i) m_frames[i]->m_x += 1;
    m_width -= 2;
  }
  if (m_flags & m_YPadding) {
    for (int i = 0; i < count; ++i) m_frames[i]->m_y += 1;
    m_height -= 2;
  }
  // p_SetHandle clears MidHandle from m_flags, so the bit does not stay set after this; a 32x16
  // frame gets the handle (16, 8).
  if (m_flags & m_MidHandle) p_SetHandle(m_width * 0.5f, m_height * 0.5f);
  // FullFrame is set only for a single frame at (0, 0) that covers the whole surface, so a padded
  // image, whose frame starts at 1, never gets it.
  if (count == 1 && m_frames[0]->m_x == 0 && m_frames[0]->m_y == 0 && m_width == m_surface->Width() &&
      m_height == m_surface->Height()) {
    m_flags |= m_FullFrame;
  }
  return 0;
}

// DrawImage and DrawImage2 subtract the handle from the draw position, so the handle point is the
// one that lands at (x, y).
int c_Image::p_SetHandle(float x, float y) {
  m_handleX = x;
  m_handleY = y;
  m_flags &= ~m_MidHandle;
  return 0;
}

// --- context -------------------------------------------------------------------------------------

c_GraphicsContext* c_GraphicsContext::m_new() {
  // Starts with room for 32 matrices (192 floats). PushMatrix doubles the stack when it is full,
  // so the starting length must be nonzero for it to grow.
  gc_assign(m_matrixStack, Array<float>(kInitialStackFloats));
  return this;
}

void c_GraphicsContext::mark() {
  Object::mark();
  gc_mark_q(m_defaultFont);
  gc_mark_q(m_font);
  gc_mark_q(m_matrixStack);
}

// --- state and frame bracket ---------------------------------------------------------------------

int zo_graphics_SetGraphicsDevice(gxtkGraphics* device) {
  // This only records the device. Draw calls use zo_graphics_renderDevice, which BeginRender
  // copies from here, so a device set mid-frame takes effect at the next frame. LoadSurface uses
  // this device, so images can load outside a frame.
  gc_assign(zo_graphics_device, device);
  return 0;
}

int zo_graphics_BeginRender(int deviceWidth, int deviceHeight) {
  gc_assign(zo_graphics_renderDevice, zo_graphics_device);
  c_GraphicsContext* c = zo_graphics_context;
  // Discards any pushes left unpopped by the previous frame.
  c->m_stackTop = 0;
  // The setters run after renderDevice is set, so colour, alpha, blend and scissor reach the
  // device now. Any values set between frames are replaced by these defaults. The matrix waits for
  // the first draw's Validate.
  zo_graphics_SetMatrix(1, 0, 0, 1, 0, 0);
  zo_graphics_SetColor(255, 255, 255);
  zo_graphics_SetAlpha(1);
  zo_graphics_SetBlend(gxtkGraphics::kBlendAlpha);
  zo_graphics_SetScissor(0, 0, static_cast<float>(deviceWidth), static_cast<float>(deviceHeight));
  return 0;
}

int zo_graphics_EndRender() {
  // Afterwards draw calls return 0 without drawing, and setters update only the context.
  gc_assign(zo_graphics_renderDevice, static_cast<gxtkGraphics*>(nullptr));
  return 0;
}

int zo_graphics_SetBlend(int mode) {
  zo_graphics_context->m_blend = mode;
  if (zo_graphics_renderDevice) zo_graphics_renderDevice->SetBlend(mode);
  return 0;
}

int zo_graphics_SetScissor(float x, float y, float w, float h) {
  c_GraphicsContext* c = zo_graphics_context;
  c->m_scissorX = x;
  c->m_scissorY = y;
  c->m_scissorW = w;
  c->m_scissorH = h;
  if (zo_graphics_renderDevice) {
    // The context keeps the float values, but the device gets them truncated toward zero; 10.7
    // becomes 10.
    zo_graphics_renderDevice->SetScissor(static_cast<int>(x), static_cast<int>(y), static_cast<int>(w),
                                         static_cast<int>(h));
  }
  return 0;
}

int zo_graphics_SetFont(c_Image* font, int firstChar) {
  c_GraphicsContext* c = zo_graphics_context;
  // A null font selects the default font, loaded once and cached. If that load returns null (no
  // device, or the surface fails), m_font becomes null and the next call tries again.
  if (!font) {
    if (!c->m_defaultFont) {
      gc_assign(c->m_defaultFont, zo_graphics_LoadImage(String(GRAPHICS_DEFAULT_FONT_FILE), GRAPHICS_DEFAULT_FONT_CELLS,
                                                        c_Image::m_XPadding));
    }
    font = c->m_defaultFont;
    firstChar = GRAPHICS_DEFAULT_FONT_FIRST_CHAR;
  }
  gc_assign(c->m_font, font);
  c->m_firstChar = firstChar;
  return 0;
}

// --- matrix --------------------------------------------------------------------------------------

int zo_graphics_SetMatrix(float ix, float iy, float jx, float jy, float tx, float ty) {
  // Only the context changes here; the device receives the matrix at the next draw through
  // Validate.
  c_GraphicsContext* c = zo_graphics_context;
  c->m_ix = ix;
  c->m_iy = iy;
  c->m_jx = jx;
  c->m_jy = jy;
  c->m_tx = tx;
  c->m_ty = ty;
  c->m_transformed = IsIdentity(ix, iy, jx, jy, tx, ty) ? 0 : 1;
  c->m_matrixDirty = 1;
  return 0;
}

int zo_graphics_SetMatrix2(Array<float> m) {
  RequireMatrixArray(m);
  // The array order is ix, iy, jx, jy, tx, ty, the same order GetMatrix2 fills.
  return zo_graphics_SetMatrix(m[0], m[1], m[2], m[3], m[4], m[5]);
}

Array<float> zo_graphics_GetMatrix() {
  // Returns a fresh six-float array; GetMatrix2 fills an array the caller already has.
  Array<float> m(c_GraphicsContext::kMatrixFloats);
  zo_graphics_GetMatrix2(m);
  return m;
}

int zo_graphics_GetMatrix2(Array<float> m) {
  RequireMatrixArray(m);
  const c_GraphicsContext* c = zo_graphics_context;
  m[0] = c->m_ix;
  m[1] = c->m_iy;
  m[2] = c->m_jx;
  m[3] = c->m_jy;
  m[4] = c->m_tx;
  m[5] = c->m_ty;
  return 0;
}

int zo_graphics_Transform(float a, float b, float c, float d, float e, float f) {
  Matrix2D m = CurrentMatrix();
  m.Transform(a, b, c, d, e, f);
  return SetCurrentMatrix(m);
}

int zo_graphics_Transform2(Array<float> m) {
  RequireMatrixArray(m);
  return zo_graphics_Transform(m[0], m[1], m[2], m[3], m[4], m[5]);
}

// Scale(2, 3), for instance, composes the matrix (2, 0, 0, 3, 0, 0).
int zo_graphics_Translate(float x, float y) { return zo_graphics_Transform(1, 0, 0, 1, x, y); }

int zo_graphics_Scale(float x, float y) { return zo_graphics_Transform(x, 0, 0, y, 0, 0); }

int zo_graphics_Rotate(float angle) {
  float c, s;
  zo_graphics_RotationCosSin(angle, &c, &s);
  // If RotationCosSin gives cosine 0 and sine 1, this composes (0, -1, 1, 0, 0, 0).
  return zo_graphics_Transform(c, -s, s, c, 0, 0);
}

int zo_graphics_PushMatrix() {
  c_GraphicsContext* c = zo_graphics_context;
  // m_stackTop counts floats, six for each matrix. The length starts at 192 and only doubles, so
  // it stays a multiple of six and each entry fits whole; the 33rd push grows it to 384.
  if (c->m_stackTop == c->m_matrixStack.Length()) {
    Array<float> grown(c->m_stackTop * 2);
    for (int i = 0; i < c->m_stackTop; ++i) grown[i] = c->m_matrixStack[i];
    gc_assign(c->m_matrixStack, grown);
  }
  // Taken after any growth, so it points into the new array.
  float* top = &c->m_matrixStack[c->m_stackTop];
  top[0] = c->m_ix;
  top[1] = c->m_iy;
  top[2] = c->m_jx;
  top[3] = c->m_jy;
  top[4] = c->m_tx;
  top[5] = c->m_ty;
  c->m_stackTop += c_GraphicsContext::kMatrixFloats;
  return 0;
}

int zo_graphics_PopMatrix() {
  c_GraphicsContext* c = zo_graphics_context;
  // Fewer than six floats means no saved matrix, which raises an error.
  if (c->m_stackTop < c_GraphicsContext::kMatrixFloats) zoError(String("Matrix stack is empty"));
  c->m_stackTop -= c_GraphicsContext::kMatrixFloats;
  const float* top = &c->m_matrixStack[c->m_stackTop];
  // Restoring through SetMatrix recomputes m_transformed and marks the matrix dirty.
  return zo_graphics_SetMatrix(top[0], top[1], top[2], top[3], top[4], top[5]);
}

// --- loading images ------------------------------------------------------------------------------

namespace {

gxtkSurface* LoadSurface(String path) {
  // With no device set, nothing is loaded and the callers return a null image.
  if (!zo_graphics_device) return nullptr;
  return zo_graphics_device->LoadSurface(zo_data_FixDataPath(path));
}

}  // namespace

c_Image* zo_graphics_LoadImage(String path, int frameCount, int flags) {
  // The count is checked before the file is loaded. A failed load returns null instead of raising
  // an error.
  if (frameCount < 1) zoError(String("Image frame count must be at least 1"));
  gxtkSurface* surface = LoadSurface(path);
  if (!surface) return nullptr;
  c_Image* image = (new c_Image)->m_new();
  image->p_Init(surface, frameCount, flags);
  return image;
}

// The frames of a row are those that fit across it whole; the rows needed
// must fit down the image.
bool zo_graphics_FramesFit(int width, int height, int frameWidth, int frameHeight, int frameCount) {
  // A count of zero or less fits trivially. After the width check perRow is at least 1, and the
  // product is taken in long long so it cannot overflow. For a 100x64 image with 40x32 frames,
  // perRow is 2: four frames need 2 rows (64, fits), five need 3 rows (96, does not fit), matching
  // p_Init2.
  if (frameCount <= 0) return true;
  if (frameWidth <= 0 || frameHeight <= 0 || frameWidth > width) return false;
  const int perRow = width / frameWidth;
  const long long rows = (static_cast<long long>(frameCount) + perRow - 1) / perRow;
  return rows * frameHeight <= height;
}

c_Image* zo_graphics_LoadImage2(String path, int frameWidth, int frameHeight, int frameCount, int flags) {
  gxtkSurface* surface = LoadSurface(path);
  if (!surface) return nullptr;
  c_Image* image = (new c_Image)->m_new();
  // The whole surface is the region, with no source image. A frame count of 0 gives an image with
  // no frames, and any draw of it is rejected as out of range.
  image->p_Init2(surface, 0, 0, frameWidth, frameHeight, frameCount, flags, nullptr, 0, 0, surface->Width(),
                 surface->Height());
  return image;
}

// --- drawing -------------------------------------------------------------------------------------

int zo_graphics_DrawRect(float x, float y, float w, float h) {
  gxtkGraphics* device = zo_graphics_renderDevice;
  // Outside a frame, nothing is drawn and 0 is returned. Validate runs before the draw so a
  // pending matrix reaches the device first.
  if (!device) return 0;
  Validate(device);
  return device->DrawRect(x, y, w, h);
}

int zo_graphics_DrawLine(float x0, float y0, float x1, float y1) {
  gxtkGraphics* device = zo_graphics_renderDevice;
  if (!device) return 0;
  Validate(device);
  return device->DrawLine(x0, y0, x1, y1);
}

int zo_graphics_DrawOval(float x, float y, float w, float h) {
  gxtkGraphics* device = zo_graphics_renderDevice;
  if (!device) return 0;
  Validate(device);
  return device->DrawOval(x, y, w, h);
}

int zo_graphics_DrawPoly(Array<float> vertices) {
  gxtkGraphics* device = zo_graphics_renderDevice;
  if (!device) return 0;
  Validate(device);
  return device->DrawPoly(vertices);
}

int zo_graphics_DrawPoly2(Array<float> vertices, c_Image* image, int frame) {
  gxtkGraphics* device = zo_graphics_renderDevice;
  if (!device) return 0;
  // The frame is checked before Validate, so an out-of-range frame raises its error before the
  // matrix is sent.
  c_Frame* f = FrameOf(image, frame);
  Validate(device);
  return device->DrawPoly2(vertices, image->m_surface, f->m_x, f->m_y);
}

// A full-frame image is its whole surface, which DrawSurface draws with the
// same corners and texture coordinates as the source rectangle of that size.
int zo_graphics_DrawImage(c_Image* image, float x, float y, int frame) {
  gxtkGraphics* device = zo_graphics_renderDevice;
  if (!device) return 0;
  c_Frame* f = FrameOf(image, frame);
  Validate(device);
  // With the handle at (16, 8), drawing at (100, 50) puts the frame's top-left at (84, 42) before
  // the current matrix applies.
  device->PutSurface2(image->m_surface, x - image->m_handleX, y - image->m_handleY, f->m_x, f->m_y, image->m_width,
                      image->m_height);
  return 0;
}
