/*
 * Gives script-bound panels their script object and drives the per-frame and enable forms. The
 * object is requested from the script host under the scene object's name; without a host an
 * invalid one is returned. The update forms take the script's "Update" at start, call it after the
 * native step each frame and drop it at release.
 */
#include "ui/lua/ui_lua_panel.h"

#include "runtime/engine/game_object.h"
#include "runtime/engine/type_registry.h"
#include "runtime/lua/lua_stack.h"
#include "ui/lua/lua_mgr.h"

rt::lua::LuaTable UILuaPanel::CreateTable() {
  LuaMgr* host = LuaMgr::ins();
  return host ? host->NewUIPanelTable(gameObject()->name()) : rt::lua::LuaTable();
}

void UILuaPanelH::OnEnable() { TryCallLuaFunction("OnEnable"); }
void UILuaPanelH::OnDisable() { TryCallLuaFunction("OnDisable"); }

void UILuaPanelUpdate::OnStart() {
  if (LuaMgr* host = LuaMgr::ins()) _func_update = host->GetObjectFunction(lua, "Update");
}

void UILuaPanelUpdate::OnRelease() { _func_update.Release(); }

void UILuaPanelUpdate::Update() {
  OnUpdate();
  // The native OnUpdate has run by now, so the script sees this frame's native changes.
  if (_func_update.valid()) _func_update.Call(lua);
}

void UILuaPanelUpdateH::OnEnable() { TryCallLuaFunction("OnEnable"); }
void UILuaPanelUpdateH::OnDisable() { TryCallLuaFunction("OnDisable"); }

// Publishes the settings and the batch operations; the derived types below add no entries of their
// own.
RT_TYPE(UILuaPanel, UILuaBase) {
  t.Field("isFullScreenUI", &UILuaPanel::isFullScreenUI);
  t.Field("showOrder", &UILuaPanel::showOrder);
  t.Field("is3dPanel", &UILuaPanel::is3dPanel);
  t.Method("Batch", &UILuaPanel::Batch);
  t.Method("AddBatchComponent", &UILuaPanel::AddBatchComponent);
  t.Method("RemoveBatchComponent", &UILuaPanel::RemoveBatchComponent);
  t.Method("UnBatchComponent", &UILuaPanel::UnBatchComponent);
  t.Method("UnBatch", &UILuaPanel::UnBatch);
}
RT_TYPE(UILuaPanelH, UILuaPanel) {}
RT_TYPE(UILuaPanelUpdate, UILuaPanel) {}
RT_TYPE(UILuaPanelUpdateH, UILuaPanelUpdate) {}
