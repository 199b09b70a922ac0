#pragma once
// The answer record of account requests, and one queued request or response of the request
// client.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "rpc.pb.h"

class RpcRespone {
 public:
  RpcRespone();
  // The answer body, or none.
  std::shared_ptr<rpc::Protocol> protocol;
  // No answer came (time-out or no connection).
  bool timeout = false;
  bool ok = false;
  // The process clock in ms at creation; for answers over the RPC socket, the round trip.
  int64_t timesend = 0;
};

using RpcCallback = std::function<void(const std::shared_ptr<RpcRespone>&)>;

class ClientRpcWrapper {
 public:
  enum class Type { Request = 0, Response = 1 };

  // Requests take the next id of the allocator.
  ClientRpcWrapper(std::string service, std::string method, std::string json, RpcCallback cb);
  ClientRpcWrapper(std::string service, std::string method, std::vector<uint8_t> pb, RpcCallback cb);
  // A response keeps the id it answers.
  ClientRpcWrapper(uint32_t id, std::vector<uint8_t> content);

  // Calls the callback once (its exceptions are dropped) and records the round trip of a real
  // answer.
  void InVoke(const std::shared_ptr<RpcRespone>& resp);

  Type type = Type::Request;
  std::string service, method;
  uint32_t id = 0;
  RpcCallback cb;
  // Seconds left before the time-out.
  float time = 10;
  std::optional<std::string> _json;
  std::optional<std::vector<uint8_t>> _pb;
  int64_t ts = 0;

  // The last id handed out; ids run 2..16777215, then 1 again.
  static inline uint32_t _id_allocator = 1;

 private:
  void TakeId();
};
