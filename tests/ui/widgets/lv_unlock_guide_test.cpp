// The level-unlock guide: one animation per request while it plays, none for an unknown button,
// and the hint left near its place and scale with the mask hidden.
#include <gmock/gmock.h>

#include "runtime/ui/canvas.h"
#include "tests/ui/lua_host_fixture.h"
#include "ui/widgets/lv_unlock_guide_controller.h"

namespace uitest {
namespace {

class LvUnlockGuideTest : public ScriptFacadeTest {
 protected:
  void SetUp() override {
    ScriptFacadeTest::SetUp();
    auto* overlay = rt::GameObject::Create("Guide");
    guide = overlay->AddComponent<LvUnLockGuideController>();
    auto* maskGo = rt::GameObject::Create("mask", overlay->transform());
    guide->mask = maskGo->AddComponent<rt::Image>();
    maskGo->SetActive(false);
    hint = rt::GameObject::Create("btn_shop_guide", maskGo->transform())->transform();
    hint->SetPosition({300, -120, 0});
  }
  // Frames until the guide is idle again (at most 10 s).
  int FramesUntilIdle() {
    for (int n = 1; n <= 600; ++n) {
      Frames(1);
      if (!guide->lockState) return n;
    }
    return -1;
  }
  LvUnLockGuideController* guide = nullptr;
  rt::Transform* hint = nullptr;
};

TEST_F(LvUnlockGuideTest, TwoRequestsPlayOnceAndLeaveTheHintAtItsPlace) {
  Run("LuaCodeBridge.ShowLvLockGuide('btn_shop') LuaCodeBridge.ShowLvLockGuide('btn_shop')");
  EXPECT_TRUE(guide->lockState);
  EXPECT_TRUE(guide->mask->gameObject()->activeSelf());
  EXPECT_FALSE(hint->gameObject()->activeSelf());
  EXPECT_EQ(hint->localScale(), rt::Vector3::zero);
  EXPECT_EQ(hint->position(), rt::Vector3::zero);
  Frames(60);  // still waiting its 1.5 s
  EXPECT_FLOAT_EQ(guide->mask->color().a, 0);
  Frames(60);
  EXPECT_GT(guide->mask->color().a, 0.3f);  // dimming
  EXPECT_FALSE(hint->gameObject()->activeSelf());
  // 1.5 + 0.8 + 1 + 1 + 1.5 s in all, give or take a frame per phase.
  const int frames = 120 + FramesUntilIdle();
  EXPECT_NEAR(frames, 348, 5);
  EXPECT_FALSE(guide->mask->gameObject()->activeSelf());
  EXPECT_FALSE(hint->gameObject()->activeSelf());
  EXPECT_NEAR(hint->position().x, 300, 1);
  EXPECT_NEAR(hint->position().y, -120, 1);
  EXPECT_NEAR(hint->localScale().x, 1, 0.01f);
  EXPECT_NEAR(guide->mask->color().a, 0.68f, 0.02f);
  // Ready again: a second request plays now.
  guide->Play("btn_shop");
  EXPECT_TRUE(guide->lockState);
}

TEST_F(LvUnlockGuideTest, AnUnknownButtonShowsNothingAndLeavesTheGuideReady) {
  Run("LuaCodeBridge.ShowLvLockGuide('btn_mail')");
  EXPECT_FALSE(guide->lockState);
  EXPECT_FALSE(guide->mask->gameObject()->activeSelf());
  EXPECT_EQ(guide->GetTargetBtn("btn_mail"), nullptr);
  EXPECT_EQ(guide->GetTargetBtn("btn_shop"), hint);
  // Without a guide the facade does nothing.
  rt::Object::DestroyImmediate(guide->gameObject());
  Run("LuaCodeBridge.ShowLvLockGuide('btn_shop')");
  EXPECT_FALSE(LvUnLockGuideController::Instance);
}

}  // namespace
}  // namespace uitest
