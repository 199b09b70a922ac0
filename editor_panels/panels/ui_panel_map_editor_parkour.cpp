/*
 * Moves the four map edges and pans the editor camera by a step typed into a field. Start gathers
 * the camera, edge object and background in two game modes and lays the edges out from the stored
 * edge box; in other modes these references stay empty and the edge and pan buttons do nothing. An
 * edge button computes a target from EdgeStep, and MoveEdge writes it to both the scene object and
 * the edge box, or to neither. Pan buttons go through MoveCamera, which takes the background and
 * the main panel's grid along.
 */
#include "editor_panels/panels/ui_panel_map_editor_parkour.h"

#include <cmath>

#include "editor/core/map_editor_config.h"
#include "editor/core/map_editor_stroage_data.h"
#include "editor_panels/inspector/number_text.h"
#include "editor_panels/panels/panel_find.h"
#include "editor_panels/panels/ui_panel_map_editor.h"
#include "maps/level/scene_level_backwards_renderer.h"
#include "runtime/engine/game_object.h"
#include "runtime/engine/transform.h"
#include "runtime/engine/type_registry.h"
#include "runtime/input/input.h"
#include "runtime/render/camera.h"
#include "runtime/ui/widgets.h"

RT_TYPE(UIPanelMapEditorParkour, rt::ScriptBehaviour) {
  using P = UIPanelMapEditorParkour;
  t.Field("inputNumber", &P::inputNumber);
  t.Field("originCameraPos", &P::originCameraPos);
}

void UIPanelMapEditorParkour::Awake() {
  MapEditorPanel::Awake();
  btn_width_left = PanelFind::Get<rt::Button>(this, "WidthHeight/btn_width_left");
  btn_width_right = PanelFind::Get<rt::Button>(this, "WidthHeight/btn_width_right");
  btn_height_up = PanelFind::Get<rt::Button>(this, "WidthHeight/btn_height_up");
  btn_height_down = PanelFind::Get<rt::Button>(this, "WidthHeight/btn_height_down");
  InputField = PanelFind::Get<rt::InputField>(this, "WidthHeight/InputField");
  btn_left = PanelFind::Get<rt::Button>(this, "CameraView/btn_left");
  btn_right = PanelFind::Get<rt::Button>(this, "CameraView/btn_right");
  btn_up = PanelFind::Get<rt::Button>(this, "CameraView/btn_up");
  btn_down = PanelFind::Get<rt::Button>(this, "CameraView/btn_down");
  btn_reset = PanelFind::Get<rt::Button>(this, "CameraView/btn_reset");
  using P = UIPanelMapEditorParkour;
  PanelFind::Bind(this, btn_width_left.get(), &P::OnClickWidthLeft);
  PanelFind::Bind(this, btn_width_right.get(), &P::OnClickWidthRight);
  PanelFind::Bind(this, btn_height_up.get(), &P::OnClickHeightUp);
  PanelFind::Bind(this, btn_height_down.get(), &P::OnClickHeightDown);
  PanelFind::Bind(this, btn_left.get(), &P::OnClickLeft);
  PanelFind::Bind(this, btn_right.get(), &P::OnClickRight);
  PanelFind::Bind(this, btn_up.get(), &P::OnClickUp);
  PanelFind::Bind(this, btn_down.get(), &P::OnClickDown);
  PanelFind::Bind(this, btn_reset.get(), &P::OnClickReset);
  if (rt::InputField* field = InputField.get()) {
    // The listener holds a reference and checks it on each call instead of capturing a bare this,
    // since the field's event may fire when the panel is gone.
    rt::Ref<P> self(this);
    field->onEndEdit().AddListener([self](const std::string& text) {
      if (P* p = self.get()) p->OnStepEdited(text);
    });
  }
}

void UIPanelMapEditorParkour::Start() {
  const MapGameMode mode = MapEditorConfig::CurrentMapGameMode;
  if (mode == MapGameMode::Parkour || mode == MapGameMode::Share) {
    main_camera = rt::Camera::main();
    obj_MapEdge = rt::GameObject::Find("MapEdge");
    background = rt::FindObjectOfType<SceneLevelBackwardsRenderer>();
    Reset();
    // Kept as the zero point of the grid offset in MoveCamera, so it has to be read before the
    // first pan.
    if (rt::Camera* cam = main_camera.get()) originCameraPos = cam->transform()->position();
  }
  uiMainMapPanel = MapEditorUIMgr::GetPanel<UIPanelMapEditor>();
}

void UIPanelMapEditorParkour::OnStepEdited(const std::string& text) {
  float v = 0;
  // A text that is no number, or names an infinity or NaN, gives 0: such a step would carry an
  // edge to a coordinate the map's reader refuses.
  inputNumber = inspector_numbers::ParseFloat(text, v) && std::isfinite(v) ? v : 0;
}

rt::Transform* UIPanelMapEditorParkour::Edge(const char* name) const {
  rt::GameObject* edge = obj_MapEdge.get();
  return edge ? edge->transform()->Find(name) : nullptr;
}

void UIPanelMapEditorParkour::Reset() {
  // Sets one coordinate and keeps the other two; an edge that is not found is skipped. Left and
  // right lie along z, up and down along y.
  auto place = [&](const char* name, bool z, float value) {
    rt::Transform* t = Edge(name);
    if (!t) return;
    rt::Vector3 p = t->position();
    (z ? p.z : p.y) = value;
    t->SetPosition(p);
  };
  place("left", true, MapEditorStroageData::edgebox_left);
  place("right", true, MapEditorStroageData::edgebox_right);
  place("down", false, MapEditorStroageData::edgebox_down);
  place("up", false, MapEditorStroageData::edgebox_up);
}

float UIPanelMapEditorParkour::EdgeStep() const {
  // An edge moves by twice the typed number: 3 gives 6, or -6 while the key is held.
  const float step = 2 * inputNumber;
  return rt::Input::GetKey(static_cast<rt::KeyCode>(kMinusKey)) ? -step : step;
}

namespace {
// Moves one edge along z or y to `to` when `allowed`, in the edge object and in the edge box.
void MoveEdge(rt::Transform* edge, bool z, float to, bool allowed, float& box) {
  // A refused target is dropped, not clamped to the limit, and neither the object nor the box
  // changes, so the two stay equal.
  if (!edge || !allowed) return;
  rt::Vector3 p = edge->position();
  (z ? p.z : p.y) = to;
  edge->SetPosition(p);
  box = to;
}
}  // namespace

void UIPanelMapEditorParkour::OnClickWidthLeft() {
  rt::Transform* e = Edge("left");
  if (!e) return;
  const float to = e->position().z + EdgeStep();
  // Left is the +z side. From 25 with a typed 1 and the key held the target is 23, below 24, so
  // the edge stays at 25; from 26 it reaches 24 and is accepted.
  MoveEdge(e, true, to, to >= kMinHalfWidth, MapEditorStroageData::edgebox_left);
}

void UIPanelMapEditorParkour::OnClickWidthRight() {
  rt::Transform* e = Edge("right");
  if (!e) return;
  // The right edge lies on the negative side, so outward means subtracting: -30 with a typed 2
  // goes to -34. With a typed 4 and the key held the target is -22, inside the -24 limit, and is
  // refused.
  const float to = e->position().z - EdgeStep();
  MoveEdge(e, true, to, to <= -kMinHalfWidth, MapEditorStroageData::edgebox_right);
}

void UIPanelMapEditorParkour::OnClickHeightUp() {
  rt::Transform* e = Edge("up");
  if (!e) return;
  const float to = e->position().y + EdgeStep();
  // The limit itself is allowed: from 24 with a typed 1 and the key held the edge lands on 22.
  MoveEdge(e, false, to, to >= kMinHalfHeight, MapEditorStroageData::edgebox_up);
}

void UIPanelMapEditorParkour::OnClickHeightDown() {
  rt::Transform* e = Edge("down");
  if (!e) return;
  const float to = e->position().y - EdgeStep();
  // Mirrors the upper edge: from -23 with a typed 1 and the key held the target would be -21,
  // which is refused.
  MoveEdge(e, false, to, to <= -kMinHalfHeight, MapEditorStroageData::edgebox_down);
}

void UIPanelMapEditorParkour::MoveCamera(rt::Vector3 by) {
  rt::Camera* cam = main_camera.get();
  if (!cam) return;
  const rt::Vector3 at = cam->transform()->position() + by;
  cam->transform()->SetPosition(at);
  if (SceneLevelBackwardsRenderer* bg = background.get()) {
    // The background component is disabled before it is placed by hand; it takes the camera's y
    // and z and keeps its own x, its depth behind the map plane.
    bg->SetEnabled(false);
    bg->transform()->SetPosition({bg->transform()->position().x, at.y, at.z});
  }
  // The grid gets the whole offset from the starting position, not this one step: two pans of 5
  // pass 5 and then 10.
  if (UIPanelMapEditor* panel = uiMainMapPanel.get()) panel->AjustGridPos(at - originCameraPos);
}

// Left is +z here as for the edges. The pan is five times the typed number, without the edge
// buttons' reversing key: 2 moves the camera by 10.
void UIPanelMapEditorParkour::OnClickCameraLeft() { MoveCamera({0, 0, 5 * inputNumber}); }
void UIPanelMapEditorParkour::OnClickCameraRight() { MoveCamera({0, 0, -5 * inputNumber}); }
void UIPanelMapEditorParkour::OnClickCameraUp() { MoveCamera({0, 5 * inputNumber, 0}); }
void UIPanelMapEditorParkour::OnClickCameraDown() { MoveCamera({0, -5 * inputNumber, 0}); }

void UIPanelMapEditorParkour::OnClickCameraReset() {
  if (rt::Camera* cam = main_camera.get()) cam->transform()->SetPosition(kCameraHome);
  if (SceneLevelBackwardsRenderer* bg = background.get()) {
    bg->SetEnabled(false);
    // Zero in y and z matches kCameraHome, so the background is centred on the camera again.
    bg->transform()->SetPosition({bg->transform()->position().x, 0, 0});
  }
  if (UIPanelMapEditor* panel = uiMainMapPanel.get()) panel->ResetGridPos();
}
