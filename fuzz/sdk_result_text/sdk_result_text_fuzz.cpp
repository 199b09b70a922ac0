// The maker SDK's result texts: the split always gives three parts (the default ones for a text
// without the form), and on short texts it agrees with the regular expression it stands for.
#include <cstddef>
#include <cstdint>
#include <regex>
#include <string>

#include "fuzz/fuzz_setup.h"
#include "platform/sdk/brask_sdk_util.h"

using fuzzsetup::Check;

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzzsetup::Once();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  const auto split = BraskSDKUtil::SplitResult(text);
  const auto dict = BraskSDKUtil::stringToDictionary(text);
  Check(dict.size() == 3);
  if (split) {
    Check(dict.at("what") == split->what && dict.at("code") == split->code && dict.at("msg") == split->msg);
    Check(split->what.find('\n') == std::string_view::npos && split->code.find('\n') == std::string_view::npos);
  } else {
    Check(dict.at("what") == "1000" && dict.at("msg") == "default1000");
  }
  BraskSDKUtil::ParseInt32(dict.at("what"));
  // The reference: "." stops at "\n" only here; the library's other line ends stay out of it.
  if (size <= 120 && text.find('\r') == std::string::npos && text.find('\0') == std::string::npos) {
    static const std::regex re("what=(.*)&code=(.*)&msg=([\\s\\S]*)");
    std::smatch m;
    const bool found = std::regex_search(text, m, re);
    Check(found == split.has_value());
    if (found) Check(m[1].str() == split->what && m[2].str() == split->code && m[3].str() == split->msg);
  }
  return 0;
}
