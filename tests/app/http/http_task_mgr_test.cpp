/*
 * Drives the HTTP task manager against a file server running inside the test and checks what comes
 * back, in which order and how often the server was asked. Requests run on a web worker while
 * callbacks arrive during engine ticks, so the tests alternate between waiting for the worker and
 * ticking. Callbacks write into local lists, and the server's hit counts tell a download from an
 * answer out of the store. Queued and parallel text requests come first, then saved data, images
 * kept on disk, and map downloads.
 */
#include <gmock/gmock.h>

#include "app/http/http_task_mgr.h"
#include "foundation/config/dev_config.h"
#include "runtime/render/sprite.h"
#include "runtime/render/texture.h"
#include "foundation/storage/local_cache_mgr.h"
#include "runtime/engine/engine.h"
#include "runtime/engine/game_object.h"
#include "runtime/web/web_request.h"
#include "editor_panels/gallery/map_http_task.h"
#include "maps/serializable/serializable.h"
#include "tests/foundation/storage/storage_fixture.h"
#include "tools/peers/http_file_server.h"

using ::testing::ElementsAre;

namespace {

// An upper limit that is reached only when a test is about to fail; a condition that comes true
// ends the wait at once.
constexpr std::chrono::milliseconds kWait{10000};

class HttpTaskMgrTest : public storagetest::StorageTest {
 protected:
  void SetUp() override {
    StorageTest::SetUp();
    server.Put("/a", "alpha");
    server.Put("/b", "beta");
    // The 404 carries a body so that the tests can see it is not handed on as an answer.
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
  // Belongs to its game object. The pointer is dead once a test destroys that object.
  HttpTaskMgr* mgr = nullptr;
};

TEST_F(HttpTaskMgrTest, QueuedRequestsRunOneAtATimeInOrder) {
  peers::HttpFault stall;
  // Holds the first request for /a at the server until ReleaseStalled(), which keeps the queue's
  // first task open for as long as the test needs.
  stall.stall = true;
  stall.times = 1;
  server.SetFault("/a", stall);
  std::vector<std::string> answers;
  // Text and code are joined with a space, so an answer without text starts with one: " 0" or "
  // 404".
  mgr->AddTask2(Url("/a"), [&](std::string text, int code) { answers.push_back(text + " " + std::to_string(code)); });
  mgr->AddTask2(Url("/missing"),
                [&](std::string text, int code) { answers.push_back(text + " " + std::to_string(code)); });
  // Without a scheme the queued form puts "http://" in front.
  mgr->AddTask(Url("/b").substr(std::string("http://").size()),
               [&](const std::string& text) { answers.push_back(text); });
  ASSERT_TRUE(Frames([&] { return server.Hits("/a") == 1; }));
  // The server has the first request by now. These extra frames give the manager the chance to
  // start the next one too early.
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
  // /a stays held while /b is asked, so "b:beta" as the only answer shows that the later request
  // did not wait for the earlier one.
  server.SetFault("/a", stall);
  std::vector<std::string> answers;
  mgr->AddTaskMulti(Url("/a"), [&](const std::string& t) { answers.push_back("a:" + t); });
  mgr->AddTaskMulti(Url("/b"), [&](const std::string& t) { answers.push_back("b:" + t); });
  // An empty address starts nothing and calls nothing back; "empty" would otherwise show up in the
  // lists below.
  mgr->AddTaskMulti("", [&](const std::string& t) { answers.push_back("empty"); });
  ASSERT_TRUE(Frames([&] { return !answers.empty(); }));
  EXPECT_THAT(answers, ElementsAre("b:beta"));
  // A manager that goes away takes its requests' callbacks with it.
  rt::Object::DestroyImmediate(mgr->gameObject());
  // Released only after the manager is gone, so the answer to /a comes in with its receiver
  // already destroyed. The frames that follow would deliver a callback that was still registered.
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
    // The saved copy is read inside the callback, because reading it afterwards could not tell
    // whether the save came before or after the call.
    savedWhenCalled = LocalDynamicDataMgr::GetDataFromLocal("config");
    answers.push_back(text);
  });
  ASSERT_TRUE(Frames([&] { return answers.size() == 1; }));
  EXPECT_EQ(answers[0], "alpha");
  EXPECT_EQ(savedWhenCalled, "alpha");
  // The next ask is answered from the saved copy, without a request.
  LocalDynamicDataMgr::GetDataFromLocalOrUrl("config", &url, [&](const std::string& text) { answers.push_back(text); });
  // No frame has run since the call, so the saved copy must have been answered inside it.
  EXPECT_THAT(answers, ElementsAre("alpha", "alpha"));
  EXPECT_EQ(server.Hits("/a"), 1);

  const std::string missing = Url("/missing");
  LocalDynamicDataMgr::GetDataFromLocalOrUrl("other", &missing,
                                             [&](const std::string& text) { answers.push_back(text); });
  ASSERT_TRUE(Frames([&] { return answers.size() == 3; }));
  // A failed request still calls back, with empty text, so the caller is not left waiting.
  EXPECT_EQ(answers[2], "");
  EXPECT_EQ(LocalDynamicDataMgr::GetDataFromLocal("other"), "");
  // An empty read could also come from an empty file, so the absence of the file is checked as
  // well.
  EXPECT_FALSE(std::filesystem::exists(data / "LocalDynamicData" / "other.json"));
}

// ---- images and maps ----

namespace fs = std::filesystem;

// A 3x2 picture as PNG bytes, with one pixel half transparent.
std::string Png() {
  // Width and height differ so that swapping them would show.
  rt::Texture2D t(3, 2);
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 3; ++x) t.SetPixel(x, y, rt::Color(0.2f * float(x), 0.5f, 1, x == 1 ? 0.5f : 1));
  const std::vector<uint8_t> bytes = t.EncodeToPNG();
  // Built from the byte range and not from a C string, since PNG data contains zero bytes.
  return std::string(bytes.begin(), bytes.end());
}

// A script function's calls: how many, and the sprite of each (null for a call without one).
struct ScriptCalls {
  std::vector<rt::Sprite*> sprites;
  // The callback keeps a pointer to this struct, so the struct must stay in place until the
  // pending calls are done.
  rt::Callback Fn() {
    return [this](std::span<const rt::Variant> args) {
      sprites.push_back(args.empty() ? nullptr : dynamic_cast<rt::Sprite*>(args[0].AsObject()));
      return rt::Variant();
    };
  }
};

class HttpImageTest : public HttpTaskMgrTest {
 protected:
  void SetUp() override {
    HttpTaskMgrTest::SetUp();
    server.Put("/img", Png(), "image/png");
    // Served with success but cannot be decoded, which makes it a different failure from the 404.
    server.Put("/text", "not a picture");
  }
  fs::path Stored(const std::string& name) const { return data / "Cache" / "Image" / name; }
};

TEST_F(HttpImageTest, AnImageIsCalledBackAndStoredAndTheNextComesFromTheStore) {
  // Both names use the same address. The store goes by name, so the second one is downloaded
  // again, and the hit count after the loop is 2.
  for (const char* name : {"head.png", "head.jpg"}) {
    SCOPED_TRACE(name);
    ScriptCalls calls;
    mgr->AddTaskMultiSprite(Url("/img"), name, calls.Fn());
    ASSERT_TRUE(Frames([&] { return !calls.sprites.empty(); }));
    ASSERT_TRUE(calls.sprites[0]);
    rt::Texture2D* t = calls.sprites[0]->texture();
    ASSERT_TRUE(t);
    EXPECT_EQ(t->width(), 3);
    EXPECT_EQ(t->height(), 2);
    EXPECT_EQ(t->format(), rt::TextureFormat::RGB24) << "a 24-bit copy";
    // Index 1 is the middle pixel of the first row, which Png() made half transparent.
    EXPECT_EQ(t->GetPixels32()[1].a, 255) << "the alpha channel is dropped";
    ASSERT_TRUE(fs::exists(Stored(name)));
    const std::string bytes = Read(Stored(name));
    // rfind with position 0 looks only at the start of the data, where each PNG file has its
    // signature.
    const bool png = bytes.rfind("\x89PNG", 0) == 0;
    EXPECT_EQ(png, std::string(name).ends_with(".png")) << "PNG for a .png name, else JPEG";
  }
  EXPECT_EQ(server.Hits("/img"), 2);
  // Again: from the store, and the host form too.
  ScriptCalls again;
  rt::Sprite* hosted = nullptr;
  mgr->AddTaskMultiSprite(Url("/img"), "head.png", again.Fn());
  mgr->AddTaskMultiSprite(Url("/img"), "head.png", [&](rt::Sprite* s) { hosted = s; });
  ASSERT_TRUE(Frames([&] { return !again.sprites.empty() && hosted; }));
  EXPECT_TRUE(again.sprites[0]);
  EXPECT_EQ(hosted->texture()->width(), 3);
  EXPECT_EQ(server.Hits("/img"), 2) << "no request for a stored image";
}

TEST_F(HttpImageTest, FailuresCallTheScriptWithoutASpriteTheHostNotAtAllAndStoreNothing) {
  for (const char* path : {"/missing", "/text"}) {
    SCOPED_TRACE(path);
    ScriptCalls calls;
    int hostCalls = 0;
    mgr->AddTaskMultiSprite(Url(path), "x.png", calls.Fn());
    mgr->AddTaskMultiSprite(Url(path), "y.png", [&](rt::Sprite*) { ++hostCalls; });
    // Two hits show only that both requests reached the server. The frames after this let the host
    // form's failure be handled too, before its missing callback is checked.
    ASSERT_TRUE(Frames([&] { return calls.sprites.size() == 1 && server.Hits(path) == 2; }));
    for (int i = 0; i < 5; ++i) rt::Engine::Tick(1.0 / 60);
    EXPECT_EQ(calls.sprites[0], nullptr);
    EXPECT_EQ(hostCalls, 0);
    EXPECT_FALSE(fs::exists(Stored("x.png")));
    EXPECT_FALSE(fs::exists(Stored("y.png")));
  }
  // Nothing at all for an empty address or name.
  ScriptCalls none;
  mgr->AddTaskMultiSprite("", "z.png", none.Fn());
  mgr->AddTaskMultiSprite(Url("/img"), "", none.Fn());
  for (int i = 0; i < 5; ++i) rt::Engine::Tick(1.0 / 60);
  EXPECT_TRUE(none.sprites.empty());
}

TEST_F(HttpImageTest, TheSizedFormAnswersAStoredImageAtOnceAndNothingWithoutASize) {
  ScriptCalls calls;
  // A width of 0 and a height of -1 are both turned away without a callback or a request.
  mgr->AddTaskMultiSpriteSync(Url("/img"), "s.png", 0, 2, calls.Fn());
  mgr->AddTaskMultiSpriteSync(Url("/img"), "s.png", 3, -1, calls.Fn());
  for (int i = 0; i < 5; ++i) rt::Engine::Tick(1.0 / 60);
  EXPECT_TRUE(calls.sprites.empty());
  EXPECT_EQ(server.Hits("/img"), 0);
  // Not stored yet: downloaded, stored, called back.
  mgr->AddTaskMultiSpriteSync(Url("/img"), "s.png", 3, 2, calls.Fn());
  // Still empty right after the call: an image that is not stored is answered in a later frame.
  EXPECT_TRUE(calls.sprites.empty());
  ASSERT_TRUE(Frames([&] { return calls.sprites.size() == 1; }));
  ASSERT_TRUE(calls.sprites[0]);
  ASSERT_TRUE(fs::exists(Stored("s.png")));
  // Stored: answered before the call returns.
  mgr->AddTaskMultiSpriteSync(Url("/img"), "s.png", 3, 2, calls.Fn());
  // Checked without a tick, so the second answer has to come from inside the call. The single hit
  // shows that it came from the store.
  ASSERT_EQ(calls.sprites.size(), 2u);
  ASSERT_TRUE(calls.sprites[1]);
  EXPECT_EQ(calls.sprites[1]->texture()->width(), 3);
  EXPECT_EQ(server.Hits("/img"), 1);
}

TEST_F(HttpImageTest, ANameThatWouldLeaveTheImageStoreIsRefused) {
  // Placed where the bad names would lead: from Cache/Image, "../sentinel" is Cache/sentinel, and
  // the absolute path in the list names this one. A download stored under such a name would
  // overwrite "keep".
  WriteFile(base / "sentinel", "keep");
  WriteFile(data / "Cache" / "sentinel", "keep");
  // Covers the step up with either slash, the bare parent, an absolute path and a subfolder; even
  // "a/b.png", which stays inside the store, is refused.
  for (const std::string& name : {std::string("../sentinel"), std::string("..\\sentinel"), std::string(".."),
                                  (base / "sentinel").string(), std::string("a/b.png")}) {
    SCOPED_TRACE(name);
    // Empties the error list, so the count at the end of the row belongs to this name alone.
    TakeErrors();
    ScriptCalls calls;
    int hostCalls = 0;
    mgr->AddTaskMultiSprite(Url("/img"), name, calls.Fn());
    mgr->AddTaskMultiSprite(Url("/img"), name, [&](rt::Sprite*) { ++hostCalls; });
    mgr->AddTaskMultiSpriteSync(Url("/img"), name, 3, 2, calls.Fn());
    for (int i = 0; i < 5; ++i) rt::Engine::Tick(1.0 / 60);
    // Two nulls, one from each call with a script function. The host form stays silent, yet each
    // of the three calls logs an error.
    EXPECT_EQ(calls.sprites, (std::vector<rt::Sprite*>{nullptr, nullptr}));
    EXPECT_EQ(hostCalls, 0);
    EXPECT_EQ(TakeErrors().size(), 3u);
  }
  EXPECT_EQ(server.Hits("/img"), 0);
  EXPECT_EQ(Read(base / "sentinel"), "keep");
  EXPECT_EQ(Read(data / "Cache" / "sentinel"), "keep");
}

TEST_F(HttpTaskMgrTest, AMapDownloadAnswersTheIdOnlyForAMapsDocument) {
  // The address ends in a slash, and the id is put between "map_" and ".json": "good" asks for
  // /maps/map_good.json.
  DevConfig::MapDownloadUrl = server.BaseUrl() + "/maps/";
  server.Put("/maps/map_good.json", R"({"name":"TAG_FOR_MAP_JSON"})");
  server.Put("/maps/map_text.json", "just some text");
  rt::GameObject::Create("MapHttp")->AddComponent<MapHttpTask>();
  std::vector<std::string> answers;
  mgr->DownLoadMap("text", [&](const std::string& id) { answers.push_back("text:" + id); });
  mgr->DownLoadMap("", [&](const std::string& id) { answers.push_back("empty"); });
  ASSERT_TRUE(Frames([&] { return answers.size() == 1; }));
  // The file was found, but its text is not a map document, so the id comes back empty. The call
  // with an empty id adds no answer.
  EXPECT_THAT(answers, ElementsAre("text:"));
  mgr->DownLoadMap("good", [&](const std::string& id) { answers.push_back("good:" + id); });
  ASSERT_TRUE(Frames([&] { return answers.size() == 2; }));
  EXPECT_EQ(answers[1], "good:good");
}

}  // namespace
