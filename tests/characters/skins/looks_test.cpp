// Looks of a battle character: part-template skins from the shipped skin bundles (mounting,
// mirroring, use counts, joint mask, script events), the head's colours, the decorations above
// the head per "NameMode", and the dressed fighter as the software rasteriser draws it.
#include <cmath>

#include "app/resources/skin_loader.h"
#include "characters/body/player_root_script.h"
#include "characters/combat/player_info.h"
#include "characters/skins/character_looks.h"
#include "characters/skins/character_skin.h"
#include "characters/skins/look_content.h"
#include "characters/skins/skin_part.h"
#include "tests/characters/characters_fixture.h"
#include "foundation/config/const.h"
#include "foundation/config/static_data.h"
#include "foundation/core/events.h"
#include "game/core/game_mgr.h"
#include "runtime/assets/asset_bundle.h"
#include "runtime/engine/application.h"
#include "runtime/engine/transform.h"
#include "runtime/render/camera.h"
#include "runtime/render/material.h"
#include "runtime/render/renderer.h"
#include "runtime/render/texture.h"

namespace chartest {
namespace {

using T = SkinPartType;

// Fighters come from the character fixture, and the loader added here lets them mount parts from
// the shipped bundles. The helpers read the scene graph itself, so a test sees what really hangs
// on a mount and not just what a load call returned.
class LooksTest : public CharacterTest {
 protected:
  void SetUp() override {
    // The base set-up runs first because the loader is put on the `scene` object it provides.
    CharacterTest::SetUp();
    scene->AddComponent<SkinLoader>();
  }
  static Skin::CharacterSkin* SkinOf(PlayerRootScript* p) { return p->GetComponent<Skin::CharacterSkin>(); }
  // Gives the part on the mount's last child, or nullptr when the mount is unset or has no
  // children, so the result also serves as a check for presence. A part whose removal waits for
  // the end of the frame can still be found here, which is why tests run a frame between an unload
  // and this call.
  static Skin::SkinPart* Mounted(PlayerRootScript* p, T type) {
    rt::Transform* mount = SkinOf(p)->amounts[size_t(type)].get();
    return mount && mount->childCount() > 0 ? mount->GetChild(mount->childCount() - 1)->GetComponent<Skin::SkinPart>()
                                            : nullptr;
  }
  // Adding 360 before the remainder brings a negative angle into the range from 0 to 360: -165
  // becomes 195, while 15 becomes 375 and then 15 again.
  static float AngleY(rt::Transform* t) { return std::fmod(t->localEulerAngles().y + 360.0f, 360.0f); }
};

// Loading the pair type must fill two mounts. The right half is compared with the left one, so the
// test needs no knowledge of the template's offset beyond its sign.
TEST_F(LooksTest, PairsMountBothHalvesAndMirrorOnlyTheRightOne) {
  struct Case {
    int type;
    T left, right;
    // True when the right half is also turned by 180 degrees about y, not just moved to the
    // mirrored x.
    bool turns;
  };
  for (const Case& c : {Case{int(T::Hand), T::Hand_Left, T::Hand_Right, true},
                        Case{int(T::Knee), T::Knee_Left, T::Knee_Right, false}}) {
    SCOPED_TRACE(c.type);
    // Each pass dresses a fighter of its own and destroys it at the end, so the knees are not
    // checked on a character that already wears hands.
    PlayerRootScript* p = Create(false);
    ASSERT_TRUE(SkinOf(p)->LoadSkinPart(c.type, "001"));
    Skin::SkinPart* left = Mounted(p, c.left);
    Skin::SkinPart* right = Mounted(p, c.right);
    ASSERT_TRUE(left && right);
    EXPECT_NE(left, right);
    const rt::Vector3 l = left->transform()->localPosition(), r = right->transform()->localPosition();
    // The offset must differ from zero for the next check to mean anything: with x at 0, the
    // mirrored and the unmirrored position would be the same.
    EXPECT_LT(l.x, 0) << "the template's own offset stays on the left half";
    EXPECT_FLOAT_EQ(r.x, -l.x);
    EXPECT_FLOAT_EQ(r.y, l.y);
    EXPECT_FLOAT_EQ(r.z, l.z);
    EXPECT_NEAR(AngleY(left->transform()), 15, 1e-3f);
    // The template stands at 15 degrees. The right hand is turned to 15 + 180 = 195, and the right
    // knee keeps 15.
    EXPECT_NEAR(AngleY(right->transform()), c.turns ? 195 : 15, 1e-3f);
    rt::Object::DestroyImmediate(p->gameObject());
  }
}

// Loads of the same part are counted on one instance. An unload returns true when it takes the
// last use away; it returns false while uses remain and also when nothing is mounted.
TEST_F(LooksTest, APartLoadedTwiceGoesWithItsSecondUnload) {
  PlayerRootScript* p = Create(false);
  Skin::CharacterSkin* skin = SkinOf(p);
  ASSERT_TRUE(skin->LoadSkinPart(int(T::Torso), "001"));
  ASSERT_TRUE(skin->LoadSkinPart(int(T::Torso), "001"));
  // A Ref is held because it turns false once the object is destroyed. A raw pointer would dangle
  // in the checks after the second unload.
  rt::Ref<Skin::SkinPart> part = Mounted(p, T::Torso);
  ASSERT_TRUE(part);
  EXPECT_EQ(part->GetUsingCount(), 2);
  EXPECT_EQ(skin->amounts[size_t(T::Torso)]->childCount(), 1) << "one instance for both uses";

  EXPECT_FALSE(skin->UnLoadSkinPart(int(T::Torso), "001"));
  // The frame gives a deferred destruction time to happen, so finding the part alive afterwards
  // proves that the first unload did not schedule one.
  Frames(1);
  ASSERT_TRUE(part);
  EXPECT_EQ(part->GetUsingCount(), 1);
  EXPECT_TRUE(skin->UnLoadSkinPart(int(T::Torso), "001"));
  Frames(1);
  EXPECT_FALSE(part);
  EXPECT_FALSE(skin->UnLoadSkinPart(int(T::Torso), "001")) << "nothing left to unload";

  ASSERT_TRUE(skin->LoadSkinPart(int(T::Torso), "001"));
  ASSERT_TRUE(Mounted(p, T::Torso));
  // The count belongs to the instance. The earlier two uses must not carry over to the new one, or
  // a single unload would no longer remove it.
  EXPECT_EQ(Mounted(p, T::Torso)->GetUsingCount(), 1) << "a fresh instance after the last unload";
}

// The mask holds one bit for each group of joints, and a set bit means that the joints are still
// shown. A bit goes when all the pieces that cover its group are on, so single pieces of a group
// leave the mask as it was.
TEST_F(LooksTest, TheJointMaskDropsTheBitOfEveryFullyCoveredGroup) {
  struct Piece {
    // Either a pair type such as Arm, which dresses both sides, or one half such as Hand_Left.
    T type;
    const char* id;
  };
  struct Case {
    const char* what;
    std::vector<Piece> pieces;
    int mask;
  };
  const std::vector<Piece> everything = {{T::Head, "001"}, {T::Torso, "001"}, {T::Neck, "001"},
                                         {T::Hip, "001"},  {T::Arm, "001"},   {T::Elbow, "001"},
                                         {T::Hand, "001"}, {T::Knee, "001"},  {T::Leg, "001"}};
  // A bare fighter has 1 + 2 + 4 + 8 + 16 + 32 = 63. The helmet takes 1 away and leaves 62; torso,
  // neck and hip together take 2 and leave 61. Arms and elbows with the left glove take 4 and
  // leave 59, because the other side still lacks its hand.
  const Case cases[] = {
      {"none", {}, 63},
      {"torso alone does not cover its group", {{T::Torso, "001"}}, 63},
      {"torso, neck and hip", {{T::Torso, "001"}, {T::Neck, "001"}, {T::Hip, "001"}}, 61},
      {"the helmet keeps the ball head and covers the head", {{T::Head, "001"}}, 62},
      {"a cap over the flat head covers nothing", {{T::Head, "002"}}, 63},
      {"arms and elbows without hands", {{T::Arm, "001"}, {T::Elbow, "001"}}, 63},
      {"one glove covers the left hand only", {{T::Arm, "001"}, {T::Elbow, "001"}, {T::Hand_Left, "001"}}, 59},
      {"all", everything, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Pieces stay on until they are unloaded, so every row needs a bare fighter or the masks would
    // build on the row before.
    PlayerRootScript* p = Create(false);
    Skin::CharacterSkin* skin = SkinOf(p);
    for (const Piece& piece : c.pieces) ASSERT_TRUE(skin->LoadSkinPart(int(piece.type), piece.id));
    EXPECT_EQ(skin->GetJointVisibleValue(), c.mask);
    rt::Object::DestroyImmediate(p->gameObject());
  }
  // Taking one piece off uncovers its group again; everything off shows every joint.
  PlayerRootScript* p = Create(false);
  Skin::CharacterSkin* skin = SkinOf(p);
  for (const Piece& piece : everything) ASSERT_TRUE(skin->LoadSkinPart(int(piece.type), piece.id));
  // No frame runs between the unload and the reading, so the mask has to follow the unload itself
  // and not the later end of the instance.
  skin->UnLoadSkinPart(int(T::Neck), "001");
  // Fully dressed, the mask is 0. Without the neck, bit 2 alone returns: torso and hip do not
  // cover that group by themselves, and the other groups are untouched.
  EXPECT_EQ(skin->GetJointVisibleValue(), 2);
  skin->UnLoadAllSkinPart();
  EXPECT_EQ(skin->GetJointVisibleValue(), 63);
}

// All rows go to the same fighter. A refused call must leave nothing behind, which the mounts show
// at the end.
TEST_F(LooksTest, SkinIdsAndTypesFromOutsideAreRefused) {
  PlayerRootScript* p = Create(false);
  Skin::CharacterSkin* skin = SkinOf(p);
  struct Case {
    int type;
    // A std::string and not a C string, because the first id contains a zero character that would
    // end a C string early.
    std::string id;
    // The expected return value. True means that the request was accepted, not that a part was
    // mounted: the empty id is accepted and mounts nothing.
    bool loads;
  };
  // Each refused row spoils one thing. The torso rows pair a good type with an id that is not
  // purely digits or has no bundle; the last three pair an id that loads elsewhere with a type
  // number that is no part.
  const Case cases[] = {
      {int(T::Neck), std::string("001\0", 4), true},  // the trailing U+0000 goes
      {int(T::Hip), "", true},                        // asks for nothing
      {int(T::Torso), "../001", false},
      {int(T::Torso), "0x1", false},
      {int(T::Torso), "1 ", false},
      {int(T::Torso), "999", false},  // digits, but no such bundle
      {0, "001", false},
      {21, "001", false},
      {-4, "001", false},
  };
  for (const Case& c : cases) EXPECT_EQ(skin->LoadSkinPart(c.type, c.id), c.loads) << c.type << " '" << c.id << "'";
  // The neck was mounted under its cleaned id, the hip asked for nothing, and the four refused
  // torso rows left their mount empty.
  EXPECT_TRUE(Mounted(p, T::Neck));
  EXPECT_FALSE(Mounted(p, T::Hip));
  EXPECT_FALSE(Mounted(p, T::Torso));
}

// The fighters listen on one shared bus, so a single event must dress all that are alive. None of
// these calls names a particular fighter.
TEST_F(LooksTest, ScriptSkinEventsReachEveryLiveFighter) {
  PlayerRootScript* a = Create(false, {0, 0.98f, -2}, 20, 1);
  PlayerRootScript* gone = Create(false, {0, 0.98f, 0}, 21, 2);
  PlayerRootScript* b = Create(false, {0, 0.98f, 2}, 22, 3);
  // Destroyed before the first event and created between the other two, so a listener left behind
  // would be met on the way from one live fighter to the next.
  rt::Object::DestroyImmediate(gone->gameObject());
  Base::Events& bus = *Base::Events::ins();
  // The part type travels as a double and the id as a string. Leg is a pair type, so both leg
  // mounts are checked on both fighters.
  bus.LuaFire("cskin", "load_skin_part", false, {rt::Variant(double(T::Leg)), rt::Variant(std::string("001"))});
  for (PlayerRootScript* p : {a, b}) {
    EXPECT_TRUE(Mounted(p, T::Leg_Left));
    EXPECT_TRUE(Mounted(p, T::Leg_Right));
  }
  // A malformed call changes nothing and keeps the fighters listening.
  bus.LuaFire("cskin", "load_skin_part", false, {rt::Variant(std::string("Leg"))});
  // The call above has a string where the number belongs and lacks the id; this one has no
  // arguments at all. The unload that follows proves that the handlers still answer.
  bus.LuaFire("cskin", "load_skin_part", false, {});
  bus.LuaFire("cskin", "unload_skin_part", false, {rt::Variant(double(T::Leg)), rt::Variant(std::string("001"))});
  Frames(1);
  for (PlayerRootScript* p : {a, b}) EXPECT_FALSE(Mounted(p, T::Leg_Left));
  bus.LuaFire("cskin", "load_skin_part", false, {rt::Variant(double(T::Torso)), rt::Variant(std::string("001"))});
  // Fired straight after the load, with no frame between them: a part mounted in the same frame
  // must be taken off too.
  bus.LuaFire("cskin", "unload_skin_parts", false, {});
  Frames(1);
  for (PlayerRootScript* p : {a, b}) EXPECT_FALSE(Mounted(p, T::Torso));
}

// Colour ids count from 1 and the material list from 0, so id 4 uses entry 3. The rows go on to
// ids outside the range, where a plain subtraction would leave the list.
TEST_F(LooksTest, HeadMaterialsFollowTheColourIdTable) {
  PlayerRootScript* p = Create(false);
  auto* head = p->GetComponentInChildren<PlayerHeadVisual>(true);
  ASSERT_TRUE(head);
  ASSERT_EQ(head->Materials.size(), size_t(HCommonDefine::COLOR_MAX));
  auto entry = [&](size_t i) { return head->Materials[i].get(); };
  struct Case {
    int id;
    size_t index;
  };
  // The lookup clamps at both ends: 0 and -3 give entry 0, and 99 gives entry 6, the same as 7.
  for (const Case& c : {Case{0, 0}, Case{-3, 0}, Case{1, 0}, Case{4, 3}, Case{7, 6}, Case{99, 6}})
    EXPECT_EQ(head->GetMaterial(c.id), entry(c.index)) << c.id;

  auto* ball = head->Ball->GetComponent<rt::Renderer>();
  // These components have exact binary values, so the colours can be compared without a tolerance.
  const rt::Color pink(1, 0.5f, 0.75f, 1);
  // Colouring treats a high id differently from the lookup above: 8 goes to entry 0 and not to the
  // last one.
  for (const Case& c : {Case{0, 0}, Case{8, 0}, Case{7, 6}, Case{3, 2}}) {
    head->SetColor(pink, c.id);
    EXPECT_EQ(entry(c.index)->color(), pink) << c.id;
    // Compared by pointer: the ball must use the list's own material, since a copy would miss
    // later changes to the entry.
    EXPECT_EQ(ball->sharedMaterial(), entry(c.index)) << c.id;
    EXPECT_EQ(head->GetSpriteRenderer()->color(), pink);
  }

  struct Mode {
    Skin::Head3DType type;
    bool ball, sprite;
  };
  // Ball and sprite are never both visible, and Normal3D hides the two of them. NoUse comes last,
  // so the sprite has to return after two modes that switched it off.
  for (const Mode& m : {Mode{Skin::Head3DType::DefaultBall, true, false},
                        Mode{Skin::Head3DType::Normal3D, false, false}, Mode{Skin::Head3DType::NoUse, false, true}}) {
    head->SetBallMode(int(m.type));
    EXPECT_EQ(head->Ball->activeSelf(), m.ball) << int(m.type);
    EXPECT_EQ(head->GetSpriteRenderer()->enabled(), m.sprite) << int(m.type);
  }
}

TEST_F(LooksTest, NameModeChoosesTheMarkerOrTheLabels) {
  PlayerRootScript* own = Create(true, {0, 0.98f, -2}, 20, 1);
  PlayerRootScript* other = Create(false, {0, 0.98f, 2}, 21, 2);
  // The table treats the local character differently from the others, so its rows hold only if
  // `own` is the one registered as self.
  ASSERT_EQ(PlayerRootScript::self(), own);
  struct Case {
    int mode;
    bool ownMarker, ownLabel, otherMarker, otherLabel;
  };
  // Mode 0 marks the local character alone, mode 1 labels both, and mode 2 shows nothing. Mode 0
  // is repeated at the end to prove that the marker returns after being hidden.
  for (const Case& c : {Case{0, true, false, false, false}, Case{1, false, true, false, true},
                        Case{2, false, false, false, false}, Case{0, true, false, false, false}}) {
    // The preference is written before the refresh, which is the step that applies it to each
    // fighter.
    rt::PlayerPrefs::SetInt("NameMode", c.mode);
    for (PlayerRootScript* p : {own, other}) p->GetComponentInChildren<CharacterMiscSet>(true)->RefreshMiscSetting();
    auto* o = own->GetComponentInChildren<CharacterMiscSet>(true);
    auto* t = other->GetComponentInChildren<CharacterMiscSet>(true);
    EXPECT_EQ(o->HeadTriangle->activeSelf(), c.ownMarker) << c.mode;
    EXPECT_EQ(o->HeadName->activeSelf(), c.ownLabel) << c.mode;
    EXPECT_EQ(t->HeadTriangle->activeSelf(), c.otherMarker) << c.mode;
    EXPECT_EQ(t->HeadName->activeSelf(), c.otherLabel) << c.mode;
  }
  // Pairs are 1 with 2 and 3 with 4. Neighbouring numbers alone are not enough: 2 and 3 belong to
  // different pairs.
  EXPECT_TRUE(CharacterMiscSet::SameSeatPair(3, 4));
  EXPECT_TRUE(CharacterMiscSet::SameSeatPair(1, 2));
  EXPECT_FALSE(CharacterMiscSet::SameSeatPair(2, 3));
  EXPECT_FALSE(CharacterMiscSet::SameSeatPair(4, 5));
}

// The dressed fighter through a side-on orthographic camera: the head is drawn in the fighter's
// colour with its dark rim, the limb lines in the same colour, the background elsewhere.
TEST_F(LooksTest, ADressedFighterIsDrawnWithItsHeadAndColouredLines) {
  PlayerRootScript* p = Create(false, {0, 0.98f, 0});
  Frames(10);  // the colouring 0.05 s after start
  const rt::Color colour = HCommonDefine::RoleColors[0];
  // Checked first because the pixel tests below compare with this colour. If the colouring had not
  // run yet, the failure would show here and not as a puzzling pixel.
  ASSERT_EQ(p->info->myColor, colour);

  auto* target = rt::Object::New<rt::RenderTexture>(200, 200, 24);
  auto* cam = rt::GameObject::Create("Cam")->AddComponent<rt::Camera>();
  cam->SetOrthographic(true);
  // The orthographic size is half the visible height, so 200 pixels cover 2.5 units.
  cam->SetOrthographicSize(1.25f);  // 80 pixels per unit
  cam->SetClearFlags(rt::CameraClearFlags::SolidColor);
  cam->SetBackgroundColor(rt::Color::black);
  // From x = -10 and turned by 90 degrees the camera looks along +x, so world z runs across the
  // picture and world y runs up it.
  cam->transform()->SetPosition({-10, 1.1f, 0});
  cam->transform()->SetEulerAngles({0, 90, 0});
  cam->SetTargetTexture(target);
  cam->Render();

  auto at = [&](const rt::Vector3& world) {
    const rt::Vector3 s = cam->WorldToScreenPoint(world);
    return target->GetPixel(int(std::lround(s.x)), int(std::lround(s.y)));
  };
  // Allows a difference of 2 steps out of 255 per channel for rounding. Alpha is not compared.
  auto near = [](rt::Color32 a, rt::Color b) {
    const rt::Color32 c = rt::Color32(b);
    return std::abs(a.r - c.r) <= 2 && std::abs(a.g - c.g) <= 2 && std::abs(a.b - c.b) <= 2;
  };
  const rt::Vector3 head = Pos(p, Part::H);
  EXPECT_TRUE(near(at(head), colour)) << "the face in the fighter's colour";
  // The dark rim, tinted like the rest of the picture, sits 0.44 of the 0.4-unit picture out.
  EXPECT_TRUE(near(at(head + rt::Vector3(0, 0.176f, 0)), rt::Color(LookContent::kInk) * colour));
  // The head picture reaches 0.2 units from its centre. At 0.21 the sample lies 0.8 pixels beyond
  // it, where the background must show.
  EXPECT_TRUE(near(at(head + rt::Vector3(0, 0.21f, 0)), rt::Color::black)) << "the head's edge";
  const rt::Vector3 knee = Pos(p, Part::KL), leg = Pos(p, Part::LL);
  EXPECT_TRUE(near(at((knee + leg) * 0.5f), colour)) << "a limb line in the fighter's colour";
  EXPECT_TRUE(near(at(head + rt::Vector3(0, 0, 0.8f)), rt::Color::black)) << "nothing beside the fighter";
  // The single samples could hit by luck, so this also asks for a coloured area. It is a lower
  // bound and counts exact matches, without the tolerance used above.
  EXPECT_GT(target->CountPixels(rt::Color32(colour)), 300);
}

// Skins are first stored in StaticData under a uuid and then applied to the character with that
// uuid. The torso mount shows whether a call really dressed someone.
TEST_F(LooksTest, OtherPlayersAreDressedFromTheirRecords) {
  auto* game = scene->AddComponent<GameMgr>();
  PlayerRootScript* a = Create(false, {0, 0.98f, -2}, 20, 11);
  PlayerRootScript* b = Create(false, {0, 0.98f, 2}, 21, 12);
  // SetPlayerSkin receives a uuid and no character, so both fighters are entered in the game
  // manager's list before the first call.
  game->characterAllList = {a, b};
  for (const char* uuid : {"11", "12"}) {
    StaticData::CreateNewPlayerSKinInfo(uuid);
    for (int type : {int(T::Torso), int(T::Neck), int(T::Hip)}) StaticData::SetPlayerSkinInfoPart(uuid, type, "001");
  }
  auto torsos = [](PlayerRootScript* p) { return SkinOf(p)->amounts[size_t(T::Torso)]->childCount(); };

  // Dressed once for a temporary skin: a second call leaves the character as it is.
  StaticData::SetPlayerSkin("11", true);
  EXPECT_EQ(torsos(a), 1);
  // The resulting joint mask is written back to the record: torso, neck and hip cover the group of
  // bit 2, so 63 - 2 = 61.
  EXPECT_EQ(StaticData::otherPlayerSkinInfo["11"]->JointRenderVisibleVue, 61);
  EXPECT_EQ(torsos(b), 0) << "only the character of that uuid";
  // The clothes are taken off by hand so that a second dressing would be visible. Had they stayed
  // on, the count would be 1 either way.
  SkinOf(a)->UnLoadAllSkinPart();
  Frames(1);
  StaticData::SetPlayerSkin("11", true);
  EXPECT_EQ(torsos(a), 0);
  // Without isTemp every call dresses again.
  StaticData::SetPlayerSkin("12", false);
  SkinOf(b)->UnLoadAllSkinPart();
  Frames(1);
  StaticData::SetPlayerSkin("12", false);
  EXPECT_EQ(torsos(b), 1);
  // A call without isTemp sets the used mark too, although the mark did not keep the second call
  // from dressing.
  EXPECT_TRUE(StaticData::OtherUsed["12"]->m_IsUsed);
  // Forgetting the record lifts the block; without a record nothing happens.
  StaticData::RemoveOtherPlayerSkinInfo("11");
  StaticData::SetPlayerSkin("11", true);
  EXPECT_EQ(torsos(a), 0);

  // The single-skin record of the tutorial characters.
  StaticData::LoadSingleSkinInfo(7);
  StaticData::SetSingleSkinInfoPart(int(T::Leg), "001");
  StaticData::SetSingleSkinInfoPart(int(T::Knee), "001");
  StaticData::SetPlayerSingleSkin(a);
  EXPECT_EQ(SkinOf(a)->amounts[size_t(T::Leg_Right)]->childCount(), 1);
  // Leg and knee together cover the groups of bits 16 and 32, one for each side, which leaves 15.
  EXPECT_EQ(StaticData::singleSkinInfo->JointRenderVisibleVue, 63 - 16 - 32);
  // Has no check of its own: the call must simply return when there is no character.
  StaticData::SetPlayerSingleSkin(nullptr);
}

// The shipped pictures, materials and skin parts are what the look content makes.
TEST_F(LooksTest, ShippedLookContentMatchesItsDescription) {
  // Counts the files really compared, so that an empty or fully skipped list cannot pass.
  size_t checked = 0;
  for (const LookContent::File& f : LookContent::AllFiles()) {
    SCOPED_TRACE(f.path);
    const size_t cut = f.path.find(".ab/");
    ASSERT_NE(cut, std::string::npos);
    // Splits the path behind ".ab": for "a.ab/b.png" the cut is 1, the bundle name is the first 4
    // characters, "a.ab", and the inner path starts at 5 with "b.png".
    const std::string bundleName = f.path.substr(0, cut + 3), inner = f.path.substr(cut + 4);
    if (inner == "bundle.json") continue;
    // Several files can lie in one bundle, so a bundle that is already loaded is reused and not
    // opened a second time.
    rt::AssetBundle* bundle = rt::AssetBundle::FindLoaded(bundleName);
    if (!bundle) bundle = rt::AssetBundle::LoadFromFile(rt::Application::packagePath() + "/AssetBundles/" + bundleName);
    ASSERT_TRUE(bundle) << "regenerate with tools/look_content content/bundles";
    std::vector<uint8_t> shipped;
    ASSERT_TRUE(bundle->ReadAssetBytes("Assets/RawResources/" + inner, shipped))
        << "regenerate with tools/look_content content/bundles";
    // Building the string from a range keeps zero bytes, so binary content is compared at its full
    // length.
    EXPECT_EQ(std::string(shipped.begin(), shipped.end()), f.bytes)
        << "regenerate with tools/look_content content/bundles";
    ++checked;
  }
  // More files than there are skin parts must have been compared, so the pictures and materials
  // cannot have dropped out unnoticed.
  EXPECT_GT(checked, LookContent::SkinParts().size());
}

}  // namespace
}  // namespace chartest
