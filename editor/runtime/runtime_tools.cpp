/*
 * Registers the lock component's fields, merges several lock components into one set of flags, and
 * changes the tool settings that need more than a compare, store and raise. The settings are
 * static, so all users of the runtime editor share them. Initialize puts the statics back to a
 * fresh start and ends in Reset, which on its own covers only part of them.
 */
#include "editor/runtime/runtime_tools.h"

#include "runtime/engine/statics.h"
#include "runtime/engine/type_registry.h"
#include "runtime/ui/event_system.h"

RT_STATIC_RESET(RuntimeTools, { RuntimeTools::Initialize(); });

RT_TYPE(LockAxes, rt::ScriptBehaviour) {
  t.Field("PositionX", &LockAxes::PositionX);
  t.Field("PositionY", &LockAxes::PositionY);
  t.Field("PositionZ", &LockAxes::PositionZ);
  t.Field("RotationX", &LockAxes::RotationX);
  t.Field("RotationY", &LockAxes::RotationY);
  t.Field("RotationZ", &LockAxes::RotationZ);
  t.Field("RotationScreen", &LockAxes::RotationScreen);
  t.Field("ScaleX", &LockAxes::ScaleX);
  t.Field("ScaleY", &LockAxes::ScaleY);
  t.Field("ScaleZ", &LockAxes::ScaleZ);
}

LockObject LockAxes::Eval(const std::vector<LockAxes*>* lockAxes) {
  LockObject o;
  if (!lockAxes) return o;
  for (const LockAxes* a : *lockAxes) {
    if (!a) continue;
    o.PositionX |= a->PositionX;
    o.PositionY |= a->PositionY;
    o.PositionZ |= a->PositionZ;
    o.RotationX |= a->RotationX;
    o.RotationY |= a->RotationY;
    o.RotationZ |= a->RotationZ;
    o.RotationScreen |= a->RotationScreen;
    o.ScaleX |= a->ScaleX;
    o.ScaleY |= a->ScaleY;
    o.ScaleZ |= a->ScaleZ;
  }
  return o;
}

void RuntimeTools::SetIsViewing(bool v) {
  if (m_isViewing == v) return;
  m_isViewing = v;
  // The tool object is dropped before the event, so listeners already find none; leaving viewing
  // does not bring it back.
  if (v) ActiveTool = nullptr;
  IsViewingChanged.Invoke();
}

void RuntimeTools::SetSpawnTemplate(rt::Object* v) {
  rt::Object* previous = m_spawnTemplate.get();
  if (previous == v) return;
  m_spawnTemplate = v;
  // Listeners get the old template as argument and read the new one from SpawnTemplate, which is
  // why the store comes first.
  SpawnTemplateChanged.Invoke(previous);
}

void RuntimeTools::Reset() {
  // The current tool, pivot rotation, auto focus and snapping mode keep their values here;
  // Initialize resets them.
  ActiveTool = nullptr;
  LockAxes.reset();
  m_isViewing = m_isSnapping = m_unitSnapping = false;
  m_showSelectionGizmos = m_showGizmos = true;
  m_pivotMode = RuntimePivotMode::Center;
  SetSpawnTemplate(nullptr);
}

bool RuntimeTools::IsPointerOverGameObject() {
  rt::EventSystem* es = rt::EventSystem::current();
  return es && es->IsPointerOverGameObject();
}

void RuntimeTools::Initialize() {
  for (RuntimeToolsEvent* e :
       {&ToolChanged, &PivotRotationChanged, &PivotModeChanged, &IsViewingChanged, &ShowSelectionGizmosChanged,
        &ShowGizmosChanged, &AutoFocusChanged, &UnitSnappingChanged, &IsSnappingChanged, &SnappingModeChanged})
    e->Clear();
  SpawnTemplateChanged.Clear();
  m_current = RuntimeTool::None;
  m_pivotRotation = RuntimePivotRotation::Local;
  m_autoFocus = false;
  m_snappingMode = ::SnappingMode::Vertex;
  // Nulled directly, so the SetSpawnTemplate(nullptr) inside Reset finds no change and raises
  // nothing.
  m_spawnTemplate = nullptr;
  DrawSelectionGizmoRay = false;
  Reset();
}
