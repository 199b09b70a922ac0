#pragma once
// Script-bound panels: the object comes from the scripts' "_PANEL_LIST"; the UI manager reads the
// panel's settings. The H forms also report enabling and disabling; the Update forms call the
// object's "Update" each frame (looked up once at the first frame).
#include "runtime/lua/lua_ref.h"
#include "ui/lua/ui_lua_base.h"

class UILuaPanel : public UILuaBase {
 public:
  bool isFullScreenUI = false;
  // 0: no fixed drawing order.
  int32_t showOrder = 0;
  bool is3dPanel = false;

  rt::lua::LuaTable CreateTable() override;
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
