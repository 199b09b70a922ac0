/*
 * Advances animators and trails once per frame and draws the scene into render textures. The step
 * hooked to the Render phase updates the tracked animators, samples the trails and then, if
 * rendering is on, renders the cameras in order of depth. For each camera the viewport is cleared
 * if its flags ask for it, renderers project their geometry into a draw list, draw sources add to
 * it, and the list is sorted and rasterized. A last pass calls the sources with a null camera to
 * draw over the whole screen buffer. All of this shares one LoopState.
 */
#include "runtime/render/render_loop.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <vector>

#include "runtime/engine/engine.h"
#include "runtime/engine/game_object.h"
#include "runtime/engine/statics.h"
#include "runtime/engine/time.h"
#include "runtime/render/animator.h"
#include "runtime/render/camera.h"
#include "runtime/render/draw_list.h"
#include "runtime/render/material.h"
#include "runtime/render/mesh.h"
#include "runtime/render/renderer.h"
#include "runtime/render/sprite.h"
#include "runtime/render/texture.h"

namespace rt {
namespace {

struct LoopState {
  // Room for every animator and trail a fight has at once: copies made mid-fight add no room.
  LoopState() {
    animators.reserve(256);
    updating.reserve(256);
    trails.reserve(256);
  }
  bool rendering = false;
  int frames = 0;
  std::vector<Ref<Animator>> animators;
  // The frame's copy of `animators`, kept so that copying allocates nothing.
  std::vector<Ref<Animator>> updating;
  std::vector<Ref<TrailRenderer>> trails;
  std::map<int, RenderLoop::DrawSource> sources;
  // Not set back by the static reset, so a token handed out before a reset cannot remove a source
  // added after it.
  int nextToken = 0;
};
// A function-local static is built on first use, so callers do not depend on the initialisation
// order of other files.
LoopState& L() {
  static LoopState s;
  return s;
}

template <class T>
void Prune(std::vector<Ref<T>>& v) {
  v.erase(std::remove_if(v.begin(), v.end(), [](const Ref<T>& r) { return !r; }), v.end());
}

void FrameStep() {
  auto& s = L();
  // References to destroyed objects test false and are dropped here, before the copy. The loop
  // below still checks each one, because an animator's update can destroy another later in the
  // list.
  Prune(s.animators);
  Prune(s.trails);
  float dt = Time::deltaTime();
  // Copies: event receivers may add or destroy animators.
  s.updating.assign(s.animators.begin(), s.animators.end());
  for (auto& a : s.updating)
    if (Animator* an = a.get(); an && an->isActiveAndEnabled()) an->Update(dt);
  // Trails are sampled even with rendering off, so their points keep up with game time.
  double now = Time::timeAsDouble();
  for (auto& t : s.trails)
    if (TrailRenderer* tr = t.get()) tr->Sample(now);
  if (s.rendering) RenderLoop::RenderAll();
}

const bool kHooked = [] {
  Engine::AddHook(Engine::Phase::Render, FrameStep);
  return true;
}();

Color32 Tint(Color a, Color b) { return Color32(a * b); }

// Projection context of one camera render.
struct View {
  const Camera* cam;
  Vector3 camPos, camFwd;
  float pixelsPerUnitAt1;  // perspective: pixels per world unit at distance 1; ortho: at any distance
  bool ortho;

  Vector3 ToScreen(Vector3 w) const { return cam->WorldToScreenPoint(w); }
  // Depth along the view direction, not straight-line distance: two objects side by side in the
  // same view plane get the same value.
  float Distance(Vector3 w) const { return Vector3::Dot(w - camPos, camFwd); }
  // In perspective, 600 pixels per unit at distance 1 become 200 at depth 3. The lower limit on
  // depth avoids a division by zero at the camera.
  float PixelsPerUnit(float depth) const {
    return ortho ? pixelsPerUnitAt1 : pixelsPerUnitAt1 / std::max(depth, 1e-4f);
  }
  bool InFront(float depth) const { return depth >= cam->nearClipPlane() && depth <= cam->farClipPlane(); }
};

SortKey KeyFor(const Renderer* r, float distance) {
  const Material* m = r->sharedMaterial();
  return {m ? m->renderQueue() : 2000, SortingLayer::GetLayerValueFromID(r->sortingLayerID()), r->sortingOrder(),
          distance};
}

void AddSprite(const View& v, SpriteRenderer* sr, DrawList& list) {
  Sprite* s = sr->sprite();
  Vector3 c[4];
  if (!s || !sr->WorldCorners(c)) return;
  Texture2D* tex = s->texture();
  DrawVertex q[4];
  Rect r = s->rect();
  // Without a texture a size of 1 stands in, so the divisions below stay valid. With a width of
  // 256, a rect from x 64 to 128 maps to u 0.25 to 0.5.
  float tw = tex ? float(tex->width()) : 1, th = tex ? float(tex->height()) : 1;
  Vector2 uvs[4] = {{r.xMin() / tw, r.yMin() / th},
                    {r.xMax() / tw, r.yMin() / th},
                    {r.xMax() / tw, r.yMax() / th},
                    {r.xMin() / tw, r.yMax() / th}};
  // Flipping swaps texture coordinates and leaves the corners in place, so the quad covers the
  // same pixels.
  if (sr->flipX()) std::swap(uvs[0], uvs[1]), std::swap(uvs[2], uvs[3]);
  if (sr->flipY()) std::swap(uvs[0], uvs[3]), std::swap(uvs[1], uvs[2]);
  const Material* m = sr->sharedMaterial();
  Color32 col = Tint(sr->color(), m ? m->color() : Color::white);
  for (int i = 0; i < 4; ++i) {
    Vector3 p = v.ToScreen(c[i]);
    // There is no clipping: one corner outside the near and far planes drops the whole sprite, and
    // it is not marked visible.
    if (!v.InFront(p.z)) return;
    q[i] = {{p.x, p.y}, uvs[i], col};
  }
  // Corners 0 and 2 are opposite each other, so their midpoint is the middle of the quad.
  Vector3 centre = (c[0] + c[2]) * 0.5f;
  list.AddQuad(q, tex, KeyFor(sr, v.Distance(centre)));
  sr->SetVisibleForFrame(true);
}

// A polyline with per-point width and colour, as quads between consecutive points.
void AddStrip(const View& v, const Renderer* r, const std::vector<Vector3>& pts, const std::vector<float>& widths,
              const std::vector<Color>& colours, DrawList& list) {
  // `widths` and `colours` must have one entry per point, as they are indexed together with `pts`.
  if (pts.size() < 2) return;
  const Material* m = r->sharedMaterial();
  Color tint = m ? m->color() : Color::white;
  const Texture* tex = m ? m->mainTexture() : nullptr;
  Vector3 centre;
  for (auto& p : pts) centre += p;
  // One key, taken from the average of the points, serves the whole strip, so its segments share a
  // sorting distance.
  SortKey key = KeyFor(r, v.Distance(centre / float(pts.size())));
  for (size_t i = 0; i + 1 < pts.size(); ++i) {
    Vector3 a = v.ToScreen(pts[i]), b = v.ToScreen(pts[i + 1]);
    if (!v.InFront(a.z) || !v.InFront(b.z)) continue;
    Vector2 d = Vector2(b.x - a.x, b.y - a.y);
    // A segment seen end-on projects to almost a single point and has no direction to build a
    // width from.
    if (d.sqrMagnitude() < 1e-12f) continue;
    Vector2 n = Vector2::Perpendicular(d.normalized());
    // Each end is scaled by its own depth, so strips taper in perspective. A width of 0.2 at 100
    // pixels per unit is 20 pixels, 10 on each side.
    float ha = widths[i] * v.PixelsPerUnit(a.z) * 0.5f, hb = widths[i + 1] * v.PixelsPerUnit(b.z) * 0.5f;
    Color32 ca = Tint(colours[i], tint), cb = Tint(colours[i + 1], tint);
    float u0 = float(i) / float(pts.size() - 1), u1 = float(i + 1) / float(pts.size() - 1);
    DrawVertex q[4] = {
        {Vector2(a.x, a.y) - n * ha, {u0, 0}, ca},
        {Vector2(b.x, b.y) - n * hb, {u1, 0}, cb},
        {Vector2(b.x, b.y) + n * hb, {u1, 1}, cb},
        {Vector2(a.x, a.y) + n * ha, {u0, 1}, ca},
    };
    list.AddQuad(q, tex, key);
  }
}

void AddLine(const View& v, LineRenderer* lr, DrawList& list) {
  int n = lr->positionCount();
  if (n < 2) return;
  std::vector<Vector3> pts;
  for (int i = 0; i < n; ++i) pts.push_back(lr->WorldPosition(i));
  // Repeating the first point draws the closing segment and counts its length in the gradient.
  if (lr->loop()) pts.push_back(pts.front());
  // Width and colour follow the length along the line.
  std::vector<float> along(pts.size(), 0);
  for (size_t i = 1; i < pts.size(); ++i) along[i] = along[i - 1] + Vector3::Distance(pts[i - 1], pts[i]);
  // Falling back to 1 avoids dividing by zero when all points coincide. Points at lengths 0, 1 and
  // 4 get t values of 0, 0.25 and 1.
  float total = along.back() > 0 ? along.back() : 1;
  std::vector<float> widths;
  std::vector<Color> colours;
  for (float a : along) {
    float t = a / total;
    widths.push_back(lr->WidthAt(t));
    colours.push_back(Color::LerpUnclamped(lr->startColor(), lr->endColor(), t));
  }
  AddStrip(v, lr, pts, widths, colours, list);
  lr->SetVisibleForFrame(true);
}

void AddTrail(const View& v, TrailRenderer* tr, DrawList& list) {
  int n = tr->positionCount();
  // One stored point is enough, because the object's current position adds the second.
  if (n < 1) return;
  // The head (newest point, the object itself) takes the start width and colour.
  std::vector<Vector3> pts{tr->transform()->position()};
  for (int i = n - 1; i >= 0; --i) pts.push_back(tr->GetPosition(i));
  std::vector<float> widths;
  std::vector<Color> colours;
  for (size_t i = 0; i < pts.size(); ++i) {
    // Width and colour follow the point's index here, not the length as in AddLine, so unevenly
    // spaced points still get even steps.
    float t = pts.size() > 1 ? float(i) / float(pts.size() - 1) : 0;
    widths.push_back(Math::LerpUnclamped(tr->startWidth(), tr->endWidth(), t));
    colours.push_back(Color::LerpUnclamped(tr->startColor(), tr->endColor(), t));
  }
  AddStrip(v, tr, pts, widths, colours, list);
  tr->SetVisibleForFrame(true);
}

void AddMesh(const View& v, const Renderer* r, const Mesh* mesh, const Transform* t, DrawList& list) {
  if (!mesh) return;
  const auto& verts = mesh->vertices();
  const auto& tris = mesh->triangles();
  const auto& uvs = mesh->uv();
  const auto& cols = mesh->colors();
  const Matrix4x4& m = t->localToWorldMatrix();
  const Material* mat = r->sharedMaterial();
  Color tint = mat ? mat->color() : Color::white;
  const Texture* tex = mat ? mat->mainTexture() : nullptr;
  // Vertices are transformed once and then shared by their triangles: world positions feed the
  // shading and sorting, screen positions the drawing.
  std::vector<Vector3> world(verts.size()), screen(verts.size());
  for (size_t i = 0; i < verts.size(); ++i) {
    world[i] = m.MultiplyPoint3x4(verts[i]);
    screen[i] = v.ToScreen(world[i]);
  }
  for (size_t i = 0; i + 2 < tris.size(); i += 3) {
    int ia = tris[i], ib = tris[i + 1], ic = tris[i + 2];
    if (!v.InFront(screen[ia].z) || !v.InFront(screen[ib].z) || !v.InFront(screen[ic].z)) continue;
    // Flat shading: brightness from the face's angle to the view direction.
    Vector3 fn = Vector3::Cross(world[ib] - world[ia], world[ic] - world[ia]).normalized();
    Vector3 centre = (world[ia] + world[ib] + world[ic]) / 3.0f;
    Vector3 toCam = v.ortho ? -v.camFwd : (v.camPos - centre).normalized();
    // The absolute value lights both sides of a face alike. Brightness runs from 0.5 edge-on to 1
    // facing the camera; at 60 degrees it is 0.75.
    float shade = 0.5f + 0.5f * std::fabs(Vector3::Dot(fn, toCam));
    Color base = tint;
    if (!cols.empty()) base = base * ((cols[ia] + cols[ib] + cols[ic]) / 3.0f);
    Color lit(base.r * shade, base.g * shade, base.b * shade, base.a);
    Color32 c(lit);
    auto vert = [&](int k) { return DrawVertex{{screen[k].x, screen[k].y}, uvs.empty() ? Vector2() : uvs[k], c}; };
    // Each triangle is sorted by its own centre, not the mesh's. Without UVs the texture is left
    // out and only the colour is drawn.
    list.AddTriangle(vert(ia), vert(ib), vert(ic), uvs.empty() ? nullptr : tex, KeyFor(r, v.Distance(centre)));
  }
}

RectInt ToPixels(Rect r) {
  // Edges are rounded, not sizes, so viewports that meet at x = 100.4 both round that edge to 100
  // and leave no gap or overlap.
  int x0 = Math::RoundToInt(r.xMin()), y0 = Math::RoundToInt(r.yMin());
  int x1 = Math::RoundToInt(r.xMax()), y1 = Math::RoundToInt(r.yMax());
  return {x0, y0, x1 - x0, y1 - y0};
}

}  // namespace

RT_STATIC_RESET_ORDERED(RenderLoop, -10, {
  auto& s = L();
  s.rendering = false;
  s.frames = 0;
  s.animators.clear();
  s.trails.clear();
  s.sources.clear();
});

void RenderLoop::SetRendering(bool on) { L().rendering = on; }
bool RenderLoop::rendering() { return L().rendering; }
int RenderLoop::framesRendered() { return L().frames; }

int RenderLoop::AddDrawSource(DrawSource source) {
  // The first token is 1. The map is ordered by token, so sources are called in the order they
  // were added.
  int token = ++L().nextToken;
  L().sources[token] = std::move(source);
  return token;
}
void RenderLoop::RemoveDrawSource(int token) { L().sources.erase(token); }

// Call this once per animator: duplicates are not filtered, and one tracked twice would be updated
// twice a frame.
void RenderLoop::Track(Animator* a) { L().animators.push_back(a); }
void RenderLoop::Track(TrailRenderer* t) { L().trails.push_back(t); }

void RenderLoop::RenderCamera(Camera* cam) {
  if (!cam) return;
  RenderTexture* target = cam->targetTexture();
  if (!target) target = RenderTexture::screenBuffer();
  RectInt vp = ToPixels(cam->pixelRect());

  // Skybox is cleared to the plain background colour. With other flags the pixels stay, so the
  // camera draws over what is already in the target.
  if (cam->clearFlags() == CameraClearFlags::SolidColor || cam->clearFlags() == CameraClearFlags::Skybox) {
    Color32 bg(cam->backgroundColor());
    // The loop limits keep the fill inside the target when the viewport reaches past its edges.
    for (int y = std::max(0, vp.y); y < std::min(target->height(), vp.y + vp.height); ++y)
      for (int x = std::max(0, vp.x); x < std::min(target->width(), vp.x + vp.width); ++x)
        target->data()[size_t(y) * target->width() + x] = bg;
  }

  View v;
  v.cam = cam;
  v.camPos = cam->transform()->position();
  v.camFwd = cam->transform()->forward();
  v.ortho = cam->orthographic();
  float ph = cam->pixelRect().height;
  // For a viewport 600 pixels high, an orthographic size of 3 gives 100 pixels per unit, and a 90
  // degree field of view gives 300 at distance 1.
  v.pixelsPerUnitAt1 =
      v.ortho ? ph / (2 * cam->orthographicSize()) : ph / (2 * std::tan(cam->fieldOfView() * Math::Deg2Rad * 0.5f));

  DrawList list;
  int mask = cam->cullingMask();
  for (Renderer* r : FindObjectsOfType<Renderer>()) {
    // The mask has one bit per layer: an object on layer 5 is drawn only if bit 5, value 32, is
    // set.
    if (!r->isActiveAndEnabled() || !(mask & (1 << r->gameObject()->layer()))) continue;
    // Renderer types not named in this chain, such as ParticleSystemRenderer, add nothing to the
    // list.
    if (auto* sr = dynamic_cast<SpriteRenderer*>(r))
      AddSprite(v, sr, list);
    else if (auto* lr = dynamic_cast<LineRenderer*>(r))
      AddLine(v, lr, list);
    else if (auto* tr = dynamic_cast<TrailRenderer*>(r))
      AddTrail(v, tr, list);
    else if (auto* smr = dynamic_cast<SkinnedMeshRenderer*>(r))
      AddMesh(v, r, smr->sharedMesh(), smr->drawTransform(), list);
    else if (dynamic_cast<MeshRenderer*>(r)) {
      auto* f = r->GetComponent<MeshFilter>();
      AddMesh(v, r, f ? f->sharedMesh() : nullptr, r->transform(), list);
    }
  }
  // Sources may remove themselves while called: iterate a copy.
  auto sources = L().sources;
  for (auto& [token, fn] : sources) fn(cam, *target, list);
  // Sorting comes after the sources have run, so their entries are ordered together with those of
  // the renderers.
  list.Sort();
  RasterizeDrawList(list, *target, vp);
}

void RenderLoop::RenderAll() {
  auto cams = Camera::allCameras();
  // Lower depths render first and later cameras draw over them; the stable sort keeps cameras of
  // equal depth in their listed order.
  std::stable_sort(cams.begin(), cams.end(), [](Camera* a, Camera* b) { return a->depth() < b->depth(); });
  for (Camera* c : cams) RenderCamera(c);
  if (!L().sources.empty()) {
    RenderTexture* screen = RenderTexture::screenBuffer();
    DrawList list;
    auto sources = L().sources;
    for (auto& [token, fn] : sources) fn(nullptr, *screen, list);
    list.Sort();
    RasterizeDrawList(list, *screen, {0, 0, screen->width(), screen->height()});
  }
  // Counts passes over all cameras, so a direct Camera::Render call does not raise it.
  ++L().frames;
}

void Camera::Render() { RenderLoop::RenderCamera(this); }

}  // namespace rt
