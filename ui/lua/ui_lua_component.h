#pragma once
// Script-bound widgets: the object comes from the scripts' "_COMPONENT_LIST". A widget collects
// the batch markers under it at creation and destroys their objects at release (the parts may have
// been moved under a panel's batch nodes). The H and Update forms are as the panels'.
#include <vector>

#include "runtime/lua/lua_ref.h"
#include "ui/lua/ui_lua_base.h"

class UIBatch;

class UILuaComponent : public UILuaBase {
 public:
  std::vector<rt::Ref<UIBatch>> _batches;

  rt::lua::LuaTable CreateTable() override;
  void OnAwake() override;
  void OnRelease() override;
};

class UILuaComponentH : public UILuaComponent {
 public:
  void OnEnable() override;
  void OnDisable() override;
};

class UILuaComponentUpdate : public UILuaComponent {
 public:
  rt::lua::LuaFunction _func_update;
  void OnStart() override;
  // Releases only the "Update" reference; the batch markers stay.
  void OnRelease() override;
  virtual void OnUpdate() {}
  void Update() override;
};

class UILuaComponentUpdateH : public UILuaComponentUpdate {
 public:
  void OnEnable() override;
  void OnDisable() override;
};
