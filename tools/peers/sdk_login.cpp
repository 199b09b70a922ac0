/*
 * Answers the SDK login path by taking the device from the query and having the account server
 * issue a login on the peer thread. A missing device gives 400, and an exception on the way gives
 * 503.
 */
#include "tools/peers/sdk_login.h"

#include <nlohmann/json.hpp>

#include "tools/peers/account_server.h"
#include "tools/peers/http_file_server.h"
#include "tools/peers/peer_host.h"

namespace peers {

std::string SdkLoginDevice(std::string_view query) {
  while (!query.empty()) {
    const size_t amp = query.find('&');
    const std::string_view pair = query.substr(0, amp);
    // The first device pair decides, even if it is malformed: "a=1&device=x%20y" gives "x y".
    if (pair.substr(0, 7) == "device=") {
      std::string device;
      if (!PercentDecode(pair.substr(7), device)) return {};
      return device;
    }
    if (amp == std::string_view::npos) break;
    query.remove_prefix(amp + 1);
  }
  return {};
}

void ServeSdkLogin(HttpFileServer& http, PeerHost& host, AccountServer* account) {
  http.Handle(kSdkLoginPath, [&host, account](const HttpRequestRecord& req) {
    HttpReply reply;
    reply.contentType = "application/json";
    const std::string device = SdkLoginDevice(req.query);
    if (device.empty()) {
      reply.status = 400;
      reply.body = R"({"error":"no device"})";
      return reply;
    }
    try {
      // The device is captured by value because the queued call may still run after Run has timed
      // out.
      const auto login = host.Run([account, device](rt::net::Framework&) { return account->IssueSdkLogin(device); });
      reply.body =
          nlohmann::ordered_json{{"account", login.account}, {"token", login.token}, {"accid", login.accid}}.dump();
    } catch (const std::exception&) {
      reply.status = 503;
      reply.body = R"({"error":"the account server did not answer"})";
    }
    return reply;
  });
}

}  // namespace peers
