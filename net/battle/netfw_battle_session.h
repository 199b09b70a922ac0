#pragma once
// The bridge's battle session over the session framework: one framework session to the relay.
#include <memory>

#include "net/battle/et_gate_bridge.h"

namespace rt::net {
class Framework;
class Session;
}  // namespace rt::net

class NetfwBattleSession final : public ETGateBridge::Session {
 public:
  explicit NetfwBattleSession(std::shared_ptr<rt::net::Session> session);
  bool IsDisposed() const override;
  void Send(uint16_t opcode, const google::protobuf::Message& message) override;
  // `done` runs on the framework's thread with the answer, or with null when the call failed
  // (an error answer, or the session ended first).
  void Call(uint16_t opcode, const google::protobuf::Message& request,
            std::function<void(const google::protobuf::Message* answer)> done) override;
  void Dispose() override;
  void AddDisposeListener(std::function<void()> action) override;
  rt::net::Session& session() const { return *session_; }

  // Makes the bridge open its battle sessions on `fw`'s network, and puts the push table
  // (MsgListener) on the network's receive path. A malformed address leaves the battle offline
  // (with an error line), as the bridge expects of a failed creation.
  static void Install(rt::net::Framework& fw);

 private:
  std::shared_ptr<rt::net::Session> session_;
};
