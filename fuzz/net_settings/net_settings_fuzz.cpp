// The --net-settings text: a JSON object gives the addresses under the keys it has (texts only);
// any other text, or another kind of value under a known key, is refused with a reason.
#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz/fuzz_setup.h"
#include "apps/client/net_settings.h"
#include <nlohmann/json.hpp>

#include "runtime/engine/record_json.h"

using fuzzsetup::Check;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  NetSettings s;
  std::string error;
  const bool ok = ParseNetSettings(text, s, error);
  rt::Json j;
  std::string why;
  const bool object = rt::ParseJson(text, j, why) && j.is_object();
  if (!ok) {
    Check(!error.empty());
    return 0;
  }
  Check(object);
  for (auto [key, value] : {std::pair{"GateWayWWW_IP", &s.web}, std::pair{"relay", &s.relay}}) {
    const auto it = j.find(key);
    Check(value->has_value() == (it != j.end()));
    if (value->has_value()) Check(it->is_string() && it->get<std::string>() == **value);
  }
  return 0;
}
