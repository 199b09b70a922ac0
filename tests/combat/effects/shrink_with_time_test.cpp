// Objects marked to go at a scene change shrink to nothing over their time, then go.
#include <gtest/gtest.h>

#include "combat/effects/shrink_with_time.h"
#include "runtime/engine/transform.h"
#include "tests/runtime/engine/engine_fixture.h"

namespace {

// Checks that an object shrinks from the scale it has on its first frame down to nothing and is
// then destroyed, and that a time of zero ends it within one frame.
class ShrinkWithTimeTest : public enginetest::EngineTest {};

TEST_F(ShrinkWithTimeTest, ShrinksFromItsFirstFrameScaleOverItsTimeThenGoes) {
  auto* go = rt::GameObject::Create("Effect");
  go->transform()->SetLocalScale({2, 4, 2});
  ShrinkWithTime* shrink = ShrinkWithTime::Set(go, 1);
  EXPECT_EQ(ShrinkWithTime::Set(go, 1), shrink) << "taken, not added twice";
  rt::Ref<rt::GameObject> ref = go;
  Frames(30);
  // Thirty frames of 1/60 s are half of the 1 s, so y is half of 4.
  EXPECT_NEAR(go->transform()->localScale().y, 2, 1e-3f);
  EXPECT_NEAR(shrink->dt, 0.5f, 1e-4f);
  Frames(29);
  EXPECT_TRUE(ref);
  Frames(2);
  EXPECT_FALSE(ref) << "gone once nothing is left";
}

TEST_F(ShrinkWithTimeTest, ANonPositiveTimeGoesAtOnce) {
  auto* go = rt::GameObject::Create("Effect");
  ShrinkWithTime::Set(go, 0);
  rt::Ref<rt::GameObject> ref = go;
  Frames(1);
  EXPECT_FALSE(ref);
}

}  // namespace
