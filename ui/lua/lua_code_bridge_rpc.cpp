// The account-request group of the script facade: requests with the scripts' own ids, answers to
// the server's requests, the connection's state and the account-id helper.
#include <charconv>

#include "account/bridge/gateway_server.h"
#include "foundation/config/static_data.h"
#include "net/battle/average_time_span.h"
#include "net/rpc/rpc_client.h"
#include "runtime/engine/type_registry.h"
#include "ui/lua/lua_code_bridge.h"
#include "ui/lua/lua_mgr.h"

namespace {

// The host's integer parse: optional white space around, an optional sign, decimal digits.
bool ParsesAsInt64(std::string_view s) {
  // The range from tab to carriage return covers tab, line feed, vertical tab, form feed and
  // carriage return. Comparing by hand keeps the result independent of the locale.
  auto space = [](char c) { return c == ' ' || (c >= '\t' && c <= '\r'); };
  while (!s.empty() && space(s.front())) s.remove_prefix(1);
  while (!s.empty() && space(s.back())) s.remove_suffix(1);
  // std::from_chars accepts a leading minus but not a plus, so the plus is taken off by hand.
  if (!s.empty() && s.front() == '+') s.remove_prefix(1);
  // Turns away blank text, a lone plus and a doubled one such as "++5".
  if (s.empty() || s.front() == '+') return false;
  int64_t v = 0;
  auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
  // Both checks are needed: "12ab" parses as 12 but stops before the end, and 9223372036854775808,
  // one above the int64 maximum, reports an out-of-range error.
  return ec == std::errc() && end == s.data() + s.size();
}

// The JSON text of an ok answer; null when the answer is not ok, has no body or its body no text.
const std::string* OkJson(const std::shared_ptr<RpcRespone>& resp) {
  // The pointer looks into the answer's own protocol object, so it is good only while resp is
  // alive. Present but empty text gives a pointer to an empty string, not null.
  return resp && resp->ok && resp->protocol && resp->protocol->has_json() ? &resp->protocol->json() : nullptr;
}

}  // namespace

// The script's id travels in the callback and comes back with the answer, which is how the scripts
// match the two. A failed request arrives as an empty string, the same as an empty body;
// SendRequestJsonJsonNIL keeps those cases apart.
void LuaCodeBridge::SendRequestJsonJson(int id, const std::string& service, const std::string& method,
                                        const std::string& json) {
  RpcClient::ins()->SendRequest(service, method, json, [id](const std::shared_ptr<RpcRespone>& resp) {
    const std::string* text = OkJson(resp);
    // The Lua manager is looked up when the answer arrives, not when the request is sent, since it
    // may be gone by then.
    if (LuaMgr* lua = LuaMgr::ins()) lua->CallRpcResponse(id, text ? *text : std::string());
  });
}

void LuaCodeBridge::SendRequestJsonJsonNIL(int id, const std::string& service, const std::string& method,
                                           const std::string& json) {
  RpcClient::ins()->SendRequest(service, method, json, [id](const std::shared_ptr<RpcRespone>& resp) {
    const std::string* text = OkJson(resp);
    // Calls a Lua global by name. An empty Variant stands for a failed answer, so the script can
    // tell it from an answer whose text is empty.
    if (LuaMgr* lua = LuaMgr::ins())
      lua->CallGlobalFunction("ON_RPC_RESPONSE_JSON_JSON",
                              {rt::Variant(int32_t(id)), text ? rt::Variant(*text) : rt::Variant()});
  });
}

// The request still goes out as JSON text; only the answer is read as protobuf bytes.
void LuaCodeBridge::SendRequestPB(int id, const std::string& service, const std::string& method,
                                  const std::string& json) {
  RpcClient::ins()->SendRequest(service, method, json, [id](const std::shared_ptr<RpcRespone>& resp) {
    LuaMgr* lua = LuaMgr::ins();
    if (!lua) return;
    if (resp && resp->ok && resp->protocol && resp->protocol->has_pb()) {
      const std::string& pb = resp->protocol->pb();
      // Copied by range, so zero bytes inside the message survive. The vector is local and passed
      // by address, valid only for the length of the call.
      const std::vector<uint8_t> bytes(pb.begin(), pb.end());
      lua->CallRpcResponsePB(id, &bytes);
    } else {
      // Called without bytes for a failed answer or one with no pb field, so the script waiting on
      // this id still hears back.
      lua->CallRpcResponsePB(id);
    }
  });
}

// Here id is the one of the server's request, not one chosen by the scripts. The cast to unsigned
// would turn -1 into 4294967295.
void LuaCodeBridge::SendResponseJson(int id, const std::string& json) {
  rpc::Protocol p;
  p.set_type(1);
  p.set_json(json);
  RpcClient::ins()->SendResponse(uint32_t(id), RpcClient::Encode(p));
}

bool LuaCodeBridge::RpcClientIsConnected() { return RpcClient::ins()->IsConnected(); }

// While disconnected the answer is -1 and the stored average is not consulted, so scripts must
// treat a negative value as no measurement.
int LuaCodeBridge::GetRpcRTT() { return RpcClientIsConnected() ? AverageTimeSpan::GetRecentAverageTimeSpan() : -1; }

void LuaCodeBridge::TryCheckGatewayStatus() {
  if (GatewayServer* gw = GatewayServer::ins()) {
    // The try count is reset before the check, so the check does not start from tries used up
    // earlier.
    gw->ResetTryTimes();
    gw->CheckStatus();
  }
}

void LuaCodeBridge::RpcClientSetTrustMeString(const std::string& str) { RpcClient::ins()->SetTrustMe(str); }

void LuaCodeBridge::GatewayServerDisable() {
  if (GatewayServer* gw = GatewayServer::ins()) gw->Disable = true;
}

void LuaCodeBridge::RpcClientTryDisconnected() { RpcClient::ins()->Disconnect(false); }

// Accepts a plain number or one behind a "qmv" prefix in any letter case: "QMV123" gives "123" and
// "42" gives "42". Anything else gives an empty Variant. The text is returned as it came, so
// spaces around an accepted number stay in.
rt::Variant LuaCodeBridge::AccountGetValidUUID(const std::string& str) {
  if (ParsesAsInt64(str)) return rt::Variant(str);
  // Three characters or fewer cannot hold the prefix and a digit after it.
  if (str.size() <= 3) return {};
  std::string lower = str.substr(0, 3);
  // The cast to unsigned char matters: std::tolower is undefined for negative values, which bytes
  // above 127 can be where char is signed.
  for (char& c : lower) c = char(std::tolower(static_cast<unsigned char>(c)));
  if (lower != "qmv") return {};
  std::string rest = str.substr(3);
  return ParsesAsInt64(rest) ? rt::Variant(rest) : rt::Variant();
}

void LuaCodeBridge::ON_SWITCH_LOGIN_OK(const std::string& old_uuid, const std::string& new_uuid) {
  StaticData::OnSwitchLoginOK(old_uuid, new_uuid);
}

void LuaCodeBridge::DescribeAccountRequests(rt::TypeBuilder<LuaCodeBridge>& t) {
  t.Method("SendRequestJsonJson", &LuaCodeBridge::SendRequestJsonJson);
  t.Method("SendRequestJsonJsonNIL", &LuaCodeBridge::SendRequestJsonJsonNIL);
  t.Method("SendRequestPB", &LuaCodeBridge::SendRequestPB);
  t.Method("SendResponseJson", &LuaCodeBridge::SendResponseJson);
  t.Method("RpcClientIsConnected", &LuaCodeBridge::RpcClientIsConnected);
  t.Method("GetRpcRTT", &LuaCodeBridge::GetRpcRTT);
  t.Method("TryCheckGatewayStatus", &LuaCodeBridge::TryCheckGatewayStatus);
  t.Method("RpcClientSetTrustMeString", &LuaCodeBridge::RpcClientSetTrustMeString);
  t.Method("GatewayServerDisable", &LuaCodeBridge::GatewayServerDisable);
  t.Method("RpcClientTryDisconnected", &LuaCodeBridge::RpcClientTryDisconnected);
  t.Method("AccountGetValidUUID", &LuaCodeBridge::AccountGetValidUUID);
  t.Method("ON_SWITCH_LOGIN_OK", &LuaCodeBridge::ON_SWITCH_LOGIN_OK);
}
