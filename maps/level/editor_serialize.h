#pragma once
// The scene layout shared by the map editor and every level built from a map document: a root
// `EditorSerialize` above three save roots, each knowing one part of the document. Writing a map
// walks the save roots and fills a `Serializable::Map`; rebuilding a level walks them the other
// way and fills the scene from one.
//
// Under the objects root: layer objects "layer" + index (1..60) holding their pieces, or (an older
// flat layout) the pieces directly; a piece is named after its `prefab` value. The spawn root has
// exactly four children, the start markers. The weapon spawn root's descendants carry
// `EditorWeaponSpawnPointTag`.
#include <string>

#include "runtime/engine/component.h"

namespace Serializable {
class Map;
}

// A child of the objects root or of a layer that is never written.
class DontSerializeThisToJson : public rt::MonoBehaviour {};
class SerializeRoot : public rt::MonoBehaviour {};

namespace MapEditor {

class EditorSerializeBase : public rt::MonoBehaviour {
 public:
  // ---- hooks, in slot order; both answer true here ----
  virtual bool SerializeObject(Serializable::Map& map) {
    (void)map;
    return true;
  }
  virtual bool DeSerializeObject(const Serializable::Map& map) {
    (void)map;
    return true;
  }
};

// Layers and pieces.
class EditorSerializeObjectsRoot : public EditorSerializeBase {
 public:
  // Layers through the play-time layer manager, then the pieces, the drawn-only terrain and the
  // solid-only colliders from their templates. A missing template never stops the rebuild.
  bool DeSerializeObject(const Serializable::Map& map) override;
};

// The four player start markers.
class EditorSpawnPointsRoot : public EditorSerializeBase {
 public:
  // With exactly four children and four points: child i goes to point i; otherwise nothing, false.
  bool DeSerializeObject(const Serializable::Map& map) override;
};

// The weapon markers.
class EditorWeaponSpawnPointsRoot : public EditorSerializeBase {
 public:
  // Copies of the first child until there is one per point, then each marker takes its position
  // and weapon list; false without points.
  bool DeSerializeObject(const Serializable::Map& map) override;
};

class EditorSerialize : public rt::MonoBehaviour {
 public:
  // The address of a test upload endpoint (nothing calls the upload).
  std::string url;
};

}  // namespace MapEditor
