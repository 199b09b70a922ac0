/*
 * Turns the scene below an EditorSerialize into the text of a map document, and fills a scene from
 * a parsed one. For writing, ToJson passes one Serializable::Map to each active save root, adds
 * the editor's static settings, and returns the text only after reading it back. For rebuilding,
 * each root takes its own part from a const map. The objects root must create its layers before
 * its pieces, because Build looks up a piece's parent by layer index.
 */
#include "maps/level/editor_serialize.h"

#include <charconv>

#include "app/resources/map_loader.h"
#include "editor/core/map_editor_config.h"
#include "editor/core/map_editor_mgr.h"
#include "editor/core/map_editor_stroage_data.h"
#include "editor/core/runtime_layer_mgr.h"
#include "foundation/config/static_data.h"
#include "maps/level/editor_weapon_spawn_point_tag.h"
#include "maps/level/terrain_merge_mgr.h"
#include "maps/serializable/serializable.h"
#include "runtime/engine/game_object.h"
#include "runtime/engine/log.h"
#include "runtime/engine/transform.h"
#include "runtime/engine/type_registry.h"
#include "runtime/physics/collider.h"
#include "runtime/render/renderer.h"
#include "runtime/web/web_request.h"

RT_TYPE(DontSerializeThisToJson, rt::ScriptBehaviour) {}
RT_TYPE(SerializeRoot, rt::ScriptBehaviour) {}
RT_TYPE(MapEditor::EditorSerializeBase, rt::ScriptBehaviour) {}
RT_TYPE(MapEditor::EditorSerializeObjectsRoot, MapEditor::EditorSerializeBase) {}
RT_TYPE(MapEditor::EditorSpawnPointsRoot, MapEditor::EditorSerializeBase) {}
RT_TYPE(MapEditor::EditorWeaponSpawnPointsRoot, MapEditor::EditorSerializeBase) {}
RT_TYPE(MapEditor::EditorSerialize, rt::ScriptBehaviour) { t.Field("url", &MapEditor::EditorSerialize::url); }

namespace MapEditor {
namespace {

// Decides how Build treats a piece: Object gets the corrections for old documents, Terrain loses
// its colliders, and Collider loses its mesh renderers and gets no decorate variant.
enum class PieceKind { Object, Terrain, Collider };

// Themes whose missing templates are expected (their pieces are left out without a line).
bool QuietTheme(int theme) { return (theme >= 1 && theme <= 3) || theme == 8 || theme == 11; }

// Reads `prefab` in one of two ways: in an old document it is a name looked up within the theme,
// in a new one a decimal id for which the theme plays no part.
rt::Prefab* TemplateOf(const Serializable::MapObject& rec, bool newDocument, int theme) {
  MapLoader* loader = MapLoader::ins();
  if (!loader) return nullptr;
  if (!newDocument) return loader->LoadMapObjectV1(theme, rec.prefab);
  int id = 0;
  const char* end = rec.prefab.data() + rec.prefab.size();
  auto [p, ec] = std::from_chars(rec.prefab.data(), end, id);
  // The whole text has to be a number: "12" gives 12, but "12a" stops before the end and "" fails
  // to parse, so both give null.
  if (ec != std::errc() || p != end) return nullptr;  // writers never produce a non-number here
  return loader->LoadMapObjectById(id);
}

// The record is taken by value because its rotation and scale may be corrected before they are
// applied; the caller's map stays as it was read.
void Build(rt::Transform* root, Serializable::MapObject rec, PieceKind kind, bool newDocument, int theme) {
  if (kind == PieceKind::Object && !newDocument) {
    rec.transform.rotation = MapEditorMgr::CorrentRotation(rec.prefab, theme, rec.transform.rotation);
    rec.transform.scale = MapEditorMgr::CorrentScale(rec.prefab, theme, rec.transform.scale);
  }
  rt::Prefab* tpl = TemplateOf(rec, newDocument, theme);
  if (!tpl) {
    if (!QuietTheme(theme)) rt::Debug::LogError("Can not find map object=" + std::to_string(theme) + "  " + rec.prefab);
    return;
  }
  rt::Transform* parent = root;
  // A layer index outside the range, or one for which the manager has no layer, leaves the piece
  // directly under the objects root instead of dropping it.
  if (rec.layerIndex >= 1 && rec.layerIndex <= RuntimeLayerMgr::kLayerCount)
    if (rt::Transform* layer = RuntimeLayerMgr::ins()->GetLayerByIndex(rec.layerIndex)) parent = layer;
  rt::GameObject* go = rt::Object::Instantiate(tpl, parent, false);
  if (!go) return;
  rec.Emplace(rt::Variant::FromObject(go));
  // An index of 3 switches on the child "change/3"; a template without that child is left as it
  // is.
  if (kind != PieceKind::Collider && rec.decorateIndex >= 1)
    if (rt::Transform* variant = go->transform()->Find("change/" + std::to_string(rec.decorateIndex)))
      variant->gameObject()->SetActive(true);
  // The `true` takes in inactive children as well, so a part that is switched on later does not
  // become solid.
  if (kind == PieceKind::Terrain)
    for (rt::Collider* c : go->GetComponentsInChildren<rt::Collider>(true)) c->SetEnabled(false);
  if (kind == PieceKind::Collider)
    for (rt::MeshRenderer* r : go->GetComponentsInChildren<rt::MeshRenderer>(true)) r->SetEnabled(false);
}

// Looks for the marker on the child itself, not on its parents or children.
bool Written(const rt::Transform* child) { return !child->gameObject()->GetComponent<DontSerializeThisToJson>(); }

// Asks for the piece's own switch and not the state inherited from its parents, which is what
// keeps the pieces of a hidden layer in the document.
void AddPiece(Serializable::Map& map, rt::Transform* piece) {
  // A piece switched off itself (a deleted piece kept for undo) is not part of the map.
  if (!Written(piece) || !piece->gameObject()->activeSelf()) return;
  map.objects.push_back(
      *Serializable::SerializeBase::Create<Serializable::MapObject>(rt::Variant::FromObject(piece->gameObject())));
}

// The text with every occurrence of `what` taken out.
std::string EraseAll(std::string_view text, std::string_view what) {
  // `in` is the start of the text not yet copied. Taking ",b" out of "a,b,c" copies "a", moves
  // `in` to 3, then copies ",c". `what` must not be empty, or `in` would never advance.
  std::string out;
  out.reserve(text.size());
  size_t in = 0;
  for (size_t at; (at = text.find(what, in)) != std::string_view::npos; in = at + what.size())
    out.append(text.substr(in, at - in));
  out.append(text.substr(in));
  return out;
}

}  // namespace

bool EditorSerializeObjectsRoot::SerializeObject(Serializable::Map& map) {
  rt::Transform* root = transform();
  const int n = root->childCount();
  if (n == 0) return false;
  // The last child's name settles the layout for all of them: with "layer3" last, every child is
  // handled as a layer and its children as pieces.
  if (root->GetChild(n - 1)->gameObject()->name().find("layer") != std::string::npos) {
    for (int i = 0; i < n; ++i) {
      rt::Transform* layer = root->GetChild(i);
      // Skipping a marked layer skips its pieces too.
      if (!Written(layer)) continue;
      // A hidden layer still holds the player's pieces: it is written like a shown one.
      map.layers.push_back(
          *Serializable::SerializeBase::Create<Serializable::MapLayer>(rt::Variant::FromObject(layer->gameObject())));
      // Layers and pieces go into two separate lists; on rebuilding, it is the `layerIndex` in a
      // piece's record that brings it back under its layer.
      for (int k = 0; k < layer->childCount(); ++k) AddPiece(map, layer->GetChild(k));
    }
  } else {
    for (int i = 0; i < n; ++i) AddPiece(map, root->GetChild(i));
  }
  // The merge works on the map passed to it, so it has to follow the loops that fill the piece
  // list.
  if (TerrainMergeMgr::HasInstance() && TerrainMergeMgr::ins()->needMerge) TerrainMergeMgr::ins()->MergeAndUpdate(map);
  return true;
}

bool EditorSpawnPointsRoot::SerializeObject(Serializable::Map& map) {
  rt::Transform* root = transform();
  if (root->childCount() != Serializable::SpawnPoints::SPAWN_POINT_COUNT) return false;
  rt::VariantList positions;
  // Child order becomes point order, and DeSerializeObject pairs them the same way, so reordering
  // the markers reassigns the start positions.
  for (int i = 0; i < root->childCount(); ++i) positions.emplace_back(root->GetChild(i)->position());
  map.spawn =
      *Serializable::SerializeBase::Create<Serializable::SpawnPoints>(rt::Variant::FromList(std::move(positions)));
  return true;
}

bool EditorWeaponSpawnPointsRoot::SerializeObject(Serializable::Map& map) {
  if (transform()->childCount() == 0) return false;
  rt::VariantList markers;
  // The search also covers the root's own object; the comparison keeps a tag there out of the
  // list. With children but no active tag, the list stays empty and the answer is still true.
  for (EditorWeaponSpawnPointTag* tag : gameObject()->GetComponentsInChildren<EditorWeaponSpawnPointTag>(false))
    if (tag->gameObject() != gameObject()) markers.push_back(rt::Variant::FromObject(tag));
  map.weapon_spawn_points =
      *Serializable::SerializeBase::Create<Serializable::WeaponSpawnPoints>(rt::Variant::FromList(std::move(markers)));
  return true;
}

std::string EditorSerialize::ToJson(MapObjectRoot* root) {
  (void)root;
  Serializable::Map map;
  map.theme = MapEditorConfig::CurrentSelectTheme;
  map.uuid = 0;
  map.creator = uint64_t(StaticData::luuid);
  // The `false` leaves out roots on inactive objects, and isActiveAndEnabled those whose component
  // is disabled. The answers are ignored: a root that has nothing to write does not stop the
  // others.
  for (EditorSerializeBase* part : gameObject()->GetComponentsInChildren<EditorSerializeBase>(false))
    if (part->isActiveAndEnabled()) part->SerializeObject(map);
  map.name = MapEditorStroageData::current_map_name;
  map.brief = MapEditorStroageData::current_map_brief;
  map.MapInfoMode = int32_t(MapEditorConfig::CurrentMapGameMode);
  // The two modes store the same four edges in different records; any other mode writes neither.
  if (MapEditorConfig::CurrentMapGameMode == MapGameMode::Share) {
    map.map_expansion = std::make_shared<Serializable::MapExpansion>();
    map.map_expansion->SetEdgeBox(MapEditorStroageData::edgebox_left, MapEditorStroageData::edgebox_right,
                                  MapEditorStroageData::edgebox_up, MapEditorStroageData::edgebox_down);
    map.map_expansion->bigMap = 1;
  } else if (MapEditorConfig::CurrentMapGameMode == MapGameMode::Parkour) {
    map.map_parkour = std::make_shared<Serializable::MapParkour>();
    map.map_parkour->edgebox_left = MapEditorStroageData::edgebox_left;
    map.map_parkour->edgebox_right = MapEditorStroageData::edgebox_right;
    map.map_parkour->edgebox_down = MapEditorStroageData::edgebox_down;
    map.map_parkour->edgebox_up = MapEditorStroageData::edgebox_up;
  }
  map.version = "1.1";
  // The patterns match the writer's exact key order and spacing, so a change to its format would
  // leave these defaults in the text. Each pattern starts with its comma, so cutting it leaves
  // valid JSON as long as another key comes before. A scale of 1, 1, 2 does not match and stays.
  std::string text =
      EraseAll(EraseAll(map.ToJson(), R"(,"scale":{"x":1,"y":1,"z":1})"), R"(,"rotation":{"x":0,"y":0,"z":0})");
  // Other players' clients read this text strictly; one the reader refuses would lose the map.
  if (!Serializable::Map::FromJson(text)) {
    rt::Debug::LogError("Map not written: the document would not read back");
    return {};
  }
  return text;
}

// The form is a by-value parameter, so the coroutine holds its own copy while suspended. After the
// wait only the local request is used, not this component.
rt::Routine EditorSerialize::upload(std::vector<std::pair<std::string, std::string>> form) {
  auto request = rt::WebRequest::Post(url, form);
  co_await request->SendWebRequest();
  rt::Debug::LogError(request->text());
}

bool EditorSerializeObjectsRoot::DeSerializeObject(const Serializable::Map& map) {
  RuntimeLayerMgr* layers = RuntimeLayerMgr::ins();
  // Clearing comes first, then the manager is pointed at this root, and only then are layers
  // created.
  layers->Clear();
  layers->transform = transform();
  for (const auto& l : map.layers) layers->CreateLayer(l.layerIndex, l.moveFactorX, l.moveFactorY);
  layers->RefreshData();
  // One decision for all three lists: it tells Build whether `prefab` holds an id or a name.
  const bool newDocument = MapEditorMgr::IsNewMapVersion(map.version);
  for (const auto& rec : map.objects) Build(transform(), rec, PieceKind::Object, newDocument, map.theme);
  for (const auto& rec : map.terrain) Build(transform(), rec, PieceKind::Terrain, newDocument, map.theme);
  for (const auto& rec : map.colliders) Build(transform(), rec, PieceKind::Collider, newDocument, map.theme);
  return true;
}

bool EditorSpawnPointsRoot::DeSerializeObject(const Serializable::Map& map) {
  rt::Transform* root = transform();
  const int n = root->childCount();
  if (int(map.spawn.points.size()) != n || n != Serializable::SpawnPoints::SPAWN_POINT_COUNT) return false;
  rt::VariantList markers;
  for (int i = 0; i < n; ++i) markers.push_back(rt::Variant::FromObject(root->GetChild(i)));
  // Emplace runs on a copy, so the const map is not touched.
  Serializable::SpawnPoints points = map.spawn;
  points.Emplace(rt::Variant::FromList(std::move(markers)));
  return true;
}

bool EditorWeaponSpawnPointsRoot::DeSerializeObject(const Serializable::Map& map) {
  rt::Transform* root = transform();
  const auto& weapons = map.weapon_spawn_points;
  // Each copy raises childCount, which ends the loop: one child and three points make two copies.
  // The first child is the pattern, so without one nothing can be made.
  while (root->childCount() > 0 && size_t(root->childCount()) < weapons.points.size())
    rt::Object::Instantiate(root->GetChild(0)->gameObject(), root, false);
  if (weapons.points.empty()) return false;
  rt::VariantList markers;
  // Bounded by both counts; children beyond the number of points are left as they are.
  for (size_t i = 0; i < weapons.points.size() && int(i) < root->childCount(); ++i) {
    rt::GameObject* child = root->GetChild(int(i))->gameObject();
    auto* tag = child->GetComponent<EditorWeaponSpawnPointTag>();
    if (!tag) tag = child->AddComponent<EditorWeaponSpawnPointTag>();
    markers.push_back(rt::Variant::FromObject(tag));
  }
  Serializable::WeaponSpawnPoints points = weapons;
  points.Emplace(rt::Variant::FromList(std::move(markers)));
  return true;
}

}  // namespace MapEditor
