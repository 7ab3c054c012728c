// The drawing module: one drawing context (matrix with a stack, colour, alpha,
// blend mode, scissor, font), images cut into frames with a handle point, and
// the draw operations that forward to the graphics device.
#pragma once

#include "graphics/default_font.h"
#include "graphics/device.h"
#include "graphics/rotation.h"
#include "graphics/surface.h"
#include "runtime/array.h"
#include "runtime/gc.h"
#include "runtime/string.h"

// --- images --------------------------------------------------------------------------------------

class c_Frame : public Object {
 public:
  int m_x = 0;
  int m_y = 0;

  c_Frame* m_new(int x, int y);
};

class c_Image : public Object {
 public:
  // Flag bits.
  static constexpr int m_MidHandle = 1;
  static constexpr int m_XPadding = 2;
  static constexpr int m_YPadding = 4;
  static constexpr int m_FullFrame = 0x10000;

  static int m_DefaultFlags;

  gxtkSurface* m_surface = nullptr;
  int m_width = 0;
  int m_height = 0;
  Array<c_Frame*> m_frames;
  int m_flags = 0;
  float m_handleX = 0;
  float m_handleY = 0;
  c_Image* m_source = nullptr;

  c_Image* m_new();
  int p_Init(gxtkSurface* surface, int frameCount, int flags);
  int p_Init2(gxtkSurface* surface, int x, int y, int frameWidth, int frameHeight, int frameCount, int flags,
              c_Image* source, int srcX, int srcY, int srcW, int srcH);
  int p_ApplyFlags(int flags);
  int p_SetHandle(float x, float y);
  void mark() override;

 private:
  void SetFrames(Array<c_Frame*> frames);
};

// --- drawing context -----------------------------------------------------------------------------

class c_GraphicsContext : public Object {
 public:
  static constexpr int kMatrixFloats = 6;
  static constexpr int kInitialStackFloats = 32 * kMatrixFloats;

  c_Image* m_defaultFont = nullptr;
  c_Image* m_font = nullptr;
  int m_firstChar = 0;
  int m_stackTop = 0;
  float m_ix = 1, m_iy = 0, m_jx = 0, m_jy = 1, m_tx = 0, m_ty = 0;
  int m_transformed = 0;
  int m_matrixDirty = 0;
  float m_red = 0, m_green = 0, m_blue = 0;
  float m_alpha = 0;
  int m_blend = 0;
  float m_scissorX = 0, m_scissorY = 0, m_scissorW = 0, m_scissorH = 0;
  Array<float> m_matrixStack;

  c_GraphicsContext* m_new();
  void mark() override;
};

// --- module globals ------------------------------------------------------------------------------

extern gxtkGraphics* zo_graphics_device;
extern gxtkGraphics* zo_graphics_renderDevice;
extern c_GraphicsContext* zo_graphics_context;

// Gives the module globals their start values and registers their roots.
void zoInit_graphics();

// --- state and frame bracket ---------------------------------------------------------------------

int zo_graphics_SetGraphicsDevice(gxtkGraphics* device);
// Opens a frame on the device: identity matrix, white, alpha 1, blend 0 and a
// scissor over the whole device, whose size the application layer keeps.
int zo_graphics_BeginRender(int deviceWidth, int deviceHeight);
int zo_graphics_EndRender();
inline int zo_graphics_SetColor(float r, float g, float b);
inline int zo_graphics_SetAlpha(float alpha);
int zo_graphics_SetBlend(int mode);
int zo_graphics_SetScissor(float x, float y, float w, float h);
int zo_graphics_SetFont(c_Image* font, int firstChar);

// --- matrix --------------------------------------------------------------------------------------

int zo_graphics_SetMatrix(float ix, float iy, float jx, float jy, float tx, float ty);
int zo_graphics_SetMatrix2(Array<float> m);
Array<float> zo_graphics_GetMatrix();
int zo_graphics_GetMatrix2(Array<float> m);
int zo_graphics_Transform(float ix, float iy, float jx, float jy, float tx, float ty);
int zo_graphics_Transform2(Array<float> m);
int zo_graphics_Translate(float x, float y);
int zo_graphics_Scale(float x, float y);
int zo_graphics_Rotate(float angle);
int zo_graphics_PushMatrix();
int zo_graphics_PopMatrix();

// --- images --------------------------------------------------------------------------------------

c_Image* zo_graphics_LoadImage(String path, int frameCount, int flags);
c_Image* zo_graphics_LoadImage2(String path, int frameWidth, int frameHeight, int frameCount, int flags);
// Whether an image of width x height holds frameCount frames of frameWidth x
// frameHeight as LoadImage2 cuts them: left to right from the top left
// corner, then row after row. An image too small for its frames is a
// runtime error there.
bool zo_graphics_FramesFit(int width, int height, int frameWidth, int frameHeight, int frameCount);

// --- drawing (inside a frame only; outside one they do nothing) ----------------------------------

int zo_graphics_DrawRect(float x, float y, float w, float h);
int zo_graphics_DrawLine(float x0, float y0, float x1, float y1);
int zo_graphics_DrawOval(float x, float y, float w, float h);
int zo_graphics_DrawPoly(Array<float> vertices);
// A textured polygon: part of the drawing interface offered to every game,
// though neither the framework nor this game draws one.
int zo_graphics_DrawPoly2(Array<float> vertices, c_Image* image, int frame);
int zo_graphics_DrawImage(c_Image* image, float x, float y, int frame);
inline int zo_graphics_DrawImage2(c_Image* image, float x, float y, float rotation, float scaleX, float scaleY,
                                  int frame);

// --- the calls of every sprite, inline -----------------------------------------------------------
// Colour, alpha and turned images are set and drawn for nearly every record
// the framework replays, so they are defined here, where the replay's loop
// takes them in whole.

// Raises the runtime error "Image frame out of range".
[[noreturn]] void zo_graphics_FrameOutOfRange();

inline int zo_graphics_SetColor(float r, float g, float b) {
  c_GraphicsContext* c = zo_graphics_context;
  c->m_red = r;
  c->m_green = g;
  c->m_blue = b;
  if (zo_graphics_renderDevice) zo_graphics_renderDevice->PutColor(r, g, b);
  return 0;
}

inline int zo_graphics_SetAlpha(float alpha) {
  zo_graphics_context->m_alpha = alpha;
  if (zo_graphics_renderDevice) zo_graphics_renderDevice->PutAlpha(alpha);
  return 0;
}

// The steps of PushMatrix, Translate, Rotate, Scale, Translate, draw and
// PopMatrix, worked out on a local copy of the matrix: the frame's corners
// come straight from it, and the context's matrix and the device's are left
// as they are.
inline int zo_graphics_DrawImage2(c_Image* image, float x, float y, float rotation, float scaleX, float scaleY,
                                  int frame) {
  gxtkGraphics* device = zo_graphics_renderDevice;
  if (!device) return 0;
  // Unsigned, so that one comparison also turns a negative frame away.
  if (__builtin_expect(static_cast<unsigned>(frame) >= static_cast<unsigned>(image->m_frames.Length()), 0)) {
    zo_graphics_FrameOutOfRange();
  }
  const c_Frame* f = image->m_frames[frame];
  const c_GraphicsContext* c = zo_graphics_context;
  Matrix2DLanes m = Matrix2DLanes::Of(c->m_ix, c->m_iy, c->m_jx, c->m_jy, c->m_tx, c->m_ty);
  m.Translate(x, y);
  if (rotation != 0.0f) {
    float cosine, sine;
    zo_graphics_RotationCosSin(rotation, &cosine, &sine);
    m.Rotate(cosine, sine);
  }
  m.Scale(scaleX, scaleY);
  m.Translate(-image->m_handleX, -image->m_handleY);
  device->PutSurface2At(m, image->m_surface, f->m_x, f->m_y, image->m_width, image->m_height);
  return 0;
}
