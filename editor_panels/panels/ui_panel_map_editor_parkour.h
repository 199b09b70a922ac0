#pragma once
// The edge panel of race and shared maps: pushes the map's four edges out or in by a typed step
// (never closer to the centre than 24 in z or 22 in y), and pans the editor camera over the map
// with the background and the grid following it.
#include "editor_panels/panels/map_editor_ui_mgr.h"
#include "runtime/math/vector.h"

namespace rt {
class Button;
class Camera;
class InputField;
}  // namespace rt
class SceneLevelBackwardsRenderer;
class UIPanelMapEditor;

class UIPanelMapEditorParkour : public MapEditorPanel<UIPanelMapEditorParkour> {
 public:
  static constexpr const char* kPanelName = "UIPanelMapEditorParkour";
  // Held, the edge buttons step the other way.
  static constexpr int kMinusKey = 45;
  // Limits of the edges from the centre lines.
  static constexpr float kMinHalfWidth = 24, kMinHalfHeight = 22;
  // Where the camera reset puts the camera.
  static constexpr rt::Vector3 kCameraHome{-10000, 0, 0};

  // The camera's position when the panel started.
  rt::Vector3 originCameraPos{0, 0, 0};
  rt::Ref<UIPanelMapEditor> uiMainMapPanel;
  rt::Ref<rt::Button> btn_width_left, btn_width_right, btn_height_up, btn_height_down;
  rt::Ref<rt::InputField> InputField;
  rt::Ref<rt::Button> btn_left, btn_right, btn_up, btn_down, btn_reset;
  // The step as typed (0 for a text that is no finite number).
  float inputNumber = 1;
  rt::Ref<rt::Camera> main_camera;
  // "MapEdge" with its children "left", "right", "up", "down".
  rt::Ref<rt::GameObject> obj_MapEdge;
  rt::Ref<SceneLevelBackwardsRenderer> background;

  // Finds and binds the controls; the step field's end of edit sets the step.
  void Awake() override;
  // In race and shared maps: takes the camera, edges and background, puts the edges at the edge
  // box and keeps the camera's position. Always: takes the main panel.
  void Start() override;

  // The step field's text as the step.
  void OnStepEdited(const std::string& text);
  // The four edges at the edge box.
  void Reset();

  void OnClickWidthLeft();
  void OnClickWidthRight();
  void OnClickHeightUp();
  void OnClickHeightDown();
  void OnClickLeft() { OnClickCameraLeft(); }
  void OnClickRight() { OnClickCameraRight(); }
  void OnClickUp() { OnClickCameraUp(); }
  void OnClickDown() { OnClickCameraDown(); }
  void OnClickReset() { OnClickCameraReset(); }
  void OnClickCameraLeft();
  void OnClickCameraRight();
  void OnClickCameraUp();
  void OnClickCameraDown();
  void OnClickCameraReset();

 private:
  float EdgeStep() const;
  rt::Transform* Edge(const char* name) const;
  void MoveCamera(rt::Vector3 by);
};
