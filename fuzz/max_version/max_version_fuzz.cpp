// The version manifest text: a JSON object read into the record (missing keys keep the
// defaults); anything else is refused with a reason, and a legal record's texts are what the
// object holds.
#include <cstddef>
#include <cstdint>
#include <string>

#include "app/patcher/patcher.h"
#include "fuzz/fuzz_setup.h"
#include <nlohmann/json.hpp>

#include "runtime/engine/record_json.h"

using fuzzsetup::Check;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  Patches::MAX_VERSION m;
  m.Version = "before";
  std::string error;
  const bool ok = Patches::MAX_VERSION::FromJson(text, m, error);
  rt::Json j;
  std::string why;
  const bool object = rt::ParseJson(text, j, why) && j.is_object();
  if (!ok) {
    Check(!error.empty());
    Check(m.Version == "before");
    return 0;
  }
  Check(object);
  const auto version = j.find("Version");
  if (version == j.end())
    Check(m.Version.empty());
  else if (version->is_string())
    Check(m.Version == version->get<std::string>());
  else
    Check(version->is_null() && m.Version.empty());
  const auto fileSize = j.find("FileSize");
  if (fileSize == j.end())
    Check(m.FileSize == 5000);
  else
    Check(fileSize->is_number_integer() && fileSize->get<int64_t>() == m.FileSize);
  if (m.IsLegal()) Check(m.Version.size() > 4 && m.FileSize > 0 && m.Url.size() > 5 && !m.MD5.empty());
  return 0;
}
