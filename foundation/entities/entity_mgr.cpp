/*
 * Holds the table of live entities and runs the registered systems over it. Create queues an
 * entity, PreUpdate moves it into the table, a sweep before each pass queues dirty ones for
 * deletion, and FlushDeleted takes them out and recycles them. The runner calls these in that
 * order each frame, while physics steps only sweep and run their own systems.
 */
#include "foundation/entities/entity_mgr.h"

#include "runtime/engine/log.h"
#include "runtime/engine/statics.h"

namespace DOTS {
namespace {
// Built on first use, so a Register call during another file's static initialisation still finds a
// constructed list.
std::vector<SystemMgr::SystemFn>& FrameSystems() {
  static std::vector<SystemMgr::SystemFn> v;
  return v;
}
std::vector<SystemMgr::SystemFn>& StepSystems() {
  static std::vector<SystemMgr::SystemFn> v;
  return v;
}
std::unique_ptr<EntityMgr>& Instance() {
  static std::unique_ptr<EntityMgr> p;
  return p;
}
// Guards only the making and resetting of the instance, not the tables inside it.
std::mutex _locker;
RT_STATIC_RESET(EntityMgr, {
  std::lock_guard<std::mutex> lock(_locker);
  Instance().reset();
});
}  // namespace

EntityMgr& EntityMgr::ins() {
  std::lock_guard<std::mutex> lock(_locker);
  auto& p = Instance();
  if (!p) p = std::make_unique<EntityMgr>();
  return *p;
}

EntityPtr EntityMgr::Create(rt::GameObject* attached) {
  if (!rt::IsAlive(attached)) return nullptr;
  EntityPtr e = Entity::Alloc();
  e->gameObject = attached;
  e->type = Entity::Type::Player;
  _created.push_back(e);
  return e;
}

void EntityMgr::PreUpdate() {
  while (!_created.empty()) {
    EntityPtr e = std::move(_created.front());
    _created.pop_front();
    AddEntity(e);
  }
}

void EntityMgr::AddEntity(const EntityPtr& e) {
  // While the frame systems walk the table, an addition is ignored, not postponed; Create is
  // unaffected because it only queues.
  if (!e || list_lock) return;
  _list[e->serial] = e;
}

void EntityMgr::RemoveEntity(const EntityPtr& e) {
  if (!e || list_lock) return;
  _list.erase(e->serial);
}

// Losing misc takes two sweeps: the first marks the entity dirty, so the systems see it once in
// that state, and the next queues it. The delete flag keeps repeated sweeps before a flush from
// queuing it twice.
void EntityMgr::Sweep() {
  for (auto& [key, e] : _list) {
    if (e->IsDirty) {
      if (!e->_IsInDeleteList) {
        e->_IsInDeleteList = true;
        _deleted.push_back(e);
      }
    } else if (!e->misc) {
      e->IsDirty = true;
    }
  }
}

void EntityMgr::TickFrame() {
  list_lock = true;
  try {
    UpdateInternal();
  } catch (...) {
    // A failing frame system ends this frame's pass without reaching the engine.
  }
  list_lock = false;
}

void EntityMgr::UpdateInternal() {
  Sweep();
  SystemMgr::SystemUpdater::RunFrameSystems(_list);
}

void EntityMgr::TickStep() {
  Sweep();
  SystemMgr::SystemFixedUpdater::RunStepSystems(_list);
}

void EntityMgr::FlushDeleted() {
  while (!_deleted.empty()) {
    EntityPtr e = std::move(_deleted.front());
    _deleted.pop_front();
    // Cleared before recycling, so that the entity can be queued again in its next use.
    e->_IsInDeleteList = false;
    RemoveEntity(e);
    Entity::Recycle(e);
  }
}

namespace SystemMgr {
void SystemUpdater::RunFrameSystems(const EntityTable& list) {
  for (SystemFn fn : FrameSystems()) fn(list);
}
void SystemUpdater::Register(SystemFn fn) { FrameSystems().push_back(fn); }
void SystemFixedUpdater::RunStepSystems(const EntityTable& list) {
  for (SystemFn fn : StepSystems()) fn(list);
}
void SystemFixedUpdater::Register(SystemFn fn) { StepSystems().push_back(fn); }
}  // namespace SystemMgr

}  // namespace DOTS

void SystemRunner::Awake() {
  if (ins_) rt::Debug::LogError("SystemRunner has been exist");
  ins_ = this;
}

void SystemRunner::Update() {
  // The runner that woke last holds the reference, so an earlier one stops driving and no frame is
  // processed twice.
  if (ins_.get() != this) return;
  auto& mgr = DOTS::EntityMgr::ins();
  mgr.PreUpdate();
  mgr.TickFrame();
  mgr.FlushDeleted();
}

void SystemRunner::FixedUpdate() {
  if (ins_.get() != this) return;
  DOTS::EntityMgr::ins().TickStep();
}

void SystemRunner::OnDestroy() {
  if (ins_.get() == this) ins_.reset();
}
