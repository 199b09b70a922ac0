#include "account/bridge/map_requests.h"

#include <string>

#include "account.pb.h"
#include "net/rpc/rpc_respone.h"
#include "runtime/engine/log.h"

namespace map_requests {

namespace {

// Without a gate session, or when it ends before the answer, the caller hears ok false at once; a
// session that keeps quiet keeps the caller waiting, as every text request does.
void Call(const std::string& service, const std::string& method, const std::string& json,
          const ETGateBridge::RequestCallback& cb) {
  account::C2G_MapServiceReq req;
  req.set_service(service);
  req.set_method(method);
  req.set_json(json);
  ETGateBridge::CallToGate(req, [cb, method](const google::protobuf::Message* answer) {
    auto resp = ETGateBridge::NewAnswer();
    if (const auto* ack = dynamic_cast<const account::G2C_MapServiceAck*>(answer)) {
      resp->ok = true;
      resp->protocol->set_json(ack->json());
    } else {
      rt::Debug::LogWarning(method + ": no answer from the map service");
    }
    if (cb) cb(resp);
  });
}

}  // namespace

void AddRoutes(std::map<ETGateBridge::RequestKey, ETGateBridge::RequestHandler>& table) {
  const std::pair<const char*, const char*> routes[] = {
      {"upload_map", "map"},
      {"map_info_gallery_one", "map"},
      {"map_info_my_gallery_all", "map"},
      {"map_info_public", "map"},
      {"request_map_info_like", "map"},
      {"request_map_info_hate", "rpc"},
  };
  for (const auto& [method, service] : routes)
    table[{method, service}] = [method = std::string(method), service = std::string(service)](
                                   const std::string& json, ETGateBridge::RequestCallback cb) {
      Call(service, method, json, cb);
    };
}

}  // namespace map_requests
