// The map download task: the store's document without the network, and every failure leaving the
// battle and offering the way back to the menu.
#include <gmock/gmock.h>

#include <chrono>
#include <filesystem>

#include "editor_panels/gallery/map_http_task.h"
#include "foundation/config/dev_config.h"
#include "maps/serializable/serializable.h"
#include "net/battle/battle_server.h"
#include "runtime/lua/lua_state.h"
#include "tests/runtime/engine/engine_fixture.h"
#include "runtime/web/web_request.h"
#include "tests/support/battle_session_double.h"
#include "tests/support/routine_runner.h"
#include "tests/support/temp_dir.h"
#include "tools/peers/http_file_server.h"
#include "ui/lua/lua_mgr.h"
#include "ui/widgets/ui_common_dialog.h"

namespace {

using ::testing::ElementsAre;

// Runs the map download task against a store in a temporary folder and a web server started by the
// test. A wanted map is looked for in the store first, and a missing one is fetched in up to three
// attempts and saved there. A failure drops the battle session and, where asked, puts up a dialog.
// Run and the loop in the download-only test alternate frames with web completions, since a
// routine goes on in frames while the answers come from a worker. Tests that download call Serve
// first.
class MapHttpTaskTest : public enginetest::EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    // A map store of the test's own.
    rt::Application::SetPersistentDataPath(root.string());
    lua = rt::GameObject::Create("LuaMgr")->AddComponent<LuaMgr>();
    // A minimal script side: Events.fire notes the dialog's name, title and text and leaves out
    // the group.
    ASSERT_TRUE(lua->state()->DoString(R"(
      fired = {}
      Events = { fire = function(group, name, title, detail) fired[#fired + 1] = name .. "|" .. title .. "|" .. detail end }
    )"));
    rt::GameObject::Create("Dialogs")->AddComponent<UICommonDialog>();
    runner = rt::GameObject::Create("Runner")->AddComponent<testsupport::RoutineRunner>();
    task = rt::GameObject::Create("MapHttpTask")->AddComponent<MapHttpTask>();
    Frames(1);
  }
  std::vector<std::string> Dialogs() const {
    std::vector<std::string> out;
    auto n = lua->state()->Eval("return #fired");
    for (int i = 1; n && !n->empty() && i <= int((*n)[0].number()); ++i) {
      auto v = lua->state()->Eval("return fired[" + std::to_string(i) + "]");
      out.push_back((*v)[0].as<std::string>());
    }
    return out;
  }
  // Runs a routine of the task to its end: frames, with the web worker's answers between them
  // (bounded by real time).
  void Run(rt::Routine r) {
    runner->RunToEnd(std::move(r));
    // Real time, as the answers do not follow the test's frame clock; a hung request fails the
    // check on done instead of blocking.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!runner->done && std::chrono::steady_clock::now() < deadline) {
      rt::WebRequest::WaitForCompletions(20);
      Frames(1);
    }
    EXPECT_TRUE(runner->done);
  }
  // Maps come from the local web server.
  void Serve() {
    web = std::make_unique<peers::HttpFileServer>();
    // The id is put into the address as part of a file name: 601 is asked for as
    // /maps/map_601.json, while the store keeps it as 601.json.
    DevConfig::MapDownloadUrl = web->BaseUrl() + "/maps/";
  }
  static std::string MapText() {
    Serializable::Map map;
    map.name = "stored";
    return map.ToJson();
  }

  void TearDown() override {
    web.reset();
    EngineTest::TearDown();
  }

  testsupport::TempDir root{"map_http"};

  std::unique_ptr<peers::HttpFileServer> web;
  LuaMgr* lua = nullptr;
  testsupport::RoutineRunner* runner = nullptr;
  MapHttpTask* task = nullptr;
};

TEST_F(MapHttpTaskTest, AStoredMapIsReportedAtOnceWithoutTheNetwork) {
  ASSERT_TRUE(Serializable::SaveToFile("501.json", MapText()));
  std::string got;
  bool failed = false;
  Run(MapHttpTask::Download(
      "501", [&](const std::string& json) { got = json; }, [&] { failed = true; }, false));
  EXPECT_EQ(got, MapText());
  EXPECT_FALSE(failed);
  Run(MapHttpTask::AddDownloadTask("501"));
  int ok = 0;
  task->TryDownloadOnly(
      "501", [&] { ++ok; }, nullptr);
  Frames(1);
  EXPECT_EQ(ok, 1);
  EXPECT_TRUE(task->_running_task.empty());
  EXPECT_TRUE(Dialogs().empty());
}

TEST_F(MapHttpTaskTest, AStoredFileThatIsNoMapFailsWithoutADownloadAndLeavesTheBattle) {
  ASSERT_TRUE(Serializable::SaveToFile("502.json", "{\"not\": \"a map\"}"));
  auto* server = rt::GameObject::Create("BattleServer")->AddComponent<BattleServer>();
  auto session = RecordingBattleSession::Connect();
  Frames(1);
  bool failed = false;
  // The last argument decides about the dialog: with false the failure goes to the callback alone,
  // which is why two dialogs and not three are expected below.
  Run(MapHttpTask::Download(
      "502", nullptr, [&] { failed = true; }, false));
  EXPECT_TRUE(failed);
  EXPECT_TRUE(session->disposed) << "a failure drops the battle session first";
  EXPECT_FALSE(server->IgnoreAnyError);
  Run(MapHttpTask::AddDownloadTask("502"));
  Run(MapHttpTask::Download("502", nullptr, nullptr, true));
  // 502 is the map's id, not a web status. The text from AddDownloadTask ends in a space, the one
  // from Download does not.
  EXPECT_THAT(Dialogs(), ElementsAre("ShowDialogOKCancleDefaultSort|提示|地图下载失败 [error 502] ",
                                     "ShowDialogOKCancleDefaultSort|提示|地图下载失败 [error 502]"));
}

TEST_F(MapHttpTaskTest, AMissingMapIsDownloadedOnceAndKeptInTheStore) {
  Serve();
  web->Put("/maps/map_601.json", MapText());
  std::string got;
  Run(MapHttpTask::Download(
      "601", [&](const std::string& json) { got = json; }, nullptr, false));
  EXPECT_EQ(got, MapText());
  // Saved word for word, which lets the next task for 601 finish without the server.
  EXPECT_EQ(Serializable::LoadFromFile("601.json"), MapText());
  Run(MapHttpTask::AddDownloadTask("601"));
  EXPECT_EQ(web->Hits("/maps/map_601.json"), 1) << "the second time the store answers";
  EXPECT_TRUE(Dialogs().empty());
}

TEST_F(MapHttpTaskTest, ThreeAttemptsThenTheFailureUnlessTheMapDoesNotExist) {
  Serve();
  peers::HttpFault broken;
  broken.status = 500;
  web->SetFault("/maps/map_602.json", broken);
  Run(MapHttpTask::AddDownloadTask("602"));
  EXPECT_EQ(web->Hits("/maps/map_602.json"), 3);
  // A short page saying the document does not exist ends the attempts at once.
  web->Handle("/maps/map_603.json", [](const peers::HttpRequestRecord&) {
    return peers::HttpReply{404, "<h1>Document not found</h1>", "text/html", {}};
  });
  Run(MapHttpTask::AddDownloadTask("603"));
  EXPECT_EQ(web->Hits("/maps/map_603.json"), 1);
  // The same words at the very start, or in a long page, are an ordinary failed attempt.
  web->Handle("/maps/map_604.json", [](const peers::HttpRequestRecord&) {
    return peers::HttpReply{404, "Document not found", "text/plain", {}};
  });
  // 25 characters plus 200 spaces make 225, too long to count as a short page; the 27 characters
  // sent for 603 are short enough.
  web->Handle("/maps/map_605.json", [](const peers::HttpRequestRecord&) {
    return peers::HttpReply{404, "<p>Document not found</p>" + std::string(200, ' '), "text/html", {}};
  });
  Run(MapHttpTask::AddDownloadTask("604"));
  Run(MapHttpTask::AddDownloadTask("605"));
  EXPECT_EQ(web->Hits("/maps/map_604.json"), 3);
  EXPECT_EQ(web->Hits("/maps/map_605.json"), 3);
  // One dialog per id after its last attempt, not one per attempt: ten requests, four dialogs.
  EXPECT_EQ(Dialogs().size(), 4u);
}

TEST_F(MapHttpTaskTest, ADownloadOnlyRunsOncePerIdAtATime) {
  Serve();
  peers::HttpFault slow;
  // The delay keeps the first request open while the second one is made.
  slow.delayMs = 200;
  web->SetFault("/maps/map_606.json", slow);
  web->Put("/maps/map_606.json", MapText());
  int ok = 0, second = 0;
  task->TryDownloadOnly(
      "606", [&] { ++ok; }, nullptr);
  // Both callbacks raise the same counter, so an answer of either kind would show.
  task->TryDownloadOnly(
      "606", [&] { ++second; }, [&] { ++second; });
  // The id is listed by the call itself, before a frame has run; this entry is what turns the
  // second request away.
  EXPECT_EQ(task->_running_task.count("606"), 1u);
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  // The task runs on its own here, so the test waits for the callback instead of using Run.
  while (ok == 0 && std::chrono::steady_clock::now() < deadline) {
    rt::WebRequest::WaitForCompletions(20);
    Frames(1);
  }
  EXPECT_EQ(ok, 1);
  EXPECT_EQ(second, 0) << "the second request for a running id gets no answer";
  EXPECT_TRUE(task->_running_task.empty());
  EXPECT_EQ(web->Hits("/maps/map_606.json"), 1);
  EXPECT_TRUE(Dialogs().empty()) << "no dialog from a download-only task";
}

TEST_F(MapHttpTaskTest, IdsThatAreNoPlainNamesAreRefused) {
  // An id becomes part of a file name and of an address, so a slash, dots leading out of the
  // store, a query or nothing at all is refused and reported through the failure callback.
  for (const char* id : {"../501", "5/01", "501?x=1", ""}) {
    SCOPED_TRACE(id);
    bool failed = false;
    Run(MapHttpTask::Download(
        id, [](const std::string&) { ADD_FAILURE() << "no document"; }, [&] { failed = true; }, true));
    EXPECT_TRUE(failed);
  }
  int calls = 0;
  task->TryDownloadOnly(
      "", [&] { ++calls; }, [&] { ++calls; });
  // Unlike Download, this entry point calls neither callback for an empty id; the frames give a
  // late call time to show up.
  Frames(2);
  EXPECT_EQ(calls, 0) << "an empty id starts nothing";
}

}  // namespace
