/*
 * Tracks the pointer and clicks for an editor window and reports them to RuntimeEditorApplication.
 * Windows drawn by a camera are polled in Update, which compares the mouse position with the
 * camera's pixel rectangle; panels such as the hierarchy rely on the UI pointer events instead.
 * Game and scene views ignore the enter, exit and down events, so the two paths do not compete.
 * Derived windows add behaviour through the Override hooks, called after the base work.
 */
#include "editor/runtime/runtime_editor_window.h"

#include "editor/runtime/runtime_editor_application.h"
#include "editor/runtime/runtime_tools.h"
#include "runtime/engine/type_registry.h"
#include "runtime/input/input.h"
#include "runtime/engine/type_registry.h"
#include "runtime/render/camera.h"

namespace {

// True in the frame in which button 0, 1 or 2 goes down or up; a button merely held does not
// count.
bool AnyMouseButtonChanged() {
  for (int b = 0; b < 3; ++b)
    if (rt::Input::GetMouseButtonDown(b) || rt::Input::GetMouseButtonUp(b)) return true;
  return false;
}

}  // namespace

void RuntimeEditorWindow::Awake() {
  RuntimeEditorApplication::AddWindow(this);
  AwakeOverride();
}

void RuntimeEditorWindow::OnDestroy() {
  RuntimeEditorApplication::ActivateWindow(static_cast<RuntimeEditorWindow*>(nullptr));
  // Has an effect only if this window is the one under the pointer, so another window's hover
  // survives.
  RuntimeEditorApplication::PointerExit(this);
  RuntimeEditorApplication::RemoveWindow(this);
  OnDestroyOverride();
}

// The switch chooses the rectangle to test. Where it returns early, for lack of a camera or for
// type Other, UpdateOverride is skipped for that frame too.
void RuntimeEditorWindow::Update() {
  using A = RuntimeEditorApplication;
  rt::Rect rect;
  bool gameView = false;
  switch (WindowType) {
    case RuntimeWindowType::None: {
      rt::Camera* main = rt::Camera::main();
      if (main == nullptr) return;
      rect = main->pixelRect();
      break;
    }
    case RuntimeWindowType::GameView: {
      const auto& cameras = A::GameCameras;
      rt::Camera* first = cameras && !cameras->empty() ? (*cameras)[0].get() : nullptr;
      if (first == nullptr) return;
      rect = first->pixelRect();
      gameView = true;
      break;
    }
    case RuntimeWindowType::SceneView: {
      rt::Camera* main = rt::Camera::main();
      if (A::ActiveSceneCamera() == nullptr) {
        if (main == nullptr) return;
        // Without a scene camera the main camera stands in. The list is stored in the application,
        // so later frames and other users of SceneCameras find it as well.
        A::SceneCameras = std::make_shared<std::vector<rt::Ref<rt::Camera>>>(1, rt::Ref<rt::Camera>(main));
      }
      rt::Camera* active = A::ActiveSceneCamera();
      if (active == nullptr) return;
      rect = active->pixelRect();
      break;
    }
    case RuntimeWindowType::Other:
      return;
    default:
      // Reacts to releases as well as presses, which OnPointerDown alone would not.
      if (m_isPointerOver && AnyMouseButtonChanged()) A::ActivateWindow(this);
      UpdateOverride();
      return;
  }
  UpdateState(rect, gameView);
  UpdateOverride();
}

void RuntimeEditorWindow::UpdateState(const rt::Rect& cameraRect, bool isGameView) {
  using A = RuntimeEditorApplication;
  const rt::Vector3 p = rt::Input::mousePosition();
  // The far edges are excluded: a rectangle at x 0 with width 100 holds 0 but not 100, so views
  // side by side never both claim the shared border.
  const bool inPixels = p.x >= cameraRect.x && p.x < cameraRect.x + cameraRect.width && p.y >= cameraRect.y &&
                        p.y < cameraRect.y + cameraRect.height;
  const bool inside = inPixels && !RuntimeTools::IsPointerOverGameObject();
  if (!A::IsPointerOverWindow(this)) {
    if (!inside) return;
    // Entering goes on to the button test below, so a click in the very frame of entry still
    // activates the window.
    A::PointerEnter(this);
  } else if (!inside) {
    A::PointerExit(this);
    return;
  }
  if (AnyMouseButtonChanged() && (!isGameView || A::IsPlaying())) A::ActivateWindow(this);
}

void RuntimeEditorWindow::OnPointerDown(rt::PointerEventData& e) {
  // UpdateState already handles view windows by camera rectangle; acting here too would skip its
  // rule that a game view activates only while playing.
  if (ViewWindow()) return;
  RuntimeEditorApplication::ActivateWindow(this);
  OnPointerDownOverride(e);
}

void RuntimeEditorWindow::OnPointerEnter(rt::PointerEventData& e) {
  if (ViewWindow()) return;
  m_isPointerOver = true;
  RuntimeEditorApplication::PointerEnter(this);
  OnPointerEnterOverride(e);
}

void RuntimeEditorWindow::OnPointerExit(rt::PointerEventData& e) {
  if (ViewWindow()) return;
  m_isPointerOver = false;
  RuntimeEditorApplication::PointerExit(this);
  OnPointerExitOverride(e);
}

void RuntimeEditorWindow::OnPointerUp(rt::PointerEventData& e) { OnPointerUpOverride(e); }

RT_TYPE(RuntimeWindowType) {
  RT_ENUM_VALUES(t, RuntimeWindowType, None, GameView, SceneView, Hierarchy, ProjectTree, Resources, Inspector, Other);
}
RT_TYPE(RuntimeEditorWindow, rt::ScriptBehaviour) { t.Field("WindowType", &RuntimeEditorWindow::WindowType); }
