#pragma once
// Test play of the map being edited: "MapEditorPreviewRuntime" builds the level from the editor's
// last map text, and "MapEditorPreview" plays it offline with the player's character (layer 20)
// and one bot (layer 21); on a Normal map a kill restarts both scenes.
#include "game/core/game_mgr_extension_base.h"
#include "runtime/engine/coroutine.h"
#include "runtime/engine/fwd.h"
#include "runtime/engine/object.h"

class GameMgr;
class PlayerRootScript;

class MapEditorPreviewRunner : public GameMgrExtensionBase {
 public:
  static constexpr const char* kScene = "MapEditorPreview";
  static constexpr const char* kRuntimeScene = "MapEditorPreviewRuntime";

  static MapEditorPreviewRunner* ins() { return ins_.get(); }
  rt::Ref<GameMgr> mgr;
  // The character created last.
  rt::Ref<rt::GameObject> player;

  void Awake() override { ins_ = this; }
  void OnStart(GameMgr* mgs) override;
  void OnIsNetworkFalseKillPlayerDone() override;
  void OnDestroy() override;

  rt::Routine StartWithIsNetworkFalse();
  rt::Routine CoroOnIsNetworkFalseKillPlayerDone();
  static void AddSkinToCharacter(rt::GameObject* player1);
  // Both test-play scenes, the level scene added to the game scene.
  static void LoadScenes();

 private:
  friend struct MapEditorPreviewRunnerReset;
  static inline rt::Ref<MapEditorPreviewRunner> ins_;
};

// The level scene's builder: the level from the editor's last map text, at creation.
class MapEditorPreviewRuntimeRunner : public rt::ScriptBehaviour {
 public:
  void Awake() override;
};
