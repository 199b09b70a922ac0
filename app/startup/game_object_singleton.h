#pragma once
// The persistent root: one per run (a second one removes its own object). It turns the back key
// into the scripts' "QUITGAME" outside battles, ticks the voice hooks and tells the scripts of
// pauses.
#include "runtime/engine/component.h"

class GameObjectSingleton : public rt::ScriptBehaviour {
 public:
  static GameObjectSingleton* ins() { return ins_.get(); }

  void Awake() override;
  void Update() override;
  void OnApplicationPause(bool paused) override;
  void OnDestroy() override;

 private:
  static inline rt::Ref<GameObjectSingleton> ins_;
};
