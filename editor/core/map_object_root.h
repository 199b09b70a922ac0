#pragma once
// The root of the map being edited in the editor scene: the registry of everything placed, the
// spawn markers made at start-up, the rebuild of a waiting document, placement and grid snapping,
// the counts the object limits need, the test-play check and the map text.
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "runtime/engine/component.h"
#include "runtime/engine/fwd.h"
#include "runtime/engine/object.h"
#include "runtime/math/geometry.h"

class MapEditorStroageData;
class MapObject;
class MapObjectBase;
class MapObjectDecorate;
class MapObjectSpawnPoint;
class MapObjectWeaponSpawnPoint;

class MapObjectRoot : public rt::ScriptBehaviour {
 public:
  // Grid (terrain-brush) pieces: component ids 14000..14999.
  static constexpr int kGridFirst = 14000;
  static constexpr int kGridLast = 14999;
  // The editor's rays: this long, against the layer "MapEditorObject" only.
  static constexpr float kRayLength = 30000;

  // A document waiting for the next editor start-up to rebuild it, or null.
  static inline std::shared_ptr<MapEditorStroageData> data;
  // The last serialised map text; emptied by the document's clear.
  static inline std::string json;
  // The same text, kept when `json` is emptied (test play, publishing, captures read it).
  static inline std::string record_json;

  // Registration order; erased objects stay while inactive, destroyed ones are skipped.
  std::vector<rt::Ref<MapObject>> _list_map_object;
  std::vector<rt::Ref<MapObjectDecorate>> _list_map_object_decroate;
  std::vector<rt::Ref<MapObjectSpawnPoint>> _list_spawn_points;
  std::vector<rt::Ref<MapObjectWeaponSpawnPoint>> _list_weapon_spawn_points;
  // Click effects ready for reuse, oldest first.
  std::vector<rt::Ref<rt::GameObject>> _cachedEffects;

  // The live root, or null.
  static MapObjectRoot* ins() { return ins_.get(); }

  // Also names the layer "MapEditorObject" from the project's physics settings when no one has
  // applied them yet (the editor's rays see that layer only).
  void Awake() override;
  void Start() override;
  void OnDestroy() override {
    if (ins_.get() == this) ins_ = nullptr;
  }

  // ---- registry ----
  // The editor template of the component, under `parent` (the root when null), named with the
  // id and registered; null when the component has no template.
  rt::GameObject* CreateObjectById(int id, rt::Transform* parent = nullptr);
  // Into or out of the list of its class; objects of no listed class are refused with a line.
  void CheckAddObject(rt::GameObject* obj) { Register(obj, true); }
  void CheckDestroyObject(rt::GameObject* obj) { Register(obj, false); }
  void DestroyObject(rt::GameObject* obj);
  void DestroyObjectImmediate(rt::GameObject* obj);
  static bool IsGridObject(const rt::GameObject* obj);
  static bool IsGridObjectById(int id) { return id >= kGridFirst && id <= kGridLast; }
  // The component id a placed object is named with; 0 when the name is no number.
  static int ObjectId(const rt::GameObject* obj);
  int GetNormalMapObjectCount() const;
  int GetGridMapObjectCount() const;
  int DisabledMapObjectCount() const;
  int TotalMapObjectCount() const;

  // ---- placement ----
  // May component `objectId` be placed at `worldPos`: no probe around it hits, and with
  // auto-grid on no identical piece stands on the snapped cell.
  bool OnPreCreateObject(const rt::Vector3& worldPos, int objectId, float widthOffset, float heightOffset);
  // Odd extents centre on a half unit, even ones on a whole unit (y and z; halves to even).
  static rt::Vector3 ResetPositon(const rt::Bounds& boudingBox, const rt::Vector3& pos);
  // Snaps a placed object when auto-grid is on or it is a grid piece.
  void ResetPosition(rt::GameObject* obj);
  void OnPostCreateObject(rt::GameObject* obj);
  // After a drag with auto-grid on: y and z to the nearest 0.5.
  void OnEndMoveObject(rt::GameObject* obj);
  // The bounds placement measures: the child "main" when there is one, else the object.
  static rt::Bounds PlacementBounds(const rt::GameObject* obj);

  // ---- checks ----
  bool CheckConflict(rt::GameObject* who) {
    (void)who;
    return false;
  }
  bool CheckAllConflict();
  bool CanGoStartPreview(std::string& error);

  // ---- switches ----
  void SetSpawnPointVisible(bool visible);
  void SetWeaponSpawnPointVisible(bool visible);
  void SetAllGameObjectActive(bool active);
  void SetBrightAll(bool bright);
  void SetDecorateColliderEnable(bool enable);
  void SetPreviewColliderEnable(bool enable);

  // ---- the document ----
  // Rebuilds markers, layers and pieces from the document.
  void Reload(MapEditorStroageData& doc);
  // The map text of the scene, also left in `json` and `record_json`; empty when the writer
  // refuses it.
  std::string SerializeToJson();

  // ---- click effect ----
  rt::GameObject* GetClickEffect();
  void PlayClickEffect(const rt::Vector3& pos);
  // Appends a (deactivated) click effect to the store for reuse.
  void RecyleClickEffect(rt::GameObject* obj);

  // ---- grid tiling ----
  // A grid piece and the grid pieces around it pick their look again.
  void AddCheckDecrate(rt::GameObject* obj);
  // The grid pieces around an erased piece pick their look again (not the piece).
  void DeleteCheckDecrate(rt::GameObject* obj);
  void RefreshDecrate(rt::GameObject* obj);
  // The grid pieces the rays one unit above, to the lower z, below and to the higher z meet, in
  // that order (repeats and the piece itself included).
  std::vector<rt::GameObject*> GetAdjacentObjects(rt::GameObject* obj);
  // The look variant 2..17 from the identical neighbours; -1 without a "change" child.
  int GetDecrateType(rt::GameObject* obj);

 private:
  friend struct MapObjectRootReset;
  // The placement bounds of each editor template (by the template's instance id).
  static inline std::unordered_map<int, rt::Bounds> templateBounds_;
  void MakeMarkers();
  void Register(rt::GameObject* obj, bool add);
  static inline rt::Ref<MapObjectRoot> ins_;
};
