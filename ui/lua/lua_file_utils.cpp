/*
 * Finds Lua chunks in registered asset bundles and returns their decrypted bytes. AddSearchBundle
 * fills zipMap, ReadFile turns a script path into a bundle key and an asset name, and the asset is
 * decrypted with the key held by LuaScriptLoader. Bundles must be registered first, under the
 * names that ChunkLocation derives. A failed read gives nullopt, not an exception.
 */
#include "ui/lua/lua_file_utils.h"

#include <algorithm>
#include <cctype>
#include <memory>

#include "runtime/assets/asset_bundle.h"
#include "runtime/assets/resources.h"
#include "runtime/assets/text_asset.h"
#include "runtime/engine/log.h"
#include "runtime/engine/statics.h"
#include "runtime/engine/xxtea.h"
#include "ui/lua/lua_script_loader.h"

namespace {
std::unique_ptr<LuaFileUtils>& Slot() {
  static std::unique_ptr<LuaFileUtils> s;
  return s;
}
}  // namespace
RT_STATIC_RESET(LuaFileUtils, { Slot().reset(); });

LuaFileUtils* LuaFileUtils::Instance() {
  // Created on demand, so a call after Dispose starts again with a new object.
  if (!Slot()) Slot() = std::make_unique<LuaFileUtils>();
  return Slot().get();
}

void LuaFileUtils::AddSearchBundle(const std::string& name, rt::AssetBundle* bundle) { zipMap[name] = bundle; }

// "UI/Main/Panel" gives bundle "lua_ui_main" and asset "Panel.lua.bytes"; a name without a folder
// goes to "lua". Only the folder is lowered.
void LuaFileUtils::ChunkLocation(const std::string& fileName, std::string& zipName, std::string& assetName) {
  zipName = "lua";
  assetName = fileName;
  size_t slash = fileName.rfind('/');
  if (slash != std::string::npos && slash > 0) {
    std::string dir = fileName.substr(0, slash);
    std::transform(dir.begin(), dir.end(), dir.begin(),
                   [](unsigned char c) { return c == '/' ? '_' : char(std::tolower(c)); });
    zipName = "lua_" + dir;
    assetName = fileName.substr(slash + 1);
  }
  constexpr std::string_view kLua = ".lua";
  if (assetName.size() < kLua.size() || assetName.compare(assetName.size() - kLua.size(), kLua.size(), kLua) != 0)
    assetName += kLua;
  assetName += ".bytes";
}

std::optional<std::string> LuaFileUtils::ReadFile(const std::string& fileName) {
  if (!beZip) return std::nullopt;  // never: there is no reading outside the bundles
  return ReadZipFile(fileName);
}

std::optional<std::string> LuaFileUtils::ReadZipFile(const std::string& fileName) {
  std::string zipName, assetName;
  ChunkLocation(fileName, zipName, assetName);
  rt::AssetBundle* bundle = nullptr;
  if (auto it = zipMap.find(zipName); it != zipMap.end()) bundle = it->second.get();
  rt::Debug::LogFormat("ReadZipFile  zipName:{}  zipFileName:{}", zipName,
                       bundle ? bundle->name() : std::string("null"));
  if (!bundle) return std::nullopt;
  auto* text = bundle->LoadAsset<rt::TextAsset>(assetName);
  if (!text) return std::nullopt;
  auto plain = rt::Xxtea::Decrypt(text->bytes(), LuaScriptLoader::ABC);
  // Comes after decryption, which reads the asset's bytes, and before the check, so a failed
  // decryption releases the asset too.
  rt::Resources::UnloadAsset(text);
  if (!plain) return std::nullopt;
  return std::string(plain->begin(), plain->end());
}

void LuaFileUtils::Dispose() {
  searchPaths.clear();
  for (auto& [key, ref] : zipMap)
    if (rt::AssetBundle* b = ref.get()) b->Unload(true);
  zipMap.clear();
  if (Slot().get() == this) Slot().reset();  // last: this object goes with it
}
