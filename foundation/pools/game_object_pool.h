#pragma once
// Reuse of scene objects made from templates (hit particles, shells, effects, shield pieces).
// Pooling is off on the lowest device tier: every Alloc copies and every Recycle destroys.
// Game thread only.
#include <algorithm>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "runtime/engine/game_object.h"

namespace Base {

class GameObjectPool {
 public:
  static constexpr int MAX_QUEUE_SIZE = 128;

  // An instance of the template (a scene object or a template asset), or null for a null
  // template. The pool neither activates nor places it.
  static rt::GameObject* Alloc(const rt::Object* prototype);
  // Gives an instance back; clears the caller's reference unless the instance is already cached
  // and alive.
  static void Recycle(rt::GameObject*& instance);
  // Cached instances that still exist.
  static int GetAliveCounts();
  // Logs the cache, drops destroyed entries and empty templates; returns the alive count. The
  // flag has no effect.
  static int PrintStatus(bool gc_collect);
  static void DestroyAllCached();

  // For tests and diagnostics: cached entries (alive or not) of one template.
  static int CachedCount(const rt::Object* prototype);

  // Tell a pooled object's recycle-aware parts that it is handed out or given back; put in by the
  // app shell's pooled-object root.
  static inline void (*notifyAlloc)(rt::GameObject* instance) = nullptr;
  static inline void (*notifyRecycle)(rt::GameObject* instance) = nullptr;

 private:
  // A map from int keys (instance or template ids) kept as one sorted vector, in key order:
  // lookups by binary search, and emptying it keeps its room, so handing out, giving back and
  // refilling after a reset reuse memory (a node map allocated on every insertion).
  template <class V>
  class IntMap {
   public:
    using Entry = std::pair<int, V>;
    using iterator = typename std::vector<Entry>::iterator;
    iterator begin() { return items_.begin(); }
    iterator end() { return items_.end(); }
    iterator find(int key) {
      auto it = Lower(key);
      return it != items_.end() && it->first == key ? it : items_.end();
    }
    // The entry of `key`, added with `made()` as its value when missing.
    template <class Make>
    V& GetOr(int key, Make&& made) {
      auto it = Lower(key);
      if (it == items_.end() || it->first != key) it = items_.insert(it, Entry{key, made()});
      return it->second;
    }
    V& operator[](int key) {
      return GetOr(key, [] { return V{}; });
    }
    void erase(int key) {
      if (auto it = find(key); it != items_.end()) items_.erase(it);
    }
    iterator erase(iterator it) { return items_.erase(it); }
    size_t size() const { return items_.size(); }
    bool empty() const { return items_.empty(); }
    void clear() { items_.clear(); }
    void reserve(size_t n) { items_.reserve(n); }

   private:
    iterator Lower(int key) {
      return std::lower_bound(items_.begin(), items_.end(), key, [](const Entry& e, int k) { return e.first < k; });
    }
    std::vector<Entry> items_;
  };
  // Cached instances of one template by instance id, in id order.
  using Inner = IntMap<rt::Ref<rt::GameObject>>;
  // A template's inner map: a retired one when there is one, else a new one with room for the
  // most a template may cache, so it never grows.
  static Inner NewInner();
  // Keeps an inner map's room for the next template (its entries dropped).
  static void Retire(Inner& inner);

  // Room taken when the program loads, for a level's worth of pooled templates and their
  // copies: a template first pooled mid-fight then costs no heap call.
  static constexpr int kPrimedTemplates = 32;
  static constexpr int kPrimedInstances = 1024;
  static void Prime();

  static inline IntMap<Inner> _cache;
  static inline IntMap<int> _instance;
  static inline std::vector<int> _rm;
  static inline std::vector<int> _rm_gc;
  static inline std::vector<Inner> _spare;
  friend struct GameObjectPoolReset;
};

}  // namespace Base

// A name-keyed cache of templates.
class PrefabsCache {
 public:
  std::map<std::string, rt::Ref<rt::Object>> hash;

  // A null object is refused with "Can not be null"; an existing name gets the new object.
  void AddPrefabs(const std::string& name, rt::Object* obj);
  // The scene object stored under the name, or null.
  rt::GameObject* GetPrefabs(const std::string& file);
  // Destroys every cached object at once and empties the table.
  void Clear();
  static void PrintCacheStatus();
};

// Copies of templates of the old-resources bundle.
class PrefabsMgr {
 public:
  // A new copy of the template "oldres/" + asset + ".prefab", at its own pose; null (logged when
  // `show_error`) when there is no such template.
  static rt::GameObject* Load(const std::string& asset, bool show_error);
  // The old-resources loader's template of that name, or null without a loader or template; put in
  // by the loader.
  static inline rt::Prefab* (*oldResTemplate)(const std::string& asset) = nullptr;
  static void Destroy(rt::Object* obj) { rt::Object::Destroy(obj); }
  static void DestroyImmediate(rt::Object* obj) { rt::Object::DestroyImmediate(obj); }
};
