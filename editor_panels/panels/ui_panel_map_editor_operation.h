#pragma once
// The selection overlay over a selected piece: move, scale and rotate handles.
#include "editor_panels/panels/map_editor_ui_mgr.h"
#include "runtime/engine/fwd.h"
#include "runtime/engine/object.h"

class UIPanelMapEditorOperation : public MapEditorPanel<UIPanelMapEditorOperation> {
 public:
  static constexpr const char* kPanelName = "UIPanelMapEditorOperation";
  // The transform the handles work on.
  rt::Ref<rt::Transform> target;

  void InitData(rt::Transform* t) { target = t; }
};
