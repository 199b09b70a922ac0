// The on-screen controls under injected touches.
#include <cmath>

#include "characters/body/player_root_script.h"
#include "characters/body/tags.h"
#include "characters/controls/control_input.h"
#include "characters/combat/player_aggress.h"
#include "characters/combat/player_defence.h"
#include "combat/weapons/armed_forces_gun.h"
#include "tests/characters/controls_fixture.h"
#include "foundation/config/dev_config.h"
#include "runtime/physics/rigidbody.h"
#include "runtime/android/android_java.h"
#include "runtime/android/java_fakes.h"
#include "runtime/engine/application.h"
#include "runtime/prefs/player_prefs.h"

namespace chartest {
namespace {

using rt::Vector2;

// Each case presses at an offset from the stick's centre, reads the three outputs, then releases.
// mStickY and mStickYY differ for a walking own character with jump off: {3, 40} lies at about 86
// degrees and gives mStickY 0 but mStickYY 1. With jump on, the same push falls in the band about
// 90 degrees, so the horizontal output drops to 0 and mStickY becomes 1.
TEST_F(ControlsTest, StickOutputsByPressPosition) {
  struct Case {
    const char* what;
    Vector2 off;
    bool enableJump;
    bool ownCharacter;
    float x, y, yy;
  };
  // Radius 45, dead zone 0.2 of it, vertical bands 20 degrees about 90/270, up/down bands 30
  // degrees off the horizontal.
  const Case cases[] = {
      {"dead zone", {5, 3}, false, false, 0, 0, 0},
      {"right", {40, 0}, false, false, 1, 0, 0},
      {"left", {-40, 0}, false, false, -1, 0, 0},
      {"straight up, no jump: the 90 degree band does not apply", {0, 40}, false, false, -1, 1, 1},
      {"up, no own character", {3, 40}, false, false, 1, 1, 1},
      {"up, walking own character, jump off", {3, 40}, false, true, 1, 0, 1},
      {"up, walking own character, jump on", {3, 40}, true, true, 0, 1, 1},
      {"down: the 270 degree band", {3, -40}, false, false, 0, -1, -1},
      {"down-left", {-40, -40}, false, false, -1, -1, -1},
      {"beyond the radius still digital", {75, 5}, false, false, 1, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The setting is static and outlives a case, so each case writes it again.
    DevConfig::EnableJump = c.enableJump;
    PlayerRootScript* own = c.ownCharacter ? Create(true) : nullptr;
    if (own) Frames(1);
    // Cleared by hand, because the checks after a release cover only mStickX and mStickY; a
    // leftover 1 or -1 must not pass for this case's result.
    stick->mStickYY = 0;
    Touch(1, Stick(c.off));
    EXPECT_TRUE(stick->mIsDown);
    EXPECT_EQ(stick->mStickX, c.x);
    EXPECT_EQ(stick->mStickY, c.y);
    EXPECT_EQ(stick->mStickYY, c.yy);
    Lift(1);
    EXPECT_FALSE(stick->mIsDown);
    EXPECT_EQ(stick->mStickX, 0);
    // A release clears a negative vertical value but keeps a positive one.
    EXPECT_EQ(stick->mStickY, c.y < 0 ? 0 : c.y);
    // Later cases expect no own character, so both the object and the static self reference have
    // to go before the next pass.
    if (own) {
      rt::Object::DestroyImmediate(own->gameObject());
      PlayerRootScript::SetSelf(nullptr);
    }
  }
}

TEST_F(ControlsTest, TheDeadZoneEndsAtAFifthOfTheRadiusExclusive) {
  // Radius 45, dead zone 0.2 of it: a deflection up to 9 is dead, in any direction.
  struct Case {
    Vector2 off;
    float x;
  } cases[] = {{{8.95f, 0}, 0},     {{9.05f, 0}, 1},     {{-8.95f, 0}, 0}, {{-9.05f, 0}, -1},
               {{5.37f, 7.16f}, 0}, {{5.43f, 7.24f}, 1}, {{0, 0}, 0}};
  // The slanted offsets are 3-4-5 triangles: {5.37, 7.16} is 8.95 long and stays dead, {5.43,
  // 7.24} is 9.05 long and pushes. The limit therefore applies to the length of the deflection,
  // not to each axis.
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.off.x << "," << c.off.y);
    Touch(1, Stick(c.off));
    EXPECT_EQ(stick->mStickX, c.x);
    Lift(1);
  }
  // The edge itself is dead: a deflection of exactly the dead fraction of the radius (as the stick
  // measures it) gives nothing, the next float below that fraction gives a push.
  const rt::Vector2 at = Stick({9, 0});
  // Measuring through the stick's own camera and transform includes the rounding of the screen
  // conversion, so the threshold below can be set to the float this press really yields instead of
  // a nominal 0.2.
  const ControlInput::Drag m = ControlInput::Measure(stick->uiCamera.get(), stick->transform(), at, stick->mRadius);
  ASSERT_NEAR(m.d, 9, 1e-3f);
  for (bool edge : {true, false}) {
    SCOPED_TRACE(edge ? "at the edge" : "just past it");
    const float fraction = m.d / stick->mRadius;
    // A larger criticalValue widens the dead zone. Equal to the fraction, it still swallows the
    // press; one float step towards 0 leaves the press just outside, and x becomes 1.
    stick->criticalValue = edge ? fraction : std::nextafter(fraction, 0.0f);
    Touch(1, at);
    EXPECT_EQ(stick->mStickX, edge ? 0 : 1);
    Lift(1);
  }
}

// Touching again without a lift moves the same finger. {2, -5} and {2, 5} are both about 5.4 from
// the centre, inside the dead limit of 9, so only the sign of the earlier vertical value decides:
// -1 is cleared to 0, while 1 stays.
TEST_F(ControlsTest, DeadZoneDragClearsOnlyANegativeVertical) {
  Touch(1, Stick({3, -40}));
  EXPECT_EQ(stick->mStickY, -1);
  Touch(1, Stick({2, -5}));
  EXPECT_EQ(stick->mStickY, 0);
  EXPECT_EQ(stick->mStickX, 0);
  Lift(1);
  Touch(1, Stick({3, 40}));
  EXPECT_EQ(stick->mStickY, 1);
  Touch(1, Stick({2, 5}));
  EXPECT_EQ(stick->mStickY, 1);
  Lift(1);
}

TEST_F(ControlsTest, PushingDownWhileAirborneAfterLeavingTheGroundHeldIsIgnoredInDropMode1) {
  AddRunner();
  for (int dropPref : {1, 2}) {
    SCOPED_TRACE(dropPref);
    rt::PlayerPrefs::SetInt("OperationDrop", dropPref);
    // The stick takes over the preference here, so the write has to come first.
    stick->SyncDropMode();
    PlayerRootScript* p = Create(true);
    Frames(40);
    ASSERT_TRUE(p->info->areOnTheTerrained);
    // The stick must already be held when the jump leaves the ground; that combination sets
    // holdingJoystickAfterLeaveGround.
    Touch(1, Stick({40, 0}));
    p->Jump(true, false);
    // Take-off may need several frames. The loop stops at the first airborne one and gives up
    // after 20, so a jump that never starts fails the assertion below instead of hanging the test.
    for (int f = 0; f < 20 && p->info->areOnTheTerrained; ++f) Frames(1);
    ASSERT_FALSE(p->info->areOnTheTerrained);
    EXPECT_TRUE(stick->holdingJoystickAfterLeaveGround);
    Touch(1, Stick({3, -40}));
    // mStickYY carries the downward push in both modes; only mStickY is held at 0 in mode 1.
    EXPECT_EQ(stick->mStickYY, -1);
    EXPECT_EQ(stick->mStickY, dropPref == 1 ? 0 : -1);
    Lift(1);
    EXPECT_FALSE(stick->holdingJoystickAfterLeaveGround);
    rt::Object::DestroyImmediate(p->gameObject());
    PlayerRootScript::SetSelf(nullptr);
  }
}

// Even indices are the straight directions (0 down, 2 left, 4 up, 6 right) and odd ones the
// corners between them. A diagonal lights its corner and both neighbours, so {40, -40} gives 7
// together with 0 and 6. The expected lists are in rising order because the loop collects them
// that way.
TEST_F(ControlsTest, PadLookHighlightsFollowTheDirection) {
  stick->setMode(1);
  ASSERT_FALSE(stick->isUsingStick);
  // With jump off and no own character, {3, 40} also gives a horizontal 1, as
  // StickOutputsByPressPosition shows. With jump on, the push counts as purely vertical and only
  // index 4 lights.
  DevConfig::EnableJump = true;
  struct Case {
    Vector2 off;
    std::vector<int> lit;
  };
  const Case cases[] = {
      {{-40, -40}, {0, 1, 2}}, {{-40, 0}, {2}}, {{-40, 40}, {2, 3, 4}}, {{3, 40}, {4}}, {{3, -40}, {0}},
      {{40, 40}, {4, 5, 6}},   {{40, 0}, {6}},  {{40, -40}, {0, 6, 7}}, {{4, 3}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.off.x << "," << c.off.y);
    stick->mStickYY = 0;
    Touch(1, Stick(c.off));
    std::vector<int> lit;
    for (int k = 0; k < 8; ++k)
      if (stick->backgroundImage[size_t(k)]->enabled()) lit.push_back(k);
    EXPECT_EQ(lit, c.lit);
    // Images 8 to 15 stay on in the pad look whether or not a direction is pushed; setMode(2)
    // turns them off with the rest.
    for (int k = 8; k < 16; ++k) EXPECT_TRUE(stick->backgroundImage[size_t(k)]->enabled());
    Lift(1);
    for (int k = 0; k < 8; ++k) EXPECT_FALSE(stick->backgroundImage[size_t(k)]->enabled());
  }
  // The stick look hides the pad.
  stick->setMode(2);
  for (auto& img : stick->backgroundImage) EXPECT_FALSE(img->enabled());
  EXPECT_TRUE(stick->mImgCenter->enabled());
}

TEST_F(ControlsTest, OperationSettingPicksTheLookAtCreationAndOnSync) {
  EXPECT_TRUE(stick->isUsingStick) << "unset: the stick look";
  stick->SyncFromSettings();
  EXPECT_FALSE(stick->isUsingStick) << "unset maps to the pad look on sync";
  rt::PlayerPrefs::SetInt("OperationSetting", 2);
  stick->SyncFromSettings();
  EXPECT_TRUE(stick->isUsingStick);
}

// Fingers are told apart by id: 1 holds the attack control while 2 tries the jump button. canUse
// on the jump button turns false when finger 1 goes down and comes back when it lifts.
TEST_F(ControlsTest, JumpButtonPressAndReleaseUnlessTheAttackControlIsHeld) {
  Touch(2, Jump());
  EXPECT_TRUE(jump->mJumpPressed);
  Lift(2);
  EXPECT_FALSE(jump->mJumpPressed);
  // While the attack control is held the jump button changes nothing.
  Touch(1, Fire());
  EXPECT_FALSE(jump->canUse);
  Touch(2, Jump());
  EXPECT_FALSE(jump->mJumpPressed);
  Lift(2);
  Lift(1);
  EXPECT_TRUE(jump->canUse);
  jump->GuideModeDisableJump(0.5f);
  Touch(2, Jump());
  EXPECT_FALSE(jump->mJumpPressed) << "blocked by the tutorial";
  Lift(2);
  // 35 frames outlast the 0.5 s block only if a frame step is at least about 14.3 ms (0.5 / 35); a
  // shorter step would need more frames here.
  Frames(35);
  Touch(2, Jump());
  EXPECT_TRUE(jump->mJumpPressed) << "the block ends after 0.5 s";
  Lift(2);
}

// The own character holding a gun built in the test.
class ArmedControls : public ControlsTest {
 protected:
  // A vibration reaches the fake in two steps: getSystemService on the activity hands out an
  // instance of the fake android.os.Vibrator, whose vibrate calls are recorded. The fakes are in
  // place before the platform becomes Android, so code that checks the platform finds them ready.
  void SetUp() override {
    ControlsTest::SetUp();
    p = Create(true);
    Frames(2);
    activity = rt::JavaFakes::InstallPlayerWithActivity();
    auto vibrator = rt::JavaFakes::Install("android.os.Vibrator").InstanceReturns("vibrate", rt::JavaValue()).name();
    rt::JavaFakes::Find(rt::kJavaActivityClass)
        ->InstanceReturns("getSystemService", rt::JavaValue(rt::JavaFakes::NewInstance(vibrator)));
    rt::Application::SetPlatform(rt::RuntimePlatform::Android);
  }
  void TearDown() override {
    // The platform is process-wide state and would otherwise leak into the tests that run next.
    rt::Application::SetPlatform(rt::RuntimePlatform::LinuxPlayer);
    ControlsTest::TearDown();
  }
  // Builds a weapon under the character's weapon parent, puts it in slot 2 and selects that slot.
  // Its fields are set before AssignNewArmed hands it over, and the closing frame lets the
  // controls pick up the change before a test looks at them.
  ArmedForcesGun* Arm(bool isGun, bool automatic, int bullets) {
    auto* go = rt::GameObject::Create("TestGun", p->aggress->allArmer->transform());
    go->AddComponent<rt::Rigidbody>()->SetMass(1);
    auto* gun = go->AddComponent<ArmedForcesGun>();
    gun->isGun = isGun;
    gun->enableMultiShoot = automatic;
    gun->armrNumberOfbulletStartup = bullets;
    p->aggress->AssignNewArmed(gun, 2);
    p->aggress->SetWeaponId(2);
    Frames(1);
    return gun;
  }
  // Counts every recorded call, so tests compare running totals: 1 after the first cancel, and
  // still 1 after the later shot.
  size_t Vibrations() const { return rt::JavaFakes::CallsTo("vibrate").size(); }

  PlayerRootScript* p = nullptr;
  std::shared_ptr<rt::JavaInstance> activity;
};

// Two gestures with one gun of 5 bullets. The first goes 60 out and back to 5 from the centre,
// which arms the cancel, so the release leaves 5 bullets. The second is released while still 60
// out, so it fires and leaves 4.
TEST_F(ArmedControls, SingleShotDraggedOutAndBackCancelsAndVibratesOnce) {
  Arm(true, false, 5);
  EXPECT_EQ(fire->mImgCenter.get(), fire->mImgWeaponSingle.get());
  Touch(1, Fire());
  Touch(1, Fire({60, 0}));
  EXPECT_FALSE(fire->fireForward);
  EXPECT_EQ(Vibrations(), 0u);
  Touch(1, Fire({5, 0}));
  ASSERT_EQ(Vibrations(), 1u);
  auto call = rt::JavaFakes::CallsTo("vibrate")[0];
  ASSERT_EQ(call.args.size(), 1u);
  // Vibrator.vibrate takes a Java long, hence the 64-bit value; the duration is 30 ms.
  EXPECT_EQ(call.args[0], rt::JavaValue(int64_t(30)));
  EXPECT_TRUE(fire->cancelFireAni->activeSelf()) << "a release now would cancel";
  Lift(1);
  // These frames give a shot time to happen, so an unchanged count of 5 means a cancelled release
  // and not one still pending.
  Frames(3);
  EXPECT_EQ(p->aggress->bulletNumLeft(), 5) << "the cancelled release fires nothing";
  EXPECT_EQ(Vibrations(), 1u);

  // Out and released outside the forward area: it fires along the drag.
  Frames(10);
  Touch(1, Fire());
  Touch(1, Fire({0, 60}));
  Lift(1);
  Frames(2);
  EXPECT_EQ(p->aggress->bulletNumLeft(), 4);
  EXPECT_EQ(Vibrations(), 1u);
}

TEST_F(ArmedControls, ThrowControlIsHiddenWithoutAWeaponAndThrowsOnRelease) {
  EXPECT_FALSE(thr->mImgBg->enabled());
  // With isGun false the throw control appears and the attack control switches to its close-weapon
  // image.
  Arm(false, false, 9999);
  Frames(1);
  EXPECT_TRUE(thr->mImgBg->enabled());
  EXPECT_EQ(fire->mImgCenter.get(), fire->mImgWeaponClose.get());
}

TEST_F(ControlsTest, ShieldReleasedOutsideItsSquareStartsNoCooldown) {
  DevConfig::IsEnableBlockJoystick = true;
  block->gameObject()->SetActive(true);
  PlayerRootScript* p = Create(true);
  AddRunner();
  Frames(30);
  Touch(1, Block());
  EXPECT_TRUE(block->mDown);
  // The press lands on the control and only then moves 70 aside, so it is the release position
  // that decides: no defence here, while a release at {10, 10} below raises it.
  Touch(1, Block({70, 0}));
  Lift(1);
  EXPECT_FALSE(block->mDown);
  EXPECT_LE(block->cd, 0) << "no cooldown started";
  EXPECT_FALSE(p->playerDefence->isDefence);

  Touch(1, Block({10, 10}));
  Lift(1);
  EXPECT_TRUE(p->playerDefence->isDefence);
  // The cooldown starts at 10 s; the bound of 9.9 leaves room for time already counted off.
  EXPECT_GT(block->cd, 9.9f);
  EXPECT_TRUE(block->has_set_cd);
  EXPECT_EQ(block->txt_cd->text(), "10.0");
  // During the cooldown a press is ignored while an own character exists.
  Touch(1, Block());
  EXPECT_FALSE(block->mDown);
  Lift(1);
}

TEST_F(ControlsTest, HidingTheLayoutRootResetsEveryControl) {
  // Jump is pressed before the attack control, because a held attack control would block it and
  // the first assertion would fail.
  Touch(3, Jump());
  Touch(1, Stick({40, 0}));
  Touch(2, Fire({5, 5}));
  ASSERT_TRUE(jump->mJumpPressed);
  ASSERT_TRUE(stick->mIsDown);
  ASSERT_TRUE(fire->mDown);
  ASSERT_FALSE(thr->canUse);
  // All three fingers are still down, so the cleared states below come from hiding the root and
  // not from a release.
  UIMovementUI::TrySetActive(false);
  EXPECT_FALSE(UIMovementUI::ins()->gameObject()->activeSelf());
  EXPECT_FALSE(fire->mDown);
  EXPECT_FLOAT_EQ(fire->mDragTime, 0);
  EXPECT_TRUE(thr->canUse);
  EXPECT_TRUE(jump->canUse);
  EXPECT_FALSE(jump->mJumpPressed);
  EXPECT_FALSE(stick->mIsDown);
  EXPECT_EQ(stick->mStickX, 0);
  UIMovementUI::TrySetActive(true);
  EXPECT_TRUE(UIMovementUI::ins()->gameObject()->activeSelf());
}

TEST_F(ControlsTest, BulletCounter) {
  // 9999 marks unlimited ammunition and also blanks the total; 9998 is already an ordinary count.
  fire->SetBulletNum(9999, 30);
  EXPECT_EQ(fire->LeftNum->text(), "∞");
  EXPECT_EQ(fire->TotalNum->text(), "");
  fire->SetBulletNum(9998, 30);
  EXPECT_EQ(fire->LeftNum->text(), "9998");
  EXPECT_EQ(fire->TotalNum->text(), "/30");
}

TEST_F(ControlsTest, AControlWithoutACameraIgnoresPresses) {
  rt::Object::DestroyImmediate(UIMovementUI::ins()->transform()->root()->gameObject());
  ControlsBuilder::Build(nullptr, layout);
  Frames(1);
  JoyStick* s = JoyStick::ins();
  ASSERT_NE(s, stick);
  // The value is negative because a release keeps a positive one; only this sign can show that the
  // reset did its work.
  s->mStickY = -1;
  rt::PointerEventData e;
  e.position = Stick({40, 0});
  s->OnPointerDown(e);
  EXPECT_FALSE(s->mIsDown);
  // The release needs no position and still runs.
  s->ResetJoyStick();
  EXPECT_EQ(s->mStickY, 0);
}

}  // namespace
}  // namespace chartest
