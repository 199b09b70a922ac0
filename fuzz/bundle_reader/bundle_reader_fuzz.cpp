// Feeds arbitrary bytes to the bundle reader. Whatever it accepts must read back every asset (or
// refuse a damaged one), load through the asset kinds, and survive a rewrite: packing the same
// table and data again must open to the same table.
#include <cstddef>
#include <cstdint>
#include <vector>

#include <nlohmann/json.hpp>

#include "fuzz/fuzz_setup.h"
#include "runtime/assets/asset_bundle.h"
#include "runtime/assets/bundle_archive.h"
#include "runtime/engine/object.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzzsetup::Once();
  std::vector<uint8_t> bytes(data, data + size);
  auto archive = rt::BundleArchive::Open(bytes, "fuzz");
  if (!archive) return 0;

  rt::BundleWriter writer(archive->name());
  for (const auto& d : archive->dependencies()) writer.AddDependency(d);
  bool allRead = true;
  for (size_t i = 0; i < archive->assets().size(); ++i) {
    std::vector<uint8_t> asset;
    if (!archive->Read(int(i), asset)) {
      if (!asset.empty()) __builtin_trap();
      allRead = false;
      continue;
    }
    writer.AddAsset(archive->assets()[i], std::move(asset));
  }
  if (allRead) {
    auto again = rt::BundleArchive::Open(writer.Finish(nullptr), "rewrite");
    if (!again || again->name() != archive->name() || again->assets().size() != archive->assets().size())
      __builtin_trap();
    for (const auto& e : archive->assets()) {
      int j = again->IndexOf(e.path);
      if (j < 0 || again->assets()[size_t(j)].kind != e.kind || *again->assets()[size_t(j)].meta != *e.meta)
        __builtin_trap();
    }
  }

  // Through the engine objects: every kind the reader knows loads or fails cleanly.
  if (rt::AssetBundle* b = rt::AssetBundle::LoadFromMemory(std::move(bytes), "fuzz")) {
    b->LoadAllAssets();
    b->Unload(true);
  }
  rt::ObjectDB::FlushGraveyard();
  return 0;
}
