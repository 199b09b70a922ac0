// Session state: skin slots, 3D skin lists, other players' records, bots and the uuid.
#include <gtest/gtest.h>

#include "app/scene/scene_first_scene_ins.h"
#include "foundation/config/static_data.h"
#include "net/battle/battle_server.h"
#include "runtime/engine/log.h"
#include "runtime/engine/statics.h"
#include "tests/runtime/engine/engine_fixture.h"

namespace {

// StaticData keeps its state in statics, so it is reset on both sides of each test: before,
// against leftovers from other suites, and after, to leave none behind.
class StaticDataTest : public ::testing::Test {
 protected:
  void SetUp() override { rt::Statics::ResetAll(); }
  void TearDown() override { rt::Statics::ResetAll(); }
};

// Records log lines for as long as it lives. `all` is declared before `token` so that the vector
// exists when the callback is registered. The callback holds `this`, so an instance must not be
// copied or moved.
struct Lines {
  std::vector<std::pair<rt::LogType, std::string>> all;
  int token = rt::LogEvents::AddThreaded(
      [this](const std::string& m, const std::string&, rt::LogType t) { all.emplace_back(t, m); });
  ~Lines() { rt::LogEvents::Remove(token); }
};

// Skins load only outside battle scenes, that is while no battle server facade exists.
class StaticDataSceneTest : public enginetest::EngineTest {};
// Needs the engine fixture because the facade is a component. Destroy is deferred, so a frame has
// to pass before loading is allowed again.
TEST_F(StaticDataSceneTest, SkinsLoadOnlyWithoutABattleFacade) {
  EXPECT_TRUE(StaticData::CanLoadSkin());
  auto* facade = rt::GameObject::Create("BattleServer")->AddComponent<BattleServer>();
  EXPECT_FALSE(StaticData::CanLoadSkin());
  rt::Object::Destroy(facade->gameObject());
  Frames(1);
  EXPECT_TRUE(StaticData::CanLoadSkin());
}

TEST_F(StaticDataTest, SkinSlotBoundsAndDuplicates) {
  // Slots run from 1 to 20. The cases sit on both sides of each bound, and the own and temporary
  // setters must agree.
  const std::vector<std::pair<int, bool>> cases = {{-1, false}, {0, false}, {1, true}, {20, true}, {21, false}};
  for (auto [type, ok] : cases) {
    EXPECT_EQ(StaticData::SetSelfSkinId(type, "a"), ok) << type;
    EXPECT_EQ(StaticData::SetTempSkin(type, "t"), ok) << type;
  }
  // An index out of range and a slot that was never filled both read as null, so callers have to
  // check before dereferencing.
  EXPECT_FALSE(StaticData::GetSelfSkinId(0));
  EXPECT_FALSE(StaticData::GetSelfSkinId(21));
  EXPECT_FALSE(StaticData::GetSelfSkinId(5));  // never set
  // The loop above already put one "a" into slot 20, so this second one makes the list hold two.
  StaticData::SetSelfSkinId(20, "a");
  ASSERT_TRUE(StaticData::GetSelfSkinId(20));
  EXPECT_EQ(*StaticData::GetSelfSkinId(20), (std::vector<std::string>{"a", "a"}));  // duplicates kept

  StaticData::Set3dSkinId(7);
  StaticData::Set3dSkinId(7);
  StaticData::Set3dSkinId(8);
  bool isTemp = false;
  EXPECT_EQ(StaticData::Get3dSkinIds(isTemp), (std::vector<int32_t>{7, 8}));  // deduplicated
  EXPECT_FALSE(isTemp);
  // Comparing addresses shows which table is returned. The loop above also filled temporary slots,
  // yet the player's own table is still the one in use.
  EXPECT_EQ(&StaticData::GetSelfSkins(), &StaticData::type_to_id);

  // A single temporary 3D skin switches both lookups: the id list is now the temporary one, and
  // GetSelfSkins returns the temporary table.
  StaticData::Set3dTempSkin(5);
  EXPECT_EQ(StaticData::Get3dSkinIds(isTemp), (std::vector<int32_t>{5}));
  EXPECT_TRUE(isTemp);
  EXPECT_EQ(&StaticData::GetSelfSkins(), &StaticData::type_to_id_temp);
  StaticData::ClearTempSkin();
  // Set back by hand so that the true left by the previous call cannot decide the check below.
  isTemp = false;
  EXPECT_EQ(StaticData::Get3dSkinIds(isTemp), (std::vector<int32_t>{7, 8}));
  EXPECT_FALSE(isTemp);
  EXPECT_EQ(&StaticData::GetSelfSkins(), &StaticData::type_to_id);

  // Switching accounts empties the slots but keeps the 3D ids 7 and 8. Those go only with the
  // explicit clear that follows.
  StaticData::OnSwitchLoginOK("1", "2");
  EXPECT_FALSE(StaticData::GetSelfSkinId(20));
  EXPECT_EQ(StaticData::s_SkinIds.size(), 2u);  // 3D lists survive an account switch
  StaticData::ClearSelfSkinid();
  EXPECT_TRUE(StaticData::s_SkinIds.empty());
}

TEST_F(StaticDataTest, OtherPlayersRecords) {
  StaticData::SetPlayerSkinInfoPart("u1", 3, "x");  // no record: nothing
  EXPECT_TRUE(StaticData::GetPlayerSkins("u1").empty());
  // The record has to exist before parts are set, because a write for an unknown player is dropped
  // without creating one.
  StaticData::CreateNewPlayerSKinInfo("u1");
  for (int type : {-1, 21, 99}) StaticData::SetPlayerSkinInfoPart("u1", type, "bad");  // refused both ways
  StaticData::SetPlayerSkinInfoPart("u1", 3, "a");
  StaticData::SetPlayerSkinInfoPart("u1", 3, "b");
  StaticData::SetPlayerSkinInfoPart("u1", 4, "b");
  StaticData::SetPlayerSkinInfoPart("u1", 4, "");
  StaticData::SetPlayerSkinInfoPart("u1", 4, "c");
  // "a" is still there after "b" went to the same slot, so a slot collects ids instead of
  // replacing them. The "b" given for slots 3 and 4 comes out once, and the empty id does not
  // appear.
  EXPECT_EQ(StaticData::GetPlayerSkins("u1"), (std::vector<std::string>{"a", "b", "c"}));

  StaticData::SetPlayerInfoVisible("u1", true);
  StaticData::SetPlayerJointVisibleVue("u1", 5);
  EXPECT_TRUE(StaticData::otherPlayerSkinInfo["u1"]->LineRendererVisible);
  EXPECT_EQ(StaticData::otherPlayerSkinInfo["u1"]->JointRenderVisibleVue, 5);

  // Adding over an existing record replaces it, with a line.
  auto replacement = std::make_shared<PlayerSkinInfo>();
  // Starts listening just before the replacement, so the single expected line can only come from
  // that call.
  Lines lines;
  StaticData::AddOtherPlayerSkinInfo("u1", replacement);
  EXPECT_EQ(StaticData::otherPlayerSkinInfo["u1"], replacement);
  EXPECT_EQ(lines.all.size(), 1u);
  // The new record starts empty, so nothing is merged over from the old one.
  EXPECT_TRUE(StaticData::GetPlayerSkins("u1").empty());

  // Removing a player must clear both maps; a leftover entry here would outlive the record it
  // belongs to.
  StaticData::OtherUsed["u1"] = std::make_shared<PlayerSkinStatus>();
  StaticData::RemoveOtherPlayerSkinInfo("u1");
  EXPECT_FALSE(StaticData::otherPlayerSkinInfo.count("u1"));
  EXPECT_FALSE(StaticData::OtherUsed.count("u1"));
}

TEST_F(StaticDataTest, SingleSkinRecordFillsOnlyOnceCreated) {
  StaticData::SetSingleSkinInfoPart(2, "a");
  EXPECT_FALSE(StaticData::singleSkinInfo);
  // Creates the record. Until then parts are dropped, as the first call shows, and afterwards only
  // slots in range are accepted.
  StaticData::LoadSingleSkinInfo(11);
  ASSERT_TRUE(StaticData::singleSkinInfo);
  StaticData::SetSingleSkinInfoPart(2, "a");
  StaticData::SetSingleSkinInfoPart(21, "bad");
  StaticData::SetSingleSkinInfoPart(-3, "bad");
  StaticData::SetSingleJointRenderVisible(3);
  ASSERT_TRUE(StaticData::singleSkinInfo->typetoid[2]);
  EXPECT_EQ(*StaticData::singleSkinInfo->typetoid[2], (std::vector<std::string>{"a"}));
  EXPECT_EQ(StaticData::singleSkinInfo->JointRenderVisibleVue, 3);
}

TEST_F(StaticDataTest, UuidParsesOrIsRefused) {
  EXPECT_FALSE(StaticData::uuid);
  // The id is kept twice, as text and as a 64-bit number, and this value is too large for 32 bits.
  StaticData::SetUUID("123456789012");
  ASSERT_TRUE(StaticData::uuid);
  EXPECT_EQ(*StaticData::uuid, "123456789012");
  EXPECT_EQ(StaticData::luuid, 123456789012);
  // Refused are empty text, trailing letters, no digits, a number beyond 64 bits and a leading
  // space. Each logs exactly one line and leaves the earlier number in place.
  for (const char* bad : {"", "12x", "abc", "99999999999999999999", " 5"}) {
    // Declared inside the loop so that each bad value starts with an empty list.
    Lines lines;
    StaticData::SetUUID(bad);
    ASSERT_EQ(lines.all.size(), 1u) << bad;
    EXPECT_EQ(lines.all[0].second, std::string("SetUUID error ") + bad);
    EXPECT_EQ(StaticData::luuid, 123456789012);
  }
}

TEST_F(StaticDataTest, BotSeatsAndNames) {
  // The first argument is the seat and the last is the config index. No robot name list is set
  // yet, so the given names are kept.
  StaticData::SetAIData(2, 173687, 1, "name", "char", 0, 3, 100, "", 4, false, "[]", 7);
  EXPECT_EQ(StaticData::GetAIConfigIndex(2), 7);
  EXPECT_EQ(StaticData::GetAIData(2)->base_info_name, "name");
  StaticData::SetAIData(5, 173686, 1, "n", "c", 0, 3, 100, "", 4, false, "[]", 9);
  // The stored 9 is not returned: index 1 is the fallback for a seat outside the range as well as
  // for one without a record.
  EXPECT_EQ(StaticData::GetAIConfigIndex(5), 1);  // seats outside 1..4
  EXPECT_EQ(StaticData::GetAIConfigIndex(3), 1);  // no record
  EXPECT_FALSE(StaticData::GetAIData(3));

  // The uuid picks the name: 173686 stands for index 0, so 173687 gives index 1, "Bob", which
  // replaces both names passed in. With two names, 173685 and 173688 fall just outside the list.
  SceneFirstSceneIns::robotNames = std::make_shared<std::vector<std::string>>(std::vector<std::string>{"Ann", "Bob"});
  StaticData::SetAIData(1, 173687, 1, "n", "c", 0, 3, 100, "", 4, false, "[]", 2);
  EXPECT_EQ(StaticData::GetAIData(1)->base_info_name, "Bob");
  EXPECT_EQ(StaticData::GetAIData(1)->characterName, "Bob");
  // Outside the list (the subtraction is bounds-checked): names kept.
  for (int64_t uuid : {int64_t(173685), int64_t(173688), int64_t(0)}) {
    // Writes to the same seat each time, so this also shows that a new record replaces the one
    // named "Bob".
    StaticData::SetAIData(1, uuid, 1, "own", "own", 0, 3, 100, "", 4, false, "[]", 2);
    EXPECT_EQ(StaticData::GetAIData(1)->base_info_name, "own") << uuid;
  }
  StaticData::hasAiPlayer = true;
  StaticData::ai_entry_mode = 3;
  // One call has to drop the flag, the entry mode and the seat records together, or a later battle
  // would see bots from the previous one.
  StaticData::ClearAIData();
  EXPECT_FALSE(StaticData::hasAiPlayer);
  EXPECT_EQ(StaticData::ai_entry_mode, 0);
  EXPECT_TRUE(StaticData::AIPlayerDict.empty());
}

TEST_F(StaticDataTest, DefaultsComeBackOnReset) {
  // These three are changed first, so their checks show that the reset really restores them. The
  // other checks pin down default values.
  StaticData::battle_season_t1_score = 5;
  StaticData::JointRenderVisibleVue = 0;
  StaticData::SetHeadWord("1", "hi");
  EXPECT_TRUE(StaticData::HasSetWord());
  rt::Statics::ResetAll();
  EXPECT_EQ(StaticData::battle_season_t1_score, 100);
  EXPECT_EQ(StaticData::JointRenderVisibleVue, 63);
  EXPECT_TRUE(StaticData::LineRendererVisible);
  EXPECT_FALSE(StaticData::HasSetWord());
  EXPECT_EQ(StaticData::GetClientVersionHotUpdateStatus(), CheckResult::Unknown);
  EXPECT_FLOAT_EQ(StaticData::sphere_move_speed, 1.0f);
}

}  // namespace
