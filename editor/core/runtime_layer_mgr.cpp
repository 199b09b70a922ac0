/*
 * Keeps the layer objects of a level in fixed slots, layer n in slot n - 1, with a parallel record
 * of its parallax factors. The root must be set before layers are created, since each new object
 * is parented to it.
 */
#include "editor/core/runtime_layer_mgr.h"

#include <string>

#include "editor/core/editor_layer_mgr.h"
#include "runtime/engine/game_object.h"
#include "runtime/engine/transform.h"

// Only the references and records are dropped: the layer objects stay in the scene, and
// curEditLayer and the root are unchanged.
void RuntimeLayerMgr::Clear() {
  layers_ = {};
  records_ = {};
}

void RuntimeLayerMgr::CreateLayer(int layerIndex, float moveFactorX, float moveFactorY) {
  if (layerIndex < 1 || layerIndex > kLayerCount) return;
  const size_t slot = size_t(layerIndex - 1);
  records_[slot] = {true, moveFactorX, moveFactorY};
  // The record is already written here, so a repeated index updates its factors without changing
  // curEditLayer.
  if (layers_[slot]) return;
  rt::GameObject* go = rt::GameObject::Create("layer" + std::to_string(layerIndex));
  go->transform()->SetParent(transform.get(), false);
  layers_[slot] = go->transform();
  curEditLayer = layerIndex;
}

rt::Transform* RuntimeLayerMgr::GetLayerByIndex(int layerIndex) const {
  if (layerIndex <= 0) return transform.get();
  if (layerIndex > kLayerCount) return nullptr;
  return layers_[size_t(layerIndex - 1)].get();
}

rt::Transform* RuntimeLayerMgr::GetCurLayerTransform() const {
  rt::Transform* t =
      curEditLayer >= 1 && curEditLayer <= kLayerCount ? layers_[size_t(curEditLayer - 1)].get() : nullptr;
  return t ? t : transform.get();
}

void RuntimeLayerMgr::RefreshData() {
  for (int n = 1; n <= kLayerCount; ++n)
    if (rt::Transform* t = layers_[size_t(n - 1)].get()) EditorLayerMgr::LayOut(n, t);
}
