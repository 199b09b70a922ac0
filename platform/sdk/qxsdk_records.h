#pragma once
// What the maker's account SDK hands back at login, and the game's identity at the SDK.
#include <cstdint>
#include <memory>
#include <string>

namespace QXSDK {

class CallbackRet {
 public:
  virtual ~CallbackRet() = default;
  int32_t retCode = 0;
};

class LoginEntity {
 public:
  std::string open_id;
  std::string account;
  int32_t account_type = 0;
  int32_t type = 0;
  int32_t time = 0;
};

class LoginExtraData {
 public:
  int32_t createtime = 0;
  int32_t is_bind_mobile = 0;
  int32_t original_type = 0;
};

class LoginRet : public CallbackRet {
 public:
  std::string account;
  std::string token;
  std::string accid;
  int32_t channel = 1;
  std::string mobile_type;
  std::string imei;
  std::string ip;
  std::string mac;
  int32_t type = 0;
  std::string sign;
  std::shared_ptr<LoginEntity> entity;
  std::shared_ptr<LoginExtraData> extra_data;

  // The login JSON by member name; text that cannot be read gives a record with every default
  // (and one log line). Never null.
  static std::shared_ptr<LoginRet> ParseJson(const std::string& json);
};

class GameInfo {
 public:
  GameInfo() = default;
  GameInfo(std::string gameId, std::string appName, std::string zoneId, std::string zoneName)
      : gameId(std::move(gameId)),
        appName(std::move(appName)),
        zoneId(std::move(zoneId)),
        zoneName(std::move(zoneName)) {}
  std::string gameId;
  std::string appName;
  std::string zoneId;
  std::string zoneName;
};

}  // namespace QXSDK
