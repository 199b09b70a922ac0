// The gate's profile record as the login renders it for the scripts: whatever bytes a gate sends
// in G2C_LoginGate, a body that parses renders as one JSON object of 80 members that parses
// again (server texts that are no UTF-8 are replaced), with the skins' text an array's or empty.
#include <cstddef>
#include <cstdint>

#include <nlohmann/json.hpp>

#include "account.pb.h"
#include "fuzz/fuzz_setup.h"
#include "net/battle/et_gate_bridge.h"

using fuzzsetup::Check;

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzzsetup::Once();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  account::G2C_LoginGate answer;
  if (!answer.ParseFromArray(data, int(size))) return 0;
  const std::string text = ETGateBridge::GetDataPlayerBaseInfo(answer.info());
  const auto j = nlohmann::ordered_json::parse(text, nullptr, false);
  Check(j.is_object());
  Check(j.size() == 80);
  const auto& skins = j.at("skin_list");
  Check(skins.is_string());
  const std::string list = skins.get<std::string>();
  Check(list.empty() == (answer.info().skinlist_size() == 0));
  if (!list.empty()) {
    const auto array = nlohmann::json::parse(list, nullptr, false);
    Check(array.is_array() && int(array.size()) == answer.info().skinlist_size());
  }
  return 0;
}
