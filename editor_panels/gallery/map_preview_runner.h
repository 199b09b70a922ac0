#pragma once
// The map preview: one map given by id played offline with the player's own character (the
// tutorial plays on it too). The runner downloads the map, builds it into its runtime scene,
// spawns and dresses the character, and restarts its scene when the character dies.
#include <string>

#include "game/core/game_mgr_extension_base.h"
#include "runtime/engine/coroutine.h"
#include "runtime/engine/fwd.h"

class GameMgr;
class PlayerRootScript;
class SceneLevelInfo;
namespace MapEditor {

class MapPreviewRunner : public GameMgrExtensionBase {
 public:
  static MapPreviewRunner* ins() { return ins_.get(); }

  // Without a map id back to "GameLogin"; otherwise the download of `map_preview_uuid`.
  void OnStart(GameMgr* mgs) override;
  // Restarts "MapPreview" 2 s of real time after the local character died.
  void OnIsNetworkFalseKillPlayerDone() override;
  void OnDestroy() override;

  static constexpr const char* kScene = "MapPreview";
  static constexpr const char* kRuntimeScene = "MapPreviewRuntime";

  rt::Ref<GameMgr> mgr;
  // The spawned character, null when none.
  rt::Ref<rt::GameObject> player;

  // The map to preview; kept across scene loads.
  static inline std::string map_preview_uuid;
  static inline rt::Ref<MapPreviewRunner> ins_;

 private:
  static rt::Routine CoDownload(rt::Ref<MapPreviewRunner> self, std::string id);
  static rt::Routine CoRestart();
};

// A preview scene's small helper: normal speed when it starts, and the character placed in the
// scene goes with it.
class PreviewRunner : public rt::ScriptBehaviour {
 public:
  void Start() override;
  void OnDestroy() override;
  rt::Ref<rt::GameObject> player;
};

// The runtime scene's builder: hands a document text to the level loader on its object.
class MapPreviewRuntimeRunner : public rt::ScriptBehaviour {
 public:
  bool LoadFromJson(const std::string& json);
};

}  // namespace MapEditor
