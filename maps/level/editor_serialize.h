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
#include <utility>
#include <vector>

#include "runtime/engine/component.h"
#include "runtime/engine/coroutine.h"

namespace Serializable {
class Map;
}
class MapObjectRoot;

// A child of the objects root or of a layer that is never written.
class DontSerializeThisToJson : public rt::ScriptBehaviour {};
class SerializeRoot : public rt::ScriptBehaviour {};

namespace MapEditor {

class EditorSerializeBase : public rt::ScriptBehaviour {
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
  // Each layer child (layered layout: the last child's name holds "layer") with its pieces, or each
  // piece of a flat layout; children marked DontSerializeThisToJson and pieces switched off
  // themselves are left out. A hidden layer is written with its pieces. Runs the terrain merge when
  // it was asked for. False only without children.
  bool SerializeObject(Serializable::Map& map) override;
  // Layers through the play-time layer manager, then the pieces, the drawn-only terrain and the
  // solid-only colliders from their templates. A missing template never stops the rebuild.
  bool DeSerializeObject(const Serializable::Map& map) override;
};

// The four player start markers.
class EditorSpawnPointsRoot : public EditorSerializeBase {
 public:
  // With exactly four children their world positions; otherwise false and no points.
  bool SerializeObject(Serializable::Map& map) override;
  // With exactly four children and four points: child i goes to point i; otherwise nothing, false.
  bool DeSerializeObject(const Serializable::Map& map) override;
};

// The weapon markers.
class EditorWeaponSpawnPointsRoot : public EditorSerializeBase {
 public:
  // Every active weapon marker below the root, in hierarchy order; false without children.
  bool SerializeObject(Serializable::Map& map) override;
  // Copies of the first child until there is one per point, then each marker takes its position
  // and weapon list; false without points.
  bool DeSerializeObject(const Serializable::Map& map) override;
};

class EditorSerialize : public rt::ScriptBehaviour {
 public:
  // The address of a test upload endpoint (nothing calls the upload).
  std::string url;

  // The map document of the scene below this component (the argument is not used): the editor's
  // theme, account, name, brief and mode, every active save root's part, the edge box of wide and
  // parkour maps; unit scales and zero rotations are left out. A document that would not read back
  // (a piece name or number the reader refuses) is not written: the empty text and an error line.
  std::string ToJson(MapObjectRoot* root);
  // Posts the form to `url` and logs the answer text as an error (a developer's tool).
  rt::Routine upload(std::vector<std::pair<std::string, std::string>> form);
};

}  // namespace MapEditor
