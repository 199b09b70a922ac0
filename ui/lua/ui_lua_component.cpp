/*
 * Gives script-bound widgets their script object and ties two native resources to their life. The
 * object is requested by scene object name, then the batch markers below the widget are gathered
 * at creation and their objects destroyed at release. The update forms instead hold a script
 * function, taken at start, called each frame and let go at release.
 */
#include "ui/lua/ui_lua_component.h"

#include "runtime/engine/game_object.h"
#include "runtime/engine/type_registry.h"
#include "runtime/lua/lua_stack.h"
#include "ui/lua/lua_mgr.h"
#include "ui/widgets/ui_batch.h"

rt::lua::LuaTable UILuaComponent::CreateTable() {
  LuaMgr* host = LuaMgr::ins();
  return host ? host->NewUIComponenTable(gameObject()->name()) : rt::lua::LuaTable();
}

void UILuaComponent::OnAwake() {
  _batches.clear();
  for (UIBatch* b : gameObject()->GetComponentsInChildren<UIBatch>(true)) _batches.emplace_back(b);
}

void UILuaComponent::OnRelease() {
  // A marker whose object is already gone reads as null and is skipped.
  for (const auto& b : _batches)
    if (UIBatch* marker = b.get()) rt::Object::Destroy(marker->gameObject());
  _batches.clear();
}

void UILuaComponentH::OnEnable() { TryCallLuaFunction("OnEnable"); }
void UILuaComponentH::OnDisable() { TryCallLuaFunction("OnDisable"); }

void UILuaComponentUpdate::OnStart() {
  if (LuaMgr* host = LuaMgr::ins()) _func_update = host->GetObjectFunction(lua, "Update");
}

void UILuaComponentUpdate::OnRelease() { _func_update.Release(); }

void UILuaComponentUpdate::Update() {
  OnUpdate();
  // The script object goes along as the function's argument, its self.
  if (_func_update.valid()) _func_update.Call(lua);
}

void UILuaComponentUpdateH::OnEnable() { TryCallLuaFunction("OnEnable"); }
void UILuaComponentUpdateH::OnDisable() { TryCallLuaFunction("OnDisable"); }

RT_TYPE(UILuaComponent, UILuaBase) {}
RT_TYPE(UILuaComponentH, UILuaComponent) {}
RT_TYPE(UILuaComponentUpdate, UILuaComponent) {}
RT_TYPE(UILuaComponentUpdateH, UILuaComponentUpdate) {}
