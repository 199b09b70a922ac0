#pragma once
// The map-document loader of an editor-made level: fills the level from the map file of a map id
// (battles) or from a document text (gallery, preview, offline and capture runners), once.
#include <cstdint>
#include <memory>
#include <string_view>

#include "runtime/engine/component.h"

namespace Serializable {
class Map;
}

namespace MapEditor {

class RuntimeSerialize : public rt::ScriptBehaviour {
 public:
  // The document that filled the level, or null.
  std::shared_ptr<Serializable::Map> CurrentSerializeMap;
  // Set by the first load call (before anything is read), never cleared.
  bool loaded = false;

  // Fills the level from the map store's file of map id `customs`. Returns whether a document was
  // applied (false for a second call, an id below 1, a missing or refused file).
  bool Load(int64_t customs);
  // Fills the level from a document text. Returns whether it was applied; a refused text is
  // reported by false (with its error line) and fills nothing.
  bool LoadFromJson(std::string_view json);
  // Puts the theme's background picture onto the level's background (fitted to the camera at
  // once) and, above the lowest device tier, its background effect or the default fade.
  void LoadBackGround(int theme);

 private:
  // Every active save root below this object, in hierarchy order, rebuilds its part.
  void Apply(std::shared_ptr<Serializable::Map> map);
};

}  // namespace MapEditor
