// The local map service: the flat argument text, ids, publishing over the record port (real
// frames over TCP), documents served by the web server, the gallery pick, own lists, votes and
// the faults per method, through the gate session as the client sends them.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "net/rpc/rpc_frame.h"
#include "peers_fixture.h"
#include "rpc.pb.h"
#include "tests/support/temp_dir.h"
#include "tools/peers/account_server.h"
#include "tools/peers/http_file_server.h"
#include "tools/peers/map_service.h"
#include "tools/peers/peer_host.h"

namespace peerstest {
namespace {

// Requests are encoded and replies decoded with this one key. No test hands a key to the map
// service, so it has to agree with the one the service uses by itself.
constexpr const char* kKey = "k7m2q9x4v8b3n6p1r5t0wz";
const std::string kDoc = R"({"TAG_FOR_MAP_JSON":1,"name":"hill"})";

// One blocking connection to the record port.
class RecordClient {
 public:
  explicit RecordClient(const std::string& address) {
    const size_t colon = address.rfind(':');
    fd_ = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(uint16_t(std::stoi(address.substr(colon + 1))));
    inet_pton(AF_INET, address.substr(0, colon).c_str(), &a.sin_addr);
    connected_ = connect(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
  }
  ~RecordClient() { close(fd_); }
  bool connected() const { return connected_; }

  // Sends one request; the reply's JSON, or nothing when none came within `ms`.
  std::optional<std::string> Call(uint32_t id, const std::string& method, const rpc::MapUpload& record, int ms = 3000) {
    // The record is nested: the MapUpload bytes go into the Protocol's pb member, the Protocol's
    // bytes into the request's content, and the package into a frame. CallRaw starts at the
    // content, so a test can send bytes that are no Protocol.
    rpc::Protocol p;
    p.set_type(2);
    p.set_pb(record.SerializeAsString());
    return CallRaw(id, method, p.SerializeAsString(), ms);
  }
  // Returns nothing for a failed write, a timeout, a closed connection, a bad frame or a reply
  // with another id, so a test cannot tell these apart. A reply whose json is empty still comes
  // back, as an empty string.
  std::optional<std::string> CallRaw(uint32_t id, const std::string& method, const std::string& content, int ms) {
    rpc::RpcPackage pkg;
    pkg.mutable_request()->set_id(id);
    pkg.mutable_request()->set_service("map");
    pkg.mutable_request()->set_method(method);
    pkg.mutable_request()->set_content(content);
    const std::string bytes = pkg.SerializeAsString();
    auto frame = RpcFrame::Encode(std::vector<uint8_t>(bytes.begin(), bytes.end()), kKey, 64);
    if (!frame || write(fd_, frame->data(), frame->size()) != ssize_t(frame->size())) return std::nullopt;
    for (;;) {
      // The reader is asked before the socket, because an earlier read may already have brought in
      // the whole frame; polling first could wait for bytes that never come.
      rpc::RpcPackage in;
      switch (reader_.Next(kKey, in)) {
        case RpcFrameReader::Result::Package: {
          // One call at a time per connection: the next package must answer this id, as replies to
          // other ids are neither skipped nor kept.
          if (!in.has_response() || in.response().id() != id) return std::nullopt;
          rpc::Protocol answer;
          if (!answer.ParseFromString(in.response().content())) return std::nullopt;
          return answer.json();
        }
        case RpcFrameReader::Result::Bad:
          return std::nullopt;
        case RpcFrameReader::Result::NeedMore:
          break;
      }
      // `ms` limits each wait, not the whole call: a reply arriving in pieces starts it afresh
      // with every piece.
      pollfd pfd{fd_, POLLIN, 0};
      if (poll(&pfd, 1, ms) <= 0) return std::nullopt;
      const ssize_t n = read(fd_, reader_.space(), reader_.spaceSize());
      if (n <= 0) return std::nullopt;
      reader_.Received(size_t(n));
    }
  }

 private:
  int fd_ = -1;
  bool connected_ = false;
  RpcFrameReader reader_;
};

// A plain GET on the loopback web server: "status body".
std::string HttpGet(uint16_t port, const std::string& path) {
  // Reads until the server closes or stays quiet for five seconds. The request does not ask for
  // the connection to be closed, so a server that kept it open would cost that wait on each call.
  // A failed connect or write leaves the reply empty.
  const int fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(port);
  inet_pton(AF_INET, "127.0.0.1", &a.sin_addr);
  std::string reply;
  if (connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0) {
    const std::string req = "GET " + path + " HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n";
    if (write(fd, req.data(), req.size()) == ssize_t(req.size())) {
      char buf[4096];
      for (pollfd pfd{fd, POLLIN, 0}; poll(&pfd, 1, 5000) > 0;) {
        const ssize_t n = read(fd, buf, sizeof buf);
        if (n <= 0) break;
        reply.append(buf, size_t(n));
      }
    }
  }
  close(fd);
  // In a reply starting "HTTP/1.1 404" the first space is at 8, so the status is the three
  // characters from 9. The body begins after the four characters that end the headers.
  const size_t sp = reply.find(' '), body = reply.find("\r\n\r\n");
  if (sp == std::string::npos || body == std::string::npos) return "no answer";
  return reply.substr(sp + 1, 3) + " " + reply.substr(body + 4);
}

rpc::MapUpload Upload(const std::string& id, const std::string& creator, const std::string& data = kDoc) {
  rpc::MapUpload r;
  r.set_data(data);
  r.set_uuid(id);
  r.set_creator(creator);
  r.set_name("hill");
  r.set_brief("a hill");
  return r;
}

class MapServiceTest : public ::testing::Test {
 protected:
  // Port 0 lets the system choose free ports, so the realm's address is known only once the
  // account server exists, and it is asked for through the host. The map service is attached
  // before the login, so the gate session finds it in place from its first request.
  void Start(peers::MapServiceConfig config = {}) {
    maps = std::make_unique<peers::MapService>(config);
    host = std::make_unique<peers::PeerHost>();
    account = host->Make<peers::AccountServer>(peers::AccountConfig{}, nullptr, std::string("127.0.0.1:0"),
                                               std::string("127.0.0.1:0"));
    maps->AttachTo(*host, *account);
    realm = host->Run([this](rt::net::Framework&) { return account->realmAddress(); });
    gate = Login();
    ASSERT_TRUE(gate);
  }
  // Stops the service side while the client's framework and the gate session still live; the
  // members' own destructors would drop the gate session first. Resetting an empty pointer does
  // nothing.
  void TearDown() override {
    host.reset();
    maps.reset();
  }
  // The realm's answer names a gate address and a key, and the key is then presented at that
  // address. The realm session is let go after the gate call. Null when either call fails.
  std::shared_ptr<rt::net::Session> Login() {
    auto r = client.Connect(realm);
    account::C2R_Login login;
    login.set_account("device");
    auto answer = std::dynamic_pointer_cast<account::R2C_Login>(client.CallAndWait(*r, login));
    if (!answer) return nullptr;
    auto g = client.Connect(answer->address());
    account::C2G_LoginGate enter;
    enter.set_key(answer->key());
    auto welcome = client.CallAndWait(*g, enter);
    r->Dispose();
    return welcome ? g : nullptr;
  }
  // A text request over the gate: the reply, "error" for an error answer, "none" when unanswered.
  std::string Text(const std::string& method, const std::string& json, const std::string& service = "map") {
    account::C2G_MapServiceReq req;
    req.set_service(service);
    req.set_method(method);
    req.set_json(json);
    auto t = gate->Call(req);
    // Waits 300 ms instead of the client's ten-second kWait, because a request under the silent
    // fault uses up the whole wait.
    if (!client.fw.RunUntil([&] { return t.IsCompleted(); }, std::chrono::milliseconds(300))) return "none";
    try {
      // Result() throws when the call was answered with an error, which is how the NotOk fault
      // becomes "error". An answer of another class leaves the cast null.
      auto ack = std::dynamic_pointer_cast<account::G2C_MapServiceAck>(t.Result());
      return ack ? ack->json() : "wrong type";
    } catch (const std::exception&) {
      return "error";
    }
  }
  // upload_map then the record: the published id.
  std::string Publish(const std::string& player) {
    const auto id = peers::DecodeFlat(Text("upload_map", "uuid:" + player + ","))["id"];
    RecordClient rc(maps->rpcAddress());
    EXPECT_EQ(rc.Call(1, "upload_map_info", Upload(id, player)), "ret:ok,");
    return id;
  }

  TestClient client;
  std::unique_ptr<peers::MapService> maps;
  std::unique_ptr<peers::PeerHost> host;
  peers::AccountServer* account = nullptr;
  std::string realm;
  std::shared_ptr<rt::net::Session> gate;
};

TEST(MapServiceText, FlatTextAndIds) {
  const struct {
    const char* text;
    std::map<std::string, std::string> want;
  } cases[] = {
      {"uuid:88,", {{"uuid", "88"}}},
      {"who:7,uuid:101,", {{"who", "7"}, {"uuid", "101"}}},
      {"uuid:88", {}},            // text after the last comma is dropped
      {"", {}},
      {"101,102,", {{"", "102"}}},  // values without keys land under the empty key
      {"a:1,a:2,", {{"a", "2"}}},
  };
  for (const auto& c : cases) EXPECT_EQ(peers::DecodeFlat(c.text), c.want) << c.text;
  for (const char* good : {"1", "100001", "9223372036854775807"}) EXPECT_TRUE(peers::IsMapId(good)) << good;
  // The range is that of a positive int64: 9223372036854775807 passes and one more is refused.
  // Nineteen zeros and a 1 are refused although the value is small. Ids also become part of file
  // names such as map_100001.json.
  for (const char* bad : {"", "0", "-1", "12a", "../1", "9223372036854775808", "00000000000000000001"})
    EXPECT_FALSE(peers::IsMapId(bad)) << bad;
}

TEST_F(MapServiceTest, PublishStoresTheDocumentUnderTheIssuedIdAndTheWebServerServesIt) {
  testsupport::TempDir dir("maps");
  peers::MapServiceConfig config;
  // This subdirectory is not made here, so the service has to create it before it can store a
  // document.
  config.dataDir = (dir.path() / "maps").string();
  Start(config);
  EXPECT_EQ(Text("upload_map", "uuid:777,"), "ret:ok,id:100001,");
  EXPECT_EQ(Text("upload_map", "uuid:777,"), "ret:ok,id:100002,");
  EXPECT_EQ(Text("upload_map", ""), "ret:no_player,");
  RecordClient rc(maps->rpcAddress());
  ASSERT_TRUE(rc.connected());
  // What a record may not publish: an id never issued, no creator, no map document.
  EXPECT_EQ(rc.Call(1, "upload_map_info", Upload("555", "777")), "ret:unknown_id,");
  // A refusal does not use up the id: 100001 is turned down here and in the next call, then
  // published by call 5.
  EXPECT_EQ(rc.Call(2, "upload_map_info", Upload("100001", "")), "ret:no_creator,");
  EXPECT_EQ(rc.Call(3, "upload_map_info", Upload("100001", "777", "{\"name\":1}")), "ret:bad_map,");
  // Both bytes have the varint continuation bit set, so the content ends inside a protobuf tag and
  // cannot be parsed.
  EXPECT_EQ(rc.CallRaw(4, "upload_map_info", "\xff\xff", 3000), "ret:bad_record,");
  EXPECT_EQ(rc.Call(5, "upload_map_info_inner", Upload("100001", "777")), "ret:ok,");
  // An id publishes once.
  EXPECT_EQ(rc.Call(6, "upload_map_info", Upload("100001", "777")), "ret:unknown_id,");
  EXPECT_EQ(maps->Document(100001), kDoc);
  std::ifstream in(dir.path() / "maps" / "map_100001.json", std::ios::binary);
  std::stringstream file;
  file << in.rdbuf();
  EXPECT_EQ(file.str(), kDoc);

  peers::HttpFileServer http;
  maps->ServeOn(http);
  auto get = [&](const std::string& path) { return HttpGet(http.port(), path); };
  EXPECT_EQ(get("/maps/map_100001.json"), "200 " + kDoc);
  EXPECT_EQ(get("/maps/map_100002.json"), "404 Document not found");
  EXPECT_EQ(get("/maps/map_..%2F1.json").substr(0, 3), "404");

  const auto seen = maps->seen();
  // Requests are listed in order of arrival, refused ones included: three texts at 0 to 2, four
  // refused records at 3 to 6, and the accepted record at 7.
  ASSERT_GE(seen.size(), 8u);
  EXPECT_EQ(seen[0].method, "upload_map");
  EXPECT_EQ(seen[0].json, "uuid:777,");
  EXPECT_TRUE(seen[7].record);
  EXPECT_EQ(seen[7].method, "upload_map_info_inner");
  EXPECT_EQ(seen[7].uuid, "100001");
  EXPECT_EQ(seen[7].creator, "777");
  EXPECT_EQ(seen[7].name, "hill");
}

TEST_F(MapServiceTest, GalleryListsAndVotes) {
  Start();
  EXPECT_EQ(Text("map_info_gallery_one", "uuid:88,"), "msg:none,");
  EXPECT_EQ(Text("map_info_my_gallery_all", "uuid:777,"), "");
  // The declarators run left to right, so a, b, c is the publish order, which the lists and the
  // round robin below depend on.
  const std::string a = Publish("777"), b = Publish("900"), c = Publish("777");
  EXPECT_EQ(Text("map_info_my_gallery_all", "uuid:777,"), a + "," + c + ",");
  EXPECT_EQ(Text("map_info_my_gallery_all", "uuid:900,"), b + ",");
  // Round robin in publish order.
  for (const std::string& want : {a, b, c, a})
    EXPECT_EQ(Text("map_info_gallery_one", "uuid:88,"), "ret:ok,uuid:" + want + ",like:0,");

  EXPECT_EQ(Text("request_map_info_like", "who:1,uuid:" + a + ","), "ret:ok,");
  EXPECT_EQ(Text("request_map_info_like", "who:2,uuid:" + a + ","), "ret:ok,");
  // One vote per player and map, whichever kind.
  EXPECT_EQ(Text("request_map_info_hate", "who:1,uuid:" + a + ",", "rpc"), "ret:voted,");
  EXPECT_EQ(Text("request_map_info_hate", "who:3,uuid:" + a + ",", "rpc"), "ret:ok,");
  EXPECT_EQ(Text("request_map_info_like", "who:1,uuid:424242,"), "ret:none,");
  EXPECT_EQ(Text("request_map_info_like", "uuid:" + a + ","), "ret:none,");
  EXPECT_EQ(Text("map_info_public", "uuid:" + a + ","), "ret:ok,uuid:" + a + ",like:2,hate:1,");
  EXPECT_EQ(Text("map_info_public", "uuid:424242,"), "ret:none,");
  // The last pick was a, so b is next: the votes and lookups in between have not moved the
  // rotation.
  EXPECT_EQ(Text("map_info_gallery_one", "uuid:88,"), "ret:ok,uuid:" + b + ",like:0,");
  EXPECT_EQ(maps->Likes(std::stoll(a)), 2);
  EXPECT_EQ(maps->Hates(std::stoll(a)), 1);
  EXPECT_EQ(maps->MapsOf("777"), (std::vector<int64_t>{std::stoll(a), std::stoll(c)}));

  RecordClient rc(maps->rpcAddress());
  // This method takes id 3, which was never issued, where upload_map_info answers ret:unknown_id;
  // an empty id is still refused.
  EXPECT_EQ(rc.Call(9, "request_map_cloud_upload", Upload("3", "777")), "ret:ok,uuid:3,");
  EXPECT_EQ(rc.Call(10, "request_map_cloud_upload", Upload("", "777")), "ret:bad_record,");
}

TEST_F(MapServiceTest, GalleryPickFixedAndNone) {
  peers::MapServiceConfig config;
  config.maps[500] = {{"creator", "9"}, {"data", kDoc}, {"like", 1500}};
  config.maps[501] = {{"creator", "9"}, {"data", kDoc}};
  config.gallery = "fixed";
  config.galleryId = 501;
  // Lies below the stored ids. The next id is then one past the highest of them, 501 + 1 = 502, so
  // it cannot clash with a stored map.
  config.firstMapId = 400;
  Start(config);
  for (int i = 0; i < 2; ++i) EXPECT_EQ(Text("map_info_gallery_one", "uuid:88,"), "ret:ok,uuid:501,like:0,");
  // Fresh ids follow the stored ones.
  EXPECT_EQ(Text("upload_map", "uuid:9,"), "ret:ok,id:502,");
  EXPECT_EQ(Text("map_info_public", "uuid:500,"), "ret:ok,uuid:500,like:1500,hate:0,");
  maps.reset();
  host.reset();
  // The same two maps stay configured, so "msg:none," comes from the setting and not from an empty
  // gallery.
  config.gallery = "none";
  Start(config);
  EXPECT_EQ(Text("map_info_gallery_one", "uuid:88,"), "msg:none,");
}

TEST_F(MapServiceTest, FaultsPerMethod) {
  Start();
  // Published while no fault is set, since Publish itself uses two of the methods that are made to
  // fail below.
  const std::string id = Publish("777");
  const struct {
    const char* method;
    peers::MapFault fault;
    std::string arg, want;
  } cases[] = {
      {"upload_map", peers::MapFault::Silent, "uuid:1,", "none"},
      {"upload_map", peers::MapFault::NotOk, "uuid:1,", "error"},
      {"upload_map", peers::MapFault::RetNotOk, "uuid:1,", "ret:fail,"},
      {"upload_map", peers::MapFault::NoId, "uuid:1,", "ret:ok,"},
      {"map_info_public", peers::MapFault::RetNotOk, "uuid:" + id + ",", "ret:fail,"},
      {"map_info_public", peers::MapFault::None, "uuid:" + id + ",", "ret:ok,uuid:" + id + ",like:0,hate:0,"},
      {"request_map_info_hate", peers::MapFault::NotOk, "who:1,uuid:" + id + ",", "error"},
  };
  for (const auto& c : cases) {
    // The fault is cleared after each case, so a row meets only its own. The None row also shows
    // map_info_public working again after RetNotOk.
    maps->SetFault(c.method, c.fault);
    EXPECT_EQ(Text(c.method, c.arg), c.want) << c.method << " " << int(c.fault);
    maps->SetFault(c.method, peers::MapFault::None);
  }
  // The record port: a silent or refused method gets no reply, "ret" not "ok" its text.
  RecordClient rc(maps->rpcAddress());
  maps->SetFault("upload_map_info", peers::MapFault::NotOk);
  EXPECT_EQ(rc.Call(1, "upload_map_info", Upload(id, "777"), 200), std::nullopt);
  maps->SetFault("upload_map_info", peers::MapFault::RetNotOk);
  // The id is already published, so without the fault the answer would be ret:unknown_id; the
  // fault goes before the check of the record.
  EXPECT_EQ(rc.Call(2, "upload_map_info", Upload(id, "777")), "ret:fail,");

  EXPECT_THROW(peers::MapFaultFromText("sometimes"), std::invalid_argument);
  EXPECT_EQ(peers::MapFaultFromText("noId"), peers::MapFault::NoId);
}

TEST(MapServiceConfigJson, RefusesWhatDoesNotFit) {
  const struct {
    const char* json;
    const char* error;
  } cases[] = {
      {R"({"firstMapId": 0})", "firstMapId must be at least 1"},
      {R"({"gallery": "random"})", "gallery must be"},
      {R"({"maps": {"x1": {}}})", "no map id"},
      {R"({"faults": {"upload_map": "often"}})", "unknown map fault"},
      {R"({"firstMapId": 2.5})", "firstMapId"},
  };
  for (const auto& c : cases) {
    try {
      peers::MapServiceConfig::FromJson(nlohmann::ordered_json::parse(c.json));
      ADD_FAILURE() << c.json;
    } catch (const std::invalid_argument& e) {
      EXPECT_NE(std::string(e.what()).find(c.error), std::string::npos) << e.what();
    }
  }
  const auto ok = peers::MapServiceConfig::FromJson(
      nlohmann::ordered_json::parse(R"({"gallery":"fixed","galleryId":7,"faults":{"map_info_public":"silent"}})"));
  EXPECT_EQ(ok.galleryId, 7);
  EXPECT_EQ(ok.faults.at("map_info_public"), peers::MapFault::Silent);
}

}  // namespace
}  // namespace peerstest
