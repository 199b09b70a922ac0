#include "runtime/engine/engine.h"

#include <algorithm>
#include <map>
#include <mutex>
#include <typeindex>
#include <unordered_map>
#include <utility>
#include <vector>

#include "runtime/engine/application.h"
#include "runtime/engine/coroutine.h"
#include "runtime/engine/game_object.h"
#include "runtime/engine/log.h"
#include "runtime/engine/nested_scratch.h"
#include "runtime/engine/statics.h"
#include "runtime/engine/threads.h"
#include "runtime/engine/time.h"
#include "runtime/engine/type_cast.h"
#include "runtime/math/random.h"

namespace rt {

inline uint16_t EngineCore::wants(const ScriptBehaviour* mb) { return mb->wants_; }

namespace {

// Callbacks that throw are logged and the frame goes on, as the engine does.
template <class F>
void Guarded(F&& f) {
  try {
    f();
  } catch (const std::exception& e) {
    Debug::LogException(e);
  } catch (...) {
    Debug::LogException("unknown exception in a callback");
  }
}

struct Entry {
  int order;
  uint64_t seq;
  ScriptBehaviour* mb;
  ObjectId id;
  // The engine's start count when this behaviour was last seen not started. A behaviour starts
  // only through a start pass, which counts it, so while the count stands the entry is skipped
  // without touching the behaviour (pooled objects wait in the lists by the dozen).
  uint64_t unstartedAt = UINT64_MAX;
  bool operator<(const Entry& o) const { return order != o.order ? order < o.order : seq < o.seq; }
};

struct CallbackList {
  std::vector<Entry> items;
  std::vector<Entry> pending;
  bool iterating = false;
};

struct DelayedDestroy {
  ObjectId id;
  int64_t dueTicks;
};

struct ObjectMessage {
  std::string objectName, method, text;
};

struct Hook {
  int token;
  Engine::Phase phase;
  std::function<void()> fn;
};

// A start's place: the type's execution order, then creation; components gone sort last.
struct StartKey {
  bool gone;
  int order;
  uint64_t seq;
  ObjectId id;
};

struct EngineState {
  // Room for the destroys a fight queues at once, from the start: none added mid-fight.
  EngineState() {
    for (std::vector<ObjectId>* ids : {&destroyQueue, &destroyWork, &delayedDue}) ids->reserve(256);
    delayed.reserve(256);
  }
  CallbackList fixed, update, late;
  std::vector<ObjectId> startQueue, startWork;
  std::vector<StartKey> startKeys;  // kept: sorting keys takes no buffer per pass
  std::vector<ObjectId> destroyQueue, destroyWork;
  std::vector<DelayedDestroy> delayed;
  std::vector<ObjectId> delayedDue;  // kept: the delayed destroys due this frame
  std::vector<ObjectMessage> messageWork;
  uint64_t seq = 0;
  uint64_t starts = 0;  // components started so far
  int fixedStepsLastFrame = 0;
  bool advanceManualClock = true;

  // A fresh state (every member above), the lists keeping their room: the next scene fills them
  // without growing them again.
  void Reset() {
    for (CallbackList* list : {&fixed, &update, &late}) {
      list->items.clear();
      list->pending.clear();
      list->iterating = false;
    }
    for (std::vector<ObjectId>* ids : {&startQueue, &startWork, &destroyQueue, &destroyWork, &delayedDue}) ids->clear();
    startKeys.clear();
    delayed.clear();
    messageWork.clear();
    seq = 0;
    starts = 0;
    fixedStepsLastFrame = 0;
    advanceManualClock = true;
  }
};

EngineState& S() {
  static EngineState s;
  return s;
}

// Cross-thread message queue.
std::mutex& MessageMutex() {
  static std::mutex m;
  return m;
}
std::vector<ObjectMessage>& MessageQueue() {
  static std::vector<ObjectMessage> q;
  return q;
}

// Wiring that outlives test resets.
std::vector<Hook>& Hooks() {
  static std::vector<Hook> h;
  return h;
}
std::unordered_map<std::type_index, int>& Orders() {
  static std::unordered_map<std::type_index, int> m;
  return m;
}

void RunHooks(Engine::Phase phase) {
  for (auto& h : Hooks())
    if (h.phase == phase) h.fn();
}

void Merge(CallbackList& list) {
  if (list.pending.empty()) return;
  std::sort(list.pending.begin(), list.pending.end());
  // Merged from the back in place (std::inplace_merge takes a buffer per call); ties keep the
  // listed entries first.
  std::vector<Entry>& items = list.items;
  const std::vector<Entry>& add = list.pending;
  size_t i = items.size(), j = add.size(), k = i + j;
  items.resize(k);
  while (j > 0) {
    if (i > 0 && add[j - 1] < items[i - 1])
      items[--k] = items[--i];
    else
      items[--k] = add[--j];
  }
  list.pending.clear();
}

// isActiveAndEnabled for a started behaviour, read in place: the callback loops ask it of every
// listed behaviour every frame, most of whose callbacks are a few instructions.
inline bool Runnable(const ScriptBehaviour* mb) {
  const GameObject* go = mb->gameObject();
  return mb->started() && mb->IsAlive() && go && go->activeInHierarchy() && mb->enabled();
}

// `starts` is the engine's start count, read anew for every entry (a callback may run a start pass).
template <class Call>
void RunList(CallbackList& list, const uint64_t& starts, ScriptBehaviour::FrameCallbackBit bit, Call call) {
  Merge(list);
  list.iterating = true;
  bool removed = false;
  for (size_t i = 0; i < list.items.size(); ++i) {
    Entry& e = list.items[i];
    if (!e.mb || e.unstartedAt == starts) continue;
    if (ObjectDB::Resolve(e.id) != e.mb) {
      e.mb = nullptr;
      removed = true;
      continue;
    }
    ScriptBehaviour* mb = e.mb;
    if (!mb->started()) {
      e.unstartedAt = starts;
      continue;
    }
    if (!Runnable(mb)) continue;
    Guarded([&] { call(mb); });
    // The default body clears the bit: this behaviour does not use the callback.
    if (!(EngineCore::wants(mb) & bit)) {
      list.items[i].mb = nullptr;
      removed = true;
    }
  }
  list.iterating = false;
  if (removed)
    list.items.erase(std::remove_if(list.items.begin(), list.items.end(), [](const Entry& e) { return !e.mb; }),
                     list.items.end());
}

void DeliverObjectMessages() {
  auto& work = S().messageWork;
  {
    std::lock_guard<std::mutex> lock(MessageMutex());
    if (MessageQueue().empty()) return;
    work.swap(MessageQueue());
  }
  for (auto& m : work) {
    GameObject* go = GameObject::Find(m.objectName);
    if (!go) {
      Debug::LogWarning(fmt::format("SendMessage: object {} not found!", m.objectName));
      continue;
    }
    go->SendMessage(m.method, m.text, SendMessageOptions::DontRequireReceiver);
  }
  work.clear();
}

void ForEachActiveScriptBehaviour(const std::function<void(ScriptBehaviour*)>& fn) {
  std::vector<ObjectId> ids;
  ObjectDB::ForEach([&](Object* o) {
    if (dynamic_cast<ScriptBehaviour*>(o)) ids.push_back(o->id());
  });
  std::sort(ids.begin(), ids.end(), [](ObjectId a, ObjectId b) {
    auto* ca = static_cast<Component*>(ObjectDB::Resolve(a));
    auto* cb = static_cast<Component*>(ObjectDB::Resolve(b));
    return ca->creationSeq() < cb->creationSeq();
  });
  for (ObjectId id : ids) {
    auto* mb = static_cast<ScriptBehaviour*>(ObjectDB::Resolve(id));
    if (mb && mb->isActiveAndEnabled()) Guarded([&] { fn(mb); });
  }
}

// Last: system state resets first, while the objects it refers to still exist.
RT_STATIC_RESET_ORDERED(Engine, -100, { EngineCore::ResetForTests(); });
RT_STATIC_RESET(Random, { Random::InitState(0); });

// The destroy path's child and component lists; made with the program, so the first destroy (which
// may come mid-fight) takes no room.
NestedScratch<ObjectId> g_killScratch;

}  // namespace

void EngineCore::Awaken(Component* c) {
  c->inAwake_ = true;
  Guarded([&] { c->Awake(); });
  c->inAwake_ = false;
  c->awoken_ = true;
}

void EngineCore::Enable(Component* c) {
  c->enableCalled_ = true;
  if (ScriptBehaviour* mb = c->AsScriptBehaviour(); mb && !c->inLists_) {
    c->inLists_ = true;
    Entry e{ExecutionOrder::Get(typeid(*mb)), c->seq_, mb, c->id()};
    S().fixed.pending.push_back(e);
    S().update.pending.push_back(e);
    S().late.pending.push_back(e);
  }
  Guarded([&] { c->OnEnable(); });
  if (!c->started_ && !c->startQueued_ && c->IsAlive()) {
    c->startQueued_ = true;
    S().startQueue.push_back(c->id());
  }
}

void EngineCore::Disable(Component* c) {
  if (!c->enableCalled_) return;
  c->enableCalled_ = false;
  Guarded([&] { c->OnDisable(); });
}

void EngineCore::DisableTree(GameObject* go) {
  std::vector<ObjectId> comps;
  for (Component* c : go->components_) comps.push_back(c->id());
  for (ObjectId id : comps)
    if (auto* c = static_cast<Component*>(ObjectDB::Resolve(id))) {
      Disable(c);
      EndRoutines(c);
    }
  std::vector<ObjectId> children;
  for (Transform* t : go->transform_->children_) children.push_back(t->gameObject()->id());
  for (ObjectId id : children)
    if (auto* child = static_cast<GameObject*>(ObjectDB::Resolve(id))) DisableTree(child);
}

void EngineCore::EndRoutines(Component* c) {
  if (ScriptBehaviour* mb = c->AsScriptBehaviour()) Routines::StopAll(mb);
}

void EngineCore::KillComponentCallbacks(Component* c) {
  Disable(c);
  EndRoutines(c);
  if (c->awoken_ && !c->skipDestroyCallback_) Guarded([&] { c->OnDestroy(); });
  EndRoutines(c);  // OnDestroy may have started one
}

void EngineCore::KillGameObject(GameObject* go) {
  go->destroyQueued_ = true;
  // Children first; copy since callbacks may re-parent.
  auto ids = g_killScratch.Take();
  for (Transform* t : go->transform_->children_) ids->push_back(t->gameObject()->id());
  for (size_t i = 0; i < ids->size(); ++i)
    if (auto* child = static_cast<GameObject*>(ObjectDB::Resolve((*ids)[i]))) EngineCore::Kill(child);
  if (!go->IsAlive()) return;
  ids->clear();
  for (Component* c : go->components_) ids->push_back(c->id());
  for (size_t i = 0; i < ids->size(); ++i)
    if (auto* c = static_cast<Component*>(ObjectDB::Resolve((*ids)[i]))) KillComponentCallbacks(c);
  if (!go->IsAlive()) return;
  // Children made by destroy callbacks die too.
  while (!go->transform_->children_.empty()) {
    GameObject* child = go->transform_->children_.back()->gameObject();
    EngineCore::Kill(child);
  }
  Transform* t = go->transform_;
  if (t->parent_) {
    auto& sib = t->parent_->children_;
    sib.erase(std::remove(sib.begin(), sib.end(), t), sib.end());
    t->parent_ = nullptr;
  } else {
    EngineCore::RemoveRoot(go);
  }
  for (Component* c : go->components_) {
    c->OnKill();
    ObjectDB::Release(c);
  }
  go->OnKill();
  ObjectDB::Release(go);
}

void Engine::Init() {
  MarkGameThread();
  Time::Reset();
}

int Engine::AddHook(Phase phase, std::function<void()> fn) {
  static int next = 0;
  Hooks().push_back({++next, phase, std::move(fn)});
  return next;
}

void Engine::RemoveHook(int token) {
  auto& h = Hooks();
  h.erase(std::remove_if(h.begin(), h.end(), [&](const Hook& x) { return x.token == token; }), h.end());
}

void Engine::SetAdvanceManualClock(bool on) { S().advanceManualClock = on; }
int Engine::fixedStepsLastFrame() { return S().fixedStepsLastFrame; }

void Engine::Tick(double dt) {
  auto& st = S();
  if (!(dt >= 0)) dt = 0;
  if (st.advanceManualClock && Time::clock().IsManual()) static_cast<ManualClock&>(Time::clock()).Advance(dt);

  int64_t raw = SecondsToTicks(dt);
  ++Time::frameCount_;
  Time::unscaledDeltaTicks_ = raw;
  Time::unscaledTicks_ += raw;
  int64_t capped = std::min(raw, Time::maximumDeltaTicks_);
  int64_t scaled = Time::timeScale_ == 1.0f ? capped : int64_t(double(capped) * double(Time::timeScale_) + 0.5);
  Time::deltaTicks_ = scaled;
  Time::timeTicks_ += scaled;

  // 1. Messages, scene changes, start.
  RunHooks(Phase::FrameStart);
  DeliverObjectMessages();
  EngineCore::ProcessSceneOps();
  EngineCore::StartPass();

  // 2. Fixed steps.
  int steps = 0;
  while (Time::fixedTicks_ + Time::fixedDeltaTicks_ <= Time::timeTicks_) {
    Time::fixedTicks_ += Time::fixedDeltaTicks_;
    Time::inFixedStep_ = true;
    EngineCore::StartPass();
    RunList(st.fixed, st.starts, ScriptBehaviour::kFixedUpdateBit, [](ScriptBehaviour* mb) { mb->FixedUpdate(); });
    RunHooks(Phase::PhysicsStep);
    Routines::Resume(WaitKind::Fixed);
    Time::inFixedStep_ = false;
    ++steps;
  }
  st.fixedStepsLastFrame = steps;

  // 3. Per frame.
  EngineCore::StartPass();
  RunList(st.update, st.starts, ScriptBehaviour::kUpdateBit, [](ScriptBehaviour* mb) { mb->Update(); });
  Routines::Resume(WaitKind::Frame);

  // 4. After frame, rendering, end of frame.
  EngineCore::StartPass();
  RunList(st.late, st.starts, ScriptBehaviour::kLateUpdateBit, [](ScriptBehaviour* mb) { mb->LateUpdate(); });
  RunHooks(Phase::Render);
  Routines::Resume(WaitKind::EndOfFrame);

  // 5. Destroys.
  if (!st.delayed.empty()) {
    auto due = std::partition(st.delayed.begin(), st.delayed.end(),
                              [](const DelayedDestroy& d) { return d.dueTicks > Time::timeTicks_; });
    std::vector<ObjectId>& now = st.delayedDue;
    now.clear();
    for (auto it = due; it != st.delayed.end(); ++it) now.push_back(it->id);
    st.delayed.erase(due, st.delayed.end());
    for (ObjectId id : now)
      if (Object* o = ObjectDB::Resolve(id)) EngineCore::Destroy(o, 0);
  }
  while (!st.destroyQueue.empty()) {
    st.destroyWork.swap(st.destroyQueue);
    for (ObjectId id : st.destroyWork)
      if (Object* o = ObjectDB::Resolve(id)) EngineCore::Kill(o);
    st.destroyWork.clear();
  }
  RunHooks(Phase::FrameEnd);
  ObjectDB::FlushGraveyard();
}

void Engine::Run(int frames, double dt) {
  for (int i = 0; i < frames; ++i) Tick(dt);
}

void Engine::SendApplicationPause(bool paused) {
  ForEachActiveScriptBehaviour([&](ScriptBehaviour* mb) { mb->OnApplicationPause(paused); });
}
void Engine::SendApplicationFocus(bool focused) {
  ForEachActiveScriptBehaviour([&](ScriptBehaviour* mb) { mb->OnApplicationFocus(focused); });
}
void Engine::SendApplicationQuit() {
  ForEachActiveScriptBehaviour([](ScriptBehaviour* mb) { mb->OnApplicationQuit(); });
}
void Engine::SendLowMemory() { RaiseLowMemory(); }

void Engine::PostObjectMessage(std::string objectName, std::string method, std::string text) {
  std::lock_guard<std::mutex> lock(MessageMutex());
  MessageQueue().push_back({std::move(objectName), std::move(method), std::move(text)});
}

void EngineCore::Destroy(Object* obj, float delaySeconds) {
  if (!obj || !obj->IsAlive()) return;
  if (DynamicCast<Transform>(obj)) {
    Debug::LogError("Destroying the transform component is not permitted. Destroy the game object instead.");
    return;
  }
  if (delaySeconds > 0) {
    S().delayed.push_back({obj->id(), Time::timeTicks() + SecondsToTicks(delaySeconds)});
    return;
  }
  if (obj->destroyQueued_) return;
  obj->destroyQueued_ = true;
  if (auto* c = DynamicCast<Component>(obj); c && c->inAwake_) c->skipDestroyCallback_ = true;
  if (auto* go = DynamicCast<GameObject>(obj))
    for (Component* c : go->components_)
      if (c->inAwake_) c->skipDestroyCallback_ = true;
  S().destroyQueue.push_back(obj->id());
}

void EngineCore::DestroyImmediate(Object* obj) {
  if (!obj || !obj->IsAlive()) return;
  if (DynamicCast<Transform>(obj)) {
    Debug::LogError("Destroying the transform component is not permitted. Destroy the game object instead.");
    return;
  }
  if (auto* c = DynamicCast<Component>(obj); c && c->inAwake_) c->skipDestroyCallback_ = true;
  Kill(obj);
}

void EngineCore::Kill(Object* obj) {
  if (!obj || !obj->IsAlive()) return;
  if (auto* go = DynamicCast<GameObject>(obj)) {
    KillGameObject(go);
    return;
  }
  if (auto* c = DynamicCast<Component>(obj)) {
    if (DynamicCast<Transform>(c)) return;
    c->destroyQueued_ = true;
    KillComponentCallbacks(c);
    if (!c->IsAlive()) return;
    if (GameObject* go = c->gameObject_) {
      auto& v = go->components_;
      v.erase(std::remove(v.begin(), v.end(), c), v.end());
    }
    c->OnKill();
    ObjectDB::Release(c);
    return;
  }
  obj->OnKill();
  ObjectDB::Release(obj);
}

void EngineCore::OnAttached(Component* c) {
  c->seq_ = ++S().seq;
  GameObject* go = c->gameObject_;
  if (!go->activeInHierarchy()) return;
  Awaken(c);
  if (!c->IsAlive() || c->destroyQueued_) return;
  if (c->enabledFlag() && go->activeInHierarchy() && !c->enableCalled_) Enable(c);
}

namespace {
// Sets the hierarchy flag of `go` and its subtree, collecting the objects whose flag changed in
// hierarchy order. A subtree whose root keeps its flag keeps it everywhere.
void MarkActivity(GameObject* go, std::vector<ObjectId>& changed);

// Id lists lent out and taken back, so that turning pooled effects on and off every hit does not
// allocate. Callbacks may turn other objects on or off, so every nesting level borrows its own.
class ScratchIds {
 public:
  ScratchIds() {
    if (!Spare().empty()) {
      list_ = std::move(Spare().back());
      Spare().pop_back();
    }
  }
  ~ScratchIds() {
    list_.clear();
    Spare().push_back(std::move(list_));
  }
  ScratchIds(const ScratchIds&) = delete;
  ScratchIds& operator=(const ScratchIds&) = delete;
  std::vector<ObjectId>& get() { return list_; }
  static void Prime() { Spare(); }

 private:
  // The first nesting levels' lists are there from the start, with room: a copy made inside an
  // awake callback (a weapon building its beam) borrows two more lists mid-fight.
  static constexpr size_t kPrimedLists = 8;
  static constexpr size_t kPrimedRoom = 64;
  static std::vector<std::vector<ObjectId>> PrimedSpare() {
    std::vector<std::vector<ObjectId>> spare(kPrimedLists);
    spare.reserve(4 * kPrimedLists);
    for (auto& l : spare) l.reserve(kPrimedRoom);
    return spare;
  }
  static std::vector<std::vector<ObjectId>>& Spare() {
    static std::vector<std::vector<ObjectId>> spare = PrimedSpare();
    return spare;
  }
  std::vector<ObjectId> list_;
};
// Made at load, not at the first activity change.
[[maybe_unused]] const bool g_scratchIdsPrimed = (ScratchIds::Prime(), true);
}  // namespace

void EngineCore::RefreshActivity(GameObject* go) {
  if (!go->IsAlive()) return;
  // Flags first, callbacks after: a creation callback sees its whole subtree active, as a
  // template's root does when it looks up its children.
  ScratchIds changedList, compsList;
  std::vector<ObjectId>& changed = changedList.get();
  MarkActivity(go, changed);
  for (ObjectId gid : changed) {
    auto* g = static_cast<GameObject*>(ObjectDB::Resolve(gid));
    if (!g) continue;
    bool now = g->activeInHierarchy_;
    std::vector<ObjectId>& comps = compsList.get();
    comps.clear();
    for (Component* c : g->components_) comps.push_back(c->id());
    for (ObjectId id : comps) {
      auto* c = static_cast<Component*>(ObjectDB::Resolve(id));
      if (!c || c->gameObject_ != g) continue;
      if (now) {
        if (!g->activeInHierarchy_) break;  // a callback deactivated it again
        if (!c->awoken_) Awaken(c);
        if (c->IsAlive() && !c->destroyQueued_ && c->enabledFlag() && !c->enableCalled_ && g->activeInHierarchy_)
          Enable(c);
      } else {
        if (g->activeInHierarchy_) break;  // a callback activated it again
        Disable(c);
        EndRoutines(c);
      }
    }
  }
}

namespace {
void MarkActivity(GameObject* go, std::vector<ObjectId>& changed) {
  if (!go->IsAlive()) return;
  Transform* parent = go->transform()->parent();
  bool now = go->activeSelf() && (!parent || parent->gameObject()->activeInHierarchy());
  if (now == go->activeInHierarchy()) return;
  EngineCore::SetActiveInHierarchyFlag(go, now);
  changed.push_back(go->id());
  for (Transform* t : go->transform()->children()) MarkActivity(t->gameObject(), changed);
}
}  // namespace

void EngineCore::SetActiveInHierarchyFlag(GameObject* go, bool on) { go->activeInHierarchy_ = on; }

void EngineCore::OnEnabledChanged(Component* c) {
  if (!c->gameObject_ || !c->gameObject_->activeInHierarchy() || !c->awoken_) return;
  if (c->enabledFlag()) {
    if (!c->enableCalled_) Enable(c);
  } else {
    Disable(c);
  }
}

void EngineCore::StartPass() {
  auto& st = S();
  while (!st.startQueue.empty()) {
    st.startWork.swap(st.startQueue);
    if (st.startWork.size() > 1) {
      // Creation numbers are unique, so the keys order every live component exactly.
      st.startKeys.clear();
      for (ObjectId id : st.startWork) {
        auto* c = static_cast<Component*>(ObjectDB::Resolve(id));
        st.startKeys.push_back(c ? StartKey{false, ExecutionOrder::Get(typeid(*c)), c->creationSeq(), id}
                                 : StartKey{true, 0, 0, id});
      }
      std::sort(st.startKeys.begin(), st.startKeys.end(), [](const StartKey& a, const StartKey& b) {
        if (a.gone != b.gone) return b.gone;
        return a.order != b.order ? a.order < b.order : a.seq < b.seq;
      });
      for (size_t i = 0; i < st.startKeys.size(); ++i) st.startWork[i] = st.startKeys[i].id;
    }
    for (ObjectId id : st.startWork) {
      auto* c = static_cast<Component*>(ObjectDB::Resolve(id));
      if (!c) continue;
      c->startQueued_ = false;
      if (c->started_ || c->destroyQueued_ || !c->isActiveAndEnabled()) continue;
      c->started_ = true;
      ++st.starts;
      Guarded([&] { c->Start(); });
    }
    st.startWork.clear();
  }
}

void EngineCore::ResetForTests() {
  auto& st = S();
  bool advance = st.advanceManualClock;
  Routines::Clear();
  ObjectDB::ResetForTests();
  st.Reset();
  st.advanceManualClock = advance;
  {
    std::lock_guard<std::mutex> lock(MessageMutex());
    MessageQueue().clear();
  }
  Time::SetClock(nullptr);
  Time::Reset();
  ResetScenes();
}

void ExecutionOrder::SetFor(const std::type_info& type, int order) { Orders()[std::type_index(type)] = order; }
int ExecutionOrder::Get(const std::type_info& type) {
  auto& m = Orders();
  if (m.empty()) return 0;
  auto it = m.find(std::type_index(type));
  return it == m.end() ? 0 : it->second;
}

}  // namespace rt
