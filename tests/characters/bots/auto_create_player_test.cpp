// The practice scenes' own character: made at start where the scene says, dressed in the player's
// skins with the session's joint mask, locally controlled on layer 20, and revived after each
// death once half a second of slow motion has passed.
#include <gtest/gtest.h>

#include "characters/body/player_root_script.h"
#include "app/resources/misc_loader.h"
#include "app/resources/skin_loader.h"
#include "characters/bots/auto_create_player.h"
#include "characters/combat/player_health.h"
#include "characters/skins/character_skin.h"
#include "characters/skins/skin_part.h"
#include "tests/characters/characters_fixture.h"
#include "foundation/config/static_data.h"
#include "runtime/engine/transform.h"
#include "runtime/physics/collider.h"
#include "runtime/render/renderer.h"

namespace chartest {
namespace {

// Place makes a maker and lets it start, RootOf reaches the character it made, and Now measures
// real time, which slow motion does not stretch.
class AutoCreatePlayerTest : public CharacterTest {
 protected:
  void SetUp() override {
    CharacterTest::SetUp();
    // Both loaders are in the scene before a maker starts, because the character is dressed as it
    // is made.
    scene->AddComponent<MiscLoader>();
    scene->AddComponent<SkinLoader>();
  }
  AutoCreatePlayer* Place(rt::Vector3 pos) {
    auto* maker = rt::GameObject::Create("AutoCreatePlayer")->AddComponent<AutoCreatePlayer>();
    // Set before the first frame, since the maker reads it when it starts.
    maker->pos = pos;
    Frames(1);
    return maker;
  }
  static PlayerRootScript* RootOf(const AutoCreatePlayer* maker) {
    // Null while the maker has no character, so callers assert on the result before using it.
    return maker->CurrentPlayer ? maker->CurrentPlayer->GetComponent<PlayerRootScript>() : nullptr;
  }
  double Now() const { return rt::Time::realtimeSinceStartupAsDouble(); }
};

TEST_F(AutoCreatePlayerTest, TheStartMakesADressedLocallyControlledCharacterOnLayer20) {
  StaticData::SetSelfSkinId(int(SkinPartType::Torso), "001");
  // Bits 0 and 2 are set and bit 1 is clear, so of the first three joints only joint 1 is hidden.
  StaticData::SetJointRendererVisibleVue(0b101);
  struct Case {
    const char* name;
    rt::Vector3 pos;
    bool placed;  // at pos rather than where the template puts it
  } cases[] = {{"placed by the scene", {0, 3, 5}, true}, {"zero: where the template puts it", {0, 0, 0}, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    AutoCreatePlayer* maker = Place(c.pos);
    PlayerRootScript* root = RootOf(maker);
    ASSERT_NE(root, nullptr);
    rt::GameObject* go = maker->CurrentPlayer.get();
    EXPECT_TRUE(go->activeSelf());
    // A zero `pos` counts as not given. The test does not know the template's own place, so there
    // it only rules out the first case's spot.
    if (c.placed)
      EXPECT_EQ(go->transform()->position(), c.pos);
    else
      EXPECT_NE(go->transform()->position(), rt::Vector3(0, 3, 5));
    EXPECT_EQ(go->layer(), 20);
    // Inactive children are included. The list is used again after Revive, which works because a
    // living character is kept and not rebuilt.
    auto colliders = go->GetComponentsInChildren<rt::Collider>(true);
    ASSERT_FALSE(colliders.empty());
    for (rt::Collider* col : colliders) EXPECT_EQ(col->gameObject()->layer(), 20);
    EXPECT_EQ(maker->info.get(), root->info.get());
    EXPECT_EQ(root->info->layer, 20);
    EXPECT_EQ(maker->healthHandler.get(), root->health.get());
    EXPECT_TRUE(root->hasControl);
    EXPECT_EQ(PlayerRootScript::self(), root);
    // Dressed, then the session's mask (not the skin's) decides which joints show.
    ASSERT_TRUE(root->skin);
    rt::Transform* torso = root->skin->amounts[size_t(SkinPartType::Torso)].get();
    ASSERT_TRUE(torso);
    EXPECT_GT(torso->childCount(), 0) << "the player's torso skin";
    ASSERT_GE(root->jointRenderers.size(), 3u);
    for (size_t k = 0; k < 3; ++k) EXPECT_EQ(root->jointRenderers[k]->enabled(), k != 1) << "joint " << k;

    // Revive with the character alive keeps it, and puts it back where and as it was made.
    go->SetActive(false);
    // Activity, position and all three places that hold the layer (object, colliders, info) are
    // disturbed, so a reset that Revive skipped would show below.
    go->transform()->SetPosition({0, 7, -4});
    go->SetLayer(21);
    for (rt::Collider* col : colliders) col->gameObject()->SetLayer(21);
    root->info->layer = 21;
    maker->Revive();
    EXPECT_EQ(maker->CurrentPlayer.get(), go);
    EXPECT_TRUE(go->activeSelf());
    if (c.placed) {
      EXPECT_EQ(go->transform()->position(), c.pos);
    }
    EXPECT_EQ(go->layer(), 20);
    for (rt::Collider* col : colliders) EXPECT_EQ(col->gameObject()->layer(), 20);
    EXPECT_EQ(root->info->layer, 20);
    // The character goes first because it is reached through the maker. No frame runs in between,
    // so the maker cannot react to the loss.
    rt::Object::DestroyImmediate(maker->CurrentPlayer.get());
    rt::Object::DestroyImmediate(maker->gameObject());
  }
}

// Both cases use the same maker, so the second one also shows that a revived character can die and
// be revived again.
TEST_F(AutoCreatePlayerTest, ADeathRevivesTheCharacterAfterHalfASecondOfSlowMotion) {
  AutoCreatePlayer* maker = Place({0, 1, 0});
  struct Case {
    const char* name;
    float scaleBefore;
  } cases[] = {{"normal time", 1}, {"already slowed down", 0.3f}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    rt::Time::SetTimeScale(c.scaleBefore);
    // This reference turns false once the old character is destroyed, which is what ends the wait
    // below.
    rt::Ref<rt::GameObject> dying = maker->CurrentPlayer;
    ASSERT_TRUE(dying);
    // Setting the flag is enough to count as a death; no damage is dealt.
    RootOf(maker)->info->isNotAlive = true;
    const double t0 = Now();
    Frames(1);
    EXPECT_FLOAT_EQ(rt::Time::timeScale(), 0.3f);
    // Starts at 1 for the frame already run. The revival takes about 100 frames (0.5 / 0.3 = 1.67
    // s), so the cap of 400 only stops a wait that would never end.
    int frames = 1;
    while (dying && frames < 400) Frames(1), ++frames;
    EXPECT_FALSE(dying);
    // 0.5 s of scaled time at 0.3: about 1.7 s of real time.
    EXPECT_NEAR(Now() - t0, 0.5 / 0.3, 3.0 / 60);
    // The scale goes back to 1 even when it was 0.3 before the death; the earlier value is not
    // restored.
    EXPECT_FLOAT_EQ(rt::Time::timeScale(), 1);
    // Cleared, so that the next death counts its own full half second.
    EXPECT_EQ(maker->dieTime, 0);
    PlayerRootScript* again = RootOf(maker);
    ASSERT_NE(again, nullptr);
    EXPECT_FALSE(again->info->isNotAlive);
    EXPECT_EQ(PlayerRootScript::self(), again);
    // The maker's link must follow the new character, or it would watch the destroyed one and miss
    // the next death.
    EXPECT_EQ(maker->info.get(), again->info.get());
    EXPECT_EQ(maker->CurrentPlayer->transform()->position(), rt::Vector3(0, 1, 0));
  }
  // After two deaths one fighter is left, so each revival removed the body it replaced.
  EXPECT_EQ(rt::FindObjectsOfType<PlayerRootScript>().size(), 1u);
}

}  // namespace
}  // namespace chartest
