#pragma once
// The components every placed editor object carries: its class tells the map object root which
// list it joins, how it is highlighted when it overlaps and how its overlap is tested.
#include <cstdint>
#include <map>
#include <set>
#include <vector>

#include "runtime/engine/component.h"
#include "runtime/engine/fwd.h"
#include "runtime/math/color.h"
#include "runtime/math/geometry.h"

class OneMapObjectWeapon;

class MapObjectBase : public rt::ScriptBehaviour {
 public:
  // Whether the object overlaps what it must not; the base never does.
  virtual bool CheckConflict() { return false; }
  // The overlap highlight on or off; the base shows none.
  virtual void SetBright(bool bright) { (void)bright; }
};

// A placed piece (grid pieces included).
class MapObject : public MapObjectBase {
 public:
  // Every live map object.
  static inline std::set<MapObject*> _all_objs;
  std::vector<rt::BoxCollider*> _colliders;
  // The meshes beside the colliders: the highlight.
  std::vector<rt::MeshRenderer*> _list_renderer;

  void Awake() override;
  void Start() override;
  void OnDestroy() override;
  bool CheckConflict() override;
  void SetBright(bool bright) override;
};

// A decoration: never tested, switched out of the other objects' tests.
class MapObjectDecorate : public MapObjectBase {
 public:
  std::vector<rt::Collider*> _colliders;

  void Awake() override;
  void DisableColliders();
  void EnabledCollider();
};

// A race piece with no behaviour of its own; the root does not list it.
class MapObjectMapParkour : public MapObjectBase {
 public:
  void DisableColliders() {}
  void EnabledCollider() {}
};

// What both kinds of spawn marker share: own colliders, renderers and their first colours.
class MapObjectMarker : public MapObjectBase {
 public:
  std::vector<rt::BoxCollider*> _colliders;
  std::vector<rt::Color> _list_color_orign;
  std::vector<rt::Renderer*> _list_renderer;

  bool CheckConflict() override;
  void SetBright(bool bright) override;
  // The marker's own first collider becomes solid / a trigger.
  void EnabledCollider();
  void DisableColliders();

 protected:
  void CollectColliders();
  void CollectRenderers();
};

// One of the four player spawn markers.
class MapObjectSpawnPoint : public MapObjectMarker {
 public:
  void Awake() override { CollectColliders(); }
  void Start() override { CollectRenderers(); }
};

// A weapon spawn marker with its five weapon slots.
class MapObjectWeaponSpawnPoint : public MapObjectMarker {
 public:
  static constexpr int MAX_WEAPON_NUM_CAN_SELECT = 5;
  rt::Ref<rt::TextMesh> txt;
  int32_t order = -1;
  std::vector<int32_t> _weapon_ids;

  void Awake() override;
  // The marker's number from its label ("武器" + n), -1 without one.
  int Order();
  bool HasAnyWeapon() const;
  bool IsValidForStartPreview() const { return HasAnyWeapon(); }
  // Taken weapons first in their order, then empty slots up to five.
  void FillEmpty();
  // A weapon cell was tapped while this marker is shown: the weapon leaves its slots, or takes
  // the first free one and the cell's badge shows it.
  void OnClick(OneMapObjectWeapon* who);
};

// Box bounds that templates may carry; nothing in the editor asks them.
class AABBCollider : public rt::ScriptBehaviour {
 public:
  rt::Ref<rt::BoxCollider> box;
  std::map<AABBCollider*, bool> _cache;
  rt::Bounds _inner;
  bool isBoxCollider = true;
  bool EnableCollider = true;

  bool isTrigger() const { return !EnableCollider; }
  void SetIsTrigger(bool v) { EnableCollider = !v; }

  void Awake() override;
  void Start() override;
  bool Intersects(AABBCollider* other);

 private:
  void Refresh();
};
