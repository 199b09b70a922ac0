/*
 * Converts between scene objects, map records and JSON text, and stores that text in files. Fill
 * reads a scene value into a record and Emplace writes a record back; when the variant holds the
 * wrong kind, both log a warning and change nothing. The text functions work from the type
 * information registered at the top, and Map::FromJson also checks piece names before handing out
 * a map. SaveToFile and LoadFromFile resolve a name under the map store root, whereas
 * SaveToLocalTmpFile takes a path that must lie inside the persistent data folder.
 */
#include "maps/serializable/serializable.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "editor/core/editor_layer_mgr.h"
#include "editor/core/map_editor_mgr.h"
#include "foundation/config/dev_config.h"
#include "foundation/storage/local_storage.h"
#include "foundation/storage/storage_path.h"
#include "foundation/util/extension.h"
#include "maps/level/editor_weapon_spawn_point_tag.h"
#include "runtime/engine/application.h"
#include "runtime/engine/file_io.h"
#include "runtime/engine/game_object.h"
#include "runtime/engine/log.h"
#include "runtime/engine/record_json.h"
#include "runtime/engine/record_reader.h"
#include "runtime/engine/transform.h"

RT_TYPE(Serializable::Vector3) {
  t.Field("x", &Serializable::Vector3::x);
  t.Field("y", &Serializable::Vector3::y);
  t.Field("z", &Serializable::Vector3::z);
}
RT_TYPE(MapBlock) {
  t.Field("Position", &MapBlock::Position);
  t.Field("TypeId", &MapBlock::TypeId);
  t.Field("PrefabId", &MapBlock::PrefabId);
}
RT_TYPE(Serializable::SerializeBase) {
  t.Constant("EnableLog", Serializable::SerializeBase::EnableLog);
  t.Method("IsValid", &Serializable::SerializeBase::IsValid);
}
RT_TYPE(Serializable::MapLayer, Serializable::SerializeBase) {
  t.Field("layerIndex", &Serializable::MapLayer::layerIndex);
  t.Field("moveFactorX", &Serializable::MapLayer::moveFactorX);
  t.Field("moveFactorY", &Serializable::MapLayer::moveFactorY);
}
RT_TYPE(Serializable::Transform, Serializable::SerializeBase) {
  t.Field("position", &Serializable::Transform::position);
  t.Field("rotation", &Serializable::Transform::rotation);
  t.Field("scale", &Serializable::Transform::scale);
}
RT_TYPE(Serializable::MapObject, Serializable::SerializeBase) {
  t.Field("prefab", &Serializable::MapObject::prefab);
  t.Field("transform", &Serializable::MapObject::transform);
  t.Field("layerIndex", &Serializable::MapObject::layerIndex);
  t.Field("decorateIndex", &Serializable::MapObject::decorateIndex);
}
RT_TYPE(Serializable::SpawnPoints, Serializable::SerializeBase) {
  t.Constant("SPAWN_POINT_COUNT", Serializable::SpawnPoints::SPAWN_POINT_COUNT);
  t.Field("points", &Serializable::SpawnPoints::points);
}
RT_TYPE(Serializable::RevivePoints, Serializable::SerializeBase) {
  t.Field("points", &Serializable::RevivePoints::points);
}
RT_TYPE(Serializable::WeaponSpawnPoints::Array) { t.Field("ids", &Serializable::WeaponSpawnPoints::Array::ids); }
RT_TYPE(Serializable::WeaponSpawnPoints, Serializable::SerializeBase) {
  t.Field("points", &Serializable::WeaponSpawnPoints::points);
  t.Field("ids", &Serializable::WeaponSpawnPoints::ids);
}
RT_TYPE(Serializable::MapParkour, Serializable::SerializeBase) {
  t.Field("edgebox_left", &Serializable::MapParkour::edgebox_left);
  t.Field("edgebox_right", &Serializable::MapParkour::edgebox_right);
  t.Field("edgebox_down", &Serializable::MapParkour::edgebox_down);
  t.Field("edgebox_up", &Serializable::MapParkour::edgebox_up);
}
RT_TYPE(Serializable::MapExpansion, Serializable::SerializeBase) {
  t.Field("edgebox_left", &Serializable::MapExpansion::edgebox_left);
  t.Field("edgebox_right", &Serializable::MapExpansion::edgebox_right);
  t.Field("edgebox_up", &Serializable::MapExpansion::edgebox_up);
  t.Field("edgebox_down", &Serializable::MapExpansion::edgebox_down);
  t.Field("bigMap", &Serializable::MapExpansion::bigMap);
  t.Method("SetEdgeBox", &Serializable::MapExpansion::SetEdgeBox);
}
RT_TYPE(Serializable::Map, Serializable::SerializeBase) {
  using M = Serializable::Map;
  // IsMapJson searches the text for this name, so the registered name and the search string there
  // must change together.
  t.Field("TAG_FOR_MAP_JSON", &M::TAG_FOR_MAP_JSON);
  t.Field("version", &M::version);
  t.Field("uuid", &M::uuid);
  t.Field("creator", &M::creator);
  t.Field("theme", &M::theme);
  t.Field("background", &M::background);
  t.Field("layers", &M::layers);
  t.Field("blocks", &M::blocks);
  t.Field("objects", &M::objects);
  t.Field("terrain", &M::terrain);
  t.Field("colliders", &M::colliders);
  t.Field("spawn", &M::spawn);
  t.Field("weapon_spawn_points", &M::weapon_spawn_points);
  t.Field("name", &M::name);
  t.Field("brief", &M::brief);
  t.Field("MapInfoMode", &M::MapInfoMode);
  t.Field("map_parkour", &M::map_parkour);
  t.Field("map_expansion", &M::map_expansion);
  t.Method("ToJson", &M::ToJson);
}

namespace Serializable {
namespace {

// Gives the registered type name where the variant has a type, otherwise the name of its kind;
// used for the warning text.
std::string KindName(const rt::Variant& v) {
  if (const rt::TypeInfo* t = v.type()) return t->name();
  return rt::VariantKindName(v.kind());
}

// A null object and an object of another class both come out as null, so callers need one test for
// either.
template <class T>
T* ObjectOf(const rt::Variant& v) {
  return dynamic_cast<T*>(v.AsObject());
}

// The engine transform of a transform or scene object variant.
rt::Transform* TransformOf(const rt::Variant& v) {
  if (auto* t = ObjectOf<rt::Transform>(v)) return t;
  if (auto* go = ObjectOf<rt::GameObject>(v)) return go->transform();
  return nullptr;
}

// The engine objects of a list variant, each as T (null entries where the kind differs).
template <class T>
bool ObjectList(const rt::Variant& v, std::vector<T*>& out) {
  // Fails only when the variant is no list. An element of the wrong kind keeps its slot as null,
  // so the positions still line up with the record's points.
  const rt::VariantList* items = v.AsSequence();
  if (!items) return false;
  for (const rt::Variant& x : *items) {
    T* o = ObjectOf<T>(x);
    if (!o && x.kind() == rt::VariantKind::Object) {
      // Lets a list meant for transforms also contain game objects, whose transforms are used.
      if constexpr (std::is_same_v<T, rt::Transform>) o = TransformOf(x);
    }
    out.push_back(o);
  }
  return true;
}

bool VectorList(const rt::Variant& v, std::vector<Vector3>& out) {
  const rt::VariantList* items = v.AsSequence();
  if (!items) return false;
  for (const rt::Variant& x : *items) {
    // One wrong element fails the whole list, and the vectors read before it stay in out. Callers
    // should therefore not pass a list they want to keep.
    if (x.kind() != rt::VariantKind::Vector3) return false;
    out.emplace_back(x.AsVector3());
  }
  return true;
}

// Points filled from a list of engine vectors and placed onto a list of transforms.
void FillPoints(std::vector<Vector3>& points, const rt::Variant& source, const char* record,
                void (*warn)(const rt::Variant&, const char*)) {
  // Reads into a local list first, so a refused source leaves the existing points as they were.
  std::vector<Vector3> read;
  if (!VectorList(source, read)) return warn(source, record);
  points = std::move(read);
}

void EmplacePoints(const std::vector<Vector3>& points, const rt::Variant& target, const char* record,
                   void (*warn)(const rt::Variant&, const char*)) {
  // Pairs by index and stops at the shorter list: with three transforms and two points the third
  // transform stays where it is. A null slot uses up its point.
  std::vector<rt::Transform*> list;
  if (!ObjectList(target, list)) return warn(target, record);
  for (size_t i = 0; i < list.size() && i < points.size(); ++i)
    if (list[i]) list[i]->SetPosition(points[i]);
}

// Every piece name of a document must stay inside its template folder.
bool CheckPieces(const std::vector<MapObject>& list, const char* key, std::string& error) {
  // Stops at the first refused name and reports its place, for example "objects[3].prefab" for the
  // fourth object.
  for (size_t i = 0; i < list.size(); ++i) {
    if (!IsSafePieceName(list[i].prefab)) {
      error = fmt::format("{}[{}].prefab: refused name '{}'", key, i, list[i].prefab);
      return false;
    }
  }
  return true;
}

}  // namespace

// Only logs. The callers return its void result, which ends their work before anything is written.
void SerializeBase::WrongKind(const rt::Variant& arg, const char* record) {
  rt::Debug::LogWarning("type error cast " + KindName(arg) + "  to " + record);
}

// ---- Fill and Emplace ----

void MapLayer::Fill(const rt::Variant& source) {
  auto* go = ObjectOf<rt::GameObject>(source);
  if (!go) return WrongKind(source, "MapLayer");
  const std::string& n = go->name();
  // The first five characters are skipped without being compared: "layer12" gives 12. A name of
  // five characters or fewer, or one with no digits after them, gives 0.
  layerIndex = n.size() > 5 ? std::atoi(n.c_str() + 5) : 0;
  // A layer unknown to the editor keeps the move factors the record already had.
  if (const auto* record = EditorLayerMgr::ins()->GetLayerDataByIndex(layerIndex)) {
    moveFactorX = record->moveFactorX;
    moveFactorY = record->moveFactorY;
  }
}

void MapLayer::Emplace(const rt::Variant& target) {
  auto* go = ObjectOf<rt::GameObject>(target);
  if (!go) return WrongKind(target, "MapLayer");
  // Writes the form that the Fill methods parse, so the index survives a round trip through the
  // name.
  go->SetName("layer" + std::to_string(layerIndex));
}

void Transform::Fill(const rt::Variant& source) {
  // Accepts a transform only, while Emplace also takes a game object.
  rt::Transform* t = ObjectOf<rt::Transform>(source);
  if (!t) return WrongKind(source, "Transform");
  position = t->position();
  // + 0 turns a -0 angle into 0: an unrotated piece must write the zero rotation the editor drops.
  const rt::Vector3 euler = t->eulerAngles();
  rotation = {euler.x + 0.0f, euler.y + 0.0f, euler.z + 0.0f};
  scale = t->localScale();
}

void Transform::Emplace(const rt::Variant& target) {
  rt::Transform* t = TransformOf(target);
  if (!t) return WrongKind(target, "Transform");
  // Position and rotation are world values and the scale is local, the same mix that Fill reads.
  // Changing one side alone would shift or resize pieces that have a parent.
  t->SetPosition(position);
  t->SetEulerAngles(rotation);
  t->SetLocalScale(scale);
}

void MapObject::Fill(const rt::Variant& source) {
  auto* go = ObjectOf<rt::GameObject>(source);
  if (!go) return WrongKind(source, "MapObject");
  transform = *Create<Transform>(rt::Variant::FromObject(go->transform()));
  prefab = go->name();
  layerIndex = 0;
  // The layer is known only from the direct parent's name, parsed as in MapLayer::Fill. A piece
  // without a parent belongs to layer 0.
  if (rt::Transform* parent = go->transform()->parent()) {
    const std::string& n = parent->gameObject()->name();
    layerIndex = n.size() > 5 ? std::atoi(n.c_str() + 5) : 0;
  }
  decorateIndex = MapEditorMgr::GetDecorateIndex(go);
}

void MapObject::Emplace(const rt::Variant& target) {
  auto* go = ObjectOf<rt::GameObject>(target);
  if (!go) return WrongKind(target, "MapObject");
  // Applies the placement and the name only; layerIndex and decorateIndex are not carried to the
  // scene object here.
  transform.Emplace(rt::Variant::FromObject(go->transform()));
  go->SetName(prefab);
}

// Copies field by field, so a field added to MapObject or Transform must be added here too.
void MapObject::Clone(const MapObject& left) {
  prefab = left.prefab;
  transform.position = left.transform.position;
  transform.rotation = left.transform.rotation;
  transform.scale = left.transform.scale;
  layerIndex = left.layerIndex;
  decorateIndex = left.decorateIndex;
}

void SpawnPoints::Fill(const rt::Variant& source) { FillPoints(points, source, "SpawnPoints", &WrongKind); }
void SpawnPoints::Emplace(const rt::Variant& target) { EmplacePoints(points, target, "SpawnPoints", &WrongKind); }
void RevivePoints::Fill(const rt::Variant& source) { FillPoints(points, source, "RevivePoints", &WrongKind); }
void RevivePoints::Emplace(const rt::Variant& target) { EmplacePoints(points, target, "RevivePoints", &WrongKind); }

void WeaponSpawnPoints::Fill(const rt::Variant& source) {
  std::vector<EditorWeaponSpawnPointTag*> markers;
  if (!ObjectList(source, markers)) return WrongKind(source, "WeaponSpawnPoints");
  // Cleared only after the kind check, so a wrong source keeps the old data. A null marker is
  // skipped for both lists, which keeps points[i] and ids[i] describing the same marker.
  points.clear();
  ids.clear();
  for (EditorWeaponSpawnPointTag* m : markers) {
    if (!m) continue;
    points.emplace_back(m->transform()->position());
    ids.push_back(Array{m->weapon_ids});
  }
}

void WeaponSpawnPoints::Emplace(const rt::Variant& target) {
  std::vector<EditorWeaponSpawnPointTag*> markers;
  if (!ObjectList(target, markers)) return WrongKind(target, "WeaponSpawnPoints");
  // Each list has its own bound: a record with four points but two id lists moves four markers and
  // changes the weapons of the first two.
  for (size_t i = 0; i < markers.size(); ++i) {
    if (!markers[i]) continue;
    if (i < points.size()) markers[i]->transform()->SetPosition(points[i]);
    if (i < ids.size()) markers[i]->weapon_ids = ids[i].ids;
  }
}

// ---- text ----

std::string Map::ToJson() const { return detail::WriteDocument(rt::TypeOf<Map>(), this); }

std::shared_ptr<Map> Map::FromJson(std::string_view json) {
  auto map = std::make_shared<Map>();
  std::string error;
  // The names are checked only after the text has been read, and the first failure supplies the
  // error. A refused map is dropped whole, so callers get either a checked map or null.
  if (!rt::ReadRecordInPlace(json, *map, error) || !CheckPieces(map->objects, "objects", error) ||
      !CheckPieces(map->terrain, "terrain", error) || !CheckPieces(map->colliders, "colliders", error)) {
    rt::Debug::LogError("Map document refused: " + error);
    return nullptr;
  }
  return map;
}

// A quick text search, not a parse: the name counts wherever it first appears, except at the very
// start. In a JSON object it follows at least a brace and a quote, as in {"TAG_FOR_MAP_JSON",
// where it is found at 2.
bool Map::IsMapJson(std::string_view json) {
  if (json.empty()) return false;
  size_t at = json.find("TAG_FOR_MAP_JSON");
  return at != std::string_view::npos && at > 0;
}

// Serves any registered type and reports failure by its result. The piece name check is not part
// of it; Map::FromJson does that itself.
bool detail::ReadDocument(std::string_view json, const rt::TypeInfo* type, void* rec) {
  std::string error;
  if (!rt::ReadRecordInPlace(json, type, rec, error)) {
    rt::Debug::LogError(fmt::format("{} document refused: {}", type ? type->name() : "?", error));
    return false;
  }
  return true;
}

std::string detail::WriteDocument(const rt::TypeInfo* type, const void* rec) {
  // The number format is chosen here for Map::ToJson and any other caller, so a change alters how
  // all of their documents are written.
  rt::JsonTextOut out(rt::NumberFormat::Significant7());
  rt::WriteRecord(type, rec, out);
  return out.take();
}

// Refuses separators, colons, control characters and the two dot names, so that a name cannot lead
// to another folder. An empty name passes, and so does "a..b", since dots inside a longer name do
// not move between folders.
bool IsSafePieceName(std::string_view name) {
  if (name == "." || name == "..") return false;
  // The bytes are taken as unsigned so that UTF-8 bytes from 0x80 up pass; as signed values they
  // would be negative and fall below 0x20.
  for (unsigned char c : name)
    if (c == '/' || c == '\\' || c == ':' || c < 0x20 || c == 0x7f) return false;
  return true;
}

// ---- files ----

std::string MapStoreRoot() {
  // Turns an exception into an empty string, which SaveToFile and LoadFromFile treat as having no
  // store.
  try {
    return LocalStorageMap::ins()->GetRootDirectory();
  } catch (const std::exception& e) {
    rt::Debug::LogError(std::string("map store: ") + e.what());
    return {};
  }
}

namespace {

bool WriteText(const std::string& path, const std::string& json, std::string& why) {
  std::error_code ec;
  // The error code is not looked at: if the folder could not be made, the write below fails and
  // fills in why.
  std::filesystem::create_directories(std::filesystem::path(path).parent_path(), ec);
  return rt::WriteFileAtomically(path, json, &why);
}

}  // namespace

bool SaveToFile(const std::string& file, const std::string& json) {
  if (file.empty()) return false;
  const std::string root = MapStoreRoot();
  // The root is tested before Join, so a name is never resolved against an empty root. Either
  // failure leaves path empty and ends the save before the disk is touched.
  std::optional<std::string> path = root.empty() ? std::nullopt : StoragePath::Join(root, file, "save file error ");
  if (!path) return false;
  std::string why;
  if (!WriteText(*path, json, why)) {
    rt::Debug::Log("save file error  " + why);
    return false;
  }
  return true;
}

bool SaveToLocalTmpFile(const std::string& path, const std::string& json) {
  const std::string& root = rt::Application::persistentDataPath();
  // Tested before WriteText, because that creates missing parent folders and must not do so
  // outside the data folder.
  if (path.empty() || root.empty() || !StoragePath::IsInside(root, path)) {
    rt::Debug::Log("save tmp file error  refused path '" + path + "'");
    return false;
  }
  std::string why;
  if (!WriteText(path, json, why)) {
    rt::Debug::Log("save tmp file error  " + why);
    return false;
  }
  return true;
}

// Returns an empty string for every failure, so a caller cannot tell a missing file from an empty
// one.
std::string LoadFromFile(const std::string& file) {
  if (file.empty()) {
    rt::Debug::Log("MapEditor Runtime:   Load From file:" + file);
    return {};
  }
  const std::string root = MapStoreRoot();
  std::optional<std::string> path = root.empty() ? std::nullopt : StoragePath::Join(root, file, "MapEditor Runtime: ");
  if (!path) return {};
  // Binary mode keeps the bytes as stored, with no line end conversion on Windows.
  std::ifstream in(*path, std::ios::binary);
  if (!in) return {};
  std::ostringstream text;
  text << in.rdbuf();
  // A read error discards the text collected so far, so half a document is not returned.
  return in.bad() ? std::string() : text.str();
}

// Plain joining: uuid "ab12" adds "map_ab12.json" directly to the configured address, so that
// address must bring its own trailing separator.
std::string GetDownloadWWWUrl(const std::string& uuid) { return DevConfig::MapDownloadUrl + "map_" + uuid + ".json"; }

}  // namespace Serializable

Serializable::Vector3 SerializableExtension::ToSerialize(const rt::Vector3& v) { return {v.x, v.y, v.z}; }
