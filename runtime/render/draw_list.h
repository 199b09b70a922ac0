#pragma once
// The rasteriser's input: tinted, optionally textured triangles in target pixels with a sort key.
// Renderers and UI canvases both submit here; drawing is back-to-front by key, so what sorts
// later covers what sorts earlier.
#include <cstdint>
#include <vector>

#include "runtime/math/color.h"
#include "runtime/math/geometry.h"

namespace rt {

class Texture;
class RenderTexture;

struct DrawVertex {
  Vector2 position;  // pixels from the target's bottom-left
  Vector2 uv;        // normalised texture coordinates
  Color32 color{255, 255, 255, 255};
};

// Order of drawing: render queue, sorting layer value, order in layer, then farther first; ties
// keep submission order.
struct SortKey {
  int queue = 3000;
  int layer = 0;
  int order = 0;
  float distance = 0;
};

class DrawList {
 public:
  struct Triangle {
    DrawVertex v[3];
    const Texture* texture;  // null: plain colour
    SortKey key;
    uint32_t seq;  // one per submission: a quad's triangles stay together
  };

  void AddTriangle(const DrawVertex& a, const DrawVertex& b, const DrawVertex& c, const Texture* texture, SortKey key);
  // Corners bottom-left, bottom-right, top-right, top-left.
  void AddQuad(const DrawVertex corners[4], const Texture* texture, SortKey key);
  // An axis-aligned rectangle with the texture's uvRect.
  void AddRect(Rect pixels, Rect uvRect, Color32 color, const Texture* texture, SortKey key);

  const std::vector<Triangle>& triangles() const { return tris_; }
  bool empty() const { return tris_.empty(); }
  void Clear() {
    tris_.clear();
    seq_ = 0;
  }
  // Stable sort by key.
  void Sort();

 private:
  std::vector<Triangle> tris_;
  uint32_t seq_ = 0;
};

// Draws the list into `target` inside `scissor` (pixels), with source-over alpha blending.
// Coverage is computed in 24.8 fixed point with a top-left fill rule, so results are exact and
// repeatable.
void RasterizeDrawList(const DrawList& list, RenderTexture& target, RectInt scissor);

}  // namespace rt
