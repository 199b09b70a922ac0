#include "apps/client/net_settings.h"

#include <fstream>
#include <sstream>

#include "foundation/config/dev_config.h"
#include "net/battle/et_gate_bridge.h"
#include "net/battle/netfw_battle_session.h"
#include "proto/opcode_table.h"
#include <nlohmann/json.hpp>

#include "runtime/engine/record_json.h"
#include "runtime/netfw/framework.h"

bool ApplyNetSettings(const std::string& path, std::string& error) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    error = "cannot read " + path;
    return false;
  }
  std::stringstream text;
  text << in.rdbuf();
  rt::Json j;
  std::string why;
  if (!rt::ParseJson(text.str(), j, why)) {
    error = path + ": " + why;
    return false;
  }
  if (!j.is_object()) {
    error = path + ": not a JSON object";
    return false;
  }
  auto text_of = [&](const char* key, std::string& out) {
    if (!j.contains(key)) return true;
    if (!j[key].is_string()) {
      error = path + ": \"" + key + "\" is not a text";
      return false;
    }
    out = j[key].get<std::string>();
    return true;
  };
  std::string web = NetConfig::GateWayWWW_IP, relay = ETGateBridge::BattleAdress;
  if (!text_of("GateWayWWW_IP", web) || !text_of("relay", relay)) return false;
  NetConfig::GateWayWWW_IP = web;
  ETGateBridge::BattleAdress = relay;

  rt::net::Framework& fw = rt::net::Framework::Install();
  if (fw.opcodes().size() == 0)
    for (auto [opcode, prototype] : OuterOpcode::MessageTypes()) fw.opcodes().Register(opcode, *prototype);
  NetfwBattleSession::Install(fw);
  return true;
}
