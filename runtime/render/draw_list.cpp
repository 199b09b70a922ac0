/*
 * Collects triangles, orders them by key and fills their pixels on the CPU. The Add methods stamp
 * each submission with a sequence number, Sort() uses it to break ties, and RasterizeDrawList()
 * draws in the list's current order. Rasterising does not sort, so Sort() has to run after the
 * last Add when keys matter. Each covered pixel gets an interpolated vertex colour, multiplied by
 * the texture sample if there is one, and is then blended over the target.
 */
#include "runtime/render/draw_list.h"

#include <algorithm>
#include <cmath>

#include "runtime/render/texture.h"

namespace rt {
namespace {

constexpr int kSub = 256;  // sub-pixel steps per pixel

// Rounds to the nearest 1/256 pixel: 10.5 becomes 2688. The edge tests then run on integers, and
// 64 bits leave room for their products.
int64_t Fixed(float v) { return int64_t(std::llround(double(v) * kSub)); }

// Adding 127 rounds to nearest instead of down, and 255 * 255 gives 255, so a white tint leaves a
// texel unchanged.
uint8_t Mul8(int a, int b) { return uint8_t((a * b + 127) / 255); }

// Source 200 at alpha 128 over 100 gives (25600 + 12700 + 127) / 255 = 150. An opaque destination
// stays opaque: 128 + 127 = 255.
void Blend(Color32& dst, Color32 src) {
  if (src.a == 255) {
    dst = src;
    return;
  }
  if (src.a == 0) return;
  int a = src.a, ia = 255 - a;
  dst.r = uint8_t((src.r * a + dst.r * ia + 127) / 255);
  dst.g = uint8_t((src.g * a + dst.g * ia + 127) / 255);
  dst.b = uint8_t((src.b * a + dst.b * ia + 127) / 255);
  dst.a = uint8_t(std::min(255, a + (dst.a * ia + 127) / 255));
}

// Edges that are top or left own the pixels on them.
bool TopLeft(int64_t ax, int64_t ay, int64_t bx, int64_t by) {
  // Two triangles on either side of an edge walk it in opposite directions, and exactly one
  // direction passes this test. A pixel centre on the shared edge is therefore drawn once, not
  // blended twice or left out.
  int64_t dx = bx - ax, dy = by - ay;
  return (dy == 0 && dx < 0) || dy > 0;
}

void DrawTriangle(const DrawList::Triangle& t, RenderTexture& target, RectInt clip) {
  int64_t x[3], y[3];
  for (int i = 0; i < 3; ++i) {
    x[i] = Fixed(t.v[i].position.x);
    y[i] = Fixed(t.v[i].position.y);
  }
  // Twice the signed area. Zero means the corners lie on one line: nothing to fill, and the
  // weights below divide by this value.
  int64_t area = (x[1] - x[0]) * (y[2] - y[0]) - (y[1] - y[0]) * (x[2] - x[0]);
  if (area == 0) return;
  int i0 = 0, i1 = 1, i2 = 2;
  if (area < 0) {  // make the winding counter-clockwise (y up)
    std::swap(i1, i2);
    area = -area;
  }
  const int64_t X0 = x[i0], Y0 = y[i0], X1 = x[i1], Y1 = y[i1], X2 = x[i2], Y2 = y[i2];
  int minX = int(std::floor(double(std::min({X0, X1, X2})) / kSub));
  int maxX = int(std::ceil(double(std::max({X0, X1, X2})) / kSub));
  int minY = int(std::floor(double(std::min({Y0, Y1, Y2})) / kSub));
  int maxY = int(std::ceil(double(std::max({Y0, Y1, Y2})) / kSub));
  minX = std::max(minX, clip.x);
  minY = std::max(minY, clip.y);
  // The upper bounds are inclusive, hence the -1.
  maxX = std::min(maxX, clip.x + clip.width - 1);
  maxY = std::min(maxY, clip.y + clip.height - 1);
  if (minX > maxX || minY > maxY) return;

  const bool tl0 = TopLeft(X1, Y1, X2, Y2), tl1 = TopLeft(X2, Y2, X0, Y0), tl2 = TopLeft(X0, Y0, X1, Y1);
  auto edge = [](int64_t ax, int64_t ay, int64_t bx, int64_t by, int64_t px, int64_t py) {
    return (bx - ax) * (py - ay) - (by - ay) * (px - ax);
  };
  // Taken in the swapped order, so that A, B and C match the weights w0, w1 and w2 of the edges
  // opposite them.
  const DrawVertex& A = t.v[i0];
  const DrawVertex& B = t.v[i1];
  const DrawVertex& C = t.v[i2];
  bool flatColour = A.color == B.color && B.color == C.color;
  const int w = target.width();
  Color32* px = target.data();
  for (int py = minY; py <= maxY; ++py) {
    // Pixels are sampled at their centre: row 3 is tested at 3 * 256 + 128 = 896.
    int64_t sy = int64_t(py) * kSub + kSub / 2;
    for (int pxl = minX; pxl <= maxX; ++pxl) {
      int64_t sx = int64_t(pxl) * kSub + kSub / 2;
      int64_t w0 = edge(X1, Y1, X2, Y2, sx, sy);
      int64_t w1 = edge(X2, Y2, X0, Y0, sx, sy);
      int64_t w2 = edge(X0, Y0, X1, Y1, sx, sy);
      // With counter-clockwise winding a point inside has no negative edge value; zero means it
      // lies on an edge, which the next test settles.
      if (w0 < 0 || w1 < 0 || w2 < 0) continue;
      if ((w0 == 0 && !tl0) || (w1 == 0 && !tl1) || (w2 == 0 && !tl2)) continue;
      // The three edge values sum to the area, so the last weight can be taken as the remainder.
      double b0 = double(w0) / double(area), b1 = double(w1) / double(area), b2 = 1.0 - b0 - b1;
      Color32 c = A.color;
      if (!flatColour) {
        c.r = uint8_t(std::lround(A.color.r * b0 + B.color.r * b1 + C.color.r * b2));
        c.g = uint8_t(std::lround(A.color.g * b0 + B.color.g * b1 + C.color.g * b2));
        c.b = uint8_t(std::lround(A.color.b * b0 + B.color.b * b1 + C.color.b * b2));
        c.a = uint8_t(std::lround(A.color.a * b0 + B.color.a * b1 + C.color.a * b2));
      }
      if (t.texture) {
        float u = float(A.uv.x * b0 + B.uv.x * b1 + C.uv.x * b2);
        float v = float(A.uv.y * b0 + B.uv.y * b1 + C.uv.y * b2);
        Color32 s = t.texture->SampleNearest(u, v);
        c = Color32(Mul8(c.r, s.r), Mul8(c.g, s.g), Mul8(c.b, s.b), Mul8(c.a, s.a));
      }
      Blend(px[size_t(py) * w + pxl], c);
    }
  }
}

}  // namespace

void DrawList::AddTriangle(const DrawVertex& a, const DrawVertex& b, const DrawVertex& c, const Texture* texture,
                           SortKey key) {
  tris_.push_back({{a, b, c}, texture, key, seq_++});
}

void DrawList::AddQuad(const DrawVertex q[4], const Texture* texture, SortKey key) {
  // Both halves share one sequence number. They compare equal in Sort(), whose stability keeps
  // them adjacent and in this order.
  uint32_t s = seq_++;
  tris_.push_back({{q[0], q[1], q[2]}, texture, key, s});
  tris_.push_back({{q[0], q[2], q[3]}, texture, key, s});
}

void DrawList::AddRect(Rect r, Rect uv, Color32 color, const Texture* texture, SortKey key) {
  DrawVertex q[4] = {
      {{r.xMin(), r.yMin()}, {uv.xMin(), uv.yMin()}, color},
      {{r.xMax(), r.yMin()}, {uv.xMax(), uv.yMin()}, color},
      {{r.xMax(), r.yMax()}, {uv.xMax(), uv.yMax()}, color},
      {{r.xMin(), r.yMax()}, {uv.xMin(), uv.yMax()}, color},
  };
  AddQuad(q, texture, key);
}

void DrawList::Sort() {
  std::stable_sort(tris_.begin(), tris_.end(), [](const Triangle& a, const Triangle& b) {
    if (a.key.queue != b.key.queue) return a.key.queue < b.key.queue;
    if (a.key.layer != b.key.layer) return a.key.layer < b.key.layer;
    if (a.key.order != b.key.order) return a.key.order < b.key.order;
    // The comparison is reversed here: greater distance comes first, so nearer triangles cover
    // farther ones.
    if (a.key.distance != b.key.distance) return a.key.distance > b.key.distance;
    return a.seq < b.seq;
  });
}

// Cuts the scissor down to the target, which DrawTriangle relies on because it writes pixels
// without a bounds check. A scissor at x = -10 with width 50 becomes x = 0 with width 40.
void RasterizeDrawList(const DrawList& list, RenderTexture& target, RectInt scissor) {
  RectInt clip = scissor;
  int x0 = std::max(0, clip.x), y0 = std::max(0, clip.y);
  int x1 = std::min(target.width(), clip.x + clip.width), y1 = std::min(target.height(), clip.y + clip.height);
  if (x1 <= x0 || y1 <= y0) return;
  clip = {x0, y0, x1 - x0, y1 - y0};
  for (const auto& t : list.triangles()) DrawTriangle(t, target, clip);
}

}  // namespace rt
