#pragma once
// Renderers: what a camera draws. Each keeps its state for tests and feeds the rasteriser.
#include <initializer_list>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "runtime/engine/block_list.h"
#include "runtime/engine/component.h"
#include "runtime/engine/inline_list.h"
#include "runtime/engine/recycled_blocks.h"
#include "runtime/engine/transform.h"
#include "runtime/render/mesh.h"
#include "runtime/render/sprite.h"
#include "runtime/math/animation_curve.h"
#include "runtime/math/color.h"
#include "runtime/math/geometry.h"

namespace rt {

class Material;
class Mesh;
class Sprite;

// Sorting layers in draw order. "Default" (id 0) always exists.
class SortingLayer {
 public:
  // Appends a layer after the existing ones (drawn above them); returns its id (an existing one's
  // id when the name is known).
  static int Add(std::string_view name);
  static int NameToID(std::string_view name);  // 0 for unknown names
  static std::string IDToName(int id);         // "" for unknown ids
  static int GetLayerValueFromID(int id);      // position in draw order; 0 for unknown ids
  static int GetLayerValueFromName(std::string_view name);
  static bool IsValid(int id);
  static int count();
};

class Renderer : public Behaviour {
 public:
  // The shared materials; `material()` clones the first into an instance owned by this renderer.
  Material* sharedMaterial() const;
  void SetSharedMaterial(Material* m);
  std::vector<Material*> sharedMaterials() const;
  void SetSharedMaterials(const std::vector<Material*>& ms);
  Material* material();
  void SetMaterial(Material* m) { SetSharedMaterial(m); }
  bool hasInstancedMaterial() const { return instanced_; }

  int sortingLayerID() const { return sortingLayerID_; }
  void SetSortingLayerID(int id) { sortingLayerID_ = SortingLayer::IsValid(id) ? id : 0; }
  std::string sortingLayerName() const { return SortingLayer::IDToName(sortingLayerID_); }
  void SetSortingLayerName(std::string_view n) { sortingLayerID_ = SortingLayer::NameToID(n); }
  int sortingOrder() const { return sortingOrder_; }
  void SetSortingOrder(int o) { sortingOrder_ = o; }

  // World-space bounds.
  virtual Bounds bounds() const;
  // Drawn by the last render of any camera.
  bool isVisible() const { return visible_; }
  void SetVisibleForFrame(bool v) { visible_ = v; }
  bool receiveShadows = false;

 protected:
  void OnKill() override;

 private:
  InlineList<Ref<Material>, 1> materials_;  // nearly always one
  bool instanced_ = false;
  int sortingLayerID_ = 0;
  int sortingOrder_ = 0;
  bool visible_ = false;
};

enum class SpriteDrawMode { Simple = 0, Sliced = 1, Tiled = 2 };

class SpriteRenderer final : public Renderer {
 public:
  SpriteRenderer();
  Sprite* sprite() const;
  void SetSprite(Sprite* s) { sprite_ = s; }
  Color color() const { return color_; }
  void SetColor(Color c) { color_ = c; }
  bool flipX() const { return flipX_; }
  void SetFlipX(bool f) { flipX_ = f; }
  bool flipY() const { return flipY_; }
  void SetFlipY(bool f) { flipY_ = f; }
  SpriteDrawMode drawMode() const { return drawMode_; }
  void SetDrawMode(SpriteDrawMode m) { drawMode_ = m; }
  // Size in local units for sliced/tiled modes.
  Vector2 size() const { return size_; }
  void SetSize(Vector2 s) { size_ = s; }
  Bounds bounds() const override;
  // The four corners in world space (bottom-left, bottom-right, top-right, top-left); false without a sprite.
  bool WorldCorners(Vector3 out[4]) const;

 private:
  Ref<Sprite> sprite_;
  Color color_ = Color::white;
  bool flipX_ = false, flipY_ = false;
  SpriteDrawMode drawMode_ = SpriteDrawMode::Simple;
  Vector2 size_{1, 1};
};

class LineRenderer final : public Renderer {
 public:
  LineRenderer();
  int positionCount() const { return int(positions_.size()); }
  void SetPositionCount(int n) { positions_.resize(size_t(n < 0 ? 0 : n)); }
  Vector3 GetPosition(int i) const { return i >= 0 && i < positionCount() ? positions_[i] : Vector3::zero; }
  void SetPosition(int i, Vector3 p) {
    if (i >= 0 && i < positionCount()) positions_[size_t(i)] = p;
  }
  const BlockList<Vector3>& GetPositions() const { return positions_; }
  void SetPositions(std::span<const Vector3> ps) { AssignList(positions_, ps); }
  void SetPositions(std::initializer_list<Vector3> ps) { positions_.assign(ps.begin(), ps.end()); }
  float startWidth() const { return startWidth_; }
  void SetStartWidth(float w) { startWidth_ = w; }
  float endWidth() const { return endWidth_; }
  void SetEndWidth(float w) { endWidth_ = w; }
  float widthMultiplier() const { return widthMul_; }
  void SetWidthMultiplier(float m) { widthMul_ = m; }
  Color startColor() const { return startColor_; }
  void SetStartColor(Color c) { startColor_ = c; }
  Color endColor() const { return endColor_; }
  void SetEndColor(Color c) { endColor_ = c; }
  bool useWorldSpace() const { return worldSpace_; }
  void SetUseWorldSpace(bool w) { worldSpace_ = w; }
  bool loop() const { return loop_; }
  void SetLoop(bool l) { loop_ = l; }
  int numCapVertices = 0;
  int numCornerVertices = 0;
  // Width at normalised position t along the line.
  float WidthAt(float t) const { return Math::LerpUnclamped(startWidth_, endWidth_, t) * widthMul_; }
  // Point i in world space.
  Vector3 WorldPosition(int i) const;
  Bounds bounds() const override;

 private:
  BlockList<Vector3> positions_;
  float startWidth_ = 1, endWidth_ = 1, widthMul_ = 1;
  Color startColor_ = Color::white, endColor_ = Color::white;
  bool worldSpace_ = true;
  bool loop_ = false;
};

class MeshFilter final : public Component {
 public:
  Mesh* sharedMesh() const;
  void SetSharedMesh(Mesh* m) {
    mesh_ = m;
    instanced_ = false;
  }
  // An instance copy of the shared mesh, made on first access.
  Mesh* mesh();
  void SetMesh(Mesh* m) { SetSharedMesh(m); }

 private:
  Ref<Mesh> mesh_;
  bool instanced_ = false;
};

class MeshRenderer final : public Renderer {
 public:
  MeshRenderer();
  Bounds bounds() const override;
};

// Bones are kept as state; the shared mesh is drawn rigidly with the root bone's pose.
class SkinnedMeshRenderer final : public Renderer {
 public:
  SkinnedMeshRenderer();
  Mesh* sharedMesh() const;
  void SetSharedMesh(Mesh* m) { mesh_ = m; }
  std::vector<Transform*> bones() const;
  void SetBones(const std::vector<Transform*>& b);
  Transform* rootBone() const;
  void SetRootBone(Transform* t) { root_ = t; }
  Bounds localBounds() const { return localBounds_; }
  void SetLocalBounds(Bounds b) { localBounds_ = b; }
  bool updateWhenOffscreen = false;
  // The transform the mesh is drawn with: the root bone, else this object's.
  Transform* drawTransform() const;
  Bounds bounds() const override;

 private:
  Ref<Mesh> mesh_;
  std::vector<Ref<Transform>> bones_;
  Ref<Transform> root_;
  Bounds localBounds_;
};

// A trail behind a moving object: points are added as the object moves and expire after `time`.
class TrailRenderer final : public Renderer {
 public:
  TrailRenderer();
  float time() const { return time_; }
  void SetTime(float t) { time_ = t; }
  float startWidth() const { return startWidth_; }
  void SetStartWidth(float w) { startWidth_ = w; }
  float endWidth() const { return endWidth_; }
  void SetEndWidth(float w) { endWidth_ = w; }
  Color startColor() const { return startColor_; }
  void SetStartColor(Color c) { startColor_ = c; }
  Color endColor() const { return endColor_; }
  void SetEndColor(Color c) { endColor_ = c; }
  bool emitting() const { return emitting_; }
  void SetEmitting(bool e) { emitting_ = e; }
  float minVertexDistance() const { return minDistance_; }
  void SetMinVertexDistance(float d) { minDistance_ = d; }
  bool autodestruct = false;
  int positionCount() const { return int(points_.size()); }
  Vector3 GetPosition(int i) const;
  void Clear() { points_.clear(); }
  // Adds the object's position when it moved far enough, drops expired points (called once a frame).
  void Sample(double now);
  void Awake() override;
  Bounds bounds() const override;

 private:
  struct Point {
    Vector3 position;
    double born;
  };
  BlockList<Point> points_;
  float time_ = 5;
  float startWidth_ = 1, endWidth_ = 1;
  Color startColor_ = Color::white, endColor_ = Color::white;
  bool emitting_ = true;
  float minDistance_ = 0.1f;
};

}  // namespace rt
