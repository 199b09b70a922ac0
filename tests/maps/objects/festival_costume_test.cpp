/*
 * Dresses fighters in a festival costume of many small parts and takes it off again, checking
 * parents, placement, joint visibility and reported errors. The set-up writes tiny templates to a
 * temporary folder, packs them as a downloaded bundle and points the loader at it. Tests then call
 * the skin functions directly or through the boss, and find the parts by the render-queue
 * component that the templates carry. Most checks wait one frame after a change, so that removed
 * pieces are gone before they are counted.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "characters/body/player_root_script.h"
#include "app/resources/old_res_loader.h"
#include "characters/combat/player_info.h"
#include "characters/skins/character_looks.h"
#include "combat/effects/render_queue_setting.h"
#include "game/core/game_mgr.h"
#include "maps/objects/map_object_boss3.h"
#include "runtime/assets/bundle_packer.h"
#include "runtime/engine/application.h"
#include "runtime/engine/log.h"
#include "runtime/engine/transform.h"
#include "runtime/render/renderer.h"
#include "tests/characters/fight_fixture.h"
#include "tests/support/temp_dir.h"

namespace {

namespace fs = std::filesystem;
using chartest::Part;

// Every part of the costume but this one has a template, so the missing-template path runs too.
constexpr const char* kMissingPart = "foot4";

// Characters built in code name their bodies shortly; the layout names them in full.
const std::map<std::string, int> kBodyOf = {
    {"Head", Part::H},         {"Neck", Part::N},        {"Torso", Part::T},      {"Hip", Part::Hip},
    {"Arm_Left", Part::AL},    {"Elbow_Left", Part::EL}, {"Hand_Left", Part::HL}, {"Arm_Right", Part::AR},
    {"Elbow_Right", Part::ER}, {"Hand_Right", Part::HR}, {"Leg_Left", Part::LL},  {"Knee_Left", Part::KL},
    {"Leg_Right", Part::LR},   {"Knee_Right", Part::KR}};

// The order in SetUp matters: templates are written before the bundle is packed, and the data path
// is changed before the loader is added. Errors logged during a test are collected in order for
// exact comparison.
class FestivalCostume : public chartest::FightTest {
 protected:
  void SetUp() override {
    FightTest::SetUp();
    const fs::path folder = dir / "content" / "bundles" / "oldres.ab" / "oldres" / "Prefabs" / "Character";
    // The file names come from the same layout the tests compare against, so each part except
    // kMissingPart has a template under the name the costume asks for.
    for (const PartSkinInfo& info : SkinInfoData::TotalSkinInfo::GetPartSkinInfos(21))
      if (info.name != kMissingPart) Template(folder / "SpringFestival002" / (info.name + ".prefab"), info.name);
    Template(folder / "head_fiara011.prefab", "head_fiara011");
    Template(folder / "head_fiara004.prefab", "head_fiara004");
    // Downloaded bundles are read from the patch folder before the package.
    std::string error;
    ASSERT_TRUE(rt::BundlePacker::PackPackage(dir / "content", dir / "data" / "Patch3", &error)) << error;
    // The path is shared by the whole process, so the old one is kept and put back in TearDown.
    oldData = rt::Application::persistentDataPath();
    rt::Application::SetPersistentDataPath((dir / "data").string());
    scene->AddComponent<OldResLoader>();
    // The callback holds this fixture, so TearDown removes it first, before anything it writes to
    // goes away. Warnings and plain messages are ignored.
    logToken = rt::LogEvents::AddThreaded([this](const std::string& m, const std::string&, rt::LogType t) {
      if (t == rt::LogType::Error) errors.push_back(m);
    });
  }
  void TearDown() override {
    rt::LogEvents::Remove(logToken);
    rt::Application::SetPersistentDataPath(oldData);
    FightTest::TearDown();
  }
  // A template of one piece carrying the render-queue setting that marks skin parts.
  static void Template(const fs::path& file, const std::string& name) {
    // The file holds one object with a RenderQueueSetting and no other data, enough for Parts to
    // find it after loading.
    fs::create_directories(file.parent_path());
    std::ofstream(file) << R"({"objects": [{"name": ")" << name
                        << R"(", "id": 1, "components": [{"type": "RenderQueueSetting", "id": 2, "data": {}}]}]})";
  }
  static std::vector<RenderQueueSetting*> Parts(PlayerRootScript* p) {
    return p->GetComponentsInChildren<RenderQueueSetting>(true);
  }
  // Instantiated copies carry the template's name with (Clone) added, so that ending is part of
  // the match.
  static RenderQueueSetting* PartNamed(PlayerRootScript* p, const std::string& name) {
    for (RenderQueueSetting* s : Parts(p))
      if (s->gameObject()->name() == name + "(Clone)") return s;
    return nullptr;
  }
  // Gives one flag per joint renderer in list order and skips empty entries, so two results for
  // one character can be compared directly.
  static std::vector<bool> Joints(PlayerRootScript* p) {
    std::vector<bool> out;
    for (const auto& r : p->jointRenderers)
      if (r) out.push_back(r->enabled());
    return out;
  }
  testsupport::TempDir dir{"festival"};

  std::string oldData;
  int logToken = 0;
  std::vector<std::string> errors;
};

TEST(RoomSkinIds, ThreeDigitsWithNothingBelowOne) {
  // Three digits are a minimum and not a limit: 7 becomes 007, but 1234 keeps all four. Zero and
  // the negative ids all give 000.
  const std::pair<int, const char*> cases[] = {{0, "000"},  {-1, "000"},  {-50, "000"}, {1, "001"},
                                               {7, "007"},  {9, "009"},   {10, "010"},  {42, "042"},
                                               {99, "099"}, {100, "100"}, {123, "123"}, {1234, "1234"}};
  for (const auto& [id, text] : cases) EXPECT_EQ(MultiPlayerMgr::iSkinidToString(id), text) << id;
}

TEST_F(FestivalCostume, TheSeatsCostumeHangsUnderItsBodiesWithTheLayoutAndHidesTheJoints) {
  PlayerRootScript* p = Fighter(2, 0);
  // Without joint renderers the last check would compare two empty lists and prove nothing.
  ASSERT_FALSE(Joints(p).empty());
  // A head skin worn before goes when the costume comes.
  MultiPlayerMgr::AddPlayerSkin(p->gameObject(), 11);
  ASSERT_NE(PartNamed(p, "head_fiara011"), nullptr);
  MultiPlayerMgr::AddPlayerSkinTotal(p);
  Frames(1);
  EXPECT_EQ(PartNamed(p, "head_fiara011"), nullptr);
  // The loader reports the missing template, then the costume names the part.
  EXPECT_EQ(errors, (std::vector<std::string>{
                        std::string("PrefabsMgr.Load can not findPrefabs/Character/SpringFestival002/") + kMissingPart,
                        std::string("can load total skin skin id is ") + kMissingPart}));
  const std::vector<PartSkinInfo>& layout = SkinInfoData::TotalSkinInfo::GetPartSkinInfos(21);
  // One short of the layout, for the missing part. The worn head skin must not add to the number
  // either.
  EXPECT_EQ(Parts(p).size(), layout.size() - 1);
  for (const PartSkinInfo& info : layout) {
    SCOPED_TRACE(info.name);
    RenderQueueSetting* part = PartNamed(p, info.name);
    if (info.name == kMissingPart) {
      EXPECT_EQ(part, nullptr);
      continue;
    }
    ASSERT_NE(part, nullptr);
    rt::Transform* t = part->transform();
    // A parent name that is not in the table fails here, with the part's name in the trace, before
    // at() would throw.
    ASSERT_TRUE(kBodyOf.count(info.parent));
    EXPECT_EQ(t->parent(), p->GetRigidbody(kBodyOf.at(info.parent))->transform());
    EXPECT_LT(rt::Vector3::Distance(t->localPosition(), info.pos), 1e-4f);
    EXPECT_LT(rt::Vector3::Distance(t->localScale(), info.scale), 1e-4f);
    // Compared by angle and not by components, because a quaternion and its negative are the same
    // rotation.
    EXPECT_LT(rt::Quaternion::Angle(t->localRotation(), rt::Quaternion::Euler(info.rotation)), 0.01f);
  }
  EXPECT_EQ(Joints(p), std::vector<bool>(Joints(p).size(), false));
}

TEST_F(FestivalCostume, OnlySeatsOneToFourAndSyncedCharactersAreDressed) {
  struct Case {
    int seat;
    bool synced;
    const char* error;
  };
  const Case cases[] = {{5, true, "playerid is error  5"},
                        {0, true, "playerid is error  0"},
                        {3, false, "AddPlayerSkinTotal  not a player"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.error);
    errors.clear();
    PlayerRootScript* p = Fighter(c.seat, 2.0f * c.seat);
    // Seat 3 is valid, so the missing syncPlayer is the one reason left to refuse this character.
    if (!c.synced) p->syncPlayer = nullptr;
    // Read before the call, because a refused character must keep its joints exactly as they were.
    const std::vector<bool> joints = Joints(p);
    MultiPlayerMgr::AddPlayerSkinTotal(p);
    Frames(1);
    EXPECT_EQ(errors, std::vector<std::string>{c.error});
    EXPECT_TRUE(Parts(p).empty());
    EXPECT_EQ(Joints(p), joints);
  }
  errors.clear();
  // Null is ignored by both calls without a message, unlike a wrong seat.
  MultiPlayerMgr::AddPlayerSkinTotal(nullptr);
  MultiPlayerMgr::ClearPlayerTotalSkin(nullptr);
  EXPECT_TRUE(errors.empty());
}

TEST_F(FestivalCostume, TakingItOffShowsTheJointsAndPutsTheHeadSkinBack) {
  struct Case {
    int skinid;
    const char* head;  // the head template, or empty for none
    bool onLineHead;
  };
  // Three outcomes of undressing: a head skin on the head body, one on the line-drawn head, and
  // skin id 0, which leaves no piece at all.
  const Case cases[] = {{11, "head_fiara011", false}, {4, "head_fiara004", true}, {0, "", false}};
  float z = -4;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.skinid);
    // Every character dressed here sits on seat 2, the seat whose costume the test packs.
    PlayerRootScript* p = Fighter(2, z += 2);
    // Taking the costume off gets no skin id as an argument, so the head to restore has to come
    // from the character's info.
    p->info->skinid = c.skinid;
    MultiPlayerMgr::AddPlayerSkinTotal(p);
    Frames(1);
    ASSERT_FALSE(Parts(p).empty());
    MultiPlayerMgr::ClearPlayerTotalSkin(p);
    Frames(1);
    EXPECT_EQ(Joints(p), std::vector<bool>(Joints(p).size(), true));
    const std::vector<RenderQueueSetting*> left = Parts(p);
    if (!*c.head) {
      EXPECT_TRUE(left.empty());
      continue;
    }
    ASSERT_EQ(left.size(), 1u);
    RenderQueueSetting* head = PartNamed(p, c.head);
    ASSERT_NE(head, nullptr);
    // Loads the shared pos and scale for this row's skin. The comparisons below read them, so this
    // must come first.
    SkinInfoData::CurrentSkinInfo::setCurrentInfo(c.skinid);
    rt::Transform* expected =
        c.onLineHead ? p->transform()->Find("LineRenderers")->Find("Head") : p->GetRigidbody(Part::H)->transform();
    EXPECT_EQ(head->transform()->parent(), expected);
    // The line-drawn head keeps its own drawing order.
    EXPECT_EQ(head->enabled(), !c.onLineHead);
    EXPECT_LT(rt::Vector3::Distance(head->transform()->localPosition(), SkinInfoData::CurrentSkinInfo::pos), 1e-4f);
    EXPECT_LT(rt::Vector3::Distance(head->transform()->localScale(), SkinInfoData::CurrentSkinInfo::scale), 1e-4f);
  }
  // A head skin without a template is reported and nothing is added.
  errors.clear();
  PlayerRootScript* p = Fighter(4, 9);
  // Skin 15 was given no template in SetUp, so exactly one error is expected and the character
  // stays bare.
  MultiPlayerMgr::AddPlayerSkin(p->gameObject(), 15);
  EXPECT_EQ(errors, std::vector<std::string>{"can load skin skin id is 15"});
  EXPECT_TRUE(Parts(p).empty());
}

TEST_F(FestivalCostume, TheBossDressesOnlyFestivalPlayersAndUndressesThemWhenItGoes) {
  auto* mgr = scene->AddComponent<GameMgr>();
  auto session = Network(true);
  // Seat 2 is used because its costume is the one that was packed. The other player differs in
  // specialSkinid, which decides who is dressed.
  PlayerRootScript* festive = Fighter(2, -2);
  PlayerRootScript* plain = Fighter(3, 2);
  festive->info->specialSkinid = 1;
  festive->info->skinid = 11;
  plain->info->specialSkinid = 0;
  // Both characters are listed for the boss, so the plain one is left undressed by choice and not
  // because it was not known.
  mgr->characterAllList = {festive, plain};
  auto* boss = rt::GameObject::Create("boss3")->AddComponent<MapObjectBoss3>();
  boss->AddTeam();
  Frames(1);
  EXPECT_EQ(Parts(festive).size(), SkinInfoData::TotalSkinInfo::GetPartSkinInfos(21).size() - 1);
  EXPECT_EQ(Joints(festive), std::vector<bool>(Joints(festive).size(), false));
  EXPECT_TRUE(Parts(plain).empty());
  EXPECT_EQ(Joints(plain), std::vector<bool>(Joints(plain).size(), true));
  boss->RemoveTeam();
  Frames(1);
  // The one piece left is the head skin for id 11, which came back when the costume went.
  ASSERT_EQ(Parts(festive).size(), 1u);
  EXPECT_NE(PartNamed(festive, "head_fiara011"), nullptr);
  EXPECT_EQ(Joints(festive), std::vector<bool>(Joints(festive).size(), true));
  EXPECT_TRUE(Parts(plain).empty());
}

}  // namespace
