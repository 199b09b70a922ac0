#pragma once
// Game objects: a name, tag, layer, activity, a transform and components.
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "runtime/engine/component.h"
#include "runtime/engine/function_ref.h"
#include "runtime/engine/inline_list.h"
#include "runtime/engine/scene.h"
#include "runtime/engine/transform.h"
#include "runtime/engine/type_cast.h"

namespace rt {

class GameObject final : public Object {
 public:
  // Creates an active, root game object in the active scene.
  static GameObject* Create(std::string_view name = "New Game Object");
  // Creates it under `parent` (local pose identity), keeping the parent's layer untouched.
  static GameObject* Create(std::string_view name, Transform* parent);

  Transform* transform() const { return transform_; }
  GameObject* gameObject() { return this; }
  // A name that outgrows its room takes the room of a destroyed object's name where one is kept.
  void SetName(std::string_view n) override;

  const std::string& tag() const { return tag_; }
  void SetTag(std::string_view tag) { tag_ = tag.empty() ? std::string("Untagged") : std::string(tag); }
  bool CompareTag(std::string_view tag) const { return tag_ == tag; }
  // 0-31.
  int layer() const { return layer_; }
  void SetLayer(int layer);

  bool activeSelf() const { return activeSelf_; }
  bool activeInHierarchy() const { return activeInHierarchy_; }
  // Activation runs creation/enable callbacks of the subtree's components, deactivation their
  // disable callbacks (and ends their routines).
  void SetActive(bool active);
  Scene scene() const;

  template <class T, class... Args>
  T* AddComponent(Args&&... args) {
    static_assert(std::is_base_of_v<Component, T>);
    auto p = std::make_unique<T>(std::forward<Args>(args)...);
    T* raw = p.get();
    Attach(std::move(p));
    return rt::IsAlive(raw) ? raw : nullptr;
  }
  // Adds a component that was made elsewhere (a factory by type name). Returns it, or null if its
  // creation callback destroyed it.
  Component* AddComponent(std::unique_ptr<Component> component);
  // Adds a component by registered type name; unregistered names are refused with an error line.
  Component* AddComponent(std::string_view typeName);

  // In place for the usual few; a longer list moves to the heap.
  using ComponentList = InlineList<Component*, 6>;
  const ComponentList& components() const { return components_; }

  template <class T>
  T* GetComponent() const {
    for (Component* c : components_)
      if (auto* t = DynamicCast<T>(c); t && c->IsAlive()) return t;
    return nullptr;
  }
  template <class T>
  bool TryGetComponent(T*& out) const {
    return (out = GetComponent<T>()) != nullptr;
  }
  template <class T>
  std::vector<T*> GetComponents() const {
    std::vector<T*> out;
    AppendComponents(out);
    return out;
  }
  template <class T>
  void GetComponents(std::vector<T*>& out) const {
    out.clear();
    AppendComponents(out);
  }
  // Depth-first pre-order from this object; inactive objects only when asked.
  template <class T>
  T* GetComponentInChildren(bool includeInactive = false) const {
    T* found = nullptr;
    Walk(includeInactive, [&](const GameObject* g) { return (found = g->GetComponent<T>()) != nullptr; });
    return found;
  }
  template <class T>
  std::vector<T*> GetComponentsInChildren(bool includeInactive = false) const {
    std::vector<T*> out;
    GetComponentsInChildren(includeInactive, out);
    return out;
  }
  // Into the caller's list (emptied first), which keeps its memory between calls.
  template <class T>
  void GetComponentsInChildren(bool includeInactive, std::vector<T*>& out) const {
    out.clear();
    AppendComponentsInChildren(includeInactive, out);
  }
  // The same added to the end of the caller's list.
  template <class T>
  void AppendComponentsInChildren(bool includeInactive, std::vector<T*>& out) const {
    Walk(includeInactive, [&](const GameObject* g) {
      g->AppendComponents(out);
      return false;
    });
  }
  // This object, then its parents.
  template <class T>
  T* GetComponentInParent(bool includeInactive = false) const;
  template <class T>
  std::vector<T*> GetComponentsInParent(bool includeInactive = false) const;

  // An active object by name, or by path "A/B/C" from a root ("/A/B" anchors at a root too).
  static GameObject* Find(std::string_view nameOrPath);
  static GameObject* FindWithTag(std::string_view tag);
  static GameObject* FindGameObjectWithTag(std::string_view tag) { return FindWithTag(tag); }
  static std::vector<GameObject*> FindGameObjectsWithTag(std::string_view tag);

  void SendMessage(std::string_view method, SendMessageOptions opt = SendMessageOptions::RequireReceiver);
  void SendMessage(std::string_view method, const std::string& arg,
                   SendMessageOptions opt = SendMessageOptions::RequireReceiver);
  void SendMessageUpwards(std::string_view method, SendMessageOptions opt = SendMessageOptions::RequireReceiver);
  void SendMessageUpwards(std::string_view method, const std::string& arg,
                          SendMessageOptions opt = SendMessageOptions::RequireReceiver);
  void BroadcastMessage(std::string_view method, SendMessageOptions opt = SendMessageOptions::RequireReceiver);

  GameObject();
  ~GameObject() override;

 private:
  friend class EngineCore;
  friend class Transform;
  void Attach(std::unique_ptr<Component> c);
  bool SendMessageImpl(std::string_view method, const std::string* arg, bool upwards, bool broadcast);

  template <class T>
  void AppendComponents(std::vector<T*>& out) const {
    for (Component* c : components_)
      if (auto* t = DynamicCast<T>(c); t && c->IsAlive()) out.push_back(t);
  }
  template <class F>
  bool Walk(bool includeInactive, F&& visit) const {
    if (!includeInactive && !activeInHierarchy_) return false;
    if (visit(this)) return true;
    for (Transform* child : transform_->children())
      if (child->gameObject()->Walk(includeInactive, visit)) return true;
    return false;
  }

  Transform* transform_ = nullptr;
  ComponentList components_;
  std::string tag_ = "Untagged";
  int layer_ = 0;
  int sceneHandle_ = 0;  // roots only; children follow their root
  bool activeSelf_ = true;
  bool activeInHierarchy_ = true;
};

template <class T>
T* GameObject::GetComponentInParent(bool includeInactive) const {
  for (Transform* t = transform_; t; t = t->parent()) {
    GameObject* g = t->gameObject();
    if (!includeInactive && !g->activeInHierarchy()) continue;
    if (T* c = g->GetComponent<T>()) return c;
  }
  return nullptr;
}
template <class T>
std::vector<T*> GameObject::GetComponentsInParent(bool includeInactive) const {
  std::vector<T*> out;
  for (Transform* t = transform_; t; t = t->parent()) {
    GameObject* g = t->gameObject();
    if (!includeInactive && !g->activeInHierarchy()) continue;
    g->AppendComponents(out);
  }
  return out;
}

template <class T>
T* Component::GetComponent() const {
  return gameObject_->GetComponent<T>();
}
template <class T>
T* Component::GetComponentInChildren(bool inc) const {
  return gameObject_->GetComponentInChildren<T>(inc);
}
template <class T>
T* Component::GetComponentInParent(bool inc) const {
  return gameObject_->GetComponentInParent<T>(inc);
}
template <class T>
std::vector<T*> Component::GetComponents() const {
  return gameObject_->GetComponents<T>();
}
template <class T>
std::vector<T*> Component::GetComponentsInChildren(bool inc) const {
  return gameObject_->GetComponentsInChildren<T>(inc);
}
template <class T>
std::vector<T*> Component::GetComponentsInParent(bool inc) const {
  return gameObject_->GetComponentsInParent<T>(inc);
}

// Every live component of type T on objects of the loaded scenes (and the persistent one): roots in
// scene load order, each tree in pre-order.
template <class T>
std::vector<T*> FindObjectsOfType(bool includeInactive = false);
// The same into the caller's list (emptied first), which keeps its room between calls.
template <class T>
void FindObjectsOfType(std::vector<T*>& out, bool includeInactive = false);
template <class T>
T* FindObjectOfType(bool includeInactive = false);

namespace detail {
// Calls visit(GameObject*) for every root object of every loaded scene, the persistent scene last;
// a root destroyed by an earlier visit is skipped.
void ForEachRoot(FunctionRef<void(GameObject*)> visit);
}  // namespace detail

template <class T>
void FindObjectsOfType(std::vector<T*>& out, bool includeInactive) {
  out.clear();
  detail::ForEachRoot([&](GameObject* root) { root->AppendComponentsInChildren(includeInactive, out); });
}
template <class T>
std::vector<T*> FindObjectsOfType(bool includeInactive) {
  std::vector<T*> out;
  FindObjectsOfType(out, includeInactive);
  return out;
}
template <class T>
T* FindObjectOfType(bool includeInactive) {
  T* found = nullptr;
  detail::ForEachRoot([&](GameObject* root) {
    if (!found) found = root->GetComponentInChildren<T>(includeInactive);
  });
  return found;
}

}  // namespace rt
