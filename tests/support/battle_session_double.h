#pragma once
// The test double of the battle session: installed as the bridge's battle session, it stands for a
// connected session to the relay. It records the bytes of every battle message handed to
// SendPlumeMsg, the opcodes of other sends and requests, and feeds received messages to the bridge
// as the relay would.
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "battle.pb.h"
#include "net/battle/et_gate_bridge.h"
#include "net/battle/msg_stream.h"

class RecordingBattleSession : public ETGateBridge::Session {
 public:
  using Bytes = std::vector<uint8_t>;

  // A new double installed as the connected battle session.
  static std::shared_ptr<RecordingBattleSession> Connect() {
    auto session = std::make_shared<RecordingBattleSession>();
    ETGateBridge::BattleServerSession = session;
    return session;
  }

  bool IsDisposed() const override { return disposed; }
  void Send(uint16_t opcode, const google::protobuf::Message& message) override {
    if (opcode == BattleOpcode::A2A_PlumeMsg) {
      const auto& plume = dynamic_cast<const battle::A2A_PlumeMsg&>(message);
      sent.emplace_back(plume.bytes().begin(), plume.bytes().end());
    } else {
      otherSends.push_back(opcode);
    }
  }
  void Call(uint16_t opcode, const google::protobuf::Message&,
            std::function<void(const google::protobuf::Message*)> done) override {
    calls.push_back(opcode);
    pending.push_back(std::move(done));
  }
  void Dispose() override { Lose(); }
  void AddDisposeListener(std::function<void()> action) override {
    if (disposed) return action();
    disposeListeners.push_back(std::move(action));
  }
  // The session ends as when the relay drops it: disposed, its listeners run (once).
  void Lose() {
    if (disposed) return;
    disposed = true;
    auto listeners = std::move(disposeListeners);
    disposeListeners.clear();
    for (auto& l : listeners) l();
  }

  // Delivers one battle message as received from the relay.
  void Receive(const Bytes& bytes) {
    battle::A2A_PlumeMsg plume;
    plume.set_bytes(std::string(bytes.begin(), bytes.end()));
    ETGateBridge::HandlePlumeMsg(plume);
  }
  void Receive(const MsgStream& msg) { Receive(Bytes(msg.data(), msg.data() + msg.length())); }

  // The recorded message `i` parsed as a receiver would read it.
  std::shared_ptr<MsgStream> SentMessage(size_t i) const {
    return MsgStream::Create(sent.at(i), int(sent.at(i).size()));
  }

  // Bytes of every battle message sent, in order.
  std::vector<Bytes> sent;
  std::vector<uint16_t> otherSends;
  // Opcodes of the requests, in order; their answers wait in `pending`.
  std::vector<uint16_t> calls;
  std::vector<std::function<void(const google::protobuf::Message*)>> pending;
  bool disposed = false;
  std::vector<std::function<void()>> disposeListeners;
};

// A connected session that takes every send and answers nothing (fuzz targets, benchmarks).
class QuietBattleSession : public ETGateBridge::Session {
 public:
  bool IsDisposed() const override { return disposed; }
  void Send(uint16_t, const google::protobuf::Message&) override {}
  void Call(uint16_t, const google::protobuf::Message&,
            std::function<void(const google::protobuf::Message*)>) override {}
  void Dispose() override { disposed = true; }
  bool disposed = false;
};
