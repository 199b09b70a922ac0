#include <gmock/gmock.h>

#include "app/http/http_task_mgr.h"
#include "foundation/storage/local_cache_mgr.h"
#include "runtime/engine/engine.h"
#include "runtime/engine/game_object.h"
#include "runtime/web/web_request.h"
#include "tests/foundation/storage/storage_fixture.h"
#include "tools/peers/http_file_server.h"

using ::testing::ElementsAre;

namespace {

constexpr std::chrono::milliseconds kWait{10000};

class HttpTaskMgrTest : public storagetest::StorageTest {
 protected:
  void SetUp() override {
    StorageTest::SetUp();
    server.Put("/a", "alpha");
    server.Put("/b", "beta");
    server.Handle("/missing", [](const peers::HttpRequestRecord&) {
      peers::HttpReply r;
      r.status = 404;
      r.body = "{\"error\":\"no such data\"}";
      return r;
    });
    mgr = rt::GameObject::Create("Http")->AddComponent<HttpTaskMgr>();
  }
  // Frames until `done`, waiting on the web worker between them (bounded).
  bool Frames(const std::function<bool()>& done) {
    const auto deadline = std::chrono::steady_clock::now() + kWait;
    while (!done() && std::chrono::steady_clock::now() < deadline) {
      rt::WebRequest::WaitForCompletions(10);
      rt::Engine::Tick(1.0 / 60);
    }
    return done();
  }
  std::string Url(const std::string& path) const { return server.BaseUrl() + path; }

  peers::HttpFileServer server;
  HttpTaskMgr* mgr = nullptr;
};

TEST_F(HttpTaskMgrTest, QueuedRequestsRunOneAtATimeInOrder) {
  peers::HttpFault stall;
  stall.stall = true;
  stall.times = 1;
  server.SetFault("/a", stall);
  std::vector<std::string> answers;
  mgr->AddTask2(Url("/a"), [&](std::string text, int code) { answers.push_back(text + " " + std::to_string(code)); });
  mgr->AddTask2(Url("/missing"), [&](std::string text, int code) { answers.push_back(text + " " + std::to_string(code)); });
  // Without a scheme the queued form puts "http://" in front.
  mgr->AddTask(Url("/b").substr(std::string("http://").size()), [&](const std::string& text) { answers.push_back(text); });
  ASSERT_TRUE(Frames([&] { return server.Hits("/a") == 1; }));
  for (int i = 0; i < 5; ++i) rt::Engine::Tick(1.0 / 60);
  // The first holds the queue.
  EXPECT_TRUE(mgr->running);
  EXPECT_EQ(server.Hits("/missing"), 0);
  EXPECT_EQ(server.Hits("/b"), 0);
  server.ReleaseStalled();
  ASSERT_TRUE(Frames([&] { return answers.size() == 3; }));
  // The stalled answer was cut off (code 0); a 404 gives its code and no text.
  EXPECT_THAT(answers, ElementsAre(" 0", " 404", "beta"));
  EXPECT_FALSE(mgr->running);
  EXPECT_FALSE(mgr->Current);
}

TEST_F(HttpTaskMgrTest, ParallelRequestsDoNotWaitForEachOther) {
  peers::HttpFault stall;
  stall.stall = true;
  server.SetFault("/a", stall);
  std::vector<std::string> answers;
  mgr->AddTaskMulti(Url("/a"), [&](const std::string& t) { answers.push_back("a:" + t); });
  mgr->AddTaskMulti(Url("/b"), [&](const std::string& t) { answers.push_back("b:" + t); });
  mgr->AddTaskMulti("", [&](const std::string& t) { answers.push_back("empty"); });
  ASSERT_TRUE(Frames([&] { return !answers.empty(); }));
  EXPECT_THAT(answers, ElementsAre("b:beta"));
  // A manager that goes away takes its requests' callbacks with it.
  rt::Object::DestroyImmediate(mgr->gameObject());
  server.ReleaseStalled();
  for (int i = 0; i < 10; ++i) rt::Engine::Tick(1.0 / 60);
  EXPECT_THAT(answers, ElementsAre("b:beta"));
  EXPECT_EQ(HttpTaskMgr::ins(), nullptr);
}

TEST_F(HttpTaskMgrTest, DynamicDataIsSavedBeforeItsCallbackAndErrorsAreNot) {
  LocalDynamicDataMgr::Awake();
  std::vector<std::string> answers;
  std::string savedWhenCalled;
  const std::string url = Url("/a");
  LocalDynamicDataMgr::GetDataFromLocalOrUrl("config", &url, [&](const std::string& text) {
    savedWhenCalled = LocalDynamicDataMgr::GetDataFromLocal("config");
    answers.push_back(text);
  });
  ASSERT_TRUE(Frames([&] { return answers.size() == 1; }));
  EXPECT_EQ(answers[0], "alpha");
  EXPECT_EQ(savedWhenCalled, "alpha");
  // The next ask is answered from the saved copy, without a request.
  LocalDynamicDataMgr::GetDataFromLocalOrUrl("config", &url, [&](const std::string& text) { answers.push_back(text); });
  EXPECT_THAT(answers, ElementsAre("alpha", "alpha"));
  EXPECT_EQ(server.Hits("/a"), 1);

  const std::string missing = Url("/missing");
  LocalDynamicDataMgr::GetDataFromLocalOrUrl("other", &missing, [&](const std::string& text) { answers.push_back(text); });
  ASSERT_TRUE(Frames([&] { return answers.size() == 3; }));
  EXPECT_EQ(answers[2], "");
  EXPECT_EQ(LocalDynamicDataMgr::GetDataFromLocal("other"), "");
  EXPECT_FALSE(std::filesystem::exists(data / "LocalDynamicData" / "other.json"));
}

}  // namespace
