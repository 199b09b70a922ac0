/*
 * Turns a JSON settings text into the global addresses the network code reads, then readies the
 * session framework. Parsing fills only a struct, so a bad file is rejected before a global is
 * written. Installing the sessions comes last and can also be called by itself.
 */
#include "apps/client/net_settings.h"

#include <cstdint>
#include <vector>

#include "foundation/config/dev_config.h"
#include "net/battle/et_gate_bridge.h"
#include "net/battle/netfw_battle_session.h"
#include "proto/opcode_table.h"
#include <nlohmann/json.hpp>

#include "runtime/engine/file_io.h"
#include "runtime/engine/record_json.h"
#include "runtime/netfw/framework.h"

namespace {
// Far above any settings file the peers write.
constexpr size_t kMaxSettingsBytes = 1 << 20;
}  // namespace

bool ParseNetSettings(std::string_view text, NetSettings& out, std::string& error) {
  out = {};
  rt::Json j;
  std::string why;
  if (!rt::ParseJson(text, j, why)) {
    error = why;
    return false;
  }
  if (!j.is_object()) {
    error = "not a JSON object";
    return false;
  }
  // An absent key counts as success and leaves the value unset; only a present value that is not a
  // string fails, so {"relay": 5} ends with the error "relay" is not a text.
  auto text_of = [&](const char* key, std::optional<std::string>& value) {
    auto it = j.find(key);
    if (it == j.end()) return true;
    if (!it->is_string()) {
      error = std::string("\"") + key + "\" is not a text";
      return false;
    }
    value = it->get<std::string>();
    return true;
  };
  return text_of("GateWayWWW_IP", out.web) && text_of("relay", out.relay) && text_of("MapDownloadUrl", out.maps) &&
         text_of("rpc", out.rpc);
}

bool ApplyNetSettings(const std::string& path, std::string& error) {
  std::vector<uint8_t> bytes;
  std::string why;
  if (!rt::ReadWholeFile(path, kMaxSettingsBytes, bytes, &why)) {
    error = "cannot read " + path + ": " + why;
    return false;
  }
  NetSettings settings;
  if (!ParseNetSettings(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()), settings, why)) {
    error = path + ": " + why;
    return false;
  }
  // Only the keys the file names overwrite a global: a file with just "relay" leaves the other
  // three addresses as they were.
  if (settings.web) NetConfig::GateWayWWW_IP = *settings.web;
  if (settings.relay) ETGateBridge::BattleAdress = *settings.relay;
  if (settings.maps) DevConfig::MapDownloadUrl = *settings.maps;
  if (settings.rpc) DevConfig::RpcServerAddress = *settings.rpc;
  InstallBattleSessions();
  return true;
}

void InstallBattleSessions() {
  rt::net::Framework& fw = rt::net::Framework::Install();
  // A table that already has entries is left alone, so a repeated call registers no opcode twice.
  if (fw.opcodes().size() == 0)
    for (auto [opcode, prototype] : OuterOpcode::MessageTypes()) fw.opcodes().Register(opcode, *prototype);
  NetfwBattleSession::Install(fw);
}
