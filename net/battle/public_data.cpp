/*
 * Fills the shared room record and exposes it to the scripts by field name, so native code and
 * scripts read and write the same instance.
 */
#include "net/battle/public_data.h"

#include <memory>

#include "runtime/engine/type_registry.h"

// The room's rid comes before its vid; both are strings, so swapped arguments would compile and
// silently exchange the two.
void PublicData::SetBaseData(const std::string& ip, int32_t port, const std::string& rid, const std::string& vid,
                             int32_t token) {
  PublicData& d = *ins();
  d.ip = ip;
  d.port = port;
  d.room_rid = rid;
  d.room_vid = vid;
  d.token = token;
}

RT_TYPE(PublicData) {
  using D = PublicData;
  t.Field("port", &D::port);
  t.Field("ip", &D::ip);
  t.Field("room_vid", &D::room_vid);
  t.Field("room_rid", &D::room_rid);
  t.Field("token", &D::token);
  t.Field("id_in_room", &D::id_in_room);
  t.Field("openId", &D::openId);
  t.Field("userId", &D::userId);
  t.StaticProperty(
      "ins", +[] { return std::shared_ptr<D>(D::ins()); });
  t.Method(
      "GetInstance", +[] { return std::shared_ptr<D>(D::ins()); });
  t.Method("DestroyInstance", &D::DestroyInstance);
  t.Method("SetBaseData", &D::SetBaseData);
}
