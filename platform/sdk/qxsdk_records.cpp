/*
 * Gives the record reader the field names of the login records and uses them to turn a login
 * payload into a LoginRet. The string in each Field call is the name the reader works with,
 * separate from the C++ member beside it. ParseJson is the way in, and it covers unreadable text
 * itself, so callers need no null check.
 */
#include "platform/sdk/qxsdk_records.h"

#include "runtime/engine/log.h"
#include "runtime/engine/record_reader.h"
#include "runtime/engine/type_registry.h"

RT_TYPE(QXSDK::CallbackRet) { t.Field("retCode", &QXSDK::CallbackRet::retCode); }

RT_TYPE(QXSDK::LoginEntity) {
  using T = QXSDK::LoginEntity;
  t.Field("open_id", &T::open_id);
  t.Field("account", &T::account);
  t.Field("account_type", &T::account_type);
  t.Field("type", &T::type);
  t.Field("time", &T::time);
}

RT_TYPE(QXSDK::LoginExtraData) {
  using T = QXSDK::LoginExtraData;
  t.Field("createtime", &T::createtime);
  t.Field("is_bind_mobile", &T::is_bind_mobile);
  t.Field("original_type", &T::original_type);
}

RT_TYPE(QXSDK::LoginRet, QXSDK::CallbackRet) {
  using T = QXSDK::LoginRet;
  t.Field("account", &T::account);
  t.Field("token", &T::token);
  t.Field("accid", &T::accid);
  t.Field("channel", &T::channel);
  t.Field("mobile_type", &T::mobile_type);
  t.Field("imei", &T::imei);
  t.Field("ip", &T::ip);
  t.Field("mac", &T::mac);
  t.Field("type", &T::type);
  t.Field("sign", &T::sign);
  t.Field("entity", &T::entity);
  t.Field("extra_data", &T::extra_data);
}

namespace QXSDK {

std::shared_ptr<LoginRet> LoginRet::ParseJson(const std::string& json) {
  auto ret = std::make_shared<LoginRet>();
  std::string error;
  if (rt::ReadRecordInPlace(json, *ret, error)) return ret;
  rt::Debug::Log("errro:" + error + "\n" + rt::Debug::CurrentStackTrace());
  // A fresh record instead of ret, because the reader was writing into ret and may have filled
  // some members before it failed. In the new one channel is 1 and both entity and extra_data are
  // null.
  return std::make_shared<LoginRet>();
}

}  // namespace QXSDK
