/*
 * Checks how the boss health bar follows a fighter's health and how the two form timers end a boss
 * form. The bar is driven through static calls that act on the registered instance, while a bound
 * health reaches the fill only when a frame runs. Tests therefore change a value, step frames,
 * then read the fill and whether the bar's object is active.
 */
#include <gmock/gmock.h>

#include "characters/body/player_root_script.h"
#include "characters/combat/player_health.h"
#include "game/core/game_mgr.h"
#include "game/modes/de_change_to_boss.h"
#include "game/modes/ui_boss_health.h"
#include "runtime/engine/engine.h"
#include "runtime/ui/canvas.h"
#include "tests/characters/fight_fixture.h"
#include "tests/support/boss_bar.h"

namespace {

class BossBar : public chartest::FightTest {
 protected:
  UIBossHealth* Bar() {
    UIBossHealth* bar = bosstest::MakeBossBar();
    // Lets the new bar run a frame before a test looks at it.
    Frames(1);
    return bar;
  }
  static float Fill(UIBossHealth* bar) { return bar->img->fillAmount(); }
  static bool Shown(UIBossHealth* bar) { return bar->gameObject()->activeSelf(); }
};

TEST_F(BossBar, TheBarFillsFromItsBoundHealthOrTheLastRateSetAndStartsHidden) {
  UIBossHealth* bar = Bar();
  EXPECT_EQ(UIBossHealth::ins(), bar);
  EXPECT_FALSE(Shown(bar));
  PlayerRootScript* boss = Fighter(1, 0);
  Settle();
  PlayerHealth* h = boss->health.get();

  // Each expected fill is hp / 3000, for example 750 / 3000 = 0.25. The values go up and then
  // down, so the fill must follow both ways.
  struct Case {
    float hp;
    float fill;
  } const cases[] = {{1500, 0.5f}, {3000, 1}, {750, 0.25f}, {0, 0}};
  UIBossHealth::SetBoss(h);
  EXPECT_TRUE(Shown(bar));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.hp);
    h->SetHp(c.hp);
    Frames(1);
    EXPECT_FLOAT_EQ(Fill(bar), c.fill);
  }

  // Hidden: full, and the binding idles.
  h->SetHp(600);
  // No frame has run since the health became 600, and the fill must read 1 at once. It must still
  // be 1 two frames later, though the bound health would give 0.2.
  UIBossHealth::CancleBoss();
  EXPECT_FALSE(Shown(bar));
  EXPECT_FLOAT_EQ(Fill(bar), 1);
  Frames(2);
  EXPECT_FLOAT_EQ(Fill(bar), 1);
  // Shown again it follows the same health from the next frame.
  UIBossHealth::ActiveBoss();
  EXPECT_TRUE(Shown(bar));
  EXPECT_FLOAT_EQ(Fill(bar), 1);
  // Showing the bar leaves the fill at 1; this frame reads the health again, giving 600 / 3000 =
  // 0.2.
  Frames(1);
  EXPECT_FLOAT_EQ(Fill(bar), 0.2f);

  // Unbound, a rate set stays until changed, and hiding fills it.
  bar->health = nullptr;
  // With no health bound, nothing replaces the rate during the three frames.
  UIBossHealth::SetHpRate(0.4f);
  Frames(3);
  EXPECT_FLOAT_EQ(Fill(bar), 0.4f);
  UIBossHealth::CancleBoss();
  EXPECT_FLOAT_EQ(Fill(bar), 1);
  EXPECT_FALSE(Shown(bar));

  // Destroyed within the call, so the instance is gone without a frame. The two calls after it
  // have no result to check; they only have to return.
  rt::Object::DestroyImmediate(bar->gameObject());
  EXPECT_EQ(UIBossHealth::ins(), nullptr);
  UIBossHealth::ActiveBoss();  // no bar: nothing
  UIBossHealth::SetHpRate(0.1f);
}

TEST_F(BossBar, FormTimersReturnTheirCharacterFromBossFormAtTheEndOfTheirFirstFrame) {
  UIBossHealth* bar = Bar();
  GameMgr* mgr = scene->AddComponent<GameMgr>();
  // Both forms share one bar. The first fighter stays in the scene, so the second gets another
  // seat and position.
  for (bool normal : {false, true}) {
    SCOPED_TRACE(normal);
    PlayerRootScript* p =
        Fighter(normal ? 2 : 1, normal ? 3 : -3, 1, true);  // the local user's: its leaving hides the bar
    mgr->characterAllList.emplace_back(p);
    Settle();
    if (normal)
      p->ChangeToBossNormal();
    else
      p->ChangeToBoss();
    // Makes sure the form really raised the full health, or the return to 100 below would prove
    // nothing.
    ASSERT_GT(p->health->fullHp, 100);
    // Shown by hand, so that finding it hidden later is a real change.
    UIBossHealth::ActiveBoss();
    // The base type can hold either timer, and the reference turns false once the component is
    // destroyed.
    rt::Ref<rt::ScriptBehaviour> timer;
    if (normal)
      timer = p->gameObject()->AddComponent<DeChangeToBossNormal>();
    else
      timer = p->gameObject()->AddComponent<DeChangeToBoss>();
    EXPECT_GT(p->health->fullHp, 100);  // not before its frame ends
    Frames(1);
    EXPECT_EQ(p->health->fullHp, 100);
    EXPECT_EQ(p->health->curBloodBars, 1);
    EXPECT_FALSE(p->flyAble);
    EXPECT_FALSE(Shown(bar));
    EXPECT_FALSE(timer);
  }
  // Without a character it only removes itself.
  rt::Ref<DeChangeToBoss> lone = rt::GameObject::Create("prop")->AddComponent<DeChangeToBoss>();
  // The prop has no character to change back, yet one frame is still enough for the timer to go.
  Frames(1);
  EXPECT_FALSE(lone);
}

}  // namespace
