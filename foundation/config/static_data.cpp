#include "foundation/config/static_data.h"

#include <charconv>

#include "runtime/engine/log.h"
#include "runtime/engine/statics.h"

namespace {
RT_STATIC_RESET(StaticData, {
  StaticData::luuid = 0;
  StaticData::uuid.clear();
  StaticData::LineRendererVisible = true;
  StaticData::JointRenderVisibleVue = 63;
});
}  // namespace

void StaticData::SetUUID(const std::string& luauuid) {
  int64_t v = 0;
  const char* b = luauuid.data();
  const char* e = b + luauuid.size();
  auto [ptr, ec] = std::from_chars(b, e, v);
  if (luauuid.empty() || ec != std::errc() || ptr != e) {
    rt::Debug::LogError("SetUUID error " + luauuid);
    return;
  }
  luuid = v;
  uuid = luauuid;
}
