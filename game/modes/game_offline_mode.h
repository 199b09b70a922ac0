#pragma once
// Offline play of one downloaded map: the scene "GameOfflineMode" runs the battle code as host,
// not networked. Its runner loads the map text into a level scene (entries 14 and 15 of the scene
// table, alternating on reloads), spawns and dresses the own character, restarts the scene after
// a death on a normal map, and on a race map reloads the map and revives the racer on request.
#include <string>

#include "game/core/game_mgr_extension_base.h"
#include "runtime/engine/coroutine.h"
#include "runtime/engine/fwd.h"

class GameMgr;
class PlayerRootScript;

namespace OfflineMode {

class OfflineModeUtils {
 public:
  // Empty: nothing; else the map to play is `uuid` and the offline scene loads.
  static void GoOfflineMapPreview(const std::string& uuid);
};

class GameOfflineMode : public GameMgrExtensionBase {
 public:
  static GameOfflineMode* ins() { return ins_.get(); }

  static constexpr const char* kScene = "GameOfflineMode";
  static constexpr int kFirstMapIndex = 14;
  // The pop-up of a map text that does not parse (then back to the menu).
  static constexpr const char* kParseFailed = "地图解析失败，返回游戏大厅";

  // Without a map id back to "GameLogin"; otherwise the load of `LoadMapJson`.
  void OnStart(GameMgr* mgs) override;
  // A death on a normal map: the offline scene again, 2 s of real time later.
  void OnIsNetworkFalseKillPlayerDone() override;
  // The map again in the other level scene, then the racer revived (needs the own character, the
  // game manager, the race manager and a level scene).
  void GameOfflineModeReloadMapAndRevivePlayer();
  // 15 after 14, else 14.
  static int GetNextMapIndex(int index) { return index == kFirstMapIndex ? kFirstMapIndex + 1 : kFirstMapIndex; }
  // The own skins (when skins may be loaded) and the joints they leave visible.
  static void AddSkinToCharacter(PlayerRootScript* character);
  void OnDestroy() override;

  // The map chosen for offline play, and its document text ("" for none); kept across scenes.
  static inline std::string map_preview_uuid;
  static inline std::string LoadMapJson;

  rt::Ref<GameMgr> mgr;
  // The scene-table entry holding the map: 14, then 15 and 14 on each reload.
  int mapindex = kFirstMapIndex;
  rt::Ref<rt::GameObject> player;  // the spawned own character

 private:
  static rt::Routine CoLoad(rt::Ref<GameOfflineMode> self);
  static rt::Routine CoReload(rt::Ref<GameOfflineMode> self);
  // The map text into the map reader of scene `index`; false (after the pop-up and the menu's
  // load) when it does not parse or the scene has no reader.
  bool LoadInto(int index);
  // The level's objects numbered, once its map is read.
  void NumberLevelObjects();

  static inline rt::Ref<GameOfflineMode> ins_;
  friend struct GameOfflineModeReset;
};

}  // namespace OfflineMode

namespace Offline {

// A level scene's hand-over of a map text to the map reader on its object.
class OfflineModeRuntimeRunner : public rt::ScriptBehaviour {
 public:
  bool LoadFromJson(const std::string& json);
};

}  // namespace Offline
