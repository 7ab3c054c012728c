// The batching 2-D renderer over fixed-function OpenGL 1.x.
//
// Every primitive is transformed by the current 2x3 matrix and coloured with
// the current premultiplied colour as it is appended to one fixed array of
// vertices; the array goes to OpenGL in as few draw calls as possible.
//
// Quads of several textures wait in that array together, in the order they
// were drawn, until something forces them out: the end of the frame, a full
// array, a primitive of another kind, a change of blend or scissor, a pixel
// read or too many changes of texture. They are then drawn one batch per
// texture where that changes no pixel: a quad joins the latest batch of its
// texture when nothing drawn by the batches after that one can touch its
// pixels, which a coarse grid of window cells tells (each texture keeps the
// cells that the batches after its latest may touch). Quads that overlap keep
// their order; quads that do not commute. When no texture comes back after
// another, none of this runs: the runs of one texture go as they lie.

// Index of this file:
// - the vertex
// - lanes and matrices
// - the device
// - limits and constants
// - counters and state
// - the device's calls
// - inline drawing: batches, colour and quads
// - batching's own work
// - what the sorting keeps
// - colour packing and vertex writing

#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "graphics/picture_stack.h"
#include "graphics/surface.h"
#include "runtime/array.h"
#include "runtime/gc.h"
#include "runtime/string.h"

// --- the vertex ----------------------------------------------------------------------------------

// One vertex of the pending batch, handed to OpenGL as an interleaved array.
struct BatchVertex {
  float x, y;      // window pixels
  float u, v, r;   // texture coordinates (textured primitives only); r picks a stack's slice
  uint32_t color;  // bytes R, G, B, A in memory order, premultiplied
};
static_assert(sizeof(BatchVertex) == 24, "the vertex layout is part of the OpenGL array set-up");
static_assert(offsetof(BatchVertex, u) == 2 * sizeof(float) && offsetof(BatchVertex, v) == 3 * sizeof(float) &&
                  offsetof(BatchVertex, color) == offsetof(BatchVertex, r) + sizeof(float),
              "the quad writer stores x, y, u, v as one group and r, color as another");

// --- lanes and matrices --------------------------------------------------------------------------

// Four lanes of floats or integers, worked on at once (the compilers' vector
// extensions: SSE on the desktop, one lane after the other where there is no
// vector unit). Each lane does the operations of the scalar code it replaces,
// in the same order, so the values are the same.
typedef float Float4 __attribute__((vector_size(4 * sizeof(float))));
typedef int32_t Int4 __attribute__((vector_size(4 * sizeof(int32_t))));

// A 2x3 matrix: a point (x, y) maps to (ix x + jx y + tx, iy x + jy y + ty).
struct Matrix2D {
  float ix, iy, jx, jy, tx, ty;

  // Multiplies (a, b, c, d, e, f) on from the inside, so that it acts first
  // on drawn coordinates.
  void Transform(float a, float b, float c, float d, float e, float f) {
    const Matrix2D o = *this;
    ix = a * o.ix + b * o.jx;
    iy = a * o.iy + b * o.jy;
    jx = c * o.ix + d * o.jx;
    jy = c * o.iy + d * o.jy;
    tx = e * o.ix + f * o.jx + o.tx;
    ty = e * o.iy + f * o.jy + o.ty;
  }

  // Transform with its zero and one factors left out: the same values for
  // every finite matrix (up to the sign of a zero).
  void Translate(float x, float y) {
    tx = x * ix + y * jx + tx;
    ty = x * iy + y * jy + ty;
  }
  // Transform(c, -s, s, c, 0, 0), a turn with cosine c and sine s.
  void Rotate(float c, float s) {
    const Matrix2D o = *this;
    ix = c * o.ix - s * o.jx;
    iy = c * o.iy - s * o.jy;
    jx = s * o.ix + c * o.jx;
    jy = s * o.iy + c * o.jy;
  }
  void Scale(float sx, float sy) {
    ix *= sx;
    iy *= sx;
    jx *= sy;
    jy *= sy;
  }
};

// Matrix2D for the steps of one turned, scaled image: its two axes in the
// lanes of one vector and its offset twice in another, so that each step is
// a few vector operations. Every lane computes what Matrix2D computes.
struct Matrix2DLanes {
  Float4 axes;    // ix, iy, jx, jy
  Float4 offset;  // tx, ty, tx, ty

  static Matrix2DLanes Of(float ix, float iy, float jx, float jy, float tx, float ty) {
    return {Float4{ix, iy, jx, jy}, Float4{tx, ty, tx, ty}};
  }

  // Matrix2D::Translate: (x ix + y jx) + tx, (x iy + y jy) + ty.
  void Translate(float x, float y) {
    const Float4 terms = axes * Float4{x, x, y, y};
    offset = (terms + __builtin_shufflevector(terms, terms, 2, 3, 0, 1)) + offset;
  }
  // Matrix2D::Rotate: c ix + s (-jx) is c ix - s jx exactly.
  void Rotate(float c, float s) {
    const Float4 across = __builtin_shufflevector(axes, -axes, 6, 7, 0, 1);  // -jx, -jy, ix, iy
    axes = Float4{c, c, c, c} * axes + Float4{s, s, s, s} * across;
  }
  void Scale(float sx, float sy) { axes *= Float4{sx, sx, sy, sy}; }
};

// --- the device ----------------------------------------------------------------------------------

class gxtkGraphics : public Object {
 public:
  // --- limits and constants ----------------------------------------------------------------------

  // Vertices waiting for OpenGL: enough for a busy frame of about 2 000 quads
  // of several textures to be sorted into batches at once, and within the
  // 65 536 vertices 16-bit indices reach.
  static constexpr int kMaxVertices = 8192;
  static constexpr int kMaxQuads = kMaxVertices / 4;
  static constexpr int kQuadIndexCount = kMaxQuads * 6;
  // The most vertices one draw call takes: Mesa 22 draws 2 048 vertices
  // straight from the client arrays but copies them for 3 072 (measured with
  // callgrind: the copy cost the sprites more than the calls it saved).
  static constexpr int kMaxDrawVertices = 2048;
  // The most vertices of one polygon or oval: more draw nothing (polygons) or
  // are cut to this (ovals).
  static constexpr int kMaxPolygonVertices = 1024;
  // Changes of texture among the waiting quads: the next one flushes them.
  // It bounds the sorting's batches and textures too (a run of one texture
  // opens at most one batch); a busy frame of labels between sprites has
  // about 120.
  static constexpr int kMaxTextureRuns = 256;
  // The overlap grid: the window cut into kOverlapColumns x kOverlapRows
  // cells (40 x 45 pixels in a 1280 x 720 window), a row of cells one bit per
  // column; a quad past an edge counts as in the cells along it, which keeps
  // the test safe. Finer cells find more quads apart and cost more per quad.
  static constexpr int kOverlapColumns = 32;
  static constexpr int kOverlapRows = 16;
  static_assert(kMaxVertices <= 65536, "quads are drawn with 16-bit indices");
  static_assert(kMaxTextureRuns <= 65536, "a quad's batch is kept in 16 bits");
  // Picture sizes whose stacks take new pictures at the same time; a picture
  // of yet another size starts a new stack in place of the longest held.
  static constexpr int kMaxOpenStacks = 16;

  // Batch types below kPolygonBase name a primitive kind; larger ones are the
  // vertex count of one polygon drawn as a triangle fan.
  static constexpr int kPoints = 1;
  static constexpr int kLines = 2;
  static constexpr int kTriangles = 3;
  static constexpr int kQuads = 4;

  // Blend modes of SetBlend.
  static constexpr int kBlendAlpha = 0;
  static constexpr int kBlendAdditive = 1;

  // What BeginRender reports: nothing to draw into, a frame to draw, or a
  // device still loading (the application then runs its loading hook). This
  // device always has a frame to draw; the other two stay because the
  // application layer honours them for any device.
  static constexpr int kRenderNone = 0;
  static constexpr int kRenderFrame = 1;
  static constexpr int kRenderLoading = 2;

  // --- counters and state ------------------------------------------------------------------------

  // Number of OpenGL draw calls submitted since the program started (every
  // device counts into it); tests and benchmarks read differences of it.
  static int64_t drawCallCount;

  int width = 0, height = 0;
  uint32_t packedColor = 0;
  // Colour or alpha changed since packedColor was packed: it is packed again
  // by the next Begin, once for both when a draw changes both.
  bool colorStale = false;
  // Side by side, so that RepackColor reads the four as one vector.
  float colorR = 0, colorG = 0, colorB = 0;
  float alpha = 0;
  float ix = 1, iy = 0, jx = 0, jy = 1, tx = 0, ty = 0;
  bool transformed = false;
  BatchVertex vertices[kMaxVertices];
  uint16_t quadIndices[kQuadIndexCount];
  int batchType = 0;
  int batchCount = 0;
  gxtkSurface* batchSurface = nullptr;  // not owned; bound only while batchCount > 0
  // What a textured primitive must share to continue the batch: the texture
  // owner (gxtkSurface::textureOwner) of batchSurface, or none when untextured.
  const Object* batchTexture = nullptr;
  // The waiting quads as runs of one texture, in the order drawn: each starts
  // at vertex `first` and ends where the next starts (the last at
  // batchCount). runs[0] starts at 0; the last is batchSurface's.
  struct TextureRun {
    int first;
    gxtkSurface* surface;  // not owned; none for untextured quads
  };
  TextureRun runs[kMaxTextureRuns];
  int runCount = 1;
  // Some texture has more than one run: only then can sorting save a draw call.
  bool runsRepeatTexture = false;
  // glfwGraphicsSeq of the context the current frame draws into.
  int frameSeq = 0;
  // The picture stacks that take the pictures this device loads, one per
  // size, until each is closed or full; not owned alone (their pictures keep
  // them too). nextStackEntry is the entry a stack of a new size takes.
  gxtkPictureStack* openStacks[kMaxOpenStacks] = {};
  int nextStackEntry = 0;

  // The blend mode in force in the current frame (kBlendAlpha or
  // kBlendAdditive), so that it is changed only when it changes.
  int blendMode = kBlendAlpha;
  // Texturing stays on through a frame: untextured primitives are drawn with
  // a texture of one opaque white texel, which leaves their colour as it is.
  // Turning texturing off and on again between batches made Mesa rebuild its
  // vertex upload state each time, at about the cost of all a frame's sprites.
  // It is a 3-D texture where pictures have 3-D textures (gxtkTextureTarget).
  GLuint whiteTexture = 0;
  GLenum whiteTarget = GL_TEXTURE_2D;
  int whiteTextureSeq = -1;  // glfwGraphicsSeq when whiteTexture was made
  // 3-D texturing is on, on top of 2-D texturing, while batches of 3-D
  // textures are drawn (with both on, OpenGL samples the 3-D texture): from
  // the first of them to the end of the frame, unless a picture too large
  // for a 3-D texture comes between.
  bool texturing3D = false;

  // The context and drawable size the OpenGL matrices were last loaded for.
  int matricesSeq = -1, matricesWidth = -1, matricesHeight = -1;

  // --- the device's calls ------------------------------------------------------------------------

  gxtkGraphics();
  ~gxtkGraphics() override;
  void mark() override;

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
  virtual int WritePixels2(gxtkSurface* surface, Array<int> pixels, int x, int y, int w, int h, int offset, int pitch);

  // --- inline drawing: batches, colour and quads -------------------------------------------------

  // Reserves count vertices for primitives of type vertices each, textured by
  // surface (or none), and returns the first of them. A surface without its
  // texels in this frame's context is bound first: its texture scales and
  // slice coordinate are known only then.
  BatchVertex* Begin(int type, int count, gxtkSurface* surface) {
    if (surface) return BeginTextured(type, count, surface);
    if (__builtin_expect(type != batchType || batchTexture != nullptr || batchCount + count > kMaxVertices, 0)) {
      ChangeBatch(type, count, nullptr);
    }
    return Reserve(count);
  }
  // Begin for a surface that is not null, without testing it.
  BatchVertex* BeginTextured(int type, int count, gxtkSurface* surface) {
    if (__builtin_expect(type != batchType || surface->textureOwner != batchTexture ||
                             batchCount + count > kMaxVertices || surface->contextSeq != frameSeq,
                         0)) {
      ChangeBatch(type, count, surface);
    }
    return Reserve(count);
  }

  // Submits the pending batch if it holds any vertex.
  void Flush() {
    if (batchCount > 0) Submit();
  }

  // The colour and alpha as the next vertex gets them: RGBA bytes,
  // premultiplied by alpha.
  uint32_t PackedColor() {
    if (colorStale) RepackColor();
    return packedColor;
  }

  // SetColor and SetAlpha without a virtual call, for the drawing module's
  // inlined copies of them. Unchanged values leave the packed colour as it is.
  void PutColor(float r, float g, float b) {
    if (r == colorR && g == colorG && b == colorB) return;
    colorR = r;
    colorG = g;
    colorB = b;
    colorStale = true;
  }
  void PutAlpha(float a) {
    if (a == alpha) return;
    alpha = a;
    colorStale = true;
  }

  // The drawing module's inlined image drawing, without a virtual call or a
  // matrix of the device's own:
  //  - DrawSurface2 as it draws under the device's current matrix;
  void PutSurface2(gxtkSurface* surface, float x, float y, int srcX, int srcY, int srcW, int srcH) {
    BatchVertex* v = BeginTextured(kQuads, 4, surface);  // first: it may give the surface its scales
    const SourceCoords t = Coords(surface, srcX, srcY, srcW, srcH);
    const float r = surface->rCoord;
    PutTextured(v, x, y, t.uA, t.vA, r);
    PutTextured(v + 1, x + srcW, y, t.uB, t.vA, r);
    PutTextured(v + 2, x + srcW, y + srcH, t.uB, t.vB, r);
    PutTextured(v + 3, x, y + srcH, t.uA, t.vB, r);
  }
  //  - DrawSurface2 at (0, 0) under the matrix m instead: the corners come
  //    straight from m, with the values the device's transform gives them.
  //    Always inlined: as a call, passing m through memory and saving the
  //    caller's registers cost as much as the quad's own arithmetic.
  __attribute__((always_inline)) void PutSurface2At(const Matrix2DLanes& m, gxtkSurface* surface, int srcX, int srcY,
                                                    int srcW, int srcH) {
    BatchVertex* v = BeginTextured(kQuads, 4, surface);
    // Coords' four products at once: uA, vA, uB, vB.
    const Int4 size = {0, 0, srcW, srcH};
    const Float4 uv = __builtin_convertvector(Int4{srcX, srcY, srcX, srcY} + size, Float4) *
                      Float4{surface->uScale, surface->vScale, surface->uScale, surface->vScale};
    // The top edge (wx, wy) and the left edge (hx, hy); the corners are
    // (tx, ty), (wx + tx, wy + ty), ((wx + hx) + tx, (wy + hy) + ty) and
    // (hx + tx, hy + ty).
    const Float4 edges = m.axes * __builtin_convertvector(__builtin_shufflevector(size, size, 2, 2, 3, 3), Float4);
    const Float4 sides = edges + m.offset;
    const Float4 across = (edges + __builtin_shufflevector(edges, edges, 2, 3, 0, 1)) + m.offset;
    const VertexTail tail = {surface->rCoord, packedColor};
    PutCorner(v, __builtin_shufflevector(m.offset, uv, 0, 1, 4, 5), tail);
    PutCorner(v + 1, __builtin_shufflevector(sides, uv, 0, 1, 6, 5), tail);
    PutCorner(v + 2, __builtin_shufflevector(across, uv, 0, 1, 6, 7), tail);
    PutCorner(v + 3, __builtin_shufflevector(sides, uv, 2, 3, 4, 7), tail);
  }

  // The segment count DrawOval uses for the box (x, y, w, h) under the current matrix.
  int OvalSegments(float w, float h) const;

 private:
  // --- batching's own work -----------------------------------------------------------------------

  // Begin's rare work, out of its way: binds a surface new to this context,
  // and flushes and starts a batch of another kind when the primitive cannot
  // join the pending one.
  void ChangeBatch(int type, int count, gxtkSurface* surface);
  // Begin's last step: the next count vertices, with the colour packed for them.
  BatchVertex* Reserve(int count) {
    if (colorStale) RepackColor();
    BatchVertex* first = &vertices[batchCount];
    batchCount += count;
    return first;
  }
  void StartBatch(int type, gxtkSurface* surface);
  // Puts a loaded picture into a picture stack when it is one that stacks take.
  bool PlaceInStack(gxtkSurface* surface);
  // The entry of openStacks holding the stack of w x h pictures; when there
  // is none, the emptied entry a new stack of that size takes.
  gxtkPictureStack** OpenStackFor(int w, int h);
  // Starts a run of another texture among the waiting quads.
  void AddRun(gxtkSurface* surface);
  // Leaves one empty run, of surface's texture, for the quads to come.
  void RestartRuns(gxtkSurface* surface);
  void Submit();
  // The waiting quads of runs [0, liveRuns), one draw call per batch.
  void SubmitRuns(int liveRuns);
  // Puts each waiting quad into a batch (quadBatch, batches) and returns how
  // many batches there are.
  int SortIntoBatches(int liveRuns);
  // Draws count quad vertices from first on with the texture of surface.
  void DrawQuads(gxtkSurface* surface, int first, int count);
  // Points OpenGL's vertex arrays at vertices or sortedVertices.
  void UseArrays(const BatchVertex* array);
  void BindTexture(gxtkSurface* surface);
  void BindWhiteTexture();
  void UseTexturing3D(bool on);
  void ReadWindowSize();
  void LoadMatrices();

  // --- what the sorting keeps --------------------------------------------------------------------

  // What SortIntoBatches fills, kept here so that drawing allocates nothing.
  struct QuadBatch {
    gxtkSurface* surface;
    const Object* texture;
    int quads;  // then, once counted, the first quad's place in sortedVertices
  };
  // Each texture of the waiting quads: its latest batch, and per row of the
  // overlap grid the columns that the quads of the batches after that one
  // may touch (a quad of the texture overlapping them cannot join it), with
  // the runs from foldedRuns on not yet counted in.
  struct TextureBatches {
    const Object* texture;
    int latest;
    int foldedRuns;
    uint32_t touched[kOverlapRows];
  };
  // Each run's quads: those before `split` joined joinedBatch (touching the
  // cells `joined`), the rest opened openedBatch (-1: none); their cells
  // `opened` are found when a texture first needs them (openedKnown).
  struct RunCells {
    int joinedBatch, openedBatch, split;
    bool openedKnown;
    uint32_t joined[kOverlapRows];
    uint32_t opened[kOverlapRows];
  };
  static_assert(kOverlapColumns <= 32, "a row of the overlap grid is one 32-bit word");
  static_assert(kOverlapRows % 4 == 0, "the overlap grid's rows are worked on in vectors of four");
  // Counts the cells of run into texture's, unless its batches come before
  // the texture's latest.
  void FoldRun(TextureBatches& texture, int run, float columnsPerPixel, float rowsPerPixel);
  TextureBatches textureBatches[kMaxTextureRuns];
  RunCells runCells[kMaxTextureRuns];
  QuadBatch batches[kMaxTextureRuns];
  uint16_t quadBatch[kMaxQuads];
  BatchVertex sortedVertices[kMaxVertices];
  // The array OpenGL's vertex arrays point at in this frame.
  const BatchVertex* arrays = nullptr;

  // --- colour packing and vertex writing ---------------------------------------------------------

  // value kept inside [low, high] lane by lane, by comparison masks: a lane
  // that is NaN becomes low.
  template <class Floats>
  static Floats Clamp(Floats value, Floats low, Floats high) {
    const Floats raised = value > low ? value : low;
    return raised < high ? raised : high;
  }

  // Packs colour and alpha, premultiplied, all four channels at once:
  // (R, G, B, 255) clamped to [0, 255] (NaN becomes 0, so that one channel
  // never spills into the next byte), times alpha clamped to [0, 1], cut
  // to whole numbers. The four fields are read as one vector, alpha clamped
  // in the fourth lane, which then becomes 255 times alpha; the bytes are
  // gathered by shifting lanes onto each other. A colour changed at every
  // quad then costs no branch.
  void RepackColor() {
    const Float4 clamped = Clamp(Float4{colorR, colorG, colorB, alpha}, Float4{0, 0, 0, 0}, Float4{255, 255, 255, 1});
    const Float4 a = __builtin_shufflevector(clamped, clamped, 3, 3, 3, 3);
    const Float4 opaque = (Float4)((Int4)clamped & Int4{-1, -1, -1, 0}) + Float4{0, 0, 0, 255};
    const Int4 bytes = __builtin_convertvector(opaque * a, Int4);
    const Int4 pairs = bytes | __builtin_shufflevector(bytes, bytes, 1, 2, 3, 0) << 8;
    const Int4 all = pairs | __builtin_shufflevector(pairs, pairs, 2, 3, 0, 1) << 16;
    packedColor = static_cast<uint32_t>(all[0]);
    colorStale = false;
  }

  // The last two fields of every vertex of a quad, stored as one.
  struct VertexTail {
    float r;
    uint32_t color;
  };
  // Writes one corner: x, y, u, v in the lanes of xyuv, then r and colour.
  static void PutCorner(BatchVertex* v, Float4 xyuv, const VertexTail& tail) {
    std::memcpy(v, &xyuv, sizeof xyuv);
    std::memcpy(reinterpret_cast<char*>(v) + offsetof(BatchVertex, r), &tail, sizeof tail);
  }

  // Texture coordinates of a source rectangle's corners.
  struct SourceCoords {
    float uA, vA, uB, vB;
  };
  static SourceCoords Coords(const gxtkSurface* surface, int srcX, int srcY, int srcW, int srcH) {
    return {srcX * surface->uScale, srcY * surface->vScale, (srcX + srcW) * surface->uScale,
            (srcY + srcH) * surface->vScale};
  }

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
  void PutTextured(BatchVertex* v, float x, float y, float u, float tv, float r) const {
    Put(v, x, y);
    v->u = u;
    v->v = tv;
    v->r = r;
  }
};
