#include "apps/client/client_options.h"

#include <charconv>
#include <limits>

namespace {

// A whole decimal number in [0, INT_MAX], every character of it.
bool ParseCount(std::string_view name, std::string_view text, int& out, std::string& error) {
  long long value = 0;
  const char* end = text.data() + text.size();
  auto [ptr, ec] = std::from_chars(text.data(), end, value);
  if (text.empty() || ec == std::errc::invalid_argument || ptr != end) {
    error = std::string(name) + ": '" + std::string(text) + "' is not a whole number";
    return false;
  }
  constexpr int kMax = std::numeric_limits<int>::max();
  if (ec == std::errc::result_out_of_range || value < 0 || value > kMax) {
    error = std::string(name) + ": " + std::string(text) + " is out of range (0 to " + std::to_string(kMax) + ")";
    return false;
  }
  out = int(value);
  return true;
}

}  // namespace

bool ParseClientOptions(std::span<const std::string_view> args, ClientOptions& out, std::string& error) {
  for (size_t i = 0; i < args.size(); ++i) {
    std::string_view a = args[i];
    auto value = [&](std::string_view& v) {
      if (i + 1 >= args.size()) {
        error = std::string(a) + " needs a value";
        return false;
      }
      v = args[++i];
      return true;
    };
    std::string_view v;
    if (a == "--frames") {
      if (!value(v) || !ParseCount(a, v, out.frames, error)) return false;
    } else if (a == "--seed") {
      if (!value(v) || !ParseCount(a, v, out.seed, error)) return false;
    } else if (a == "--map") {
      if (!value(v)) return false;
      if (v.empty()) {
        error = "--map needs a map name";
        return false;
      }
      out.map = v;
    } else if (a == "--package-dir") {
      if (!value(v)) return false;
      out.packageDir = v;
    } else if (a == "--capture") {
      if (!value(v)) return false;
      if (v.empty()) {
        error = "--capture needs a file name";
        return false;
      }
      out.capture = v;
    } else if (a == "--net-settings") {
      if (!value(v)) return false;
      if (v.empty()) {
        error = "--net-settings needs a file name";
        return false;
      }
      out.netSettings = v;
    } else if (a == "--help" || a == "-h") {
      out.help = true;
    } else {
      error = "unknown argument '" + std::string(a) + "'";
      return false;
    }
  }
  return true;
}
