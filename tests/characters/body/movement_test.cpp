// Walking by the stick and by received bits, and the jump gate.
#include "characters/body/player_root_script.h"
#include "tests/characters/characters_fixture.h"
#include "net/battle/battle_server.h"
#include "tests/support/battle_session_double.h"

namespace chartest {
namespace {

TEST_F(CharacterTest, StickPastTheDeadZoneWalksLeftTowardPlusZ) {
  AddRunner();
  PlayerRootScript* p = Create(true);
  // A second of standing lets the body settle, so the drop at the start is not measured as
  // walking.
  Frames(60);
  float z0 = Pos(p, Part::Hip).z;
  // This value and the 0.04 in the next test bracket the edge of the dead zone. A change to the
  // threshold that leaves this range makes one of the two fail.
  stick->ForceMoveX(-0.06f);
  Frames(120);
  EXPECT_GT(Pos(p, Part::Hip).z - z0, 1.0f);
  EXPECT_FALSE(p->isLookRightNow);
  // The status is masked because other bits may be set beside the walking one.
  EXPECT_TRUE((p->motivationStatus & MotivationStatus::GoLSide) == MotivationStatus::GoLSide);
  EXPECT_TRUE(Upright(p));
}

TEST_F(CharacterTest, StickInsideTheDeadZoneDoesNotWalk) {
  AddRunner();
  PlayerRootScript* p = Create(true);
  Frames(60);
  float z0 = Pos(p, Part::Hip).z;
  stick->ForceMoveX(0.04f);
  Frames(120);
  // The standing body may sway a little, so the distance has some slack. The empty status and the
  // zero step state are the exact proof that no walk was ordered.
  EXPECT_LT(std::fabs(Pos(p, Part::Hip).z - z0), 0.2f);
  EXPECT_EQ(p->motivationStatus, MotivationStatus::Nothing);
  EXPECT_EQ(p->info->stepStatus, 0);
}

TEST_F(CharacterTest, StickRightWalksTowardMinusZAndFacesRight) {
  AddRunner();
  PlayerRootScript* p = Create(true);
  Frames(60);
  float z0 = Pos(p, Part::Hip).z;
  stick->ForceMoveX(1);
  Frames(60);
  // Right is minus z, the opposite of the left walk above, so the difference must be below -1.
  EXPECT_LT(Pos(p, Part::Hip).z - z0, -1.0f);
  EXPECT_TRUE(p->isLookRightNow);
}

// A remote character replays its bits; its received stick decides whether it walks.
TEST_F(CharacterTest, RemoteCharacterWalksOnlyWhileItsReceivedStickIsNotHeldDown) {
  AddRunner();
  // The local character takes the session account 1001. That makes the one with 2002 remote, which
  // the assertion below confirms before anything is measured.
  Create(true, {0, 0.98f, -5}, 20, 1001);
  PlayerRootScript* remote = Create(false, {0, 0.98f, 5}, 21, 2002);
  Frames(30);
  ASSERT_FALSE(PlayerRootScript::IsSelf(remote));
  struct Case {
    float receivedY;
    bool walks;
  };
  // The limit is exclusive: -0.5 still walks and -0.6 does not. Positive infinity lies above the
  // limit and would pass a plain comparison, so values that are not finite have to be refused
  // separately.
  for (Case c :
       {Case{-0.6f, false}, Case{0.0f, true}, Case{-0.5f, true}, Case{std::nanf(""), false}, Case{INFINITY, false}}) {
    SCOPED_TRACE(c.receivedY);
    remote->physics->stand->JoyStickY = c.receivedY;
    // The odd force is a marker. Neither expected result equals it, so the check proves that the
    // force was written in this very frame, even where the answer is zero.
    remote->physics->move->forceToMoveLeft = {9, 9, 9};
    remote->info->stepStatus = 0;
    remote->motivationStatus = MotivationStatus::GoLSide;
    Frames(1);
    rt::Vector3 f = remote->physics->move->forceToMoveLeft;
    // The step state changes in both outcomes. A stick held down does not stop the bits from being
    // replayed, it only makes the walking force zero.
    EXPECT_EQ(remote->info->stepStatus, 1);
    if (c.walks) {
      EXPECT_GT(f.z, 0);
    } else {
      EXPECT_EQ(f, rt::Vector3::zero);
    }
    EXPECT_TRUE(std::isfinite(Pos(remote, Part::Hip).z));
  }
}

// Offline a bot is driven by its driver alone; in a networked battle (where a bot on another
// client sends its status) its received bits move it like any other remote character.
TEST_F(CharacterTest, BotsReplayTheirBitsOnlyInANetworkedBattle) {
  AddRunner();
  PlayerRootScript* bot = Create(false, {0, 0.98f, 0}, 21, 3003);
  bot->IsAI = true;
  Frames(30);
  for (bool networked : {false, true}) {
    SCOPED_TRACE(networked);
    // Dropping the session at the start of a round puts the bot offline, and connecting is then
    // the one difference between the rounds.
    ETGateBridge::BattleServerSession.reset();
    if (networked) RecordingBattleSession::Connect();
    ASSERT_EQ(BattleServer::IsNetwork(), networked);
    bot->motivationStatus = MotivationStatus::GoLSide;
    bot->info->stepStatus = 0;
    // Offline the marker must survive untouched, which shows that the replay did not run at all.
    // In a networked battle it must be replaced by a push towards plus z.
    bot->physics->move->forceToMoveLeft = {9, 9, 9};
    Frames(1);
    EXPECT_EQ(bot->info->stepStatus, networked ? 1 : 0);
    if (networked) {
      EXPECT_GT(bot->physics->move->forceToMoveLeft.z, 0);
    } else {
      EXPECT_EQ(bot->physics->move->forceToMoveLeft, (rt::Vector3{9, 9, 9}));
    }
  }
}

// One row of the jump table. The touch, wall and sinceJump fields are ages in seconds, so a
// smaller number means a more recent event. In expectBits 8 stands for a ground jump and 4 for a
// wall jump, and normalKept tells whether the wall normal is still there after the jump.
struct GateCase {
  const char* what;
  bool force, forceWall;
  float touch, wall, drop, sinceJump;
  bool wallNormal;
  int expectBits;  // 0: no jump
  bool normalKept;
};

// A row of the table runs as a test of its own with a new character, so timers and velocities do
// not carry over between rows.
class JumpGate : public CharacterTest, public ::testing::WithParamInterface<GateCase> {};

TEST_P(JumpGate, DecidesJumpWallJumpOrNothing) {
  const GateCase& c = GetParam();
  PlayerRootScript* p = Create(true);
  Frames(1);
  PlayerInfo& in = *p->info;
  in.timeForPlayerTouchTerrained = c.touch;
  in.timeVertialTerrain = c.wall;
  in.timeForPlayerDropFromSky = c.drop;
  in.timeIntervalForLastJump = c.sinceJump;
  const rt::Vector3 normal(0, 0, -1);
  in.verticalTerrainDirNormal = c.wallNormal ? normal : rt::Vector3::zero;
  p->motivationStatus = MotivationStatus::Nothing;
  // All bodies fall at the same speed first, so a refused jump (still -3) and an accepted one (0)
  // can be told apart right after the call.
  for (auto& rb : p->allRigidbodies) rb->SetVelocity({0, -3, 0});
  p->Jump(c.force, c.forceWall);
  float vyBefore = p->GetRigidbody(Part::T)->velocity().y;
  // A refused jump must leave no trace: no status bit, no restarted timer and no change of speed.
  if (c.expectBits == 0) {
    EXPECT_EQ(int(p->motivationStatus), 0);
    EXPECT_FLOAT_EQ(in.timeIntervalForLastJump, c.sinceJump);
    EXPECT_FLOAT_EQ(vyBefore, -3);
    return;
  }
  EXPECT_EQ(int(p->motivationStatus), c.expectBits);
  // An accepted jump restarts its own timer and ages both contacts to 1, far beyond what the gate
  // accepts. The contact that allowed this jump therefore cannot allow another one.
  EXPECT_FLOAT_EQ(in.timeIntervalForLastJump, 0);
  EXPECT_FLOAT_EQ(in.timeForPlayerTouchTerrained, 1);
  EXPECT_FLOAT_EQ(in.timeVertialTerrain, 1);
  EXPECT_FLOAT_EQ(p->physics->stand->forceForGravitationalEnergy, 0.25f);
  EXPECT_EQ(in.verticalTerrainDirNormal == normal, c.normalKept);
  // The fall is cancelled at once; the push acts at the next physics step.
  EXPECT_FLOAT_EQ(vyBefore, 0);
  Frames(2);
  EXPECT_GT(p->GetRigidbody(Part::T)->velocity().y, 3);
  // A wall jump pushes off along the wall's normal.
  if (c.expectBits == 4) {
    // The wall normal points along minus z, so pushing off gives a clearly negative z speed on top
    // of the lift.
    EXPECT_LT(p->GetRigidbody(Part::T)->velocity().z, -3);
  }
}

// When both contacts are recent the newer one decides: ground 0.05 against wall 0.1 gives a ground
// jump, ground 0.15 against wall 0.05 a wall jump. The pause since the last jump passes at 0.5 and
// fails at 0.25. A forced jump goes through with old contacts, a drop time of -10 and no pause,
// and a forced wall jump reports 8 but keeps the normal.
INSTANTIATE_TEST_SUITE_P(
    Table, JumpGate,
    ::testing::Values(GateCase{"ground", false, false, 0.05f, 1, 2, 0.5f, false, 8, false},
                      GateCase{"too soon after the last jump", false, false, 0.05f, 1, 2, 0.25f, false, 0, false},
                      GateCase{"in the air", false, false, 0.5f, 0.5f, 2, 1, false, 0, false},
                      GateCase{"not dropped in", false, false, 0.05f, 1, 0, 1, false, 0, false},
                      GateCase{"dead", false, false, 0.05f, 1, -10, 1, false, 0, false},
                      GateCase{"ground newer than wall", false, false, 0.05f, 0.1f, 2, 1, true, 8, false},
                      GateCase{"wall newer than ground", false, false, 0.15f, 0.05f, 2, 1, true, 4, true},
                      GateCase{"wall only", false, false, 0.5f, 0.1f, 2, 1, true, 4, true},
                      GateCase{"forced ignores the gate", true, false, 1, 1, -10, 0, false, 8, false},
                      GateCase{"forced wall jump", true, true, 1, 1, 2, 0, true, 8, true}),
    [](const ::testing::TestParamInfo<GateCase>& i) {
      // GoogleTest accepts only letters, digits and underscores in test names, so "in the air"
      // becomes in_the_air. The descriptions must stay different after this replacement.
      std::string s = i.param.what;
      for (char& ch : s)
        if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
      return s;
    });

TEST_F(CharacterTest, RealJumpLiftsTheHipAndLandsStanding) {
  AddRunner();
  PlayerRootScript* p = Create(true);
  Frames(60);
  float y0 = Pos(p, Part::Hip).y;
  // The button is held for a single frame, so one press has to be enough for a full jump.
  stick->PCJumpPressed = true;
  Frames(1);
  stick->PCJumpPressed = false;
  // The loop keeps the highest hip position because the moment of the peak is not fixed. The
  // frames after it leave time to land and regain balance.
  float top = y0;
  for (int f = 0; f < 120; ++f) {
    Frames(1);
    top = std::max(top, Pos(p, Part::Hip).y);
  }
  EXPECT_GT(top - y0, 1.0f);
  Frames(240);
  EXPECT_TRUE(p->info->areOnTheTerrained);
  EXPECT_TRUE(Upright(p));
}

TEST_F(CharacterTest, HoldingTheStickUpJumpsOnceUntilReleased) {
  AddRunner();
  PlayerRootScript* p = Create(true);
  Frames(60);
  stick->mIsDown = true;
  stick->mStickY = 1;
  Frames(1);
  // This flag is the latch that blocks repeated jumps while the stick stays up.
  EXPECT_TRUE(p->hasJumped);
  EXPECT_FLOAT_EQ(p->info->timeIntervalForLastJump, 0);
  // At 60 frames a second this is three seconds. A second jump on the way would have restarted the
  // timer and left it below 2.5.
  Frames(180);
  // Still held: no second jump although the gate would allow one.
  EXPECT_GT(p->info->timeIntervalForLastJump, 2.5f);
  // Letting go is enough to open the latch, since mStickY stays at 1. Pressing again then jumps at
  // once, which the timer at 0 shows.
  stick->mIsDown = false;
  Frames(1);
  EXPECT_FALSE(p->hasJumped);
  stick->mIsDown = true;
  Frames(1);
  EXPECT_FLOAT_EQ(p->info->timeIntervalForLastJump, 0);
}

}  // namespace
}  // namespace chartest

#include "runtime/input/input.h"

namespace chartest {
namespace {
TEST_F(CharacterTest, SpaceKeyJumpsLikeTheJumpButton) {
  AddRunner();
  PlayerRootScript* p = Create(true);
  Frames(60);
  float y0 = Pos(p, Part::Hip).y;
  // The key drives the same flag as the button. It is set in the frame the key is down and must be
  // cleared in the frame after the release, or the press would go on.
  rt::Input::SetKey(rt::KeyCode::Space, true);
  Frames(1);
  EXPECT_TRUE(stick->PCJumpPressed);
  rt::Input::SetKey(rt::KeyCode::Space, false);
  Frames(1);
  EXPECT_FALSE(stick->PCJumpPressed);
  float top = y0;
  for (int f = 0; f < 120; ++f) {
    Frames(1);
    top = std::max(top, Pos(p, Part::Hip).y);
  }
  EXPECT_GT(top - y0, 1.0f);
}
}  // namespace
}  // namespace chartest
