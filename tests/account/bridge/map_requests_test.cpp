// The map service's routes against the local account servers: each text method reaches the map
// service over the gate session and its reply text comes back; without a gate, or when it drops
// first, the answer is ok false; the record form goes over the RPC socket that the gate login
// opens beside the gate, whose own status changes never reach the scripts.
#include <gtest/gtest.h>

#include <optional>
#include <utility>

#include "editor/core/map_editor_runner.h"
#include "editor/core/map_editor_stroage_data.h"
#include "editor/core/map_editor_utils.h"
#include "editor/core/map_object_root.h"
#include "foundation/config/dev_config.h"
#include "foundation/config/static_data.h"
#include "maps/serializable/serializable.h"
#include "runtime/engine/application.h"
#include "tests/support/temp_dir.h"
#include "foundation/core/main_thread.h"
#include "runtime/engine/game_object.h"
#include "rpc.pb.h"
#include "tests/account/bridge/gate_fixture.h"
#include "tools/peers/map_service.h"

namespace {

const std::string kDoc = R"({"TAG_FOR_MAP_JSON":1})";

class MapRequestsTest : public GateLoginTest {
 protected:
  void SetUp() override {
    GateLoginTest::SetUp();
    // The socket hands what it receives to the game thread through the dispatcher.
    rt::GameObject::Create("MainThread")->AddComponent<MainThread>();
    maps = std::make_unique<peers::MapService>(peers::MapServiceConfig{});
  }
  void TearDown() override {
    DevConfig::RpcServerAddress.clear();
    GateLoginTest::TearDown();
    maps.reset();
  }
  void Attach() { maps->AttachTo(*host, *account); }
  // A request that may stay unanswered: its answer after a few frames, or null.
  std::shared_ptr<RpcRespone> AskBriefly(const std::string& service, const std::string& method,
                                         const std::string& json) {
    // Held apart from this frame: an answer may come after it (when the gate drops).
    auto got = std::make_shared<std::shared_ptr<RpcRespone>>();
    ETGateBridge::SendRequest(service, method, json, [got](const std::shared_ptr<RpcRespone>& r) { *got = r; });
    for (int i = 0; i < 20 && !*got; ++i) {
      fw->context().WaitForWork(std::chrono::milliseconds(5));
      rt::Engine::Tick(1.0 / 60);
    }
    return *got;
  }
  std::unique_ptr<peers::MapService> maps;
};

TEST_F(MapRequestsTest, EachMethodReachesTheServiceUnderItsServiceAndTheReplyTextComesBack) {
  LogIn();
  Attach();
  const struct {
    const char* service;
    const char* method;
    std::string json, reply;  // "<none>": never answered
  } cases[] = {
      {"map", "upload_map", "uuid:777,", "ret:ok,id:100001,"},
      {"map", "map_info_gallery_one", "uuid:88,", "msg:none,"},
      {"map", "map_info_my_gallery_all", "uuid:777,", ""},
      {"map", "map_info_public", "uuid:5,", "ret:none,"},
      {"map", "request_map_info_like", "who:777,uuid:5,", "ret:none,"},
      {"rpc", "request_map_info_hate", "who:777,uuid:5,", "ret:none,"},
      // The hate request has no route under "map", nor the others under "rpc".
      {"map", "request_map_info_hate", "who:777,uuid:5,", "<none>"},
      {"rpc", "upload_map", "uuid:777,", "<none>"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.method);
    maps->ClearSeen();
    const auto r = AskBriefly(c.service, c.method, c.json);
    EXPECT_EQ(Json(r), c.reply);
    if (c.reply == "<none>") {
      EXPECT_TRUE(maps->seen().empty());
      continue;
    }
    EXPECT_TRUE(r->ok);
    ASSERT_EQ(maps->seen().size(), 1u);
    EXPECT_EQ(maps->seen()[0].service, c.service);
    EXPECT_EQ(maps->seen()[0].json, c.json);
  }
  // An error answer of the service is a reply that is not ok.
  maps->SetFault("map_info_public", peers::MapFault::NotOk);
  const auto refused = Ask("map_info_public", "uuid:5,", "map");
  ASSERT_TRUE(refused);
  EXPECT_FALSE(refused->ok);
}

TEST_F(MapRequestsTest, WithoutAGateOrWhenItDropsFirstTheAnswerIsNotOk) {
  Serve();
  Attach();
  // No gate session yet: at once, and nothing reaches the service.
  std::shared_ptr<RpcRespone> early;
  ETGateBridge::SendRequest("map", "upload_map", "uuid:1,", [&](const std::shared_ptr<RpcRespone>& r) { early = r; });
  ASSERT_TRUE(early);
  EXPECT_FALSE(early->ok);
  EXPECT_TRUE(maps->seen().empty());

  ASSERT_TRUE(ConnectRealm());
  ASSERT_TRUE(Ask("login")->ok);
  maps->SetFault("upload_map", peers::MapFault::Silent);
  // A quiet service keeps the caller waiting ...
  EXPECT_EQ(AskBriefly("map", "upload_map", "uuid:1,"), nullptr);
  // ... until the gate goes.
  std::shared_ptr<RpcRespone> late;
  ETGateBridge::SendRequest("map", "upload_map", "uuid:1,", [&](const std::shared_ptr<RpcRespone>& r) { late = r; });
  ASSERT_TRUE(Frames([&] { return maps->seen().size() == 2; }));
  OnServer([](peers::AccountServer& a) {
    a.Disconnect(a.AccountOf("device-a"));
    return 0;
  });
  ASSERT_TRUE(Frames([&] { return late != nullptr; }));
  EXPECT_FALSE(late->ok);
}

TEST_F(MapRequestsTest, TheRecordFormGoesOverTheSocketOpenedBesideTheGate) {
  DevConfig::RpcServerAddress = maps->rpcAddress();
  LogIn();
  Attach();
  const size_t statusesAfterLogin = statuses.size();
  ASSERT_TRUE(Frames([] { return RpcClient::ins()->socket->IsConnected(); }));
  const std::string id = peers::DecodeFlat(Json(Ask("upload_map", "uuid:777,", "map")))["id"];
  ASSERT_EQ(id, "100001");
  rpc::MapUpload record;
  record.set_data(kDoc);
  record.set_uuid(id);
  record.set_creator("777");
  std::shared_ptr<RpcRespone> got;
  RpcClient::ins()->SendRequest("map", "upload_map_info", record, [&](const std::shared_ptr<RpcRespone>& r) { got = r; });
  ASSERT_TRUE(Frames([&] { return got != nullptr; }));
  EXPECT_TRUE(got->ok);
  EXPECT_EQ(Json(got), "ret:ok,");
  EXPECT_EQ(maps->Document(100001), kDoc);
  // The socket's own connect never reported to the scripts or the supervisor.
  EXPECT_EQ(statuses.size(), statusesAfterLogin);

  // The gate goes: the socket closes with it.
  OnServer([](peers::AccountServer& a) {
    a.Disconnect(a.AccountOf("device-a"));
    return 0;
  });
  ASSERT_TRUE(Frames([] { return !RpcClient::ins()->socket->IsConnected(); }));
}

}  // namespace

namespace {

// The publish operations against the real peers: what the map service saw, what the callback
// got, and the stored document the web folder serves.
class PublishOverPeersTest : public MapRequestsTest {
 protected:
  void SetUp() override {
    MapRequestsTest::SetUp();
    rt::Application::SetPersistentDataPath((dir / "data").string());
    StaticData::uuid = std::make_shared<std::string>("777");
    DevConfig::RpcServerAddress = maps->rpcAddress();
    LogIn();
    Attach();
    ASSERT_TRUE(Frames([] { return RpcClient::ins()->socket->IsConnected(); }));
  }
  static std::string MapText(const std::string& name) {
    Serializable::Map map;
    map.name = name;
    map.brief = name + " brief";
    Serializable::MapObject o;
    o.prefab = "1001";
    o.layerIndex = 21;
    map.objects.push_back(o);
    return map.ToJson();
  }
  testsupport::TempDir dir{"publish_peers"};
};

TEST_F(PublishOverPeersTest, EachOperationPublishesUnderTheIssuedIdOrFailsAsTheServiceAnswers) {
  enum class Op { Setting, Local, Inner, Ugc };
  const struct {
    const char* what;
    Op op;
    const char* fault;       // on "fault method", "" for none
    const char* faultMethod;
    const char* methods;     // what the service saw, joined by ";"
    bool published;
    int ugc;
  } cases[] = {
      {"setting", Op::Setting, "", "", "upload_map;upload_map_info", true, 0},
      {"local", Op::Local, "", "", "upload_map;upload_map_info", true, 0},
      {"inner", Op::Inner, "", "", "upload_map;upload_map_info_inner", true, 0},
      {"ugc", Op::Ugc, "", "", "upload_map;upload_map_info", true, 1},
      {"local, no id", Op::Local, "noId", "upload_map", "upload_map", false, 0},
      {"local, ret not ok", Op::Local, "retNotOk", "upload_map_info", "upload_map;upload_map_info", false, 0},
      {"setting, first refused", Op::Setting, "notOk", "upload_map", "upload_map", false, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    maps->ClearSeen();
    if (*c.fault) maps->SetFault(c.faultMethod, peers::MapFaultFromText(c.fault));
    const std::string text = MapText(c.what);
    ASSERT_TRUE(MapEditorUtils::WriteLocalMapFile(MapEditorUtils::LocalMapFile("5"), text));
    ASSERT_TRUE(MapEditorUtils::WriteLocalMapFile(MapEditorUtils::LocalMapUgcFile("5"), text));
    std::optional<std::pair<bool, std::string>> got;
    auto local = [&](int code, const std::optional<std::string>& id) { got.emplace(code == 0, id.value_or("")); };
    switch (c.op) {
      case Op::Setting:
        MapObjectRoot::record_json = text;
        MapEditorRunner::auto_id = 5;
        MapEditorStroageData::current_map_name = c.what;
        MapEditorStroageData::current_map_brief = std::string(c.what) + " brief";
        MapEditorUtils::SettingPublish([&](bool ok, const std::string& id) { got.emplace(ok, id); });
        break;
      case Op::Local:
        MapEditorUtils::GeneralPublishLocal("5", local, false);
        break;
      case Op::Inner:
        MapEditorUtils::GeneralPublishLocal("5", local, true);
        break;
      case Op::Ugc:
        MapEditorUtils::GeneralPublishUGC("5", local);
        break;
    }
    ASSERT_TRUE(Frames([&] { return got.has_value(); }));
    if (*c.fault) maps->SetFault(c.faultMethod, peers::MapFault::None);
    const auto seen = maps->seen();
    std::string methods;
    for (const auto& s : seen) methods += (methods.empty() ? "" : ";") + s.method;
    EXPECT_EQ(methods, c.methods);
    EXPECT_EQ(got->first, c.published);
    ASSERT_FALSE(seen.empty());
    EXPECT_EQ(seen[0].json, "uuid:777,");
    if (!c.published) {
      EXPECT_EQ(got->second, "");
      continue;
    }
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[1].uuid, got->second) << "the second request carries the issued id";
    EXPECT_EQ(seen[1].creator, "777");
    EXPECT_EQ(seen[1].name, c.what);
    EXPECT_EQ(seen[1].brief, std::string(c.what) + " brief");
    EXPECT_EQ(seen[1].ugc, c.ugc);
    EXPECT_EQ(maps->Document(std::stoll(got->second)), text);
    EXPECT_EQ(maps->MapsOf("777").back(), std::stoll(got->second));
  }
}

}  // namespace
