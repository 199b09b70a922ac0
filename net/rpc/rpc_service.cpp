/*
 * Keeps a process-wide table of service factories and runs a service's methods by name.
 * RegisterClass fills the table, CreateByName builds from it, and _Inner_Invoke__ finds the
 * method, passes it the request and keeps its wrapped answer in last_answer_.
 */
#include "net/rpc/rpc_service.h"

#include <unordered_map>

#include "runtime/engine/log.h"
#include "runtime/engine/statics.h"

namespace {
// Being local to the function, the table is built on first use, so static initialisers elsewhere
// may register classes in any order.
std::unordered_map<std::string, std::function<std::shared_ptr<RpcService>()>>& Classes() {
  static std::unordered_map<std::string, std::function<std::shared_ptr<RpcService>()>> classes;
  return classes;
}
}  // namespace

void RpcService::RegisterClass(const std::string& fullName, std::function<std::shared_ptr<RpcService>()> make) {
  Classes()[fullName] = std::move(make);
}

std::shared_ptr<RpcService> RpcService::CreateByName(const std::string& fullName, bool& known) {
  auto it = Classes().find(fullName);
  known = it != Classes().end();
  return known && it->second ? it->second() : nullptr;
}

void RpcService::_Inner_Invoke__(uint32_t, const std::string& method, const std::shared_ptr<rpc::Protocol>& req) {
  if (method == "_Inner_Invoke__" || method == "GetServiceName" || method == "Encode") return;
  auto it = methods.find(method);
  if (it == methods.end()) {
    auto offered = offered_.find(method);
    if (offered == offered_.end()) {
      rt::Debug::LogError("Unknown method " + method);
      return;
    }
    // The first call copies the method into methods; a later Offer of that name does not replace
    // this copy.
    it = methods.emplace(method, offered->second).first;
  }
  RpcRequest request;
  request.protocol = req;
  // The callback holds a plain this, so it must not be called after the service is gone.
  it->second(
      [this](const Answer& answer) {
        auto p = std::make_shared<rpc::Protocol>();
        if (answer.isText) {
          p->set_type(1);
          p->set_json(answer.text);
        } else {
          p->set_type(2);
          p->set_pb(std::string(answer.bytes.begin(), answer.bytes.end()));
        }
        last_answer_ = p;
      },
      request);
}
