#pragma once
// The host base of the script state: it owns the one state of the client, its per-frame looper
// and the scripts' scene-loaded function, and runs the start-up steps in their fixed order.
// LuaMgr extends it with every call between the host and the scripts.
#include <memory>

#include "runtime/engine/component.h"
#include "runtime/engine/fwd.h"
#include "runtime/lua/lua_ref.h"

namespace rt::lua {
class LuaLooper;
class LuaState;
}  // namespace rt::lua

class LuaClient : public rt::ScriptBehaviour {
 public:
  LuaClient();
  ~LuaClient() override;

  // The state of the live host; null before its creation and after its teardown.
  static rt::lua::LuaState* GetMainState();
  rt::lua::LuaState* state() const { return luaState_.get(); }

 protected:
  // ---- start-up steps, in slot order ----
  // The chunk reader: the script bundles.
  virtual void InitLoader();
  // Runs OnLoadFinished (chunks come from bundles already open).
  virtual void LoadLuaFiles();
  // Opens the libraries the scripts require.
  virtual void OpenLibs();
  // The scripts' "Main"().
  virtual void CallMain();
  // "Main.lua", the scene-loaded function, "Main", then the game configuration's copy of the
  // scripts' map-editor tables.
  virtual void StartMain();
  // Registers the bound host classes.
  virtual void Bind();
  // Adds the looper and runs StartMain.
  virtual void OnLoadFinished();
  // Teardown: "OnApplicationQuit", then the state goes.
  virtual void Destroy();

  // Opens the state (loader, state, libraries); then Init binds and starts the scripts.
  void OpenState();
  void Init();
  // The index the scripts know the scene by (the scene table's), -1 when unknown.
  static int SceneIndex(const rt::Scene& scene);

  rt::lua::LuaFunction levelLoaded;

 private:
  std::unique_ptr<rt::lua::LuaState> luaState_;
  rt::Ref<rt::lua::LuaLooper> looper_;
  int sceneLoadedToken_ = 0;
  static inline rt::Ref<LuaClient> instance_;
  friend struct LuaClientReset;
};
