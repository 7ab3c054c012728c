// Index of this file:
// - construction and the frame bracket
// - batches, runs and textures
// - submitting the waiting quads
// - sorting quads into batches
// - state
// - primitives
// - pixels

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

// --- construction and the frame bracket ----------------------------------------------------------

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
  arrays = nullptr;
  UseArrays(vertices);

  glEnable(GL_BLEND);
  glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
  blendMode = kBlendAlpha;
  glEnable(GL_TEXTURE_2D);
  texturing3D = false;
  batchCount = 0;
  batchSurface = nullptr;
  batchTexture = nullptr;
  RestartRuns(nullptr);
  frameSeq = glfwGraphicsSeq;
  return kRenderFrame;
}

void gxtkGraphics::UseArrays(const BatchVertex* array) {
  if (array == arrays) return;
  arrays = array;
  glVertexPointer(2, GL_FLOAT, sizeof(BatchVertex), &array[0].x);
  glTexCoordPointer(3, GL_FLOAT, sizeof(BatchVertex), &array[0].u);
  glColorPointer(4, GL_UNSIGNED_BYTE, sizeof(BatchVertex), &array[0].color);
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

// --- batches, runs and textures ------------------------------------------------------------------

// A quad of another texture joins the waiting quads as a run of its own;
// any other change, or a full array, flushes them first.
void gxtkGraphics::ChangeBatch(int type, int count, gxtkSurface* surface) {
  if (surface && surface->contextSeq != frameSeq) surface->Bind();
  const Object* texture = surface ? surface->textureOwner : nullptr;
  if (type != batchType || batchCount + count > kMaxVertices) {
    StartBatch(type, surface);
  } else if (texture != batchTexture) {
    AddRun(surface);
  }
}

void gxtkGraphics::StartBatch(int type, gxtkSurface* surface) {
  Flush();
  batchType = type;
  batchSurface = surface;
  batchTexture = surface ? surface->textureOwner : nullptr;
  RestartRuns(surface);
}

void gxtkGraphics::RestartRuns(gxtkSurface* surface) {
  runs[0] = {0, surface};
  runCount = 1;
  runsRepeatTexture = false;
}

// Runs that hold no quad (batchCount dropped by hand, or nothing drawn since
// the last run started) give way to the new one.
void gxtkGraphics::AddRun(gxtkSurface* surface) {
  if (batchType != kQuads) {
    StartBatch(batchType, surface);
    return;
  }
  while (runCount > 0 && runs[runCount - 1].first >= batchCount) --runCount;
  if (runCount == kMaxTextureRuns) {
    StartBatch(kQuads, surface);
    return;
  }
  const Object* texture = surface ? surface->textureOwner : nullptr;
  for (int r = 0; r < runCount && !runsRepeatTexture; ++r) {
    runsRepeatTexture = (runs[r].surface ? runs[r].surface->textureOwner : nullptr) == texture;
  }
  runs[runCount++] = {batchCount, surface};
  batchSurface = surface;
  batchTexture = texture;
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

void gxtkGraphics::BindTexture(gxtkSurface* surface) {
  if (surface) {
    surface->Bind();
  } else {
    BindWhiteTexture();
  }
  UseTexturing3D((surface ? surface->textureTarget : whiteTarget) == GL_TEXTURE_3D);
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

// --- submitting the waiting quads ----------------------------------------------------------------

void gxtkGraphics::Submit() {
  int liveRuns = runCount;
  while (liveRuns > 1 && runs[liveRuns - 1].first >= batchCount) --liveRuns;
  if (batchType == kQuads) {
    SubmitRuns(liveRuns);
  } else {
    UseArrays(vertices);
    BindTexture(batchSurface);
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
      default:
        for (int i = 0; i < batchCount; i += batchType) {
          glDrawArrays(GL_TRIANGLE_FAN, i, batchType);
          ++drawCallCount;
        }
        break;
    }
  }
  batchCount = 0;
  RestartRuns(batchSurface);
}

void gxtkGraphics::DrawQuads(gxtkSurface* surface, int first, int count) {
  BindTexture(surface);
  for (int end = first + count; first < end; first += kMaxDrawVertices) {
    const int part = std::min(end - first, static_cast<int>(kMaxDrawVertices));
    glDrawRangeElements(GL_TRIANGLES, first, first + part - 1, part / 4 * 6, GL_UNSIGNED_SHORT,
                        &quadIndices[first / 4 * 6]);
    ++drawCallCount;
  }
}

// One run goes as it is. Several are sorted into batches; when no two runs
// share a batch, they go in their own order from where they are.
void gxtkGraphics::SubmitRuns(int liveRuns) {
  if (liveRuns == 1) {
    UseArrays(vertices);
    DrawQuads(runs[0].surface, 0, batchCount);
    return;
  }
  const int batchTotal = runsRepeatTexture ? SortIntoBatches(liveRuns) : liveRuns;
  if (batchTotal == liveRuns) {
    UseArrays(vertices);
    for (int r = 0; r < liveRuns; ++r) {
      const int end = r + 1 < liveRuns ? runs[r + 1].first : batchCount;
      DrawQuads(runs[r].surface, runs[r].first, end - runs[r].first);
    }
    return;
  }
  int place = 0;
  for (int b = 0; b < batchTotal; ++b) {
    const int quads = batches[b].quads;
    batches[b].quads = place;
    place += quads;
  }
  const int quadTotal = batchCount / 4;
  for (int q = 0; q < quadTotal; ++q) {
    std::memcpy(&sortedVertices[4 * batches[quadBatch[q]].quads++], &vertices[4 * q], 4 * sizeof(BatchVertex));
  }
  // Each batch's place has moved on to the next one's start.
  UseArrays(sortedVertices);
  int first = 0;
  for (int b = 0; b < batchTotal; ++b) {
    const int end = batches[b].quads;
    DrawQuads(batches[b].surface, 4 * first, 4 * (end - first));
    first = end;
  }
}

// --- sorting quads into batches ------------------------------------------------------------------

namespace {

typedef int64_t Longs2 __attribute__((vector_size(2 * sizeof(int64_t))));

constexpr int kLastColumn = gxtkGraphics::kOverlapColumns - 1, kLastRow = gxtkGraphics::kOverlapRows - 1;

// Cells of the overlap grid, one word of columns per row: rows 4k to 4k + 3
// in the lanes of rows[k].
struct GridCells {
  Int4 rows[gxtkGraphics::kOverlapRows / 4];

  static GridCells Load(const uint32_t (&words)[gxtkGraphics::kOverlapRows]) {
    GridCells cells;
    std::memcpy(cells.rows, words, sizeof cells.rows);
    return cells;
  }
  void Store(uint32_t (&words)[gxtkGraphics::kOverlapRows]) const { std::memcpy(words, rows, sizeof rows); }
  GridCells& operator|=(const GridCells& other) {
    for (int k = 0; k < gxtkGraphics::kOverlapRows / 4; ++k) rows[k] |= other.rows[k];
    return *this;
  }
};

// The cells a quad may touch: columns x0 to x1 of rows y0 to y1.
struct CellBox {
  int x0, y0, x1, y1;

  // Unsigned arithmetic wraps 2 << 31 to 0 as wanted.
  uint32_t Columns() const { return (2u << x1) - (1u << x0); }
  bool Meets(const uint32_t (&rows)[gxtkGraphics::kOverlapRows]) const {
    const uint32_t columns = Columns();
    for (int y = y0; y <= y1; ++y) {
      if (rows[y] & columns) return true;
    }
    return false;
  }
  void MarkIn(uint32_t (&rows)[gxtkGraphics::kOverlapRows]) const {
    const uint32_t columns = Columns();
    for (int y = y0; y <= y1; ++y) rows[y] |= columns;
  }
};

// The cells a quad may touch: its corners' bounding box widened by a pixel,
// clamped to the grid. Inlined into SortIntoBatches, which calls it for
// every quad whose cells it needs.
__attribute__((always_inline)) inline CellBox CellsOf(const BatchVertex* quad, float columnsPerPixel,
                                                      float rowsPerPixel) {
  // Each corner's x and y loaded as one 64-bit lane.
  uint64_t corner[4];
  for (int k = 0; k < 4; ++k) std::memcpy(&corner[k], &quad[k].x, sizeof corner[k]);
  const Float4 a = (Float4)(Longs2{static_cast<int64_t>(corner[0]), static_cast<int64_t>(corner[1])});
  const Float4 b = (Float4)(Longs2{static_cast<int64_t>(corner[2]), static_cast<int64_t>(corner[3])});
  // A corner that is not a finite number may put the quad anywhere.
  const Float4 sum = a + b;
  const Longs2 finite = (Longs2)((sum - sum) == Float4{});
  if ((finite[0] & finite[1]) != -1) return {0, 0, kLastColumn, kLastRow};
  const Float4 low = a < b ? a : b, high = a > b ? a : b;
  const Float4 lowSwapped = __builtin_shufflevector(low, low, 2, 3, 0, 1);
  const Float4 highSwapped = __builtin_shufflevector(high, high, 2, 3, 0, 1);
  const Float4 least = low < lowSwapped ? low : lowSwapped;
  const Float4 most = high > highSwapped ? high : highSwapped;
  // The corners' box widened by the pixel a rasteriser may reach past it.
  const Float4 box = (__builtin_shufflevector(least, most, 0, 1, 4, 5) + Float4{-1, -1, 1, 1}) *
                     Float4{columnsPerPixel, rowsPerPixel, columnsPerPixel, rowsPerPixel};
  const Float4 edge = {kLastColumn, kLastRow, kLastColumn, kLastRow};
  const Float4 inside = box > Float4{} ? (box < edge ? box : edge) : Float4{};
  const Int4 cells = __builtin_convertvector(inside, Int4);
  return {cells[0], cells[1], cells[2], cells[3]};
}

}  // namespace

void gxtkGraphics::FoldRun(TextureBatches& texture, int run, float columnsPerPixel, float rowsPerPixel) {
  RunCells& cells = runCells[run];
  GridCells touched = GridCells::Load(texture.touched);
  if (cells.joinedBatch > texture.latest) touched |= GridCells::Load(cells.joined);
  if (cells.openedBatch > texture.latest) {
    if (!cells.openedKnown) {
      std::fill(std::begin(cells.opened), std::end(cells.opened), 0);
      for (int q = cells.split, end = runs[run + 1].first / 4; q < end; ++q) {
        CellsOf(&vertices[4 * q], columnsPerPixel, rowsPerPixel).MarkIn(cells.opened);
      }
      cells.openedKnown = true;
    }
    touched |= GridCells::Load(cells.opened);
  }
  touched.Store(texture.touched);
}

// A quad joins the latest batch of its texture when no later batch may have
// touched its cells; otherwise it opens a new batch, which is then the latest
// of all. Either way the quads it may overlap stay before it, and only quads
// that cannot overlap change order. Within a run, the quads that follow one
// that opened a batch join it with nothing to test, so a run fills at most
// two batches. A run's cells are counted into another texture's only when
// that texture comes back, and the cells of the quads that opened a batch
// are found only then: those of a texture that nothing comes back after
// (the first picture after a clear rectangle) are never needed.
int gxtkGraphics::SortIntoBatches(int liveRuns) {
  const float columnsPerPixel = static_cast<float>(kOverlapColumns) / static_cast<float>(std::max(width, 1));
  const float rowsPerPixel = static_cast<float>(kOverlapRows) / static_cast<float>(std::max(height, 1));
  int batchTotal = 0, textureTotal = 0;
  for (int r = 0; r < liveRuns; ++r) {
    gxtkSurface* surface = runs[r].surface;
    const Object* texture = surface ? surface->textureOwner : nullptr;
    int own = 0;
    while (own < textureTotal && textureBatches[own].texture != texture) ++own;
    if (own == textureTotal) textureBatches[textureTotal++] = {texture, -1, 0, {}};
    TextureBatches& mine = textureBatches[own];
    RunCells& cells = runCells[r];
    cells.joinedBatch = mine.latest;
    cells.openedBatch = -1;
    cells.openedKnown = false;
    std::fill(std::begin(cells.joined), std::end(cells.joined), 0);
    const int end = (r + 1 < liveRuns ? runs[r + 1].first : batchCount) / 4;
    int q = runs[r].first / 4;
    if (mine.latest >= 0) {
      for (int s = mine.foldedRuns; s < r; ++s) FoldRun(mine, s, columnsPerPixel, rowsPerPixel);
      const int start = q;
      for (; q < end; ++q) {
        const CellBox box = CellsOf(&vertices[4 * q], columnsPerPixel, rowsPerPixel);
        if (box.Meets(mine.touched)) break;
        box.MarkIn(cells.joined);
        quadBatch[q] = static_cast<uint16_t>(mine.latest);
      }
      batches[mine.latest].quads += q - start;
    }
    cells.split = q;
    if (q < end) {
      cells.openedBatch = batchTotal++;
      batches[cells.openedBatch] = {surface, texture, end - q};
      for (; q < end; ++q) quadBatch[q] = static_cast<uint16_t>(cells.openedBatch);
      mine.latest = cells.openedBatch;
      std::fill(std::begin(mine.touched), std::end(mine.touched), 0);
    }
    mine.foldedRuns = r + 1;
  }
  return batchTotal;
}

// --- state ---------------------------------------------------------------------------------------

int gxtkGraphics::Cls(float r, float g, float b) {
  batchCount = 0;
  RestartRuns(batchSurface);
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
  if (!(estimate < kMaxPolygonVertices + 1)) return kMaxPolygonVertices;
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
  if (n <= 0 || n > kMaxPolygonVertices) return 0;
  BatchVertex* v = Begin(n, n, nullptr);
  for (int i = 0; i < n; ++i) Put(v + i, verts[i * 2], verts[i * 2 + 1]);
  return 0;
}

int gxtkGraphics::DrawPoly2(Array<float> verts, gxtkSurface* surface, int srcX, int srcY) {
  const int n = verts.Length() / 4;
  if (n <= 0 || n > kMaxPolygonVertices) return 0;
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
