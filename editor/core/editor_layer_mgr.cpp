#include "editor/core/editor_layer_mgr.h"

#include <string>

#include "editor/core/map_object_root.h"
#include "runtime/engine/log.h"
#include "runtime/engine/game_object.h"
#include "runtime/engine/transform.h"

rt::Transform* EditorLayerMgr::transform() const {
  MapObjectRoot* root = MapObjectRoot::ins();
  return root ? root->transform() : nullptr;
}

void EditorLayerMgr::Init() {
  Clear();
  CreateLayer(TERRAIN_LAYER_INDEX, 1, 1);
}

void EditorLayerMgr::Clear() {
  layers_ = {};
  layerdatas_ = {};
}

void EditorLayerMgr::CreateLayer(int layerIndex, float moveFactorX, float moveFactorY) {
  MapLayerData d;
  d.layerIndex = layerIndex;
  d.moveFactorX = moveFactorX;
  d.moveFactorY = moveFactorY;
  CreateLayer(d);
}

void EditorLayerMgr::CreateLayer(const MapLayerData& data) {
  if (!InRange(data.layerIndex)) return;
  const size_t slot = size_t(data.layerIndex - 1);
  layerdatas_[slot] = std::make_shared<MapLayerData>(data);
  if (layers_[slot]) return;
  rt::GameObject* go = rt::GameObject::Create("layer" + std::to_string(data.layerIndex));
  go->transform()->SetParent(transform(), true);
  go->transform()->SetLocalRotation(rt::Quaternion::identity);
  layers_[slot] = go->transform();
  curEditLayer = data.layerIndex;
}

rt::Transform* EditorLayerMgr::GetCurLayerTransform() {
  if (InRange(curEditLayer))
    if (rt::Transform* t = layers_[size_t(curEditLayer - 1)].get()) return t;
  if (!layers_[size_t(TERRAIN_LAYER_INDEX - 1)]) CreateLayer(TERRAIN_LAYER_INDEX, 1, 1);
  return layers_[size_t(TERRAIN_LAYER_INDEX - 1)].get();
}

rt::Transform* EditorLayerMgr::GetLayerByIndex(int i) const {
  if (i < 1) return transform();
  return InRange(i) ? layers_[size_t(i - 1)].get() : nullptr;
}

EditorLayerMgr::MapLayerData* EditorLayerMgr::GetLayerDataByIndex(int i) const {
  return InRange(i) ? layerdatas_[size_t(i - 1)].get() : nullptr;
}

void EditorLayerMgr::RefreshData() {
  rt::Debug::Log("EditorLayerMgr RefreshData");
  for (int n = 1; n <= MAX_LAYER_COUNT; ++n) {
    rt::Transform* t = layers_[size_t(n - 1)].get();
    if (!t) continue;
    rt::Vector3 p = t->position();
    if (n <= 20) {
      p.x = 4000.0f - 100.0f * float(n - 1);
    } else if (n == 21) {
      p.x = 0;
    } else if (n >= 41) {
      p.x = 2000.0f - 100.0f * float(n - 1);
    } else {
      // Terrain layers past the first are spread by scale, not moved.
      t->SetLocalScale({1, 1, 20.0f * float(n - 1) - 400.0f});
      continue;
    }
    t->SetPosition(p);
  }
}
