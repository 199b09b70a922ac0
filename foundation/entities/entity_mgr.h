#pragma once
// The entity layer: one pooled entity per character body, walked by the body systems.
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <map>
#include <vector>

#include "foundation/pools/object_pool.h"
#include "runtime/engine/component.h"
#include "runtime/engine/game_object.h"

// The character parts an entity stands for; the body systems (which know them) resolve them.
class PlayerPhysicsMisc;
class PlayerRootScript;

namespace DOTS {

class Entity : public Base::ObjectRecycleableBase<Entity> {
 public:
  enum class Type : int { Player = 0 };

  Entity() : serial(NextSerial()) { IsDirty = true; }
  void ctor() override {
    gameObject.reset();
    IsDirty = false;
  }
  void dtor() override {
    gameObject.reset();
    IsDirty = true;
  }
  void MarkDestroyed() { IsDirty = true; }

  rt::Ref<rt::GameObject> gameObject;
  Type type = Type::Player;
  bool IsDirty = false;
  bool _IsInDeleteList = false;
  rt::Ref<PlayerPhysicsMisc> misc;
  rt::Ref<PlayerRootScript> controller;
  // Creation number of the object: the table's key (a pooled entity that comes back keeps it).
  const uint64_t serial;

 private:
  static uint64_t NextSerial() {
    static uint64_t next = 0;
    return ++next;
  }
};

using EntityPtr = std::shared_ptr<Entity>;
// Keyed by the entity itself (its creation number; an identity hash could collide), so every run
// and every client walks the table in the same order.
using EntityTable = std::map<uint64_t, EntityPtr>;

class EntityMgr {
 public:
  static EntityMgr& ins();

  // Null for a missing object. The entity joins the table at the next frame's PreUpdate.
  EntityPtr Create(rt::GameObject* attached);
  void PreUpdate();
  void AddEntity(const EntityPtr& e);
  void TickFrame();
  void UpdateInternal();
  void TickStep();
  void FlushDeleted();
  void RemoveEntity(const EntityPtr& e);

  const EntityTable& list() const { return _list; }
  size_t createdCount() const { return _created.size(); }
  size_t deletedCount() const { return _deleted.size(); }

 private:
  void Sweep();
  EntityTable _list;
  std::deque<EntityPtr> _created;
  std::deque<EntityPtr> _deleted;
  bool list_lock = false;
};

namespace SystemMgr {
using SystemFn = void (*)(const EntityTable& list);
// The body systems register in their fixed order: six per frame, four per physics step.
struct SystemUpdater {
  static void RunFrameSystems(const EntityTable& list);
  static void Register(SystemFn fn);
};
struct SystemFixedUpdater {
  static void RunStepSystems(const EntityTable& list);
  static void Register(SystemFn fn);
};
}  // namespace SystemMgr

}  // namespace DOTS

// Drives the entity layer from the per-frame and per-physics-step callbacks.
class SystemRunner : public rt::ScriptBehaviour {
 public:
  static SystemRunner* ins() { return ins_.get(); }
  void Awake() override;
  void Update() override;
  void FixedUpdate() override;
  void OnDestroy() override;

 private:
  static inline rt::Ref<SystemRunner> ins_;
};
