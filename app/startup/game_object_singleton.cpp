/*
 * Keeps one root object across scene changes and forwards engine callbacks to the voice hooks and
 * the scripts. Awake settles which instance is the one: the first stores itself, a later one
 * destroys its own object.
 */
#include "app/startup/game_object_singleton.h"

#include "account/bridge/voice_mgr.h"
#include "net/battle/battle_server.h"
#include "runtime/engine/game_object.h"
#include "runtime/engine/type_registry.h"
#include "runtime/input/input.h"
#include "ui/lua/lua_mgr.h"

void GameObjectSingleton::Awake() {
  if (ins_) {
    rt::Object::DestroyImmediate(gameObject());
    // Without this return the duplicate would go on to replace the surviving instance in ins_.
    return;
  }
  rt::Object::KeepAcrossScenes(gameObject());
  ins_ = this;
}

void GameObjectSingleton::OnDestroy() {
  // The test keeps a duplicate's end from clearing the survivor's pointer.
  if (ins_.get() == this) ins_.reset();
}

void GameObjectSingleton::Update() {
  // Reacts to the release of the key, so holding it down does not repeat the call.
  if (rt::Input::GetKeyUp(rt::KeyCode::Escape) && LuaMgr::ins() && !BattleServer::ins())
    LuaMgr::ins()->CallGlobalFunction("QUITGAME");
  VoiceButtJoint::OnUpdate();
}

void GameObjectSingleton::OnApplicationPause(bool paused) {
  VoiceButtJoint::OnApplicationPause(paused);
  if (LuaMgr* lua = LuaMgr::ins()) lua->CallGlobalEvent("Misc", "APPLICATION_ONPAUSE", {rt::Variant(paused)});
}

RT_TYPE(GameObjectSingleton, rt::ScriptBehaviour) {
  t.StaticProperty("ins", [] { return GameObjectSingleton::ins(); });
}
