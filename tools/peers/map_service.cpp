/*
 * Answers map requests that arrive in two forms and keeps the published maps in memory. Text
 * requests go through HandleText to Dispatch and records through HandleRecord to Publish; both
 * paths log the request, look up a fault for its method and then act, under mutex_. Publishing
 * takes two steps: upload_map puts a new id into issued_, and a later upload_map_info naming that
 * id passes Publish's checks and reaches Store, after which Document and the web handler can find
 * it. The constructor loads the preset maps before it starts the record port's thread, and the
 * destructor joins that thread while the shared state still exists.
 */
#include "tools/peers/map_service.h"

#include <charconv>
#include <deque>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <thread>

#include <asio.hpp>

#include "account.pb.h"
#include "net/rpc/rpc_frame.h"
#include "rpc.pb.h"
#include "tools/peers/account_server.h"
#include "tools/peers/http_file_server.h"
#include "tools/peers/json_numbers.h"
#include "tools/peers/peer_host.h"

namespace peers {

namespace {

// Ten characters long; the offsets 10, 15 and 16 in ServeOn are counted from this length and must
// change with it.
constexpr const char* kMapsPrefix = "/maps/map_";

// Builds replies such as "ret:ok,id:100001,". Nothing is escaped, so a ':' or ',' inside a value
// splits it when DecodeFlat reads the text back.
std::string Flat(std::initializer_list<std::pair<const char*, std::string>> pairs) {
  std::string out;
  for (const auto& [k, v] : pairs) out += std::string(k) + ":" + v + ",";
  return out;
}

// Returns 0 for text that is no map id. Valid ids start at 1, so callers can use 0 as "no id"
// without a separate flag.
int64_t ParseId(std::string_view text) {
  if (!IsMapId(text)) return 0;
  int64_t v = 0;
  std::from_chars(text.data(), text.data() + text.size(), v);
  return v;
}

// The documents the editor writes carry this tag after their first character.
bool LooksLikeMap(const std::string& text) {
  const size_t at = text.find("TAG_FOR_MAP_JSON");
  // A tag at position 0 is refused as well: at least one character has to come before it.
  return at != std::string::npos && at > 0;
}

std::pair<std::string, uint16_t> SplitAddress(const std::string& address) {
  const size_t colon = address.rfind(':');
  if (colon == std::string::npos) throw std::invalid_argument("no port in " + address);
  int port = 0;
  const std::string p = address.substr(colon + 1);
  auto [end, ec] = std::from_chars(p.data(), p.data() + p.size(), port);
  // Comparing end with the end of the text refuses trailing characters: "80x" parses as 80 but
  // stops one character early. An empty port fails through ec.
  if (ec != std::errc() || end != p.data() + p.size() || port < 0 || port > 65535)
    throw std::invalid_argument("bad port in " + address);
  return {address.substr(0, colon), uint16_t(port)};
}

}  // namespace

// A repeated key keeps its last value. The key is not cleared after a ',', so "a:1,2," stores "1"
// and then "2" under "a"; with two colons, as in "a:b:c,", the key is "b" and "a" is lost.
std::map<std::string, std::string> DecodeFlat(std::string_view text) {
  std::map<std::string, std::string> out;
  std::string key, cur;
  for (char c : text) {
    if (c == ':') {
      key = cur;
      cur.clear();
    } else if (c == ',') {
      out[key] = cur;
      cur.clear();
    } else {
      cur += c;
    }
  }
  return out;
}

// The limit of 19 digits matches the longest int64_t value, and from_chars still reports 19-digit
// numbers that exceed it. Leading zeros pass, so "007" is an id and ParseId reads it as 7.
bool IsMapId(std::string_view text) {
  if (text.empty() || text.size() > 19) return false;
  for (char c : text)
    if (c < '0' || c > '9') return false;
  int64_t v = 0;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
  return ec == std::errc() && end == text.data() + text.size() && v > 0;
}

// Unknown text throws, so a misspelled fault stops the configuration from loading and does not
// quietly count as "none".
MapFault MapFaultFromText(const std::string& text) {
  if (text.empty() || text == "none") return MapFault::None;
  if (text == "silent") return MapFault::Silent;
  if (text == "notOk") return MapFault::NotOk;
  if (text == "retNotOk") return MapFault::RetNotOk;
  if (text == "noId") return MapFault::NoId;
  throw std::invalid_argument("unknown map fault \"" + text + "\"");
}

// A missing key keeps the member's default, because each lookup passes the current value as its
// fallback.
MapServiceConfig MapServiceConfig::FromJson(const nlohmann::ordered_json& j) {
  if (!j.is_object()) throw std::invalid_argument("the map configuration is not a JSON object");
  MapServiceConfig c;
  c.firstMapId = WholeNumberOr(j, "firstMapId", c.firstMapId);
  if (c.firstMapId < 1) throw std::invalid_argument("firstMapId must be at least 1");
  c.gallery = j.value("gallery", c.gallery);
  if (c.gallery != "roundRobin" && c.gallery != "fixed" && c.gallery != "none")
    throw std::invalid_argument("gallery must be roundRobin, fixed or none");
  c.galleryId = WholeNumberOr(j, "galleryId", c.galleryId);
  if (j.contains("maps"))
    for (const auto& [id, map] : j.at("maps").items()) {
      if (!IsMapId(id) || !map.is_object()) throw std::invalid_argument("maps: \"" + id + "\" is no map id with a map");
      // Keys that differ only in leading zeros, such as "7" and "07", land on the same id, and the
      // later one wins. The map's own fields are read in the MapService constructor.
      c.maps[ParseId(id)] = map;
    }
  if (j.contains("faults"))
    for (const auto& [method, fault] : j.at("faults").items()) c.faults[method] = MapFaultFromText(fault.get<std::string>());
  c.rpcAddress = j.value("rpcAddress", c.rpcAddress);
  c.rpcKey = j.value("rpcKey", c.rpcKey);
  c.dataDir = j.value("dataDir", c.dataDir);
  c.maxDocumentBytes = WholeNumberOr(j, "maxDocumentBytes", c.maxDocumentBytes);
  return c;
}

// The record port: one asio thread, any number of connections, each reassembling its frames.
struct MapService::Rpc {
  // One client connection. The handlers hold a shared_ptr to it, so it lives as long as a read or
  // write is pending and is freed once the last handler is gone.
  struct Conn : std::enable_shared_from_this<Conn> {
    Conn(Rpc& r, asio::ip::tcp::socket s) : rpc(r), socket(std::move(s)) {}
    // Reads straight into the reader's free space. OnRead starts the next read only after
    // NeedMore, so there is one read at a time and the buffer is not changed under it.
    void Read() {
      socket.async_read_some(asio::buffer(reader.space(), reader.spaceSize()),
                             [self = shared_from_this()](const std::error_code& ec, size_t n) { self->OnRead(ec, n); });
    }
    void OnRead(const std::error_code& ec, size_t n) {
      // Returning without a new Read drops this handler's reference, which lets the connection
      // end.
      if (ec || n == 0) return Close();
      reader.Received(n);
      // One read can bring several frames or just part of one, so the loop takes out packages
      // until the reader asks for more bytes.
      for (;;) {
        rpc::RpcPackage pkg;
        switch (reader.Next(rpc.key, pkg)) {
          case RpcFrameReader::Result::NeedMore:
            return Read();
          case RpcFrameReader::Result::Bad:
            return Close();
          case RpcFrameReader::Result::Package:
            break;
        }
        if (!pkg.has_request()) continue;
        const rpc::RpcRequest& req = pkg.request();
        // Runs on the record port's thread; HandleRecord takes the service's mutex itself, so no
        // lock may be held here.
        std::optional<Answer> a = rpc.owner.HandleRecord(req.service(), req.method(), req.content());
        // An error has no form on this channel: the client hears its time-out.
        if (!a || !a->ok) continue;
        rpc::Protocol p;
        // Replies are type 1 with their text in json, whereas HandleRecord accepts requests of
        // type 2 with the record in pb.
        p.set_type(1);
        p.set_json(a->json);
        rpc::RpcPackage out;
        // The request's id is copied into the response to tie the two together.
        out.mutable_response()->set_id(req.id());
        out.mutable_response()->set_content(p.SerializeAsString());
        const std::string bytes = out.SerializeAsString();
        auto frame = RpcFrame::Encode(std::vector<uint8_t>(bytes.begin(), bytes.end()), rpc.key, 1024);
        if (frame) Write(std::move(*frame));
      }
    }
    // Queues a frame and starts writing only if none is in flight. With one frame being sent, a
    // second push makes the size 2 and just waits; WriteNext's handler picks it up. Overlapping
    // async_write calls on one socket could mix their bytes.
    void Write(std::vector<uint8_t> frame) {
      pending.push_back(std::move(frame));
      if (pending.size() == 1) WriteNext();
    }
    // The frame stays at the front of the queue until its write completes, since asio does not
    // copy the buffer. Pushing to the back of a deque leaves references to its elements valid.
    void WriteNext() {
      asio::async_write(socket, asio::buffer(pending.front()), [self = shared_from_this()](const std::error_code& ec, size_t) {
        if (ec) return self->Close();
        self->pending.pop_front();
        if (!self->pending.empty()) self->WriteNext();
      });
    }
    // Closing cancels the pending operations; their handlers then run with an error and release
    // their references.
    void Close() {
      std::error_code ignored;
      socket.close(ignored);
    }
    Rpc& rpc;
    asio::ip::tcp::socket socket;
    RpcFrameReader reader;
    std::deque<std::vector<uint8_t>> pending;
  };

  // Opens and binds before the thread starts, so a bad or occupied address throws from the
  // constructor and the port is known once it returns. The host must be a numeric address, as
  // make_address does no name lookup.
  Rpc(MapService& o, const std::string& address, std::string k) : owner(o), key(std::move(k)) {
    const auto [host, port] = SplitAddress(address);
    const asio::ip::tcp::endpoint endpoint(asio::ip::make_address(host), port);
    acceptor.open(endpoint.protocol());
    acceptor.set_option(asio::ip::tcp::acceptor::reuse_address(true));
    acceptor.bind(endpoint);
    acceptor.listen();
    // Must come before io.run(), which returns at once when it has no work.
    Accept();
    thread = std::thread([this] { io.run(); });
  }
  ~Rpc() {
    // The acceptor is closed on the io thread because asio objects may not be used from two
    // threads at once. Stopping the context makes run() return, so the join can finish.
    asio::post(io, [this] {
      std::error_code ignored;
      acceptor.close(ignored);
      io.stop();
    });
    thread.join();
  }
  void Accept() {
    acceptor.async_accept([this](const std::error_code& ec, asio::ip::tcp::socket socket) {
      // Once the acceptor is closed the chain ends here. Other accept errors skip the connection
      // but still start the next accept.
      if (!acceptor.is_open()) return;
      if (!ec) std::make_shared<Conn>(*this, std::move(socket))->Read();
      Accept();
    });
  }

  MapService& owner;
  std::string key;
  // Has to be declared before acceptor, which is built from it and must be destroyed first. The
  // hint 1 says that a single thread runs the context.
  asio::io_context io{1};
  asio::ip::tcp::acceptor acceptor{io};
  std::thread thread;
};

// nextId_ reads the member config_, not the moved-from parameter, and so depends on config_ being
// declared before it.
MapService::MapService(MapServiceConfig config) : config_(std::move(config)), nextId_(config_.firstMapId) {
  if (!config_.dataDir.empty()) std::filesystem::create_directories(config_.dataDir);
  // No lock is needed yet, as no other thread knows the service. The maps come in ascending id
  // order, which becomes their publish order.
  for (const auto& [id, m] : config_.maps) {
    Published p;
    p.creator = m.value("creator", std::string());
    p.name = m.value("name", std::string());
    p.brief = m.value("brief", std::string());
    p.data = m.value("data", std::string());
    p.like = WholeNumberOr(m, "like", int64_t(0));
    p.hate = WholeNumberOr(m, "hate", int64_t(0));
    Store(id, p);
    // Keeps new ids clear of the preset ones: with firstMapId 100001 and a preset map 100005, the
    // first issued id is 100006.
    if (id >= nextId_) nextId_ = id + 1;
  }
  // Comes last because the port's thread may call HandleRecord as soon as it runs, and by then the
  // maps and nextId_ must be ready.
  rpc_ = std::make_unique<Rpc>(*this, config_.rpcAddress, config_.rpcKey);
}

// Defined here because deleting the unique_ptr needs the complete Rpc type. The reset joins the
// port's thread before the other members are destroyed.
MapService::~MapService() { rpc_.reset(); }

// Asks the socket for its address, so a configured port 0 comes back as the port the system chose.
std::string MapService::rpcAddress() const {
  const auto endpoint = rpc_->acceptor.local_endpoint();
  return endpoint.address().to_string() + ":" + std::to_string(endpoint.port());
}

// Callers hold mutex_, except the constructor. An id enters order_ only the first time, which
// keeps order_ free of duplicates and in step with maps_. The file gets the document alone;
// creator, name and counts stay in memory.
void MapService::Store(int64_t id, const Published& map) {
  if (!maps_.count(id)) order_.push_back(id);
  maps_[id] = map;
  if (config_.dataDir.empty()) return;
  const auto path = std::filesystem::path(config_.dataDir) / ("map_" + std::to_string(id) + ".json");
  std::ofstream(path, std::ios::binary | std::ios::trunc) << map.data;
}

std::optional<MapService::Answer> MapService::HandleText(const std::string& service, const std::string& method,
                                                         const std::string& json) {
  std::lock_guard lock(mutex_);
  Seen s;
  s.service = service;
  s.method = method;
  s.json = json;
  // Logged before the fault check, so seen() also shows requests that get no answer.
  seen_.push_back(std::move(s));
  const auto fault = config_.faults.find(method);
  const MapFault f = fault == config_.faults.end() ? MapFault::None : fault->second;
  // These three faults return before Dispatch, so the request changes nothing: no id is issued and
  // no vote is counted.
  if (f == MapFault::Silent) return std::nullopt;
  if (f == MapFault::NotOk) return Answer{false, ""};
  if (f == MapFault::RetNotOk) return Answer{true, Flat({{"ret", "fail"}})};
  const auto args = DecodeFlat(json);
  Answer a = Dispatch(method, args);
  // Dispatch has already run, so the id is issued and used up; just the reply lacks it.
  if (f == MapFault::NoId && method == "upload_map") a.json = Flat({{"ret", "ok"}});
  return a;
}

// Expects mutex_ to be held. The argument "uuid" changes meaning by method: it names the player
// for upload_map and map_info_my_gallery_all, and the map for map_info_public and the votes, where
// "who" is the player.
MapService::Answer MapService::Dispatch(const std::string& method, const std::map<std::string, std::string>& args) {
  auto arg = [&args](const char* key) {
    auto it = args.find(key);
    return it == args.end() ? std::string() : it->second;
  };
  if (method == "upload_map") {
    if (arg("uuid").empty()) return {true, Flat({{"ret", "no_player"}})};
    const int64_t id = nextId_++;
    // Publish accepts an upload only for an id noted here.
    issued_.insert(id);
    return {true, Flat({{"ret", "ok"}, {"id", std::to_string(id)}})};
  }
  if (method == "map_info_gallery_one") {
    int64_t pick = 0;
    if (config_.gallery == "fixed") {
      // A fixed id that is not published falls back to 0, which gives the same "none" reply as an
      // empty gallery.
      pick = maps_.count(config_.galleryId) ? config_.galleryId : 0;
    } else if (config_.gallery == "roundRobin" && !order_.empty()) {
      // With three maps, turns 0 to 3 pick positions 0, 1, 2 and 0. The remainder uses the current
      // count, so a new map joins the rotation at once; the check for an empty list prevents a
      // division by zero.
      pick = order_[galleryTurn_++ % order_.size()];
    }
    if (pick == 0) return {true, Flat({{"msg", "none"}})};
    return {true, Flat({{"ret", "ok"}, {"uuid", std::to_string(pick)}, {"like", std::to_string(maps_[pick].like)}})};
  }
  if (method == "map_info_my_gallery_all") {
    // This reply is a bare list such as "100001,100004," without keys, so DecodeFlat cannot turn
    // it into pairs. An empty player gets an empty list, although preset maps may have an empty
    // creator.
    std::string out;
    const std::string player = arg("uuid");
    for (int64_t id : order_)
      if (!player.empty() && maps_[id].creator == player) out += std::to_string(id) + ",";
    return {true, out};
  }
  const int64_t map = ParseId(arg("uuid"));
  auto it = maps_.find(map);
  if (method == "map_info_public") {
    if (it == maps_.end()) return {true, Flat({{"ret", "none"}})};
    return {true, Flat({{"ret", "ok"},
                        {"uuid", std::to_string(map)},
                        {"like", std::to_string(it->second.like)},
                        {"hate", std::to_string(it->second.hate)}})};
  }
  if (method == "request_map_info_like" || method == "request_map_info_hate") {
    const std::string who = arg("who");
    if (it == maps_.end() || who.empty()) return {true, Flat({{"ret", "none"}})};
    // One vote, like or hate, per player and map.
    if (!votes_.insert({who, map}).second) return {true, Flat({{"ret", "voted"}})};
    ++(method == "request_map_info_like" ? it->second.like : it->second.hate);
    return {true, Flat({{"ret", "ok"}})};
  }
  return {true, Flat({{"ret", "unknown_method"}})};
}

// Parsing is done before the lock is taken, as it touches no shared state. A record counts as
// parsed only if the outer message, its type and the inner message all fit; otherwise it is still
// logged, with the record fields left empty.
std::optional<MapService::Answer> MapService::HandleRecord(const std::string& service, const std::string& method,
                                                           const std::string& protocol) {
  rpc::Protocol p;
  rpc::MapUpload record;
  const bool parsed = p.ParseFromString(protocol) && p.type() == 2 && record.ParseFromString(p.pb());
  std::lock_guard lock(mutex_);
  Seen s;
  s.service = service;
  s.method = method;
  s.json = p.json();
  s.record = true;
  if (parsed) {
    s.data = record.data();
    s.uuid = record.uuid();
    s.creator = record.creator();
    s.name = record.name();
    s.brief = record.brief();
    s.ugc = record.ugc();
  }
  seen_.push_back(std::move(s));
  const auto fault = config_.faults.find(method);
  const MapFault f = fault == config_.faults.end() ? MapFault::None : fault->second;
  // NotOk acts like Silent here, because the record channel cannot carry an error.
  if (f == MapFault::Silent || f == MapFault::NotOk) return std::nullopt;
  if (f == MapFault::RetNotOk) return Answer{true, Flat({{"ret", "fail"}})};
  if (!parsed) return Answer{true, Flat({{"ret", "bad_record"}})};
  return Publish(method, record);
}

// Expects mutex_ to be held. Cloud uploads are kept under the creator and the client's own id,
// which need not be a map id, and a later upload under the same pair replaces the text.
MapService::Answer MapService::Publish(const std::string& method, const rpc::MapUpload& record) {
  if (method == "request_map_cloud_upload") {
    if (record.creator().empty() || record.uuid().empty()) return {true, Flat({{"ret", "bad_record"}})};
    cloud_[{record.creator(), record.uuid()}] = record.data();
    return {true, Flat({{"ret", "ok"}, {"uuid", record.uuid()}})};
  }
  if (method != "upload_map_info" && method != "upload_map_info_inner") return {true, Flat({{"ret", "unknown_method"}})};
  const int64_t id = ParseId(record.uuid());
  // Only an id this service issued, once.
  if (id == 0 || !issued_.count(id)) return {true, Flat({{"ret", "unknown_id"}})};
  if (record.creator().empty()) return {true, Flat({{"ret", "no_creator"}})};
  if (record.data().size() > config_.maxDocumentBytes || !LooksLikeMap(record.data()))
    return {true, Flat({{"ret", "bad_map"}})};
  // The id is used up only after the checks have passed, so a refused upload can be sent again
  // with the same id. A document of exactly maxDocumentBytes is still accepted.
  issued_.erase(id);
  Published map;
  map.creator = record.creator();
  map.name = record.name();
  map.brief = record.brief();
  map.data = record.data();
  Store(id, map);
  return {true, Flat({{"ret", "ok"}})};
}

// Run waits, so the handler is in place when this returns. The handler keeps a pointer to this
// service, which must therefore outlive its use by the account server.
void MapService::AttachTo(PeerHost& host, AccountServer& account) {
  host.Run([this, &account](rt::net::Framework&) {
    account.SetHandler("C2G_MapServiceReq",
                       [this](rt::net::Session&, const google::protobuf::Message& m) -> AccountServer::MessagePtr {
                         const auto* req = dynamic_cast<const account::C2G_MapServiceReq*>(&m);
                         if (!req) return nullptr;
                         std::optional<Answer> a = HandleText(req->service(), req->method(), req->json());
                         if (!a) return nullptr;
                         auto ack = std::make_shared<account::G2C_MapServiceAck>();
                         if (a->ok) {
                           ack->set_json(a->json);
                         } else {
                           ack->set_error(1);
                           ack->set_message("map service refused");
                         }
                         return ack;
                       });
  });
}

void MapService::ServeOn(HttpFileServer& http) {
  http.HandleMatching(
      [](const std::string& path) {
        const std::string_view p(path);
        // The shortest match has 16 characters: ten of prefix, one digit and five of ".json".
        // "/maps/map_100001.json" has 21, so the id is the 21 - 15 = 6 characters from position
        // 10.
        if (p.rfind(kMapsPrefix, 0) != 0 || p.size() < 16 || p.substr(p.size() - 5) != ".json") return false;
        return IsMapId(p.substr(10, p.size() - 15));
      },
      [this](const HttpRequestRecord& req) {
        HttpReply r;
        const std::string_view p(req.path);
        // Relies on the predicate above having accepted the path; a shorter one would make the
        // size subtraction wrap around.
        const auto doc = Document(ParseId(p.substr(10, p.size() - 15)));
        if (!doc) {
          r.status = 404;
          r.body = "Document not found";
          return r;
        }
        r.body = *doc;
        r.contentType = "application/json";
        return r;
      });
}

// Applies from the next request on, for text and record methods alike; MapFault::None switches a
// fault off.
void MapService::SetFault(const std::string& method, MapFault fault) {
  std::lock_guard lock(mutex_);
  config_.faults[method] = fault;
}

// Returns a copy made under the lock, so the caller can use the text while other threads publish.
std::optional<std::string> MapService::Document(int64_t id) const {
  std::lock_guard lock(mutex_);
  auto it = maps_.find(id);
  if (it == maps_.end()) return std::nullopt;
  return it->second.data;
}

// An unknown id gives 0, the same as a map without likes.
int64_t MapService::Likes(int64_t id) const {
  std::lock_guard lock(mutex_);
  auto it = maps_.find(id);
  return it == maps_.end() ? 0 : it->second.like;
}

int64_t MapService::Hates(int64_t id) const {
  std::lock_guard lock(mutex_);
  auto it = maps_.find(id);
  return it == maps_.end() ? 0 : it->second.hate;
}

std::vector<int64_t> MapService::MapsOf(const std::string& player) const {
  std::lock_guard lock(mutex_);
  std::vector<int64_t> out;
  for (int64_t id : order_)
    if (maps_.at(id).creator == player) out.push_back(id);
  return out;
}

std::vector<MapService::Seen> MapService::seen() const {
  std::lock_guard lock(mutex_);
  return seen_;
}

// Empties just the request log; maps, issued ids and votes stay.
void MapService::ClearSeen() {
  std::lock_guard lock(mutex_);
  seen_.clear();
}

}  // namespace peers
