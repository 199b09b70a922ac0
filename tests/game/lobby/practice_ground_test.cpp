// The menu scene's practice ground on the packaged "GameLogin" scene: the local character and its
// revive cycle, the dummy, the free weapons and their respawn, the weapon-near-dummy event, and
// the offline map download.
#include <gmock/gmock.h>

#include "app/resources/resources_mgr.h"
#include "characters/bots/simple_ai2.h"
#include "characters/combat/player_aggress.h"
#include "characters/combat/player_health.h"
#include "characters/combat/rigidbodies_body_unit.h"
#include "characters/skins/character_skin.h"
#include "combat/weapons/armed_forces_gun.h"
#include "combat/weapons/weapon_armer.h"
#include "editor_panels/gallery/map_http_task.h"
#include "game/lobby/hide_change_scene_object.h"
#include "game/lobby/lobby_portals.h"
#include "game/modes/game_offline_mode.h"
#include "maps/serializable/serializable.h"
#include "tests/game/menu_scene_fixture.h"
#include "net/battle/syncable_player.h"
#include "runtime/assets/resources.h"
#include "runtime/assets/text_asset.h"
#include "runtime/physics/collider.h"
#include "runtime/render/camera.h"

namespace menutest {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

// Helpers for the download routine and for reading the weapon component of an object that may
// already be gone.
class PracticeGroundTest : public MenuSceneTest {
 protected:
  // Runs the download routine on the practice ground (a stored map needs no network: a few frames).
  void Download(const std::string& name) {
    // Events pile up over a test, so the count is compared with the one before: each download,
    // kept or refused, has to report exactly once.
    const size_t before = FiredStarting("offlinemode|").size();
    ground->StartRoutine(ground->DownloadMapOffLine(name));
    Frames(10);
    EXPECT_EQ(FiredStarting("offlinemode|").size(), before + 1) << name;
  }
  // An empty reference gives null, so callers assert that the weapon exists before they read its
  // index.
  static WeaponArmer* Armer(const rt::Ref<rt::GameObject>& go) {
    return go ? go->GetComponent<WeaponArmer>() : nullptr;
  }
};

TEST_F(PracticeGroundTest, TheSceneCarriesTheGroundItsCameraPortalsAndSignPosts) {
  EXPECT_TRUE(SceneGameLogin::isInGameLogin);
  EXPECT_EQ(ground->revivePos, rt::Vector3(0, 10, 6));
  EXPECT_EQ(ground->targetPlayerPos, rt::Vector3(0, 0, -3));
  EXPECT_EQ(ground->spawnPoint, rt::Vector3(0, 3, 0));
  ASSERT_EQ(ground->LoginScene_Cameras.size(), 1u);
  ASSERT_TRUE(ground->LoginScene_Cameras[0]);
  // The switch acts on the camera component's enabled flag, which is why that is read here and not
  // the object's active state.
  ground->SetActiveAllCameras(false);
  EXPECT_FALSE(ground->LoginScene_Cameras[0]->enabled());
  ground->SetActiveAllCameras(true);
  EXPECT_TRUE(ground->LoginScene_Cameras[0]->enabled());
  // Exactly one of each portal matters to tests that simply take the first one found in the scene.
  EXPECT_EQ(rt::FindObjectsOfType<GoGameRoom>().size(), 1u);
  EXPECT_EQ(rt::FindObjectsOfType<GoGameSelector>().size(), 1u);
  EXPECT_EQ(rt::FindObjectsOfType<GoHeroWay>().size(), 1u);
  EXPECT_EQ(rt::FindObjectsOfType<GoMapEditorEntry>().size(), 1u);
  EXPECT_EQ(rt::FindObjectsOfType<GoLanGame>().size(), 1u);
  EXPECT_EQ(rt::FindObjectsOfType<GoGameLogin>().size(), 1u);
  HideChangeSceneObject* hide = HideChangeSceneObject::ins();
  ASSERT_NE(hide, nullptr);
  ASSERT_EQ(hide->SignPosts.size(), 5u);
  for (const auto& post : hide->SignPosts) EXPECT_TRUE(post && post->activeSelf());
}

TEST_F(PracticeGroundTest, ReviveMakesTheLocalCharacterAndADeathRevivesItAfterHalfASecondOfSlowMotion) {
  ground->Revive();
  // Held as a reference, not a raw pointer, because it reads as empty once the object is
  // destroyed; the checks below depend on that.
  rt::Ref<rt::GameObject> first = ground->currentPlayer;
  PlayerRootScript* me = RootOf(first);
  ASSERT_NE(me, nullptr);
  EXPECT_THAT(first->name(), ::testing::EndsWith("Local"));
  EXPECT_EQ(PlayerRootScript::self(), me);
  EXPECT_EQ(first->layer(), SceneGameLogin::kLocalLayer);
  // The layer has to reach the colliders of all body parts, inactive ones included, and also the
  // info record, not just the root object.
  for (auto* col : me->GetComponentsInChildren<rt::Collider>(true)) EXPECT_EQ(col->gameObject()->layer(), 20);
  EXPECT_EQ(me->info->layer, 20);
  EXPECT_EQ(me->info->luuid(), 4711);
  EXPECT_EQ(me->info->uuid(), "4711");
  EXPECT_FALSE(me->info->CanTakeDamage);
  EXPECT_EQ(ground->fighting.get(), me->aggress.get());
  EXPECT_GT(Hip(me).y, 5) << "placed at the revive point high above the floor";
  EXPECT_NEAR(Hip(me).z, 6, 0.5);

  // A second Revive destroys the first at once.
  ground->Revive();
  EXPECT_FALSE(first);
  EXPECT_EQ(rt::FindObjectsOfType<PlayerRootScript>().size(), 1u);

  // Death: slow motion for 0.5 s of scaled time (about 1.7 s of real time), then a new character.
  struct Case {
    const char* name;
    float scaleBefore;
  } cases[] = {{"normal time", 1}, {"already slowed down", 0.3f}};
  // Both rows must end at scale 1. The second starts at 0.3, so a revive that merely restored the
  // scale it found would leave the game slowed down.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    rt::Time::SetTimeScale(c.scaleBefore);
    rt::Ref<rt::GameObject> dying = ground->currentPlayer;
    // Setting the flag directly stands for a death without dealing damage, which this character
    // would not take anyway.
    RootOf(dying)->info->isNotAlive = true;
    const double t0 = Now();
    Frames(1);
    EXPECT_FLOAT_EQ(rt::Time::timeScale(), 0.3f);
    int frames = 1;
    // At scale 0.3 the half second lasts about 1.67 s, or 100 frames. The limit of 400 ends the
    // loop if the character is never replaced, and the check after it then fails.
    while (dying && frames < 400) {
      Frames(1);
      ++frames;
    }
    EXPECT_FALSE(dying);
    EXPECT_NEAR(Now() - t0, 0.5 / 0.3, 3.0 / 60);
    EXPECT_FLOAT_EQ(rt::Time::timeScale(), 1);
    // The death timer must be back at 0, or the next death would get a shorter slow motion.
    EXPECT_EQ(ground->dieTime, 0);
    ASSERT_TRUE(ground->currentPlayer);
    EXPECT_FALSE(RootOf(ground->currentPlayer)->info->isNotAlive);
  }
  ground->RemoveLocalPlayer();
  Frames(1);
  EXPECT_FALSE(ground->currentPlayer);
  ground->SetCurrentPlayerJointRendererVisible(0);  // nothing to do: no character
}

TEST_F(PracticeGroundTest, TheDummyIsMadeOnceColouredAndPutBackWhereItStands) {
  ground->CreateTargetPlayer();
  rt::Ref<rt::GameObject> dummy = ground->targetPlayer;
  PlayerRootScript* root = RootOf(dummy);
  ASSERT_NE(root, nullptr);
  EXPECT_THAT(dummy->name(), ::testing::EndsWith("AI"));
  EXPECT_EQ(root->info->luuid(), SceneGameLogin::kDummyUuid);
  EXPECT_EQ(root->info->uuid(), "-10000");
  EXPECT_EQ(root->info->layer, 21);
  EXPECT_EQ(root->info->myColor, rt::Color(0.13725491f, 0.92156863f, 0.92156863f, 1));
  EXPECT_EQ(root->info->myEffectColor, rt::Color(0, 1, 1, 1));
  EXPECT_FALSE(root->info->CanTakeDamage);
  EXPECT_EQ(dummy->GetComponent<SyncablePlayer>(), nullptr) << "never synced";
  // The hip position right after creation is the reference for the second call, which has to bring
  // the dummy back to within a millimetre of it.
  const rt::Vector3 standing = Hip(root);
  EXPECT_NEAR(standing.z, -3, 0.1);

  // Knocked away and recoloured by someone: a second call puts it back, one dummy, one behaviour.
  Freeze(root);
  MoveHipTo(root, {0, 4, 7});
  root->info->myColor = rt::Color(1, 0, 0, 1);
  ground->CreateTargetPlayer();
  EXPECT_EQ(ground->targetPlayer.get(), dummy.get());
  EXPECT_LT((Hip(root) - standing).magnitude(), 1e-3f);
  EXPECT_EQ(root->info->myColor, rt::Color(0.13725491f, 0.92156863f, 0.92156863f, 1));
  // The second call reuses the object, so it must not add a further behaviour component to it.
  EXPECT_EQ(dummy->GetComponents<JackstrawAI>().size(), 1u);
  EXPECT_EQ(rt::FindObjectsOfType<PlayerRootScript>().size(), 1u);

  // Hits on the dummy are reported; on anything else they are not.
  ClearEvents();
  ground->Revive();
  // The own character is reported first and the dummy second; a single event in the list shows
  // that the first call was ignored. As the log was cleared before Revive, it also shows that
  // reviving raises no event with this prefix.
  ground->BroadCastPlayerTakeDamage(ground->currentPlayer.get());
  ground->BroadCastPlayerTakeDamage(dummy.get());
  EXPECT_THAT(FiredStarting("ui|GameLogin"), ElementsAre("ui|GameLogin_AttackTarget"));
  rt::GameObject* head = ground->GetAttackTargetHead();
  ASSERT_NE(head, nullptr);
  // Compared by root, which proves that the head belongs to the dummy and not to the local
  // character, also present now.
  EXPECT_EQ(head->transform()->root(), dummy->transform());
  ground->RemoveTargetSkinComponent();
  Frames(1);
  // Only the skin component goes: the dummy itself is still there until the removal that follows.
  EXPECT_FALSE(root->skin);
  ground->RemoveTargetAI();
  Frames(1);
  EXPECT_FALSE(dummy);
  EXPECT_EQ(ground->GetAttackTargetHead(), nullptr);
}

TEST_F(PracticeGroundTest, OneFreeWeaponAtATimeComesBackFiveSecondsAfterItIsGone) {
  // OnSpawnWeapon: nothing for 0 (the lying weapon stays), index 3 replaces it by table index 2.
  rt::Ref<rt::GameObject> lying(ground->OnSpawnWeapon(1));
  ASSERT_TRUE(lying);
  EXPECT_EQ(ground->OnSpawnWeapon(0), nullptr);
  EXPECT_TRUE(lying);
  rt::Ref<rt::GameObject> third(ground->OnSpawnWeapon(3));
  Frames(1);
  EXPECT_FALSE(lying);
  ASSERT_TRUE(third);
  EXPECT_EQ(Armer(third)->WeaponIndex, 3);
  EXPECT_EQ(third->layer(), WeaponArmer::kWeaponLayer);
  EXPECT_NE(third->GetComponent<WeaponDestroyInLogin>(), nullptr);
  // Not kinematic, so the new weapon is moved by physics and can drop from where it was made.
  EXPECT_FALSE(third->GetComponent<rt::Rigidbody>()->isKinematic());
  ground->RemoveSpawnWeapons();
  Frames(1);
  EXPECT_FALSE(third);

  // Spawning on: one random weapon of the table's list at the spawn point.
  ground->StartSpawnWeapons();
  EXPECT_THAT(ground->spawnWeaponIds, ElementsAre(1, 2, 3));
  rt::Ref<rt::GameObject> free = ground->spawnWeapon;
  ASSERT_TRUE(free);
  EXPECT_LT((free->transform()->position() - ground->spawnPoint).magnitude(), 1e-3f);
  // List entries count from 0 and WeaponIndex from 1: the ids 1, 2 and 3 become 2, 3 and 4. The
  // choice is random, so the range is checked.
  const int id = Armer(free)->WeaponIndex;
  EXPECT_TRUE(id >= 2 && id <= 4) << id;
  // The new list does not touch the weapon already lying there; it shows in the next spawn, where
  // id 0 gives WeaponIndex 1.
  ground->SetSpawnWeapons({0});
  EXPECT_EQ(ground->spawnWeapon.get(), free.get()) << "a weapon lies already";

  // Gone: 5 s of scaled time later the next one (table index 0 now).
  rt::Object::Destroy(free.get());
  Frames(1);
  EXPECT_FALSE(ground->spawnWeapon);
  // The two steps enclose the five seconds. With the frame above, 298 frames have passed here and
  // nothing may lie there yet; four more make 302, just past the 300 of the full wait.
  Frames(5 * 60 - 3);
  EXPECT_FALSE(ground->spawnWeapon);
  Frames(4);
  ASSERT_TRUE(ground->spawnWeapon);
  EXPECT_EQ(Armer(ground->spawnWeapon)->WeaponIndex, 1);

  // While the local character holds a weapon the timer spawns nothing.
  ground->Revive();
  PlayerRootScript* me = RootOf(ground->currentPlayer);
  me->aggress->AssignArmer(2, nullptr);
  ASSERT_NE(me->aggress->attachedArmed(), nullptr);
  // The wait runs out while the character is armed, so no weapon may appear even after 302 frames.
  rt::Object::Destroy(ground->spawnWeapon.get());
  Frames(5 * 60 + 2);
  EXPECT_FALSE(ground->spawnWeapon);
  me->aggress->GiveupArm();
  // Called by hand to start a new wait, since no free weapon is left whose destruction could do
  // it.
  ground->OneWeaponDestroyed();
  Frames(5 * 60 + 2);
  EXPECT_TRUE(ground->spawnWeapon);
}

TEST_F(PracticeGroundTest, TheCharacterCodeUsesThePracticeGroundForDroppedWeaponsAndHitsOnTheDummy) {
  ground->Revive();
  PlayerRootScript* me = RootOf(ground->currentPlayer);
  me->aggress->AssignArmer(2, nullptr);
  ArmedForcesGun* held = me->aggress->attachedArmed();
  ASSERT_NE(held, nullptr);
  EXPECT_NE(held->GetComponent<WeaponDestroyInLogin>(), nullptr) << "a weapon armed here goes with the scene";
  // Dropping it: without a room client the practice ground makes the free weapon.
  me->aggress->DropWeapon(PlayerAggress::DropWeaponType::SpawnNew);
  // The drop is judged after a frame: the hand must be empty and the free weapon must carry the
  // index 2 that was armed, not one drawn from the spawn list.
  Frames(1);
  EXPECT_EQ(me->aggress->attachedArmed(), nullptr);
  ASSERT_TRUE(ground->spawnWeapon);
  EXPECT_EQ(Armer(ground->spawnWeapon)->WeaponIndex, 2);

  // A hit on the dummy (which takes no damage) is reported; one on the own character is not.
  ground->CreateTargetPlayer();
  PlayerRootScript* dummy = RootOf(ground->targetPlayer);
  Frames(40);  // the parts take their owner at start
  ClearEvents();
  auto* dummyPart = dummy->hipRig->GetComponent<RigidbodiesBodyUnit>();
  auto* myPart = me->hipRig->GetComponent<RigidbodiesBodyUnit>();
  ASSERT_NE(dummyPart, nullptr);
  // Read before the hits, so the last check can show that reporting a hit does not cost the dummy
  // any health.
  const float hp = dummy->health->hp();
  // Three hits, one event: the dummy hit by the local character counts, the local character hit by
  // the dummy does not, and neither does a hit on the dummy without an attacker.
  dummyPart->TakeDamageWithParticle(10, Hip(dummy), rt::Vector3::forward, me);
  myPart->TakeDamageWithParticle(10, Hip(me), rt::Vector3::forward, dummy);
  dummyPart->TakeDamageWithParticle(10, Hip(dummy), rt::Vector3::forward, nullptr);
  EXPECT_THAT(FiredStarting("ui|GameLogin"), ElementsAre("ui|GameLogin_AttackTarget"));
  EXPECT_EQ(dummy->health->hp(), hp);
}

TEST_F(PracticeGroundTest, AWeaponLyingNearTheDummyRaisesTheSurroundEventEveryFiveSeconds) {
  ground->CreateTargetPlayer();
  PlayerRootScript* dummy = RootOf(ground->targetPlayer);
  // Dummy and weapon both have to stay put for many seconds, or their distance would drift across
  // the limit. The dummy is frozen, and the weapon is made kinematic below so that it does not
  // fall.
  Freeze(dummy);
  rt::GameObject* weapon = ground->OnSpawnWeapon(1);
  ASSERT_NE(weapon, nullptr);
  weapon->GetComponent<rt::Rigidbody>()->SetIsKinematic(true);
  auto* torso = dummy->GetComponentInChildren<TagPlayerTorso>(true);
  // Puts the weapon at a distance along z from the torso. Transform and body are both set, so that
  // they agree on the position before the next physics step.
  auto place = [&](float distance) {
    const rt::Vector3 at = torso->transform()->position() + rt::Vector3(0, 0, distance);
    weapon->transform()->SetPosition(at);
    weapon->GetComponent<rt::Rigidbody>()->SetPosition(at);
  };
  ClearEvents();
  place(3.9f);
  // Eleven seconds hold two full waits of five, so events are due at about 5 s and 10 s and a
  // third is not yet.
  Frames(11 * 60);
  EXPECT_EQ(FiredStarting("ui|GameLogin_WeaponSurround").size(), 2u);
  // Out at 4.1 the count starts again: back in, the next event comes 5 s later, not sooner.
  place(4.1f);
  // One frame outside is enough to drop the time gathered since the second event, about one
  // second.
  Frames(1);
  EXPECT_EQ(ground->weaponSurroundTime, 0);
  ClearEvents();
  place(3.9f);
  // 294 frames stay just under the five seconds; the 12 after them make 306 and cross it. Had the
  // earlier second been kept, the event would already have come in the first part.
  Frames(int(4.9 * 60));
  EXPECT_THAT(FiredStarting("ui|GameLogin_WeaponSurround"), IsEmpty());
  Frames(12);
  EXPECT_EQ(FiredStarting("ui|GameLogin_WeaponSurround").size(), 1u);
}

TEST_F(PracticeGroundTest, AnOfflineMapIsKeptOnlyWhenItIsAMapDocument) {
  Serializable::Map map;
  map.name = "offline";
  ASSERT_TRUE(Serializable::SaveToFile("601.json", map.ToJson()));
  // Well-formed JSON that is not a map, so it is the content check that has to refuse it, not the
  // parser.
  ASSERT_TRUE(Serializable::SaveToFile("602.json", "{\"not\": \"a map\"}"));
  Download("601");
  EXPECT_EQ(OfflineMode::GameOfflineMode::LoadMapJson, map.ToJson());
  Download("602");
  // A name that points out of the map folder is refused even though a map called 601 is stored.
  Download("../601");
  EXPECT_EQ(OfflineMode::GameOfflineMode::LoadMapJson, map.ToJson()) << "a bad answer keeps the former text";
  // The event carries the map's name when the text was kept and 0 when it was refused.
  EXPECT_THAT(FiredStarting("offlinemode|"),
              ElementsAre("offlinemode|downmap|601", "offlinemode|downmap|0", "offlinemode|downmap|0"));
}

TEST_F(PracticeGroundTest, LeavingTheSceneEndsThePracticeGround) {
  // Spawning is on when the scene is left, so a weapon lies there whose destruction would normally
  // bring the next one.
  ground->StartSpawnWeapons();
  SceneMgr::LoadLevel("GameLogin");
  Frames(2);
  EXPECT_NE(SceneGameLogin::ins(), nullptr);
  // The old pointer serves for its address alone; the object behind it is gone by now.
  EXPECT_NE(SceneGameLogin::ins(), ground) << "a fresh practice ground";
  EXPECT_FALSE(SceneGameLogin::ins()->spawnWeapon) << "the old scene's weapon left with it and spawned nothing";
  // Destroying the object without loading a scene must clear the flag and the instance too.
  rt::Object::Destroy(SceneGameLogin::ins()->gameObject());
  Frames(1);
  EXPECT_FALSE(SceneGameLogin::isInGameLogin);
  EXPECT_EQ(SceneGameLogin::ins(), nullptr);
}

TEST_F(PracticeGroundTest, TheGroundSweepsUnusedAssetsAtItsFirstFrameAndWhenItGoes) {
  rt::GameObject* services = rt::GameObject::Create("ResourcesMgr");
  rt::Object::KeepAcrossScenes(services);
  services->AddComponent<ResourcesMgr>();
  // Makes an asset, hands it to the resource system as an orphan and returns a reference that does
  // not keep it alive, so a sweep shows as the reference turning empty.
  auto leftOver = [] {
    rt::Ref<rt::TextAsset> asset = rt::Object::New<rt::TextAsset>(std::string("left over"));
    rt::Resources::AdoptOrphans({rt::Ref<rt::Object>(asset.get())});
    return asset;
  };
  rt::Ref<rt::TextAsset> before = leftOver();
  // A ground created by hand, so that its creation, first frame and end can be observed one at a
  // time.
  auto* fresh = rt::GameObject::Create("SceneGameLogin")->AddComponent<SceneGameLogin>();
  EXPECT_TRUE(before) << "not at creation";
  Frames(1);
  EXPECT_FALSE(before) << "at the first frame";
  // A second asset is needed, as the first sweep took the other; it has to outlast ordinary frames
  // and go with the ground.
  rt::Ref<rt::TextAsset> during = leftOver();
  Frames(3);
  EXPECT_TRUE(during) << "not every frame";
  rt::Object::Destroy(fresh->gameObject());
  Frames(1);
  EXPECT_FALSE(during) << "when it goes";
}

}  // namespace
}  // namespace menutest
