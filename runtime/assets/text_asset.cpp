/*
 * Registers the loader for kind "text" during static initialisation and gives a view of the stored
 * bytes that skips a leading UTF-8 byte-order mark.
 */
#include "runtime/assets/text_asset.h"

#include "runtime/assets/asset_kinds.h"

namespace rt {

std::string_view TextAsset::text() const {
  std::string_view t = data_;
  if (t.size() >= 3 && t.substr(0, 3) == "\xEF\xBB\xBF") t.remove_prefix(3);
  return t;
}

namespace {
const bool registered = [] {
  AssetKinds::RegisterLoader("text",
                             [](const AssetLoadContext& ctx) -> Object* { return Object::New<TextAsset>(ctx.bytes); });
  return true;
}();
}  // namespace

}  // namespace rt
