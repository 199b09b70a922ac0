#pragma once
// The battle scene's marker: present only while the battle scene is loaded. When the scene opens
// it warms the weapon cache with the general table's preloaded weapons.
#include "runtime/engine/component.h"
#include "runtime/engine/coroutine.h"

class SceneGameLobbyIns : public rt::ScriptBehaviour {
 public:
  static SceneGameLobbyIns* ins() { return ins_.get(); }
  void Awake() override { ins_ = this; }
  void Start() override;
  void OnDestroy() override;

 private:
  // One weapon index per frame, after 0.3 s of real time.
  rt::Routine PreloadWeapons();
  static inline rt::Ref<SceneGameLobbyIns> ins_;
  friend struct SceneGameLobbyInsReset;
};
