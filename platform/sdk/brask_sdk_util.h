#pragma once
// Parameter maps to the SDK's text form and its result texts back to maps.
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

class BraskSDKUtil {
 public:
  static constexpr const char* BRASKSDK_PLATFORM = "BraskSDKProtocol";

  // A parameter map in its enumeration order (the callers' insertion order).
  using Maps = std::vector<std::pair<std::string, std::string>>;

  // "k=v&k2=v2"; keys and values go as they are (the library splits on the first "=" itself).
  static std::string dictionaryToString(const Maps* maps);
  static std::string dictionaryToString(const Maps& maps) { return dictionaryToString(&maps); }
  // "what", "code" and "msg" of a result text "what=..&code=..&msg=.."; a text without that form
  // gives what and code "1000" and msg "default1000" (and a line on standard output). The split
  // follows greedy groups: "what" runs to the last "&code=" before the last "&msg=" of its line,
  // and "msg" takes everything after that, line breaks included.
  static std::map<std::string, std::string> stringToDictionary(std::string_view message);
  // Standard Base64 of the UTF-8 bytes; "" for "".
  static std::string Base64Encode(const std::string& value);
  // The text of the decoded bytes; "" for "". Throws std::invalid_argument for text that is not
  // Base64.
  static std::string Base64Decode(const std::string& value);

  // The split alone: nothing when the text has no what/code/msg form.
  struct Split {
    std::string_view what, code, msg;
  };
  static std::optional<Split> SplitResult(std::string_view message);
  // A 32-bit decimal integer with an optional sign and white space around it.
  static std::optional<int32_t> ParseInt32(std::string_view text);
};
