/*
 * Passes map requests to a replacement sender when one is set and to RpcClient otherwise, and
 * builds the argument texts and unpacks the reply text that go with them.
 */
#include "editor_panels/gallery/map_service.h"

#include "net/rpc/rpc_client.h"

void MapService::SendText(const std::string& method, const std::string& json, RpcCallback cb) {
  SendText(kService, method, json, std::move(cb));
}

void MapService::SendText(const std::string& service, const std::string& method, const std::string& json,
                          RpcCallback cb) {
  // A replacement takes over the whole request, callback included, so RpcClient is not touched for
  // it.
  if (textSender) {
    textSender(service, method, json, std::move(cb));
    return;
  }
  RpcClient::ins()->SendRequest(service, method, json, std::move(cb));
}

void MapService::SendRecord(const std::string& method, const rpc::MapUpload& record, RpcCallback cb) {
  if (recordSender) {
    recordSender(kService, method, record, std::move(cb));
    return;
  }
  RpcClient::ins()->SendRequest(kService, method, record, std::move(cb));
}

std::string MapService::UuidArg(const std::string& id) { return "uuid:" + id + ","; }

std::string MapService::VoteArg(const std::string& player, const std::string& map_id) {
  return "who:" + player + ",uuid:" + map_id + ",";
}

// An empty result can mean a failed answer or an ok one without text; callers that must tell them
// apart ask IsOk first.
std::string MapService::ReplyText(const std::shared_ptr<RpcRespone>& resp) {
  if (!IsOk(resp) || !resp->protocol || !resp->protocol->has_json()) return "";
  return resp->protocol->json();
}
