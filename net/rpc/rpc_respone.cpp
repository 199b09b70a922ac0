/*
 * Builds the numbered request and response records of the RPC client and delivers their answers.
 * Both request constructors go through TakeId for an id, a start time and a time-out, while a
 * response keeps the id it was given; InVoke later hands the answer to the stored callback.
 */
#include "net/rpc/rpc_respone.h"

#include "foundation/util/utils.h"
#include "net/battle/average_time_span.h"
#include "runtime/engine/statics.h"

RT_STATIC_RESET(ClientRpcWrapper, {
  ClientRpcWrapper::_id_allocator = 1;
  AverageTimeSpan::timespansQueue.clear();
});

RpcRespone::RpcRespone() : timesend(Utils::GetTimestampMiliseconds()) {}

void ClientRpcWrapper::TakeId() {
  // The allocator has no lock, so two threads must not create requests at once.
  uint32_t next = _id_allocator + 1;
  if (next >= (1u << 24)) next = 1;
  _id_allocator = next;
  id = next;
  type = Type::Request;
  ts = Utils::GetTimestampMiliseconds();
  time = 10;
}

ClientRpcWrapper::ClientRpcWrapper(std::string service_, std::string method_, std::string json, RpcCallback cb_)
    : service(std::move(service_)), method(std::move(method_)), cb(std::move(cb_)), _json(std::move(json)) {
  TakeId();
}

ClientRpcWrapper::ClientRpcWrapper(std::string service_, std::string method_, std::vector<uint8_t> pb, RpcCallback cb_)
    : service(std::move(service_)), method(std::move(method_)), cb(std::move(cb_)), _pb(std::move(pb)) {
  TakeId();
}

ClientRpcWrapper::ClientRpcWrapper(uint32_t id_, std::vector<uint8_t> content)
    : type(Type::Response), id(id_), _pb(std::move(content)) {}

void ClientRpcWrapper::InVoke(const std::shared_ptr<RpcRespone>& resp) {
  try {
    if (cb) cb(resp);
    // The callback runs first, so one that throws also leaves no round-trip sample.
    if (resp && !resp->timeout) AverageTimeSpan::Enquene(resp->timesend);
  } catch (...) {
    // An answer callback's failure does not reach the request client.
  }
  cb = nullptr;
}
