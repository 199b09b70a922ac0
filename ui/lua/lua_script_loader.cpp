/*
 * Fills the chunk reader with the script bundles that suit the process width. Awake reads the
 * bundle manifest, filters its names by prefix and registers each bundle that loads; Destroy
 * empties the reader before the base class tears down.
 */
#include "ui/lua/lua_script_loader.h"

#include "runtime/assets/asset_bundle.h"
#include "runtime/engine/log.h"
#include "runtime/engine/statics.h"
#include "ui/lua/lua_const.h"
#include "ui/lua/lua_file_utils.h"

struct LuaScriptLoaderReset {
  static void Run() { LuaScriptLoader::ins_.reset(); }
};
RT_STATIC_RESET(LuaScriptLoader, { LuaScriptLoaderReset::Run(); });

std::string LuaScriptLoader::GetAssetPathPreName() { return LuaConst::isX64 ? "Lua64/" : "Lua/"; }

void LuaScriptLoader::Awake() {
  ins_ = this;
  rt::AssetBundle* manifestBundle = CheckDeps("lua");
  // Without the manifest bundle nothing is registered, so no chunk can be found.
  if (!manifestBundle) return;
  rt::Debug::Log(LuaConst::isX64 ? "+++++++++++++LuaScriptLoader lua64 file."
                                 : "+++++++++++++LuaScriptLoader lua32 file.");
  auto* manifest = manifestBundle->LoadAsset<rt::AssetBundleManifest>(rt::AssetBundleManifest::kAssetPath);
  if (!manifest) return;
  for (const std::string& name : manifest->GetAllAssetBundles()) {
    std::string rest;
    if (LuaConst::isX64) {
      if (name.rfind("lua64", 0) != 0) continue;
      rest = name.substr(6);
    } else {
      // Names beginning "lua64" also begin with "lua", so they need their own exclusion.
      if (name.rfind("lua", 0) != 0 || name.rfind("lua64", 0) == 0) continue;
      rest = name.substr(4);
    }
    rt::AssetBundle* bundle = GetAssetBundle(GetRelativePathRaw(rest));
    if (!bundle) continue;
    // Folders and the last extension are cut: "ui/login.ab" becomes "login.ab", then "login".
    // Bundles of the same file name in different folders share a key, and the later one replaces
    // the earlier.
    std::string key = rest.substr(rest.rfind('/') == std::string::npos ? 0 : rest.rfind('/') + 1);
    if (size_t dot = key.rfind('.'); dot != std::string::npos) key.resize(dot);
    LuaFileUtils::Instance()->AddSearchBundle(key, bundle);
  }
}

void LuaScriptLoader::Destroy() {
  if (ins_.get() == this) ins_.reset();
  LuaFileUtils::Instance()->Dispose();
  ResourceLoaderBase::Destroy();
}
