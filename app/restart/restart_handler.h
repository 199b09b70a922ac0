#pragma once
// The restart after an update, without leaving the process: the script host, the UI manager and
// the sessions go over one frame, fresh start-up components come up on a new object
// "RestartTarget" and the scene "HotUpdate" loads, where the new script host starts the scripts
// again. The handler is also the start-up component that seeds the random generator, trims the
// local stores and owns the main-thread dispatcher; it survives its own restarts.
#include <string>
#include <typeindex>
#include <vector>

#include "runtime/engine/component.h"
#include "runtime/engine/coroutine.h"

class MainThread;
class RestartTarget;

struct RestartInfo {
  std::vector<std::type_index> _scripts;
  std::string name;
  rt::Ref<RestartTarget> target;
};

class RestartHandler : public rt::ScriptBehaviour {
 public:
  static inline std::vector<RestartInfo> _targets;
  static RestartHandler* ins() { return ins_.get(); }

  rt::Ref<MainThread> mainThread;
  bool restarting = false;

  // Starts a restart unless one runs or there is no handler.
  static void RestartForHotUpdate();
  rt::Routine RunRestartForHotUpdate();
  // The RPC client disconnected without force.
  static void DestroyCustom();
  // The start-up flags back to a first start.
  static void ResetStaticMembers();
  static void FetchRestartTarget(RestartTarget*) {}
  static void StartCustomRestartTarget(rt::GameObject*) {}

  void Awake() override;
  void OnDestroy() override;

 private:
  static inline rt::Ref<RestartHandler> ins_;
  friend struct RestartHandlerReset;
};

// A marker whose creation only makes sure the restart handler's statics exist.
class RestartTarget : public rt::ScriptBehaviour {};
