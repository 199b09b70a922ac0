// Bots fighting on a test arena: they approach, hit, pick up weapons, and one gets knocked out.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>

#include "characters/body/player_root_script.h"
#include "characters/body/tags.h"
#include "characters/bots/ai_behavior_idle.h"
#include "characters/bots/ai_system.h"
#include "characters/bots/bot_arena.h"
#include "characters/bots/simple_ai2.h"
#include "characters/combat/player_aggress.h"
#include "characters/combat/player_health.h"
#include "characters/combat/player_info.h"
#include "tests/characters/characters_fixture.h"
#include "tests/support/mixed_seed.h"

namespace chartest {
namespace {

class BotFightTest : public CharacterTest {
 protected:
  void SetUp() override {
    CharacterTest::SetUp();
    rt::Object::DestroyImmediate(rt::GameObject::Find("Ground"));
    rt::Object::DestroyImmediate(scene);
    scene = nullptr;
    arena = BotArena::Build();
  }
  // A fresh engine and arena, for the next fight of a test.
  void Restart() {
    rt::Statics::ResetAll();
    rt::Time::SetClock(&clock);
    rt::Engine::Init();
    rt::PlayerPrefs::SetFilePath(prefsPath.string());
    arena = BotArena::Build();
  }
  BotArena arena;
};

void Seed(int seed) { testsupport::SeedRandomMixed(seed); }

class BotSeedTest : public BotFightTest, public ::testing::WithParamInterface<int> {};

// A bot 5 units from a weapon on the floor holds it within 10 s.
TEST_P(BotSeedTest, ABotNearAFloorWeaponPicksItUp) {
  Seed(GetParam());
  rt::Ref<rt::GameObject> floor = arena.DropWeapon(1, -1);
  ASSERT_TRUE(floor);
  Frames(60);
  ASSERT_LT(floor->transform()->position().y, 0.2f) << "it lies on the floor";
  PlayerRootScript* bot = arena.AddFighter(1, floor->transform()->position().z - 5, true);
  arena.AddFighter(2, 10, false);
  arena.StartMatch();
  int f = 0;
  for (; f < 10 * 60 && !bot->aggress->attachedArmed(); ++f) Frames(1);
  EXPECT_TRUE(bot->aggress->attachedArmed()) << "after " << f / 60.0f << " s";
  EXPECT_FALSE(floor) << "the floor weapon became the held one";
}

// A bot and an idle dummy: the bot goes to the dummy and hits it.
TEST_P(BotSeedTest, ABotHurtsAnIdleDummy) {
  Seed(GetParam());
  arena.AddFighter(1, -6, true);
  PlayerRootScript* dummy = arena.AddFighter(2, 6, false);
  arena.StartMatch();
  int f = 0;
  for (; f < 20 * 60 && !(dummy->health->hp() < 100); ++f) Frames(1);
  EXPECT_LT(dummy->health->hp(), 100) << "no hit in 20 s";
  EXPECT_EQ(dummy->lastTakeDamager(), arena.fighters[0].get());
}

INSTANTIATE_TEST_SUITE_P(Seeds, BotSeedTest, ::testing::Range(1, 11));

// Bot against bot on 20 seeds: within 90 s one is knocked out (beaten to no hit points or knocked
// off the arena), in at least 15 of them.
TEST_F(BotFightTest, BotAgainstBotEndsInAKnockOut) {
  int knockOuts = 0, byTheOther = 0;
  float longest = 0;
  for (int seed = 1; seed <= 20; ++seed) {
    if (seed > 1) {
      Restart();
    }
    Seed(seed);
    PlayerRootScript* a = arena.AddFighter(1, -5, true);
    PlayerRootScript* b = arena.AddFighter(2, 5, true);
    arena.StartMatch();
    int f = 0;
    for (; f < 90 * 60 && arena.Standing() == 2; ++f) Frames(1);
    if (arena.Standing() == 2) continue;
    ++knockOuts;
    longest = std::max(longest, f / 60.0f);
    PlayerRootScript* out = BotArena::KnockedOut(a) ? a : b;
    if (out->lastTakeDamager() == (out == a ? b : a)) ++byTheOther;
  }
  std::printf("bot against bot: %d knock-outs in 20 seeds (%d credited to the other bot), the last after %.1f s\n",
              knockOuts, byTheOther, longest);
  EXPECT_GE(knockOuts, 15);
  EXPECT_GE(byTheOther, 15) << "knocked out by the other, not by walking off";
}

// A lone bot running toward the end of the floor: its feelers stop the running while the edge is
// still more than a body's length ahead, and it stays on the floor.
TEST_F(BotFightTest, ALoneBotRunningToAnEdgeStopsBeforeIt) {
  struct Case {
    float start;
    EBehavior leaf;
  };
  const Case cases[] = {
      {0, EBehavior::LeafRunL}, {-4, EBehavior::LeafRunL}, {0, EBehavior::LeafRunR}, {4, EBehavior::LeafRunR}};
  const float edge = arena.arena.halfLength;
  bool first = true;
  for (const Case& c : cases) {
    const float side = c.leaf == EBehavior::LeafRunL ? 1 : -1;
    SCOPED_TRACE((side > 0 ? "left from " : "right from ") + std::to_string(c.start));
    if (!first) {
      Restart();
    }
    first = false;
    Seed(7);
    PlayerRootScript* bot = arena.AddFighter(1, c.start, true);
    arena.StartMatch();
    Frames(20);
    auto* driver = bot->GetComponent<SimpleAI2>();
    auto* idle = dynamic_cast<AIBehaviorIdle*>(driver->aISystem->GetBehavior(int(EBehavior::Idle)));
    ASSERT_TRUE(idle);
    // The one leaf for the whole run: no new draw comes.
    idle->m_FixedTime = 1e6f;
    idle->SwitchLeafState(int(c.leaf), true);
    auto* run = dynamic_cast<AIBehaviorRun*>(idle->CurrentBehavior());
    ASSERT_TRUE(run);
    int running = 0;
    float lastRunningAt = c.start;
    for (int f = 0; f < 5 * 60; ++f) {
      Frames(1);
      if (run->canWalk && !run->forwardIsDanger) {
        ++running;
        lastRunningAt = bot->hip->transform()->position().z;
      }
    }
    EXPECT_GT(running, 30) << "it ran";
    const float gap = edge - lastRunningAt * side;
    EXPECT_GT(gap, 1.5f) << "still running at " << lastRunningAt;
    EXPECT_LT(gap, 3.0f) << "stopped short at " << lastRunningAt;
    EXPECT_FALSE(BotArena::KnockedOut(bot));
    EXPECT_LT(bot->hip->transform()->position().z * side, edge) << "over the edge";
  }
}

}  // namespace
}  // namespace chartest
