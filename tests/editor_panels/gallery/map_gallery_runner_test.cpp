// The two galleries on their shipped scenes: the map service's pick and the own list against a
// scripted service, the maps read from the local map store, the character on a start point, the
// like counts on the menus, the turn order, a death replaying the same map, and the dialogs of
// the failure replies.
#include <gtest/gtest.h>

#include <deque>
#include <map>
#include <string>
#include <vector>

#include "app/scene/scene_mgr.h"
#include "characters/body/player_root_script.h"
#include "editor_panels/gallery/gallery_menus.h"
#include "editor_panels/gallery/map_gallery_runner.h"
#include "editor_panels/gallery/map_service.h"
#include "foundation/config/static_data.h"
#include "foundation/containers/hash_table.h"
#include "game/core/character_placement.h"
#include "game/core/game_mgr.h"
#include "maps/level/map_level_templates.h"
#include "maps/level/scene_level_info.h"
#include "maps/serializable/serializable.h"
#include "runtime/engine/application.h"
#include "runtime/engine/scene.h"
#include "runtime/ui/canvas.h"
#include "tests/editor_panels/gallery/map_play_fixture.h"
#include "tests/support/script_event_log.h"
#include "ui/widgets/ui_common_dialog.h"

namespace {

using MapEditor::MapGalleryRunner;
using MapEditor::MapMyGalleryRunner;

// Checks how the own gallery's list text is read, then plays both galleries on their scenes with
// maps taken from the store. Loading a gallery scene starts a runner that asks the map service;
// the scripted sender answers inside the send with the next queued reply for that method, or not
// at all when none is left. Played and WaitDialogs then run frames until a map or a dialog
// appears. The runners keep the pick, the list, the like counts and just_reload in statics, which
// outlive a scene load, and the replay and next-map tests depend on that.
TEST(MyGalleryList, IdsEachFollowedByACommaUpToTheFirstThatIsNone) {
  // comma tells whether the text had a comma at all, which is apart from whether an id was found:
  // "0," gives no ids but true. The test of empty lists further down expects a different dialog
  // for the two.
  const struct {
    const char* text;
    std::vector<int64_t> ids;
    bool comma;
  } cases[] = {
      {"101,102,103,", {101, 102, 103}, true},
      {"101,102,103", {101, 102}, true},  // the last id lacks its comma
      {"0,", {}, true},
      {"", {}, false},
      {"101", {}, false},
      {"101,x,103,", {101}, true},
      {"101,-4,103,", {101}, true},
      {"101,,103,", {101}, true},
      {"101,102,101,103,", {101, 102, 103}, true},  // a repeated id keeps its first place
      {"99999999999999999999,", {}, true},
  };
  for (const auto& c : cases) {
    // Starts as the wrong answer, so a ParseList that never sets it fails.
    bool comma = !c.comma;
    EXPECT_EQ(MapMyGalleryRunner::ParseList(c.text, &comma), c.ids) << c.text;
    EXPECT_EQ(comma, c.comma) << c.text;
  }
}

class GalleryTest : public maptest::MapPlayTest {
 protected:
  GalleryTest() : MapPlayTest("gallery") {}
  LuaMgr* InstallScriptHost() override { return lua = scripttest::InstallScriptEventLog(); }
  void SetUp() override {
    MapPlayTest::SetUp();
    scene->AddComponent<UICommonDialog>();
    StandInScene("MapEditorEntry");
    StaticData::uuid = std::make_shared<std::string>("777");
    MapService::textSender = [this](const std::string& service, const std::string& method, const std::string& json,
                                    RpcCallback cb) {
      sent.push_back(service + "/" + method + "/" + json);
      // A method without replies gets an empty queue here; its request is noted and stays
      // unanswered.
      auto& q = replies[method];
      if (q.empty()) return;
      // Copied and removed before the callback, which may send the next request while still inside
      // this call.
      const std::string r = q.front();
      q.pop_front();
      auto resp = std::make_shared<RpcRespone>();
      // The test's own marker for a failed call, which has no protocol to read.
      resp->ok = r != "<not ok>";
      if (resp->ok) {
        resp->protocol = std::make_shared<rpc::Protocol>();
        resp->protocol->set_json(r);
      }
      cb(resp);
    };
    // Two maps in the store, told apart by their names.
    ASSERT_TRUE(Store(101, "flat_arena", "first"));
    ASSERT_TRUE(Store(102, "flat_arena", "second"));
  }
  void TearDown() override {
    MapService::textSender = nullptr;
    MapPlayTest::TearDown();
  }
  bool Store(int64_t id, const char* packaged, const std::string& name) {
    auto map = Serializable::Map::FromJson(MapLevelTemplates::PackagedMap(packaged));
    if (!map) return false;
    map->name = name;
    // The id is the file name, such as 101.json, under which the gallery finds a picked map.
    return Serializable::SaveToFile(std::to_string(id) + ".json", map->ToJson());
  }
  // Frames until the level's map is built and the character released (bounded); the map's name.
  // A new character, not the one of the scene before.
  std::string Played() {
    // A reference that empties when its object is destroyed, so a new character at the old one's
    // address is not taken for it.
    rt::Ref<PlayerRootScript> before(PlayerRootScript::self());
    for (int i = 0; i < 400; ++i) {
      Frames(1);
      GameMgr* game = GameMgr::ins();
      SceneLevelInfo* level = game ? game->topSceneLevelInfo() : nullptr;
      PlayerRootScript* self = PlayerRootScript::self();
      // A hip that is still kinematic means the character is there but not yet released.
      if (level && level->CurrentSerializeMap && self && self != before.get() && !self->hipRig->isKinematic())
        return level->CurrentSerializeMap->name;
    }
    return "<nothing played>";
  }
  // Frames until a dialog was asked for (bounded).
  std::vector<std::string> WaitDialogs() {
    for (int i = 0; i < 120 && Dialogs().empty(); ++i) Frames(1);
    return Dialogs();
  }
  std::vector<std::string> Dialogs() { return scripttest::FiredStarting(lua, "UI|ShowDialog"); }
  std::string MenuLike(rt::Text* text) { return text ? text->text() : "<no text>"; }

  LuaMgr* lua = nullptr;
  std::vector<std::string> sent;
  std::map<std::string, std::deque<std::string>> replies;
};

TEST_F(GalleryTest, TheGalleryPlaysThePickAndADeathReplaysItWithoutAskingAgain) {
  replies["map_info_gallery_one"] = {"ret:ok,uuid:102,like:1500,"};
  SceneMgr::LoadLevel(MapGalleryRunner::kScene);
  EXPECT_EQ(Played(), "second");
  // Whoever the player is.
  EXPECT_EQ(sent, std::vector<std::string>{"map/map_info_gallery_one/uuid:88,"});
  ASSERT_TRUE(MapGalleryRunner::ins() && UIPanelGalleryMenu::ins());
  ASSERT_TRUE(MapGalleryRunner::kv_cache);
  EXPECT_EQ(MapGalleryRunner::kv_cache->Get("uuid"), "102");
  // The character stands on a start point of the built level.
  rt::Vector3 hip;
  ASSERT_TRUE(CharacterPlacement::HipPosition(PlayerRootScript::self(), hip));
  // Starts far out, so a level without start points fails the check below; empty points are
  // skipped.
  float nearest = 1e9f;
  for (const auto& point : GameMgr::ins()->topSceneLevelInfo()->playerInitedPos)
    if (point) nearest = std::min(nearest, (hip - point->position()).magnitude());
  EXPECT_LT(nearest, 0.5f);

  rt::Ref<MapGalleryRunner> first(MapGalleryRunner::ins());
  // Called directly in place of a death. just_reload tells the next scene to use the kept pick,
  // and with no second reply queued a new request would leave nothing to play.
  first->OnIsNetworkFalseKillPlayerDone();
  EXPECT_TRUE(MapGalleryRunner::just_reload);
  EXPECT_EQ(Played(), "second");
  EXPECT_FALSE(first) << "the scene was loaded again";
  EXPECT_EQ(sent.size(), 1u) << "the kept pick, no new request";
}

// A text of its own goes with msg:none; the other cases share the retry message. That includes
// ret:ok with an id that is no plain number or with no id, since the id has to name a map.
TEST_F(GalleryTest, TheGallerysFailureRepliesEachShowTheirDialog) {
  const struct {
    std::string reply, dialog;
  } cases[] = {
      {"<not ok>", "网络,请求失败!请稍后重试"},
      {"msg:none,", "当前暂无地图!"},
      {"ret:busy,uuid:101,", "网络,请求失败!请稍后重试"},
      {"ret:ok,uuid:../101,", "网络,请求失败!请稍后重试"},
      {"ret:ok,", "网络,请求失败!请稍后重试"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.reply);
    // Emptied per case, so the single dialog belongs to the reply under test.
    ASSERT_TRUE(lua->state()->DoString("fired = {} buttons = {}"));
    replies["map_info_gallery_one"] = {c.reply};
    SceneMgr::LoadLevel(MapGalleryRunner::kScene);
    const auto d = WaitDialogs();
    ASSERT_EQ(d.size(), 1u);
    EXPECT_NE(d[0].find("|提示|" + c.dialog + "|"), std::string::npos) << d[0];
    EXPECT_FALSE(MapGalleryRunner::kv_cache);
  }
  // The dialog's button leaves for the editor hub.
  ASSERT_TRUE(lua->state()->DoString("fired = {} buttons = {}"));
  replies["map_info_gallery_one"] = {"msg:none,"};
  SceneMgr::LoadLevel(MapGalleryRunner::kScene);
  ASSERT_EQ(WaitDialogs().size(), 1u);
  // buttons holds the dialog's recorded handlers; calling the first stands for the click.
  ASSERT_TRUE(lua->state()->DoString("buttons[1]()"));
  Frames(2);
  EXPECT_TRUE(Loaded("MapEditorEntry"));
}

TEST_F(GalleryTest, TheOwnGalleryPlaysTheListInTurnAndADeathReplaysTheSameMap) {
  replies["map_info_my_gallery_all"] = {"101,102,"};
  // One reply per expected request: 101 gives 7, 102 gives 0 and, as 0 counts as unknown, 102 is
  // asked again on its second turn and gives 3.
  replies["map_info_public"] = {"ret:ok,uuid:101,like:7,", "ret:ok,uuid:102,like:0,", "ret:ok,uuid:102,like:3,"};
  SceneMgr::LoadLevel(MapMyGalleryRunner::kScene);
  EXPECT_EQ(Played(), "first");
  ASSERT_TRUE(UIPanelMyGalleryMenu::ins());
  EXPECT_EQ(MapMyGalleryRunner::_cache, (std::vector<int64_t>{101, 102}));
  EXPECT_EQ(MapMyGalleryRunner::_cache_hash[101], 7);

  // Three next maps: second, first, second; the list is asked for once.
  std::vector<std::string> order;
  for (int i = 0; i < 3; ++i) {
    // With the flag off the runner takes the following id and wraps at the end: from 101 to 102,
    // back to 101, then 102.
    MapMyGalleryRunner::just_reload = false;
    SceneMgr::LoadLevel(MapMyGalleryRunner::kScene);
    order.push_back(Played());
  }
  EXPECT_EQ(order, (std::vector<std::string>{"second", "first", "second"}));
  // 101's count is known (7): no request; 102's was 0, so asked again.
  EXPECT_EQ(sent, (std::vector<std::string>{"map/map_info_my_gallery_all/uuid:777,", "map/map_info_public/uuid:101,",
                                            "map/map_info_public/uuid:102,", "map/map_info_public/uuid:102,"}));
  EXPECT_EQ(MapMyGalleryRunner::_cache_hash[102], 3);

  MapMyGalleryRunner::ins()->OnIsNetworkFalseKillPlayerDone();
  EXPECT_EQ(Played(), "second") << "a death replays the same map";
  EXPECT_EQ(MapMyGalleryRunner::currentId, 102);
  EXPECT_EQ(sent.size(), 4u) << "its like count is known now";
}

TEST_F(GalleryTest, AKillRestartsOnANormalMapButNotOnARaceMap) {
  ASSERT_TRUE(Store(103, "tutorial", "race"));
  const struct {
    const char* reply;
    const char* map;
    bool restarts;
  } cases[] = {
      {"ret:ok,uuid:101,like:0,", "first", true},
      {"ret:ok,uuid:103,like:0,", "race", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.map);
    // The first case leaves it true, and the second would then replay the kept map 101 instead of
    // asking for 103.
    MapGalleryRunner::just_reload = false;
    replies["map_info_gallery_one"] = {c.reply};
    SceneMgr::LoadLevel(MapGalleryRunner::kScene);
    ASSERT_EQ(Played(), c.map);
    rt::Ref<MapGalleryRunner> runner(MapGalleryRunner::ins());
    GameMgr::ins()->KillPlayer(PlayerRootScript::self(), false);
    // Long enough for a restart to have happened; the race case has to wait as long to show that
    // none comes.
    Frames(150);
    EXPECT_EQ(MapGalleryRunner::just_reload, c.restarts);
    EXPECT_EQ(!runner, c.restarts) << "the scene loaded again";
  }
}

TEST_F(GalleryTest, TheOwnGallerysEmptyAndBadListsShowTheirDialogs) {
  // buttonScene is the scene the dialog's first button loads; null marks the case whose button
  // asks again.
  const struct {
    std::string reply, dialog;
    const char* buttonScene;
  } cases[] = {
      {"0,", "未知错误001", "MapEditorEntry"},
      {"", "当前没有地图快去创建把!", "MapEditorEntry"},
      {"101", "当前没有地图快去创建把!", "MapEditorEntry"},
      {"<not ok>", "网络错误是否重试?", nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.reply);
    ASSERT_TRUE(lua->state()->DoString("fired = {} buttons = {}"));
    // Requests are counted per case. The list is asked for again on the next load because an empty
    // one leaves nothing in _cache.
    sent.clear();
    replies["map_info_my_gallery_all"] = {c.reply};
    SceneMgr::LoadLevel(MapMyGalleryRunner::kScene);
    const auto d = WaitDialogs();
    ASSERT_EQ(d.size(), 1u);
    EXPECT_NE(d[0].find(c.dialog), std::string::npos) << d[0];
    EXPECT_TRUE(MapMyGalleryRunner::_cache.empty());
    EXPECT_EQ(sent.size(), 1u);
    if (!c.buttonScene) {
      // "确定" asks again.
      replies["map_info_my_gallery_all"] = {"101,"};
      replies["map_info_public"] = {"ret:ok,uuid:101,like:1,"};
      ASSERT_TRUE(lua->state()->DoString("buttons[1]()"));
      EXPECT_EQ(Played(), "first");
      // The failed list request, the repeated one, and one for 101's like count.
      EXPECT_EQ(sent.size(), 3u);
      continue;
    }
    ASSERT_TRUE(lua->state()->DoString("buttons[1]()"));
    Frames(2);
    EXPECT_TRUE(Loaded(c.buttonScene));
  }
}

}  // namespace
