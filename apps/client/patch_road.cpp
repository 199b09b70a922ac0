/*
 * Makes sure the patch run has a web server and a usable package, turns on updating for the
 * start-up, and afterwards reports the scene reached and the number of patch files.
 */
#include "apps/client/patch_road.h"

#include <cstdio>
#include <filesystem>

#include "app/patcher/patcher.h"
#include "apps/client/client_options.h"
#include "apps/client/roads.h"
#include "runtime/engine/rt_engine.h"
#include "tools/command_line/command_line.h"

int CheckPatchRoad(const RoadRun& run) {
  if (run.opt.netSettings.empty()) {
    std::fprintf(stderr, "client: --road patch needs --net-settings (the web server of the release)\n");
    return cmdline::kBadUsage;
  }
  if (int code = CheckPackageForRoad(run)) return code;
  // Set only once both checks have passed, and ahead of the start-up, which runs the update.
  Patches::Patcher::UpdateFromWebBase = true;
  return 0;
}

int RunPatchRoad(const RoadRun&) {
  // The start-up has run the update and reached the menu scene.
  int files = 0;
  // With an error code the directory walk does not throw on a file system error: a patch folder
  // that does not exist simply counts as 0 files.
  std::error_code ec;
  for (auto it = std::filesystem::recursive_directory_iterator(Patches::Patcher::PatchRootDir(), ec);
       !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec))
    if (it->is_regular_file(ec)) ++files;
  std::printf("client: patch road at '%s', %d files in the patch folder\n",
              rt::SceneManager::GetActiveScene().name().c_str(), files);
  std::fflush(stdout);
  return cmdline::kDone;
}
