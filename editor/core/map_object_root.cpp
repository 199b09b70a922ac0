/*
 * Keeps the lists of what stands in the edited map, decides where pieces may go, and turns the
 * scene into map text and back. Start places the markers, then either rebuilds the map from the
 * pending document or serialises the fresh scene. Register sorts objects into lists by their
 * component, and the counts, checks and switches work on those lists. Placement and grid tiling
 * find neighbours by camera rays rather than by a stored grid, so they depend on the main camera
 * and on live colliders. The static texts hold the last successful serialisation.
 */
#include "editor/core/map_object_root.h"

#include <charconv>
#include <cmath>

#include "app/resources/effects_loader.h"
#include "app/resources/map_loader.h"
#include "characters/body/character_builder.h"
#include "editor/core/editor_layer_mgr.h"
#include "editor/core/map_editor_input_mgr.h"
#include "editor/core/map_editor_config.h"
#include "editor/core/map_editor_mgr.h"
#include "editor/core/map_editor_stroage_data.h"
#include "editor/core/map_object_base.h"
#include "editor/runtime/game_object_extensions.h"
#include "foundation/config/dev_config.h"
#include "foundation/util/extension.h"
#include "maps/level/editor_serialize.h"
#include "maps/level/editor_weapon_spawn_point_tag.h"
#include "runtime/engine/game_object.h"
#include "runtime/engine/layer_mask.h"
#include "runtime/engine/log.h"
#include "runtime/math/random.h"
#include "runtime/engine/statics.h"
#include "runtime/engine/transform.h"
#include "runtime/engine/type_registry.h"
#include "runtime/physics/collider.h"
#include "runtime/physics/physics.h"
#include "runtime/render/camera.h"
#include "runtime/render/particle_system.h"
#include "runtime/render/text_mesh.h"

struct MapObjectRootReset {
  static void Run() { MapObjectRoot::templateBounds_.clear(); }
};

// A document left pending here would make the next Start open it instead of a new map.
RT_STATIC_RESET(MapObjectRoot, {
  MapObjectRootReset::Run();
  MapObjectRoot::data.reset();
  MapObjectRoot::json.clear();
  MapObjectRoot::record_json.clear();
});

namespace {

// Removes the first entry for the item and stops, since erasing ends the iterator's validity. An
// item that is not listed changes nothing.
template <class T>
void Erase(std::vector<rt::Ref<T>>& list, T* item) {
  for (auto it = list.begin(); it != list.end(); ++it)
    if (it->get() == item) {
      list.erase(it);
      return;
    }
}

// Entries whose object is gone are passed over. The callback must not add to or remove from the
// list it is walking.
template <class T, class F>
void ForLive(const std::vector<rt::Ref<T>>& list, F&& f) {
  for (const auto& r : list)
    if (T* t = r.get()) f(t);
}

// n(v): the nearest integer, halves to even.
float Nearest(float v) { return std::nearbyint(v); }

// Puts the edges of a piece on whole units: an odd extent centres on a half, an even one on a
// whole number. At 2.3, size 3 gives Nearest(1.8) + 0.5 = 2.5, reaching from 1 to 4; size 2 gives
// 2, reaching from 1 to 3.
float SnapAxis(float v, float size) {
  const long extent = std::lrint(size);
  return extent % 2 != 0 ? Nearest(v - 0.5f) + 0.5f : Nearest(v);
}

// The ray runs from the main camera through the point as seen on screen, so it also meets objects
// nearer or farther than the point itself. Without a main camera there is no ray.
std::optional<rt::Ray> EditorRay(const rt::Vector3& world) {
  rt::Camera* cam = rt::Camera::main();
  if (!cam) return std::nullopt;
  return cam->ScreenPointToRay(cam->WorldToScreenPoint(world));
}

std::string TypeName(const MapObjectBase* base) {
  const rt::TypeInfo* t = rt::TypeRegistry::TypeOfObject(base);
  return t ? t->name() : std::string("?");
}

int EditorMask() { return rt::LayerMask::GetMask({"MapEditorObject"}); }

MapEditor::EditorSerialize* WriterAbove(const rt::Component* c) {
  return c->GetComponentInParent<MapEditor::EditorSerialize>(true);
}

}  // namespace

void MapObjectRoot::Awake() {
  ins_ = this;
  // EditorMask looks this layer up by name, so the settings are applied before the mask is built
  // when the layer is not known yet.
  if (rt::LayerMask::NameToLayer("MapEditorObject") < 0) CharacterBuilder::ApplyPhysicsSettings();
  MapEditorInputMgr* input = MapEditorInputMgr::ins();
  // A mask that is already set is left alone.
  if (input->mask == 0) input->mask = EditorMask();
}

// ---- registry ----

int MapObjectRoot::ObjectId(const rt::GameObject* obj) {
  // The whole name must be a number: "1001" gives 1001, while "1001 b" or an empty name gives 0,
  // as a null object does.
  if (!obj) return 0;
  const std::string& n = obj->name();
  int id = 0;
  auto [end, ec] = std::from_chars(n.data(), n.data() + n.size(), id);
  return ec == std::errc() && end == n.data() + n.size() ? id : 0;
}

bool MapObjectRoot::IsGridObject(const rt::GameObject* obj) { return IsGridObjectById(ObjectId(obj)); }

rt::GameObject* MapObjectRoot::CreateObjectById(int id, rt::Transform* parent) {
  MapLoader* loader = MapLoader::ins();
  rt::Prefab* prefab = loader ? loader->LoadEditorById(id) : nullptr;
  if (!prefab) return nullptr;
  rt::GameObject* obj = rt::Object::Instantiate(prefab, parent ? parent : transform(), true);
  if (!obj) return nullptr;
  rt::Debug::Log(" create new mapobject id=" + std::to_string(id));
  // The name carries the id from here on: ObjectId parses it, and the placement and tiling checks
  // compare it to recognise pieces of the same kind.
  obj->SetName(std::to_string(id));
  CheckAddObject(obj);
  return obj;
}

void MapObjectRoot::Register(rt::GameObject* obj, bool add) {
  MapObjectBase* base = obj ? obj->GetComponent<MapObjectBase>() : nullptr;
  if (!base) {
    rt::Debug::LogError("  create object error  CreateObject");
    return;
  }
  auto apply = [add](auto& list, auto* item) {
    if (add)
      list.emplace_back(item);
    else
      Erase(list, item);
  };
  // New entries go to the end, so the marker lists keep the order of creation that SerializeToJson
  // relies on when it pairs by index. A MapObjectMapParkour matches no branch and ends at the
  // error line.
  if (auto* o = dynamic_cast<MapObject*>(base))
    apply(_list_map_object, o);
  else if (auto* d = dynamic_cast<MapObjectDecorate*>(base))
    apply(_list_map_object_decroate, d);
  else if (auto* sp = dynamic_cast<MapObjectSpawnPoint*>(base))
    apply(_list_spawn_points, sp);
  else if (auto* w = dynamic_cast<MapObjectWeaponSpawnPoint*>(base))
    apply(_list_weapon_spawn_points, w);
  else
    rt::Debug::LogError("unknow type of " + TypeName(base));
}

void MapObjectRoot::DestroyObject(rt::GameObject* obj) {
  if (!obj) return;
  CheckDestroyObject(obj);
  rt::Object::Destroy(obj);
}

void MapObjectRoot::DestroyObjectImmediate(rt::GameObject* obj) {
  if (!obj) return;
  // This has to come before the destruction, as it is handed the living object.
  CheckDestroyObject(obj);
  rt::Object::DestroyImmediate(obj);
}

// Each test adds 0 or 1. An object counts by its own switch, and one that is switched off is left
// out.
int MapObjectRoot::GetNormalMapObjectCount() const {
  int n = 0;
  ForLive(_list_map_object,
          [&](MapObject* o) { n += o->gameObject()->activeSelf() && !IsGridObject(o->gameObject()); });
  return n;
}

int MapObjectRoot::GetGridMapObjectCount() const {
  int n = 0;
  ForLive(_list_map_object, [&](MapObject* o) { n += o->gameObject()->activeSelf() && IsGridObject(o->gameObject()); });
  return n;
}

// Only pieces and decorations are looked at, so hidden spawn markers still count in the total.
int MapObjectRoot::DisabledMapObjectCount() const {
  int n = 0;
  ForLive(_list_map_object_decroate, [&](MapObjectDecorate* d) { n += !d->gameObject()->activeSelf(); });
  ForLive(_list_map_object, [&](MapObject* o) { n += !o->gameObject()->activeSelf(); });
  return n;
}

// For example, 10 pieces of which 2 are off, 3 decorations, 4 player markers and 4 weapon markers
// give 21 - 2 = 19.
int MapObjectRoot::TotalMapObjectCount() const {
  return int(_list_map_object.size() + _list_map_object_decroate.size() + _list_spawn_points.size() +
             _list_weapon_spawn_points.size()) -
         DisabledMapObjectCount();
}

// ---- placement ----

rt::Vector3 MapObjectRoot::ResetPositon(const rt::Bounds& boudingBox, const rt::Vector3& pos) {
  const rt::Vector3 size = boudingBox.size();
  // Pieces are laid out in the y-z plane, so x passes through unchanged.
  return {pos.x, SnapAxis(pos.y, size.y), SnapAxis(pos.z, size.z)};
}

// Where a child named "main" exists it alone sets the size, so other parts of the template do not
// influence the snapping.
rt::Bounds MapObjectRoot::PlacementBounds(const rt::GameObject* obj) {
  rt::Transform* main = obj->transform()->Find("main");
  return GameObjectExtensions::CalculateBounds(main ? main->gameObject() : obj);
}

// Tests in two stages whether a piece may be created. The touched place must be clear of editor
// objects; then, with auto grid on, the place the piece would snap to must not already hold one
// with the same id. When the second stage cannot be carried out, the answer is yes.
bool MapObjectRoot::OnPreCreateObject(const rt::Vector3& worldPos, int objectId, float widthOffset,
                                      float heightOffset) {
  if (objectId <= 0) return false;
  const int mask = EditorMask();
  // The four points lie around the position and not on it: with y = 4 and a height offset of 0.5,
  // the first two are at y 4.5 and 3.5. One hit is enough to refuse.
  const rt::Vector3 probes[] = {worldPos + rt::Vector3(0, heightOffset, 0), worldPos - rt::Vector3(0, heightOffset, 0),
                                worldPos + rt::Vector3(0, 0, widthOffset), worldPos - rt::Vector3(0, 0, widthOffset)};
  for (const rt::Vector3& p : probes) {
    auto ray = EditorRay(p);
    rt::RaycastHit hit;
    if (ray && rt::Physics::Raycast(*ray, hit, kRayLength, mask)) return false;
  }
  // Without auto grid the position is not snapped here, so the first stage has already tested the
  // right place.
  if (!MapEditorMgr::ins()->EnableAutoGrid) return true;
  MapLoader* loader = MapLoader::ins();
  rt::Prefab* prefab = loader ? loader->LoadEditorById(objectId) : nullptr;
  if (!prefab) return true;
  // Measured once per template on a hidden copy (bounds need a live object): a copy made for
  // every touch would add and remove its colliders, which the physics layer then syncs.
  auto measured = templateBounds_.find(prefab->GetInstanceID());
  if (measured == templateBounds_.end()) {
    rt::GameObject* probe = rt::Object::Instantiate(prefab);
    if (!probe) return true;
    probe->SetActive(false);
    measured = templateBounds_.emplace(prefab->GetInstanceID(), PlacementBounds(probe)).first;
    rt::Object::DestroyImmediate(probe);
  }
  const rt::Bounds bounds = measured->second;
  // Only the size of the bounds is used, so a measurement taken at the template's own position
  // serves for any point.
  const rt::Vector3 snapped = ResetPositon(bounds, worldPos);
  auto ray = EditorRay(snapped);
  if (!ray) return true;
  const std::string name = std::to_string(objectId);
  // The whole ray is searched, because a piece of another kind may lie in front of the one with
  // the same id.
  for (const rt::RaycastHit& hit : rt::Physics::RaycastAll(*ray, kRayLength, mask)) {
    auto* base = hit.collider ? Extension::GetComponentFully<MapObjectBase>(hit.collider->gameObject()) : nullptr;
    if (base && base->gameObject()->name() == name) return false;
  }
  return true;
}

void MapObjectRoot::ResetPosition(rt::GameObject* obj) {
  // Grid pieces snap even with auto grid off: their tiling looks for neighbours exactly one unit
  // away.
  if (!obj || !(MapEditorMgr::ins()->EnableAutoGrid || IsGridObject(obj))) return;
  obj->transform()->SetPosition(ResetPositon(PlacementBounds(obj), obj->transform()->position()));
}

void MapObjectRoot::OnPostCreateObject(rt::GameObject* obj) {
  // Snapping comes first, since the neighbours are looked up from the final position.
  ResetPosition(obj);
  AddCheckDecrate(obj);
}

void MapObjectRoot::OnEndMoveObject(rt::GameObject* obj) {
  if (!obj) return;
  rt::Vector3 p = obj->transform()->position();
  // Rounds to steps of a half: 2.3 doubles to 4.6, becomes 5 and gives 2.5. A tie goes to the even
  // number, so 2.25 becomes 2.
  p.y = Nearest(p.y * 2) / 2;
  p.z = Nearest(p.z * 2) / 2;
  obj->transform()->SetPosition(p);
  // Only the surroundings of the new position are refreshed here.
  AddCheckDecrate(obj);
}

// ---- grid tiling ----

namespace {

// Above, the lower-z side, below, the higher-z side.
const rt::Vector3 kNeighbours[4] = {{0, 1, 0}, {0, 0, -1}, {0, -1, 0}, {0, 0, 1}};

// The objects of the map objects every editor ray through the probe point meets.
template <class F>
void ForProbe(const rt::Vector3& at, F&& f) {
  auto ray = EditorRay(at);
  if (!ray) return;
  // A piece with several colliders on the ray is handed over once for each of them, so callers
  // must cope with repeats.
  for (const rt::RaycastHit& hit : rt::Physics::RaycastAll(*ray, MapObjectRoot::kRayLength, EditorMask()))
    if (auto* base = hit.collider ? Extension::GetComponentFully<MapObjectBase>(hit.collider->gameObject()) : nullptr)
      f(base->gameObject());
}

// Variant by (above, lower z, below, higher z) as four bits, above the highest.
constexpr int kVariants[16] = {5, 8, 4, 7, 14, 16, 3, 6, 11, 10, 15, 9, 13, 12, 2, 17};

}  // namespace

// Takes grid pieces of any id, while GetDecrateType counts only those of the same id. A piece can
// appear more than once in the result.
std::vector<rt::GameObject*> MapObjectRoot::GetAdjacentObjects(rt::GameObject* obj) {
  std::vector<rt::GameObject*> out;
  if (!obj) return out;
  const rt::Vector3 p = obj->transform()->position();
  for (const rt::Vector3& d : kNeighbours)
    ForProbe(p + d, [&](rt::GameObject* g) {
      if (IsGridObject(g)) out.push_back(g);
    });
  return out;
}

int MapObjectRoot::GetDecrateType(rt::GameObject* obj) {
  if (!obj || !obj->transform()->Find("change")) return -1;
  const rt::Vector3 p = obj->transform()->position();
  int bits = 0;
  for (const rt::Vector3& d : kNeighbours) {
    bool present = false;
    // The flag is kept once set, so repeated hits on one neighbour still count as a single bit.
    ForProbe(p + d, [&](rt::GameObject* g) { present = present || g->name() == obj->name(); });
    // Each direction shifts the earlier ones up. Neighbours above and below only give binary 1010
    // = 10, variant 15; neighbours on both z sides only give 0101 = 5, variant 16.
    bits = bits * 2 + (present ? 1 : 0);
  }
  return kVariants[bits];
}

void MapObjectRoot::RefreshDecrate(rt::GameObject* obj) {
  rt::Transform* change = obj ? obj->transform()->Find("change") : nullptr;
  if (!change) return;
  const int variant = GetDecrateType(obj);
  if (variant < 0) return;
  auto set = [&](int n, bool on) {
    if (rt::Transform* t = change->Find(std::to_string(n))) t->gameObject()->SetActive(on);
  };
  // Variant 17, with all four neighbours present, lies outside this range: children 2 to 16 all go
  // off, and a child named 17 is not touched.
  for (int n = 2; n <= 16; ++n) set(n, n == variant);
  set(106, false);
  set(116, false);
  // A straight run shows its alternate look about one time in five.
  if ((variant == 6 || variant == 16) && rt::Random::Range(0, 100) <= 20) {
    // Checked first, so that a template without the alternate child keeps its plain look instead
    // of showing nothing.
    if (change->Find(std::to_string(variant + 100))) {
      set(variant + 100, true);
      set(variant, false);
    }
  }
}

// One step outwards is enough, because a piece's look depends only on its four direct neighbours.
void MapObjectRoot::AddCheckDecrate(rt::GameObject* obj) {
  if (!IsGridObject(obj)) return;
  RefreshDecrate(obj);
  for (rt::GameObject* g : GetAdjacentObjects(obj)) RefreshDecrate(g);
}

// The neighbours find each other by ray, so they show the gap only if the leaving piece can no
// longer be hit when this runs. Its position must still be readable.
void MapObjectRoot::DeleteCheckDecrate(rt::GameObject* obj) {
  if (!IsGridObject(obj)) return;
  for (rt::GameObject* g : GetAdjacentObjects(obj)) RefreshDecrate(g);
}

// ---- checks ----

bool MapObjectRoot::CheckAllConflict() {
  if (DevConfig::MapEditorDisableAllConflictCheck) return false;
  // Decorations step aside for the test, so a piece that touches one is not in conflict.
  SetDecorateColliderEnable(false);
  bool hit = false;
  for (const auto& r : _list_map_object)
    if (MapObject* o = r.get(); o && o->CheckConflict()) {
      hit = true;
      // Leaves the loop rather than the method, because the decorations still have to be made
      // solid below.
      break;
    }
  SetDecorateColliderEnable(true);
  return hit;
}

bool MapObjectRoot::CanGoStartPreview(std::string& error) {
  // The text is filled in before anything is tested, so it means something only when the answer is
  // false.
  error = "您当前物体有重叠,请检查关卡!";
  // Decorations and markers do not count here: a map with nothing else is refused.
  if (_list_map_object.empty()) {
    error = "场景物件不能为空";
    return false;
  }
  SetDecorateColliderEnable(false);
  auto first = [&](auto& list) -> MapObjectBase* {
    for (const auto& r : list)
      if (auto* o = r.get(); o && o->CheckConflict()) return o;
    return nullptr;
  };
  // Pieces come first, then weapon markers, then player markers, and the search ends at the first
  // conflict. So one object is highlighted at a time, and it stays so until SetBright(false)
  // reaches it.
  MapObjectBase* conflict = first(_list_map_object);
  if (!conflict) conflict = first(_list_weapon_spawn_points);
  if (!conflict) conflict = first(_list_spawn_points);
  if (conflict) conflict->SetBright(true);
  SetDecorateColliderEnable(true);
  return conflict == nullptr;
}

// ---- switches ----

void MapObjectRoot::SetSpawnPointVisible(bool visible) {
  ForLive(_list_spawn_points, [&](MapObjectSpawnPoint* s) { s->gameObject()->SetActive(visible); });
}

void MapObjectRoot::SetWeaponSpawnPointVisible(bool visible) {
  ForLive(_list_weapon_spawn_points, [&](MapObjectWeaponSpawnPoint* w) { w->gameObject()->SetActive(visible); });
}

// Overwrites each object's own switch without remembering it, so switching on also shows pieces
// hidden one by one and the markers Start had hidden.
void MapObjectRoot::SetAllGameObjectActive(bool active) {
  ForLive(_list_map_object_decroate, [&](MapObjectDecorate* d) { d->gameObject()->SetActive(active); });
  ForLive(_list_map_object, [&](MapObject* o) { o->gameObject()->SetActive(active); });
  SetSpawnPointVisible(active);
  SetWeaponSpawnPointVisible(active);
}

void MapObjectRoot::SetBrightAll(bool bright) {
  ForLive(_list_map_object_decroate, [&](MapObjectDecorate* d) { d->SetBright(bright); });
  ForLive(_list_map_object, [&](MapObject* o) { o->SetBright(bright); });
  ForLive(_list_spawn_points, [&](MapObjectSpawnPoint* s) { s->SetBright(bright); });
  ForLive(_list_weapon_spawn_points, [&](MapObjectWeaponSpawnPoint* w) { w->SetBright(bright); });
}

void MapObjectRoot::SetDecorateColliderEnable(bool enable) {
  ForLive(_list_map_object_decroate,
          [&](MapObjectDecorate* d) { enable ? d->EnabledCollider() : d->DisableColliders(); });
}

void MapObjectRoot::SetPreviewColliderEnable(bool enable) {
  if (MapObjectRoot* live = ins()) live->SetDecorateColliderEnable(enable);
  ForLive(_list_spawn_points, [&](MapObjectSpawnPoint* s) { enable ? s->EnabledCollider() : s->DisableColliders(); });
  ForLive(_list_weapon_spawn_points,
          [&](MapObjectWeaponSpawnPoint* w) { enable ? w->EnabledCollider() : w->DisableColliders(); });
}

// ---- start-up and the document ----

void MapObjectRoot::MakeMarkers() {
  MapLoader* loader = MapLoader::ins();
  rt::Prefab* spawn = loader ? loader->LoadMapObjectV1("Common/OneSpawnPoint") : nullptr;
  rt::Prefab* weapon = loader ? loader->LoadMapObjectV1("Common/OneWeaponSpawnPoint") : nullptr;
  auto place = [&](rt::Prefab* prefab, rt::Vector3 at, const std::string& label) -> rt::GameObject* {
    if (!prefab) return nullptr;
    rt::GameObject* m = rt::Object::Instantiate(prefab);
    m->transform()->SetPosition(at);
    // The marker is placed in the world first and attached with its world position kept, so the
    // root's own transform does not shift it.
    m->transform()->SetParent(transform(), true);
    CheckAddObject(m);
    rt::Vector3 s = m->transform()->localScale();
    m->transform()->SetLocalScale({50, s.y, s.z});
    if (auto* text = m->GetComponentInChildren<rt::TextMesh>(true)) text->SetText(label);
    return m;
  };
  // The z positions are -10, -4, 2 and 8, labelled 1P to 4P.
  for (int i = 0; i < 4; ++i) place(spawn, {0, 6, 6.0f * float(i) - 10}, std::to_string(i + 1) + "P");

  const int count = MapEditorConfig::CurrentMapGameMode == MapGameMode::Parkour ? 20 : 4;
  rt::Transform* top = transform()->root();
  auto* tags = top->gameObject()->GetComponentInChildren<MapEditor::EditorWeaponSpawnPointsRoot>(true);
  rt::Transform* tagRoot = tags ? tags->transform() : nullptr;
  for (int j = 0; j < count; ++j) {
    const rt::Vector3 at{0, 3, 6.0f * float(j) - 10};
    // SerializeToJson pairs tags and weapon markers by index, so missing tags are copied from the
    // first. The child count grows with each copy: with 4 tags and 20 markers, j from 4 to 19 adds
    // one each. Without a tag to copy from, none are added.
    if (tagRoot && j >= tagRoot->childCount() && tagRoot->childCount() > 0) {
      auto* copy = rt::Object::Instantiate(tagRoot->GetChild(0)->gameObject(), tagRoot, false);
      copy->transform()->SetPosition(at);
      copy->SetName("p" + std::to_string(j + 1));
    }
    place(weapon, at, "武器" + std::to_string(j + 1));
  }
}

void MapObjectRoot::Start() {
  // The markers must exist before Reload, which only moves those it finds and creates none.
  MakeMarkers();
  SetSpawnPointVisible(false);
  SetWeaponSpawnPointVisible(false);
  MapEditorMgr::ins()->Init();
  if (data) {
    // This second owner keeps the document alive through Reload even if the static pointer is
    // changed meanwhile.
    std::shared_ptr<MapEditorStroageData> doc = data;
    Reload(*doc);
    // Dropped after use, so that the next Start does not open the same map again.
    data.reset();
  } else {
    // A new map is written out at once, so the static texts describe it before the first edit.
    SerializeToJson();
    EditorLayerMgr::ins()->Init();
  }
}

void MapObjectRoot::Reload(MapEditorStroageData& doc) {
  // Reads the last serialised text again. If that is empty, the document stays as it was filled
  // before.
  doc.ReloadJson();
  // Inactive objects are included because Start has just hidden the markers.
  auto spawns = GetComponentsInChildren<MapObjectSpawnPoint>(true);
  const size_t nSpawn = doc._spawn_points ? doc._spawn_points->size() : 0;
  if (spawns.size() != nSpawn)
    rt::Debug::LogError("0check length is right  when reload MapEditor.Reload  " + std::to_string(spawns.size()) +
                        "      " + std::to_string(nSpawn));
  // A differing count is only logged. The shorter length rules: surplus markers keep their
  // starting place and surplus records are ignored.
  for (size_t i = 0; i < spawns.size() && i < nSpawn; ++i)
    spawns[i]->transform()->SetPosition((*doc._spawn_points)[i].position);

  auto weapons = GetComponentsInChildren<MapObjectWeaponSpawnPoint>(true);
  const size_t nWeapon = doc._weapon_spawn_points ? doc._weapon_spawn_points->size() : 0;
  if (weapons.size() != nWeapon)
    rt::Debug::LogError("1check length is right  when reload MapEditor.Reload  " + std::to_string(weapons.size()) +
                        "      " + std::to_string(nWeapon));
  for (size_t i = 0; i < weapons.size() && i < nWeapon; ++i) {
    weapons[i]->transform()->SetPosition((*doc._weapon_spawn_points)[i].position);
    // Replaces the five free slots from Awake, so the list takes whatever length the map holds.
    weapons[i]->_weapon_ids = (*doc._weapon_spawn_points)[i].ids;
  }

  EditorLayerMgr* layers = EditorLayerMgr::ins();
  // Layers are rebuilt before the pieces, since each piece is created under the layer its record
  // names.
  layers->Clear();
  if (doc._layer_objs)
    for (const auto& l : *doc._layer_objs) layers->CreateLayer(l);
  layers->RefreshData();

  auto build = [&](const std::vector<MapEditorStroageData::MapObjectData>* list) {
    if (!list) return;
    for (const auto& rec : *list) {
      int id = 0;
      auto [end, ec] = std::from_chars(rec.prefab.data(), rec.prefab.data() + rec.prefab.size(), id);
      // A component id that is not entirely a number skips this record only; the rest of the list
      // is still built.
      if (ec != std::errc() || end != rec.prefab.data() + rec.prefab.size()) continue;
      rt::GameObject* obj = CreateObjectById(id, layers->GetLayerByIndex(rec.layerIndex));
      if (!obj) continue;
      obj->transform()->SetPosition(rec.position);
      obj->transform()->SetLocalScale(rec.localScale);
      obj->transform()->SetEulerAngles(rec.rotation);
      // Run for each piece once it is in place, so a piece added later also corrects the look of
      // neighbours built before it.
      AddCheckDecrate(obj);
    }
  };
  build(doc._map_objs.get());
  build(doc._terrain_objs.get());
  MapEditorStroageData::current_map_name = doc.map_name;
  MapEditorStroageData::current_map_brief = doc.map_brief;
}

// Copies the markers' state onto the writer's tags and spawn points, has the writer produce the
// text, and keeps it. The result is empty without a writer or when the writer returns nothing.
std::string MapObjectRoot::SerializeToJson() {
  MapEditor::EditorSerialize* writer = WriterAbove(this);
  if (!writer) {
    rt::Debug::LogError("MapObjectRoot: no map writer above the root");
    return {};
  }
  auto tags = writer->GetComponentsInChildren<EditorWeaponSpawnPointTag>(true);
  if (tags.empty() || tags.size() != _list_weapon_spawn_points.size())
    rt::Debug::LogError("EditorWeaponSpawnPointTag length != _weapon_spawn_points     are you sure " +
                        std::to_string(tags.size()) + "  " + std::to_string(_list_weapon_spawn_points.size()));
  // Pairs by index up to the shorter length, so a mismatch costs the surplus entries and not the
  // whole save. A marker that is gone leaves its tag as it was.
  for (size_t i = 0; i < tags.size() && i < _list_weapon_spawn_points.size(); ++i) {
    MapObjectWeaponSpawnPoint* marker = _list_weapon_spawn_points[i].get();
    if (!marker) continue;
    // Must happen before ToJson, so that the tags carry the current choice and position when the
    // text is made.
    tags[i]->weapon_ids = marker->_weapon_ids;
    tags[i]->transform()->SetPosition(marker->transform()->position());
  }
  if (auto* spawnRoot = writer->GetComponentInChildren<MapEditor::EditorSpawnPointsRoot>(true)) {
    rt::Transform* points = spawnRoot->transform();
    for (size_t i = 0; i < _list_spawn_points.size() && int(i) < points->childCount(); ++i)
      if (MapObjectSpawnPoint* s = _list_spawn_points[i].get())
        points->GetChild(int(i))->SetPosition(s->transform()->position());
  }
  std::string text = writer->ToJson(this);
  // An empty result returns early and leaves both static texts at the last good serialisation.
  if (text.empty()) return text;
  json = text;
  record_json = text;
  return text;
}

// ---- click effect ----

rt::GameObject* MapObjectRoot::GetClickEffect() {
  // Takes returned effects oldest first and drops those destroyed in the meantime. Only when none
  // is left is a new one made, and that can be null without a loader or prefab.
  while (!_cachedEffects.empty()) {
    rt::Ref<rt::GameObject> e = _cachedEffects.front();
    _cachedEffects.erase(_cachedEffects.begin());
    if (e) return e.get();
  }
  EffectsLoader* loader = EffectsLoader::ins();
  rt::Prefab* prefab = loader ? loader->LoadBattle("Effect_add_remove_obj") : nullptr;
  return prefab ? rt::Object::Instantiate(prefab, transform()->parent(), true) : nullptr;
}

void MapObjectRoot::PlayClickEffect(const rt::Vector3& pos) {
  rt::GameObject* e = GetClickEffect();
  if (!e) return;
  if (auto* ps = e->GetComponentInChildren<rt::ParticleSystem>(true)) {
    // Stopped first, so that a reused effect starts again from the beginning.
    ps->Stop();
    ps->Play();
  }
  e->transform()->SetPosition({pos.x - 100, pos.y, pos.z});
  e->SetActive(true);
}

// Gives an effect back for reuse without hiding it. It should be handed over once per use, because
// a second call would list it twice.
void MapObjectRoot::RecyleClickEffect(rt::GameObject* obj) {
  if (obj) _cachedEffects.emplace_back(obj);
}

// The strings are the names under which the methods are looked up, so a changed spelling here
// breaks callers that use the name.
RT_TYPE(MapObjectRoot, rt::ScriptBehaviour) {
  t.Method("RecyleClickEffect", &MapObjectRoot::RecyleClickEffect);
  t.Method("SerializeToJson", &MapObjectRoot::SerializeToJson);
  t.Method("GetNormalMapObjectCount", &MapObjectRoot::GetNormalMapObjectCount);
  t.Method("GetGridMapObjectCount", &MapObjectRoot::GetGridMapObjectCount);
  t.Method("SetSpawnPointVisible", &MapObjectRoot::SetSpawnPointVisible);
  t.Method("SetWeaponSpawnPointVisible", &MapObjectRoot::SetWeaponSpawnPointVisible);
  t.Method("SetAllGameObjectActive", &MapObjectRoot::SetAllGameObjectActive);
}
