// The peers' configuration file (--config): its "relay", "account" and web fault parts give a
// configuration within the bounds the peers rely on, or are refused with an exception that the
// program reports.
#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>

#include <nlohmann/json.hpp>

#include "fuzz/fuzz_setup.h"
#include "runtime/engine/record_json.h"
#include "tools/peers/account_server.h"
#include "tools/peers/battle_relay.h"
#include "tools/peers/http_file_server.h"

using fuzzsetup::Check;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  rt::Json j;
  std::string why;
  if (!rt::ParseJson(text, j, why)) return 0;
  try {
    const peers::RelayConfig r = peers::RelayConfig::FromJson(j);
    Check(r.seats >= 1 && r.seats <= 255 && !r.levels.empty());
  } catch (const std::exception&) {
  }
  try {
    const peers::AccountConfig a = peers::AccountConfig::FromJson(j);
    Check(a.matchPlayers >= 1);
  } catch (const std::exception&) {
  }
  try {
    peers::HttpFaultFromJson(text);
  } catch (const std::exception&) {
  }
  return 0;
}
