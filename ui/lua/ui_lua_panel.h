#pragma once
// Script-bound panels: the object comes from the scripts' "_PANEL_LIST"; the UI manager reads the
// panel's settings. The H forms also report enabling and disabling; the Update forms call the
// object's "Update" each frame (looked up once at the first frame).
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "runtime/lua/lua_ref.h"
#include "ui/lua/ui_lua_base.h"

class UIBatch;

class UILuaPanel : public UILuaBase {
 public:
  bool isFullScreenUI = false;
  // 0: no fixed drawing order.
  int32_t showOrder = 0;
  bool is3dPanel = false;

  rt::lua::LuaTable CreateTable() override;

  // ---- batching: the parts of the added items regrouped under one node per tag ----
  // "BatchRoot"; null until the first addition.
  rt::Ref<rt::GameObject> root;
  std::map<std::string, rt::Ref<rt::GameObject>> _tags_node;
  // Tag -> its parts, in the order their items were added: position k of every list is one item.
  std::map<std::string, std::vector<rt::Ref<UIBatch>>> _tags_objects;
  // Added items with all their parts (inactive ones included), in registration order.
  std::vector<std::pair<rt::Ref<rt::GameObject>, std::vector<rt::Ref<UIBatch>>>> _obj_uibatch;

  // Adds every child of the content object (when the panel is active and has one).
  void Batch();
  // A second add of a registered item is ignored; an item whose tags differ from the first
  // item's is refused with an error naming the tag.
  void AddBatchComponent(rt::GameObject* obj);
  // Forgets the item; the later items' parts move one place forward into its place.
  void RemoveBatchComponent(rt::GameObject* obj);
  // Forgets the item and moves its parts back under their first parents.
  void UnBatchComponent(rt::GameObject* obj);
  void UnBatch();

 private:
  bool SetUpBatchRoot(const std::vector<UIBatch*>& parts);
  // Index of `obj` in the registrations, or -1.
  int FindBatchItem(const rt::GameObject* obj) const;
  void RemoveBatchItem(rt::GameObject* obj, bool moveBack);
  void RemoveBatchAt(size_t at, bool moveBack);
};

class UILuaPanelH : public UILuaPanel {
 public:
  void OnEnable() override;
  void OnDisable() override;
};

class UILuaPanelUpdate : public UILuaPanel {
 public:
  rt::lua::LuaFunction _func_update;
  void OnStart() override;
  void OnRelease() override;
  virtual void OnUpdate() {}
  void Update() override;
};

class UILuaPanelUpdateH : public UILuaPanelUpdate {
 public:
  void OnEnable() override;
  void OnDisable() override;
};
