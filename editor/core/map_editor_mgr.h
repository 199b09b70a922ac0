#pragma once
// The editor's session state, shared by the panels, the touch input and the map object root, and
// the conversions that bring documents of the first map version into the current form.
#include <memory>
#include <string>
#include <vector>

#include "foundation/core/singleton.h"
#include "runtime/engine/fwd.h"
#include "runtime/math/vector.h"

namespace Serializable {
class Map;
}

// What a touch on the editing area does.
enum class TouchBehaviour : int { Added = 0, Deleted = 1, Select = 2 };
enum class MapEditorStep : int { MapObject = 0, SpawnPoint = 1, WeaponSpawn = 2 };
// What a palette list loads.
enum class LoadType : int { MapObject = 0, Weapon = 1, SpawPoint = 2 };

class StepBase;

class MapEditorMgr : public Singleton<MapEditorMgr> {
 public:
  // The three editing steps, bound to the root that lives when the state is made.
  MapEditorMgr();
  ~MapEditorMgr();
  TouchBehaviour touchBehaviour = TouchBehaviour::Added;
  // Step1_MapObject, Step2_SpawnPoint, Step3_WeaponSpawn, by MapEditorStep.
  std::vector<std::shared_ptr<StepBase>> list_step;
  int CurrentStepIndex = 0;
  MapEditorStep CurrentStep = MapEditorStep::MapObject;
  // New objects snap to their grid cell, and identical pieces may not share one.
  bool EnableAutoGrid = true;
  bool IsShowBottomToolbar = true;
  bool HasPreview = false;

  // Created on first use; lives for the whole run (kept across editor visits).
  static MapEditorMgr* ins() { return Singleton<MapEditorMgr>::ins().get(); }
  // Each editor start-up: a fresh undo history.
  void Init();
  // The state a fresh editor starts with (what leaving the editor restores).
  void Clear();

  // New documents name pieces by component id already; old ones by theme + "/" + template name,
  // looked up in the old-name table ("0" when unknown).
  static std::string ConvertPrefabName(const std::string& name, const Serializable::Map& map);
  // Layer 0 of old documents is the first terrain layer, 21.
  static int ConvertLayerIndex(int layerIndex) { return layerIndex == 0 ? 21 : layerIndex; }

  // Whether a piece of `excelTxt` split at "," equals the decimal text of the number (no trimming).
  static bool IsHasTheme(const std::string& excelTxt, int curThemeId);
  static bool IsHasGameMode(const std::string& excelTxt, int curGameMode);

  // The text splits at "." into exactly two whole numbers A and B with A x 10000 + B > 10000.
  static bool IsNewMapVersion(const std::string& strVersion);
  // (1, 1, 1) for the pieces "50" and "48" of theme 25 and "36" of theme 26, else `scale`.
  static rt::Vector3 CorrentScale(const std::string& name, int theme, rt::Vector3 scale);
  // (0, 0, 0) for the same pieces, else `rotation`.
  static rt::Vector3 CorrentRotation(const std::string& name, int theme, rt::Vector3 rotation);
  // n (2..16) for the first active child "change/" + n, n + 100 when for 6 or 16 the child n + 100
  // is active instead; 0 when none.
  static int GetDecorateIndex(const rt::GameObject* obj);
};
