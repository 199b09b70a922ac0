/*
 * Opens the map editor, places one block through the editor's own input code, selects it and
 * prints what the inspector window shows for it, one line per property row. RunInspectorRoad sets
 * up the screen and an error counter, then hands over to Inspect, which stops at the first step
 * that fails. The window is created before the piece is selected, and frames run between the
 * selection and the reading of the rows. The run succeeds only if Inspect did and no error-level
 * line was logged meanwhile.
 */
#include "apps/client/inspector_road.h"

#include <cstdio>
#include <string>

#include "apps/client/client_options.h"
#include "apps/client/roads.h"
#include "apps/client/screen_picture.h"
#include "editor/core/map_editor_input_mgr.h"
#include "editor/core/map_editor_mgr.h"
#include "editor/core/map_editor_utils.h"
#include "editor/core/map_object_root.h"
#include "editor/runtime/editor_selection.h"
#include "editor_panels/inspector/component_editors.h"
#include "editor_panels/inspector/editors_map.h"
#include "editor_panels/inspector/inspector_look.h"
#include "editor_panels/inspector/inspector_window.h"
#include "maps/level/map_level_templates.h"
#include "runtime/assets/asset_bundle.h"
#include "runtime/engine/rt_engine.h"
#include "runtime/render/camera.h"
#include "runtime/render/render_loop.h"
#include "runtime/render/screen.h"
#include "runtime/ui/canvas.h"
#include "tools/command_line/command_line.h"

namespace {

constexpr int kBlock = 1002;  // a normal piece
constexpr int kWidth = 480, kHeight = 360;

// Adds to the caller's count instead of resetting it, so the 2 and 3 frames Inspect asks for are
// reported as 5.
void Tick(const ClientOptions& opt, int n, int& frames) {
  for (int i = 0; i < n; ++i, ++frames) rt::Engine::Tick(opt.frameTime);
}

// What a row shows, as text.
std::string Shown(PropertyEditor* row) {
  // A row without member info gives an empty text, so it is still printed and counted, with
  // nothing after the equals sign.
  const rt::MemberInfo* m = row->MemberInfo();
  return m ? row->Target().Read(*m).ToString() : std::string();
}

bool Capture(const std::string& path) {
  std::string why;
  if (!WriteScreenPicture(path, why)) {
    std::fprintf(stderr, "client: --capture: cannot write %s %s\n", path.c_str(), why.c_str());
    return false;
  }
  std::printf("inspector: captured the inspector to %s\n", path.c_str());
  return true;
}

bool Inspect(const ClientOptions& opt, int& frames) {
  // The comma operator prints the message and then yields false as the return value; the later
  // failure exits use the same form.
  if (!MapLevelTemplates::LoadComponentTable()) return std::fprintf(stderr, "inspector: no palette table\n"), false;
  MapEditorUtils::GoMapEditor(1, 0);
  Tick(opt, 2, frames);
  if (MapObjectRoot::ins() == nullptr) return std::fprintf(stderr, "inspector: the editor did not open\n"), false;
  // The fixture map: one block placed with the pen at the middle of the view.
  MapEditorMgr::ins()->touchBehaviour = TouchBehaviour::Added;
  MapEditorInputMgr* input = MapEditorInputMgr::ins();
  input->currentSelectId = kBlock;
  rt::Camera* cam = rt::Camera::main();
  // The input takes a screen position, so the world point is projected through the main camera
  // first. Without a camera the touch falls on the screen origin, and the check below decides
  // whether a piece came of it.
  input->UpdateWithAdded(cam ? cam->WorldToScreenPoint({0, 3.5f, -6.5f}) : rt::Vector3::zero);
  rt::GameObject* piece = input->CurrentSelectObject.get();
  if (piece == nullptr) return std::fprintf(stderr, "inspector: no piece was placed\n"), false;

  // The window, as the content ships it, on a canvas of the editor scene.
  EditorsMap::LoadMap();
  // The bundle is only looked up among those already loaded. A missing bundle, a missing asset and
  // an asset that is not a prefab all end as a null template with the same message.
  rt::AssetBundle* bundle = rt::AssetBundle::FindLoaded(kInspectorBundle);
  auto* windowTemplate =
      bundle ? dynamic_cast<rt::Prefab*>(bundle->LoadAsset(inspector_look::AssetPathOf("InspectorWindow"))) : nullptr;
  if (windowTemplate == nullptr) return std::fprintf(stderr, "inspector: no window template\n"), false;
  auto* canvas = rt::GameObject::Create("InspectorCanvas")->AddComponent<rt::Canvas>();
  canvas->SetSortingOrder(100);
  rt::GameObject* windowObject = windowTemplate->Instantiate(canvas->transform(), false);
  auto* window = windowObject ? windowObject->GetComponent<InspectorWindow>() : nullptr;
  if (window == nullptr) return std::fprintf(stderr, "inspector: the window template has no window\n"), false;

  EditorSelection::Select(piece, EditorSelection::Make({piece}));
  Tick(opt, 3, frames);
  auto* objectEditor = window->Editor() ? window->Editor()->GetComponent<GameObjectEditor>() : nullptr;
  if (objectEditor == nullptr) return std::fprintf(stderr, "inspector: the selected piece got no editor\n"), false;
  std::printf("inspector: %s\n", piece->name().c_str());
  rt::Transform* panel = objectEditor->ComponentsPanel.get();
  int rows = 0;
  // Children without a component editor or header, and rows without a label, are skipped and not
  // counted, so a panel holding nothing else fails as "no rows".
  for (int i = 0; i < panel->childCount(); ++i) {
    auto* editor = panel->GetChild(i)->gameObject()->GetComponent<ComponentEditor>();
    if (editor == nullptr || editor->Header == nullptr) continue;
    rt::Transform* list = editor->EditorsPanel.get();
    for (int k = 0; list && k < list->childCount(); ++k) {
      auto* row = list->GetChild(k)->gameObject()->GetComponent<PropertyEditor>();
      if (row == nullptr || row->Label == nullptr) continue;
      std::printf("%s.%s = %s\n", editor->Header->text().c_str(), row->Label->text().c_str(), Shown(row).c_str());
      ++rows;
    }
  }
  if (rows == 0) return std::fprintf(stderr, "inspector: no rows\n"), false;
  // Without a capture path the picture step counts as done; with one, a failed write fails the
  // road.
  return opt.capture.empty() || Capture(opt.capture);
}

}  // namespace

int RunInspectorRoad(const RoadRun& run) {
  const ClientOptions& opt = run.opt;
  int errors = 0, frames = 0;
  // The callback holds a reference to the local error count, so it must be removed before this
  // function returns. Warnings and plain log lines are not counted.
  const int token = rt::LogEvents::AddGameThread([&](const std::string& text, const std::string&, rt::LogType type) {
    if (type == rt::LogType::Error || type == rt::LogType::Exception || type == rt::LogType::Assert) {
      ++errors;
      std::fprintf(stderr, "inspector: error line: %s\n", text.c_str());
    }
  });
  rt::Screen::SetResolution(kWidth, kHeight);
  rt::RenderLoop::SetRendering(true);
  const bool ok = Inspect(opt, frames);
  rt::LogEvents::Remove(token);
  std::printf("client: scene '%s', %d frames, %d errors\n", rt::SceneManager::GetActiveScene().name().c_str(), frames,
              errors);
  return ok && errors == 0 ? cmdline::kDone : cmdline::kFailed;
}
