#include "editor_panels/panels/ui_panel_map_editor_operation.h"

#include "runtime/engine/type_registry.h"

RT_TYPE(UIPanelMapEditorOperation, rt::ScriptBehaviour) {}
