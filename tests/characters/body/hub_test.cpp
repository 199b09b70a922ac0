// What the hub caches at creation, and its small operations.
#include <algorithm>
#include <nlohmann/json.hpp>

#include "characters/body/player_root_script.h"
#include "characters/body/skating_widget.h"
#include "characters/body/tags.h"
#include "characters/combat/player_aggress.h"
#include "characters/combat/player_defence.h"
#include "characters/combat/player_health.h"
#include "characters/combat/team_markers.h"
#include "characters/skins/character_looks.h"
#include "characters/skins/skin_part.h"
#include "tests/characters/characters_fixture.h"
#include "combat/effects/aim_displays.h"
#include "game/modes/boss_displays.h"
#include "foundation/config/const.h"
#include "foundation/config/static_data.h"
#include "net/battle/syncable_player.h"
#include "runtime/engine/application.h"
#include "runtime/engine/template.h"
#include "runtime/render/renderer.h"

namespace chartest {
namespace {

TEST_F(CharacterTest, CachesBodiesInHierarchyOrderAndTheMarkedParts) {
  // These values differ from the 60 and 1 expected below, so the check passes only if Create
  // overwrites both settings.
  rt::Application::SetTargetFrameRate(30);
  rt::QualitySettings::SetVSyncCount(0);
  PlayerRootScript* p = Create(true);
  EXPECT_EQ(rt::Application::targetFrameRate(), 60);
  EXPECT_EQ(rt::QualitySettings::vSyncCount(), 1);

  // The position in this list is the index that GetRigidbody and GetRigidbodyGameObject take: 0
  // gives "H" and 13 gives "KR". Reordering the bodies in the rig changes what an index means for
  // its callers.
  const char* names[] = {"H", "N", "AL", "EL", "HL", "AR", "ER", "HR", "T", "Hip", "LL", "KL", "LR", "KR"};
  // This is an ASSERT because the loop below indexes fourteen entries, and a shorter list would be
  // read past its end.
  ASSERT_EQ(p->allRigidbodies.size(), 14u);
  for (int i = 0; i < 14; ++i) {
    EXPECT_EQ(p->allRigidbodies[size_t(i)]->gameObject()->name(), names[i]);
    EXPECT_EQ(p->GetRigidbody(i), p->allRigidbodies[size_t(i)].get());
    EXPECT_EQ(p->GetRigidbodyGameObject(i), p->allRigidbodies[size_t(i)]->gameObject());
  }
  // One step outside either end of 0 to 13 must answer null, not read beyond the list.
  EXPECT_EQ(p->GetRigidbody(-1), nullptr);
  EXPECT_EQ(p->GetRigidbody(14), nullptr);
  // The named shortcuts must be the very bodies that the index lookup returns, so code may use
  // either route to the same part.
  EXPECT_EQ(p->hipRig.get(), p->GetRigidbody(Part::Hip));
  EXPECT_EQ(p->hip->rigidbody.get(), p->GetRigidbody(Part::Hip));
  EXPECT_EQ(p->rigTorso.get(), p->GetRigidbody(Part::T));
  EXPECT_EQ(p->torsoTransform.get(), p->GetRigidbody(Part::T)->transform());
  EXPECT_EQ(p->rigidbodyLeftHand.get(), p->GetRigidbody(Part::HL));
  EXPECT_EQ(p->rigidbodyRightHand.get(), p->GetRigidbody(Part::HR));
  ASSERT_TRUE(p->aimTargetTransform);
  // The cached transform is the parent of the object carrying the aim tag, not the tagged object
  // itself. Rotating the cached one therefore turns the tagged child with it.
  EXPECT_EQ(p->aimTargetTransform.get(), p->GetComponentInChildren<TagPlayerAim>()->transform()->parent());
  EXPECT_TRUE(p->info && p->physics && p->health && p->playerDefence && p->aggress && p->playerOpt);
  ASSERT_TRUE(p->mSkatingWidget);
  EXPECT_EQ(p->mSkatingWidget->mController.get(), p);
  EXPECT_EQ(p->GetPlayerOpts()->mController.get(), p);
  // One entity per character, joining the table at the next frame.
  ASSERT_TRUE(p->physics->entity);
  // The entity links back both to the physics component and to the hub, so code that walks the
  // entity table can reach the character from an entry.
  EXPECT_EQ(p->physics->entity->misc.get(), p->physics.get());
  EXPECT_EQ(p->physics->entity->controller.get(), p);
  AddRunner();
  Frames(1);
  // A count of exactly one also shows that a character does not enter the table twice.
  EXPECT_EQ(DOTS::EntityMgr::ins().list().size(), 1u);
  // Displays: a trailer is added, the boss effect hidden, the throw aimer found while inactive.
  EXPECT_TRUE(p->trailer);
  ASSERT_TRUE(p->bossParticle);
  // The effect is found and cached although it is switched off. Hiding it means deactivating its
  // object, not destroying it.
  EXPECT_FALSE(p->bossParticle->gameObject()->activeSelf());
  ASSERT_TRUE(p->throwAimer);
  p->SetThrowAimerVisible(true);
  // Checking the hierarchy, not just the object's own flag, also proves that no inactive parent
  // still hides the aimer.
  EXPECT_TRUE(p->throwAimer->gameObject()->activeInHierarchy());
  p->SetThrowAimerColor(rt::Color::red);
  ASSERT_TRUE(p->throwAimer->sp) << "the marker's sprite";
  EXPECT_EQ(p->throwAimer->sp->color(), rt::Color::red);
  // The info component puts a terrain detector on every body part.
  EXPECT_EQ(p->info->terrainDetector.size(), 14u);
}

// Bit i of the mask switches renderer i, counted from the lowest bit. Mask 5 is 1 + 4, so
// renderers 0 and 2 are on, while 32 is bit 5, the last of the six. Bits above those are ignored:
// 64 | 2 leaves renderer 1 alone. Mask -1 has its bits all set and shows everything.
TEST_F(CharacterTest, JointRendererMasks) {
  PlayerRootScript* p = Create(true);
  ASSERT_EQ(p->jointRenderers.size(), 6u);
  struct Case {
    int16_t mask;
    const char* enabled;  // one letter per renderer
  };
  for (Case c : {Case{CONST::Config::JOINT_ALL_VISIBLE, "111111"}, Case{CONST::Config::JOINT_ALL_UNVISIBLE, "000000"},
                 Case{5, "101000"}, Case{32, "000001"}, Case{int16_t(64 | 2), "010000"}, Case{-1, "111111"}}) {
    // The cases run on one character, so a mask must also switch off what the case before left on,
    // as when all visible is followed by none.
    p->SetJointRendererVisible(c.mask);
    std::string got;
    for (auto& r : p->jointRenderers) got += r->enabled() ? '1' : '0';
    EXPECT_EQ(got, c.enabled) << "mask " << c.mask;
  }
}

TEST_F(CharacterTest, ColourIdsOutsideOneToSevenUseColourOne) {
  PlayerRootScript* p = Create(false);
  // A skin part under the head with its own renderer shows that a colour change reaches parts
  // added after the character was created.
  rt::GameObject* partObject = rt::GameObject::Create("Part", p->GetRigidbody(Part::H)->transform());
  auto* partRenderer = partObject->AddComponent<rt::SpriteRenderer>();
  partObject->AddComponent<Skin::SetSkinPartColor>();
  auto* head = p->GetComponentInChildren<PlayerHeadVisual>(true);
  ASSERT_TRUE(head);
  for (int id : {0, 8, -3}) {
    // Colour 4 goes first so that the next call is a real change. Without it the second and third
    // ids would fall back to colour 1 while colour 1 is already set, nothing would be re-coloured,
    // and the checks would pass on the results of the first round.
    PlayerRootScript::SetColor(p, 4, 22);
    PlayerRootScript::SetColor(p, id, 23);
    // The colour table counts from zero while ids count from one, so colour 1 is entry 0. The id
    // is stored as 1 too, not as the value that was passed in.
    EXPECT_EQ(p->info->myColor, HCommonDefine::RoleColors[0]) << id;
    EXPECT_EQ(p->info->base_info_colorId(), 1);
    EXPECT_EQ(p->info->layer, 23);
    EXPECT_EQ(head->GetColor(), HCommonDefine::RoleColors[0]);
    EXPECT_EQ(partRenderer->sharedMaterial(), head->GetMaterial(1));
  }
  ASSERT_TRUE(p->info->role);
  // The role follows the colour: colour 1 has a move factor of 1.5. Further down, colour 3
  // replaces it with a jump factor of 1.5 and a move factor of 1.
  EXPECT_FLOAT_EQ(p->info->role->MoveFactor, 1.5f);
  // The cleared material is a probe, since any re-colouring would put a material back.
  partRenderer->SetSharedMaterial(nullptr);
  PlayerRootScript::SetColor(p, 1, 24);
  EXPECT_EQ(partRenderer->sharedMaterial(), nullptr) << "the same colour again re-colours nothing";
  // The call for an unchanged colour is skipped as a whole, so the new layer 24 is not stored
  // either and 23 stays.
  EXPECT_EQ(p->info->layer, 23);
  PlayerRootScript::SetColor(p, 3, 24);
  EXPECT_EQ(partRenderer->sharedMaterial(), head->GetMaterial(3));
  EXPECT_FLOAT_EQ(p->info->role->JumpFactor, 1.5f);
  EXPECT_FLOAT_EQ(p->info->role->MoveFactor, 1);
}

TEST_F(CharacterTest, SelfIsDecidedByTheSessionAccount) {
  // The last argument is the account. Creating the local character with 777 also makes that the
  // session account, against which the checks below compare.
  PlayerRootScript* local = Create(true, {0, 0.98f, 0}, 20, 777);
  PlayerRootScript* other = Create(false, {0, 0.98f, 3}, 21, 888);
  EXPECT_EQ(PlayerRootScript::self(), local);
  EXPECT_TRUE(PlayerRootScript::IsSelf(local));
  EXPECT_FALSE(PlayerRootScript::IsSelf(other));
  EXPECT_TRUE(PlayerRootScript::IsSelf(int64_t(777)));
  EXPECT_FALSE(PlayerRootScript::IsSelf(int64_t(888)));
  EXPECT_FALSE(PlayerRootScript::IsSelf(static_cast<PlayerRootScript*>(nullptr)));
  // A character whose info component is gone has no account to compare, so the answer must be
  // false, not a read through the destroyed component.
  rt::Object::DestroyImmediate(other->info.get());
  EXPECT_FALSE(PlayerRootScript::IsSelf(other));
  // A text that is not a number leaves the session account unchanged.
  StaticData::SetUUID("12x");
  EXPECT_EQ(StaticData::luuid, 777);
  // Once the local character is destroyed, self() must give null so that callers do not keep using
  // a dead object.
  rt::Object::DestroyImmediate(local->gameObject());
  EXPECT_EQ(PlayerRootScript::self(), nullptr);
}

// Reading the bits also clears them, so one received status is acted on once. The two flags
// together make 9, and the second read gives 0. GetMotivateType clears in the same way despite its
// name, so calling it just to look loses the status.
TEST_F(CharacterTest, MotivationBitsArePickedOnce) {
  PlayerRootScript* p = Create(false);
  p->AssignMotivationStatus(uint8_t(MotivationStatus::GoLSide | MotivationStatus::TerrainJump));
  EXPECT_EQ(p->PickMotivateType(), 9);
  EXPECT_EQ(p->PickMotivateType(), 0);
  p->AssignMotivationStatus(2);
  EXPECT_EQ(p->GetMotivateType(), 2);
  EXPECT_EQ(p->GetMotivateType(), 0);
}

TEST_F(CharacterTest, TeamsAndComparers) {
  PlayerRootScript* a = Create(false, {0, 0.98f, 0}, 20, 1);
  PlayerRootScript* b = Create(false, {0, 0.98f, 3}, 21, 2);
  // Without a team holder the team id is 0, yet two such characters are not teammates. Otherwise
  // everybody in a match without teams would count as one team.
  EXPECT_FALSE(a->IsSameTeam(b));
  EXPECT_EQ(a->GetTeamId(), 0);
  a->teamHolder = a->gameObject()->AddComponent<TeamKeeper>();
  b->teamHolder = b->gameObject()->AddComponent<TeamKeeper>();
  a->teamHolder->id = 1;
  b->teamHolder->id = 1;
  EXPECT_TRUE(a->IsSameTeam(b));
  b->teamHolder->id = 2;
  EXPECT_FALSE(a->IsSameTeam(b));
  EXPECT_FALSE(a->IsSameTeam(nullptr));

  a->syncPlayer->id = 3;
  b->syncPlayer->id = 1;
  // The result is this character's seat id minus the other's: 3 - 1 = 2. Sorting with it puts low
  // seats first.
  EXPECT_EQ(a->CompareTo(b), 2);
  // Comparing with an object that is not a character throws, while the comparers below answer 0
  // when one side is null.
  EXPECT_THROW(a->CompareTo(a->info.get()), std::invalid_argument);
  PlayerRootScript::Comparer bySeat;
  EXPECT_EQ(bySeat.Compare(a, b), 2);
  EXPECT_EQ(bySeat.Compare(a, nullptr), 0);
  a->info->score = 5;
  b->info->score = 9;
  PlayerRootScript::ComparerByCrown byCrown;
  // The crown order subtracts the other way round, second minus first: 9 - 5 = 4. A positive
  // result places a after b, so the higher score comes first.
  EXPECT_EQ(byCrown.Compare(a, b), 4);
  EXPECT_EQ(byCrown.Compare(nullptr, b), 0);
}

TEST_F(CharacterTest, LeftAndRightNeedTheMovePartAndSetFacing) {
  AddRunner();
  PlayerRootScript* p = Create(true);
  Frames(1);
  p->Right();
  EXPECT_TRUE(p->isLookRightNow);
  EXPECT_EQ(p->info->stepStatus, 1);
  p->Left();
  EXPECT_FALSE(p->isLookRightNow);
  // The sign follows the z axis, not the stick: a negative amount turns the character right,
  // towards minus z, and a positive one turns it left.
  p->Move(-0.5f);
  EXPECT_TRUE(p->isLookRightNow);
  p->Move(0.5f);
  EXPECT_FALSE(p->isLookRightNow);
  // Flying faces the character by the z of its direction, with the same sign rule as Move, and
  // keeps the direction in flyNormal.
  p->Fly({0, 0, -1}, 0.5f);
  EXPECT_TRUE(p->isLookRightNow);
  EXPECT_LT(p->physics->move->flyNormal.z, 0);
  // Without the move part the commands do nothing at all.
  p->physics->move.reset();
  p->Left();
  EXPECT_TRUE(p->isLookRightNow);
}

TEST_F(CharacterTest, AimFollowsAReceivedDirectionButNotZeroOrNonFinite) {
  PlayerRootScript* p = Create(false);
  p->AssignReFreshRot({0, 0, -1});
  EXPECT_NEAR(p->aimTargetTransform->forward().z, -1, 1e-4f);
  // A zero vector has no direction to look along, so the last aim must stay.
  p->AssignReFreshRot(rt::Vector3::zero);
  EXPECT_NEAR(p->aimTargetTransform->forward().z, -1, 1e-4f);
  // Either value would spoil the rotation. One check after both calls is enough, because a NaN in
  // the forward vector fails the near comparison as well.
  p->AssignReFreshRot({std::nanf(""), 0, 1});
  p->AssignReFreshRot({0, INFINITY, 1});
  EXPECT_NEAR(p->aimTargetTransform->forward().z, -1, 1e-4f);
}

}  // namespace
}  // namespace chartest

namespace chartest {
namespace {

// The shipped template is generated from the rig description; a stale one fails here
// (regenerate with tools/character_template).
TEST_F(CharacterTest, ShippedTemplateMatchesTheRigDescription) {
  rt::Prefab* prefab = CharacterBuilder::LoadTemplate();
  ASSERT_NE(prefab, nullptr);
  ASSERT_TRUE(prefab->tree());
  // Both sides are compared as parsed trees, so differences in the spacing of the text do not
  // count.
  EXPECT_EQ(prefab->tree()->json(), rt::Json::parse(CharacterBuilder::WriteTemplate()));
}

// The second character must not share bodies with the first. A reference left pointing into the
// other copy would let one character drive the other's parts.
TEST_F(CharacterTest, TwoCharactersFromTheTemplateAreSeparateCopies) {
  PlayerRootScript* a = Create(true, {0, 0.98f, 0}, 20, 1);
  PlayerRootScript* b = Create(false, {0, 0.98f, 3}, 21, 2);
  ASSERT_TRUE(a && b);
  EXPECT_NE(a->GetRigidbody(Part::H), b->GetRigidbody(Part::H));
  EXPECT_NE(a->physics->stand.get(), b->physics->stand.get());
  // The layer given at creation is checked on the head of one character and on KR of the other, so
  // it must reach parts far apart in the hierarchy.
  EXPECT_EQ(a->GetRigidbody(Part::H)->gameObject()->layer(), 20);
  EXPECT_EQ(b->GetRigidbody(Part::KR)->gameObject()->layer(), 21);
  EXPECT_NEAR(b->GetRigidbody(Part::Hip)->position().z, 3, 1e-4f);
  // References inside the copy point into the copy.
  EXPECT_EQ(b->aggress->torsoRigidbody.get(), b->rigTorso.get());
  EXPECT_EQ(b->rigidbodiesRoot->rigidies[Part::T].get(), b->rigTorso.get());
}

}  // namespace
}  // namespace chartest
