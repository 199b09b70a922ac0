/*
 * Hands out copies of template objects and takes them back inactive for reuse. Alloc records in
 * _instance which template an object came from; Recycle needs that record and the template's entry
 * in _cache to keep the object, and destroys it when either is absent. Emptied inner maps pass
 * through _spare, so the next template reuses their memory. The rest is a table of named templates
 * and a loader that copies one by name.
 */
#include "foundation/pools/game_object_pool.h"

#include "foundation/config/dev_config.h"
#include "foundation/core/singleton.h"
#include "runtime/engine/log.h"
#include "runtime/engine/statics.h"
#include "runtime/engine/template.h"

namespace Base {

struct GameObjectPoolReset {
  // The inner maps are retired before _cache is cleared, so their room goes to _spare instead of
  // being freed. Cached objects are dropped without a Destroy call.
  static void Run() {
    for (auto& [tid, inner] : GameObjectPool::_cache) GameObjectPool::Retire(inner);
    GameObjectPool::_cache.clear();
    GameObjectPool::_instance.clear();
    GameObjectPool::_rm.clear();
    GameObjectPool::_rm_gc.clear();
  }
  static void Prime() { GameObjectPool::Prime(); }
};
RT_STATIC_RESET(GameObjectPool, { GameObjectPoolReset::Run(); });

void GameObjectPool::Prime() {
  _cache.reserve(kPrimedTemplates);
  _instance.reserve(kPrimedInstances);
  _rm.reserve(MAX_QUEUE_SIZE);
  _rm_gc.reserve(MAX_QUEUE_SIZE);
  _spare.reserve(kPrimedTemplates);
  while (int(_spare.size()) < kPrimedTemplates) {
    _spare.emplace_back();
    _spare.back().reserve(MAX_QUEUE_SIZE);
  }
}

namespace {
// Runs Prime while the program loads; only the side effect matters. The pool's static members are
// defined earlier, in the header, so they are constructed before this initialiser reserves room in
// them.
[[maybe_unused]] const bool kPrimed = (GameObjectPoolReset::Prime(), true);
}  // namespace

namespace {

bool PoolingOff() { return DevConfig::MemoryOrCpuUseageTypeIsTie(); }

rt::GameObject* Copy(const rt::Object* prototype) {
  return dynamic_cast<rt::GameObject*>(rt::Object::Instantiate(prototype));
}

void NotifyAlloc(rt::GameObject* go) {
  if (go && GameObjectPool::notifyAlloc) GameObjectPool::notifyAlloc(go);
}

}  // namespace

GameObjectPool::Inner GameObjectPool::NewInner() {
  Inner inner;
  if (!_spare.empty()) {
    inner = std::move(_spare.back());
    _spare.pop_back();
  } else {
    inner.reserve(MAX_QUEUE_SIZE);
  }
  return inner;
}

// Leaves `inner` moved-from, so callers erase its _cache entry or clear the whole table right
// after.
void GameObjectPool::Retire(Inner& inner) {
  inner.clear();
  _spare.push_back(std::move(inner));
}

rt::GameObject* GameObjectPool::Alloc(const rt::Object* prototype) {
  if (!rt::IsAlive(prototype)) return nullptr;
  if (PoolingOff()) {
    rt::GameObject* copy = Copy(prototype);
    NotifyAlloc(copy);
    return copy;
  }
  int tid = prototype->GetInstanceID();
  // A copy made below may run code that pools other templates: `inner` is not used after it.
  Inner& inner = _cache.GetOr(tid, NewInner);
  rt::GameObject* result = nullptr;
  for (auto& [id, ref] : inner) {
    // Ids are collected here and erased after the loop, since erasing now would shift the vector
    // being walked. With ids 10 dead, 14 alive and 20 alive, 10 and 14 leave the map, 14 is handed
    // out and 20 stays.
    _rm.push_back(id);
    if (ref) {
      result = ref.get();
      break;
    }
  }
  for (int id : _rm) inner.erase(id);
  // Emptied before Copy, because code run by the copy may call Alloc again and use the same list.
  _rm.clear();
  if (!result) result = Copy(prototype);
  if (!result) return nullptr;
  _instance[result->GetInstanceID()] = tid;
  NotifyAlloc(result);
  return result;
}

void GameObjectPool::Recycle(rt::GameObject*& instance) {
  if (!rt::IsAlive(instance)) return;
  int iid = instance->GetInstanceID();
  if (!PoolingOff()) {
    auto t = _instance.find(iid);
    if (t != _instance.end()) {
      auto c = _cache.find(t->second);
      // Destroyed entries count towards the bound too: at 127 entries this object becomes the
      // 128th, at 128 it is destroyed.
      if (c != _cache.end() && int(c->second.size()) < MAX_QUEUE_SIZE) {
        Inner& inner = c->second;
        auto held = inner.find(iid);
        if (held != inner.end() && held->second) return;  // already cached and alive
        inner[iid] = instance;
        // Called before SetActive, so the object's parts hear of the return before they are
        // switched off.
        if (notifyRecycle) notifyRecycle(instance);
        instance->SetActive(false);
        instance = nullptr;
        return;
      }
    }
  }
  rt::Object::Destroy(instance);
  instance = nullptr;
}

int GameObjectPool::GetAliveCounts() {
  int alive = 0;
  for (auto& [tid, inner] : _cache)
    for (auto& [id, ref] : inner) alive += bool(ref);
  return alive;
}

int GameObjectPool::PrintStatus(bool) {
  rt::Debug::Log("GameObjectPoolCache:  start");
  int alive = 0, gc1 = 0, gc2 = 0;
  for (auto& [tid, inner] : _cache) {
    if (inner.empty()) continue;
    int seen = 0;
    std::string lastName;
    for (auto& [id, ref] : inner) {
      if (ref) {
        ++seen;
        lastName = ref->name();
      } else {
        _rm_gc.push_back(id);
      }
    }
    alive += seen;
    for (int id : _rm_gc) inner.erase(id);
    gc1 += int(_rm_gc.size());
    _rm_gc.clear();
    if (seen > 0)
      rt::Debug::Log("GameObjectPoolCache:id=" + std::to_string(tid) + " num=" + std::to_string(inner.size()) +
                     " name=" + lastName);
  }
  for (auto it = _cache.begin(); it != _cache.end();) {
    if (it->second.empty()) {
      // Retire must come before the erase, which would free the map's storage. gc2 counts dropped
      // templates, gc1 single entries.
      Retire(it->second);
      it = _cache.erase(it);
      ++gc2;
    } else {
      ++it;
    }
  }
  rt::Debug::Log("GameObjectPoolCache:  end  alive=" + std::to_string(alive) + " gc1=" + std::to_string(gc1) +
                 " gc2=" + std::to_string(gc2));
  return alive;
}

// Objects currently handed out are not touched. Their templates have no entry after this, so
// recycling them destroys them unless a new Alloc of the template has made one.
void GameObjectPool::DestroyAllCached() {
  for (auto& [tid, inner] : _cache) {
    for (auto& [id, ref] : inner)
      if (ref) rt::Object::Destroy(ref.get());
    Retire(inner);
  }
  _cache.clear();
}

int GameObjectPool::CachedCount(const rt::Object* prototype) {
  if (!prototype) return 0;
  auto it = _cache.find(prototype->GetInstanceID());
  return it == _cache.end() ? 0 : int(it->second.size());
}

}  // namespace Base

// A destroyed object is refused like a null one. Replacing a name does not destroy the object
// stored before.
void PrefabsCache::AddPrefabs(const std::string& name, rt::Object* obj) {
  if (!rt::IsAlive(obj)) {
    rt::Debug::LogError("Can not be null");
    return;
  }
  hash[name] = obj;
}

rt::GameObject* PrefabsCache::GetPrefabs(const std::string& file) {
  auto it = hash.find(file);
  return it == hash.end() ? nullptr : dynamic_cast<rt::GameObject*>(it->second.get());
}

void PrefabsCache::Clear() {
  for (auto& [name, ref] : hash)
    if (ref) rt::Object::DestroyImmediate(ref.get());
  hash.clear();
  rt::Debug::LogWarning("clear prefabs cache done");
}

void PrefabsCache::PrintCacheStatus() {
  auto& self = Singleton<PrefabsCache>::ins();
  rt::Debug::Log("PrefabsCache: " + std::to_string(self->hash.size()) + " in Cache");
  for (auto& [name, ref] : self->hash) rt::Debug::Log("PrefabsCache: " + name);
}

rt::GameObject* PrefabsMgr::Load(const std::string& asset, bool show_error) {
  rt::Prefab* prefab = oldResTemplate ? oldResTemplate(asset) : nullptr;
  if (!prefab) {
    if (show_error) rt::Debug::LogError("PrefabsMgr.Load can not find" + asset);
    return nullptr;
  }
  // Without a parent the copy takes the template root's own position and local rotation.
  return rt::Object::Instantiate(prefab);
}
