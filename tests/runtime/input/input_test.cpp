/*
 * Feeds simulated mouse, touch, key, text and sensor input and checks what the getters report once
 * a frame has run. The setters only supply pending state; Frames makes it current, which is why
 * tests set first, advance, then read. Many checks concern values that last a single frame, so the
 * number of frames between a set and a read is part of the test.
 */
#include "runtime/input/input.h"

#include <gtest/gtest.h>

#include "tests/runtime/engine/engine_fixture.h"

namespace {

using rt::Input;
using rt::KeyCode;
using rt::TouchPhase;
using rt::Vector2;

class InputTest : public enginetest::EngineTest {};

TEST_F(InputTest, MouseButtonEdgesLastExactlyOneFrame) {
  struct Step {
    bool held;
    bool down, stay, up;
  };
  // The rows form one sequence: each step's edges depend on the state the previous row left, so
  // they cannot be reordered.
  const Step steps[] = {
      {true, true, true, false},     // pressed
      {true, false, true, false},    // still held
      {false, false, false, true},   // released
      {false, false, false, false},  // idle
  };
  for (const Step& s : steps) {
    Input::SetMouseButton(0, s.held);
    Frames(1);
    EXPECT_EQ(Input::GetMouseButtonDown(0), s.down);
    EXPECT_EQ(Input::GetMouseButton(0), s.stay);
    EXPECT_EQ(Input::GetMouseButtonUp(0), s.up);
    EXPECT_EQ(Input::GetKeyDown(KeyCode::Mouse0), s.down);
    EXPECT_FALSE(Input::GetMouseButton(1));
  }
}

TEST_F(InputTest, MouseAxesFollowTheFramesMovement) {
  Input::SetMousePosition({100, 50});
  Frames(1);
  EXPECT_FLOAT_EQ(Input::GetAxis("Mouse X"), 0);  // no previous position yet
  Input::SetMousePosition({130, 40});
  Frames(1);
  // Axis values are a tenth of the pixel movement: x moves 130 - 100 = 30 and gives 3, y moves 40
  // - 50 = -10 and gives -1.
  EXPECT_FLOAT_EQ(Input::GetAxis("Mouse X"), 3.0f);
  EXPECT_FLOAT_EQ(Input::GetAxis("Mouse Y"), -1.0f);
  EXPECT_EQ(Input::mousePosition(), rt::Vector3(130, 40, 0));
  Frames(1);
  EXPECT_FLOAT_EQ(Input::GetAxis("Mouse X"), 0);
}

TEST_F(InputTest, TouchPhasesFollowTheFingerFrameByFrame) {
  Input::SetTouch(3, {10, 10});
  Frames(1);
  ASSERT_EQ(Input::touchCount(), 1);
  // GetTouch takes a position in the current list, not a finger id; finger 3 is at index 0.
  EXPECT_EQ(Input::GetTouch(0).phase, TouchPhase::Began);
  EXPECT_EQ(Input::GetTouch(0).fingerId, 3);

  Frames(1);
  EXPECT_EQ(Input::GetTouch(0).phase, TouchPhase::Stationary);

  // The delta is measured from the previous frame, (15 - 10, 8 - 10) = (5, -2), while rawPosition
  // keeps the point where the finger first landed.
  Input::SetTouch(3, {15, 8});
  Input::SetTouch(7, {200, 100});  // second finger joins
  Frames(1);
  ASSERT_EQ(Input::touchCount(), 2);
  EXPECT_EQ(Input::GetTouch(0).phase, TouchPhase::Moved);
  EXPECT_EQ(Input::GetTouch(0).deltaPosition, Vector2(5, -2));
  EXPECT_EQ(Input::GetTouch(0).rawPosition, Vector2(10, 10));
  EXPECT_EQ(Input::GetTouch(1).phase, TouchPhase::Began);

  // A lifted finger stays in the list for one more frame to show its final phase, and is gone the
  // frame after.
  Input::EndTouch(3);
  Input::EndTouch(7, /*canceled=*/true);
  Frames(1);
  ASSERT_EQ(Input::touchCount(), 2);
  EXPECT_EQ(Input::GetTouch(0).phase, TouchPhase::Ended);
  EXPECT_EQ(Input::GetTouch(1).phase, TouchPhase::Canceled);

  Frames(1);
  EXPECT_EQ(Input::touchCount(), 0);
}

TEST_F(InputTest, TapWithinOneFrameStillReportsBeganThenEnded) {
  Input::SetTouch(1, {5, 5});
  // Both events arrive before a frame runs. The end is held over to the next frame, otherwise a
  // quick tap would never show Began.
  Input::EndTouch(1);
  Frames(1);
  ASSERT_EQ(Input::touchCount(), 1);
  EXPECT_EQ(Input::GetTouch(0).phase, TouchPhase::Began);
  Frames(1);
  ASSERT_EQ(Input::touchCount(), 1);
  EXPECT_EQ(Input::GetTouch(0).phase, TouchPhase::Ended);
  Frames(1);
  EXPECT_EQ(Input::touchCount(), 0);
}

TEST_F(InputTest, KeyAxesRampSnapOnReversalAndFallBack) {
  Input::SetKey(KeyCode::D, true);
  Frames(10);  // 10/60 s at 3 units per second
  EXPECT_NEAR(Input::GetAxis("Horizontal"), 0.5f, 1e-5f);
  EXPECT_FLOAT_EQ(Input::GetAxisRaw("Horizontal"), 1);
  // Thirty frames at this rate would reach 1.5, so the result also shows the clamp at 1.
  Frames(20);
  EXPECT_FLOAT_EQ(Input::GetAxis("Horizontal"), 1);

  Input::SetKey(KeyCode::D, false);
  Input::SetKey(KeyCode::LeftArrow, true);
  Frames(1);  // reversal snaps through zero first
  // One frame moves 3/60 = 0.05. Without the snap to zero the axis would still read 0.95.
  EXPECT_NEAR(Input::GetAxis("Horizontal"), -0.05f, 1e-5f);

  Input::SetKey(KeyCode::LeftArrow, false);
  Frames(1);
  EXPECT_NEAR(Input::GetAxis("Horizontal"), 0, 1e-5f);
  EXPECT_FLOAT_EQ(Input::GetAxis("Vertical"), 0);
}

TEST_F(InputTest, KeysByNameAndUnknownNamesOrAxes) {
  Input::SetKey(KeyCode::Escape, true);
  Input::SetKey(KeyCode::F5, true);
  Frames(1);
  EXPECT_TRUE(Input::GetKeyDown("escape"));
  EXPECT_TRUE(Input::GetKey("f5"));
  EXPECT_TRUE(Input::anyKeyDown());
  Input::SetKey(KeyCode::Escape, false);
  Frames(1);
  EXPECT_TRUE(Input::GetKeyUp(KeyCode::Escape));
  // F5 is still held from before, so it counts for anyKey but no longer as a new press.
  EXPECT_FALSE(Input::anyKeyDown());
  EXPECT_TRUE(Input::anyKey());

  ErrorCounter errors;
  EXPECT_FALSE(Input::GetKey("no such key"));
  EXPECT_FLOAT_EQ(Input::GetAxis("Jump Sideways"), 0);
  // No finger is down, so index 0 is out of range: a default touch comes back and the third error
  // is counted.
  EXPECT_EQ(Input::GetTouch(0).fingerId, 0);
  EXPECT_EQ(errors.errors, 3);
}

TEST_F(InputTest, TypedTextAndSensorsAreLatchedPerFrame) {
  Input::AddInputString("ab");
  Input::SetAcceleration({0.1f, -0.9f, 0.2f});
  EXPECT_EQ(Input::inputString(), "");  // not before the frame starts
  Frames(1);
  EXPECT_EQ(Input::inputString(), "ab");
  EXPECT_EQ(Input::acceleration(), rt::Vector3(0.1f, -0.9f, 0.2f));
  // Text belongs to one frame and is cleared, while acceleration keeps its last value until a new
  // one is set.
  Frames(1);
  EXPECT_EQ(Input::inputString(), "");
  EXPECT_EQ(Input::acceleration(), rt::Vector3(0.1f, -0.9f, 0.2f));
}

}  // namespace
