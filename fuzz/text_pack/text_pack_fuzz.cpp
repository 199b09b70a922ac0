// Colon-separated command texts ("cmd:12:abc:3.5"): a text gives a plain pack, a command pack
// whose parts join back to the text after its head, or nothing when too short; every part reads
// as a text, and as a number or a clean refusal, and the list and table readers of the parts
// refuse cleanly too.
#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>

#include "fuzz/fuzz_setup.h"
#include "foundation/util/n_helper.h"

namespace {
using fuzzsetup::Check;

template <class F>
void Refusing(F f) {
  try {
    f();
  } catch (const std::invalid_argument&) {
  }
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  auto pack = TranslateDataPack::Decode(text);
  Check((pack != nullptr) == (text.size() >= 4));
  if (!pack) return 0;
  if (!pack->isCustomData) {
    Check(pack->data == text && pack->customs.empty());
    return 0;
  }
  Check(text.compare(0, 3, "cmd") == 0 && !pack->customs.empty());
  std::string joined;
  for (size_t i = 0; i < pack->customs.size(); ++i) joined += (i ? ":" : "") + pack->customs[i];
  Check(joined == text.substr(4));
  const int n = int(pack->customs.size());
  for (int i = 0; i < n && i < 64; ++i) {
    Check(pack->GetString(i) == pack->customs[size_t(i)]);
    Refusing([&] { pack->GetInt(i); });
    Refusing([&] { pack->GetFloat(i); });
    const std::string& part = pack->customs[size_t(i)];
    Refusing([&] { NHelper::ParseBool(part); });
    NHelper::ToIntArray(part, ",");
    NHelper::ToIntTable(part);
    Refusing([&] { NHelper::ToFloatArray(part, ",", 2.5f); });
    Refusing([&] { NHelper::ToVector3(part, rt::Vector3(1, 2, 3)); });
    Refusing([&] { NHelper::ToVector2Array(part); });
  }
  // Past the parts a read fails as a list access does.
  for (int i : {-1, n}) {
    try {
      pack->GetString(i);
      Check(false);
    } catch (const std::out_of_range&) {
    }
  }
  return 0;
}
