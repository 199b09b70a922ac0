// Script chunks as the script state gets them from a bundle: the asset is deciphered with the
// script loader's key (damaged bytes are refused cleanly), then compiled as every run compiles it,
// never run. The first byte picks whether the rest is stored enciphered, as the packer stores it,
// or as it is, as a damaged or foreign bundle holds it.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "fuzz/fuzz_setup.h"
#include "runtime/assets/asset_bundle.h"
#include "runtime/assets/bundle_archive.h"
#include "runtime/engine/object.h"
#include "runtime/engine/xxtea.h"
#include "runtime/lua/lua_state.h"
#include "ui/lua/lua_file_utils.h"
#include "ui/lua/lua_script_loader.h"

namespace {

using fuzzsetup::Check;

rt::lua::LuaState* g_lua = nullptr;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzzsetup::Once();
  g_lua = new rt::lua::LuaState();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const bool enciphered = data[0] & 1;
  const std::vector<uint8_t> text(data + 1, data + size);
  std::vector<uint8_t> stored = enciphered ? rt::Xxtea::Encrypt(text, LuaScriptLoader::ABC) : text;

  // "UI/Panel/login" is the asset "login.lua.bytes" of the bundle keyed "lua_ui_panel".
  rt::BundleWriter writer("lua/ui_panel.ab");
  writer.AddAsset({"Assets/RawResources/Lua/UI/Panel/login.lua.bytes", "text", {}}, std::move(stored));
  rt::AssetBundle* bundle = rt::AssetBundle::LoadFromMemory(writer.Finish(nullptr), "fuzz");
  Check(bundle != nullptr);
  LuaFileUtils* files = LuaFileUtils::Instance();
  files->AddSearchBundle("lua_ui_panel", bundle);

  const std::optional<std::string> chunk = files->ReadFile("UI/Panel/login");
  if (enciphered) Check(chunk && *chunk == std::string(text.begin(), text.end()));
  if (chunk) {
    std::string error;
    if (!g_lua->Compile(*chunk, "@UI/Panel/login", error)) Check(!error.empty());
  }
  files->Dispose();
  rt::ObjectDB::FlushGraveyard();
  g_lua->StepGC(64);
  return 0;
}
