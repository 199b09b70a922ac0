#pragma once
// Host-side services that the server may call over the RPC socket, by class name.
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "foundation/services/byte_converter.h"
#include "rpc.pb.h"

// What a service method receives.
class RpcRequest {
 public:
  std::shared_ptr<rpc::Protocol> protocol;
};

class RpcService {
 public:
  // A service method's answer: a text (JSON) or bytes (a protocol buffer).
  struct Answer {
    bool isText = false;
    std::string text;
    std::vector<uint8_t> bytes;
  };
  using Method = std::function<void(std::function<void(const Answer&)> answer, const RpcRequest& request)>;

  virtual ~RpcService() = default;
  // "Services." + the service name.
  virtual std::string GetServiceName() const = 0;
  template <class T>
  static std::vector<uint8_t> Encode(const T& t);
  // Runs the method with the shared answer callback; refused names and unknown methods do nothing
  // (the latter is logged).
  void _Inner_Invoke__(uint32_t id, const std::string& method, const std::shared_ptr<rpc::Protocol>& req);
  // The last answer wrapped by the shared callback (it is not sent).
  const std::shared_ptr<rpc::Protocol>& lastAnswer() const { return last_answer_; }

  // The program's service classes by full name ("Services." + name). Only these can be created
  // when the server names a host-side service.
  static void RegisterClass(const std::string& fullName, std::function<std::shared_ptr<RpcService>()> make);
  static std::shared_ptr<RpcService> CreateByName(const std::string& fullName, bool& known);

 protected:
  // The methods a service offers by name (its public methods).
  void Offer(const std::string& name, Method m) { offered_[name] = std::move(m); }

 private:
  std::map<std::string, Method> methods;
  std::map<std::string, Method> offered_;
  std::shared_ptr<rpc::Protocol> last_answer_;
};

template <class T>
std::vector<uint8_t> RpcService::Encode(const T& t) {
  return Kestrel::Service::ByteStorage::ByteConverter::ProtoBufToBytes(t);
}
