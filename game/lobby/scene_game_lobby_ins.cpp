/*
 * Marks the loaded battle scene through ins_, and on Start asks the gateway for a status check
 * and, unless the DevConfig test says otherwise, begins the spread-out weapon preload.
 */
#include "game/lobby/scene_game_lobby_ins.h"

#include "account/bridge/gateway_server.h"
#include "app/resources/weapons_loader.h"
#include "foundation/config/config_loader.h"
#include "foundation/config/config_tables.h"
#include "foundation/config/dev_config.h"
#include "foundation/core/main_thread.h"
#include "runtime/engine/statics.h"
#include "runtime/engine/type_registry.h"

struct SceneGameLobbyInsReset {
  static void Run() { SceneGameLobbyIns::ins_.reset(); }
};
RT_STATIC_RESET(SceneGameLobbyIns, { SceneGameLobbyInsReset::Run(); });
RT_TYPE(SceneGameLobbyIns, rt::ScriptBehaviour) {}

void SceneGameLobbyIns::Start() {
  if (GatewayServer* gateway = GatewayServer::ins()) gateway->CheckStatus();
  if (!DevConfig::MemoryOrCpuUseageTypeIsTie()) StartRoutine(PreloadWeapons());
}

rt::Routine SceneGameLobbyIns::PreloadWeapons() {
  co_await rt::WaitForSecondsRealtime(0.3f);
  WeaponsLoader* weapons = WeaponsLoader::ins();
  ConfigLoader* loader = ConfigLoader::ins();
  ConfigGeneral* general = loader ? loader->GetConfig<ConfigGeneral>() : nullptr;
  if (!weapons || !general) co_return;
  // Copied because the loop is suspended between items, and the config table need not stay the
  // same over those frames.
  const std::vector<int32_t> ids(general->PreloadingWeaponId.begin(), general->PreloadingWeaponId.end());
  for (int32_t index : ids) {
    // Fetched anew each round, since the loader can disappear during a wait; the id is then
    // skipped.
    if (WeaponsLoader* w = WeaponsLoader::ins()) w->PreLoadIndex(index);
    co_await rt::WaitForEndOfFrame{};
  }
}

void SceneGameLobbyIns::OnDestroy() {
  // An instance that a newer one has replaced leaves ins_ and the per-frame tasks alone.
  if (ins_.get() != this) return;
  ins_.reset();
  if (MainThread* m = MainThread::ins()) m->ClearPerFrameTask();
}
