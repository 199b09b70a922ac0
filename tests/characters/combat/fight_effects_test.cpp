// What fights show: the crown's after-images while a level runs, the death score over a victim,
// the ghost over the dead, and the effects loader's template cache.
#include "characters/body/player_root_script.h"
#include "app/resources/effects_loader.h"
#include "app/scene/destroy_when_scene_changed.h"
#include "characters/combat/player_info.h"
#include "combat/effects/fade_out_sprite_renderer.h"
#include "tests/characters/fight_fixture.h"
#include "foundation/config/static_data.h"
#include "game/core/game_mgr.h"
#include "runtime/render/renderer.h"
#include "runtime/render/text_mesh.h"

namespace chartest {
namespace {

class FightEffects : public FightTest {
 protected:
  // Copies that go at the next level start: the after-images and the battle effects.
  static std::vector<rt::GameObject*> Marked() {
    std::vector<rt::GameObject*> out;
    for (auto* mark : rt::FindObjectsOfType<DestroyWhenSceneChanged>(true)) out.push_back(mark->gameObject());
    return out;
  }
  // Those of them that show.
  static std::vector<rt::GameObject*> Shown() {
    std::vector<rt::GameObject*> out = Marked();
    std::erase_if(out, [](rt::GameObject* go) { return !go->activeSelf(); });
    return out;
  }
};

TEST_F(FightEffects, ACrownedFighterLeavesAnAfterImageEverySixthFrameWhileTheLevelRuns) {
  PlayerRootScript* p = Fighter(1, 0, 1, true);
  GameMgr* mgr = scene->AddComponent<GameMgr>();
  Settle();
  p->info->king_type = KingType::Red1;
  Frames(12);
  EXPECT_TRUE(Marked().empty()) << "the level's game has not started";
  mgr->GameHasStartForMap(true);
  p->count = 0;
  Frames(5);
  EXPECT_TRUE(Marked().empty());
  Frames(1);
  std::vector<rt::GameObject*> images = Marked();
  ASSERT_EQ(images.size(), 1u);
  // A copy of the drawn limbs that only shows and fades.
  rt::GameObject* image = images[0];
  rt::Ref<rt::GameObject> first = image;
  EXPECT_EQ(image->GetComponentsInChildren<rt::LineRenderer>().size(), p->jointRenderers.size());
  EXPECT_EQ(image->GetComponentsInChildren<FadeOutSpriteRenderer>().size(), p->jointRenderers.size());
  auto* line = image->GetComponentInChildren<rt::LineRenderer>();
  EXPECT_NEAR(line->startColor().a, 0.3f, 1e-5f);
  Frames(6);
  EXPECT_EQ(Marked().size(), 2u);
  Frames(13);  // 0.3 s: faded out; 0.5 s: switched off
  ASSERT_TRUE(first);
  EXPECT_FALSE(image->GetComponentInChildren<rt::LineRenderer>(false));
  Frames(12);
  // One every sixth frame, each shown for 0.5 s; a switched-off copy is kept and taken again.
  EXPECT_EQ(Shown().size(), 5u);
  Frames(60);
  EXPECT_EQ(Shown().size(), 5u);
  EXPECT_LE(Marked().size(), 6u) << "no more copies than show at once, and one between";
  ASSERT_TRUE(first);

  // Lines hidden by the player: no after-images, though the counter keeps its rhythm.
  StaticData::LineRendererVisible = false;
  for (rt::GameObject* go : Marked()) rt::Object::DestroyImmediate(go);
  Frames(30);
  EXPECT_TRUE(Marked().empty());
  EXPECT_LT(p->count, 6);
  // Gold crowns and the dead leave none.
  StaticData::LineRendererVisible = true;
  p->info->king_type = KingType::Gold2;
  Frames(12);
  EXPECT_TRUE(Marked().empty());
}

TEST_F(FightEffects, TheLocalKillerSeesTheScoreOverItsVictim) {
  scene->AddComponent<EffectsLoader>();
  PlayerRootScript* victim = Fighter(2, 3);
  Settle();
  victim->info->ShowDeathScore(3);
  std::vector<rt::GameObject*> shown = Marked();
  ASSERT_EQ(shown.size(), 1u);
  auto* text = shown[0]->GetComponentInChildren<rt::TextMesh>();
  ASSERT_TRUE(text);
  EXPECT_EQ(text->text(), "+3");
  const rt::Vector3 expected = victim->rigTorso->position() + rt::Vector3(0, 0.8f, -1.2f);
  EXPECT_LT(rt::Vector3::Distance(shown[0]->transform()->position(), expected), 1e-4f);
  Frames(181);
  // Hidden after its 3 s, kept for the next: the next knock-out shows the same copy again.
  ASSERT_EQ(Marked(), shown);
  EXPECT_FALSE(shown[0]->activeInHierarchy());
  victim->info->ShowDeathScore(2);
  ASSERT_EQ(Marked(), shown);
  EXPECT_TRUE(shown[0]->activeInHierarchy());
  EXPECT_EQ(text->text(), "+2");
}

TEST_F(FightEffects, TheDeadShowTheirGhostOnceAfterASecond) {
  scene->AddComponent<EffectsLoader>();
  PlayerRootScript* p = Fighter(1, 0);
  Settle();
  p->health->TakeDamage(nullptr, 100);
  ASSERT_TRUE(p->info->isNotAlive);
  Frames(55);
  EXPECT_TRUE(Marked().empty());
  int seen = 0;
  for (int f = 0; f < 120; ++f) {
    Frames(1);
    seen = std::max(seen, int(Marked().size()));
  }
  EXPECT_EQ(seen, 1);
}

TEST_F(FightEffects, EffectTemplatesAreCachedUntilTheirBundleGoes) {
  EffectsLoader* loader = scene->AddComponent<EffectsLoader>();
  rt::Prefab* first = loader->LoadBattle("Effects_headshot");
  ASSERT_TRUE(first);
  EXPECT_EQ(loader->LoadBattle("Effects_headshot"), first);
  loader->Unload(true);
  rt::Prefab* again = loader->LoadBattle("Effects_headshot");
  ASSERT_TRUE(again);
  EXPECT_EQ(loader->__cache_prototype.count("Battle/Effects_headshot"), 1u);
  EXPECT_FALSE(loader->LoadBattle("Effects_none"));
  EXPECT_TRUE(loader->__cache_prototype.count("Battle/Effects_none"));
}

}  // namespace
}  // namespace chartest
