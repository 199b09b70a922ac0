#pragma once
// The local map service: issues map ids, stores the published documents (served by the web
// server as /maps/map_<id>.json, and written to a data folder when one is given), keeps like and
// hate counts and each player's list of published maps, and picks a gallery map. Text requests
// arrive over the gate session (C2G_MapServiceReq, answered G2C_MapServiceAck); the record form
// over its own port, which speaks the request channel's frames. Arguments and replies use the
// flat "key:value," text. Faults per method make it answer not at all, with an error, with a
// "ret" that is not "ok", or without an "id". Thread-safe: the gate handler runs on the peer
// thread, the record port and the web server on their own.
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

namespace rpc {
class MapUpload;
}

namespace peers {

class AccountServer;
class HttpFileServer;
class PeerHost;

// Reads the flat text: a ":" ends a key, a "," ends a value and stores it under the last key;
// text after the last "," is dropped.
std::map<std::string, std::string> DecodeFlat(std::string_view text);
// A map id: 1 to 19 decimal digits, above 0.
bool IsMapId(std::string_view text);

enum class MapFault { None, Silent, NotOk, RetNotOk, NoId };
// "silent", "notOk", "retNotOk", "noId", or "" / "none". Throws std::invalid_argument.
MapFault MapFaultFromText(const std::string& text);

struct MapServiceConfig {
  // The first id "upload_map" issues; ids count up from it.
  int64_t firstMapId = 100001;
  // The gallery pick: "roundRobin" over the published maps, "fixed" (galleryId), or "none".
  std::string gallery = "roundRobin";
  int64_t galleryId = 0;
  // Published maps at start: id -> {"creator", "name", "brief", "data"} (data: the document).
  std::map<int64_t, nlohmann::ordered_json> maps;
  // Method -> fault, until changed.
  std::map<std::string, MapFault> faults;
  // The record port's address, and its frame key (the client's RpcTcpSocketKey).
  std::string rpcAddress = "127.0.0.1:0";
  std::string rpcKey = "k7m2q9x4v8b3n6p1r5t0wz";
  // Where documents are written as map_<id>.json ("": kept in memory only).
  std::string dataDir;
  // Documents above this many bytes are refused.
  size_t maxDocumentBytes = 4 * 1024 * 1024;

  // Keys as the member names (faults as their texts). Throws std::invalid_argument.
  static MapServiceConfig FromJson(const nlohmann::ordered_json& j);
};

class MapService {
 public:
  explicit MapService(MapServiceConfig config);
  MapService(const MapService&) = delete;
  MapService& operator=(const MapService&) = delete;
  ~MapService();

  // The record port's "host:port".
  std::string rpcAddress() const;

  // One answer: none (the request is left unanswered), an error, or ok with the reply text.
  struct Answer {
    bool ok = true;
    std::string json;
  };
  std::optional<Answer> HandleText(const std::string& service, const std::string& method, const std::string& json);
  // The record form: the rpc.Protocol bytes of a request (type 2 carrying an rpc.MapUpload).
  std::optional<Answer> HandleRecord(const std::string& service, const std::string& method,
                                     const std::string& protocol);

  // The gate's C2G_MapServiceReq goes to HandleText; runs on the host's thread.
  void AttachTo(PeerHost& host, AccountServer& account);
  // /maps/map_<id>.json answers the stored document (after exact files and handlers).
  void ServeOn(HttpFileServer& http);

  void SetFault(const std::string& method, MapFault fault);
  // The stored document of a published map.
  std::optional<std::string> Document(int64_t id) const;
  int64_t Likes(int64_t id) const;
  int64_t Hates(int64_t id) const;
  // The ids a player published, in order.
  std::vector<int64_t> MapsOf(const std::string& player) const;

  // Every request taken, in order (record requests with their decoded record).
  struct Seen {
    std::string service, method, json;
    bool record = false;
    std::string data, uuid, creator, name, brief;
    int32_t ugc = 0;
  };
  std::vector<Seen> seen() const;
  void ClearSeen();

 private:
  struct Published {
    std::string creator, name, brief, data;
    int64_t like = 0, hate = 0;
  };
  struct Rpc;
  Answer Dispatch(const std::string& method, const std::map<std::string, std::string>& args);
  Answer Publish(const std::string& method, const rpc::MapUpload& record);
  void Store(int64_t id, const Published& map);

  mutable std::mutex mutex_;
  MapServiceConfig config_;
  int64_t nextId_;
  std::set<int64_t> issued_;
  std::map<int64_t, Published> maps_;
  std::vector<int64_t> order_;  // publish order
  size_t galleryTurn_ = 0;
  std::set<std::pair<std::string, int64_t>> votes_;  // (who, map)
  std::map<std::pair<std::string, std::string>, std::string> cloud_;  // (creator, local id) -> text
  std::vector<Seen> seen_;
  std::unique_ptr<Rpc> rpc_;
};

}  // namespace peers
