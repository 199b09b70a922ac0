// The bundle manifest on its own. What it accepts writes back to a document that reads the same.
#include <cstddef>
#include <cstdint>

#include "fuzz/fuzz_setup.h"
#include "runtime/assets/asset_bundle.h"
#include "runtime/engine/object.h"

// Parses the input, gathers the direct dependencies of every listed bundle, writes them out as
// text and parses that text again, trapping if the bundle names or a dependency list differ.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzzsetup::Once();
  rt::AssetBundleManifest* m = rt::AssetBundleManifest::Parse({data, size}, "fuzz");
  if (!m) return 0;
  std::vector<std::pair<std::string, std::vector<std::string>>> bundles;
  for (const std::string& name : m->GetAllAssetBundles()) {
    bundles.emplace_back(name, m->GetDirectDependencies(name));
    (void)m->GetAllDependencies(name);  // cycles end
  }
  // Write takes only direct dependencies, so the transitive results above are dropped.
  const std::string text = rt::AssetBundleManifest::Write(bundles);
  rt::AssetBundleManifest* again =
      rt::AssetBundleManifest::Parse({reinterpret_cast<const uint8_t*>(text.data()), text.size()}, "again");
  // The null test comes first: a rewrite that fails to parse must trap here, not be dereferenced.
  if (!again || again->GetAllAssetBundles() != m->GetAllAssetBundles()) __builtin_trap();
  for (const auto& [name, deps] : bundles)
    if (again->GetDirectDependencies(name) != deps) __builtin_trap();
  rt::Object::DestroyImmediate(m);
  rt::Object::DestroyImmediate(again);
  rt::ObjectDB::FlushGraveyard();
  return 0;
}
