#pragma once
// The editor's main panel: toolbars, palette tabs, editing steps and the edit rectangle whose
// touches go to the editor's input by touch mode.
#include <string>
#include <vector>

#include "editor/core/map_editor_mgr.h"
#include "editor_panels/panels/map_editor_ui_mgr.h"
#include "runtime/engine/fwd.h"
#include "runtime/engine/object.h"
#include "runtime/math/vector.h"
// The other panels the editor core reaches through this header.
#include "editor_panels/panels/ui_panel_map_editor_down.h"
#include "editor_panels/panels/ui_panel_map_editor_map_layer.h"
#include "editor_panels/panels/ui_panel_map_editor_operation.h"

class UIPanelMapEditor : public MapEditorPanel<UIPanelMapEditor> {
 public:
  static constexpr const char* kPanelName = "UIPanelMapEditor";
  // Whether the undo button shows its active image.
  bool undoActive = false;

  // The editing area's pointer events (screen pixels, depth 0), handed to the touch input by the
  // editor's touch mode; `inside`: within the editing rectangle.
  void OnPointerDown(const rt::Vector3& pos, bool inside = true);
  void OnDrag(const rt::Vector3& pos, bool inside = true);
  void OnPointerUp();
  void Update() override;

  // The run button: when the map may be test-played, the document for the return is left in
  // MapObjectRoot::data, the map is written merged (the test play reads record_json), the editor's
  // objects are switched off and the test-play scenes load; otherwise false with the reason.
  bool OnClickRun(std::string& error);

  // Finger mode, unless the input's current target does not allow it.
  void ChangeToFingerMode();
  // The undo button is active while the history holds a step.
  void RefreshUndoBtnState();
};
