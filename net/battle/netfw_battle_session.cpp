/*
 * Adapts a framework session to the interface the gate bridge expects. Install first hooks the
 * push table to the network and then gives the bridge a factory; each session the factory makes
 * passes its sends, calls and disposal on to the framework session it wraps.
 */
#include "net/battle/netfw_battle_session.h"

#include <google/protobuf/message.h>

#include "account/bridge/msg_listener.h"
#include "runtime/engine/log.h"
#include "runtime/netfw/framework.h"

NetfwBattleSession::NetfwBattleSession(std::shared_ptr<rt::net::Session> session) : session_(std::move(session)) {}

bool NetfwBattleSession::IsDisposed() const { return session_->IsDisposed(); }

void NetfwBattleSession::Send(uint16_t opcode, const google::protobuf::Message& message) {
  session_->Send(opcode, message);
}

// A wrong opcode is only logged: the request still goes out, and the opcode is not passed on with
// it.
void NetfwBattleSession::Call(uint16_t opcode, const google::protobuf::Message& request,
                              std::function<void(const google::protobuf::Message*)> done) {
  // The registry knows each record's opcode; a caller's other number would be a mistake.
  if (session_->network() && session_->network()->registry().OpcodeOf(request.GetDescriptor()) != opcode)
    rt::Debug::LogError("battle session: " + request.GetTypeName() + " is not opcode " + std::to_string(opcode));
  session_->Call(request, std::move(done));
}

void NetfwBattleSession::Dispose() { session_->Dispose(); }

void NetfwBattleSession::AddDisposeListener(std::function<void()> action) {
  if (!action) return;
  // On a session that has already ended the action runs at once, inside this call.
  if (session_->IsDisposed()) return action();
  session_->AddComponent<rt::net::SessionDisposeHook>(std::move(action));
}

void NetfwBattleSession::Install(rt::net::Framework& fw) {
  MsgListener::Hook(fw.network());
  // The factory keeps a reference to the framework, so the framework must outlive any use of it.
  ETGateBridge::CreateSession = [&fw](const std::string& address) -> std::shared_ptr<ETGateBridge::Session> {
    try {
      return std::make_shared<NetfwBattleSession>(fw.network().Create(address));
    } catch (const std::invalid_argument& e) {
      rt::Debug::LogError(std::string("battle session: ") + e.what());
      return nullptr;
    }
  };
}
