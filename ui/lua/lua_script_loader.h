#pragma once
// The loader of the script bundles: at creation it registers every script bundle the manifest
// lists (64-bit processes: names beginning "lua64", else "lua" but not "lua64") with the chunk
// reader, under the bundle's file name without extension ("lua64/lua_ui_panel.ab" -> "lua_ui_panel").
// The general unload of all bundles leaves the script bundles loaded.
#include <string>
#include <string_view>

#include "foundation/resources/resource_loader_base.h"
#include "script_chunk_key.h"

class LuaScriptLoader : public ResourceLoaderBase {
 public:
  // The chunk key, a build setting (never logged).
  static constexpr std::string_view ABC = kScriptChunkKey;

  static LuaScriptLoader* ins() { return ins_.get(); }

  void Awake() override;
  // Clears `ins`, disposes the chunk reader, then the base teardown.
  void Destroy() override;
  std::string GetAssetPathPreName() override;
  void RemoveAllAssetbundles(bool force) override { (void)force; }

 private:
  static inline rt::Ref<LuaScriptLoader> ins_;
  friend struct LuaScriptLoaderReset;
};
