#pragma once
// The editor scene's panel manager: each panel kept under its name, made from its UI template the
// first time it is shown, parented under a sort layer, shown again as it was, hidden, destroyed.
// Typed helpers address a panel by its class's short name (the template is named like the class).
#include <map>
#include <string>
#include <vector>

#include "runtime/engine/component.h"
#include "runtime/engine/game_object.h"
#include "runtime/engine/object.h"

namespace rt {
class RectTransform;
}

class MapEditorUIMgr : public rt::ScriptBehaviour {
 public:
  static MapEditorUIMgr* ins() { return ins_.get(); }

  // Panel name -> its object; an entry whose object is gone counts as absent.
  std::map<std::string, rt::Ref<rt::GameObject>> _acvtive_panels;
  // The children of "Root" in order, taken at creation; index 0 draws first.
  std::vector<rt::Ref<rt::Transform>> _sort_panels;
  rt::Ref<rt::Transform> root;
  rt::Ref<rt::RectTransform> UICanvas;

  void Awake() override;
  void Start() override;
  void OnDestroy() override;

  void ShowOrCreatePanel(const std::string& name, int sort);
  // Hides a live cached panel (it keeps its state); false when there is none.
  bool ClosePanel(const std::string& name);
  // Destroys a live cached panel at the end of the frame; false when there is none.
  bool DestroyPanel(const std::string& name);
  // The live cached panel object of `name`, hidden ones included.
  rt::GameObject* Find(const std::string& name) const;

  // The part of a qualified class name after its last ".".
  static std::string ShortClassName(const std::string& full);
  template <class T>
  static std::string GetClassName() {
    return ShortClassName(T::kPanelName);
  }

  // The component of the cached live panel named after T; null when never shown, not loaded or
  // destroyed. Without a manager (the core working on its own) the class's live active instance.
  template <class T>
  static T* GetPanel() {
    if (MapEditorUIMgr* m = ins()) {
      rt::GameObject* go = m->Find(GetClassName<T>());
      return go ? go->GetComponent<T>() : nullptr;
    }
    T* p = T::ins();
    return p && p->gameObject()->activeInHierarchy() ? p : nullptr;
  }
  // Shows (creating it when needed) under sort layer 2; the panel, or null when its template is
  // missing. Without a manager a bare object of the class is made.
  template <class T>
  static T* ShowPanel() {
    if (MapEditorUIMgr* m = ins()) {
      m->ShowOrCreatePanel(GetClassName<T>(), 2);
      return GetPanel<T>();
    }
    T* p = T::ins();
    if (!p) p = rt::GameObject::Create(T::kPanelName)->template AddComponent<T>();
    p->gameObject()->SetActive(true);
    return p;
  }
  template <class T>
  static void ClosePanel() {
    if (MapEditorUIMgr* m = ins()) {
      m->ClosePanel(GetClassName<T>());
      return;
    }
    if (T* p = T::ins()) p->gameObject()->SetActive(false);
  }

 private:
  static inline rt::Ref<MapEditorUIMgr> ins_;
  friend struct MapEditorUIMgrReset;
};

// A panel class's live instance, set at creation and cleared at destruction.
template <class T>
class MapEditorPanel : public rt::ScriptBehaviour {
 public:
  static T* ins() { return ins_.get(); }
  void Awake() override { ins_ = static_cast<T*>(this); }
  void OnDestroy() override {
    if (ins_.get() == this) ins_ = nullptr;
  }

 private:
  static inline rt::Ref<T> ins_;
};
