// Data asset documents from bundles: the loader must refuse anything malformed without crashing.
#include <cstdint>
#include <vector>

#include <nlohmann/json.hpp>

#include "runtime/assets/asset_kinds.h"
#include "runtime/assets/data_asset.h"
#include "runtime/engine/object.h"
#include "runtime/engine/statics.h"

namespace {
// Gives the loader a sample asset type with numbers, text, lists, math values and an object
// reference, then passes it the fuzzed bytes as a data document.
struct FuzzTable : rt::DataAsset {
  float speed = 1;
  int count = 0;
  std::string label;
  std::vector<int> ids;
  std::vector<std::string> names;
  rt::Array<bool> flags;
  rt::Vector2 offset;
  rt::Color tint;
  rt::Ref<rt::Object> other;
};
}  // namespace

// Fields are registered by name, one by one; a member added to the struct needs its own line here.
RT_TYPE(FuzzTable, rt::DataAsset) {
  t.Field("speed", &FuzzTable::speed);
  t.Field("count", &FuzzTable::count);
  t.Field("label", &FuzzTable::label);
  t.Field("ids", &FuzzTable::ids);
  t.Field("names", &FuzzTable::names);
  t.Field("flags", &FuzzTable::flags);
  t.Field("offset", &FuzzTable::offset);
  t.Field("tint", &FuzzTable::tint);
  t.Field("other", &FuzzTable::other);
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // Path, kind and the empty settings are fixed, so only the document bytes vary between inputs.
  rt::AssetEntry entry{"Assets/RawResources/Config/FuzzTable.asset", "data", nlohmann::ordered_json::object()};
  rt::AssetLoadContext ctx{entry, {data, size}, nullptr, "fuzz"};
  // Null counts as a refusal and passes.
  if (rt::Object* o = rt::AssetKinds::LoadMain(ctx)) rt::Object::DestroyImmediate(o);
  return 0;
}
