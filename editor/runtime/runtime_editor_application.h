#pragma once
// The runtime editor as a whole: opened or not, playing or not, its windows (the active one and
// the one under the pointer), its game and scene cameras; each change raises its event. The game
// never opens it.
#include <cstdint>
#include <vector>

#include "editor/runtime/runtime_editor_window.h"
#include "foundation/core/static_event.h"
#include "runtime/engine/fwd.h"
#include "runtime/engine/object.h"

class RuntimeEditorApplication {
 public:
  using RuntimeEditorEvent = StaticEvent<>;
  static inline RuntimeEditorEvent PlaymodeStateChanging, PlaymodeStateChanged, ActiveWindowChanged,
      PointerOverWindowChanged, IsOpenedChanged, ActiveSceneCameraChanged, SaveSelectedObjectsRequired;

  // Windows, cameras and switches anew (no events); the selection, the undo history and the tool
  // settings reset too.
  static void Reset();

  static RuntimeEditorWindow* PointerOverWindow() { return m_pointerOverWindow; }
  static RuntimeEditorWindow* ActiveWindow() { return m_activeWindow; }
  static RuntimeWindowType PointerOverWindowType() { return TypeOf(m_pointerOverWindow); }
  static RuntimeWindowType ActiveWindowType() { return TypeOf(m_activeWindow); }
  static RuntimeEditorWindow* GetWindow(RuntimeWindowType type);
  static void ActivateWindow(RuntimeEditorWindow* window);
  static void ActivateWindow(RuntimeWindowType type) { ActivateWindow(GetWindow(type)); }
  static void PointerEnter(RuntimeEditorWindow* window);
  static void PointerExit(RuntimeEditorWindow* window);
  static bool IsPointerOverWindow(RuntimeWindowType type) { return PointerOverWindowType() == type; }
  static bool IsPointerOverWindow(const RuntimeEditorWindow* window) { return m_pointerOverWindow == window; }
  static bool IsActiveWindow(RuntimeWindowType type) { return ActiveWindowType() == type; }
  static bool IsActiveWindow(const RuntimeEditorWindow* window) { return m_activeWindow == window; }
  static void AddWindow(RuntimeEditorWindow* window) { m_windows.push_back(window); }
  static void RemoveWindow(RuntimeEditorWindow* window);

  static inline std::shared_ptr<std::vector<rt::Ref<rt::Camera>>> GameCameras;
  static inline std::shared_ptr<std::vector<rt::Ref<rt::Camera>>> SceneCameras;
  static int32_t ActiveSceneCameraIndex() { return m_activeCameraIndex; }
  static void SetActiveSceneCameraIndex(int32_t i);
  // Null while there are no scene cameras.
  static rt::Camera* ActiveSceneCamera();

  static bool IsOpened() { return m_isOpened; }
  static void SetIsOpened(bool v);
  static bool IsPlaymodeStateChanging() { return m_isPlayModeStateChanging; }
  static bool IsPlaying() { return m_isPlaying; }
  static void SetIsPlaying(bool v);
  static void SaveSelectedObjects() { SaveSelectedObjectsRequired.Invoke(); }

 private:
  friend struct RuntimeEditorApplicationReset;
  static RuntimeWindowType TypeOf(const RuntimeEditorWindow* w) { return w ? w->WindowType : RuntimeWindowType::None; }
  static inline std::vector<RuntimeEditorWindow*> m_windows;
  static inline RuntimeEditorWindow* m_pointerOverWindow = nullptr;
  static inline RuntimeEditorWindow* m_activeWindow = nullptr;
  static inline int32_t m_activeCameraIndex = 0;
  static inline bool m_isOpened = false;
  static inline bool m_isPlayModeStateChanging = false;
  static inline bool m_isPlaying = false;
};
