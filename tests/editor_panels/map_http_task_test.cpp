// The map download task: the store's document without the network, and every failure leaving the
// battle and offering the way back to the menu.
#include <gmock/gmock.h>

#include "editor_panels/gallery/map_http_task.h"
#include "maps/serializable/serializable.h"
#include "net/battle/battle_server.h"
#include "runtime/lua/lua_state.h"
#include "tests/runtime/engine/engine_fixture.h"
#include "tests/support/battle_session_double.h"
#include "ui/lua/lua_mgr.h"
#include "ui/widgets/ui_common_dialog.h"

namespace {

using ::testing::ElementsAre;

// A routine that runs one of the task's routines to its end.
class Runner : public rt::MonoBehaviour {
 public:
  rt::Routine Run(rt::Routine r) {
    co_await r;
    // Reached only once the awaited routine has ended, so the frame loop in the fixture can wait
    // on this flag.
    done = true;
  }
  bool done = false;
};

class MapHttpTaskTest : public enginetest::EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    lua = rt::GameObject::Create("LuaMgr")->AddComponent<LuaMgr>();
    // Replaces the script side of the events with a recorder that joins name, title and detail
    // with bars and drops the group. Dialogs reads the list back.
    ASSERT_TRUE(lua->state()->DoString(R"(
      fired = {}
      Events = { fire = function(group, name, title, detail) fired[#fired + 1] = name .. "|" .. title .. "|" .. detail end }
    )"));
    rt::GameObject::Create("Dialogs")->AddComponent<UICommonDialog>();
    runner = rt::GameObject::Create("Runner")->AddComponent<Runner>();
    task = rt::GameObject::Create("MapHttpTask")->AddComponent<MapHttpTask>();
    Frames(1);
  }
  std::vector<std::string> Dialogs() const {
    std::vector<std::string> out;
    auto n = lua->state()->Eval("return #fired");
    // Lua lists start at 1. If the count cannot be read, the result is an empty list.
    for (int i = 1; n && !n->empty() && i <= int((*n)[0].number()); ++i) {
      auto v = lua->state()->Eval("return fired[" + std::to_string(i) + "]");
      out.push_back((*v)[0].as<std::string>());
    }
    return out;
  }
  void Run(rt::Routine r) {
    runner->done = false;
    runner->StartCoroutine(runner->Run(std::move(r)));
    // The limit of 600 frames turns a routine that never ends into a failed check instead of a
    // hang. The flag is cleared beforehand because one runner serves several calls in a test.
    for (int i = 0; i < 600 && !runner->done; ++i) Frames(1);
    EXPECT_TRUE(runner->done);
  }
  // Goes through the real serializer, so the stored text is a document the map reader accepts.
  static std::string MapText() {
    Serializable::Map map;
    map.name = "stored";
    return map.ToJson();
  }

  LuaMgr* lua = nullptr;
  Runner* runner = nullptr;
  MapHttpTask* task = nullptr;
};

TEST_F(MapHttpTaskTest, AStoredMapIsReportedAtOnceWithoutTheNetwork) {
  ASSERT_TRUE(Serializable::SaveToFile("501.json", MapText()));
  std::string got;
  bool failed = false;
  Run(MapHttpTask::Download("501", [&](const std::string& json) { got = json; }, [&] { failed = true; }, false));
  EXPECT_EQ(got, MapText());
  EXPECT_FALSE(failed);
  Run(MapHttpTask::AddDownloadTask("501"));
  int ok = 0;
  task->TryDownloadOnly("501", [&] { ++ok; }, nullptr);
  Frames(1);
  EXPECT_EQ(ok, 1);
  // A map found in the store must leave no entry behind in the list of running tasks.
  EXPECT_TRUE(task->_running_task.empty());
  EXPECT_TRUE(Dialogs().empty());
}

TEST_F(MapHttpTaskTest, AStoredFileThatIsNoMapFailsWithoutADownloadAndLeavesTheBattle) {
  // Well-formed JSON that is not a map, so the failure comes from reading it as a map, not from a
  // missing file.
  ASSERT_TRUE(Serializable::SaveToFile("502.json", "{\"not\": \"a map\"}"));
  auto* server = rt::GameObject::Create("BattleServer")->AddComponent<BattleServer>();
  // The session has to be connected before the failing call, otherwise there would be nothing to
  // drop.
  auto session = RecordingBattleSession::Connect();
  Frames(1);
  bool failed = false;
  Run(MapHttpTask::Download("502", nullptr, [&] { failed = true; }, false));
  EXPECT_TRUE(failed);
  EXPECT_TRUE(session->disposed) << "a failure drops the battle session first";
  EXPECT_FALSE(server->IgnoreAnyError);
  Run(MapHttpTask::AddDownloadTask("502"));
  Run(MapHttpTask::Download("502", nullptr, nullptr, true));
  // Three calls fail but only two dialogs appear. Their texts differ by a trailing space, so the
  // comparison has to stay exact.
  EXPECT_THAT(Dialogs(), ElementsAre("ShowDialogOKCancleDefaultSort|提示|地图下载失败 [error 502] ",
                                     "ShowDialogOKCancleDefaultSort|提示|地图下载失败 [error 502]"));
}

TEST_F(MapHttpTaskTest, IdsThatAreNoPlainNamesAreRefused) {
  // A step up the path, a slash, a query and an empty id each go to the failure callback; the
  // success callback fails the test if it is reached.
  for (const char* id : {"../501", "5/01", "501?x=1", ""}) {
    SCOPED_TRACE(id);
    bool failed = false;
    Run(MapHttpTask::Download(id, [](const std::string&) { ADD_FAILURE() << "no document"; }, [&] { failed = true; },
                              true));
    EXPECT_TRUE(failed);
  }
  int calls = 0;
  // Unlike Download, which reports failure for an empty id, this call stays silent. Both callbacks
  // share one counter, so either of them would show.
  task->TryDownloadOnly("", [&] { ++calls; }, [&] { ++calls; });
  Frames(2);
  EXPECT_EQ(calls, 0) << "an empty id starts nothing";
}

}  // namespace
