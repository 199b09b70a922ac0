// Batching of a script-bound panel's list items: every part marked with the same tag hangs under
// one node, the nodes ordered by their sort rank, so parts of one kind draw one after another.
#include <algorithm>
#include <cstdint>

#include "runtime/engine/game_object.h"
#include "runtime/engine/log.h"
#include "runtime/engine/transform.h"
#include "ui/lua/ui_lua_panel.h"
#include "ui/widgets/ui_batch.h"

namespace {

// The distinct tags of `parts` in the order of their first appearance, each by its first part.
std::vector<UIBatch*> FirstOfEachTag(const std::vector<UIBatch*>& parts) {
  std::vector<UIBatch*> firsts;
  for (UIBatch* p : parts) {
    bool seen = std::any_of(firsts.begin(), firsts.end(), [&](UIBatch* f) { return f->BatchTag == p->BatchTag; });
    if (!seen) firsts.push_back(p);
  }
  return firsts;
}

}  // namespace

void UILuaPanel::Batch() {
  auto* content = GetComponentInChildren<UIBatchContentTag>(true);
  if (!gameObject()->activeInHierarchy() || !content) return;
  // A snapshot: the first addition hangs "BatchRoot" under the content object.
  std::vector<rt::Ref<rt::GameObject>> items;
  for (rt::Transform* child : content->transform()->children()) items.emplace_back(child->gameObject());
  for (const auto& item : items) {
    rt::GameObject* go = item.get();
    if (go && !go->GetComponent<BatchRoot>()) AddBatchComponent(go);
  }
}

bool UILuaPanel::SetUpBatchRoot(const std::vector<UIBatch*>& parts) {
  rt::Transform* parent = transform();
  if (parts.front()->type == UIBatch::Type::ListView) {
    auto* content = GetComponentInChildren<UIBatchContentTag>(true);
    if (!content) {
      rt::Debug::LogError("UILuaBase_Batch AddBatchComponent error .can not find LayoutGroup in listview ");
      return false;
    }
    parent = content->transform();
  }
  rt::GameObject* node = rt::GameObject::Create("BatchRoot");
  node->AddComponent<BatchRoot>();
  node->transform()->SetParent(parent, false);
  root = node;
  _tags_node.clear();
  _tags_objects.clear();
  _obj_uibatch.clear();
  std::vector<UIBatch*> firsts = FirstOfEachTag(parts);
  for (UIBatch* f : firsts) _tags_objects[f->BatchTag];
  std::stable_sort(firsts.begin(), firsts.end(), UIBatch::SortLess);
  for (UIBatch* f : firsts) {
    rt::GameObject* tagNode = rt::GameObject::Create("Batch_" + f->BatchTag);
    tagNode->AddComponent<BatchNode>()->BatchTag = f->BatchTag;
    tagNode->transform()->SetParent(node->transform(), false);
    _tags_node[f->BatchTag] = tagNode;
  }
  return true;
}

int UILuaPanel::FindBatchItem(const rt::GameObject* obj) const {
  for (size_t i = 0; i < _obj_uibatch.size(); ++i)
    if (_obj_uibatch[i].first == obj) return int(i);
  return -1;
}

void UILuaPanel::AddBatchComponent(rt::GameObject* obj) {
  if (!obj) return;
  // Position k of every tag's list must stay one item: a second registration (whose parts are no
  // longer under it), or an item with another set of tags, would shift the lists.
  if (root && FindBatchItem(obj) >= 0) return;
  std::vector<UIBatch*> parts = obj->GetComponentsInChildren<UIBatch>(true);
  if (parts.empty()) {
    rt::Debug::LogError(
        "UILuaBase_Batch AddBatchComponent error .you want to batch a UIComponent but there has no any UIBatch");
    return;
  }
  if (!root && !SetUpBatchRoot(parts)) return;
  for (const UIBatch* p : parts) {
    if (!_tags_node.count(p->BatchTag)) {
      rt::Debug::LogError("UILuaBase_Batch AddBatchComponent error .the tag " + p->BatchTag + " has no batch node");
      return;
    }
  }
  for (const auto& entry : _tags_objects) {
    const std::string& tag = entry.first;
    if (std::none_of(parts.begin(), parts.end(), [&](const UIBatch* p) { return p->BatchTag == tag; })) {
      rt::Debug::LogError("UILuaBase_Batch AddBatchComponent error .the item lacks the tag " + tag);
      return;
    }
  }
  std::vector<rt::Ref<UIBatch>> refs(parts.begin(), parts.end());
  _obj_uibatch.emplace_back(obj, refs);
  for (UIBatch* p : parts) {
    p->Batch(_tags_node[p->BatchTag].get() ? _tags_node[p->BatchTag]->transform() : nullptr);
    _tags_objects[p->BatchTag].emplace_back(p);
  }
}

void UILuaPanel::RemoveBatchItem(rt::GameObject* obj, bool moveBack) {
  if (!root || !obj) return;
  const int at = FindBatchItem(obj);
  if (at >= 0) RemoveBatchAt(size_t(at), moveBack);
}

void UILuaPanel::RemoveBatchAt(size_t at, bool moveBack) {
  const std::vector<rt::Ref<UIBatch>> parts = _obj_uibatch[at].second;
  if (parts.empty()) {
    rt::Debug::LogError(
        "UILuaBase_Batch RemoveBatchComponent error .you want to batch a UIComponent but there has no any UIBatch");
    return;
  }
  // The item's place: the position of its first part that still lives in its tag's list.
  size_t k = SIZE_MAX;
  for (const auto& p : parts) {
    UIBatch* b = p.get();
    if (!b) continue;
    const auto& list = _tags_objects[b->BatchTag];
    auto found = std::find(list.begin(), list.end(), b);
    if (found != list.end()) k = size_t(found - list.begin());
    break;
  }
  if (moveBack) {
    for (const auto& p : parts)
      if (UIBatch* b = p.get()) b->DeBatch();
  }
  if (k != SIZE_MAX) {
    for (auto& [tag, list] : _tags_objects) {
      (void)tag;
      if (k >= list.size()) continue;
      if (!moveBack) {
        // From the back: every later item moves one place forward, into the removed item's place.
        for (size_t i = list.size() - 1; i > k; --i) {
          UIBatch* from = list[i - 1].get();
          UIBatch* to = list[i].get();
          if (from && to) to->transform()->SetPosition(from->transform()->position());
        }
      }
      list.erase(list.begin() + std::ptrdiff_t(k));
    }
  }
  _obj_uibatch.erase(_obj_uibatch.begin() + std::ptrdiff_t(at));
}

void UILuaPanel::RemoveBatchComponent(rt::GameObject* obj) { RemoveBatchItem(obj, false); }

void UILuaPanel::UnBatchComponent(rt::GameObject* obj) { RemoveBatchItem(obj, true); }

void UILuaPanel::UnBatch() {
  if (!root) return;
  // In registration order; a destroyed item gives up its places too.
  while (!_obj_uibatch.empty()) RemoveBatchAt(0, false);
}
