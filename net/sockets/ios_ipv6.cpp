/*
 * Recognises a text as an IPv4 or IPv6 address and rewrites it in the system's standard spelling.
 * A static initialiser installs ParseForUtils as the address parser of Utils.
 */
#include "net/sockets/ios_ipv6.h"

#include <arpa/inet.h>

#include <stdexcept>

#include "foundation/util/utils.h"

bool IOSIPv6::IPV4ToIPV6(const std::string& ip, std::string& ipAddress, AddressFamily& af) {
  unsigned char buf[16];
  char text[INET6_ADDRSTRLEN];
  if (inet_pton(AF_INET, ip.c_str(), buf) == 1) {
    inet_ntop(AF_INET, buf, text, sizeof text);
    af = AddressFamily::InterNetwork;
  } else if (inet_pton(AF_INET6, ip.c_str(), buf) == 1) {
    inet_ntop(AF_INET6, buf, text, sizeof text);
    af = AddressFamily::InterNetworkV6;
  } else {
    // Thrown before any output is written, so the caller's ipAddress and af keep their values.
    throw std::invalid_argument("An invalid IP address was specified.");
  }
  ipAddress = text;
  return false;
}

namespace {
// Utils.IPV4ToIPV6 forwards here.
bool ParseForUtils(const std::string& ip, std::string& ipAddress, int& family) {
  IOSIPv6::AddressFamily af = IOSIPv6::AddressFamily::Unspecified;
  const bool r = IOSIPv6::IPV4ToIPV6(ip, ipAddress, af);
  // The enum's own numbers are passed on: 2 for IPv4 and 23 for IPv6.
  family = int(af);
  return r;
}
[[maybe_unused]] const bool kInstalled = (Utils::addressParser = &ParseForUtils, true);
}  // namespace
