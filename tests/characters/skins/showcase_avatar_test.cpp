// The menus' showcase avatars: ids, dressing from the packaged showcase parts (bones merged onto
// the skeleton, boneless parts on slots), the default skin's colour, the private picture, turning
// by touch pads, rebuilding and unloading, and the outfit records.
#include "app/resources/skin3d_loader.h"
#include "characters/cameras/target_turn.h"
#include "characters/skins/d3_player.h"
#include "characters/skins/h_player_mgr.h"
#include "characters/skins/h_skeleton.h"
#include "characters/skins/skin_show_info.h"
#include "tests/characters/characters_fixture.h"
#include "foundation/config/const.h"
#include "runtime/engine/log.h"
#include "runtime/render/camera.h"
#include "runtime/render/material.h"
#include "runtime/render/renderer.h"
#include "runtime/render/texture.h"
#include "runtime/ui/canvas.h"
#include "runtime/ui/rect_transform.h"

namespace chartest {
namespace {

// Avatars are put on this layer, and their private camera draws this layer alone. Objects left on
// another layer therefore stay out of the picture.
constexpr int kLayer = 8;

// The tests act as the menus do, through HPlayerMgr's static calls with an id, and then look at
// the D3Player behind that id to see what was built. The loader added in SetUp supplies the
// packaged parts.
class ShowcaseAvatarTest : public CharacterTest {
 protected:
  void SetUp() override {
    CharacterTest::SetUp();
    scene->AddComponent<Skin3dLoader>();
  }
  // Gives nullptr for an id that was never handed out and for one whose avatar is dead, because
  // GetPlayerBase returns null for both and the cast passes it on.
  static D3Player* Avatar(int64_t id) { return dynamic_cast<D3Player*>(HPlayerMgr::GetPlayerBase(id)); }
  // Body, head and hat; the legs are asked with "-1" and stay off.
  static int64_t Dressed(bool special = false, int colour = 1) {
    // The arguments are the colour id, the skeleton id, the layer, the x offset and the object
    // with the touch pad, which may be null.
    const int64_t id = HPlayerMgr::HCreatePlayer(colour, "1", kLayer, 0, nullptr);
    // All part ids are handed over before StartDress, which dresses them in one go. The first pair
    // spells out its type so that the rest of the braced list can be deduced.
    for (auto [part, skin] : {std::pair{"Body", "1"}, {"Head", "1"}, {"Leg", "-1"}, {"Hat", "1"}})
      HPlayerMgr::SetSkinData(id, part, skin, false);
    // The last argument decides whether special effects such as the hat's star are shown.
    HPlayerMgr::StartDress(id, "1", special);
    return id;
  }
  static rt::Transform* Find(D3Player* a, const char* path) { return a->model()->transform()->Find(path); }
  // Counts the object itself and everything below it. Find returns one match and would hide a
  // duplicate, so tests use this to prove that a rebuild left nothing behind.
  static int CountBelow(rt::Transform* t, const std::string& name) {
    int n = t->gameObject()->name() == name;
    for (rt::Transform* c : t->children()) n += CountBelow(c, name);
    return n;
  }
  // Checks the whole tree, including its root, and stops at the first object on another layer.
  static bool AllOnLayer(rt::Transform* t, int layer) {
    if (t->gameObject()->layer() != layer) return false;
    for (rt::Transform* c : t->children())
      if (!AllOnLayer(c, layer)) return false;
    return true;
  }
};

// Ids count upwards and are not reused. The calls by id must tolerate ids that were never given
// out, avatars that died with their parent and avatars already released.
TEST_F(ShowcaseAvatarTest, IdsStartAtTwoAndEveryIdOperationSkipsUnknownOrDeadAvatars) {
  const int64_t first = HPlayerMgr::HCreatePlayer(1, "1", kLayer, 0.5f, nullptr);
  const int64_t second = HPlayerMgr::HCreatePlayer(2, "", kLayer, 0, nullptr);
  // The exact numbers hold only if the id counter starts afresh for this test.
  EXPECT_EQ(first, 2);
  EXPECT_EQ(second, 3);
  D3Player* a = Avatar(first);
  ASSERT_NE(a, nullptr);
  // The object is named after its id, which lets the test look for "2" after the release.
  EXPECT_EQ(a->gameObject()->name(), "2");
  EXPECT_FLOAT_EQ(a->transform()->localPosition().x, 0.5f);
  ASSERT_NE(a->model(), nullptr) << "the skeleton alone";
  EXPECT_EQ(a->model()->transform()->parent(), a->transform());
  EXPECT_NE(a->model()->GetComponent<HSkeleton>(), nullptr);
  EXPECT_NE(Avatar(second)->model(), nullptr) << "an empty skeleton id means skeleton 1";

  // Neither number has been handed out at this point. The calls must return without effect, and
  // the lookup must give null.
  for (int64_t unknown : {int64_t(0), int64_t(99)}) {
    HPlayerMgr::SetSkinData(unknown, "Hat", "1", false);
    HPlayerMgr::StartDress(unknown, "1", false);
    HPlayerMgr::UpdatePlayerSkinColor(unknown, 3);
    HPlayerMgr::ReleasePlayer(unknown);
    EXPECT_EQ(HPlayerMgr::GetPlayerBase(unknown), nullptr);
  }
  // An avatar destroyed with its parent stays listed and is skipped.
  rt::Object::DestroyImmediate(Avatar(second)->gameObject());
  EXPECT_EQ(HPlayerMgr::GetPlayerBase(second), nullptr);
  HPlayerMgr::StartDress(second, "1", false);
  // The lookup reports the dead avatar as missing although its entry remains. Only ReleasePlayer
  // takes an entry out of the dictionary, as the next step shows.
  EXPECT_EQ(HPlayerMgr::s_PlayerDict.count(second), 1u);

  HPlayerMgr::ReleasePlayer(first);
  EXPECT_EQ(HPlayerMgr::s_PlayerDict.count(first), 0u);
  // The dictionary entry goes at once, but the object itself may last until the end of the frame,
  // so a frame runs before the search by name.
  Frames(1);
  EXPECT_EQ(rt::GameObject::Find("2"), nullptr);
  HPlayerMgr::ReleasePlayer(first);  // a second release finds nothing
  // One id was released and one avatar is dead, yet the new avatar gets neither 2 nor 3. A menu
  // still holding an old id can therefore not reach a newer avatar.
  EXPECT_EQ(HPlayerMgr::HCreatePlayer(1, "1", kLayer, 0, nullptr), 4);
}

// Parts arrive with their own copies of the bones. Dressing moves their meshes onto the skeleton
// and rebinds them to its bones by name, while a part without bones is hung whole on a slot.
TEST_F(ShowcaseAvatarTest, BonesMergeOntoTheSkeletonAndBonelessPartsHangOnTheirSlots) {
  D3Player* a = Avatar(Dressed());
  ASSERT_NE(a, nullptr);
  // The skeleton's bones are looked up first, because the checks below compare bone pointers and
  // not just names.
  rt::Transform* spine = Find(a, "Bip01/Spine");
  rt::Transform* neck = Find(a, "Bip01/Spine/Neck");
  rt::Transform* head = Find(a, "Bip01/Spine/Neck/Head");
  ASSERT_TRUE(spine && neck && head);

  // The body's mesh now lives on the skeleton, bound to the skeleton's own bones.
  rt::Transform* body = a->model()->transform()->Find("BodyMesh");
  ASSERT_NE(body, nullptr);
  auto* smr = body->gameObject()->GetComponent<rt::SkinnedMeshRenderer>();
  EXPECT_EQ(smr->rootBone(), spine);
  // The order matters as well as the content: skinned vertices refer to bones by their index in
  // this list.
  EXPECT_EQ(smr->bones(), (std::vector<rt::Transform*>{spine, neck}));
  EXPECT_EQ(
      a->model()->transform()->Find("HeadMesh")->gameObject()->GetComponent<rt::SkinnedMeshRenderer>()->rootBone(),
      head);
  // The cape's bone, which the skeleton lacks, moved under the skeleton bone of its parent's name.
  rt::Transform* cape = Find(a, "Bip01/Spine/Cape");
  ASSERT_NE(cape, nullptr);
  // The extra bone keeps its offset from its parent, so the cape sits where its template has it.
  EXPECT_EQ(cape->localPosition(), rt::Vector3(0, 0.4f, -0.12f));
  EXPECT_EQ(
      a->model()->transform()->Find("CapeMesh")->gameObject()->GetComponent<rt::SkinnedMeshRenderer>()->rootBone(),
      cape);
  EXPECT_EQ(CountBelow(a->model()->transform(), "Bip01"), 1) << "the parts' bone copies are gone";
  // The search covers the whole scene, so an instance of a part that was left lying outside the
  // avatar would raise the count.
  EXPECT_EQ(rt::FindObjectsOfType<rt::SkinnedMeshRenderer>(true).size(), 4u) << "no part left behind";
  EXPECT_EQ(a->model()->transform()->Find("LegsMesh"), nullptr) << "an id of -1 is skipped";

  // The hat hangs on the head's slot with the pose it has in the template, its star hidden.
  rt::Transform* slot = Find(a, "Bip01/Spine/Neck/Head/HatSlot");
  ASSERT_EQ(slot->childCount(), 1);
  rt::Transform* hat = slot->GetChild(0);
  EXPECT_EQ(hat->localPosition(), rt::Vector3::zero);
  // Dressed was called without special effects, so the star must be switched off.
  EXPECT_FALSE(hat->Find("StarShow")->gameObject()->activeSelf());
  // Only parts hung on slots are remembered here. Merged meshes belong to the model and are not in
  // the list.
  ASSERT_EQ(a->cachedParts().size(), 1u);
  EXPECT_EQ(a->cachedParts()[0].get(), hat->gameObject());

  // The default skin takes the colour id's material; parts with their own colour keep it.
  rt::Material* skin = HPlayerMgr::GetMaterialBySkinColor(1);
  ASSERT_NE(skin, nullptr);
  // Colour ids count from 1 and the role colours from 0, so id 1 is entry 0.
  EXPECT_EQ(skin->color(), HCommonDefine::RoleColors[0]);
  EXPECT_EQ(smr->sharedMaterial(), skin);
  EXPECT_NE(a->model()->transform()->Find("CapeMesh")->gameObject()->GetComponent<rt::Renderer>()->sharedMaterial(),
            skin);
  // The layer must reach merged meshes, moved bones and hung parts alike, or the private camera
  // would leave some of them out.
  EXPECT_TRUE(AllOnLayer(a->model()->transform(), kLayer));
}

// The picture is tested in two steps: first the set-up of texture and camera, then the pixels
// after one render. At the end the texture must be given back together with the avatar.
TEST_F(ShowcaseAvatarTest, TheAvatarIsDrawnThroughItsOwnCameraIntoTheImage) {
  const int64_t id = Dressed();
  D3Player* a = Avatar(id);
  // Something on another layer right in front of the private camera is not seen.
  rt::GameObject* other = rt::GameObject::Create("Other");
  other->AddComponent<rt::SpriteRenderer>();
  auto* canvas = rt::GameObject::Create("Canvas")->AddComponent<rt::Canvas>();
  auto* img = rt::GameObject::Create("Img", canvas->transform())->AddComponent<rt::RawImage>();
  HPlayerMgr::ShowCustomCameraRT(id, img, 100, 150);
  auto* target = dynamic_cast<rt::RenderTexture*>(img->texture());
  ASSERT_NE(target, nullptr);
  // The texture has twice the requested size in each direction: 100 x 150 becomes 200 x 300.
  EXPECT_EQ(target->width(), 200);
  EXPECT_EQ(target->height(), 300);
  // Asking again with the same size must neither allocate a second texture nor add a second
  // camera.
  HPlayerMgr::ShowCustomCameraRT(id, img, 100, 150);
  EXPECT_EQ(img->texture(), target) << "the same picture";
  EXPECT_EQ(rt::FindObjectsOfType<rt::Camera>(false).size(), 1u);
  rt::Camera* cam = a->camera();
  ASSERT_NE(cam, nullptr);
  // The mask has the single bit 1 << 8 set, so no other layer is drawn.
  EXPECT_EQ(cam->cullingMask(), 1 << kLayer);
  EXPECT_FLOAT_EQ(cam->fieldOfView(), 40);
  EXPECT_FLOAT_EQ(cam->depth(), 40);

  cam->Render();
  // Untouched pixels are fully transparent black. Of the 60000 pixels some must be covered, but
  // more than 30000 must stay clear.
  const int empty = target->CountPixels(rt::Color32(0, 0, 0, 0));
  EXPECT_LT(empty, 200 * 300) << "the avatar is drawn";
  EXPECT_GT(empty, 200 * 300 / 2) << "around it the picture stays clear";
  // Samples the picture at a world point, using the same camera that drew it.
  auto at = [&](const rt::Vector3& world) {
    const rt::Vector3 s = cam->WorldToScreenPoint(world);
    return rt::Color(target->GetPixel(int(std::lround(s.x)), int(std::lround(s.y))));
  };
  // Allows 0.03 per channel, about 8 steps of 255, for rounding. The pixel must also be opaque, so
  // a clear one cannot pass for a dark colour.
  auto near = [](rt::Color a, rt::Color b) {
    return std::abs(a.r - b.r) < 0.03f && std::abs(a.g - b.g) < 0.03f && std::abs(a.b - b.b) < 0.03f && a.a > 0.99f;
  };
  const rt::Vector3 spine = Find(a, "Bip01/Spine")->position();
  // The sample points are given relative to bones and slots, so they follow the skeleton wherever
  // it stands.
  EXPECT_TRUE(near(at(spine + rt::Vector3(0, 0.22f, 0.1f)), HCommonDefine::RoleColors[0]))
      << "the vest in the skin colour";
  const rt::Vector3 slot = Find(a, "Bip01/Spine/Neck/Head/HatSlot")->position();
  EXPECT_TRUE(near(at(slot + rt::Vector3(0, 0.11f, 0.11f)), rt::Color(0.2f, 0.7f, 0.3f, 1))) << "the hat on its slot";
  EXPECT_EQ(at(spine + rt::Vector3(0.6f, 0, 0)).a, 0) << "beside the avatar";

  // The picture is taken from the pool of temporary textures. Without a return on release, each
  // closed menu would leave one in use.
  EXPECT_EQ(rt::RenderTexture::temporaryInUse(), 1);
  HPlayerMgr::ReleasePlayer(id);
  Frames(1);
  EXPECT_EQ(rt::RenderTexture::temporaryInUse(), 0) << "the picture goes with the avatar";
  (void)other;
}

// Follows one avatar through a new outfit, repeated unloading, a second dressing and a skeleton
// that cannot be found. No step may touch a part that an earlier one has destroyed.
TEST_F(ShowcaseAvatarTest, ANewOutfitStartsAfreshAndUnloadingTwiceTouchesNothingDead) {
  const int64_t id = Dressed();
  D3Player* a = Avatar(id);
  // Kept to compare identity later: dressing with the same skeleton id must not build another
  // model.
  rt::GameObject* model = a->model();
  rt::Ref<rt::GameObject> hat = a->cachedParts()[0];

  // The first part of the next outfit drops the old one: names stay, ids empty.
  HPlayerMgr::SetSkinData(id, "Body", "1", false);
  // Checked without running a frame, because hung parts go at once. The old merged meshes are
  // checked after a frame further down.
  EXPECT_FALSE(hat) << "the hung part is destroyed at once";
  EXPECT_TRUE(a->cachedParts().empty()) << "and forgotten";
  a->UnLoadSkinAll();
  a->UnLoadSkinAll();
  EXPECT_TRUE(a->cachedParts().empty());
  // Body, Head, Leg and Hat keep their entries in the order in which they were first set. Even the
  // id just given to Body is empty again, since the unload came after it.
  ASSERT_EQ(a->m_skinIdsDict.size(), 4u);
  EXPECT_EQ(a->m_skinIdsDict[0].second.skinId, "") << "cleared again by the explicit unload";

  // Only the hat gets an id this time. Body stays empty, so its mesh must be missing after the
  // dressing.
  HPlayerMgr::SetSkinData(id, "Hat", "1", false);
  HPlayerMgr::StartDress(id, "1", true);
  EXPECT_EQ(a->model(), model) << "the same skeleton id reuses the skeleton";
  // The meshes of the old outfit may last until the end of the frame, so the search waits for it.
  Frames(1);
  EXPECT_EQ(a->model()->transform()->Find("BodyMesh"), nullptr) << "the old merged meshes are cleaned away";
  rt::Transform* slot = Find(a, "Bip01/Spine/Neck/Head/HatSlot");
  ASSERT_EQ(slot->childCount(), 1);
  EXPECT_TRUE(slot->GetChild(0)->Find("StarShow")->gameObject()->activeSelf()) << "special effects shown";

  // A skeleton that does not exist: the old one is destroyed and nothing is built.
  HPlayerMgr::StartDress(id, "2", false);
  EXPECT_EQ(a->model(), nullptr);
  // The requested id is remembered even though no model was built for it.
  EXPECT_EQ(a->Skeleton(), "2");
  // Unloading must also work while there is no model to search through.
  a->UnLoadSkinAll();
  EXPECT_TRUE(a->cachedParts().empty());
}

// A new colour needs a full rebuild, because the material is chosen while dressing. The counts at
// the end show that one rebuild happened and that nothing of the old outfit remained.
TEST_F(ShowcaseAvatarTest, AColourChangeRebuildsOnceWithTheNewSkinAndTheSameColourDoesNothing) {
  const int64_t id = Dressed();
  D3Player* a = Avatar(id);
  rt::Ref<rt::GameObject> body = a->model()->transform()->Find("BodyMesh")->gameObject();
  HPlayerMgr::UpdatePlayerSkinColor(id, 1);
  // No frame has passed, so a replaced body could still count as alive. Its parent is therefore
  // checked too.
  EXPECT_TRUE(body && body->transform()->parent() == a->model()->transform()) << "same colour: nothing rebuilt";

  HPlayerMgr::UpdatePlayerSkinColor(id, 3);
  Frames(1);
  EXPECT_FALSE(body);
  rt::Transform* newBody = a->model()->transform()->Find("BodyMesh");
  ASSERT_NE(newBody, nullptr);
  EXPECT_EQ(CountBelow(a->model()->transform(), "BodyMesh"), 1);
  // Colour id 3 is entry 2 of the role colours.
  EXPECT_EQ(newBody->gameObject()->GetComponent<rt::Renderer>()->sharedMaterial()->color(),
            HCommonDefine::RoleColors[2]);
  EXPECT_EQ(Find(a, "Bip01/Spine/Neck/Head/HatSlot")->childCount(), 1) << "the hat is hung once";
  // The first dressing moved the cape's bone into the skeleton. The rebuild must not leave that
  // one beside the new one.
  EXPECT_EQ(CountBelow(a->model()->transform(), "Cape"), 1);
  EXPECT_EQ(a->cachedParts().size(), 1u);
}

// Pads form a stack: an object with a pad is pushed, null pops, and the avatar turns with the top
// one. The stack here goes from First to First and Second, back to First, and at last to empty.
TEST_F(ShowcaseAvatarTest, TheAvatarTurnsWithTheTouchPadOnTopOfItsStack) {
  auto pad = [](const char* name) { return rt::GameObject::Create(name)->AddComponent<TouchPad>(); };
  TouchPad* first = pad("First");
  TouchPad* second = pad("Second");
  const int64_t id = HPlayerMgr::HCreatePlayer(1, "1", kLayer, 0, first->gameObject());
  D3Player* a = Avatar(id);
  auto* turn = a->model()->GetComponent<TargetTurn>();
  ASSERT_NE(turn, nullptr);
  // The pad given at creation is already the first entry, so later pops have something to return
  // to.
  EXPECT_EQ(turn->m_TouchPad.get(), first);
  HPlayerMgr::UpdatePlayerTouch(id, second->gameObject());
  EXPECT_EQ(turn->m_TouchPad.get(), second);
  HPlayerMgr::UpdatePlayerTouch(id, rt::GameObject::Create("NoPad"));
  EXPECT_EQ(a->TouchPadStack().size(), 2u) << "an object without a pad changes nothing";
  HPlayerMgr::UpdatePlayerTouch(id, nullptr);
  EXPECT_EQ(turn->m_TouchPad.get(), first) << "the first area again";

  // A new skeleton turns with the pad on top.
  HPlayerMgr::StartDress(id, "", false);
  // The turning component sits on the model, so it has to be fetched again after the skeleton was
  // replaced.
  auto* newTurn = a->model()->GetComponent<TargetTurn>();
  ASSERT_NE(newTurn, nullptr);
  EXPECT_EQ(newTurn->m_TouchPad.get(), first);
  // This call removes the last pad and the next one meets an empty stack, which must be harmless.
  // The binding to the first pad stays, as there is nothing to replace it.
  HPlayerMgr::UpdatePlayerTouch(id, nullptr);
  HPlayerMgr::UpdatePlayerTouch(id, nullptr);
  EXPECT_TRUE(a->TouchPadStack().empty());
  EXPECT_EQ(newTurn->m_TouchPad.get(), first) << "nothing left to bind";
}

// A control such as a name label is pinned to an avatar and must move on the canvas by as many
// pixels as the root bone moves on screen.
TEST_F(ShowcaseAvatarTest, AControlPinnedOverTheAvatarFollowsItsRootBone) {
  auto* cam = rt::GameObject::Create("Main")->AddComponent<rt::Camera>();
  // HPlayerMgr is given no camera here, so the tag is what makes this one the main camera.
  cam->gameObject()->SetTag("MainCamera");
  cam->SetOrthographic(true);
  cam->transform()->SetPosition({0, 1, -10});
  const int64_t id = HPlayerMgr::HCreatePlayer(1, "1", kLayer, 0, nullptr);
  auto* canvas = rt::GameObject::Create("Canvas")->AddComponent<rt::Canvas>();
  rt::GameObject* ctrl = rt::GameObject::Create("Name", canvas->transform());
  auto* rect = ctrl->AddComponent<rt::RectTransform>();
  HPlayerMgr::BeginUpdtatePlayerHeadPos(id, ctrl);
  ASSERT_EQ(HPlayerMgr::s_PlayerHeadInfoDict.count(id), 1u);
  // Read after the control was pinned, so the difference taken later contains the avatar's move
  // and not the first placement.
  const rt::Vector2 before = rect->anchoredPosition();
  const rt::Vector3 bip = Avatar(id)->model()->transform()->Find("Bip01")->position();
  const rt::Vector3 screenBefore = cam->WorldToScreenPoint(bip);

  Avatar(id)->transform()->SetPosition({1, 0, 0});
  HPlayerMgr::UpdtatePlayerHeadPos(id);
  // The avatar started at x = 0 and was moved by 1, so the bone's new place is its old one plus 1.
  const rt::Vector3 screenAfter = cam->WorldToScreenPoint(bip + rt::Vector3(1, 0, 0));
  const rt::Vector2 moved = rect->anchoredPosition() - before;
  // Makes sure that the bone really moved by more than a pixel. Otherwise the next check could
  // pass by comparing zero with zero.
  EXPECT_GT(std::abs(screenAfter.x - screenBefore.x), 1.0f);
  // Compares the distance alone; the direction of the move is left open.
  EXPECT_NEAR(std::abs(moved.x), std::abs(screenAfter.x - screenBefore.x), 0.01f) << "follows the bone on screen";
  EXPECT_NEAR(moved.y, 0, 0.01f);
}

// A slot links a part name to a transform of the skeleton. The table tries both ways of hanging a
// child and a name without a slot; afterwards come the null parent, copying and clearing.
TEST_F(ShowcaseAvatarTest, SlotsHangChildrenByNameAndANullParentDestroys) {
  auto* go = rt::GameObject::Create("Skeleton");
  auto* skeleton = go->AddComponent<HSkeleton>();
  rt::GameObject* slot = rt::GameObject::Create("Slot", go->transform());
  // The slot is raised to y = 2 so that keeping the local position and keeping the world position
  // give different results.
  slot->transform()->SetPosition({0, 2, 0});
  auto pair = std::make_shared<SkeletonSlot>();
  pair->SetData("Hat", slot->transform());
  skeleton->m_Slot.Add(pair);

  struct Row {
    const char* part;
    // True keeps the child's local position under the slot; false keeps its place in the world.
    bool useLocal;
    bool hung;
    rt::Vector3 local;
  };
  // The child starts at (1, 0, 0). With the local pose kept it stays (1, 0, 0) under the slot;
  // with the world pose kept it becomes (1, -2, 0), because the slot is 2 higher. "Bag" has no
  // slot, so that child keeps its place and gets no parent.
  for (const Row& r :
       {Row{"Hat", true, true, {1, 0, 0}}, Row{"Hat", false, true, {1, -2, 0}}, Row{"Bag", true, false, {1, 0, 0}}}) {
    SCOPED_TRACE(std::string(r.part) + (r.useLocal ? " local" : " world"));
    rt::GameObject* child = rt::GameObject::Create("Child");
    child->transform()->SetLocalPosition({1, 0, 0});
    skeleton->SetSlot(r.part, child->transform(), r.useLocal);
    EXPECT_EQ(child->transform()->parent() == slot->transform(), r.hung);
    EXPECT_EQ(child->transform()->localPosition(), r.local);
  }
  rt::Ref<rt::GameObject> loose = rt::GameObject::Create("Loose", slot->transform());
  HSkeleton::ChangeParent(loose->transform(), nullptr, true);
  // The child is detached at once but destroyed later, so the parent is checked before the frame
  // and the destruction after it.
  EXPECT_EQ(loose->transform()->parent(), nullptr);
  Frames(1);
  EXPECT_FALSE(loose);
  HSkeleton::ChangeParent(nullptr, slot->transform(), true);  // nothing to move

  // The slots survive a copy, pointing into the copy.
  auto* copy = static_cast<rt::GameObject*>(rt::Object::Instantiate(go));
  auto* copied = copy->GetComponent<HSkeleton>();
  ASSERT_TRUE(copied->m_Slot.m_KVList && copied->m_Slot.m_KVList->size() == 1);
  // The copied entry must name the copy's own child. If it still pointed at the original, parts of
  // the copy would hang on the wrong skeleton.
  EXPECT_EQ((*copied->m_Slot.m_KVList)[0]->m_Value.get(), copy->transform()->Find("Slot"));
  // With the entries cleared, the name "Hat" finds nothing and the child stays where it is.
  skeleton->m_Slot.Clear();
  rt::GameObject* late = rt::GameObject::Create("Late");
  skeleton->SetSlot("Hat", late->transform(), true);
  EXPECT_EQ(late->transform()->parent(), nullptr);
}

// Goes from reading a record, through refusing bad ones, to wearing two records that conflict with
// each other.
TEST_F(ShowcaseAvatarTest, OutfitRecordsParseNameTheirPartsAndKeepConflictsHidden) {
  using C = ItemCloth_Type;
  auto show = CSkinShowInfo::ParseJson(
      R"({"id": 7, "type": 30, "head": "h", "torso": "t", "hip": "p", "knee": "k", "face": "f", "hat": "a",
          "hand": "n", "bag": "b", "conflict_type": [1, 2, 3], "conflict_skinid": [9]})");
  ASSERT_NE(show, nullptr);
  // The record's keys differ from the type names: "torso" is the body, "hip" the leg and "knee"
  // the feet. Types without a picture of their own give an empty name.
  const std::pair<C, const char*> names[] = {{C::ItemCloth_Type_Head, "h"}, {C::ItemCloth_Type_Body, "t"},
                                             {C::ItemCloth_Type_Leg, "p"},  {C::ItemCloth_Type_Feet, "k"},
                                             {C::ItemCloth_Type_Face, "f"}, {C::ItemCloth_Type_Hat, "a"},
                                             {C::ItemCloth_Type_Hand, "n"}, {C::ItemCloth_Type_Bag, "b"},
                                             {C::ItemCloth_Type_Suit, ""},  {C::ItemCloth_Type_Begin, ""}};
  for (auto [type, name] : names) EXPECT_EQ(show->GetSkinName(type), name) << int(type);
  EXPECT_TRUE(show->IsSSuit());
  EXPECT_TRUE(show->IsBLSuit());
  EXPECT_TRUE(show->IsSkinIdConflict(9));
  EXPECT_FALSE(show->IsTypeConflict(4));
  // This record conflicts with types 2 and 3 but not with 1. It still counts as a BLSuit, but not
  // as an SSuit.
  auto legs = CSkinShowInfo::ParseJson(R"({"id": 8, "type": 2, "conflict_type": [2, 3]})");
  EXPECT_FALSE(legs->IsSSuit());
  EXPECT_TRUE(legs->IsBLSuit());
  EXPECT_FALSE(legs->IsSkinIdConflict(9)) << "no list";

  // Counts error lines, so that a refusal without a message or with several would be noticed.
  int errors = 0;
  int token = rt::LogEvents::AddGameThread(
      [&](const std::string&, const std::string&, rt::LogType t) { errors += t == rt::LogType::Error; });
  // Anything but an object of fitting members is refused with one error line each.
  const char* refused[] = {
      "{\"id\": ",
      R"({"id": "seven"})",
      "[1, 2]",
      "5",
      R"("a show")",
      R"({"id": 1e300})",
      R"({"type": 2147483648})",
      R"({"id": -2147483649})",
      R"({"conflict_type": [1, 3e9]})",
      R"({"conflict_skinid": 4})",
  };
  // The number rows go just past the int range: 2147483648 is one above its top and -2147483649
  // one below its bottom. The same limit holds inside the lists, where 3e9 is refused.
  for (const char* text : refused) EXPECT_EQ(CSkinShowInfo::ParseJson(text), nullptr) << text;
  // The handler refers to the local counter, so it has to be removed before the function ends.
  rt::LogEvents::Remove(token);
  EXPECT_EQ(errors, int(std::size(refused)));
  // The int range itself fits.
  auto edge = CSkinShowInfo::ParseJson(R"({"id": 2147483647, "type": -2147483648, "conflict_type": [-1]})");
  ASSERT_NE(edge, nullptr);
  EXPECT_EQ(edge->id, 2147483647);
  // Written as a subtraction because 2147483648 without its minus sign does not fit an int.
  EXPECT_EQ(edge->type, -2147483647 - 1);

  // The suit is worn: a piece it conflicts with waits hidden and comes back on reset.
  DressInfo d;
  EXPECT_TRUE(d.SetValue(show, false));
  EXPECT_FALSE(d.SetValue(legs)) << "type 2 conflicts with the suit";
  EXPECT_EQ(d.SkinShow(), show);
  // The refused piece is not lost: it is kept as the hidden one until the suit comes off.
  EXPECT_EQ(d.HideSkinShow(), legs);
  auto clone = d.Clone();
  EXPECT_EQ(clone->SkinShow(), show);
  // A clone takes over the worn piece alone, not the one waiting behind it.
  EXPECT_EQ(clone->HideSkinShow(), nullptr);
  d.Reset();
  // Reset takes off the suit and moves the hidden legs into its place, so something is worn again.
  EXPECT_EQ(d.SkinShow(), legs);
  EXPECT_FALSE(d.IsHide());
  // The suit's type, 30, is not among the types 2 and 3 that the legs conflict with, and they list
  // no ids.
  EXPECT_TRUE(d.SetValue(show)) << "the legs have no conflict lists";
  d.Reset();
  // The suit replaced the legs without hiding them, so this time nothing is waiting and the reset
  // leaves the place empty.
  EXPECT_EQ(d.SkinShow(), nullptr);
  EXPECT_TRUE(d.IsHide());
}

}  // namespace
}  // namespace chartest
