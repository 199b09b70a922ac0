// The patcher's side of the full installer's download: starting it, relaying its status to the
// scripts every frame, opening the package installer once it is complete.
#include <algorithm>

#include "app/patcher/installer_downloader.h"
#include "app/patcher/patcher.h"
#include "foundation/core/events.h"
#include "runtime/engine/application.h"
#include "runtime/engine/log.h"
#include "ui/lua/lua_mgr.h"

namespace Patches {

// Needs the manifest of a good check and does nothing without one. An earlier download is ended
// first, because status and sizes are static in InstallerDownloader and two downloads would share
// them.
void Patcher::StartInstallerDownload() {
  if (!_MAX_VERSION) return;
  TerminateInstaller();
  _install = std::make_unique<InstallerDownloader>();
  _install->StartDownload(_MAX_VERSION->Url, InstallRootDir(), InstallerDownloader::ApkName, _MAX_VERSION->MD5, true);
}

void Patcher::TerminateInstaller() {
  if (!_install) return;
  _install->Terminal();
  _install.reset();
}

// Runs every frame and fires the event of the current status each time, so the scripts hear the
// same event repeatedly. Error and OK drop `_install`, which makes them fire once per download.
void Patcher::InstallerRelay() {
  if (mUseLb || !_install) return;
  using S = InstallerDownloader::Status;
  const auto fire = [](const char* name, Base::Events::Params params = {}) {
    Base::Events::ins()->FireLua("global", name, params);
  };
  switch (InstallerDownloader::_Status.load()) {
    case S::None:
      fire("InstallNone");
      break;
    case S::Checking:
      fire("InstallChecking");
      break;
    case S::Verifying:
      fire("InstallVerifying");
      break;
    case S::Downloading: {
      const int current = InstallerDownloader::CurrentSize;
      const int total = InstallerDownloader::TotalSize;
      // Multiplied in 64 bits, since 52428800 * 100 no longer fits an int; with a total of
      // 209715200 this gives 25. A total that is not known yet gives 0 instead of a division by
      // zero.
      const int percent = total <= 0 ? 0 : int(std::clamp<int64_t>(int64_t(current) * 100 / total, 0, 100));
      fire("InstallDownloading",
           {rt::Variant(ToFileSizeString(current)), rt::Variant(ToFileSizeString(total)), rt::Variant(percent)});
      break;
    }
    case S::Error:
      fire("InstallError");
      TerminateInstaller();
      break;
    case S::OK: {
      fire("InstallOK");
      TerminateInstaller();
      // OnApplicationPause recognises an opened installer by this status, so it has to read OK
      // whatever ending the download left in it.
      InstallerDownloader::_Status = S::OK;
      if (!InstallerDownloader::StartInstallApk(InstallRootDir() + "/" + InstallerDownloader::ApkName)) {
        rt::Debug::LogError("InstallerDownloader.INATALL.ERROR" + rt::Application::persistentDataPath());
        if (LuaMgr* lua = LuaMgr::ins())
          lua->CallGlobalFunction("PATCH2_INSTALL_HAS_BEEN_ABORT");
        else
          rt::Application::Quit(1, "quit: the package installer did not open and there are no scripts");
      }
      break;
    }
  }
}

void Patcher::OnApplicationPause(bool paused) {
  // Only a return from pause with a completed download counts. The status is not changed here, so
  // a further return is reported again.
  if (paused || InstallerDownloader::_Status != InstallerDownloader::Status::OK) return;
  if (LuaMgr* lua = LuaMgr::ins())
    lua->CallGlobalEvent("Patcher", "InstallerHasBeenAbort");
  else
    rt::Application::Quit(0, "quit: the installer was left without installing and there are no scripts");
}

}  // namespace Patches
