/*
 * Drives immediate-mode GUI handlers frame by frame and checks what they drew and which buttons
 * reported a press. A test queues a press on GUIRecorder, runs Frames so that OnGUI executes, then
 * reads the handler's counters and the recorded commands. Presses must be queued before the frame
 * that should see them, and the recording holds only the latest frame.
 */
#include "runtime/gui/gui.h"

#include <gtest/gtest.h>

#include "tests/runtime/engine/engine_fixture.h"

namespace {

using rt::GUI;
using rt::GUIDrawCommand;
using rt::GUIRecorder;
using rt::Rect;

// A small overlay: a title, a clipped panel with two buttons (one half outside), a disabled button.
class Overlay : public rt::ScriptBehaviour, public rt::OnGUIHandler {
 public:
  int okPresses = 0, cutPresses = 0, offPresses = 0, passes = 0;
  // Button both draws and reports, returning true in the pass that takes the press, so the
  // counters rise only while this runs.
  void OnGUI() override {
    ++passes;
    GUI::Label(Rect(10, 10, 100, 20), "Title");
    // Positions inside the group are relative to its corner: OK at (10, 10) lands at (110, 110) on
    // screen.
    GUI::BeginGroup(Rect(100, 100, 200, 50));
    if (GUI::Button(Rect(10, 10, 80, 30), "OK")) ++okPresses;
    if (GUI::Button(Rect(150, 10, 100, 30), "Cut")) ++cutPresses;  // x 250..350 on screen, clip ends at 300
    GUI::EndGroup();
    GUI::enabled = false;
    if (GUI::Button(Rect(400, 10, 50, 20), "Off")) ++offPresses;
    // The flag is static and stays off until set back, so controls drawn after this in the pass
    // would be disabled too.
    GUI::enabled = true;
  }
};

class GuiTest : public enginetest::EngineTest {
 protected:
  Overlay* overlay = rt::GameObject::Create("overlay")->AddComponent<Overlay>();
};

TEST_F(GuiTest, RecordsEachFramesControlsInScreenCoordinates) {
  Frames(1);
  EXPECT_EQ(overlay->passes, 1);
  const auto& rec = GUIRecorder::lastFrame();
  ASSERT_EQ(rec.size(), 5u);  // label, group, two buttons, disabled button
  EXPECT_EQ(rec[0].kind, GUIDrawCommand::Kind::Label);
  EXPECT_EQ(rec[0].style, "label");
  const GUIDrawCommand* ok = GUIRecorder::Find("OK");
  ASSERT_NE(ok, nullptr);
  EXPECT_EQ(ok->rect, Rect(110, 110, 80, 30));
  EXPECT_EQ(ok->clip, Rect(100, 100, 200, 50));
  EXPECT_FALSE(GUIRecorder::Find("Off")->enabled);
  Frames(2);
  EXPECT_EQ(GUIRecorder::lastFrame().size(), 5u);  // replaced each frame, not appended
  EXPECT_EQ(GUIRecorder::passCount(), 3);
}

TEST_F(GuiTest, ScriptedPressesHitTheButtonUnderThePointOnce) {
  struct Case {
    const char* what;
    rt::Vector2 point;
    int ok, cut, off;
  };
  // Cut covers x 250 to 350 but the clip ends at 300, so 280 hits and 320 misses. The point (420,
  // 20) lies inside Off, so only its disabled state stops that press.
  const Case cases[] = {
      {"inside OK", {150, 120}, 1, 0, 0},           {"visible part of Cut", {280, 120}, 0, 1, 0},
      {"clipped part of Cut", {320, 120}, 0, 0, 0}, {"disabled button", {420, 20}, 0, 0, 0},
      {"nothing there", {5, 300}, 0, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    overlay->okPresses = overlay->cutPresses = overlay->offPresses = 0;
    GUIRecorder::PressAt(c.point);
    Frames(2);  // the press is used up (or expires) in the first pass
    EXPECT_EQ(overlay->okPresses, c.ok);
    EXPECT_EQ(overlay->cutPresses, c.cut);
    EXPECT_EQ(overlay->offPresses, c.off);
  }
}

TEST_F(GuiTest, PressByLabelAndInactiveHandlersAreSkipped) {
  GUIRecorder::Press("OK");
  Frames(1);
  EXPECT_EQ(overlay->okPresses, 1);
  EXPECT_TRUE(GUIRecorder::Find("OK")->pressed);
  Frames(1);
  EXPECT_FALSE(GUIRecorder::Find("OK")->pressed);

  overlay->SetEnabled(false);
  GUIRecorder::Press("OK");
  Frames(1);
  // Still 2, from the two frames before the handler was disabled.
  EXPECT_EQ(overlay->passes, 2);
  EXPECT_EQ(overlay->okPresses, 1);
  EXPECT_TRUE(GUIRecorder::lastFrame().empty());
}

class Stack : public rt::ScriptBehaviour, public rt::OnGUIHandler {
 public:
  bool leaveOpen = false;
  void OnGUI() override {
    rt::GUILayout::BeginArea(Rect(50, 40, 200, 300));
    rt::GUILayout::Label("a");
    rt::GUILayout::Button("b");
    rt::GUILayout::Space(10);
    rt::GUILayout::Button("c");
    if (!leaveOpen) rt::GUILayout::EndArea();
  }
};

TEST_F(GuiTest, LayoutAreaStacksControlsWithMarginsAndUnbalancedAreasAreReported) {
  overlay->SetEnabled(false);
  auto* stack = rt::GameObject::Create("stack")->AddComponent<Stack>();
  Frames(1);
  // Label margin 4/4/2/2, button margin 4/4/3/3, 20 px lines; gaps take the larger adjoining margin.
  EXPECT_EQ(GUIRecorder::Find("a")->rect, Rect(54, 42, 192, 20));
  // The label ends at 42 + 20 = 62 and the larger margin of 3 gives 65. That button ends at 85;
  // the space of 10 and a margin of 3 put the next at 98. Widths are 200 - 4 - 4 = 192.
  EXPECT_EQ(GUIRecorder::Find("b")->rect, Rect(54, 65, 192, 20));
  EXPECT_EQ(GUIRecorder::Find("c")->rect, Rect(54, 98, 192, 20));

  stack->leaveOpen = true;
  ErrorCounter errors;
  Frames(2);
  // One report for each of the two frames that left the area open.
  EXPECT_EQ(errors.errors, 2);
  EXPECT_EQ(GUIRecorder::Find("a")->rect, Rect(54, 42, 192, 20));  // the next pass starts clean
}

}  // namespace
