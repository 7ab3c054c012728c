// The batching 2-D renderer over fixed-function OpenGL 1.x.
//
// Every primitive is transformed by the current 2x3 matrix and coloured with
// the current premultiplied colour as it is appended to one fixed array of
// vertices; the array goes to OpenGL in as few draw calls as possible.
#pragma once

#include <cstdint>

#include "graphics/surface.h"
#include "runtime/array.h"
#include "runtime/gc.h"
#include "runtime/string.h"

// One vertex of the pending batch, handed to OpenGL as an interleaved array.
struct BatchVertex {
  float x, y;      // window pixels
  float u, v;      // texture coordinates (textured primitives only)
  uint32_t color;  // bytes R, G, B, A in memory order, premultiplied
};
static_assert(sizeof(BatchVertex) == 20, "the vertex layout is part of the OpenGL array set-up");

class gxtkGraphics : public Object {
 public:
  static constexpr int kMaxVertices = 1024;
  static constexpr int kMaxQuads = kMaxVertices / 4;
  static constexpr int kQuadIndexCount = kMaxQuads * 6;

  // Batch types below kPolygonBase name a primitive kind; larger ones are the
  // vertex count of one polygon drawn as a triangle fan.
  static constexpr int kPoints = 1;
  static constexpr int kLines = 2;
  static constexpr int kTriangles = 3;
  static constexpr int kQuads = 4;

  // Blend modes of SetBlend.
  static constexpr int kBlendAlpha = 0;
  static constexpr int kBlendAdditive = 1;

  // Number of OpenGL draw calls submitted since the program started (every
  // device counts into it); tests and benchmarks read differences of it.
  static int64_t drawCallCount;

  int width = 0, height = 0;
  uint32_t packedColor = 0;
  float colorR = 0, colorG = 0, colorB = 0;
  float alpha = 0;
  float ix = 1, iy = 0, jx = 0, jy = 1, tx = 0, ty = 0;
  bool transformed = false;
  BatchVertex vertices[kMaxVertices];
  uint16_t quadIndices[kQuadIndexCount];
  int batchType = 0;
  int batchCount = 0;
  gxtkSurface* batchSurface = nullptr;  // not owned; compared, bound only while batchCount > 0

  // The context and drawable size the OpenGL matrices were last loaded for.
  int matricesSeq = -1, matricesWidth = -1, matricesHeight = -1;

  gxtkGraphics();

  // Frame bracket and size.
  virtual int Width();
  virtual int Height();
  virtual int BeginRender();
  virtual void EndRender();
  virtual void DiscardGraphics();

  // Surfaces.
  virtual gxtkSurface* LoadSurface(String path);
  virtual gxtkSurface* CreateSurface(int width, int height);
  virtual bool LoadSurface__UNSAFE__(gxtkSurface* surface, String path);

  // State.
  virtual int Cls(float r, float g, float b);
  virtual int SetAlpha(float alpha);
  virtual int SetColor(float r, float g, float b);
  virtual int SetBlend(int mode);
  virtual int SetScissor(int x, int y, int w, int h);
  virtual int SetMatrix(float ix, float iy, float jx, float jy, float tx, float ty);

  // Primitives.
  virtual int DrawPoint(float x, float y);
  virtual int DrawRect(float x, float y, float w, float h);
  virtual int DrawLine(float x0, float y0, float x1, float y1);
  virtual int DrawOval(float x, float y, float w, float h);
  virtual int DrawPoly(Array<float> vertices);
  virtual int DrawPoly2(Array<float> vertices, gxtkSurface* surface, int srcX, int srcY);
  virtual int DrawSurface(gxtkSurface* surface, float x, float y);
  virtual int DrawSurface2(gxtkSurface* surface, float x, float y, int srcX, int srcY, int srcW, int srcH);

  // Pixels.
  virtual int ReadPixels(Array<int> pixels, int x, int y, int w, int h, int offset, int pitch);
  virtual int WritePixels2(gxtkSurface* surface, Array<int> pixels, int x, int y, int w, int h, int offset,
                           int pitch);

  // Reserves count vertices for primitives of type vertices each, textured by
  // surface (or none), and returns the first of them.
  BatchVertex* Begin(int type, int count, gxtkSurface* surface) {
    if (type != batchType || surface != batchSurface || batchCount + count > kMaxVertices) {
      StartBatch(type, surface);
    }
    BatchVertex* first = &vertices[batchCount];
    batchCount += count;
    return first;
  }

  // Submits the pending batch if it holds any vertex.
  void Flush() {
    if (batchCount > 0) Submit();
  }

  // The segment count DrawOval uses for the box (x, y, w, h) under the current matrix.
  int OvalSegments(float w, float h) const;

 private:
  // Flushes and starts a batch of another kind.
  void StartBatch(int type, gxtkSurface* surface);
  void Submit();
  void ReadWindowSize();
  void LoadMatrices();
  void RepackColor();

  // Writes one vertex at the transformed position of (x, y).
  void Put(BatchVertex* v, float x, float y) const {
    if (transformed) {
      v->x = ix * x + jx * y + tx;
      v->y = iy * x + jy * y + ty;
    } else {
      v->x = x;
      v->y = y;
    }
    v->color = packedColor;
  }
  void PutTextured(BatchVertex* v, float x, float y, float u, float tv) const {
    Put(v, x, y);
    v->u = u;
    v->v = tv;
  }
};
