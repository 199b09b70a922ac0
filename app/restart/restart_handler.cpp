/*
 * Restarts the game inside the running process by tearing down the script host, UI manager and
 * connections, then building new ones. The work is one routine in three stages separated by
 * end-of-frame waits: teardown, rebuild with the scene load, and the final verdict. It runs on the
 * handler's own object, which Awake keeps across scenes, so the scene load does not cut it short.
 * A failure in either guarded stage is logged and remembered, and the process quits only at the
 * end.
 */
#include "app/restart/restart_handler.h"

#include <exception>
#include <filesystem>

#include "account/bridge/gateway_server.h"
#include "app/patcher/patcher.h"
#include "app/resources/resources_mgr.h"
#include "app/scene/scene_mgr.h"
#include "foundation/config/dev_config.h"
#include "foundation/core/main_thread.h"
#include "foundation/storage/local_storage.h"
#include "foundation/util/extension.h"
#include "foundation/util/utils.h"
#include "net/battle/battle_server.h"
#include "net/rpc/rpc_client.h"
#include "platform/sdk/debuger.h"
#include "platform/sdk/sdk_butt_joint.h"
#include "runtime/assets/resources.h"
#include "runtime/engine/application.h"
#include "runtime/engine/game_object.h"
#include "runtime/engine/log.h"
#include "runtime/engine/statics.h"
#include "runtime/engine/type_registry.h"
#include "runtime/lua/lua_state.h"
#include "runtime/math/random.h"
#include "ui/core/ui_mgr.h"
#include "ui/lua/lua_mgr.h"

namespace fs = std::filesystem;

struct RestartHandlerReset {
  static void Run() {
    RestartHandler::ins_.reset();
    RestartHandler::_targets.clear();
  }
};
RT_STATIC_RESET(RestartHandler, { RestartHandlerReset::Run(); });

namespace {

// The managed runtime's full collection: the script state's, then the asset sweep.
void FullCollect() {
  if (LuaMgr* lua = LuaMgr::ins())
    if (rt::lua::LuaState* state = lua->ScriptState()) state->FullGC();
  rt::Resources::UnloadUnusedAssets();
}

std::string StackOf(const std::exception& e) {
  // A standard exception carries no stack of its own, so the trace shows where it was caught, not
  // where it was thrown.
  return std::string(e.what()) + "StackTrace:" + rt::Debug::CurrentStackTrace();
}

}  // namespace

void RestartHandler::Awake() {
  // The cast to 32 bits keeps the low, fast-changing part of the millisecond count, so starts
  // moments apart get different seeds.
  rt::Random::InitState(int(uint32_t(Utils::GetTimestampMiliseconds())));
  LocalStorageMgr::CheckAll();
  // With an error code these calls do not throw for file system errors, so start-up goes on even
  // when a folder cannot be made.
  std::error_code ec;
  const std::string& data = rt::Application::persistentDataPath();
  fs::create_directories(data + "/LocalCache", ec);
  fs::create_directories(data + "/LocalDynamicData", ec);
  // A second handler removes its whole object and must return at once, since this object is gone
  // after that call. Its mainThread is still empty and ins_ names the first handler, so its
  // OnDestroy leaves the first one untouched.
  if (ins_) {
    rt::Object::DestroyImmediate(gameObject());
    return;
  }
  ins_ = this;
  rt::Object::KeepAcrossScenes(gameObject());
  Debuger::InitSDK();
  mainThread = gameObject()->AddComponent<MainThread>();
}

void RestartHandler::OnDestroy() {
  if (ins_.get() == this) ins_.reset();
  if (MainThread* m = mainThread.get()) rt::Object::DestroyImmediate(m);
}

void RestartHandler::RestartForHotUpdate() {
  RestartHandler* self = ins();
  if (!self || self->restarting) return;
  // Set before the routine starts, so a second request is refused from this moment on.
  self->restarting = true;
  self->StartRoutine(self->RunRestartForHotUpdate());
}

void RestartHandler::DestroyCustom() {
  if (RpcClient::HasInstance()) RpcClient::ins()->Disconnect(false);
}

void RestartHandler::ResetStaticMembers() {
  DevConfig::HasEverRunGame = false;
  if (Patches::Patcher* patcher = Patches::Patcher::ins(); patcher && !patcher->useLebian())
    patcher->_LuaHasResponseOK = false;
}

rt::Routine RestartHandler::RunRestartForHotUpdate() {
  // Repeated here for callers that run the routine directly instead of through
  // RestartForHotUpdate.
  restarting = true;
  bool fatal = false;
  rt::Ref<rt::GameObject> canvas;
  rt::Ref<rt::GameObject> oldHost;
  if (RpcClient::HasInstance()) RpcClient::ins()->Disconnect(false);
  BattleServer::TryDisconnected(false);
  SDKButtJoint::Instance().ClearCached();
  try {
    if (UIMgr* ui = UIMgr::ins()) {
      canvas = ui->gameObject();
      // Only the component is destroyed. The canvas object stays, and the reference to it carries
      // over the wait so that a new UI manager can be put on it.
      rt::Object::DestroyImmediate(ui);
    }
    if (LuaMgr* lua = LuaMgr::ins()) {
      oldHost = lua->gameObject();
      // This destroy is deferred, so oldHost remembers the object for the immediate destroy after
      // the wait.
      rt::Object::Destroy(lua->gameObject());
    }
    DestroyCustom();
    FullCollect();
    MainThread::Clear();
  } catch (const std::exception& e) {
    // The failure is only noted: the rebuild below still runs, and the flag is acted on at the
    // very end.
    fatal = true;
    rt::Debug::LogError("RestartHandler.RunRestartForHotUpdate error2 " + StackOf(e));
  }
  co_await rt::WaitForEndOfFrame{};

  // The engine runs end-of-frame routines before the frame's deferred destroys: the old host's
  // object goes now, as it would have by the end of the frame, so that the new start-up
  // components do not meet the old ones and remove themselves.
  if (rt::GameObject* old = oldHost.get()) rt::Object::DestroyImmediate(old);
  rt::GameObject* target = rt::GameObject::Create("RestartTarget");
  try {
    ResetStaticMembers();
    Extension::FetchComponent<ResourcesMgr>(target);
    Extension::FetchComponent<Patches::Patcher>(target);
    Extension::FetchComponent<LuaMgr>(target);
    Extension::FetchComponent<GatewayServer>(target);
    // The reference is empty when there was no UI manager to begin with, or when its object has
    // died since. Throwing sends this case through the same handler as other rebuild failures.
    if (!canvas) throw std::runtime_error("no UI canvas to put the UI manager back on");
    Extension::FetchComponent<UIMgr>(canvas.get());
    FullCollect();
    if (RpcClient::HasInstance()) RpcClient::ins()->ResetForHotUpdate();
    // The scene is asked for last, once the new components are in place for it.
    SceneMgr::LoadLevel("HotUpdate");
  } catch (const std::exception& e) {
    fatal = true;
    rt::Debug::LogError("RestartHandler.RunRestartForHotUpdate error1 " + StackOf(e));
  }
  co_await rt::WaitForEndOfFrame{};

  // Cleared only after one more frame, so requests made while the scene load is being started are
  // still refused. It is cleared on failure too, just before the process quits with code 1.
  restarting = false;
  if (fatal) rt::Application::Quit(1, "quit: the restart after an update failed");
}

RT_TYPE(RestartHandler, rt::ScriptBehaviour) {
  t.StaticProperty("ins", [] { return RestartHandler::ins(); });
  t.Field("restarting", &RestartHandler::restarting).Ignore();
  t.Method("RestartForHotUpdate", &RestartHandler::RestartForHotUpdate);
  t.Method("DestroyCustom", &RestartHandler::DestroyCustom);
  t.Method("ResetStaticMembers", &RestartHandler::ResetStaticMembers);
  t.Method("FetchRestartTarget", &RestartHandler::FetchRestartTarget);
}
RT_TYPE(RestartTarget, rt::ScriptBehaviour) {}
