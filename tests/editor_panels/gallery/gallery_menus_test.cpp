// The gallery menus' next buttons on the injected clock, the lobby's custom-map panel (counts,
// one like or hate per showing, refusals and failures), and the test play's menu.
#include <gtest/gtest.h>

#include <deque>
#include <string>
#include <vector>

#include "editor_panels/gallery/gallery_menus.h"
#include "editor_panels/gallery/map_gallery_runner.h"
#include "editor_panels/gallery/map_service.h"
#include "foundation/config/static_data.h"
#include "foundation/containers/hash_table.h"
#include "foundation/core/events.h"
#include "runtime/engine/game_object.h"
#include "runtime/engine/scene.h"
#include "runtime/engine/transform.h"
#include "runtime/ui/canvas.h"
#include "tests/runtime/engine/engine_fixture.h"
#include "tests/support/script_event_log.h"
#include "ui/widgets/ui_common_dialog.h"

namespace {

using MapEditor::MapGalleryRunner;
using MapEditor::MapMyGalleryRunner;

class GalleryMenusTest : public enginetest::EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    lua = scripttest::InstallScriptEventLog();
    // Clicks in these tests load other scenes; the event log and the dialogs have to outlive them,
    // or later checks would find nothing.
    rt::Object::KeepAcrossScenes(lua->gameObject());
    auto* dialogs = rt::GameObject::Create("Dialogs")->AddComponent<UICommonDialog>();
    rt::Object::KeepAcrossScenes(dialogs->gameObject());
    for (const char* name : {"MapGallery", "MapMyGallery", "GameLogin", "MapEditor"})
      rt::SceneManager::RegisterScene(name, [name](rt::Scene) { rt::GameObject::Create(std::string(name) + " scene"); });
    StaticData::uuid = std::make_shared<std::string>("777");
    MapService::textSender = [this](const std::string& service, const std::string& method, const std::string& json,
                                    RpcCallback cb) {
      sent.push_back(service + "/" + method + "/" + json);
      pending.push_back(cb);
    };
    Frames(1);
  }
  void TearDown() override {
    // The sender captures this fixture, so it must not stay in the static after the test.
    MapService::textSender = nullptr;
    EngineTest::TearDown();
  }
  // Answers the oldest request waiting.
  void Reply(const std::string& json, bool ok = true) {
    ASSERT_FALSE(pending.empty());
    // Taken off the queue before the call, so a callback that sends a new request finds the queue
    // already in order.
    auto cb = pending.front();
    pending.pop_front();
    auto resp = std::make_shared<RpcRespone>();
    resp->ok = ok;
    if (ok) {
      resp->protocol = std::make_shared<rpc::Protocol>();
      resp->protocol->set_json(json);
    }
    cb(resp);
  }
  rt::Text* AddText(rt::GameObject* parent, const char* name) {
    rt::GameObject* go = rt::GameObject::Create(name);
    go->transform()->SetParent(parent->transform());
    return go->AddComponent<rt::Text>();
  }
  bool Loaded(const std::string& name) { return rt::GameObject::Find(name + " scene") != nullptr; }
  std::vector<std::string> Pops() { return scripttest::FiredStarting(lua, "ui|pop_msg"); }
  std::vector<std::string> Dialogs() { return scripttest::FiredStarting(lua, "UI|ShowDialog"); }
  void ClearEvents() { ASSERT_TRUE(lua->state()->DoString("fired = {} buttons = {}")); }

  LuaMgr* lua = nullptr;
  std::vector<std::string> sent;
  std::deque<RpcCallback> pending;
};

TEST_F(GalleryMenusTest, TheGalleryMenusNextButtonsCountFromTheMenusStart) {
  // The gallery menu: a pop-up within 3 s of its creation, then a new pick.
  rt::GameObject* g = rt::GameObject::Create("GalleryMenu");
  rt::GameObject* inner = rt::GameObject::Create("PanelInner");
  rt::Ref<rt::GameObject> innerRef(inner);
  // Inactive while the component is added, so its fields are set before it first wakes.
  g->SetActive(false);
  auto* menu = g->AddComponent<UIPanelGalleryMenu>();
  menu->txt_like = AddText(g, "txt_like");
  menu->txt_like->SetText("stale");
  menu->PanelInner = inner;
  g->SetActive(true);
  Frames(1);
  EXPECT_EQ(menu->txt_like->text(), "");
  EXPECT_FALSE(innerRef) << "the inner panel is discarded";
  menu->Sync(15320);
  EXPECT_EQ(menu->txt_like->text(), "15k");
  // Set by hand to show which click drops them: the refused one must leave both, the accepted one
  // clears both before the new scene is loaded.
  MapGalleryRunner::kv_cache = HashTable::Create();
  MapGalleryRunner::just_reload = true;
  // Just over 2 s after creation is too early. The next click, 1 s later, passes, so a refused
  // click does not start the 3 s again.
  clock.Advance(2);
  menu->OnClickNext();
  Frames(2);
  EXPECT_EQ(Pops(), std::vector<std::string>{"ui|pop_msg|请勿点击过快!"});
  EXPECT_FALSE(Loaded("MapGallery"));
  EXPECT_TRUE(MapGalleryRunner::kv_cache);
  clock.Advance(1);
  menu->OnClickNext();
  EXPECT_FALSE(MapGalleryRunner::kv_cache);
  EXPECT_FALSE(MapGalleryRunner::just_reload);
  Frames(2);
  EXPECT_TRUE(Loaded("MapGallery"));

  // The own gallery's menu: a dialog within 2 s of its first frame, then the next map.
  ClearEvents();
  rt::GameObject* m = rt::GameObject::Create("MyGalleryMenu");
  auto* mine = m->AddComponent<UIPanelMyGalleryMenu>();
  Frames(1);
  MapMyGalleryRunner::just_reload = true;
  // Still refused 2 s after the first frame; one more second lets the click through. just_reload
  // survives the refusal and is cleared by the accepted click, which makes the gallery move on
  // instead of replaying.
  clock.Advance(2);
  mine->OnClickNext();
  Frames(2);
  ASSERT_EQ(Dialogs().size(), 1u);
  EXPECT_NE(Dialogs()[0].find("ShowDialogOKDefaultSort|提示|请勿点击过快!"), std::string::npos) << Dialogs()[0];
  EXPECT_FALSE(Loaded("MapMyGallery"));
  EXPECT_TRUE(MapMyGalleryRunner::just_reload);
  clock.Advance(1);
  mine->OnClickNext();
  EXPECT_FALSE(MapMyGalleryRunner::just_reload);
  Frames(2);
  EXPECT_TRUE(Loaded("MapMyGallery"));
}

// Builds the panel on Lobby with its four texts under the child Root. Hiding the panel switches
// Root off while Lobby stays active, so a +1 that is still showing can run out.
class LobbyPanelTest : public GalleryMenusTest {
 protected:
  void SetUp() override {
    GalleryMenusTest::SetUp();
    rt::GameObject* lobby = rt::GameObject::Create("Lobby");
    root = rt::GameObject::Create("Root");
    root->transform()->SetParent(lobby->transform());
    lobby->SetActive(false);
    panel = lobby->AddComponent<UIPanelLobbyCustoms>();
    panel->txt_like = AddText(root, "like");
    panel->txt_hate = AddText(root, "hate");
    panel->like_plus1 = AddText(root, "like+1");
    panel->hate_plus1 = AddText(root, "hate+1");
    lobby->SetActive(true);
    Frames(1);
  }
  // One string for the whole panel: visibility, like/hate counts, then the two +1 texts. For
  // example, shown 1/1k +1/ is one like, 1200 hates and a like just given.
  std::string Shown() {
    return (root->activeSelf() ? "shown " : "hidden ") + panel->txt_like->text() + "/" + panel->txt_hate->text() +
           " " + panel->like_plus1->text() + "/" + panel->hate_plus1->text();
  }
  rt::GameObject* root = nullptr;
  UIPanelLobbyCustoms* panel = nullptr;
};

TEST_F(LobbyPanelTest, CountsAndOneVotePerShowing) {
  EXPECT_EQ(Shown(), "hidden 0/0 /") << "the digit 0 right after creation";
  UIPanelLobbyCustoms::SyncCustom(55);
  EXPECT_EQ(sent, std::vector<std::string>{"map/map_info_public/uuid:55,"});
  // A late reply for another map changes nothing; counts of 0 show as empty texts.
  Reply("ret:ok,uuid:54,like:9,hate:9,");
  EXPECT_EQ(Shown(), "shown 0/0 /");
  UIPanelLobbyCustoms::SyncCustom(55);
  Reply("ret:ok,uuid:55,like:0,hate:1200,");
  EXPECT_EQ(Shown(), "shown /1k /");

  panel->OnClickLike();
  ASSERT_EQ(sent.back(), "map/request_map_info_like/who:777,uuid:55,");
  Reply("ret:ok,");
  EXPECT_EQ(Shown(), "shown 1/1k +1/");
  // Like then hate on one showing: refused without a request.
  const size_t before = sent.size();
  // Like and hate share one flag, so the second click ends in a message and no request.
  panel->OnClickHate();
  EXPECT_EQ(sent.size(), before);
  EXPECT_EQ(Pops(), std::vector<std::string>{"ui|pop_msg|每张地图每天只能点一次!"});
  Frames(61);
  EXPECT_EQ(Shown(), "shown 1/1k /") << "the +1 goes after 1 s";

  // A new showing allows a vote again; the hate goes to the "rpc" service.
  UIPanelLobbyCustoms::SyncCustom(55);
  Reply("ret:ok,uuid:55,like:1,hate:1200,");
  panel->OnClickHate();
  EXPECT_EQ(sent.back(), "rpc/request_map_info_hate/who:777,uuid:55,");
  Reply("ret:ok,");
  EXPECT_EQ(Shown(), "shown 1/1k /+1");
  // 1200 and 1201 both read 1k, so the added hate shows in the field and not in the text.
  EXPECT_EQ(panel->current_hate, 1201);

  // Id 0 stands for no map: Root is hidden and the counts and the vote flag are cleared, but the
  // running +1 is left to end by itself.
  UIPanelLobbyCustoms::SyncCustom(0);
  EXPECT_EQ(Shown(), "hidden / /+1") << "the +1 keeps its own second";
  Frames(61);
  EXPECT_EQ(Shown(), "hidden / /");
  EXPECT_EQ(panel->current_like, 0);
  EXPECT_EQ(panel->current_hate, 0);
  EXPECT_FALSE(panel->hasLike);
}

// The vote flag makes the difference: a reply that is not ok clears it, so the like can be tried
// again, while an answered vote, even a refused one, keeps it and blocks both buttons until the
// next SyncCustom.
TEST_F(LobbyPanelTest, AFailedVoteMayBeSentAgainARefusedOneMayNot) {
  UIPanelLobbyCustoms::SyncCustom(8);
  Reply("ret:ok,uuid:8,like:2,hate:0,");
  panel->OnClickLike();
  Reply("", false);
  EXPECT_EQ(Shown(), "shown 2/ /");
  EXPECT_FALSE(panel->hasLike);
  panel->OnClickLike();
  EXPECT_EQ(sent.size(), 3u) << "sent again";
  // The server's own refusal: no +1, no change, and the flag stays.
  Reply("ret:voted,");
  EXPECT_EQ(Shown(), "shown 2/ /");
  panel->OnClickLike();
  panel->OnClickHate();
  EXPECT_EQ(sent.size(), 3u);
  EXPECT_EQ(Pops().size(), 2u);
  // Counts replies that are not ok or not "ok" change nothing.
  UIPanelLobbyCustoms::SyncCustom(8);
  Reply("", false);
  UIPanelLobbyCustoms::SyncCustom(8);
  Reply("ret:busy,uuid:8,like:50,hate:50,");
  EXPECT_EQ(Shown(), "shown 2/ /");
}

TEST_F(GalleryMenusTest, ThePreviewMenuHandsTheUploadToTheScriptsOnceASecond) {
  // The upload itself is a script function, replaced here by a counter, and IsUGCMap is a switch
  // the test can turn.
  ASSERT_TRUE(lua->state()->DoString(R"(
    uploads = 0
    function MAP_EDITOR_PREVIEW_ON_CLICK_UPLOAD() uploads = uploads + 1 end
    ugc = false
    function IsUGCMap() return ugc end
  )"));
  auto make = [this] {
    rt::GameObject* go = rt::GameObject::Create("PreviewMenu");
    // The children come first because the menu looks them up by name when it starts; the test
    // never assigns objUploadBtn or objUploadBtnImage.
    for (const char* name : {"btn_done", "btn_done (1)"})
      rt::GameObject::Create(name)->transform()->SetParent(go->transform());
    auto* menu = go->AddComponent<UIPanelPreviewMenu>();
    Frames(1);
    return menu;
  };
  UIPanelPreviewMenu* menu = make();
  ASSERT_TRUE(menu->objUploadBtn && menu->objUploadBtnImage);
  EXPECT_TRUE(menu->objUploadBtn->activeSelf());
  Frames(60);
  menu->OnClickDone();
  // A click 30 frames after the first is ignored; the next comes 30 + 31 = 61 frames after the
  // first, past the second. The ignored click does not restart the wait.
  Frames(30);
  menu->OnClickDone();
  Frames(31);
  menu->OnClickDone();
  auto uploads = lua->state()->Eval("return uploads");
  ASSERT_TRUE(uploads && !uploads->empty());
  EXPECT_EQ((*uploads)[0].number(), 2) << "the click half a second after the first is ignored";

  menu->OnClickReturn();
  EXPECT_TRUE(scripttest::FiredStarting(lua, "map_editor|open_settings").empty()) << "no event bus yet";
  // Asking for the instance creates the event bus; before that the same click fires nothing.
  Base::Events::ins();
  menu->OnClickReturn();
  EXPECT_EQ(scripttest::FiredStarting(lua, "map_editor|open_settings"), std::vector<std::string>{"map_editor|open_settings"});
  menu->OnClickEditAgain();
  Frames(2);
  EXPECT_TRUE(Loaded("MapEditor"));

  // Set before the menu is made, as the button's visibility is settled by the end of its first
  // frame.
  ASSERT_TRUE(lua->state()->DoString("ugc = true"));
  UIPanelPreviewMenu* ugc = make();
  EXPECT_FALSE(ugc->objUploadBtn->activeSelf()) << "a user-generated copy is not uploaded from here";
  EXPECT_FALSE(ugc->objUploadBtnImage->activeSelf());
}

}  // namespace
