/*
 * Runs the menu's checks once, at Start: it asks the gateway for its status, sets a flag in
 * DevConfig and counts the live pooled objects. Awake comes first and stores the instance for the
 * static accessor.
 */
#include "app/scene/scene_game_login_ins.h"

#include "account/bridge/gateway_server.h"
#include "foundation/config/dev_config.h"
#include "foundation/pools/game_object_pool.h"
#include "runtime/engine/log.h"
#include "runtime/engine/type_registry.h"

void SceneGameLoginIns::Awake() { ins_ = this; }

void SceneGameLoginIns::OnDestroy() {
  if (ins_.get() == this) ins_.reset();
}

void SceneGameLoginIns::Start() {
  if (GatewayServer* gateway = GatewayServer::ins()) gateway->CheckStatus();
  DevConfig::HasEverRunGame = true;
  const int alive = Base::GameObjectPool::PrintStatus(true);
  // Exactly 100 passes; from 101 on the count is logged and the pool's cached objects are
  // destroyed.
  if (alive > kMaxAlivePooled) {
    rt::Debug::LogError("GameObjectPool memory leak detail see console! alive=" + std::to_string(alive));
    Base::GameObjectPool::DestroyAllCached();
  }
}

RT_TYPE(SceneGameLoginIns, rt::ScriptBehaviour) {
  t.StaticProperty("ins", [] { return SceneGameLoginIns::ins(); });
}
