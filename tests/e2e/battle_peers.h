#pragma once
// The local peers as the battle end-to-end tests run them: a relay of the test's own, taking
// control lines; and reading a result file.
#include <filesystem>
#include <fstream>
#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "battle.pb.h"
#include "proto/opcode_table.h"
#include "runtime/netfw/framework.h"
#include "tests/e2e/run_program.h"

namespace e2etest {

namespace battle_fs = std::filesystem;

inline nlohmann::ordered_json ReadJson(const battle_fs::path& path) {
  std::ifstream in(path);
  return nlohmann::ordered_json::parse(in);
}

// The local peers with a relay of the test's own, taking control lines; `http` (when given) is the
// web server's part of the configuration (its map files named by absolute paths).
class Peers {
 public:
  Peers(const battle_fs::path& dir, const nlohmann::ordered_json& relay,
        const nlohmann::ordered_json& http = nlohmann::ordered_json())
      : settings_((dir / "peers.json").string()), config_((dir / "config.json").string()) {
    nlohmann::ordered_json config{{"relay", relay}};
    if (!http.is_null()) config["http"] = http;
    std::ofstream(config_) << config.dump();
    child_ = std::make_unique<Child>(
        std::vector<std::string>{PEERS_PROGRAM, "--config", config_, "--control", "--write-settings", settings_});
    std::string line;
    while (child_->ReadLine(line) && line != "ready")
      if (line.rfind("relay ", 0) == 0) relay_ = line.substr(6);
    ready_ = line == "ready";
  }
  bool ready() const { return ready_; }
  const std::string& settings() const { return settings_; }
  const std::string& relay() const { return relay_; }
  // The room command's answer (the JSON after "ok room "), or "" when refused.
  std::string Room(const std::string& players, int bots, int seed) {
    child_->Write(R"({"cmd":"room","players":)" + players + R"(,"bots":)" + std::to_string(bots) + R"(,"seed":)" +
                  std::to_string(seed) + "}");
    std::string line;
    // The relay logs on the same output: the answer is the line that starts so.
    while (child_->ReadLine(line))
      if (line.rfind("ok room ", 0) == 0) return line.substr(8);
    return "";
  }
  Child& process() { return *child_; }

 private:
  std::string settings_, config_, relay_;
  std::unique_ptr<Child> child_;
  bool ready_ = false;
};

// A seat of a room that the test plays itself: entered with its ticket, it sends battle messages
// as bytes, whatever they say.
class RawSeat {
 public:
  explicit RawSeat(const std::string& relay) {
    for (auto [opcode, prototype] : OuterOpcode::MessageTypes()) fw_.opcodes().Register(opcode, *prototype);
    session_ = fw_.network().Create(relay);
  }
  // True once the relay answered the enter request within `limit`.
  bool Enter(int64_t ticket, std::chrono::seconds limit) {
    battle::C2MP_EnterMapReq enter;
    enter.set_realmid(ticket);
    auto entered = session_->Call(enter);
    return fw_.RunUntil([&] { return entered.IsCompleted(); }, limit);
  }
  void Send(std::string bytes) {
    battle::A2A_PlumeMsg m;
    m.set_bytes(std::move(bytes));
    session_->Send(m);
  }
  // A heartbeat and its answer: everything sent before it has reached the relay.
  bool Beat(std::chrono::seconds limit) {
    auto beat = session_->Call(battle::C2MP_HeartBeatReq{});
    if (!fw_.RunUntil([&] { return beat.IsCompleted(); }, limit)) return false;
    beat.Result();
    return true;
  }
  void Leave() { session_->Dispose(); }

 private:
  rt::net::Framework fw_;
  std::shared_ptr<rt::net::Session> session_;
};

}  // namespace e2etest
