// The script facade's entries into the start-up components.
#include "app/patcher/patcher.h"
#include "app/resources/resources_mgr.h"
#include "app/startup/splash_film.h"
#include "runtime/engine/type_registry.h"
#include "ui/lua/lua_code_bridge.h"

namespace {
// The patcher while it does the updating itself.
Patches::Patcher* UpdatingPatcher() {
  // Null when there is no patcher or when useLebian() is true, so the callers below have one
  // result to test instead of two conditions.
  Patches::Patcher* patcher = Patches::Patcher::ins();
  return patcher && !patcher->useLebian() ? patcher : nullptr;
}
}  // namespace

// The splash clears its instance when destroyed, so a call that comes after its end does nothing.
void LuaCodeBridge::ShowSplashFilm() {
  if (SplashFilm* splash = SplashFilm::ins()) splash->ShowFilm();
}

void LuaCodeBridge::PatcherLuaResponseOK() {
  // Asks for the patcher directly, not through UpdatingPatcher, so the scripts' answer reaches it
  // even while useLebian() is true.
  if (Patches::Patcher* patcher = Patches::Patcher::ins()) patcher->LuaResponseOK();
}

void LuaCodeBridge::PatcherRepairClient() {
  // Updating belongs to the outside updater while it is on.
  if (Patches::Patcher* patcher = UpdatingPatcher()) patcher->RepairClient(false);
}

void LuaCodeBridge::PatcherCheckVersion(bool back_ground) {
  if (Patches::Patcher* patcher = UpdatingPatcher()) patcher->CheckVersion(back_ground);
}

void LuaCodeBridge::PatcherCheckFile(bool check_md5) {
  if (Patches::Patcher* patcher = UpdatingPatcher()) patcher->CheckFileVersionList(check_md5);
}

// False covers two cases the scripts can't tell apart: no patcher that updates by itself, or one
// whose StartUpdate returned false. The && keeps the call from being made on null.
bool LuaCodeBridge::PatcherStartUpdate(const std::string& url_pre) {
  Patches::Patcher* patcher = UpdatingPatcher();
  return patcher && patcher->StartUpdate(url_pre);
}

void LuaCodeBridge::PatcherStartInstallerDownload() {
  if (Patches::Patcher* patcher = UpdatingPatcher()) patcher->StartInstallerDownload();
}

void LuaCodeBridge::ResourcesMgrTieupMmeoryWithAsync() {
  // Only raises a flag on the manager; nothing is cleared within this call, and raising it twice
  // is the same as once.
  if (ResourcesMgr* mgr = ResourcesMgr::ins()) mgr->HasAsyncClearTask = true;
}

// Ties each name the scripts use to its member function. The strings are separate from the C++
// names, so renaming a method here must leave its string alone or script calls by the old name
// stop working. An entry added above also needs its own line here.
void LuaCodeBridge::DescribeShell(rt::TypeBuilder<LuaCodeBridge>& t) {
  t.Method("ShowSplashFilm", &LuaCodeBridge::ShowSplashFilm);
  t.Method("PatcherLuaResponseOK", &LuaCodeBridge::PatcherLuaResponseOK);
  t.Method("PatcherRepairClient", &LuaCodeBridge::PatcherRepairClient);
  t.Method("PatcherCheckVersion", &LuaCodeBridge::PatcherCheckVersion);
  t.Method("PatcherCheckFile", &LuaCodeBridge::PatcherCheckFile);
  t.Method("PatcherStartUpdate", &LuaCodeBridge::PatcherStartUpdate);
  t.Method("PatcherStartInstallerDownload", &LuaCodeBridge::PatcherStartInstallerDownload);
  t.Method("ResourcesMgrTieupMmeoryWithAsync", &LuaCodeBridge::ResourcesMgrTieupMmeoryWithAsync);
}
