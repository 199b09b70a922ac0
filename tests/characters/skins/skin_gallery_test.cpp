// The skin gallery scene's building blocks: statues' sprite slots per statue id, late statues,
// copied fills and blocks, the marker, and refused character names.
#include "app/resources/misc_loader.h"
#include "app/resources/scene_loader.h"
#include "characters/skins/skin_gallery.h"
#include "tests/characters/characters_fixture.h"
#include "runtime/engine/transform.h"
#include "runtime/render/camera.h"
#include "runtime/render/renderer.h"
#include "ui/lua/lua_code_bridge.h"
#include "ui/widgets/raycas_detect_on_sprite.h"

namespace chartest {
namespace {

// Gives the gallery tests a small statue builder. Statue makes a controller with three child
// slots, and Slot reads one back through the controller's own list, so a test can compare what the
// manager switched with what the statue holds.
class SkinGalleryTest : public CharacterTest {
 protected:
  // A statue with three slots: two pictures and an empty holder.
  SkinGallerySpriteController* Statue(rt::Transform* parent, int id) {
    // The statue stays inactive while its slots and controller are attached. CurrentStatueID is
    // therefore already set when SetActive(true) brings the object to life; activating it earlier
    // would start it without its id.
    rt::GameObject* go = rt::GameObject::Create("Statue", parent);
    go->SetActive(false);
    for (int i = 0; i < 3; ++i) {
      rt::GameObject* slot = rt::GameObject::Create("Slot" + std::to_string(i), go->transform());
      // Only slots 0 and 1 get a renderer. Slot 2 stays bare, so the sprites list must keep a null
      // entry there to stay in step with SpriteobjList.
      if (i < 2) slot->AddComponent<rt::SpriteRenderer>();
      slot->SetActive(false);
    }
    auto* s = go->AddComponent<SkinGallerySpriteController>();
    s->CurrentStatueID = id;
    go->SetActive(true);
    return s;
  }
  // Takes an index from 0 and does no bounds check, so i must be 0 to 2 for a statue built here.
  static rt::GameObject* Slot(SkinGallerySpriteController* s, int i) { return s->SpriteobjList[size_t(i)].get(); }
};

TEST_F(SkinGalleryTest, StatueSlotsChangeForEveryStatueOfTheId) {
  rt::GameObject* root = rt::GameObject::Create("Gallery");
  SkinGallerySpriteController* a = Statue(root->transform(), 7);
  SkinGallerySpriteController* b = Statue(root->transform(), 7);
  SkinGallerySpriteController* other = Statue(root->transform(), 8);
  // The manager is added after the three statues because it gathers the controllers that exist at
  // that point. The late statue further down depends on the same rule.
  auto* mgr = root->AddComponent<SkinGallerySpriteMgr>();
  ASSERT_EQ(mgr->SkinGalleryControllers.size(), 3u);
  ASSERT_EQ(a->sprites.size(), 3u);
  EXPECT_FALSE(a->sprites[2]);

  // Arguments are statue id, slot counted from 1, and 1 for show. Both statues with id 7 must
  // react, while the one with id 8 keeps its slot hidden.
  mgr->SetSpriteVisible(7, 1, 1);
  EXPECT_TRUE(Slot(a, 0)->activeSelf()) << "slots count from 1";
  EXPECT_TRUE(Slot(b, 0)->activeSelf());
  EXPECT_FALSE(Slot(other, 0)->activeSelf());
  // Three odd requests: a visible value of 2, slot 0 below the range, and slot 4 above the three
  // slots. After each, the first slot is still shown and the second still hidden.
  for (auto [index, visible] : {std::pair{1, 2}, std::pair{0, 1}, std::pair{4, 1}}) {
    mgr->SetSpriteVisible(7, index, visible);
    EXPECT_TRUE(Slot(a, 0)->activeSelf());
    EXPECT_FALSE(Slot(a, 1)->activeSelf());
  }
  mgr->SetSpriteVisible(7, 1, 0);
  EXPECT_FALSE(Slot(b, 0)->activeSelf());

  // Effects count slots from 0; deleting them empties the slot.
  rt::GameObject::Create("Old", Slot(a, 1)->transform());
  // Index 1 means the second slot here, whereas SetSpriteVisible(7, 1, ...) means the first.
  // Mixing the two bases would clear the wrong slot.
  mgr->DeleteSpriteAllEffect(7, 1);
  // The child count is read one frame later, which leaves room for a removal that takes effect at
  // the end of the frame.
  Frames(1);
  EXPECT_EQ(Slot(a, 1)->transform()->childCount(), 0);

  // A statue added later is reached after the re-collection only.
  SkinGallerySpriteController* late = Statue(root->transform(), 7);
  mgr->SetSpriteVisible(7, 2, 1);
  EXPECT_FALSE(Slot(late, 1)->activeSelf());
  mgr->ResetSkinGalleryNpcControllers();
  mgr->SetSpriteVisible(7, 2, 1);
  EXPECT_TRUE(Slot(late, 1)->activeSelf());
}

TEST_F(SkinGalleryTest, TerrainCopiesTemplatesMovesTheMarkerAndRefusesOddNames) {
  rt::GameObject* go = rt::GameObject::Create("Terrain");
  auto* terrain = go->AddComponent<SkinGalleryTerrainController>();
  // With Background, BGHolder and RightCubePos still unset, both calls must report false instead
  // of using the missing objects.
  EXPECT_FALSE(terrain->AddNewFillbackGround(1, 2, 3)) << "no template";
  EXPECT_FALSE(terrain->SetCubePos(1, 2, 3));
  terrain->Background = rt::GameObject::Create("Fill");
  terrain->BGHolder = rt::GameObject::Create("Fills")->transform();
  terrain->RightCubePos = rt::GameObject::Create("Cube");
  EXPECT_TRUE(terrain->AddNewFillbackGround(1, 2, 3));
  ASSERT_EQ(terrain->BGHolder->childCount(), 1);
  // A copied fill is placed by its local position under the holder, while the marker below is
  // checked by its world position.
  EXPECT_EQ(terrain->BGHolder->GetChild(0)->localPosition(), rt::Vector3(1, 2, 3));
  EXPECT_TRUE(terrain->SetCubePos(4, 5, 6));
  EXPECT_EQ(terrain->RightCubePos->transform()->position(), rt::Vector3(4, 5, 6));
  // Covers a parent path, a separator, an empty name and a space. Npc_1 on the next line has none
  // of these and still yields false, since no loader exists in this test.
  for (const char* name : {"../x", "a/b", "", "npc 1"}) EXPECT_FALSE(terrain->AddNewNPC(name)) << name;
  EXPECT_FALSE(terrain->AddNewNPC("Npc_1")) << "no loader";
}

// The packaged gallery scene, reached through the script facade the way the scripts build it.
TEST_F(SkinGalleryTest, TheShippedGallerySceneIsBuiltThroughTheScriptFacade) {
  // The loaders must outlive the scene change made by GoSceneSkinGallery, otherwise nothing would
  // be left to serve the character lookup later in the test.
  rt::GameObject* loaders = rt::GameObject::Create("Loaders");
  rt::Object::KeepAcrossScenes(loaders);
  loaders->AddComponent<SceneLoader>();
  loaders->AddComponent<MiscLoader>();
  // The facade is called before any gallery exists. The first two calls answer false;
  // SkinGallerySetSpriteVisible is only required to return without harm.
  EXPECT_FALSE(LuaCodeBridge::AddNewFillbackGround(0, 0, 0)) << "no gallery yet";
  EXPECT_FALSE(LuaCodeBridge::SetCubePos(0, 0, 0));
  LuaCodeBridge::SkinGallerySetSpriteVisible(1, 1, 0);  // nothing to change

  LuaCodeBridge::GoSceneSkinGallery();
  // The scene change needs frames to pass before the active scene and the two singletons can be
  // read.
  Frames(2);
  ASSERT_EQ(rt::SceneManager::GetActiveScene().name(), "SkinGallery");
  SkinGalleryTerrainController* terrain = SkinGalleryTerrainController::ins();
  SkinGallerySpriteMgr* statues = SkinGallerySpriteMgr::ins();
  ASSERT_TRUE(terrain && statues);
  ASSERT_NE(rt::Camera::main(), nullptr) << "the scene brings its camera";
  ASSERT_EQ(statues->SkinGalleryControllers.size(), 3u);
  // Controllers are expected in id order, so index 0 holds statue 1 and index 2 holds statue 3.
  // The tap detector on the same object must carry the same id.
  for (int i = 0; i < 3; ++i) {
    SkinGallerySpriteController* s = statues->SkinGalleryControllers[size_t(i)].get();
    EXPECT_EQ(s->CurrentStatueID, i + 1);
    EXPECT_EQ(s->GetComponent<RaycasDetectOnSprite>()->CurrentStatue, i + 1) << "a tap names its statue";
    ASSERT_EQ(s->SpriteobjList.size(), 3u);
    EXPECT_TRUE(s->sprites[0] && s->sprites[0]->sprite()) << "the pedestal's picture";
    EXPECT_FALSE(s->sprites[2]) << "the effects holder has no picture";
  }

  // Fills and blocks go to different holders: this copy lands under BGHolder, the next under
  // SkinGalleryHolder, so each holder ends with one child.
  EXPECT_TRUE(LuaCodeBridge::AddNewFillbackGround(1, 2, 0));
  EXPECT_TRUE(LuaCodeBridge::AddNewSkinGallery(-1, 0, 0));
  ASSERT_EQ(terrain->BGHolder->childCount(), 1);
  rt::GameObject* fill = terrain->BGHolder->GetChild(0)->gameObject();
  EXPECT_TRUE(fill->activeInHierarchy()) << "copies of the hidden templates show";
  EXPECT_EQ(fill->transform()->localPosition(), rt::Vector3(1, 2, 0));
  EXPECT_TRUE(fill->GetComponent<rt::SpriteRenderer>()->sprite());
  EXPECT_EQ(terrain->SkinGalleryHolder->childCount(), 1);
  EXPECT_TRUE(LuaCodeBridge::SetCubePos(4, 1, 0));
  EXPECT_EQ(terrain->RightCubePos->transform()->position(), rt::Vector3(4, 1, 0));
  EXPECT_TRUE(LuaCodeBridge::AddNewNPC("Guide"));
  // A well-formed name with no matching character is refused too, and the count of one below shows
  // that the refusal left no empty object behind.
  EXPECT_FALSE(LuaCodeBridge::AddNewNPC("Nobody"));
  ASSERT_EQ(terrain->NPCHolder->childCount(), 1);
  EXPECT_TRUE(terrain->NPCHolder->GetChild(0)->gameObject()->GetComponent<rt::SpriteRenderer>()->sprite());

  // Statue id 2 and slot 1 map to controller index 1 and list index 0. Statue 1 keeps its first
  // slot shown.
  LuaCodeBridge::SkinGallerySetSpriteVisible(2, 1, 0);
  EXPECT_FALSE(statues->SkinGalleryControllers[1]->SpriteobjList[0]->activeSelf());
  EXPECT_TRUE(statues->SkinGalleryControllers[0]->SpriteobjList[0]->activeSelf());
}

}  // namespace
}  // namespace chartest
