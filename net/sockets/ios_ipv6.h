#pragma once
// The platform address helper: parses an address text (it maps nothing).
#include <string>

class IOSIPv6 {
 public:
  enum class AddressFamily { Unspecified = 0, InterNetwork = 2, InterNetworkV6 = 23 };
  // Parses `ip` into `ipAddress` and `af` and returns false (no conversion is made). A text that is
  // no address throws std::invalid_argument, as the address parser fails.
  static bool IPV4ToIPV6(const std::string& ip, std::string& ipAddress, AddressFamily& af);
};
