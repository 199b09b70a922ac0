#pragma once
// The chunk reader of the script state: chunks come only from the registered script bundles.
//
// A chunk path maps to a bundle key and an asset: "Main.lua" is the asset "Main.lua.bytes" of the
// bundle keyed "lua"; "UI/Panel/login" (a module path) is "login.lua.bytes" of "lua_ui_panel".
// Chunks are stored enciphered and deciphered with the script loader's key.
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "runtime/engine/fwd.h"
#include "runtime/engine/object.h"

class LuaFileUtils {
 public:
  // The single instance, made on first use.
  static LuaFileUtils* Instance();

  // Chunks always come from bundles; the search folders are never read.
  bool beZip = true;
  std::vector<std::string> searchPaths;
  std::map<std::string, rt::Ref<rt::AssetBundle>> zipMap;

  // Replaces an earlier bundle of the same key.
  void AddSearchBundle(const std::string& name, rt::AssetBundle* bundle);
  // The plain bytes of the chunk, or nullopt.
  std::optional<std::string> ReadFile(const std::string& fileName);
  // Clears the instance, the search folders and the bundles (unloaded with their objects).
  void Dispose();

  // The bundle key and asset name a chunk path maps to.
  static void ChunkLocation(const std::string& fileName, std::string& zipName, std::string& assetName);

 private:
  std::optional<std::string> ReadZipFile(const std::string& fileName);
};
