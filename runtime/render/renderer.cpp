/*
 * Keeps the sorting layer table and implements the state and world bounds of the sprite, line,
 * mesh, skinned mesh and trail renderers. Constructors put a default material in slot 0; asking
 * for the instance material later swaps in a copy that the renderer destroys when it is killed.
 * Bounds are computed on each call from the current transform or points, either by boxing
 * transformed corners or by boxing a point list. Trails also register with the render loop and
 * must be sampled over time to gain and lose points.
 */
#include "runtime/render/renderer.h"

#include <algorithm>
#include <map>

#include "runtime/engine/game_object.h"
#include "runtime/engine/statics.h"
#include "runtime/render/material.h"
#include "runtime/render/mesh.h"
#include "runtime/render/render_loop.h"
#include "runtime/render/sprite.h"

namespace rt {
namespace {

// A layer's index in the table is its draw order, while its id is what renderers store.
struct LayerEntry {
  std::string name;
  int id;
};
std::vector<LayerEntry>& Layers() {
  static std::vector<LayerEntry> v{{"Default", 0}};
  return v;
}
// The counter is incremented before use, so id 0 remains reserved for Default.
int& NextLayerId() {
  static int n = 0;
  return n;
}

// World bounds of local bounds under a transform (the eight corners, re-boxed).
Bounds TransformBounds(const Transform* t, const Bounds& local) {
  const Matrix4x4& m = t->localToWorldMatrix();
  Vector3 mn = Vector3::positiveInfinity, mx = Vector3::negativeInfinity;
  for (int i = 0; i < 8; ++i) {
    // The three low bits of i choose the sign per axis, so i = 5 takes +x, -y, +z. All eight
    // corners are needed because rotation can make any of them the extreme one.
    Vector3 c = local.center + Vector3((i & 1) ? local.extents.x : -local.extents.x,
                                       (i & 2) ? local.extents.y : -local.extents.y,
                                       (i & 4) ? local.extents.z : -local.extents.z);
    Vector3 w = m.MultiplyPoint3x4(c);
    mn = Vector3::Min(mn, w);
    mx = Vector3::Max(mx, w);
  }
  Bounds b;
  b.SetMinMax(mn, mx);
  return b;
}

Bounds PointsBounds(const std::vector<Vector3>& pts, float pad) {
  // An empty list returns a default box, since the lines below read the first point.
  if (pts.empty()) return Bounds();
  Vector3 mn = pts[0], mx = pts[0];
  for (auto& p : pts) {
    mn = Vector3::Min(mn, p);
    mx = Vector3::Max(mx, p);
  }
  Bounds b;
  b.SetMinMax(mn, mx);
  b.Expand(pad);
  return b;
}

Material* DefaultMaterial(std::string_view shader) { return Material::GetDefault(shader); }

}  // namespace

// Table and counter are reset together; resetting only the counter would hand out ids that
// existing layers still hold.
RT_STATIC_RESET_ORDERED(SortingLayers, -10, {
  Layers() = {{"Default", 0}};
  NextLayerId() = 0;
});

// Adding is idempotent per name. In a fresh table the first new layer gets id 7919 and draw
// position 1, the second 15838 and position 2.
int SortingLayer::Add(std::string_view name) {
  for (auto& l : Layers())
    if (l.name == name) return l.id;
  // Ids are not positions: the engine's ids are opaque, so keep them distinct from values.
  int id = (++NextLayerId()) * 7919;
  Layers().push_back({std::string(name), id});
  return id;
}
int SortingLayer::NameToID(std::string_view name) {
  for (auto& l : Layers())
    if (l.name == name) return l.id;
  return 0;
}
std::string SortingLayer::IDToName(int id) {
  for (auto& l : Layers())
    if (l.id == id) return l.name;
  return "";
}
// Unknown ids give 0, which is also Default's position, so use IsValid to tell the two apart.
int SortingLayer::GetLayerValueFromID(int id) {
  auto& v = Layers();
  for (size_t i = 0; i < v.size(); ++i)
    if (v[i].id == id) return int(i);
  return 0;
}
int SortingLayer::GetLayerValueFromName(std::string_view name) { return GetLayerValueFromID(NameToID(name)); }
bool SortingLayer::IsValid(int id) {
  for (auto& l : Layers())
    if (l.id == id) return true;
  return false;
}
int SortingLayer::count() { return int(Layers().size()); }

// Renderer

Material* Renderer::sharedMaterial() const { return materials_.empty() ? nullptr : materials_[0].get(); }

void Renderer::SetSharedMaterial(Material* m) {
  if (materials_.empty()) materials_.push_back(nullptr);
  materials_[0] = m;
  // The flag means that slot 0 is a private copy to be destroyed with the renderer. A material
  // assigned from outside is shared, so the flag must be cleared.
  instanced_ = false;
}

std::vector<Material*> Renderer::sharedMaterials() const {
  std::vector<Material*> out;
  for (auto& m : materials_) out.push_back(m.get());
  return out;
}

void Renderer::SetSharedMaterials(const std::vector<Material*>& ms) {
  materials_.clear();
  for (Material* m : ms) materials_.push_back(m);
  instanced_ = false;
}

// The first call copies slot 0, or builds a Standard material when it is null, and later calls
// return that same copy. Edits then do not touch the shared material.
Material* Renderer::material() {
  if (instanced_ && sharedMaterial()) return sharedMaterial();
  Material* src = sharedMaterial();
  auto* inst = src ? Object::New<Material>(src) : Object::New<Material>(Shader::Find("Standard"));
  inst->SetName((src ? src->name() : std::string("Default-Material")) + " (Instance)");
  if (materials_.empty()) materials_.push_back(nullptr);
  materials_[0] = inst;
  instanced_ = true;
  return inst;
}

Bounds Renderer::bounds() const { return Bounds(transform()->position(), Vector3::zero); }

// Only a private copy is destroyed here, and before the base class teardown runs; shared materials
// are left alone.
void Renderer::OnKill() {
  // The instance copy belongs to this renderer alone.
  if (instanced_)
    if (Material* m = sharedMaterial()) Object::DestroyImmediate(m);
  Behaviour::OnKill();
}

// SpriteRenderer

SpriteRenderer::SpriteRenderer() { SetSharedMaterial(DefaultMaterial("Sprites/Default")); }

Sprite* SpriteRenderer::sprite() const { return sprite_.get(); }

bool SpriteRenderer::WorldCorners(Vector3 out[4]) const {
  Sprite* s = sprite_.get();
  if (!s) return false;
  Bounds b = s->bounds();
  Vector3 mn = b.min(), mx = b.max();
  // Sliced and Tiled modes take their extent from size instead of the sprite. With pivot (0.5,
  // 0.5) and size (2, 1) the box runs from (-1, -0.5) to (1, 0.5).
  if (drawMode_ != SpriteDrawMode::Simple) {
    Vector2 piv = s->normalizedPivot();
    mn = Vector3(-piv.x * size_.x, -piv.y * size_.y, 0);
    mx = Vector3((1 - piv.x) * size_.x, (1 - piv.y) * size_.y, 0);
  }
  // Mirrors the box about the pivot and keeps min below max: x from -1 to 3 becomes -3 to 1. The
  // corner order is therefore the same when flipped, so the corners alone do not tell that the
  // image is mirrored.
  if (flipX_) std::swap(mn.x, mx.x), mn.x = -mn.x, mx.x = -mx.x;
  if (flipY_) std::swap(mn.y, mx.y), mn.y = -mn.y, mx.y = -mx.y;
  const Matrix4x4& m = transform()->localToWorldMatrix();
  out[0] = m.MultiplyPoint3x4({mn.x, mn.y, 0});
  out[1] = m.MultiplyPoint3x4({mx.x, mn.y, 0});
  out[2] = m.MultiplyPoint3x4({mx.x, mx.y, 0});
  out[3] = m.MultiplyPoint3x4({mn.x, mx.y, 0});
  return true;
}

Bounds SpriteRenderer::bounds() const {
  Vector3 c[4];
  if (!WorldCorners(c)) return Bounds(transform()->position(), Vector3::zero);
  return PointsBounds({c[0], c[1], c[2], c[3]}, 0);
}

// LineRenderer

LineRenderer::LineRenderer() { SetSharedMaterial(DefaultMaterial("Sprites/Default")); }

// An index out of range reads as zero, which in local mode becomes the object's own origin.
Vector3 LineRenderer::WorldPosition(int i) const {
  Vector3 p = GetPosition(i);
  return worldSpace_ ? p : transform()->TransformPoint(p);
}

Bounds LineRenderer::bounds() const {
  std::vector<Vector3> w;
  for (int i = 0; i < positionCount(); ++i) w.push_back(WorldPosition(i));
  // The widest end times the multiplier is the padding, so widths 0.5 and 0.2 with multiplier 2
  // pad by 1.
  return PointsBounds(w, std::max(startWidth_, endWidth_) * widthMul_);
}

// MeshFilter / MeshRenderer

Mesh* MeshFilter::sharedMesh() const { return mesh_.get(); }

// Copies on first access, or creates an empty mesh when none is set. SetSharedMesh clears the
// flag, so the next call copies again.
Mesh* MeshFilter::mesh() {
  if (instanced_ && mesh_) return mesh_.get();
  Mesh* src = mesh_.get();
  auto* inst = src ? Object::New<Mesh>(src) : Object::New<Mesh>();
  mesh_ = inst;
  instanced_ = true;
  return inst;
}

MeshRenderer::MeshRenderer() { SetSharedMaterial(DefaultMaterial("Standard")); }

Bounds MeshRenderer::bounds() const {
  auto* f = GetComponent<MeshFilter>();
  Mesh* m = f ? f->sharedMesh() : nullptr;
  // Without a filter or mesh the result is a zero-size box at the object's position.
  if (!m) return Renderer::bounds();
  return TransformBounds(transform(), m->bounds());
}

// SkinnedMeshRenderer

SkinnedMeshRenderer::SkinnedMeshRenderer() { SetSharedMaterial(DefaultMaterial("Standard")); }

Mesh* SkinnedMeshRenderer::sharedMesh() const { return mesh_.get(); }

std::vector<Transform*> SkinnedMeshRenderer::bones() const {
  std::vector<Transform*> out;
  for (auto& b : bones_) out.push_back(b.get());
  return out;
}

void SkinnedMeshRenderer::SetBones(const std::vector<Transform*>& b) { bones_.assign(b.begin(), b.end()); }

Transform* SkinnedMeshRenderer::rootBone() const { return root_.get(); }

Transform* SkinnedMeshRenderer::drawTransform() const {
  Transform* r = root_.get();
  return r ? r : transform();
}

Bounds SkinnedMeshRenderer::bounds() const {
  Bounds local = localBounds_;
  // Zero extents count as "no local bounds set", and the mesh's own bounds are used instead.
  if (local.extents == Vector3::zero)
    if (Mesh* m = mesh_.get()) local = m->bounds();
  return TransformBounds(drawTransform(), local);
}

// TrailRenderer

TrailRenderer::TrailRenderer() { SetSharedMaterial(DefaultMaterial("Sprites/Default")); }

void TrailRenderer::Awake() { RenderLoop::Track(this); }

Vector3 TrailRenderer::GetPosition(int i) const {
  return i >= 0 && i < positionCount() ? points_[size_t(i)].position : Vector3::zero;
}

// Expiry runs first and even when emission is off or the component is disabled, so an old trail
// still fades out. With time 5, a point born at 2 is dropped once now reaches 7.
void TrailRenderer::Sample(double now) {
  points_.erase(std::remove_if(points_.begin(), points_.end(), [&](const Point& p) { return now - p.born >= time_; }),
                points_.end());
  if (!emitting_ || !isActiveAndEnabled()) return;
  Vector3 here = transform()->position();
  // Room for a short trail at once (a bullet's), rather than growing it point by point.
  if (points_.capacity() == 0) points_.reserve(32);
  // Distance is measured from the newest stored point, so small moves add up until they reach the
  // minimum. An empty trail takes a point at once, even if the object stands still.
  if (points_.empty() || Vector3::Distance(points_.back().position, here) >= minDistance_)
    points_.push_back({here, now});
}

Bounds TrailRenderer::bounds() const {
  std::vector<Vector3> w;
  for (auto& p : points_) w.push_back(p.position);
  if (w.empty()) return Renderer::bounds();
  return PointsBounds(w, std::max(startWidth_, endWidth_));
}

}  // namespace rt
