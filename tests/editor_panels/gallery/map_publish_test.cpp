// Publishing: the two requests of a publish against a scripted map service, what the player's
// local store and working copy look like afterwards, the cloud copy and the download of a map
// file into the local store.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/http/http_task_mgr.h"
#include "editor/core/map_editor_runner.h"
#include "editor/core/map_editor_stroage_data.h"
#include "editor/core/map_editor_utils.h"
#include "editor/core/map_object_root.h"
#include "editor_panels/gallery/map_service.h"
#include "foundation/config/static_data.h"
#include "foundation/storage/local_storage.h"
#include "foundation/storage/player_prefs_ext.h"
#include "maps/serializable/serializable.h"
#include "runtime/engine/application.h"
#include "runtime/engine/game_object.h"
#include "runtime/lua/lua_state.h"
#include "tests/runtime/engine/engine_fixture.h"
#include "tests/support/temp_dir.h"
#include "ui/lua/lua_mgr.h"

namespace fs = std::filesystem;

namespace {

// The publish, cloud copy and download calls run here without a network. Two senders on MapService
// record each request in sent and answer it from the replies queue within the same call, so a
// whole publish is over when the call returns. Downloads are taken out of HttpTaskMgr's queue and
// finished by hand. Store, queue and editor statics are shared, so the publish and cloud tables
// call Reset() before each case. MapText supplies the map files; without a piece it gives a map
// that parses but has no objects, which publishing refuses.
std::string MapText(const std::string& name, bool withPiece = true) {
  Serializable::Map map;
  map.name = name;
  map.brief = name + " brief";
  // The brief follows from the name: "Hill" gives "Hill brief", the text the uploaded record is
  // compared with.
  map.theme = 5;
  if (withPiece) {
    Serializable::MapObject o;
    o.prefab = "1001";
    o.layerIndex = 21;
    map.objects.push_back(o);
  }
  return map.ToJson();
}

// One reply of the scripted service: not answered, not ok, or ok with a text.
struct Reply {
  enum Kind { None, NotOk, Text } kind = Text;
  std::string json;
};
// A silent reply means the callback is not run at all. It also stands in when a case has queued
// too few replies.
const Reply kSilent{Reply::None, ""};
const Reply kNotOk{Reply::NotOk, ""};
// The service's texts are key:value pairs that each end in a comma, such as "id:12345,".
Reply Ok(std::string json) { return {Reply::Text, std::move(json)}; }

// One request as the service received it. A text request fills arg and leaves record empty; a
// record request does the opposite, so the presence of record tells the two apart.
struct Sent {
  std::string service, method, arg;
  std::optional<rpc::MapUpload> record;
};

// Builds the response object for a reply that is not silent. A refused one has ok false, timeout
// true and a null protocol, so the receiver has to check ok before it reads the text.
std::shared_ptr<RpcRespone> Answer(const Reply& r) {
  auto resp = std::make_shared<RpcRespone>();
  resp->ok = r.kind == Reply::Text;
  resp->timeout = r.kind == Reply::NotOk;
  if (resp->ok) {
    resp->protocol = std::make_shared<rpc::Protocol>();
    resp->protocol->set_json(r.json);
  }
  return resp;
}

class MapPublishTest : public enginetest::EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    // The data path is redirected before the store is asked for its root, so the files written and
    // wiped by the cases belong in the temporary directory.
    rt::Application::SetPersistentDataPath((dir / "data").string());
    // This player id is the prefix of the store's file names, as in 777_55.json, and the creator
    // in uploaded records.
    StaticData::uuid = std::make_shared<std::string>("777");
    store = LocalStorageMapTmp::ins()->GetRootDirectory();
    MapService::textSender = [this](const std::string& service, const std::string& method, const std::string& json,
                                    RpcCallback cb) {
      // The request is recorded before it is answered. The callback may send the second request
      // from inside Deliver, and sent would otherwise list the two in reverse order.
      sent.push_back({service, method, json, std::nullopt});
      Deliver(cb);
    };
    MapService::recordSender = [this](const std::string& service, const std::string& method,
                                      const rpc::MapUpload& record, RpcCallback cb) {
      sent.push_back({service, method, "", record});
      Deliver(cb);
    };
    host = rt::GameObject::Create("LuaMgr")->AddComponent<LuaMgr>();
    // Replaces the script function that a successful publish calls to remove a local map. The stub
    // only notes the id, and the list it appends to is created by Reset().
    ASSERT_TRUE(
        host->state()->DoString("function _____DeleteOneLocalMap(id) deleted[#deleted + 1] = id end", "scripts"));
    Reset();
  }
  // A fresh store, auto-save and working document for one case.
  void Reset() {
    fs::create_directories(store);
    // The directory is created just above because iterating over a missing one throws. Wiping has
    // to come before the auto-save is written further down.
    for (const auto& e : fs::directory_iterator(store)) fs::remove_all(e.path());
    sent.clear();
    replies.clear();
    // The stub looks up the global by name on each call, so it appends to this new table from now
    // on.
    ASSERT_TRUE(host->state()->DoString("deleted = {}", "reset"));
    MapObjectRoot::record_json.clear();
    MapEditorRunner::auto_id = 0;
    // An auto-save and a working document that only a successful publish removes.
    Write("777_auto_save_tmp.json", MapText("auto"));
    // The remembered auto-save id is the same 55 that the publish cases use, so a success has
    // something to clear.
    PlayerPrefsExt::SetString(MapEditorUtils::kAutoSaveIdKey, "55");
    MapObjectRoot::json = "working";
  }
  // Both senders capture this fixture and the other values are static, so all of them are cleared
  // before the fixture goes away.
  void TearDown() override {
    MapService::textSender = nullptr;
    MapService::recordSender = nullptr;
    MapObjectRoot::record_json.clear();
    MapObjectRoot::json.clear();
    MapEditorRunner::auto_id = 0;
    EngineTest::TearDown();
  }
  void Deliver(const RpcCallback& cb) {
    // The reply is copied and removed before the callback runs, because the callback may send the
    // next request and enter Deliver again. With {issued, published}, the first call takes issued,
    // its callback sends the second request, and that nested call finds published at the front.
    const Reply r = replies.empty() ? kSilent : replies.front();
    if (!replies.empty()) replies.erase(replies.begin());
    if (r.kind != Reply::None && cb) cb(Answer(r));
  }
  // The stream is a temporary that closes at the end of the statement, so the text is on disk when
  // Write returns.
  void Write(const std::string& file, const std::string& text) const { std::ofstream(fs::path(store) / file) << text; }
  bool Exists(const std::string& file) const { return fs::exists(fs::path(store) / file); }
  std::string Deleted() const {
    auto r = host->state()->Eval("return table.concat(deleted, ';')", "deleted");
    return r && !r->empty() && (*r)[0].is<std::string>() ? (*r)[0].as<std::string>() : "<none>";
  }

  testsupport::TempDir dir{"map_publish"};
  std::string store;
  LuaMgr* host = nullptr;
  std::vector<Reply> replies;
  std::vector<Sent> sent;
};

// Setting publishes the text held in record_json, while the others read a file from the store.
// Inner is a local publish with its last argument true, which changes the method of the second
// request. Ugc reads the copy whose name ends in _1.
enum class Op { Setting, Local, Inner, Ugc };
// Absent writes no file for the operation. Empty parses but has no objects. LocalIdZero uses a
// good map and differs only in auto_id being 0.
enum class Fixture { Absent, Empty, Unparsable, LocalIdZero, Good };

TEST_F(MapPublishTest, PublishOutcomesOverEveryOperation) {
  struct Case {
    const char* what;
    Op op;
    Fixture file;
    std::vector<Reply> replies;
    // "" for no request; else the methods in order, joined by ";".
    std::string methods;
    bool success;
    // The table shows three codes: 0 for success, 2 for a map that is empty or does not parse, and
    // 1 for an absent file or a publish the service did not complete.
    int code;  // local publishes
  };
  // The id in this first answer becomes the uuid of the second request and is what the callback
  // receives at the end.
  const Reply issued = Ok("id:12345,");
  const Reply published = Ok("ret:ok,");
  // The methods column shows how far a publish got. Bad input sends nothing, a first answer that
  // is refused or lacks an id stops after upload_map, and a second answer counts as success only
  // with "ret:ok,"; an empty text fails too.
  const std::vector<Case> cases = {
      {"setting: empty map", Op::Setting, Fixture::Empty, {}, "", false, 0},
      {"setting: unparsable", Op::Setting, Fixture::Unparsable, {}, "", false, 0},
      {"setting: local id 0", Op::Setting, Fixture::LocalIdZero, {}, "", false, 0},
      {"setting: first not ok", Op::Setting, Fixture::Good, {kNotOk}, "upload_map", false, 0},
      {"setting: no id", Op::Setting, Fixture::Good, {Ok("ret:ok,")}, "upload_map", false, 0},
      {"setting: ret not ok",
       Op::Setting,
       Fixture::Good,
       {issued, Ok("ret:full,")},
       "upload_map;upload_map_info",
       false,
       0},
      {"setting: second not ok", Op::Setting, Fixture::Good, {issued, kNotOk}, "upload_map;upload_map_info", false, 0},
      {"setting: success", Op::Setting, Fixture::Good, {issued, published}, "upload_map;upload_map_info", true, 0},
      {"local: absent", Op::Local, Fixture::Absent, {}, "", false, 1},
      {"local: empty map", Op::Local, Fixture::Empty, {}, "", false, 2},
      {"local: unparsable", Op::Local, Fixture::Unparsable, {}, "", false, 2},
      {"local: first not ok", Op::Local, Fixture::Good, {kNotOk}, "upload_map", false, 1},
      {"local: no id", Op::Local, Fixture::Good, {Ok("msg:x,")}, "upload_map", false, 1},
      {"local: ret not ok", Op::Local, Fixture::Good, {issued, Ok("ret:no,")}, "upload_map;upload_map_info", false, 1},
      {"local: success", Op::Local, Fixture::Good, {issued, published}, "upload_map;upload_map_info", true, 0},
      {"inner: success", Op::Inner, Fixture::Good, {issued, published}, "upload_map;upload_map_info_inner", true, 0},
      {"inner: absent", Op::Inner, Fixture::Absent, {}, "", false, 1},
      {"ugc: absent", Op::Ugc, Fixture::Absent, {}, "", false, 1},
      {"ugc: ret not ok", Op::Ugc, Fixture::Good, {issued, Ok("")}, "upload_map;upload_map_info", false, 1},
      {"ugc: success", Op::Ugc, Fixture::Good, {issued, published}, "upload_map;upload_map_info", true, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Reset();
    replies = c.replies;
    // A bare text holding the map tag: a map file that does not parse.
    const std::string unparsable = "{\"TAG_FOR_MAP_JSON\":";
    // Every fixture except Empty and Unparsable gets the good map here. For LocalIdZero this
    // leaves the id as the only reason to refuse.
    const std::string text = c.file == Fixture::Empty        ? MapText("Hill", false)
                             : c.file == Fixture::Unparsable ? unparsable
                                                             : MapText("Hill");
    // The start values differ from anything a callback delivers, so a callback that never ran is
    // distinct from one that reported failure. The local id starts as "<unset>" because a failed
    // publish has to overwrite it with nullopt.
    std::optional<bool> ok;
    std::string id = "<unset>";
    std::optional<int> code;
    std::optional<std::string> localId = "<unset>";
    if (c.op == Op::Setting) {
      // This path involves no store file; its text, id, name and brief are all passed through
      // statics.
      MapObjectRoot::record_json = text;
      MapEditorRunner::auto_id = c.file == Fixture::LocalIdZero ? 0 : 55;
      MapEditorStroageData::current_map_name = "Hill";
      MapEditorStroageData::current_map_brief = "Hill brief";
      MapEditorUtils::SettingPublish([&](bool s, const std::string& i) {
        ok = s;
        id = i;
      });
    } else {
      const std::string file = c.op == Op::Ugc ? "777_55_1.json" : "777_55.json";
      if (c.file != Fixture::Absent) Write(file, text);
      // The other copy holds a different map, so reading the wrong file shows.
      Write(c.op == Op::Ugc ? "777_55.json" : "777_55_1.json", MapText("Other", false));
      auto cb = [&](int r, const std::optional<std::string>& i) {
        code = r;
        localId = i;
      };
      if (c.op == Op::Ugc)
        MapEditorUtils::GeneralPublishUGC("55", cb);
      else
        MapEditorUtils::GeneralPublishLocal("55", cb, c.op == Op::Inner);
    }
    std::string methods;
    for (const Sent& s : sent) methods += (methods.empty() ? "" : ";") + s.method;
    EXPECT_EQ(methods, c.methods);
    for (const Sent& s : sent) EXPECT_EQ(s.service, "map");
    if (!sent.empty()) {
      // The first request carries only the player id; the map itself travels in the second.
      EXPECT_EQ(sent[0].arg, "uuid:777,");
    }
    if (sent.size() > 1) {
      // Stops here if the second request was not a record, since the next line dereferences it.
      ASSERT_TRUE(sent[1].record);
      const rpc::MapUpload& r = *sent[1].record;
      // The record carries the id issued by the service, 12345, and not the local id 55.
      EXPECT_EQ(r.uuid(), "12345");
      EXPECT_EQ(r.creator(), "777");
      // The data must be the stored text unchanged, not a map that was parsed and written again.
      EXPECT_EQ(r.data(), text);
      EXPECT_EQ(r.name(), "Hill");
      EXPECT_EQ(r.brief(), "Hill brief");
      EXPECT_EQ(r.ugc(), c.op == Op::Ugc ? 1 : 0);
    }
    if (c.op == Op::Setting) {
      // The callback has to run for failures as well, including those found before any request.
      ASSERT_TRUE(ok);
      EXPECT_EQ(*ok, c.success);
      EXPECT_EQ(id, c.success ? "12345" : "");
    } else {
      ASSERT_TRUE(code);
      EXPECT_EQ(*code, c.code);
      EXPECT_EQ(localId, c.success ? std::optional<std::string>("12345") : std::nullopt);
    }
    // Four traces change together on success: the script is told to delete 55, the auto-save file
    // and its remembered id go, and the working document is emptied. After a failure all four must
    // be untouched, so the player loses no work.
    EXPECT_EQ(Deleted(), c.success ? "55" : "");
    EXPECT_EQ(Exists("777_auto_save_tmp.json"), !c.success);
    EXPECT_EQ(PlayerPrefsExt::GetString(MapEditorUtils::kAutoSaveIdKey), c.success ? "" : "55");
    EXPECT_EQ(MapObjectRoot::json, c.success ? "" : "working");
    // The local file itself stays.
    if (c.op != Op::Setting && c.file != Fixture::Absent) {
      EXPECT_TRUE(Exists(c.op == Op::Ugc ? "777_55_1.json" : "777_55.json"));
    }
  }
}

TEST_F(MapPublishTest, AnUnansweredFirstRequestNeverReportsAndNoCallbackSendsNothing) {
  int calls = 0;
  MapObjectRoot::record_json = MapText("Hill");
  MapEditorRunner::auto_id = 55;
  // No reply is queued, so the request stays silent. The callback must not run, and without an
  // issued id the second request must not follow.
  MapEditorUtils::SettingPublish([&](bool, const std::string&) { ++calls; });
  EXPECT_EQ(sent.size(), 1u);
  Write("777_55.json", MapText("Hill"));
  // The file is good, so the missing callback is the only reason for sending nothing. The same
  // holds for the call after it, since record_json and auto_id are still set.
  MapEditorUtils::GeneralPublishLocal("55", nullptr, false);
  MapEditorUtils::SettingPublish(nullptr);
  EXPECT_EQ(sent.size(), 1u);
  EXPECT_EQ(calls, 0);
}

TEST_F(MapPublishTest, CloudCopySendsTheLocalFileAndHandsBackTheReplyText) {
  struct Case {
    const char* what;
    bool file;
    Reply reply;
    std::string handed;
  };
  // An absent file does not stop the request: it goes out with empty data and the reply is handed
  // on as usual. A refused request hands back an empty text.
  for (const Case& c : {Case{"answered", true, Ok("ret:ok,size:3,"), "ret:ok,size:3,"},
                        Case{"not ok", true, kNotOk, ""}, Case{"absent file", false, Ok("ret:none,"), "ret:none,"}}) {
    SCOPED_TRACE(c.what);
    Reset();
    const std::string text = MapText("Cloud");
    if (c.file) Write("777_9.json", text);
    replies = {c.reply};
    std::optional<std::string> handed;
    MapEditorUtils::RequestUploadCloudMap("9", [&](const std::string& t) { handed = t; });
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].method, "request_map_cloud_upload");
    ASSERT_TRUE(sent[0].record);
    EXPECT_EQ(sent[0].record->data(), c.file ? text : "");
    // The cloud copy is filed under the local id, unlike a publish, which uses the issued one.
    EXPECT_EQ(sent[0].record->uuid(), "9");
    EXPECT_EQ(sent[0].record->creator(), "777");
    EXPECT_EQ(handed, c.handed);
  }
}

TEST_F(MapPublishTest, DownloadWritesOnlyAMapUnderAPlainName) {
  auto* http = rt::GameObject::Create("Http")->AddComponent<HttpTaskMgr>();
  ASSERT_EQ(HttpTaskMgr::ins(), http);
  const std::string map = MapText("Down");
  struct Case {
    const char* what;
    std::string name, body;
    int status;
    // The result text is "ok" for a written map, "1" for a body that is not accepted, "2" for a
    // name that is not plain, and empty when the status is 404.
    std::string result;
    bool written;
  };
  // The oversized body is a valid map followed by kMaxDownloadBytes spaces, so its total length
  // exceeds the limit by the length of the map, and only the size can be the reason to refuse it.
  const std::vector<Case> cases = {
      {"not found", "a.json", "", 404, "", false},
      {"a map", "b.json", map, 200, "ok", true},
      {"not a map", "c.json", "hello", 200, "1", false},
      {"tag but no document", "d.json", "x TAG_FOR_MAP_JSON", 200, "1", false},
      {"too large", "e.json", map + std::string(MapEditorUtils::kMaxDownloadBytes, ' '), 200, "1", false},
      {"parent path", "../x.json", map, 200, "2", false},
      {"separator", "sub/x.json", map, 200, "2", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::optional<std::pair<std::string, int>> got;
    MapEditorUtils::StartDownloadToLocalMapFile("http://127.0.0.1:1/maps/m.json", c.name,
                                                [&](const std::string& r, int code) {
                                                  got = {r, code};
                                                });
    // A task is queued for every case, even one with a bad name, so that refusal arrives with the
    // answer and not at the call.
    ASSERT_EQ(http->_queue.size(), 1u);
    EXPECT_EQ(http->_queue.front().url, "http://127.0.0.1:1/maps/m.json");
    // The task is moved out and removed from the queue before its callback runs, which leaves the
    // queue empty for the next case.
    auto task = std::move(http->_queue.front());
    http->_queue.pop_front();
    task.cb(c.body, c.status);
    ASSERT_TRUE(got);
    EXPECT_EQ(got->first, c.result);
    // The status is passed on unchanged, so a refused body or name still reports 200 next to its
    // result text.
    EXPECT_EQ(got->second, c.status);
    EXPECT_EQ(Exists(c.name), c.written);
    if (c.written) {
      std::ifstream in(fs::path(store) / c.name, std::ios::binary);
      EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), c.body);
    }
  }
  // This is the place one level above the store where "../x.json" would land.
  EXPECT_FALSE(fs::exists(fs::path(store).parent_path() / "x.json"));
  // Nothing queued without a name, an address or a callback.
  MapEditorUtils::StartDownloadToLocalMapFile("", "a.json", [](const std::string&, int) {});
  MapEditorUtils::StartDownloadToLocalMapFile("u", "", [](const std::string&, int) {});
  MapEditorUtils::StartDownloadToLocalMapFile("u", "a.json", nullptr);
  EXPECT_TRUE(http->_queue.empty());
  // With the manager gone there is no queue to use, and the next call must report code 0 at once
  // instead of staying silent.
  rt::Object::DestroyImmediate(http->gameObject());
  std::optional<int> code;
  MapEditorUtils::StartDownloadToLocalMapFile("u", "a.json", [&](const std::string&, int c) { code = c; });
  EXPECT_EQ(code, 0);
}

}  // namespace
