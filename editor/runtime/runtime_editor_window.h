#pragma once
// The base of the editor's windows: a scene component on a window's root that registers the
// window with the editor application, follows whether the pointer is over it and makes it the
// active window when it is clicked.
#include "runtime/engine/component.h"
#include "runtime/math/geometry.h"
#include "runtime/ui/event_system.h"

enum class RuntimeWindowType : int {
  None = 0,
  GameView = 1,
  SceneView = 2,
  Hierarchy = 3,
  ProjectTree = 4,
  Resources = 5,
  Inspector = 6,
  Other = 7
};

class RuntimeEditorWindow : public rt::ScriptBehaviour,
                            public rt::IPointerEnterHandler,
                            public rt::IPointerExitHandler,
                            public rt::IPointerDownHandler,
                            public rt::IPointerUpHandler {
 public:
  explicit RuntimeEditorWindow(RuntimeWindowType type = RuntimeWindowType::None) : WindowType(type) {}

  RuntimeWindowType WindowType;

  bool IsPointerOver() const { return m_isPointerOver; }

  void OnPointerEnter(rt::PointerEventData& e) override;
  void OnPointerExit(rt::PointerEventData& e) override;
  void OnPointerDown(rt::PointerEventData& e) override;
  void OnPointerUp(rt::PointerEventData& e) override;

  void Awake() override;
  void Update() override;
  void OnDestroy() override;

 protected:
  virtual void AwakeOverride() {}
  virtual void OnDestroyOverride() {}
  virtual void UpdateOverride() {}
  virtual void OnPointerDownOverride(rt::PointerEventData&) {}
  virtual void OnPointerUpOverride(rt::PointerEventData&) {}
  virtual void OnPointerEnterOverride(rt::PointerEventData&) {}
  virtual void OnPointerExitOverride(rt::PointerEventData&) {}

  // Enters or leaves the pointer window by where the pointer is against `cameraRect`; a click
  // inside makes this window active (in a game view only while playing).
  void UpdateState(const rt::Rect& cameraRect, bool isGameView);

 private:
  bool ViewWindow() const {
    return WindowType == RuntimeWindowType::GameView || WindowType == RuntimeWindowType::SceneView;
  }
  bool m_isPointerOver = false;
};
