#pragma once
// The maker SDK's login on the local web server: "GET /sdk/login?device=ID" answers the account,
// a fresh token and the account id that the account server issues for that device, as JSON.
// The stand-in SDK library asks it; the realm's verify request then knows the token.
#include <string>
#include <string_view>

namespace peers {

class AccountServer;
class HttpFileServer;
class PeerHost;

inline constexpr const char* kSdkLoginPath = "/sdk/login";

void ServeSdkLogin(HttpFileServer& http, PeerHost& host, AccountServer* account);

// The device of a login query ("device=ID&..."), percent-decoded; "" when absent or malformed.
std::string SdkLoginDevice(std::string_view query);

}  // namespace peers
