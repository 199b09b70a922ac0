#pragma once
// Engine objects, their slot table and weak handles.
//
// Every engine object (game objects, components, assets) lives in one slot table. A Ref<T> is a
// slot index plus a generation: it resolves with one indexed load and a compare, and tests false
// once the object is destroyed. Destroyed objects are unlinked at once; their memory is released
// at the end of the frame, so a pointer held across a callback that destroyed it stays readable.
// Destructors of engine objects must not touch other engine objects: teardown that needs them
// belongs in OnKill, which runs while everything around is still alive.
#include <cassert>
#include <cstdint>
#include <cstddef>
#include <memory>
#include <new>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

namespace rt {

class GameObject;
class Component;
class Transform;
class Prefab;
struct Vector3;
struct Quaternion;

struct ObjectId {
  uint32_t index = 0;
  uint32_t generation = 0;
  constexpr bool IsNull() const { return index == 0; }
  constexpr bool operator==(const ObjectId&) const = default;
};

enum class HideFlags : uint32_t {
  None = 0,
  HideInHierarchy = 1,
  HideInInspector = 2,
  DontSaveInEditor = 4,
  NotEditable = 8,
  DontSaveInBuild = 16,
  DontUnloadUnusedAsset = 32,
  DontSave = 52,
  HideAndDontSave = 61,
};
constexpr HideFlags operator|(HideFlags a, HideFlags b) { return HideFlags(uint32_t(a) | uint32_t(b)); }
constexpr HideFlags operator&(HideFlags a, HideFlags b) { return HideFlags(uint32_t(a) & uint32_t(b)); }

class Object {
 public:
  Object();
  virtual ~Object();
  Object(const Object&) = delete;
  Object& operator=(const Object&) = delete;

  // Engine objects come from per-thread lists of freed objects by size class: a game that keeps
  // making and destroying objects (shots, pick-ups, effects) reuses their memory.
  static void* operator new(std::size_t size);
  static void operator delete(void* p, std::size_t size) noexcept;
  // Over-aligned types go to the heap as they are.
  static void* operator new(std::size_t size, std::align_val_t al) { return ::operator new(size, al); }
  static void operator delete(void* p, std::size_t size, std::align_val_t al) noexcept { ::operator delete(p, al); }
  // Objects made and recycled on this thread so far (for tests).
  static uint64_t RecycledAllocations();

  // Never reused within a process run.
  int GetInstanceID() const { return instanceId_; }
  ObjectId id() const { return id_; }
  bool IsAlive() const { return alive_; }
  // Destroy was called: the object dies at the end of the frame.
  bool IsDestroyQueued() const { return destroyQueued_; }

  virtual const std::string& name() const { return name_; }
  virtual void SetName(std::string_view n) { name_ = n; }
  HideFlags hideFlags = HideFlags::None;

  // Destroys at the end of the frame (or after `delaySeconds` of scaled time).
  static void Destroy(Object* obj, float delaySeconds = 0);
  // Destroys at once.
  static void DestroyImmediate(Object* obj);
  // Moves a root game object (or a component's object) into the persistent scene.
  static void KeepAcrossScenes(Object* obj);

  // A copy. A game object is copied with its whole tree (a component: its object's tree, and the
  // copy's matching component is returned): references into the tree point into the copy,
  // references outside stay; see template.h for the callback order. Without a parent the copy
  // keeps the original's world pose; with one, its local pose unless worldPositionStays. Other
  // engine objects of registered types are copied member by member. The copy's name is the
  // original's + "(Clone)".
  static Object* Instantiate(const Object* original, Transform* parent = nullptr, bool worldPositionStays = false);
  static Object* Instantiate(const Object* original, const Vector3& position, const Quaternion& rotation,
                             Transform* parent = nullptr);
  // A template asset's copy is a game object.
  static GameObject* Instantiate(const Prefab* original, Transform* parent = nullptr, bool worldPositionStays = false);
  static GameObject* Instantiate(const Prefab* original, const Vector3& position, const Quaternion& rotation,
                                 Transform* parent = nullptr);
  template <class T>
  static T* Instantiate(const T* original, Transform* parent = nullptr, bool worldPositionStays = false) {
    return dynamic_cast<T*>(Instantiate(static_cast<const Object*>(original), parent, worldPositionStays));
  }
  template <class T>
  static T* Instantiate(const T* original, const Vector3& position, const Quaternion& rotation,
                        Transform* parent = nullptr) {
    return dynamic_cast<T*>(Instantiate(static_cast<const Object*>(original), position, rotation, parent));
  }

  // Creates an engine object that is not part of a scene (assets, materials, ...).
  template <class T, class... Args>
  static T* New(Args&&... args) {
    static_assert(std::is_base_of_v<Object, T>);
    auto p = std::make_unique<T>(std::forward<Args>(args)...);
    T* raw = p.get();
    Register(std::move(p));
    return raw;
  }

 protected:
  // Teardown hook: the object is being destroyed (after its script callbacks ran). Overrides must
  // call the base.
  virtual void OnKill();

 private:
  friend class ObjectDB;
  friend class GameObject;
  friend class Component;
  friend class EngineCore;
  static void Register(std::unique_ptr<Object> obj);

  std::string name_;
  ObjectId id_;
  int instanceId_ = 0;
  bool alive_ = false;
  bool destroyQueued_ = false;
};

// The slot table. Game-thread only.
class ObjectDB {
 public:
  static Object* Resolve(ObjectId id) {
    if (id.index == 0 || id.index >= slots_.size()) return nullptr;
    const Slot& s = slots_[id.index];
    return s.generation == id.generation ? s.object : nullptr;
  }
  static ObjectId Add(std::unique_ptr<Object> obj);
  // Unlinks the object from its slot (every Ref to it tests false) and parks its memory until
  // FlushGraveyard.
  static void Release(Object* obj);
  // Frees the memory of objects released since the last flush.
  static void FlushGraveyard();
  static size_t liveCount() { return live_; }
  static int NextInstanceId() { return ++lastInstanceId_; }
  // Calls fn(Object*) for every live object, in slot order.
  template <class F>
  static void ForEach(F&& fn) {
    for (size_t i = 1; i < slots_.size(); ++i)
      if (slots_[i].object) fn(slots_[i].object);
  }
  // Releases every live object and frees them all (at exit, and between tests).
  static void ReleaseAll();
  static void ResetForTests();

 private:
  struct Slot {
    Object* object = nullptr;
    uint32_t generation = 1;
    uint32_t nextFree = 0;
  };
  static std::vector<Slot> slots_;
  static std::vector<std::unique_ptr<Object>> owned_;  // parallel to slots_
  static std::vector<std::unique_ptr<Object>> graveyard_;
  static std::vector<std::unique_ptr<Object>> burying_;  // the batch being freed (keeps its room)
  static bool flushing_;
  static uint32_t freeHead_;
  static size_t live_;
  static int lastInstanceId_;
};

// Weak handle to an engine object; tests false once the object is destroyed.
template <class T>
class Ref {
 public:
  constexpr Ref() = default;
  constexpr Ref(std::nullptr_t) {}                                          // NOLINT
  Ref(T* p) : id_(p ? static_cast<const Object*>(p)->id() : ObjectId{}) {}  // NOLINT
  template <class U, class = std::enable_if_t<std::is_convertible_v<U*, T*>>>
  Ref(const Ref<U>& o) : id_(o.id()) {}  // NOLINT

  T* get() const { return static_cast<T*>(ObjectDB::Resolve(id_)); }
  T* operator->() const {
    T* p = get();
    assert(p && "dereferenced a dead Ref");
    return p;
  }
  T& operator*() const { return *operator->(); }
  // No cast: a handle of a type only declared here can still be tested.
  explicit operator bool() const { return ObjectDB::Resolve(id_) != nullptr; }
  ObjectId id() const { return id_; }
  void reset() { id_ = {}; }

  // Checked down-cast.
  template <class U>
  Ref<U> As() const {
    return Ref<U>(dynamic_cast<U*>(get()));
  }

  // Handles compare by identity; a dead handle equals null.
  template <class U>
  bool operator==(const Ref<U>& o) const {
    return get() == o.get();
  }
  bool operator==(std::nullptr_t) const { return ObjectDB::Resolve(id_) == nullptr; }
  bool operator==(const T* p) const { return get() == p; }

 private:
  ObjectId id_;
};

// Weak handle to an engine object seen through an interface it implements (the interface is not
// itself an Object); tests false once the object is destroyed.
template <class I>
class InterfaceRef {
 public:
  constexpr InterfaceRef() = default;
  constexpr InterfaceRef(std::nullptr_t) {}               // NOLINT
  InterfaceRef(I* p) : ref_(dynamic_cast<Object*>(p)) {}  // NOLINT

  I* get() const { return dynamic_cast<I*>(ref_.get()); }
  I* operator->() const {
    I* p = get();
    assert(p && "dereferenced a dead InterfaceRef");
    return p;
  }
  explicit operator bool() const { return get() != nullptr; }
  bool operator==(const InterfaceRef& o) const { return get() == o.get(); }
  void reset() { ref_.reset(); }

 private:
  Ref<Object> ref_;
};

// Liveness test that reads like the engine's null check on raw pointers too.
inline bool IsAlive(const Object* o) { return o && o->IsAlive(); }

}  // namespace rt
