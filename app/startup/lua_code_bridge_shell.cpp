// The script facade's entries into the start-up components.
#include "app/patcher/patcher.h"
#include "app/resources/resources_mgr.h"
#include "app/startup/splash_film.h"
#include "runtime/engine/type_registry.h"
#include "ui/lua/lua_code_bridge.h"

void LuaCodeBridge::ShowSplashFilm() {
  if (SplashFilm* splash = SplashFilm::ins()) splash->ShowFilm();
}

void LuaCodeBridge::PatcherLuaResponseOK() {
  if (Patches::Patcher* patcher = Patches::Patcher::ins()) patcher->LuaResponseOK();
}

void LuaCodeBridge::PatcherRepairClient() {
  // Updating belongs to the outside updater while it is on.
  Patches::Patcher* patcher = Patches::Patcher::ins();
  if (patcher && !patcher->useLebian()) patcher->RepairClient(false);
}

void LuaCodeBridge::ResourcesMgrTieupMmeoryWithAsync() {
  if (ResourcesMgr* mgr = ResourcesMgr::ins()) mgr->HasAsyncClearTask = true;
}

void LuaCodeBridge::DescribeShell(rt::TypeBuilder<LuaCodeBridge>& t) {
  t.Method("ShowSplashFilm", &LuaCodeBridge::ShowSplashFilm);
  t.Method("PatcherLuaResponseOK", &LuaCodeBridge::PatcherLuaResponseOK);
  t.Method("PatcherRepairClient", &LuaCodeBridge::PatcherRepairClient);
  t.Method("ResourcesMgrTieupMmeoryWithAsync", &LuaCodeBridge::ResourcesMgrTieupMmeoryWithAsync);
}
