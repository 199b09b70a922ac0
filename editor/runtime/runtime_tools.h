#pragma once
// The runtime editor's tool settings, each with its change event (raised only when the value
// changes), and the axis locks an object may carry.
#include "foundation/core/static_event.h"
#include "runtime/engine/component.h"
#include "runtime/engine/fwd.h"
#include "runtime/engine/object.h"

enum class RuntimeTool : int { None = 0, Move = 1, Rotate = 2, Scale = 3, View = 4 };
enum class RuntimePivotMode : int { Center = 0, Pivot = 1 };
enum class RuntimePivotRotation : int { Local = 0, Global = 1 };
enum class SnappingMode : int { BoundingBox = 0, Vertex = 1 };

// True: the axis is locked.
class LockObject {
 public:
  bool PositionX = false, PositionY = false, PositionZ = false;
  bool RotationX = false, RotationY = false, RotationZ = false, RotationScreen = false;
  bool ScaleX = false, ScaleY = false, ScaleZ = false;
  bool IsPositionLocked() const { return PositionX && PositionY && PositionZ; }
};

class LockAxes : public rt::ScriptBehaviour {
 public:
  bool PositionX = false, PositionY = false, PositionZ = false;
  bool RotationX = false, RotationY = false, RotationZ = false, RotationScreen = false;
  bool ScaleX = false, ScaleY = false, ScaleZ = false;
  // A flag is locked when any of the components locks it; all free for none.
  static LockObject Eval(const std::vector<LockAxes*>* lockAxes);
};

class RuntimeTools {
 public:
  using RuntimeToolsEvent = StaticEvent<>;
  static inline RuntimeToolsEvent ToolChanged, PivotRotationChanged, PivotModeChanged;
  static inline StaticEvent<rt::Object*> SpawnTemplateChanged;
  static inline RuntimeToolsEvent IsViewingChanged, ShowSelectionGizmosChanged, ShowGizmosChanged, AutoFocusChanged,
      UnitSnappingChanged, IsSnappingChanged, SnappingModeChanged;

  static RuntimeTool Current() { return m_current; }
  static void SetCurrent(RuntimeTool v) { Set(m_current, v, ToolChanged); }
  static RuntimePivotRotation PivotRotation() { return m_pivotRotation; }
  static void SetPivotRotation(RuntimePivotRotation v) { Set(m_pivotRotation, v, PivotRotationChanged); }
  static RuntimePivotMode PivotMode() { return m_pivotMode; }
  static void SetPivotMode(RuntimePivotMode v) { Set(m_pivotMode, v, PivotModeChanged); }
  static bool IsViewing() { return m_isViewing; }
  static void SetIsViewing(bool v);
  static bool ShowSelectionGizmos() { return m_showSelectionGizmos; }
  static void SetShowSelectionGizmos(bool v) { Set(m_showSelectionGizmos, v, ShowSelectionGizmosChanged); }
  static bool ShowGizmos() { return m_showGizmos; }
  static void SetShowGizmos(bool v) { Set(m_showGizmos, v, ShowGizmosChanged); }
  static bool AutoFocus() { return m_autoFocus; }
  static void SetAutoFocus(bool v) { Set(m_autoFocus, v, AutoFocusChanged); }
  static bool UnitSnapping() { return m_unitSnapping; }
  static void SetUnitSnapping(bool v) { Set(m_unitSnapping, v, UnitSnappingChanged); }
  static bool IsSnapping() { return m_isSnapping; }
  static void SetIsSnapping(bool v) { Set(m_isSnapping, v, IsSnappingChanged); }
  static ::SnappingMode GetSnappingMode() { return m_snappingMode; }
  static void SetSnappingMode(::SnappingMode v) { Set(m_snappingMode, v, SnappingModeChanged); }
  static rt::Object* SpawnTemplate() { return m_spawnTemplate.get(); }
  static void SetSpawnTemplate(rt::Object* v);

  static inline rt::Ref<rt::Object> ActiveTool;
  static inline std::shared_ptr<LockObject> LockAxes;
  static inline bool DrawSelectionGizmoRay = false;

  // Tool object, locks, viewing and snapping off, gizmos on, pivot at the centre, stored without
  // events; then no spawn template (its event raised when there was one).
  static void Reset();
  static bool IsPointerOverGameObject();
  // All settings to their first values, without events (the statics' reset).
  static void Initialize();

 private:
  template <class T>
  static void Set(T& field, T v, RuntimeToolsEvent& e) {
    if (field == v) return;
    field = v;
    e.Invoke();
  }
  static inline RuntimeTool m_current = RuntimeTool::None;
  static inline RuntimePivotMode m_pivotMode = RuntimePivotMode::Center;
  static inline RuntimePivotRotation m_pivotRotation = RuntimePivotRotation::Local;
  static inline bool m_isViewing = false;
  static inline bool m_showSelectionGizmos = true;
  static inline bool m_showGizmos = true;
  static inline bool m_autoFocus = false;
  static inline bool m_unitSnapping = false;
  static inline bool m_isSnapping = false;
  static inline ::SnappingMode m_snappingMode = ::SnappingMode::Vertex;
  static inline rt::Ref<rt::Object> m_spawnTemplate;
};
