#pragma once
// The level information on the root of every level scene: the level's mode, start points, weapon
// spawn points and start event, and the switch that freezes the level while it waits for play and
// unfreezes it when play starts. The static list of every level information in creation order
// lets the game manager find the newest and the previous level during a level change.
#include <memory>
#include <vector>

#include "game/core/battle_types.h"
#include "runtime/engine/component.h"
#include "runtime/engine/fwd.h"
#include "runtime/engine/type_registry.h"
#include "runtime/math/vector.h"

namespace MapEditor {
class RuntimeSerialize;
}
namespace Serializable {
class Map;
}
class EditorWeaponSpawnPointTag;
class SnakeSpawnPoint;
class SyncableMapObject;
class SyncableObject;
class WeaponSpawnPointFixed;

class MapInfoModeSpecialBase {
 public:
  virtual ~MapInfoModeSpecialBase() = default;
};
class MapInfoModeSpecial_Parkour : public MapInfoModeSpecialBase {
 public:
  rt::Array<rt::Vector3> RevivePoint;
};

class SceneLevelInfo : public rt::ScriptBehaviour {
 public:
  // Every level information in the order of creation; entries of destroyed levels test as none.
  static inline std::vector<rt::Ref<SceneLevelInfo>> GlobalMapInfoList;

  // The last entry, or null when the list is empty (it may name a level that no longer exists).
  static SceneLevelInfo* GetLatestMapInfo();
  // The entry before the last, or null with fewer than two entries.
  static SceneLevelInfo* GetOldMapInfo();
  static void ClearMapInfos() { GlobalMapInfoList.clear(); }
  // With two or more entries: looks at the entries before the last from the first on, drops dead
  // ones on the way and removes `map`. The last entry is never removed.
  static void RemoveMapInfo(SceneLevelInfo* map);

  // ---- the level's description (template data unless said otherwise) ----
  // Replaced by the map record's mode on editor-made levels.
  MapGameMode mode = MapGameMode::Normal;
  rt::Vector2 WidthHeight{1136, 640};
  MapInfoModeSpecial_Parkour special_parkour;
  // The start points: entry i for seat i + 1.
  rt::Array<rt::Ref<rt::Transform>> playerInitedPos;
  // The fixed weapon points, filled by the points themselves at creation.
  std::vector<rt::Ref<WeaponSpawnPointFixed>> _WeaponSpawnPointFixed;
  float timeIntervalForSpawnId = 0;
  // Freezing and unfreezing leave rigid bodies alone.
  bool DoNotChangeRigidobies = false;
  // Invoked when play starts on the level.
  std::function<void()> customEventForGameStart;
  // The weapon markers of an editor-made level (none: empty).
  std::vector<rt::Ref<EditorWeaponSpawnPointTag>> WeaponSpawnInfoForMapEditor;
  // The level carries a map-document loader.
  bool IsMapEditorGenLevel = false;
  rt::Ref<MapEditor::RuntimeSerialize> SerializeMapInfo;
  // The document the level was filled from, or null.
  std::shared_ptr<Serializable::Map> CurrentSerializeMap;
  // Collected at initialisation: what freezing switches.
  std::vector<rt::Ref<rt::BoxCollider>> colliders;
  std::vector<rt::Ref<rt::Rigidbody>> rigidbodies;
  std::vector<rt::Ref<SyncableObject>> syncobjects;
  std::vector<rt::Ref<SyncableMapObject>> syncMapObjects;
  // The level's snake spawn points; the host's game manager spawns one snake at each.
  std::vector<rt::Ref<SnakeSpawnPoint>> ThisMapSpawnSnakePoints;

  void AddWeaponSpawnFixed(WeaponSpawnPointFixed* point);
  // Collects the arrays, the editor weapon markers and the loader's document (and mode).
  void Init();
  // The world position of weapon point `idx` (editor markers first, else fixed points); false and
  // (0, 0, 0) when there is none.
  bool GetWeaponSpawnPoint(int idx, rt::Vector3& pos) const;
  // One entry per weapon point, each the point's next pick + 1 (0: none); null without points.
  std::shared_ptr<std::vector<int32_t>> GetRandomWeaponIndex();
  // Freeze: box colliders become triggers, rigid bodies kinematic, synced objects inactive (marked
  // objects and breakable blocks excepted).
  void DisableCollider();
  // Unfreeze: the reverse, and placed weapons are set loose on the weapons layer.
  void OpenPhysicsColliderEnable();

  void Awake() override;
  void Start() override;
  void OnDestroy() override;

 private:
  void SetFrozen(bool frozen);
  // The last list handed out by GetRandomWeaponIndex, filled again once no caller holds it.
  std::shared_ptr<std::vector<int32_t>> weaponWave_;
};
