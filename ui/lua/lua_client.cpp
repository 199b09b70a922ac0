#include "ui/lua/lua_client.h"

#include "foundation/config/config_loader.h"
#include "foundation/config/game_config.h"
#include "runtime/engine/game_object.h"
#include "runtime/engine/log.h"
#include "runtime/engine/scene.h"
#include "runtime/engine/statics.h"
#include "runtime/lua/lua_looper.h"
#include "runtime/lua/lua_state.h"
#include "runtime/lua/type_binder.h"
#include "ui/lua/lua_const.h"
#include "ui/lua/lua_file_utils.h"

namespace {

// The scripts' print goes to the engine log, one line per call (values joined by tabs). The
// outermost call builds its line in kept room; a print from inside a __tostring gets its own.
int Print(lua_State* L) {
  thread_local std::string kept;
  thread_local bool building = false;
  std::string own;
  std::string& line = building ? own : kept;
  // Room for the longest usual line at the first print, so a longer first-of-its-kind event line
  // later in a fight does not grow it then.
  if (kept.capacity() < 512) kept.reserve(512);
  struct Building {
    bool outer;
    explicit Building(bool o) : outer(o) {
      if (outer) building = true;
    }
    ~Building() {
      if (outer) building = false;
    }
  } scope(&line == &kept);
  line.clear();
  for (int i = 1, n = lua_gettop(L); i <= n; ++i) {
    size_t len = 0;
    const char* s = luaL_tolstring(L, i, &len);
    if (i > 1) line += '\t';
    line.append(s, len);
    lua_pop(L, 1);
  }
  rt::Debug::Log(line);
  return 0;
}

}  // namespace

struct LuaClientReset {
  static void Run() { LuaClient::instance_.reset(); }
};
RT_STATIC_RESET(LuaClient, { LuaClientReset::Run(); });

LuaClient::LuaClient() = default;
LuaClient::~LuaClient() = default;

rt::lua::LuaState* LuaClient::GetMainState() {
  LuaClient* c = instance_.get();
  return c ? c->state() : nullptr;
}

void LuaClient::OpenState() {
  instance_ = this;
  luaState_ = std::make_unique<rt::lua::LuaState>();
  InitLoader();
  OpenLibs();
  lua_settop(luaState_->L(), 0);
}

void LuaClient::Init() {
  if (!luaState_) OpenState();
  Bind();
  LoadLuaFiles();
  sceneLoadedToken_ =
      rt::SceneManager::AddSceneLoaded([self = rt::Ref<LuaClient>(this)](rt::Scene s, rt::LoadSceneMode) {
        LuaClient* c = self.get();
        if (!c) return;
        int index = SceneIndex(s);
        if (c->levelLoaded.valid()) c->levelLoaded.Call(index);
      });
}

void LuaClient::InitLoader() {
  // Looked up per chunk: the script loader's teardown disposes the reader.
  luaState_->SetChunkReader([](const std::string& name) { return LuaFileUtils::Instance()->ReadFile(name); });
}

void LuaClient::OpenLibs() {
  // The state preloads every library; these are opened now, the socket ones only on demand.
  lua_State* L = luaState_->L();
  rt::lua::detail::StackGuard g(L);
  lua_pushcfunction(L, Print);
  lua_setglobal(L, "print");
  luaState_->DoString("for _, m in ipairs({'pb', 'struct', 'lpeg', 'cjson', 'cjson.safe'}) do require(m) end",
                      "OpenLibs");
  if (!LuaConst::openLuaSocket)
    luaState_->DoString("package.preload['socket.core'] = nil package.preload['mime.core'] = nil", "OpenLibs");
}

void LuaClient::Bind() { rt::lua::BindAllTypes(*luaState_); }

void LuaClient::LoadLuaFiles() { OnLoadFinished(); }

void LuaClient::OnLoadFinished() {
  looper_ = gameObject()->AddComponent<rt::lua::LuaLooper>();
  if (rt::lua::LuaLooper* l = looper_.get()) l->SetState(luaState_.get());
  StartMain();
}

void LuaClient::StartMain() {
  luaState_->DoFile("Main.lua");
  levelLoaded = luaState_->GetFunction("OnLevelWasLoaded");
  CallMain();
  GameConfig::instance()->InitAllConfig();
}

void LuaClient::CallMain() {
  rt::lua::LuaFunction main = luaState_->GetFunction("Main");
  main.Call();
  main.Release();
}

int LuaClient::SceneIndex(const rt::Scene& scene) {
  ConfigLoader* loader = ConfigLoader::ins();
  ConfigScene* table = loader ? loader->GetConfig<ConfigScene>() : nullptr;
  return table ? table->GetSceneIndex(scene.name()) : -1;
}

void LuaClient::Destroy() {
  if (!luaState_) return;
  if (sceneLoadedToken_) rt::SceneManager::RemoveListener(sceneLoadedToken_);
  sceneLoadedToken_ = 0;
  rt::lua::LuaFunction quit = luaState_->GetFunction("OnApplicationQuit", false);
  quit.Call();
  quit.Release();
  std::unique_ptr<rt::lua::LuaState> state = std::move(luaState_);
  levelLoaded.Release();
  if (rt::lua::LuaLooper* l = looper_.get()) {
    l->SetState(nullptr);
    rt::Object::Destroy(l);
  }
  looper_.reset();
  state.reset();
  if (instance_.get() == this) instance_.reset();
}
