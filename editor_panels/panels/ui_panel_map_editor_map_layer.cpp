#include "editor_panels/panels/ui_panel_map_editor_map_layer.h"

#include "editor/core/editor_layer_mgr.h"
#include "runtime/engine/game_object.h"
#include "runtime/engine/transform.h"
#include "runtime/engine/type_registry.h"

void UIPanelMapEditorMapLayer::Refresh() {
  rows.clear();
  EditorLayerMgr* layers = EditorLayerMgr::ins();
  for (int n = 1; n <= EditorLayerMgr::MAX_LAYER_COUNT; ++n) {
    rt::Transform* t = layers->GetLayerObjectByIndex(n);
    if (!t) continue;
    const std::string label = n <= 20   ? "背景层" + std::to_string(n)
                              : n <= 40 ? "地形层" + std::to_string(n - 20)
                                        : "前景层" + std::to_string(n - 40);
    rows.push_back({n, label, t->gameObject()->activeSelf()});
  }
}

RT_TYPE(UIPanelMapEditorMapLayer, rt::ScriptBehaviour) {}
