#pragma once
// A client side for the peers' tests: a session framework on the test thread that keeps every
// message each session receives, and battle message helpers.
#include <gtest/gtest.h>

#include <chrono>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "account.pb.h"
#include "battle.pb.h"
#include "net/battle/msg_types.h"
#include "proto/opcode_table.h"
#include "runtime/netfw/framework.h"
#include "tools/peers/battle_bytes.h"

namespace peerstest {

inline constexpr std::chrono::milliseconds kWait{10000};
using MessagePtr = rt::net::Session::MessagePtr;

struct TestClient {
  rt::net::Framework fw;
  std::map<uint64_t, std::vector<MessagePtr>> inbox;

  TestClient() {
    for (auto [opcode, prototype] : OuterOpcode::MessageTypes()) fw.opcodes().Register(opcode, *prototype);
    fw.network().SetReceiveHook([this](rt::net::Session& s, const MessagePtr& m) { inbox[s.Id()].push_back(m); });
  }
  std::shared_ptr<rt::net::Session> Connect(const std::string& address) { return fw.network().Create(address); }
  bool Run(const std::function<bool()>& done) { return fw.RunUntil(done, kWait); }
  // Updates for a short while, for checks that something does not arrive.
  void Settle() {
    fw.RunUntil([] { return false; }, std::chrono::milliseconds(100));
  }

  template <class T>
  std::vector<std::shared_ptr<T>> Got(const rt::net::Session& s) {
    std::vector<std::shared_ptr<T>> out;
    for (const auto& m : inbox[s.Id()])
      if (auto t = std::dynamic_pointer_cast<T>(m)) out.push_back(t);
    return out;
  }
  // Battle messages received, as bytes.
  std::vector<std::string> Plumes(const rt::net::Session& s) {
    std::vector<std::string> out;
    for (const auto& p : Got<battle::A2A_PlumeMsg>(s)) out.push_back(p->bytes());
    return out;
  }
  // Battle messages received that start with `header`.
  std::vector<std::string> Plumes(const rt::net::Session& s, const std::string& header) {
    std::vector<std::string> out;
    for (auto& b : Plumes(s))
      if (b.compare(0, header.size(), header) == 0) out.push_back(b);
    return out;
  }
  bool WaitPlumes(const rt::net::Session& s, const std::string& header, size_t count) {
    return Run([&] { return Plumes(s, header).size() >= count; });
  }
  template <class T>
  bool WaitGot(const rt::net::Session& s, size_t count = 1) {
    return Run([&] { return Got<T>(s).size() >= count; });
  }
  // Sends a call and waits for its answer (null when it failed; the error text in `error`).
  MessagePtr CallAndWait(rt::net::Session& s, const google::protobuf::Message& request, std::string* error = nullptr) {
    auto t = s.Call(request);
    if (!Run([&] { return t.IsCompleted(); })) return nullptr;
    try {
      return t.Result();
    } catch (const std::exception& e) {
      if (error) *error = e.what();
      return nullptr;
    }
  }
};

inline void SendPlume(rt::net::Session& s, const std::string& bytes) {
  battle::A2A_PlumeMsg m;
  m.set_bytes(bytes);
  s.Send(m);
}

inline std::string Header(MsgType t) { return peers::BattleWriter::Message(uint8_t(t)).bytes(); }
inline std::string Header(CustomMsgType t) { return peers::BattleWriter::Custom(uint8_t(t)).bytes(); }
inline std::string Header(MsgTypeGameLogic t) { return peers::BattleWriter::GameLogic(int16_t(t)).bytes(); }

}  // namespace peerstest
