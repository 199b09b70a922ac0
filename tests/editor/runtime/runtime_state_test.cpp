// The runtime editor's tool settings, axis locks and application state: each setter raises its
// event once per change, resets store their defaults without events.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "editor/runtime/editor_selection.h"
#include "editor/runtime/editor_undo.h"
#include "editor/runtime/runtime_editor_application.h"
#include "editor/runtime/runtime_tools.h"
#include "runtime/engine/game_object.h"
#include "runtime/render/camera.h"
#include "tests/runtime/engine/engine_fixture.h"

namespace {

// Tests of static editor state, checked through the events it raises. Listen hooks a named handler
// to an event, the handlers append to the one list `raised`, and Take hands that list out and
// empties it, so a check sees just what happened since the previous Take. The tables run their
// rows in order on the same static state, so a row starts from what the rows before it left, and
// moving one can change the events expected of others. Each table test ends with a reset, checking
// the stored values and that the list stays empty.
class RuntimeStateTest : public enginetest::EngineTest {
 protected:
  void Listen(StaticEvent<>& e, const char* name) {
    // The handler owns a copy of the name but holds the fixture by plain pointer, so the event may
    // be raised only while the fixture lives.
    e.Add([this, n = std::string(name)] { raised.push_back(n); });
  }
  std::vector<std::string> Take() { return std::exchange(raised, {}); }
  std::vector<std::string> raised;
};

TEST_F(RuntimeStateTest, ToolSettersRaiseOncePerChange) {
  using T = RuntimeTools;
  Listen(T::ToolChanged, "tool");
  Listen(T::PivotRotationChanged, "rotation");
  Listen(T::PivotModeChanged, "mode");
  Listen(T::IsViewingChanged, "viewing");
  Listen(T::ShowSelectionGizmosChanged, "selection gizmos");
  Listen(T::ShowGizmosChanged, "gizmos");
  Listen(T::AutoFocusChanged, "focus");
  Listen(T::UnitSnappingChanged, "unit snapping");
  Listen(T::IsSnappingChanged, "snapping");
  Listen(T::SnappingModeChanged, "snapping mode");
  struct Case {
    const char* name;
    std::function<void()> set;
    std::vector<std::string> raised;
  };
  // "Move again" expects nothing because the row above already set Move. The rows marked "already"
  // depend on the starting values instead: gizmos shown and vertex snapping.
  const Case cases[] = {
      {"Move", [] { T::SetCurrent(RuntimeTool::Move); }, {"tool"}},
      {"Move again", [] { T::SetCurrent(RuntimeTool::Move); }, {}},
      {"global rotation", [] { T::SetPivotRotation(RuntimePivotRotation::Global); }, {"rotation"}},
      {"pivot", [] { T::SetPivotMode(RuntimePivotMode::Pivot); }, {"mode"}},
      {"selection gizmos off", [] { T::SetShowSelectionGizmos(false); }, {"selection gizmos"}},
      {"gizmos on (already)", [] { T::SetShowGizmos(true); }, {}},
      {"gizmos off", [] { T::SetShowGizmos(false); }, {"gizmos"}},
      {"focus", [] { T::SetAutoFocus(true); }, {"focus"}},
      {"unit snapping", [] { T::SetUnitSnapping(true); }, {"unit snapping"}},
      {"snapping", [] { T::SetIsSnapping(true); }, {"snapping"}},
      {"vertex snapping (already)", [] { T::SetSnappingMode(SnappingMode::Vertex); }, {}},
      {"box snapping", [] { T::SetSnappingMode(SnappingMode::BoundingBox); }, {"snapping mode"}},
  };
  for (const Case& c : cases) {
    c.set();
    EXPECT_EQ(Take(), c.raised) << c.name;
  }

  // Viewing on drops the active tool before its event; off keeps it.
  rt::GameObject* tool = rt::GameObject::Create("tool");
  T::ActiveTool = tool;
  // Starts non-null, so the null check below passes only if the handler ran and the tool was
  // already dropped by then.
  rt::Object* seen = tool;
  T::IsViewingChanged.Add([&] { seen = T::ActiveTool.get(); });
  T::SetIsViewing(true);
  EXPECT_EQ(seen, nullptr);
  // Switching viewing on cleared the tool, so it is set again to show that switching off leaves it
  // alone.
  T::ActiveTool = tool;
  T::SetIsViewing(false);
  EXPECT_EQ(T::ActiveTool.get(), tool);
  Take();

  // A reset stores its defaults without events, but a set template goes with its event.
  std::vector<rt::Object*> previous;
  // The handler gets the template being replaced: null when `tool` is set, then `tool` when the
  // reset drops it. This event has no Listen, so it does not disturb the check for an empty list.
  T::SpawnTemplateChanged.Add([&](rt::Object* p) { previous.push_back(p); });
  T::SetCurrent(RuntimeTool::Rotate);
  T::SetSpawnTemplate(tool);
  Take();
  T::Reset();
  EXPECT_TRUE(Take().empty());
  EXPECT_EQ(previous, (std::vector<rt::Object*>{nullptr, tool}));
  EXPECT_EQ(T::Current(), RuntimeTool::Rotate) << "kept";
  // The table left the pivot mode at Pivot, gizmos hidden and snapping on, so these checks show
  // values the reset really changed.
  EXPECT_EQ(T::PivotMode(), RuntimePivotMode::Center);
  EXPECT_TRUE(T::ShowGizmos());
  EXPECT_FALSE(T::IsSnapping());
  EXPECT_EQ(T::GetSnappingMode(), SnappingMode::BoundingBox) << "kept";
  EXPECT_EQ(T::SpawnTemplate(), nullptr);
  EXPECT_EQ(T::ActiveTool.get(), nullptr);
  EXPECT_FALSE(T::IsPointerOverGameObject()) << "no event system";
}

TEST_F(RuntimeStateTest, AxisLocksMerge) {
  auto* a = rt::GameObject::Create("a")->AddComponent<LockAxes>();
  auto* b = rt::GameObject::Create("b")->AddComponent<LockAxes>();
  a->PositionX = true;
  b->PositionY = b->PositionZ = true;
  b->ScaleZ = true;
  std::vector<LockAxes*> both{a, b};
  // The locks of all listed components are combined: X comes from `a`, Y and Z from `b`, and
  // together they lock the position.
  const LockObject o = LockAxes::Eval(&both);
  EXPECT_TRUE(o.IsPositionLocked());
  EXPECT_TRUE(o.ScaleZ);
  EXPECT_FALSE(o.RotationX || o.RotationScreen || o.ScaleX);
  // With `b` alone, Y and Z are locked but X is free, and that does not count as a locked
  // position.
  std::vector<LockAxes*> one{b};
  EXPECT_FALSE(LockAxes::Eval(&one).IsPositionLocked());
  EXPECT_FALSE(LockAxes::Eval(nullptr).PositionX);
}

TEST_F(RuntimeStateTest, ApplicationWindowsCamerasAndSwitches) {
  using A = RuntimeEditorApplication;
  Listen(A::ActiveWindowChanged, "active");
  Listen(A::PointerOverWindowChanged, "pointer");
  Listen(A::IsOpenedChanged, "opened");
  Listen(A::PlaymodeStateChanging, "changing");
  Listen(A::PlaymodeStateChanged, "changed");
  Listen(A::ActiveSceneCameraChanged, "camera");
  Listen(A::SaveSelectedObjectsRequired, "save");
  // These windows live on the stack and are registered by address, so the reset at the end must
  // drop them before they go out of scope. The order of registration decides which game view is
  // found first.
  RuntimeEditorWindow game1(RuntimeWindowType::GameView), game2(RuntimeWindowType::GameView),
      inspector(RuntimeWindowType::Inspector);
  A::AddWindow(&game1);
  A::AddWindow(&game2);
  A::AddWindow(&inspector);
  bool changingSeen = false;
  // Samples the flag during the event, since it is down again once SetIsPlaying returns.
  A::PlaymodeStateChanging.Add([&] { changingSeen = A::IsPlaymodeStateChanging(); });
  struct Case {
    const char* name;
    std::function<void()> act;
    std::vector<std::string> raised;
  };
  // Closing raises "active" before "opened" because the inspector was active and `game1` takes
  // over. Leaving `game2` raises nothing, as the pointer is over the inspector at that moment.
  const Case cases[] = {
      {"open", [] { A::SetIsOpened(true); }, {"opened"}},
      {"open again", [] { A::SetIsOpened(true); }, {}},
      {"activate the inspector", [&] { A::ActivateWindow(RuntimeWindowType::Inspector); }, {"active"}},
      {"close: the first game view becomes active", [] { A::SetIsOpened(false); }, {"active", "opened"}},
      {"pointer enters the inspector", [&] { A::PointerEnter(&inspector); }, {"pointer"}},
      {"pointer leaves another window", [&] { A::PointerExit(&game2); }, {}},
      {"pointer leaves the inspector", [&] { A::PointerExit(&inspector); }, {"pointer"}},
      {"play", [] { A::SetIsPlaying(true); }, {"changing", "changed"}},
      {"play again", [] { A::SetIsPlaying(true); }, {}},
      {"same camera index", [] { A::SetActiveSceneCameraIndex(0); }, {}},
      {"save request", [] { A::SaveSelectedObjects(); }, {"save"}},
  };
  for (const Case& c : cases) {
    c.act();
    EXPECT_EQ(Take(), c.raised) << c.name;
  }
  EXPECT_EQ(A::ActiveWindow(), &game1);
  EXPECT_EQ(A::GetWindow(RuntimeWindowType::GameView), &game1) << "the first registered";
  EXPECT_TRUE(changingSeen);
  EXPECT_FALSE(A::IsPlaymodeStateChanging());
  EXPECT_EQ(A::ActiveSceneCamera(), nullptr);
  A::SceneCameras = std::make_shared<std::vector<rt::Ref<rt::Camera>>>();
  EXPECT_EQ(A::ActiveSceneCamera(), nullptr) << "empty";
  auto* cam = rt::GameObject::Create("cam")->AddComponent<rt::Camera>();
  A::SceneCameras->emplace_back(cam);
  // The index is still 0, so the first camera added is found without setting the index again.
  EXPECT_EQ(A::ActiveSceneCamera(), cam);

  // The reset: no events of its own; the selection, the history and the tools with it.
  EditorSelection::SetActiveObject(rt::GameObject::Create("picked"));
  rt::GameObject* erased = rt::GameObject::Create("erased");
  EditorRuntime::Delete(erased);
  RuntimeTools::SetIsSnapping(true);
  // Clears the record so that anything found after the reset comes from the reset itself. Playing
  // is still on from the table, so it is switched off without "changing" or "changed".
  Take();
  A::Reset();
  EXPECT_TRUE(Take().empty());
  EXPECT_FALSE(A::IsPlaying());
  EXPECT_EQ(A::GetWindow(RuntimeWindowType::GameView), nullptr);
  EXPECT_EQ(EditorSelection::objects(), nullptr);
  EXPECT_EQ(EditorUndo::GetStackCount(), 0);
  EXPECT_FALSE(RuntimeTools::IsSnapping());
}

}  // namespace
