#pragma once
// The map service's requests: the method names, the argument texts, and the two ways a request
// leaves (text form over the gate session, record form over the RPC socket). Both ways can be
// replaced as a whole (the scripted service of the tests); by default they go to RpcClient.
#include <functional>
#include <memory>
#include <string>

#include "net/rpc/rpc_respone.h"
#include "rpc.pb.h"

class MapService {
 public:
  static constexpr const char* kService = "map";
  static constexpr const char* kUploadMap = "upload_map";
  static constexpr const char* kUploadMapInfo = "upload_map_info";
  static constexpr const char* kUploadMapInfoInner = "upload_map_info_inner";
  static constexpr const char* kCloudUpload = "request_map_cloud_upload";
  static constexpr const char* kGalleryOne = "map_info_gallery_one";
  static constexpr const char* kMyGalleryAll = "map_info_my_gallery_all";
  static constexpr const char* kPublic = "map_info_public";
  static constexpr const char* kLike = "request_map_info_like";
  static constexpr const char* kHate = "request_map_info_hate";
  // The hate request alone goes to the "rpc" service.
  static constexpr const char* kHateService = "rpc";

  using TextSender = std::function<void(const std::string& service, const std::string& method, const std::string& json,
                                        RpcCallback cb)>;
  using RecordSender = std::function<void(const std::string& service, const std::string& method,
                                          const rpc::MapUpload& record, RpcCallback cb)>;

  static void SendText(const std::string& method, const std::string& json, RpcCallback cb);
  static void SendText(const std::string& service, const std::string& method, const std::string& json, RpcCallback cb);
  static void SendRecord(const std::string& method, const rpc::MapUpload& record, RpcCallback cb);

  // "uuid:<id>,", and the vote argument "who:<player>,uuid:<map>,".
  static std::string UuidArg(const std::string& id);
  static std::string VoteArg(const std::string& player, const std::string& map_id);
  // The reply text of an ok answer; "" for an answer that is not ok or carries no text.
  static std::string ReplyText(const std::shared_ptr<RpcRespone>& resp);
  static bool IsOk(const std::shared_ptr<RpcRespone>& resp) { return resp && resp->ok; }

  // Empty: the request client.
  static inline TextSender textSender;
  static inline RecordSender recordSender;
};
