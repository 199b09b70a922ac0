#pragma once
// Shared harness: our script chunks packed into enciphered script bundles in a temporary package,
// the script loader that registers them, and a script host started on them.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "runtime/assets/bundle_packer.h"
#include "runtime/engine/application.h"
#include "runtime/lua/lua_state.h"
#include "tests/runtime/engine/engine_fixture.h"
#include "tests/support/log_capture.h"
#include "tests/support/temp_dir.h"
#include "ui/lua/lua_mgr.h"
#include "ui/lua/lua_script_loader.h"

namespace uitest {

namespace fs = std::filesystem;

using Logs = testsupport::LogCapture;

class LuaHostTest : public enginetest::EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    content = root / "content";
    rt::Application::SetPersistentDataPath((root / "data").string());
  }
  void TearDown() override { EngineTest::TearDown(); }

  static void Write(const fs::path& p, std::string_view text) {
    fs::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary) << text;
  }
  // A chunk of the 64-bit script bundles: "Main.lua" goes to lua64/lua.ab, "UI/Panel/login.lua"
  // to lua64/lua_ui_panel.ab.
  void Chunk(const std::string& path, std::string_view text, const std::string& set = "lua64") {
    std::string dir, bundle = "lua";
    size_t slash = path.rfind('/');
    if (slash != std::string::npos) {
      dir = path.substr(0, slash);
      std::string key = dir;
      for (char& c : key) c = c == '/' ? '_' : char(std::tolower(static_cast<unsigned char>(c)));
      bundle += "_" + key;
    }
    fs::path folder = content / "bundles" / set / (bundle + ".ab");
    Write(folder / "bundle.json", R"({"encipher": [".lua"]})");
    Write(folder / "Lua64" / path, text);
  }
  // Packs the content under `key` (the build's chunk key by default) and points the package there.
  void Pack(std::string key = std::string(LuaScriptLoader::ABC)) {
    rt::BundlePacker::Options options;
    options.cipherKey = std::move(key);
    std::string error;
    ASSERT_TRUE(rt::BundlePacker::PackPackage(content, root / "package", &error, nullptr, options)) << error;
    rt::Application::SetPackagePath((root / "package").string());
  }
  // The script loader (which registers the packed bundles), then the host, started by one frame.
  LuaMgr* StartHost() {
    // The loaders live on a start-up object that survives scene loads.
    loaders = rt::GameObject::Create("Loaders");
    rt::Object::KeepAcrossScenes(loaders);
    loaders->AddComponent<LuaScriptLoader>();
    host = rt::GameObject::Create("LuaMgr")->AddComponent<LuaMgr>();
    Frames(1);
    return host;
  }
  // A global of the state, as a value.
  rt::lua::LuaValue Global(const std::string& expr) {
    auto r = host->state()->Eval("return " + expr);
    return r && !r->empty() ? (*r)[0] : rt::lua::LuaValue();
  }
  std::string Text(const std::string& expr) {
    rt::lua::LuaValue v = Global(expr);
    return v.is<std::string>() ? v.as<std::string>() : "<" + expr + " is not text>";
  }
  double Number(const std::string& expr) { return Global(expr).number(); }

  testsupport::TempDir root{"ui_host"};
  fs::path content;
  rt::GameObject* loaders = nullptr;
  LuaMgr* host = nullptr;
};

// A started host whose "Main.lua" only makes the table `heard`, for tests of the script facade.
class ScriptFacadeTest : public LuaHostTest {
 protected:
  void SetUp() override {
    LuaHostTest::SetUp();
    Chunk("Main.lua", "heard = {}");
    Pack();
    StartHost();
  }
  void Run(const std::string& text) { ASSERT_TRUE(host->state()->DoString(text)); }
  bool Flag(const std::string& expr) { return Global(expr).as<bool>(); }
  // The error a call raises, or "no error".
  std::string ErrorOf(const std::string& call) {
    return Text("select(2, pcall(function() " + call + " end)) or 'no error'");
  }
};

}  // namespace uitest
