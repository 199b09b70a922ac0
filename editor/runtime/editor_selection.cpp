/*
 * Holds the one selection of the editor as static state: an ordered list, the active object and a
 * list of plain pointers for membership tests. SetObjects and SetActiveObject swap in a new list,
 * rebuild the pointer list and then raise the event with the previous list. Lists are replaced,
 * not edited in place, so one handed out earlier keeps its entries.
 */
#include "editor/runtime/editor_selection.h"

#include <algorithm>

#include "runtime/engine/game_object.h"
#include "runtime/engine/statics.h"
#include "runtime/engine/transform.h"

struct EditorSelectionReset {
  static void Run() {
    EditorSelection::SelectionChanged.Clear();
    EditorSelection::m_selectionHS.reset();
    EditorSelection::m_activeObject = nullptr;
    EditorSelection::m_objects.reset();
  }
};
RT_STATIC_RESET(EditorSelection, { EditorSelectionReset::Run(); });

EditorSelection::Objects EditorSelection::Make(std::initializer_list<rt::Object*> objs) {
  auto v = std::make_shared<std::vector<rt::Ref<rt::Object>>>();
  for (rt::Object* o : objs) v->emplace_back(o);
  return v;
}

rt::GameObject* EditorSelection::activeGameObject() { return dynamic_cast<rt::GameObject*>(m_activeObject.get()); }

void EditorSelection::SetActiveGameObject(rt::GameObject* value) { SetActiveObject(value); }

rt::Transform* EditorSelection::activeTransform() {
  rt::GameObject* g = activeGameObject();
  return g ? g->transform() : nullptr;
}

std::shared_ptr<std::vector<rt::GameObject*>> EditorSelection::gameObjects() {
  if (!m_objects) return nullptr;
  auto out = std::make_shared<std::vector<rt::GameObject*>>();
  // Destroyed entries and objects of other kinds drop out, so the result can be shorter than the
  // selection.
  for (const auto& o : *m_objects)
    if (auto* g = dynamic_cast<rt::GameObject*>(o.get())) out->push_back(g);
  return out;
}

bool EditorSelection::IsSelected(const rt::Object* obj) {
  if (!m_selectionHS || !obj) return false;
  // The pointers date from the last Rebuild and may outlive their objects, so they are compared
  // but not followed.
  return std::find(m_selectionHS->begin(), m_selectionHS->end(), obj) != m_selectionHS->end();
}

void EditorSelection::Select(rt::Object* active, Objects selection) {
  if (!IsSelectionChanged(selection)) return;
  // Set before the list, because SetObjects keeps the active object if the new list contains it
  // and otherwise picks another.
  m_activeObject = active;
  SetObjects(std::move(selection));
}

bool EditorSelection::IsSelectionChanged(const Objects& value) {
  if (value == m_objects) return false;
  // Past the identity test at most one side is null, so the other can be followed.
  if (!m_objects) return !value->empty();
  if (!value) return !m_objects->empty();
  if (value->size() != m_objects->size()) return true;
  // Order counts: {a, b} against {b, a} is a change.
  for (size_t i = 0; i < value->size(); ++i)
    if ((*value)[i].get() != (*m_objects)[i].get()) return true;
  return false;
}

void EditorSelection::Rebuild() {
  if (!m_objects) {
    m_selectionHS.reset();
    return;
  }
  m_selectionHS = std::make_shared<std::vector<rt::Object*>>();
  for (const auto& o : *m_objects)
    if (rt::Object* p = o.get()) m_selectionHS->push_back(p);
}

void EditorSelection::SetObjects(Objects value) {
  if (!IsSelectionChanged(value)) return;
  Objects unselected = m_objects;
  if (!value) {
    m_objects.reset();
    m_activeObject = nullptr;
  } else {
    auto copy = std::make_shared<std::vector<rt::Ref<rt::Object>>>(*value);
    rt::Object* active = m_activeObject.get();
    const bool keep =
        active && std::any_of(copy->begin(), copy->end(), [&](const auto& o) { return o.get() == active; });
    // The first live entry becomes active; with none, nothing is active.
    if (!keep) {
      m_activeObject = nullptr;
      for (const auto& o : *copy)
        if (o) {
          m_activeObject = o;
          break;
        }
    }
    m_objects = std::move(copy);
  }
  Rebuild();
  RaiseSelectionChanged(unselected);
}

void EditorSelection::SetActiveObject(rt::Object* value) {
  if (value == m_activeObject.get()) {
    // Choosing the active object again matters only in a multiple selection: {a, b} with a active
    // shrinks to {a}.
    if (!value || !m_objects || m_objects->size() < 2) return;
  }
  m_activeObject = value;
  Objects unselected = m_objects;
  auto next = std::make_shared<std::vector<rt::Ref<rt::Object>>>();
  // Null leaves an empty selection, not a null one.
  if (value) next->emplace_back(value);
  m_objects = std::move(next);
  Rebuild();
  RaiseSelectionChanged(unselected);
}

void EditorSelection::RaiseSelectionChanged(const Objects& unselectedObjects) {
  if (SelectionChanged.HasSubscribers()) SelectionChanged.Invoke(unselectedObjects);
}
