// Bundles built from fuzzed parts: always a well-formed zip, so the input reaches the asset table
// and the assets instead of dying in the zip layer. The table is either fuzzed text or rows made
// from fuzzed paths, kinds, settings and data; every asset of what opens is loaded by its kind.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "fuzz/fuzz_setup.h"
#include "runtime/assets/asset_bundle.h"
#include "runtime/assets/bundle_archive.h"
#include "runtime/engine/object.h"
#include "runtime/engine/record_json.h"
#include "tests/support/zip_entries.h"

namespace {

constexpr const char* kKinds[] = {"text",   "texture", "template", "data",     "material", "font",
                                  "shader", "audio",   "scene",    "manifest", "unknown"};
constexpr const char* kExtensions[] = {".txt",    ".png", ".prefab", ".asset", ".mat", ".fontsettings",
                                       ".shader", ".wav", ".scene",  "",       ".bin"};

std::string BuildTable(FuzzedDataProvider& in, std::vector<std::pair<std::string, std::string>>& entries) {
  rt::Json table = rt::Json::object();
  table["format"] = in.ConsumeIntegralInRange<int>(0, 8) == 0 ? in.ConsumeIntegral<int>() : 1;
  table["name"] = in.ConsumeBool() ? std::string("fuzz/bundle.ab") : in.ConsumeRandomLengthString(24);
  rt::Json deps = rt::Json::array();
  for (int d = in.ConsumeIntegralInRange<int>(0, 2); d > 0; --d) deps.push_back(in.ConsumeRandomLengthString(16));
  table["dependencies"] = std::move(deps);
  rt::Json rows = rt::Json::array();
  for (int n = in.ConsumeIntegralInRange<int>(0, 6); n > 0; --n) {
    const size_t k = in.ConsumeIntegralInRange<size_t>(0, std::size(kKinds) - 1);
    const std::string path = "Assets/RawResources/" + in.ConsumeRandomLengthString(24) + kExtensions[k];
    rt::Json row = {{"path", path}, {"kind", kKinds[k]}};
    if (in.ConsumeBool()) {
      rt::Json meta;
      std::string why;
      if (rt::ParseJson(in.ConsumeRandomLengthString(64), meta, why)) row["meta"] = std::move(meta);
    }
    rows.push_back(std::move(row));
    // Now and then the data entry is missing, or a second one under another name.
    if (in.ConsumeIntegralInRange<int>(0, 15) != 0)
      entries.emplace_back("data/" + path, in.ConsumeRandomLengthString(4096));
  }
  table["assets"] = std::move(rows);
  return table.dump(-1, ' ', false, rt::Json::error_handler_t::replace);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzzsetup::Once();
  FuzzedDataProvider in(data, size);
  std::vector<std::pair<std::string, std::string>> entries;
  const bool rawTable = in.ConsumeIntegralInRange<int>(0, 3) == 0;
  std::string table = rawTable ? in.ConsumeRandomLengthString(4096) : BuildTable(in, entries);
  entries.insert(entries.begin(), {"bundle.json", std::move(table)});
  while (in.remaining_bytes() > 0 && entries.size() < 12)
    entries.emplace_back(in.ConsumeRandomLengthString(32), in.ConsumeRandomLengthString(1024));
  std::vector<uint8_t> zip = testsupport::MakeZip(entries, in.ConsumeBool());
  if (zip.empty()) return 0;

  if (auto archive = rt::BundleArchive::Open(zip, "fuzz")) {
    for (size_t i = 0; i < archive->assets().size(); ++i) {
      std::vector<uint8_t> bytes;
      if (!archive->Read(int(i), bytes) && !bytes.empty()) __builtin_trap();
    }
  }
  if (rt::AssetBundle* b = rt::AssetBundle::LoadFromMemory(std::move(zip), "fuzz")) {
    b->LoadAllAssets();
    b->Unload(true);
  }
  rt::ObjectDB::FlushGraveyard();
  return 0;
}
