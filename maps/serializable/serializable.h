#pragma once
// The map document: the records that hold a user-made map in memory, their JSON text, the test
// that tells a map text from others, and the map file helpers.
//
// The text form is exact: keys are the field names in declaration order, no white space, floats
// with at most 7 significant digits ("0.1", "1", "5E-05", "1E+07"), texts with only the quote,
// the backslash and control characters escaped. Reading is strict because documents come from
// other players: malformed text, values of the wrong kind, numbers that do not stay finite and
// piece names that would reach outside their template folder refuse the whole document.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "maps/serializable/serializable_vector3.h"
#include "runtime/engine/fwd.h"
#include "runtime/engine/variant.h"

// A reserved block of the document; always written empty.
class MapBlock {
 public:
  Serializable::Vector3 Position;
  int32_t TypeId = 0;
  int32_t PrefabId = 0;
};

namespace Serializable {

class SerializeBase {
 public:
  static constexpr bool EnableLog = false;
  virtual ~SerializeBase() = default;

  // Creates missing nested records with their defaults.
  virtual void FillMemberDefault() {}
  // From the one kind of source the record takes (see each record); any other kind changes
  // nothing and writes the warning "type error cast <kind>  to <record>".
  virtual void Fill(const rt::Variant& source) { (void)source; }
  // Onto the one kind of target the record takes; the same warning for any other.
  virtual void Emplace(const rt::Variant& target) { (void)target; }
  virtual bool IsValid() { return true; }

  // A new record of T with its defaults, then Fill(source).
  template <class T>
  static std::shared_ptr<T> Create(const rt::Variant& source) {
    auto r = std::make_shared<T>();
    r->Fill(source);
    return r;
  }

 protected:
  // The warning for a source or target of the wrong kind.
  static void WrongKind(const rt::Variant& arg, const char* record);
};

// One editor layer (1-20 back decoration, 21-40 terrain, 41-60 fore decoration).
class MapLayer : public SerializeBase {
 public:
  int32_t layerIndex = 1;
  float moveFactorX = 1;
  float moveFactorY = 1;

  // From a layer object named "layer" + N: its index and the editor's parallax factors of layer N.
  void Fill(const rt::Variant& source) override;
  // Names the object "layer" + layerIndex.
  void Emplace(const rt::Variant& target) override;
};

class Transform : public SerializeBase {
 public:
  Vector3 position;
  // World rotation as Euler angles in degrees.
  Vector3 rotation;
  Vector3 scale{1, 1, 1};

  // From an engine transform: world position, world rotation, local scale.
  void Fill(const rt::Variant& source) override;
  // Onto an engine transform (or a scene object's transform).
  void Emplace(const rt::Variant& target) override;
  void FillMemberDefault() override {}
};

// One placed piece.
class MapObject : public SerializeBase {
 public:
  // The template: a component id in decimal (new documents) or a template name (old ones).
  std::string prefab;
  Transform transform;
  // The layer 1..60 that holds it; other values: directly under the objects root.
  int32_t layerIndex = 0;
  // 0 for none, else the visual variant "change/" + n.
  int32_t decorateIndex = 0;

  // From a scene object: its transform, name, layer (from its parent's name) and variant.
  void Fill(const rt::Variant& source) override;
  // Onto a scene object: its transform and its name.
  void Emplace(const rt::Variant& target) override;
  // Copies every value of `left` into this record's own objects.
  void Clone(const MapObject& left);
};

class SpawnPoints : public SerializeBase {
 public:
  static constexpr int SPAWN_POINT_COUNT = 4;
  std::vector<Vector3> points;

  // From a list of engine vectors.
  void Fill(const rt::Variant& source) override;
  // Onto a list of engine transforms: transform i gets world position points[i].
  void Emplace(const rt::Variant& target) override;
  bool IsValid() override { return points.size() == size_t(SPAWN_POINT_COUNT); }
};

class RevivePoints : public SerializeBase {
 public:
  std::vector<Vector3> points;

  void Fill(const rt::Variant& source) override;
  void Emplace(const rt::Variant& target) override;
  bool IsValid() override { return !points.empty(); }
};

class WeaponSpawnPoints : public SerializeBase {
 public:
  // The weapon indices offered at one point; -1 marks an empty slot.
  class Array {
   public:
    std::vector<int32_t> ids;
  };
  std::vector<Vector3> points;
  // Entry i for point i.
  std::vector<Array> ids;

  // From a list of editor weapon markers: their world positions and weapon lists.
  void Fill(const rt::Variant& source) override;
  // Onto such a list: marker i gets points[i] and ids[i].ids where they exist.
  void Emplace(const rt::Variant& target) override;
  bool IsValid() override { return !points.empty(); }
};

// The race's edge box (z for left and right, y for down and up).
class MapParkour : public SerializeBase {
 public:
  float edgebox_left = 0;
  float edgebox_right = 0;
  float edgebox_down = 0;
  float edgebox_up = 0;
};

// The wide map's edge box; up comes before down here.
class MapExpansion : public SerializeBase {
 public:
  float edgebox_left = 0;
  float edgebox_right = 0;
  float edgebox_up = 0;
  float edgebox_down = 0;
  int32_t bigMap = 0;

  void SetEdgeBox(float left, float right, float up, float down) {
    edgebox_left = left;
    edgebox_right = right;
    edgebox_up = up;
    edgebox_down = down;
  }
};

class Map : public SerializeBase {
 public:
  bool TAG_FOR_MAP_JSON = true;
  // Two whole numbers joined by a point; writers write "1.1".
  std::string version = "1.1";
  uint64_t uuid = 0;
  uint64_t creator = 0;
  int32_t theme = 1;
  int32_t background = 1;
  std::vector<MapLayer> layers;
  std::vector<MapBlock> blocks;
  // Visible and solid pieces.
  std::vector<MapObject> objects;
  // Drawn, not solid (their colliders are replaced by the merged ones).
  std::vector<MapObject> terrain;
  // Solid, not drawn.
  std::vector<MapObject> colliders;
  SpawnPoints spawn;
  WeaponSpawnPoints weapon_spawn_points;
  std::string name;
  std::string brief;
  // 0 Normal, 1 Parkour, 2 Share, 3 Creation.
  int32_t MapInfoMode = 0;
  std::shared_ptr<MapParkour> map_parkour;
  std::shared_ptr<MapExpansion> map_expansion;

  // The document text.
  std::string ToJson() const;
  // The record of a document, or null with an error line for a refused text.
  static std::shared_ptr<Map> FromJson(std::string_view json);
  // The text is not empty and holds "TAG_FOR_MAP_JSON" somewhere after its first character.
  static bool IsMapJson(std::string_view json);
};

// ---- the holder's static helpers ----

namespace detail {
// The document reader and writer behind ToObject/ToJson: false (with an error line) for a refused
// text.
bool ReadDocument(std::string_view json, const rt::TypeInfo* type, void* rec);
std::string WriteDocument(const rt::TypeInfo* type, const void* rec);
}  // namespace detail

// Parses any record of the document with the document's rules; null with an error line.
template <class T>
std::shared_ptr<T> ToObject(std::string_view json) {
  if constexpr (std::is_same_v<T, Map>) {
    return Map::FromJson(json);
  } else {
    auto rec = std::make_shared<T>();
    return detail::ReadDocument(json, rt::TypeOf<T>(), rec.get()) ? rec : nullptr;
  }
}
// The record's text with the document's number form.
template <class T>
std::string ToJson(const T& value) {
  return detail::WriteDocument(rt::TypeOf<T>(), &value);
}

// Whether a piece name can name a template inside its folder: no separators, no "." or ".." and no
// control characters.
bool IsSafePieceName(std::string_view name);

// Writes the text to the map store's folder + "/" + file; false (with "save file error  " and the
// reason) when the name is empty, leaves the store or the write fails.
bool SaveToFile(const std::string& file, const std::string& json);
inline bool SaveToFileEx(const std::string& uuid, const std::string& json) { return SaveToFile(uuid, json); }
// Writes the text to a path inside the persistent data folder; false with "save tmp file error  ".
bool SaveToLocalTmpFile(const std::string& path, const std::string& json);
// The text of the map store's file, "" when it is missing or cannot be read; an empty name logs
// "MapEditor Runtime:   Load From file:". Names that leave the store are refused with an error line.
std::string LoadFromFile(const std::string& file);
inline std::string LoadFromFileEx(const std::string& uuid) { return LoadFromFile(uuid); }
// The map server's address of a document.
std::string GetDownloadWWWUrl(const std::string& uuid);

// The folder of the map store under the persistent data folder.
std::string MapStoreRoot();

}  // namespace Serializable
