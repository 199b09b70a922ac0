#include "editor/core/runtime_layer_mgr.h"

#include <string>

#include "runtime/engine/game_object.h"
#include "runtime/engine/transform.h"

void RuntimeLayerMgr::Clear() {
  layers_ = {};
  records_ = {};
}

void RuntimeLayerMgr::CreateLayer(int layerIndex, float moveFactorX, float moveFactorY) {
  if (layerIndex < 1 || layerIndex > kLayerCount) return;
  const size_t slot = size_t(layerIndex - 1);
  records_[slot] = {true, moveFactorX, moveFactorY};
  if (layers_[slot]) return;
  rt::GameObject* go = rt::GameObject::Create("layer" + std::to_string(layerIndex));
  go->transform()->SetParent(transform.get(), false);
  layers_[slot] = go->transform();
}

rt::Transform* RuntimeLayerMgr::GetLayerByIndex(int layerIndex) const {
  if (layerIndex <= 0) return transform.get();
  if (layerIndex > kLayerCount) return nullptr;
  return layers_[size_t(layerIndex - 1)].get();
}

void RuntimeLayerMgr::RefreshData() {
  int sibling = 0;
  for (const auto& layer : layers_)
    if (rt::Transform* t = layer.get()) t->SetSiblingIndex(sibling++);
}
