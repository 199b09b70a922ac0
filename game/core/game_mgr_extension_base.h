#pragma once
// The hook through which offline and preview runners take part in the game manager's flow, and
// the small records of the game core.
#include "runtime/engine/component.h"

class GameMgr;
class PlayerRootScript;

class GameMgrExtensionBase : public rt::ScriptBehaviour {
 public:
  // ---- hooks, in slot order (empty here) ----
  // Once when the game manager on the same object starts.
  virtual void OnStart(GameMgr* mgs) { (void)mgs; }
  // After an offline kill on a level without a parkour or wide-map record.
  virtual void OnIsNetworkFalseKillPlayerDone() {}
};

// A dead character queued for revival, with the game time at which it died.
class DeadCache {
 public:
  explicit DeadCache(PlayerRootScript* p);
  rt::Ref<PlayerRootScript> player;
  float time = 0;
};

class GameSelectorTicker : public rt::ScriptBehaviour {};
namespace Game {
class GameTicker : public rt::ScriptBehaviour {};
}  // namespace Game
