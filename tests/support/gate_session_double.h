#pragma once
// The test double of the gate session: installed in the bridge's session holder, it keeps a copy
// of every message sent one way and every request called, and answers a call when the test says.
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include <google/protobuf/message.h>

#include "net/battle/et_gate_bridge.h"

class GateSessionDouble : public ETGateBridge::Session {
 public:
  using MessagePtr = std::shared_ptr<google::protobuf::Message>;
  struct Sent {
    uint16_t opcode;
    MessagePtr message;
  };

  // A new double installed as the connected gate session.
  static std::shared_ptr<GateSessionDouble> Install() {
    auto s = std::make_shared<GateSessionDouble>();
    ETGateBridge::GateSession = s;
    return s;
  }

  bool IsDisposed() const override { return disposed; }
  void Send(uint16_t opcode, const google::protobuf::Message& message) override {
    sent.push_back({opcode, Copy(message)});
  }
  void Call(uint16_t opcode, const google::protobuf::Message& request,
            std::function<void(const google::protobuf::Message*)> done) override {
    calls.push_back({opcode, Copy(request)});
    pending.push_back(std::move(done));
  }
  void Dispose() override {
    if (disposed) return;
    disposed = true;
    auto listeners = std::move(disposeListeners);
    for (auto& l : listeners) l();
    // Pending calls fail as the framework fails them.
    auto waiting = std::move(pending);
    for (auto& p : waiting)
      if (p) p(nullptr);
  }
  void AddDisposeListener(std::function<void()> action) override {
    if (disposed) return action();
    disposeListeners.push_back(std::move(action));
  }
  // Completes the oldest pending call with `answer` (null: the call failed).
  void Answer(const google::protobuf::Message* answer) {
    auto done = std::move(pending.front());
    pending.erase(pending.begin());
    if (done) done(answer);
  }

  template <class T>
  const T* SentAs(size_t i) const {
    return i < sent.size() ? dynamic_cast<const T*>(sent[i].message.get()) : nullptr;
  }

  std::vector<Sent> sent, calls;
  std::vector<std::function<void(const google::protobuf::Message*)>> pending;
  std::vector<std::function<void()>> disposeListeners;
  bool disposed = false;

 private:
  static MessagePtr Copy(const google::protobuf::Message& m) {
    MessagePtr c(m.New());
    c->CopyFrom(m);
    return c;
  }
};
