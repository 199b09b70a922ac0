// Feeds arbitrary bytes to the local map service as the clients' requests: the first byte picks
// the method, the rest is the text argument and the record's protocol bytes. Nothing may crash,
// and a map is only ever stored under an id the service issued.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "tools/peers/map_service.h"

namespace {
const char* const kMethods[] = {"upload_map",          "upload_map_info",       "upload_map_info_inner",
                                "request_map_cloud_upload", "map_info_gallery_one", "map_info_my_gallery_all",
                                "map_info_public",     "request_map_info_like", "request_map_info_hate"};
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static auto service = std::make_unique<peers::MapService>(peers::MapServiceConfig{});
  if (size == 0) return 0;
  const std::string method = kMethods[data[0] % 9];
  const std::string rest(reinterpret_cast<const char*>(data + 1), size - 1);
  service->ClearSeen();
  (void)peers::DecodeFlat(rest);
  (void)peers::IsMapId(rest);
  service->HandleText("map", method, rest);
  service->HandleRecord("map", method, rest);
  for (int64_t id : service->MapsOf(peers::DecodeFlat(rest)["uuid"]))
    if (!service->Document(id)) __builtin_trap();
  return 0;
}
