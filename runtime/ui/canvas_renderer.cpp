/*
 * Turns enabled canvases into screen-space rectangles and quads on a draw list, for one camera or,
 * when the camera is null, for the overlay canvases. The draw entry point refreshes canvases and
 * pending layout, picks and sorts the root canvases, then walks each hierarchy depth first. A sort
 * key and a clip rectangle travel down that walk by value, so a change made at one object reaches
 * its descendants but not its siblings. Images, text and other graphics all break down into local
 * rectangles that go through one emitting step, which projects, clips and queues them.
 */
#include "runtime/ui/canvas_renderer.h"

#include <algorithm>
#include <optional>

#include <utf8.h>

#include "runtime/engine/game_object.h"
#include "runtime/engine/statics.h"
#include "runtime/render/draw_list.h"
#include "runtime/render/render_loop.h"
#include "runtime/ui/canvas.h"

namespace rt {
namespace {

// The render loop drops its sources on a reset, so registration is redone after one.
bool g_registered = false;
RT_STATIC_RESET_ORDERED(CanvasRenderer, -11, { g_registered = false; });

struct Ctx {
  const Camera* cam;
  DrawList* list;
};

// With no camera, world x and y are used as pixels directly, which relies on overlay canvases
// being laid out in pixels on the z = 0 plane.
Vector2 ToScreen(const Ctx& c, Vector3 world) {
  if (c.cam) return Vector2(c.cam->WorldToScreenPoint(world));
  return {world.x, world.y};
}

// Screen corners bl, tl, tr, br of a rectangle part (local rect).
void Corners(const Ctx& c, const RectTransform* r, const Rect& local, Vector2 out[4]) {
  const Matrix4x4& m = r->transform()->localToWorldMatrix();
  Vector3 pts[4] = {{local.xMin(), local.yMin(), 0},
                    {local.xMin(), local.yMax(), 0},
                    {local.xMax(), local.yMax(), 0},
                    {local.xMax(), local.yMin(), 0}};
  for (int i = 0; i < 4; ++i) out[i] = ToScreen(c, m.MultiplyPoint3x4(pts[i]));
}

// Expects the order bl, tl, tr, br. The tolerance of 0.001 pixel absorbs matrix rounding, and a
// quarter-turned rectangle fails the test because its bl and tl differ in x.
bool AxisAligned(const Vector2 p[4]) {
  auto eq = [](float a, float b) { return std::abs(a - b) < 1e-3f; };
  return eq(p[0].x, p[1].x) && eq(p[2].x, p[3].x) && eq(p[0].y, p[3].y) && eq(p[1].y, p[2].y);
}

Rect Intersect(const Rect& a, const Rect& b) {
  float x0 = std::max(a.xMin(), b.xMin()), y0 = std::max(a.yMin(), b.yMin());
  float x1 = std::min(a.xMax(), b.xMax()), y1 = std::min(a.yMax(), b.yMax());
  return Rect::MinMaxRect(x0, y0, std::max(x0, x1), std::max(y0, y1));
}

// Emits a local-rect part with its uv rect, clipped when both it and the clip are axis aligned.
void EmitPart(const Ctx& c, const RectTransform* r, const Rect& local, const Rect& uv, Color32 col, const Texture* tex,
              SortKey key, const std::optional<Rect>& clip) {
  Vector2 p[4];
  Corners(c, r, local, p);
  if (AxisAligned(p)) {
    Rect px = Rect::MinMaxRect(std::min(p[0].x, p[2].x), std::min(p[0].y, p[2].y), std::max(p[0].x, p[2].x),
                               std::max(p[0].y, p[2].y));
    Rect u = uv;
    if (clip) {
      Rect cut = Intersect(px, *clip);
      if (cut.width <= 0 || cut.height <= 0) return;
      // Keep the texture where it was: shrink the uv rect with the pixels (mirrored quads aside).
      if (px.width > 0 && px.height > 0) {
        float sx = uv.width / px.width, sy = uv.height / px.height;
        // For example, a part 100 pixels wide at x 0 with uv 0..1, cut to 25..75, has sx 0.01 and
        // gets uv x 0.25 and width 0.5.
        u = Rect(uv.x + (cut.x - px.x) * sx, uv.y + (cut.y - px.y) * sy, cut.width * sx, cut.height * sy);
      }
      px = cut;
    }
    c.list->AddRect(px, u, col, tex, key);
    return;
  }
  // bl, br, tr, tl for the draw list.
  DrawVertex q[4] = {{p[0], {uv.xMin(), uv.yMin()}, col},
                     {p[3], {uv.xMax(), uv.yMin()}, col},
                     {p[2], {uv.xMax(), uv.yMax()}, col},
                     {p[1], {uv.xMin(), uv.yMax()}, col}};
  c.list->AddQuad(q, tex, key);
}

Color32 Tint(const Graphic* g) {
  Color col = g->color();
  // The inherited alpha already contains the colour's own alpha, so it replaces that value;
  // multiplying would apply it twice.
  col.a = g->inheritedAlpha();
  return Color32(col);
}

void DrawImage(const Ctx& c, const Image* img, SortKey key, const std::optional<Rect>& clip) {
  const RectTransform* r = img->rectTransform();
  Rect local = r->rect();
  Rect uv(0, 0, 1, 1);
  const Texture* tex = nullptr;
  if (Sprite* s = img->overrideSprite()) {
    Texture2D* t = s->texture();
    // The size test guards the divisions below. Without a usable texture, the image is drawn as
    // plain colour.
    if (t && t->width() > 0 && t->height() > 0) {
      tex = t;
      Rect sr = s->textureRect();
      // Pixels become normalised uvs: a sprite at x 64, 32 wide, in a 256-wide texture gets uv x
      // 0.25 and width 0.125.
      uv = Rect(sr.x / float(t->width()), sr.y / float(t->height()), sr.width / float(t->width()),
                sr.height / float(t->height()));
    }
  }
  if (img->type() == Image::Type::Filled) {
    float f = img->fillAmount();
    if (f <= 0) return;
    // Linear fills cut the quad and its uvs; radial fills draw whole (the cut shape is not drawn).
    if (img->fillMethod() == Image::FillMethod::Horizontal) {
      // Origin 1 keeps the right edge fixed: at fill 0.25 a rectangle spanning 0..200 keeps
      // 150..200, and the uvs keep their last quarter to match.
      bool fromRight = img->fillOrigin() == 1;
      float w = local.width * f, uw = uv.width * f;
      local = Rect(fromRight ? local.xMax() - w : local.x, local.y, w, local.height);
      uv = Rect(fromRight ? uv.xMax() - uw : uv.x, uv.y, uw, uv.height);
    } else if (img->fillMethod() == Image::FillMethod::Vertical) {
      bool fromTop = img->fillOrigin() == 1;
      float h = local.height * f, uh = uv.height * f;
      local = Rect(local.x, fromTop ? local.yMax() - h : local.y, local.width, h);
      uv = Rect(uv.x, fromTop ? uv.yMax() - uh : uv.y, uv.width, uh);
    }
  }
  EmitPart(c, r, local, uv, Tint(img), tex, key, clip);
}

void DrawText(const Ctx& c, const Text* t, SortKey key, const std::optional<Rect>& clip) {
  const RectTransform* r = t->rectTransform();
  Rect box = r->rect();
  const Font* font = t->font();
  int size = t->fontSize();
  float lineHeight = TextMetrics::PreferredHeight(font, size, 1, t->lineSpacing());
  bool wrap = t->horizontalOverflow() == HorizontalWrapMode::Wrap;
  // Lines of (code point, advance), wrapped greedily at the box width.
  struct Glyph {
    char32_t ch;
    float advance;
  };
  // Lines and widths grow in step and start with one entry, so back() is valid from the first
  // glyph on.
  std::vector<std::vector<Glyph>> lines(1);
  std::vector<float> widths(1, 0);
  const std::string& s = t->text();
  auto it = s.begin();
  while (it != s.end()) {
    // The unchecked decoder does no validation, so the text must already be well-formed UTF-8.
    char32_t ch = utf8::unchecked::next(it);
    if (ch == '\n') {
      lines.emplace_back();
      widths.push_back(0);
      continue;
    }
    float adv = float(TextMetrics::Advance(font, size, t->fontStyle(), ch));
    // Breaks fall between any two code points, not at words. With a box 25 wide and advances of
    // 10, the third glyph starts a new line. The empty-line test lets a glyph wider than the box
    // stay on its line instead of leaving a blank one before it.
    if (wrap && !lines.back().empty() && widths.back() + adv > box.width) {
      lines.emplace_back();
      widths.push_back(0);
    }
    lines.back().push_back({ch, adv});
    widths.back() += adv;
  }
  int shown = int(lines.size());
  // Only whole lines count: height 50 at 16 per line shows 3. The small bias keeps an exact fit
  // from rounding down to one line fewer.
  if (t->verticalOverflow() == VerticalWrapMode::Truncate && lineHeight > 0)
    shown = std::min(shown, std::max(0, int(box.height / lineHeight + 1e-4f)));
  // The alignment value is read as row times three plus column: 5 gives column 2 (right, 1.0) and
  // row 1 (middle, 0.5).
  int a = int(t->alignment());
  float hAlign = float(a % 3) * 0.5f, vAlign = float(a / 3) * 0.5f;
  float blockHeight = lineHeight * float(shown);
  float top = box.yMax() - (box.height - blockHeight) * vAlign;
  Color32 col = Tint(t);
  for (int li = 0; li < shown; ++li) {
    float x = box.x + (box.width - widths[size_t(li)]) * hAlign;
    float lineBottom = top - lineHeight * float(li + 1);
    for (const Glyph& g : lines[size_t(li)]) {
      if (g.ch != ' ' && g.ch != '\t' && g.advance > 1) {
        // A box over the glyph's body: most of the advance, from the baseline to the x-height.
        float h = float(size) * 0.6f;
        // With size 20 and line height 24, the box starts 2 + 4 = 6 above the line's bottom and is
        // 12 high.
        float base = lineBottom + (lineHeight - float(size)) * 0.5f + float(size) * 0.2f;
        EmitPart(c, r, Rect(x + g.advance * 0.1f, base, g.advance * 0.8f, h), Rect(0, 0, 1, 1), col, nullptr, key,
                 clip);
      }
      x += g.advance;
    }
  }
}

// The result is the bounding box of the projected corners, so a rotated mask clips to its screen
// bounds. It always holds a value, which lets the caller dereference it unchecked.
std::optional<Rect> ScreenRectOf(const Ctx& c, const RectTransform* r) {
  Vector2 p[4];
  Corners(c, r, r->rect(), p);
  Vector2 mn = Vector2::Min(Vector2::Min(p[0], p[1]), Vector2::Min(p[2], p[3]));
  Vector2 mx = Vector2::Max(Vector2::Max(p[0], p[1]), Vector2::Max(p[2], p[3]));
  return Rect::MinMaxRect(mn.x, mn.y, mx.x, mx.y);
}

void DrawTree(const Ctx& c, Transform* t, SortKey key, std::optional<Rect> clip) {
  GameObject* go = t->gameObject();
  if (!go->activeInHierarchy()) return;
  // A disabled canvas hides its whole subtree, not just its own graphics.
  if (auto* cv = go->GetComponent<Canvas>(); cv && !cv->isActiveAndEnabled()) return;
  // An overriding nested canvas replaces layer and order for everything below it, while the
  // distance stays the root's.
  if (auto* cv = go->GetComponent<Canvas>(); cv && cv->overrideSorting() && !cv->isRootCanvas()) {
    key.layer = cv->sortingLayerID();
    key.order = cv->sortingOrder();
  }
  auto* mask = go->GetComponent<Mask>();
  auto* rect = go->GetComponent<RectTransform>();
  for (Component* comp : go->components()) {
    auto* g = dynamic_cast<Graphic*>(comp);
    if (!g || !g->IsAlive() || !g->isActiveAndEnabled() || !rect) continue;
    if (mask && mask->isActiveAndEnabled() && !mask->showMaskGraphic()) continue;
    if (auto* img = dynamic_cast<Image*>(g)) {
      DrawImage(c, img, key, clip);
    } else if (auto* raw = dynamic_cast<RawImage*>(g)) {
      const Texture* tex = raw->texture();
      EmitPart(c, rect, rect->rect(), raw->uvRect(), Tint(raw), tex, key, clip);
    } else if (auto* text = dynamic_cast<Text*>(g)) {
      DrawText(c, text, key, clip);
    } else {
      VertexHelper vh;
      g->OnPopulateMesh(vh);
      // Dividing out the graphic's own alpha leaves the group share, since the default mesh's
      // quads already carry the colour. With colour alpha 0.5 under a 0.5 group, 0.25 / 0.5 = 0.5,
      // and the quad ends at 0.25. Zero alpha avoids the division.
      float alpha = g->color().a > 0 ? g->inheritedAlpha() / g->color().a : 0;
      for (const auto& q : vh.quads()) {
        Color col = q.color;
        col.a *= alpha;
        EmitPart(c, rect, q.rect, q.uv, Color32(col), g->mainTexture(), key, clip);
      }
    }
    g->verticesDirty = g->materialDirty = false;
  }
  if (rect) {
    bool clips = (mask && mask->isActiveAndEnabled()) ||
                 (go->GetComponent<RectMask2D>() && go->GetComponent<RectMask2D>()->isActiveAndEnabled());
    if (clips) {
      // The clip narrows only after the object's own graphics are emitted, so it affects children
      // alone, and nested masks can only shrink it.
      auto own = ScreenRectOf(c, rect);
      clip = clip ? Intersect(*clip, *own) : *own;
    }
  }
  for (Transform* child : t->children()) DrawTree(c, child, key, clip);
}

}  // namespace

void CanvasRenderer::Draw(const Camera* cam, DrawList& list) {
  // Whatever order the frame hooks ran in, draw the laid-out state.
  Canvas::ForceUpdateCanvases();
  LayoutRebuilder::RebuildPending();
  std::vector<Canvas*> roots;
  for (Canvas* cv : Canvas::enabledCanvases()) {
    if (!cv->isActiveAndEnabled() || !cv->isRootCanvas()) continue;
    RenderMode mode = cv->renderMode();
    bool overlay =
        mode == RenderMode::ScreenSpaceOverlay || (mode == RenderMode::ScreenSpaceCamera && !cv->worldCamera());
    // A camera canvas goes only to its own camera; a world canvas goes to each camera whose
    // culling mask has the bit of its layer, such as 32 for layer 5.
    bool take = cam ? (mode == RenderMode::ScreenSpaceCamera && cv->worldCamera() == cam) ||
                          (mode == RenderMode::WorldSpace && (cam->cullingMask() & (1 << cv->gameObject()->layer())))
                    : overlay;
    if (take) roots.push_back(cv);
  }
  // Stability keeps canvases of equal order in the sequence they were enabled.
  std::stable_sort(roots.begin(), roots.end(),
                   [](Canvas* a, Canvas* b) { return a->sortingOrder() < b->sortingOrder(); });
  Ctx c{cam, &list};
  for (Canvas* cv : roots) {
    SortKey key;
    key.layer = cv->sortingLayerID();
    key.order = cv->sortingOrder();
    if (cam && cv->renderMode() == RenderMode::ScreenSpaceCamera) key.distance = cv->planeDistance();
    if (cam && cv->renderMode() == RenderMode::WorldSpace)
      key.distance = Vector3::Distance(cam->transform()->position(), cv->transform()->position());
    DrawTree(c, cv->transform(), key, std::nullopt);
  }
}

// Safe to call repeatedly: the flag prevents a second registration, which would draw every canvas
// twice.
void CanvasRenderer::EnsureRegistered() {
  if (g_registered) return;
  g_registered = true;
  RenderLoop::AddDrawSource([](const Camera* cam, const RenderTexture&, DrawList& list) { Draw(cam, list); });
}

}  // namespace rt
