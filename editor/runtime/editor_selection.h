#pragma once
// The editor's selection: the selected objects in order, one of them active, and an event raised
// after every change with the objects selected before it. No selection (null) and an empty one
// differ, but a change between them with no element on either side is no change.
#include <memory>
#include <vector>

#include "foundation/core/static_event.h"
#include "runtime/engine/fwd.h"
#include "runtime/engine/object.h"

class EditorSelection {
 public:
  using Objects = std::shared_ptr<const std::vector<rt::Ref<rt::Object>>>;
  using RuntimeSelectionChanged = StaticEvent<Objects>;

  static inline RuntimeSelectionChanged SelectionChanged;

  static rt::Object* activeObject() { return m_activeObject.get(); }
  static void SetActiveObject(rt::Object* value);
  static rt::GameObject* activeGameObject();
  static void SetActiveGameObject(rt::GameObject* value);
  static rt::Transform* activeTransform();
  static const Objects& objects() { return m_objects; }
  static void SetObjectsProperty(Objects value) {
    if (IsSelectionChanged(value)) SetObjects(std::move(value));
  }
  // The scene objects of the selection in order; null without a selection.
  static std::shared_ptr<std::vector<rt::GameObject*>> gameObjects();
  static bool IsSelected(const rt::Object* obj);
  static void Select(rt::Object* active, Objects selection);
  static bool IsSelectionChanged(const Objects& value);
  static void SetObjects(Objects value);
  static void RaiseSelectionChanged(const Objects& unselectedObjects);
  // Builds a selection array.
  static Objects Make(std::initializer_list<rt::Object*> objs);

 private:
  friend struct EditorSelectionReset;
  static void Rebuild();
  static inline std::shared_ptr<std::vector<rt::Object*>> m_selectionHS;
  static inline rt::Ref<rt::Object> m_activeObject;
  static inline Objects m_objects;
};
