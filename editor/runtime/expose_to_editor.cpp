/*
 * Makes scene objects known to the editor: it links exposed objects into a tree of their own,
 * raises static events about their life and changes, and can give them mesh colliders while the
 * editor is open. HierarchyItem keeps that tree in step with the transforms. It sits on exposed
 * objects and on the plain objects between them and their nearest exposed ancestor, and relinks
 * when a transform parent changes. Awake makes the first links, Start settles bounds and
 * colliders, and OnDestroy takes these down. Marking as destroyed only deactivates an object, so
 * it can come back.
 */
#include "editor/runtime/expose_to_editor.h"

#include <algorithm>

#include "editor/runtime/runtime_editor_application.h"
#include "editor/runtime/runtime_graphics.h"
#include "runtime/engine/game_object.h"
#include "runtime/engine/scene.h"
#include "runtime/engine/statics.h"
#include "runtime/engine/transform.h"
#include "runtime/engine/type_registry.h"
#include "runtime/physics/collider.h"
#include "runtime/physics/rigidbody.h"
#include "runtime/render/mesh.h"
#include "runtime/render/renderer.h"

RT_STATIC_RESET(ExposeToEditor, {
  for (auto* e :
       {&ExposeToEditor::Awaked, &ExposeToEditor::Destroying, &ExposeToEditor::Destroyed,
        &ExposeToEditor::MarkAsDestroyedChanged, &ExposeToEditor::NameChanged, &ExposeToEditor::TransformChanged,
        &ExposeToEditor::Started, &ExposeToEditor::Enabled, &ExposeToEditor::Disabled})
    e->Clear();
  ExposeToEditor::ParentChanged.Clear();
});

RT_TYPE(ExposeToEditor, rt::ScriptBehaviour) {
  t.Field("BoundsObject", &ExposeToEditor::BoundsObject);
  t.Field("BoundsType", &ExposeToEditor::BoundsType);
  t.Field("CustomBounds", &ExposeToEditor::CustomBounds);
  t.Field("CanSelect", &ExposeToEditor::CanSelect);
  t.Field("CanSnap", &ExposeToEditor::CanSnap);
  t.Field("AddColliders", &ExposeToEditor::AddColliders);
}
RT_TYPE(HierarchyItem, rt::ScriptBehaviour) {}
RT_TYPE(BoundsType) { RT_ENUM_VALUES(t, BoundsType, Any, Mesh, SkinnedMesh, Custom, None); }

void ExposeToEditor::SetMarkAsDestroyed(bool value) {
  if (value == m_markAsDestroyed) return;
  // Stored before the switch, so code that runs during SetActive already reads the new mark.
  m_markAsDestroyed = value;
  gameObject()->SetActive(!value);
  Raise(MarkAsDestroyedChanged);
}

rt::Bounds ExposeToEditor::Bounds() const {
  rt::MeshFilter* f = m_filter.get();
  rt::SkinnedMeshRenderer* s = m_skinned.get();
  rt::Mesh* fm = f ? f->sharedMesh() : nullptr;
  rt::Mesh* sm = s ? s->sharedMesh() : nullptr;
  switch (m_effectiveBoundsType) {
    // The leading colons are needed because the field BoundsType hides the enum of the same name.
    // Any falls back from the filter's mesh to the skinned mesh to CustomBounds; Mesh and
    // SkinnedMesh do not fall back and give m_none.
    case ::BoundsType::Any:
      return fm ? fm->bounds() : sm ? sm->bounds() : CustomBounds;
    case ::BoundsType::Mesh:
      return fm ? fm->bounds() : m_none;
    case ::BoundsType::SkinnedMesh:
      return sm ? sm->bounds() : m_none;
    case ::BoundsType::Custom:
      return CustomBounds;
    case ::BoundsType::None:
      break;
  }
  return m_none;
}

int ExposeToEditor::MarkedAsDestroyedChildCount() const {
  int n = 0;
  // Counts direct children only; a dead reference adds 0.
  for (const auto& c : m_children) n += c && c->MarkAsDestroyed();
  return n;
}

std::vector<ExposeToEditor*> ExposeToEditor::GetChildren() const {
  std::vector<ExposeToEditor*> out;
  for (const auto& c : m_children)
    if (c) out.push_back(c.get());
  // The child list is in order of linking, so it is sorted by place in the scene. Children under
  // different plain objects can share an index, say 0 and 0; the stable sort leaves those in
  // linking order.
  std::stable_sort(out.begin(), out.end(), [](ExposeToEditor* a, ExposeToEditor* b) {
    return a->transform()->GetSiblingIndex() < b->transform()->GetSiblingIndex();
  });
  return out;
}

// Updates both ends of the link, the old parent's list and the new one's, and raises nothing. The
// old parent is returned so that SetParent can report it.
ExposeToEditor* ExposeToEditor::ChangeParent(ExposeToEditor* value) {
  ExposeToEditor* old = m_parent.get();
  if (old) std::erase_if(old->m_children, [&](const auto& c) { return c.get() == this; });
  m_parent = value;
  if (value) value->m_children.emplace_back(this);
  return old;
}

void ExposeToEditor::SetParent(ExposeToEditor* value) {
  if (value == m_parent.get()) return;
  ExposeToEditor* old = ChangeParent(value);
  // A hidden object is relinked too, but without an event.
  if (!Hidden()) ParentChanged.Invoke(this, old, value);
}

void ExposeToEditor::SetName(std::string_view name) {
  gameObject()->SetName(name);
  Raise(NameChanged);
}

ExposeToEditor* ExposeToEditor::NextSibling() const {
  // Under an exposed parent the order is that of its child list, not the sorted one of
  // GetChildren. The last child has no next sibling.
  if (ExposeToEditor* p = m_parent.get()) {
    for (size_t i = 0; i < p->m_children.size(); ++i)
      if (p->m_children[i].get() == this) return i + 1 < p->m_children.size() ? p->m_children[i + 1].get() : nullptr;
    return nullptr;
  }
  // Roots share no list, so they are gathered from the scene. This object must pass the same
  // filter to be found: a marked or hidden one gets null.
  auto list = FindAll(
      RuntimeEditorApplication::IsPlaying() ? ExposeToEditorObjectType::PlayMode : ExposeToEditorObjectType::EditorMode,
      true);
  std::stable_sort(list.begin(), list.end(), [](ExposeToEditor* a, ExposeToEditor* b) {
    return a->transform()->GetSiblingIndex() < b->transform()->GetSiblingIndex();
  });
  for (size_t i = 0; i < list.size(); ++i)
    if (list[i]->gameObject() == gameObject()) return i + 1 < list.size() ? list[i + 1] : nullptr;
  return nullptr;
}

bool ExposeToEditor::IsExposedToEditor(rt::GameObject* go, ExposeToEditorObjectType type, bool roots) {
  auto* e = go ? go->GetComponent<ExposeToEditor>() : nullptr;
  if (!e) return false;
  // An exposed ancestor at any height rules an object out as a root, even if that ancestor is
  // itself marked or hidden.
  if (roots)
    for (rt::Transform* p = go->transform()->parent(); p; p = p->parent())
      if (p->gameObject()->GetComponent<ExposeToEditor>()) return false;
  return !e->MarkAsDestroyed() && e->m_objectType == type && !e->Hidden();
}

std::vector<ExposeToEditor*> ExposeToEditor::FindAllUsingSceneManagement(ExposeToEditorObjectType type, bool roots) {
  std::vector<ExposeToEditor*> out;
  for (rt::GameObject* root : rt::SceneManager::GetActiveScene().GetRootGameObjects())
    for (ExposeToEditor* e : root->GetComponentsInChildren<ExposeToEditor>(true))
      if (IsExposedToEditor(e->gameObject(), type, roots)) out.push_back(e);
  return out;
}

std::vector<ExposeToEditor*> ExposeToEditor::FindAll(ExposeToEditorObjectType type, bool roots) {
  // The search by scene covers the active scene only; until that is loaded, all objects of the
  // type are searched instead.
  if (rt::SceneManager::GetActiveScene().isLoaded()) return FindAllUsingSceneManagement(type, roots);
  std::vector<ExposeToEditor*> out;
  for (ExposeToEditor* e : rt::FindObjectsOfType<ExposeToEditor>(true))
    if (e && IsExposedToEditor(e->gameObject(), type, roots)) out.push_back(e);
  return out;
}

// Looks through plain objects and stops at the first exposed one on each branch. In A > plain > B
// > C, A gets B, and C is left to B's own search. The links are set directly, without
// ParentChanged.
void ExposeToEditor::FindChildren(rt::Transform* t) {
  for (int i = 0; i < t->childCount(); ++i) {
    rt::Transform* child = t->GetChild(i);
    if (auto* e = child->gameObject()->GetComponent<ExposeToEditor>()) {
      e->m_parent = this;
      m_children.emplace_back(e);
    } else {
      FindChildren(child);
    }
  }
}

void ExposeToEditor::Awake() {
  // The handler holds a reference and not the bare pointer, so a call after this object is
  // destroyed does nothing. The token is needed to unsubscribe in OnDestroy.
  openedToken_ = RuntimeEditorApplication::IsOpenedChanged.Add([ref = rt::Ref<ExposeToEditor>(this)] {
    if (ExposeToEditor* self = ref.get()) self->OnEditorIsOpenedChanged();
  });
  // While the type is Undefined, searches for play mode or editor mode objects pass this one over.
  m_objectType = ExposeToEditorObjectType::Undefined;
  // Run once only, as a second search would list each child twice.
  if (!m_initialized) {
    m_initialized = true;
    FindChildren(transform());
  }
  m_hierarchyItem = GetComponent<HierarchyItem>();
  if (!m_hierarchyItem) m_hierarchyItem = gameObject()->AddComponent<HierarchyItem>();
  Raise(Awaked);
}

void ExposeToEditor::Start() {
  if (!BoundsObject) BoundsObject = gameObject();
  // Bounds and the colliders use this copy, so a change of BoundsType after Start has no effect on
  // them.
  m_effectiveBoundsType = BoundsType;
  m_filter = BoundsObject->GetComponent<rt::MeshFilter>();
  m_skinned = BoundsObject->GetComponent<rt::SkinnedMeshRenderer>();
  if (RuntimeEditorApplication::IsOpened())
    TryToAddColliders();
  else
    TryToDestroyColliders();
  Raise(Started);
}

void ExposeToEditor::OnEnable() { Raise(Enabled); }
void ExposeToEditor::OnDisable() { Raise(Disabled); }

void ExposeToEditor::Update() {
  // Without subscribers the changed flag is left set, so a move made earlier is reported at the
  // first Update after someone subscribes.
  if (!TransformChanged.HasSubscribers() || !transform()->hasChanged()) return;
  transform()->SetHasChanged(false);
  Raise(TransformChanged);
}

void ExposeToEditor::OnDestroy() {
  RuntimeEditorApplication::IsOpenedChanged.Remove(openedToken_);
  // On quitting, the events and the rest of the teardown are skipped.
  if (m_applicationQuit) return;
  Raise(Destroying);
  // Destroying is raised before the object is unlinked and Destroyed after, so handlers of the
  // first still see the parent. ChangeParent is used because no ParentChanged should follow from a
  // destruction.
  if (m_parent) ChangeParent(nullptr);
  TryToDestroyColliders();
  if (HierarchyItem* item = m_hierarchyItem.get()) rt::Object::Destroy(item);
  Raise(Destroyed);
}

void ExposeToEditor::OnEditorIsOpenedChanged() {
  if (RuntimeEditorApplication::IsOpened())
    TryToAddColliders();
  else
    TryToDestroyColliders();
}

void ExposeToEditor::TryToAddColliders() {
  // Only a list with entries stops a second pass; an empty one is tried again the next time the
  // editor opens.
  if (m_colliders && !m_colliders->empty()) return;
  m_colliders = std::make_shared<std::vector<rt::Ref<rt::MeshCollider>>>();
  // Objects with a rigidbody get no added colliders.
  if (GetComponent<rt::Rigidbody>() || !AddColliders) return;
  auto add = [&](rt::Mesh* mesh) {
    if (!mesh) return;
    auto* c = gameObject()->AddComponent<rt::MeshCollider>();
    c->SetConvex(false);
    c->SetMesh(mesh->vertices(), mesh->triangles());
    m_colliders->emplace_back(c);
  };
  rt::Mesh* fm = m_filter ? m_filter->sharedMesh() : nullptr;
  rt::Mesh* sm = m_skinned ? m_skinned->sharedMesh() : nullptr;
  switch (m_effectiveBoundsType) {
    case ::BoundsType::Any:
      // Unlike in Bounds, CustomBounds is no fallback here: without a mesh no collider is made.
      add(fm ? fm : sm);
      break;
    case ::BoundsType::Mesh:
      add(fm);
      break;
    case ::BoundsType::SkinnedMesh:
      add(sm);
      break;
    case ::BoundsType::Custom: {
      // Extents are half sizes: (1, 2, 0.5) makes a box of 2 by 4 by 1.
      const rt::Vector3 size = CustomBounds.extents * 2.0f;
      rt::Mesh* box = RuntimeGraphics::CreateCubeMesh(rt::Color::black, CustomBounds.center, 1, size.x, size.y, size.z);
      add(box);
      // The box served only to supply vertices and triangles to the collider, so it is removed at
      // once.
      rt::Object::DestroyImmediate(box);
      break;
    }
    case ::BoundsType::None:
      break;
  }
}

void ExposeToEditor::TryToDestroyColliders() {
  if (m_colliders)
    for (const auto& c : *m_colliders)
      if (rt::MeshCollider* m = c.get()) rt::Object::Destroy(m);
  // Back to null, so the next opening of the editor builds the colliders anew.
  m_colliders.reset();
}

// ---- HierarchyItem ----

void HierarchyItem::Awake() {
  // Null on a plain object of a chain; OnTransformParentChanged uses this to tell the two cases
  // apart.
  m_exposeToEditor = GetComponent<ExposeToEditor>();
  if (rt::Transform* parent = transform()->parent()) {
    m_parentExp = CreateChainToParent(parent);
    m_parentTransform = parent;
  }
  m_isAwaked = true;
}

void HierarchyItem::LateUpdate() {
  // Before Awake has stored the parent, an object with a parent would look as if it had moved,
  // hence the flag.
  if (m_isAwaked && transform()->parent() != m_parentTransform.get()) OnTransformParentChanged();
}

void HierarchyItem::OnTransformParentChanged() {
  rt::Transform* parent = transform()->parent();
  if (parent == m_parentTransform.get()) return;
  // The moved object already hangs under its new parent, so it no longer counts as a reason to
  // keep the old chain.
  if (rt::Transform* old = m_parentTransform.get(); old && m_parentExp) TryDestroyChainToParent(old, m_parentExp.get());
  ExposeToEditor* found = parent ? CreateChainToParent(parent) : nullptr;
  // A move between plain objects under the same exposed ancestor renews the chain but leaves the
  // tree alone. Otherwise an exposed object relinks itself, and a plain one relinks the nearest
  // exposed objects below it.
  if (found != m_parentExp.get()) {
    if (ExposeToEditor* own = m_exposeToEditor.get())
      own->SetParent(found);
    else
      UpdateChildren(transform(), found);
    m_parentExp = found;
  }
  m_parentTransform = parent;
}

ExposeToEditor* HierarchyItem::CreateChainToParent(rt::Transform* parent) {
  ExposeToEditor* found = parent ? parent->gameObject()->GetComponentInParent<ExposeToEditor>(true) : nullptr;
  if (!found) return nullptr;
  // Each plain object on the way needs its own item, or its moves would go unnoticed. In A > P > Q
  // > B, the chain for B puts items on Q and P, so moving P away from A also relinks B. If the
  // parent is itself exposed, nothing is added.
  for (rt::Transform* t = parent; t && t != found->transform(); t = t->parent())
    if (!t->gameObject()->GetComponent<ExposeToEditor>() && !t->gameObject()->GetComponent<HierarchyItem>())
      t->gameObject()->AddComponent<HierarchyItem>();
  return found;
}

void HierarchyItem::TryDestroyChainToParent(rt::Transform* parent, ExposeToEditor* parentExp) {
  for (rt::Transform* t = parent; t && t != parentExp->transform(); t = t->parent()) {
    rt::GameObject* g = t->gameObject();
    auto* item = g->GetComponent<HierarchyItem>();
    // An item stays while it still leads to another exposed object. The test looks for exposed
    // objects and not just items, so an item below that is about to go does not keep the ones
    // above it.
    if (!g->GetComponent<ExposeToEditor>() && item && !HasExposeToEditorChildren(t)) rt::Object::Destroy(item);
  }
}

bool HierarchyItem::HasExposeToEditorChildren(rt::Transform* t) {
  for (int i = 0; i < t->childCount(); ++i) {
    rt::Transform* c = t->GetChild(i);
    if (c->gameObject()->GetComponent<ExposeToEditor>()) return true;
    // Goes down only through objects that carry an item; a plain object without one ends that
    // branch.
    if (c->gameObject()->GetComponent<HierarchyItem>() && HasExposeToEditorChildren(c)) return true;
  }
  return false;
}

void HierarchyItem::UpdateChildren(rt::Transform* t, ExposeToEditor* parentExp) {
  for (int i = 0; i < t->childCount(); ++i) {
    rt::Transform* c = t->GetChild(i);
    if (auto* e = c->gameObject()->GetComponent<ExposeToEditor>()) {
      // Exposed objects further down keep their parent, so the walk stops here. The item's
      // remembered ancestor is updated along with the link, since its next move is compared
      // against it.
      e->SetParent(parentExp);
      if (auto* item = c->gameObject()->GetComponent<HierarchyItem>()) item->m_parentExp = parentExp;
    } else if (c->gameObject()->GetComponent<HierarchyItem>()) {
      UpdateChildren(c, parentExp);
    }
  }
}
