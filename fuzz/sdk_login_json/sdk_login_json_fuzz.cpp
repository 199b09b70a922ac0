// The maker SDK's login payload: reading never fails the caller; a text that cannot be read gives
// the record with every default, and what was read matches the text's members.
#include <cstddef>
#include <cstdint>
#include <string>

#include <nlohmann/json.hpp>

#include "fuzz/fuzz_setup.h"
#include "platform/sdk/qxsdk_records.h"

using fuzzsetup::Check;

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzzsetup::Once();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  const auto ret = QXSDK::LoginRet::ParseJson(text);
  Check(ret != nullptr);
  const auto j = nlohmann::json::parse(text, nullptr, false);
  if (j.is_discarded() || !j.is_object()) {
    Check(ret->channel == 1 && ret->account.empty() && ret->retCode == 0 && !ret->entity && !ret->extra_data);
    return 0;
  }
  // A read that kept the account read it as the text gives it.
  if (!ret->account.empty()) Check(j.contains("account") && j["account"].is_string() && j["account"] == ret->account);
  return 0;
}
