#pragma once
// An object the runtime editor may edit: the tree of exposed objects (nearest exposed ancestor,
// exposed children), bounds by a chosen kind, picking colliders while the runtime editor is open,
// a destroyed mark that hides the object but keeps it for undo, and static events at each stage
// of its life. HierarchyItem keeps the tree right when an object moves under another parent.
#include <memory>
#include <vector>

#include "foundation/core/static_event.h"
#include "runtime/engine/component.h"
#include "runtime/engine/fwd.h"
#include "runtime/engine/object.h"
#include "runtime/math/geometry.h"

class HierarchyItem;
namespace rt {
class MeshCollider;
class MeshFilter;
class SkinnedMeshRenderer;
}  // namespace rt

enum class BoundsType : int { Any = 0, Mesh = 1, SkinnedMesh = 2, Custom = 3, None = 4 };
enum class ExposeToEditorObjectType : int { Undefined = 0, EditorMode = 1, PlayMode = 2 };

class ExposeToEditor : public rt::ScriptBehaviour {
 public:
  using ExposeToEditorEvent = StaticEvent<ExposeToEditor*>;
  static inline ExposeToEditorEvent Awaked, Destroying, Destroyed, MarkAsDestroyedChanged, NameChanged,
      TransformChanged, Started, Enabled, Disabled;
  // The component, the old parent, the new one.
  static inline StaticEvent<ExposeToEditor*, ExposeToEditor*, ExposeToEditor*> ParentChanged;

  rt::Ref<rt::GameObject> BoundsObject;
  ::BoundsType BoundsType = ::BoundsType::Any;
  rt::Bounds CustomBounds;
  bool CanSelect = true;
  bool CanSnap = true;
  bool AddColliders = true;

  const std::shared_ptr<std::vector<rt::Ref<rt::MeshCollider>>>& Colliders() const { return m_colliders; }
  ExposeToEditorObjectType ObjectType() const { return m_objectType; }
  void SetObjectType(ExposeToEditorObjectType t) { m_objectType = t; }
  bool MarkAsDestroyed() const { return m_markAsDestroyed; }
  // A change also switches the object off (marked) or on, and raises its event.
  void SetMarkAsDestroyed(bool value);
  rt::Bounds Bounds() const;
  int ChildCount() const { return int(m_children.size()); }
  int MarkedAsDestroyedChildCount() const;
  // The exposed children by their place among their siblings.
  std::vector<ExposeToEditor*> GetChildren() const;
  ExposeToEditor* Parent() const { return m_parent.get(); }
  void SetParent(ExposeToEditor* value);
  // Out of the old parent's list into the new one's; raises nothing.
  ExposeToEditor* ChangeParent(ExposeToEditor* value);
  // Renames the scene object and raises NameChanged.
  void SetName(std::string_view name) override;
  ExposeToEditor* NextSibling() const;

  static bool IsExposedToEditor(rt::GameObject* go, ExposeToEditorObjectType type, bool roots);
  static std::vector<ExposeToEditor*> FindAll(ExposeToEditorObjectType type, bool roots);
  static std::vector<ExposeToEditor*> FindAllUsingSceneManagement(ExposeToEditorObjectType type, bool roots);

  void Awake() override;
  void Start() override;
  void OnEnable() override;
  void OnDisable() override;
  void Update() override;
  void OnApplicationQuit() override { m_applicationQuit = true; }
  void OnDestroy() override;

 private:
  bool Hidden() const { return (hideFlags & rt::HideFlags::HideAndDontSave) == rt::HideFlags::HideAndDontSave; }
  void Raise(ExposeToEditorEvent& e) {
    if (!Hidden()) e.Invoke(this);
  }
  void FindChildren(rt::Transform* t);
  void TryToAddColliders();
  void TryToDestroyColliders();
  void OnEditorIsOpenedChanged();

  bool m_applicationQuit = false;
  std::shared_ptr<std::vector<rt::Ref<rt::MeshCollider>>> m_colliders;
  rt::Ref<rt::MeshFilter> m_filter;
  rt::Ref<rt::SkinnedMeshRenderer> m_skinned;
  static inline const rt::Bounds m_none{};
  ExposeToEditorObjectType m_objectType = ExposeToEditorObjectType::Undefined;
  bool m_markAsDestroyed = false;
  ::BoundsType m_effectiveBoundsType = ::BoundsType::Any;
  rt::Ref<HierarchyItem> m_hierarchyItem;
  std::vector<rt::Ref<ExposeToEditor>> m_children;
  rt::Ref<ExposeToEditor> m_parent;
  bool m_initialized = false;
  uint64_t openedToken_ = 0;
};

class HierarchyItem : public rt::ScriptBehaviour {
 public:
  rt::Ref<ExposeToEditor> m_parentExp;
  rt::Ref<ExposeToEditor> m_exposeToEditor;
  rt::Ref<rt::Transform> m_parentTransform;
  bool m_isAwaked = false;

  void Awake() override;
  // The engine tells no parent change: it is noticed each frame.
  void LateUpdate() override;
  void OnTransformParentChanged();

  // The nearest exposed object at or above `parent`, with items on the plain objects between.
  static ExposeToEditor* CreateChainToParent(rt::Transform* parent);
  static void TryDestroyChainToParent(rt::Transform* parent, ExposeToEditor* parentExp);
  static bool HasExposeToEditorChildren(rt::Transform* t);
  static void UpdateChildren(rt::Transform* t, ExposeToEditor* parentExp);
};
