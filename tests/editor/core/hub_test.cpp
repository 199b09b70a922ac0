// The editor hub: the character it places, a pad that holds the first character touching it and
// loads its scene 2.5 s of scaled time later, a second pad that changes nothing, and bodies
// without a character that do nothing.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "app/resources/misc_loader.h"
#include "app/resources/scene_loader.h"
#include "app/scene/scene_mgr.h"
#include "characters/body/player_root_script.h"
#include "characters/combat/player_info.h"
#include "combat/effects/line_renderer_position_modifier.h"
#include "editor/core/game_map_editor_entry.h"
#include "game/core/character_placement.h"
#include "net/battle/syncable_player.h"
#include "runtime/engine/scene.h"
#include "runtime/engine/template.h"
#include "runtime/physics/collider.h"
#include "runtime/physics/joint.h"
#include "runtime/physics/rigidbody.h"
#include "runtime/render/animator.h"
#include "runtime/render/renderer.h"
#include "tests/characters/characters_fixture.h"

namespace {

// Builds a small hub by hand. Hub() makes the entry object with its rings, animator and optional
// character, Pad() makes the bodies to touch, and `loaded` collects the names of scenes as they
// load, so a test can tell when a pad's wait has ended.
class HubTest : public chartest::CharacterTest {
 protected:
  void SetUp() override {
    CharacterTest::SetUp();
    scene->AddComponent<MiscLoader>();
    rt::SceneManager::AddSceneLoaded([this](rt::Scene s, rt::LoadSceneMode) { loaded.push_back(s.name()); });
    // Registered with empty builders, so a load succeeds and is recorded without needing the real
    // scene content.
    for (const char* name : {"MapGallery", "MapEditorSelectTheme", "MapMyGallery"})
      rt::SceneManager::RegisterScene(name, [](rt::Scene) {});
  }
  // A kinematic pad with the tag, its box above the ground at `z`.
  GameMapEditorEntryTicker* Pad(const char* tag, float z) {
    rt::GameObject* pad = rt::GameObject::Create(std::string("pad ") + tag);
    pad->SetTag(tag);
    pad->transform()->SetPosition({0, 1, z});
    auto* box = pad->AddComponent<rt::BoxCollider>();
    // Centred at height 1, the box spans 0 to 2 upwards and one unit either way along z. Pads at z
    // 0 and 6 therefore leave a gap of 4 and cannot be touched together by accident.
    box->SetSize({4, 2, 2});
    box->SetIsTrigger(true);
    auto* rb = pad->AddComponent<rt::Rigidbody>();
    rb->SetIsKinematic(true);
    return pad->AddComponent<GameMapEditorEntryTicker>();
  }
  GameMapEditorEntry* Hub(bool withCharacter) {
    rt::GameObject* go = rt::GameObject::Create("MapEditorEntry");
    // Kept inactive while the fields are filled, so the entry's start-up finds its rings, animator
    // and player template in place when the object is activated below.
    go->SetActive(false);
    auto* entry = go->AddComponent<GameMapEditorEntry>();
    for (auto* ring : {&entry->cricle_join_room, &entry->cricle_create, &entry->cricle_random})
      *ring = rt::GameObject::Create("ring", go->transform());
    entry->ani_join_room = rt::GameObject::Create("ani", go->transform())->AddComponent<rt::Animator>();
    // Switched off here so that a test can see the hub switch it on.
    entry->ani_join_room->SetEnabled(false);
    if (withCharacter) {
      PlayerRootScript* c = MiscLoader::InstantiateCharacter("test");
      EXPECT_TRUE(c);
      c->gameObject()->SetActive(false);
      template_ = c->gameObject();
      // The template is captured from a live character that was deactivated first; that source
      // object stays in the scene, inactive, beside the one the hub makes.
      entry->player = rt::Object::New<rt::Prefab>(rt::Template::Capture(c->gameObject()));
    }
    go->SetActive(true);
    Frames(1);
    return entry;
  }
  std::vector<std::string> loaded;
  rt::Ref<rt::GameObject> template_;
};

TEST_F(HubTest, TheCharacterStandsOnTheHubUnderTheLocalControls) {
  GameMapEditorEntry* hub = Hub(true);
  rt::GameObject* c = hub->character.get();
  ASSERT_TRUE(c);
  EXPECT_EQ(c->transform()->position(), rt::Vector3(0, -1.1f, 13.6f));
  EXPECT_EQ(c->layer(), 20);
  auto* root = c->GetComponent<PlayerRootScript>();
  ASSERT_TRUE(root && root->info);
  EXPECT_EQ(root->info->layer, 20);
  EXPECT_FALSE(c->GetComponent<SyncablePlayer>()) << "no network status";
  // Passing true includes inactive children, so a collider that is switched on later is covered as
  // well.
  for (auto* col : c->GetComponentsInChildren<rt::Collider>(true)) EXPECT_EQ(col->gameObject()->layer(), 20);
  auto lines = c->GetComponentsInChildren<LineRendererPositionModifier>(true);
  ASSERT_FALSE(lines.empty());
  auto* line = lines.front()->GetComponent<rt::LineRenderer>();
  ASSERT_TRUE(line);
  // Colours are stored from 0 to 1; scaled by 255 they are compared to within half a step.
  EXPECT_NEAR(line->startColor().r * 255, 230, 0.5);
  EXPECT_NEAR(line->startColor().g * 255, 190, 0.5);
  EXPECT_NEAR(line->startColor().b * 255, 0, 0.5);
  EXPECT_FALSE(hub->cricle_join_room->activeSelf()) << "rings hidden";
}

// Follows one touch from start to end: a body without a character, the character on the first pad,
// the same character on a second pad, then the wait up to the scene load. Each stage depends on
// the state left by the one before.
TEST_F(HubTest, APadHoldsTheCharacterAndLoadsItsScene) {
  GameMapEditorEntry* hub = Hub(true);
  GameMapEditorEntryTicker* join = Pad("JoinRoom", 0);
  GameMapEditorEntryTicker* create = Pad("CreateRoom", 6);
  auto* root = hub->character->GetComponent<PlayerRootScript>();
  // A plain body touching a pad does nothing; the pad stays usable.
  rt::GameObject* crate = rt::GameObject::Create("crate");
  crate->transform()->SetPosition({0, 1, 6});
  crate->AddComponent<rt::BoxCollider>();
  crate->AddComponent<rt::Rigidbody>()->SetIsKinematic(true);
  Frames(3);
  EXPECT_FALSE(create->hasCollision);
  // Removed at once, so that only the character can set off this pad later.
  rt::Object::DestroyImmediate(crate);

  // The character walked onto the gallery pad.
  rt::Vector3 hip;
  ASSERT_TRUE(CharacterPlacement::HipPosition(root, hip));
  // MoveBodies takes an offset, not a target. Subtracting the hip's present position puts the hip
  // at (0, 1, 0), the centre of the first pad.
  CharacterPlacement::MoveBodies(root, rt::Vector3(0, 1, 0) - hip);
  Frames(2);
  EXPECT_TRUE(join->hasCollision);
  EXPECT_TRUE(hub->Lock);
  EXPECT_TRUE(hub->cricle_join_room->activeSelf());
  EXPECT_EQ(join->GetComponents<rt::ConfigurableJoint>().size(), 3u) << "hip and both knees held";
  // A second pad holds it but changes nothing.
  CharacterPlacement::MoveBodies(root, {0, 0, 6});
  // The second pad notes its own touch, but the hub's Lock is already held by the first, so its
  // ring stays hidden and its scene is not loaded.
  Frames(2);
  EXPECT_TRUE(create->hasCollision);
  EXPECT_FALSE(hub->cricle_create->activeSelf());

  // Forgets earlier loads, so the list shows only what this touch causes.
  loaded.clear();
  // At 60 frames a second, 144 frames are 2.4 s. Even with the four frames run since the character
  // was moved, 148 frames make 2.47 s, just under the 2.5 s wait. The ten frames that follow carry
  // it past.
  Frames(144);  // 2.4 s after the touch
  EXPECT_TRUE(loaded.empty());
  EXPECT_TRUE(hub->ani_join_room->enabled()) << "the pad's animation after 1.5 s";
  EXPECT_FALSE(root->gameObject()->activeSelf()) << "characters leave with the animation";
  Frames(10);
  EXPECT_EQ(loaded, std::vector<std::string>{"MapGallery"});
}

TEST_F(HubTest, TheShippedHubHasItsPadsAndCharacter) {
  scene->AddComponent<SceneLoader>();
  // The fixture's object carries the loaders, so it has to survive the scene change it is about to
  // start.
  rt::Object::KeepAcrossScenes(scene);
  SceneMgr::LoadLevel("MapEditorEntry");
  Frames(2);
  GameMapEditorEntry* hub = GameMapEditorEntry::ins();
  ASSERT_TRUE(hub);
  ASSERT_TRUE(hub->character);
  EXPECT_EQ(hub->character->transform()->position(), rt::Vector3(0, -1.1f, 13.6f));
  std::vector<std::string> tags;
  for (auto* t : rt::FindObjectsOfType<GameMapEditorEntryTicker>()) tags.push_back(t->gameObject()->tag());
  // Sorted because the order in which objects are found is not part of what is tested.
  std::sort(tags.begin(), tags.end());
  EXPECT_EQ(tags, (std::vector<std::string>{"CreateRoom", "JoinRoom", "RandomRoom"}));
  EXPECT_TRUE(hub->ani_create_room && hub->cricle_random);
}

TEST_F(HubTest, AnUnknownPadTagIsReported) {
  Hub(false);
  GameMapEditorEntryTicker* odd = Pad("Untagged", 0);
  EXPECT_EQ(GameMapEditorEntry::ins()->character.get(), nullptr) << "no template, no character";
  int errors = 0;
  const int token = rt::LogEvents::AddThreaded([&](const std::string& text, const std::string&, rt::LogType t) {
    errors += t == rt::LogType::Error && text == "check collision game tag for GameSelector";
  });
  // Called directly, without a touch. The listener is removed right afterwards, so the error has
  // to be logged during the call itself.
  odd->WaitForTimeAndReq("Untagged");
  rt::LogEvents::Remove(token);
  EXPECT_EQ(errors, 1);
  EXPECT_FALSE(GameMapEditorEntry::ins()->Lock);
}

}  // namespace
