#pragma once
// The editor scene's panels by class: the open one of a class, opening and closing it. A panel is
// open while its component lives and is active; opening one that is not there makes its object.
#include "runtime/engine/game_object.h"
#include "runtime/engine/object.h"

class MapEditorUIMgr {
 public:
  template <class T>
  static T* GetPanel() {
    T* p = T::ins();
    return p && p->gameObject()->activeInHierarchy() ? p : nullptr;
  }
  template <class T>
  static T* ShowPanel() {
    T* p = T::ins();
    if (!p) p = rt::GameObject::Create(T::kPanelName)->template AddComponent<T>();
    p->gameObject()->SetActive(true);
    return p;
  }
  template <class T>
  static void ClosePanel() {
    if (T* p = T::ins()) p->gameObject()->SetActive(false);
  }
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
