/*
 * Keeps the editor's shared state in static members and announces changes to it. The setters
 * return early on an equal value, store the new one and then raise the event, so handlers already
 * read the new state and repeated calls stay silent. Windows are held as plain pointers that this
 * class does not own, so each must be removed before it dies. Reset bypasses the setters.
 */
#include "editor/runtime/runtime_editor_application.h"

#include <algorithm>
#include <stdexcept>

#include "editor/runtime/editor_selection.h"
#include "editor/runtime/editor_undo.h"
#include "editor/runtime/runtime_tools.h"
#include "runtime/engine/statics.h"
#include "runtime/render/camera.h"

struct RuntimeEditorApplicationReset {
  static void Run() {
    for (auto* e : {&RuntimeEditorApplication::PlaymodeStateChanging, &RuntimeEditorApplication::PlaymodeStateChanged,
                    &RuntimeEditorApplication::ActiveWindowChanged, &RuntimeEditorApplication::PointerOverWindowChanged,
                    &RuntimeEditorApplication::IsOpenedChanged, &RuntimeEditorApplication::ActiveSceneCameraChanged,
                    &RuntimeEditorApplication::SaveSelectedObjectsRequired})
      e->Clear();
    // Subscribers are dropped first, so none of this class's events can reach an old handler
    // during the reset.
    RuntimeEditorApplication::Reset();
  }
};
RT_STATIC_RESET(RuntimeEditorApplication, { RuntimeEditorApplicationReset::Run(); });

void RuntimeEditorApplication::Reset() {
  m_windows.clear();
  m_pointerOverWindow = nullptr;
  m_activeWindow = nullptr;
  m_activeCameraIndex = 0;
  GameCameras.reset();
  SceneCameras.reset();
  m_isOpened = false;
  m_isPlaying = false;
  EditorSelection::SetObjectsProperty(nullptr);
  EditorUndo::Reset();
  RuntimeTools::Reset();
}

// The first window registered with the type wins. Null when there is none, and activating by type
// then leaves no window active.
RuntimeEditorWindow* RuntimeEditorApplication::GetWindow(RuntimeWindowType type) {
  for (RuntimeEditorWindow* w : m_windows)
    if (w && w->WindowType == type) return w;
  return nullptr;
}

void RuntimeEditorApplication::ActivateWindow(RuntimeEditorWindow* window) {
  if (window == m_activeWindow) return;
  m_activeWindow = window;
  ActiveWindowChanged.Invoke();
}

void RuntimeEditorApplication::PointerEnter(RuntimeEditorWindow* window) {
  if (window == m_pointerOverWindow) return;
  m_pointerOverWindow = window;
  PointerOverWindowChanged.Invoke();
}

void RuntimeEditorApplication::PointerExit(RuntimeEditorWindow* window) {
  // A late exit must not undo a newer enter: if the pointer has entered B before A reports its
  // exit, B stays the pointer window.
  if (!window || window != m_pointerOverWindow) return;
  m_pointerOverWindow = nullptr;
  PointerOverWindowChanged.Invoke();
}

void RuntimeEditorApplication::RemoveWindow(RuntimeEditorWindow* window) {
  m_windows.erase(std::remove(m_windows.begin(), m_windows.end(), window), m_windows.end());
}

void RuntimeEditorApplication::SetActiveSceneCameraIndex(int32_t i) {
  if (i == m_activeCameraIndex) return;
  // The index is stored without a range check; ActiveSceneCamera makes it on reading. With two
  // cameras, index 2 is accepted here and throws there.
  m_activeCameraIndex = i;
  ActiveSceneCameraChanged.Invoke();
}

rt::Camera* RuntimeEditorApplication::ActiveSceneCamera() {
  if (!SceneCameras || SceneCameras->empty()) return nullptr;
  if (m_activeCameraIndex < 0 || size_t(m_activeCameraIndex) >= SceneCameras->size())
    throw std::out_of_range("ActiveSceneCameraIndex");
  return (*SceneCameras)[size_t(m_activeCameraIndex)].get();
}

void RuntimeEditorApplication::SetIsOpened(bool v) {
  if (v == m_isOpened) return;
  m_isOpened = v;
  // Closing hands activity to the game view, or to no window if none is registered. This comes
  // before IsOpenedChanged, so its handlers see the final active window.
  if (!v) ActivateWindow(GetWindow(RuntimeWindowType::GameView));
  IsOpenedChanged.Invoke();
}

void RuntimeEditorApplication::SetIsPlaying(bool v) {
  if (v == m_isPlaying) return;
  m_isPlaying = v;
  // The flag spans both events, and IsPlaying already has its new value in the first of them.
  m_isPlayModeStateChanging = true;
  PlaymodeStateChanging.Invoke();
  PlaymodeStateChanged.Invoke();
  m_isPlayModeStateChanging = false;
}
