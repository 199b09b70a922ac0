/*
 * Builds game objects, finds them by name, path or tag, delivers messages to their components and
 * changes their place in the hierarchy. Create makes the object and its transform, then links it
 * either into a parent's child list or into a scene's root list; SetParent later moves it between
 * those lists. Lookups visit the scene roots and walk down from each, skipping inactive subtrees.
 * Activation and attachment end in EngineCore, which may run component callbacks, so links and
 * flags are written before those calls. Message delivery holds ids instead of pointers because a
 * handler may destroy its targets.
 */
#include "runtime/engine/game_object.h"

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "runtime/engine/engine.h"
#include "runtime/engine/log.h"
#include "runtime/engine/parent_change.h"
#include "runtime/engine/string_room.h"
#include "runtime/engine/type_registry.h"

namespace rt {

GameObject::GameObject() = default;
GameObject::~GameObject() {
  // Hands the name's buffer back for later names to reuse; a thread may have no room, in which
  // case the string frees it as usual.
  if (detail::StringRoom* room = detail::ThreadNameRoom()) room->Give(name_);
}

void GameObject::SetName(std::string_view n) { detail::AssignKept(detail::ThreadNameRoom(), name_, n); }

void EngineCore::AppendToName(GameObject* go, std::string_view suffix) {
  detail::AppendKept(detail::ThreadNameRoom(), go->name_, suffix);
}

GameObject* GameObject::Create(std::string_view name) { return Create(name, nullptr); }

GameObject* GameObject::Create(std::string_view name, Transform* parent) {
  GameObject* go = Object::New<GameObject>();
  go->SetName(name);
  auto t = std::make_unique<Transform>();
  // Set before Attach, which moves ownership away and can run callbacks that read the transform.
  // The transform is thereby the first entry in components_.
  go->transform_ = t.get();
  go->Attach(std::move(t));
  // A null or destroyed parent makes the new object a root in the creation scene.
  if (parent && parent->IsAlive()) {
    go->transform_->parent_ = parent;
    parent->children_.push_back(go->transform_);
    parent->kidsClean_ = false;
    // Copied directly from the parent: below an inactive parent the object has activeSelf true but
    // activeInHierarchy false.
    go->activeInHierarchy_ = parent->gameObject()->activeInHierarchy();
  } else {
    EngineCore::AddRoot(go, EngineCore::creationSceneHandle());
  }
  return go;
}

void GameObject::Attach(std::unique_ptr<Component> c) {
  Component* raw = c.get();
  // The owner, the registration and the list entry must all be in place before OnAttached, whose
  // callbacks may look up the object or its other components.
  raw->gameObject_ = this;
  Object::Register(std::move(c));
  components_.push_back(raw);
  EngineCore::OnAttached(raw);
}

Component* GameObject::AddComponent(std::unique_ptr<Component> component) {
  if (!component) return nullptr;
  Component* raw = component.get();
  Attach(std::move(component));
  // The creation callback may already have destroyed the component. Reading it here is still
  // possible because the memory of dead objects is freed at the end of the frame.
  return raw->IsAlive() ? raw : nullptr;
}

void GameObject::SetLayer(int layer) {
  if (layer < 0 || layer > 31) {
    Debug::LogError("A game object can only be in one layer. The layer needs to be in the range [0...31]");
    return;
  }
  layer_ = layer;
}

void GameObject::SetActive(bool active) {
  if (activeSelf_ == active) return;
  activeSelf_ = active;
  EngineCore::RefreshActivity(this);
}

Scene GameObject::scene() const {
  // Only a root's handle counts; a child's own field may be 0 or name a scene it was in earlier as
  // a root.
  const Transform* r = transform_->root();
  return Scene(r->gameObject()->sceneHandle_);
}

namespace {
// Expects the path without its leading slash: "A/B/C" splits into the root name "A" and "B/C" for
// Transform::Find. An inactive match does not end the search, so a later root of the same name can
// still supply the result.
GameObject* FindAnchored(std::string_view path) {
  size_t slash = path.find('/');
  std::string_view first = path.substr(0, slash);
  std::string_view rest = slash == std::string_view::npos ? std::string_view{} : path.substr(slash + 1);
  GameObject* found = nullptr;
  detail::ForEachRoot([&](GameObject* root) {
    // ForEachRoot cannot be stopped early, so visits after a hit return at once.
    if (found || root->name() != first) return;
    Transform* t = rest.empty() ? root->transform() : root->transform()->Find(rest);
    if (t && t->gameObject()->activeInHierarchy()) found = t->gameObject();
  });
  return found;
}
}  // namespace

GameObject* GameObject::Find(std::string_view nameOrPath) {
  if (nameOrPath.empty()) return nullptr;
  if (nameOrPath.front() == '/') return FindAnchored(nameOrPath.substr(1));
  if (nameOrPath.find('/') != std::string_view::npos) {
    // A relative path matches at any depth: find objects named like its first part.
    size_t slash = nameOrPath.find('/');
    std::string_view first = nameOrPath.substr(0, slash), rest = nameOrPath.substr(slash + 1);
    GameObject* found = nullptr;
    detail::ForEachRoot([&](GameObject* root) {
      if (found) return;
      root->Walk(false, [&](const GameObject* g) {
        if (g->name() != first) return false;
        Transform* t = g->transform()->Find(rest);
        // Transform::Find may return an inactive object; returning false continues the walk to
        // other objects with the first name.
        if (!t || !t->gameObject()->activeInHierarchy()) return false;
        found = t->gameObject();
        return true;
      });
    });
    return found;
  }
  GameObject* found = nullptr;
  detail::ForEachRoot([&](GameObject* root) {
    if (found) return;
    root->Walk(false, [&](const GameObject* g) {
      if (g->name() != nameOrPath) return false;
      found = const_cast<GameObject*>(g);
      return true;
    });
  });
  return found;
}

GameObject* GameObject::FindWithTag(std::string_view tag) {
  GameObject* found = nullptr;
  detail::ForEachRoot([&](GameObject* root) {
    if (found) return;
    // Objects without a tag of their own hold "Untagged", so that text finds the first active one
    // of them.
    root->Walk(false, [&](const GameObject* g) {
      if (!g->CompareTag(tag)) return false;
      found = const_cast<GameObject*>(g);
      return true;
    });
  });
  return found;
}

std::vector<GameObject*> GameObject::FindGameObjectsWithTag(std::string_view tag) {
  std::vector<GameObject*> out;
  detail::ForEachRoot([&](GameObject* root) {
    root->Walk(false, [&](const GameObject* g) {
      if (g->CompareTag(tag)) out.push_back(const_cast<GameObject*>(g));
      // Never stops the walk, so matches are gathered from the whole active tree in pre-order.
      return false;
    });
  });
  return out;
}

// A null arg means the message carries no argument, and broadcast takes precedence over upwards.
// The result is true if at least one component handled the message.
bool GameObject::SendMessageImpl(std::string_view method, const std::string* arg, bool upwards, bool broadcast) {
  bool any = false;
  auto deliver = [&](GameObject* g) {
    // Ids are taken just before delivery to this object: a component destroyed by an earlier
    // handler resolves to null and is skipped, and one added meanwhile waits for the next message.
    std::vector<ObjectId> ids;
    for (Component* c : g->components_) ids.push_back(c->id());
    for (ObjectId id : ids) {
      auto* c = static_cast<Component*>(ObjectDB::Resolve(id));
      // Disabled behaviours still receive messages, as in the engine.
      if (c) any |= InvokeMessage(c, method, arg);
    }
  };
  if (broadcast) {
    std::vector<ObjectId> all;
    // Broadcast leaves out inactive objects, whereas the direct and upward forms do not check
    // activity.
    Walk(false, [&](const GameObject* g) {
      all.push_back(g->id());
      return false;
    });
    for (ObjectId id : all)
      if (auto* g = static_cast<GameObject*>(ObjectDB::Resolve(id))) deliver(g);
  } else if (upwards) {
    std::vector<ObjectId> chain;
    for (Transform* t = transform_; t; t = t->parent()) chain.push_back(t->gameObject()->id());
    for (ObjectId id : chain)
      if (auto* g = static_cast<GameObject*>(ObjectDB::Resolve(id))) deliver(g);
  } else {
    deliver(this);
  }
  return any;
}

static void ReportNoReceiver(const GameObject* go, std::string_view method, SendMessageOptions opt, bool any) {
  if (!any && opt == SendMessageOptions::RequireReceiver)
    Debug::LogError(fmt::format("SendMessage {} has no receiver!", method));
}

void GameObject::SendMessage(std::string_view m, SendMessageOptions o) {
  ReportNoReceiver(this, m, o, SendMessageImpl(m, nullptr, false, false));
}
void GameObject::SendMessage(std::string_view m, const std::string& a, SendMessageOptions o) {
  ReportNoReceiver(this, m, o, SendMessageImpl(m, &a, false, false));
}
void GameObject::SendMessageUpwards(std::string_view m, SendMessageOptions o) {
  ReportNoReceiver(this, m, o, SendMessageImpl(m, nullptr, true, false));
}
void GameObject::SendMessageUpwards(std::string_view m, const std::string& a, SendMessageOptions o) {
  ReportNoReceiver(this, m, o, SendMessageImpl(m, &a, true, false));
}
void GameObject::BroadcastMessage(std::string_view m, SendMessageOptions o) {
  ReportNoReceiver(this, m, o, SendMessageImpl(m, nullptr, false, true));
}

// Parenting lives here: it moves objects between scene root lists.
namespace {
ParentChangeWrap parentChangeWrap_ = nullptr;
thread_local bool wrappedChange_ = false;
}  // namespace

void SetParentChangeWrap(ParentChangeWrap wrap) { parentChangeWrap_ = wrap; }

void Transform::SetParent(Transform* parent, bool worldPositionStays) {
  // Takes the mark and clears it before any early return, so it cannot leak into a later or nested
  // call.
  const bool wrapped = std::exchange(wrappedChange_, false);
  if (parent == parent_) return;
  if (parent && parent->IsChildOf(this)) {
    Debug::LogError("Cannot make a transform a child of itself or of its own children");
    return;
  }
  // The wrapper calls back here for the change itself: that call (marked) skips the wrapper; any
  // parent change nested in it is wrapped again.
  if (ParentChangeWrap wrap = parentChangeWrap_; wrap && !wrapped) {
    // Lives on this stack frame, so the wrapper must call back before it returns; without that
    // call the parent does not change.
    struct Move {
      Transform* self;
      Transform* parent;
      bool stays;
    } move{this, parent, worldPositionStays};
    wrap(
        this, worldPositionStays,
        [](void* m) {
          auto* mv = static_cast<Move*>(m);
          wrappedChange_ = true;
          mv->self->SetParent(mv->parent, mv->stays);
        },
        &move);
    return;
  }
  // The world pose is read while the old parent is still linked, since it derives from the parent
  // chain.
  Vector3 wp;
  Quaternion wr;
  Vector3 ls = lossyScale();
  if (worldPositionStays) {
    wp = position();
    wr = rotation();
  }
  GameObject* go = gameObject();
  if (parent_) {
    auto& sib = parent_->children_;
    sib.erase(std::remove(sib.begin(), sib.end(), this), sib.end());
  } else {
    // Preserves the handle across RemoveRoot, so that detaching later returns the object to the
    // scene where it was last a root. A handle of 0 falls back to the creation scene.
    int handle = go->sceneHandle_;
    EngineCore::RemoveRoot(go);
    go->sceneHandle_ = handle;
  }
  parent_ = parent;
  if (parent) {
    parent->children_.push_back(this);
    parent->kidsClean_ = false;
  } else {
    EngineCore::AddRoot(go, go->sceneHandle_ ? go->sceneHandle_ : EngineCore::creationSceneHandle());
  }
  if (worldPositionStays) {
    if (parent) {
      localPosition_ = parent->InverseTransformPoint(wp);
      localRotation_ = Quaternion::Normalize(Quaternion::Inverse(parent->rotation()) * wr);
      Vector3 ps = parent->lossyScale();
      // Divides per axis: world scale 6 under a parent scale of 2 gives local 3. A zero parent
      // axis gives 0 instead of a division by zero.
      localScale_ = {ps.x != 0 ? ls.x / ps.x : 0, ps.y != 0 ? ls.y / ps.y : 0, ps.z != 0 ? ls.z / ps.z : 0};
    } else {
      localPosition_ = wp;
      localRotation_ = wr;
      localScale_ = ls;
    }
  }
  Changed();
  // Comes last because the callbacks it may run should see the finished links and pose.
  EngineCore::RefreshActivity(go);
}

void Transform::SetSiblingIndex(int index) {
  if (!parent_) {
    EngineCore::MoveRoot(gameObject(), index);
    return;
  }
  auto& sib = parent_->children_;
  // Removal comes first, so the index counts the remaining siblings: moving A to 1 in A, B, C
  // gives B, A, C. Clamping sends negative values to the front and large ones to the end.
  sib.erase(std::remove(sib.begin(), sib.end(), this), sib.end());
  index = std::clamp(index, 0, int(sib.size()));
  sib.insert(sib.begin() + index, this);
}

// With three children this passes 3, which is clamped to 2 once the transform itself is removed.
void Transform::SetAsLastSibling() { SetSiblingIndex(parent_ ? int(parent_->children_.size()) : 1 << 30); }

// Relies on SetParent removing each child from children_ to end the loop; the children become
// roots in reverse order.
void Transform::DetachChildren() {
  while (!children_.empty()) children_.back()->SetParent(nullptr, true);
}

}  // namespace rt

RT_TYPE(rt::GameObject, rt::Object) {
  using rt::GameObject;
  t.NoFactory();  // GameObject::Create
  t.Property("tag", &GameObject::tag, &GameObject::SetTag);
  t.Property("layer", &GameObject::layer, &GameObject::SetLayer);
  // Registered with a getter only; changes go through SetActive, which also refreshes the
  // hierarchy.
  t.Property("activeSelf", &GameObject::activeSelf);
  t.Property("activeInHierarchy", &GameObject::activeInHierarchy);
  t.Property("transform", &GameObject::transform);
  t.Method("SetActive", &GameObject::SetActive);
  t.Method("CompareTag", &GameObject::CompareTag);
  // The cast picks the overload that takes a type name.
  t.Method("AddComponent", static_cast<rt::Component* (GameObject::*)(std::string_view)>(&GameObject::AddComponent));
  t.Method("Find", &GameObject::Find);
}
