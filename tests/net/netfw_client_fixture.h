#pragma once
// The client's side of the session framework as the game installs it (the outer opcode table and
// the bridge's session factory), with local peers on threads of their own.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>

#include "net/battle/netfw_battle_session.h"
#include "proto/opcode_table.h"
#include "runtime/engine/engine.h"
#include "runtime/netfw/framework.h"
#include "tools/peers/battle_relay.h"
#include "tools/peers/peer_host.h"

class NetfwClientTest : public ::testing::Test {
 protected:
  static constexpr std::chrono::milliseconds kWait{10000};

  void SetUp() override {
    rt::Engine::Init();
    fw = &rt::net::Framework::Install();
    for (auto [opcode, prototype] : OuterOpcode::MessageTypes()) fw->opcodes().Register(opcode, *prototype);
    NetfwBattleSession::Install(*fw);
    host = std::make_unique<peers::PeerHost>();
    relay = host->Make<peers::BattleRelay>(peers::RelayConfig{}, std::string("127.0.0.1:0"));
    relayAddress = host->Run([this](rt::net::Framework&) { return relay->address(); });
  }
  void TearDown() override { host.reset(); }
  // Frames until `done`, waiting on the framework between them (bounded).
  bool Frames(const std::function<bool()>& done) {
    const auto deadline = std::chrono::steady_clock::now() + kWait;
    while (!done() && std::chrono::steady_clock::now() < deadline) {
      fw->context().WaitForWork(std::chrono::milliseconds(5));
      rt::Engine::Tick(1.0 / 60);
    }
    return done();
  }

  rt::net::Framework* fw = nullptr;
  std::unique_ptr<peers::PeerHost> host;
  peers::BattleRelay* relay = nullptr;
  std::string relayAddress;
};
