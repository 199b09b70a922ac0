// Bots fighting on a test arena: they approach, hit, pick up weapons, and one gets knocked out.
#include <gtest/gtest.h>

#include "characters/body/player_root_script.h"
#include "characters/body/tags.h"
#include "characters/bots/bot_arena.h"
#include "characters/combat/player_aggress.h"
#include "characters/combat/player_info.h"
#include "characters_fixture.h"
#include "game/core/game_mgr.h"
#include "runtime/math/random.h"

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
  BotArena arena;
};

class BotSeedTest : public BotFightTest, public ::testing::WithParamInterface<int> {};

// A bot 5 units from a weapon on the floor holds it within 10 s.
TEST_P(BotSeedTest, ABotNearAFloorWeaponPicksItUp) {
  rt::Random::InitState(GetParam());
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

INSTANTIATE_TEST_SUITE_P(Seeds, BotSeedTest, ::testing::Range(1, 21));

}  // namespace
}  // namespace chartest
