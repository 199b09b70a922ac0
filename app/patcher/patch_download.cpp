// The patcher's download run: the files the verification left, one after another, each checked
// by its digest and staged; then one journalled apply into the patch folder.
#include <fmt/format.h>

#include <algorithm>
#include <filesystem>
#include <limits>

#include "app/patcher/md5_code.h"
#include "app/patcher/patch_staging.h"
#include "app/patcher/patcher.h"
#include "app/patcher/wise_download.h"
#include "foundation/config/dev_config.h"
#include "foundation/config/static_data.h"
#include "runtime/engine/log.h"
#include "runtime/math/random.h"
#include "runtime/prefs/player_prefs.h"

namespace fs = std::filesystem;

namespace Patches {
namespace {

int ClampInt(int64_t v) { return int(std::clamp<int64_t>(v, 0, std::numeric_limits<int32_t>::max())); }

}  // namespace

// Finds the parts anywhere in the path, with case and slashes counting: "a/lua64/lua1" matches,
// "lua64/lua1" does not, as it lacks the leading slash. DownloadRoutine uses the answer to decide
// on a restart.
bool Patcher::ForceCheckMD5(const std::string& file) {
  if (file.empty()) return false;
  // Our 64-bit script bundles live in "lua64".
  for (const char* part : {"/lua/lua", "/lua64/lua", "fsfirm", "AssetBundles/AssetBundles", "/engine/"})
    if (file.find(part) != std::string::npos) return true;
  return false;
}

// False means that nothing was started: a run or its task is still there, or the list, the address
// or the version is missing.
bool Patcher::StartUpdate(const std::string& url_pre) {
  if (invalid_file_list.empty() || downTask || !file_version_list || co_checkdownload_task || url_pre.empty() ||
      !_MAX_VERSION)
    return false;
  rt::Coroutine started = StartRoutine(DownloadRoutine(url_pre));
  // A set handle makes StartUpdate refuse, so the handle of a routine that has already ended must
  // not be stored.
  if (started.running()) co_checkdownload_task = started;
  return true;
}

// Takes the address by value because the coroutine outlives the call that started it; a reference
// could dangle after the first wait.
rt::Routine Patcher::DownloadRoutine(std::string url_pre) {
  int64_t totalBytes = 0;
  for (const auto& f : invalid_file_list) totalBytes += f->size;
  const int totalFiles = int(invalid_file_list.size());
  int64_t doneBytes = 0;
  // The loop empties invalid_file_list, so this copy is what still tells at the end whether there
  // were files.
  const std::vector<std::shared_ptr<FileVersion>> copy = invalid_file_list;
  url_pre += "/patch_android/" + FolderVersion() + "/";
  // The count of finished files comes from what has left the list: 5 at the start and 3 remaining
  // give 2. An entry must therefore be erased before its completion is reported.
  const auto progress = [&](int64_t bytes) {
    const int done = totalFiles - int(invalid_file_list.size());
    RaiseEvent("PATCHER_DL_RUNNING",
               {rt::Variant(done), rt::Variant(totalFiles), rt::Variant(SizeText(bytes)),
                rt::Variant(SizeText(totalBytes)), rt::Variant(ClampInt(bytes)), rt::Variant(ClampInt(totalBytes))});
  };

  RaiseEvent("PATCHER_DL_START");
  const std::string tmp = WriteablePath() + "PatchStorage/tmp.bytes";
  {
    std::error_code ec;
    fs::remove(tmp, ec);
  }
  co_await rt::WaitForEndOfFrame();

  bool failed = false;
  while (!failed && !invalid_file_list.empty()) {
    const std::shared_ptr<FileVersion> f = invalid_file_list.front();
    const std::string url = url_pre + f->file;
    // One task at a time, since all downloads share the same temporary file. The loop comes back
    // here every frame until the task is done.
    if (!downTask) downTask = std::make_unique<WiseDownload>(url, tmp, "");
    if (!downTask->isDone) {
      if (downTask->downloadByte > 0) progress(doneBytes + downTask->downloadByte);
      co_await rt::WaitForEndOfFrame();
      continue;
    }
    if (downTask->isError) {
      rt::Debug::LogError(fmt::format("Patcher download of {} from {} failed: {}", f->file, url,
                                      downTask->errorMsg.empty() ? "no data" : downTask->errorMsg));
      failed = true;
      break;
    }
    const std::string digest = MD5Code::GetMD5HashFromFile(tmp);
    // An entry without a digest fails too; otherwise it would match the empty string of an
    // unreadable file.
    if (f->md5.empty() || digest != f->md5) {
      // Told apart from a network error, which leaves the scripts an empty text.
      LastErrorStr = fmt::format("{}: expected md5 {}, got {}", f->file, f->md5, digest.empty() ? "none" : digest);
      rt::Debug::LogError(
          fmt::format("Patcher download of {} from {}: the digest does not match ({})", f->file, url, LastErrorStr));
      failed = true;
      break;
    }
    std::string why;
    // Renames the temporary file away, so it has to come after the digest check.
    if (!PatchStaging::Stage(tmp, f->file, why)) {
      LastErrorStr = why;
      rt::Debug::LogError("Patcher download of " + f->file + " from " + url + ": " + why);
      failed = true;
      break;
    }
    // The list is a member and survives a failed run, so a retry may stage a path that is already
    // in it; each path is to be applied once.
    if (std::find(stagedFiles_.begin(), stagedFiles_.end(), f->file) == stagedFiles_.end())
      stagedFiles_.push_back(f->file);
    // Erased only once staged: after a failure the current file and those behind it are still
    // listed, and a new StartUpdate can go on from there.
    invalid_file_list.erase(invalid_file_list.begin());
    doneBytes += f->size;
    progress(doneBytes);
    // Makes the next pass create a task for the new front entry.
    downTask.reset();
    if (!invalid_file_list.empty()) co_await rt::WaitForEndOfFrame();
  }

  if (!failed) {
    RaiseEvent("PATCHER_DL_RUNNING", {rt::Variant(totalFiles), rt::Variant(totalFiles),
                                      rt::Variant(SizeText(totalBytes)), rt::Variant(SizeText(totalBytes))});
    // The version the apply saves: what CheckSaveVersionInfo would (none while a new package
    // is demanded: the saved one stays).
    const std::string version = StaticData::ClientVersionHotUpdateStatus == CheckResult::NeedForceUpdate
                                    ? rt::PlayerPrefs::GetString("__client_version__", __BASE_VERSION__())
                                    : (max_version.empty() ? __BASE_VERSION__() : max_version);
    std::string why;
    // Reached only with every file staged, so nothing moves into the patch folder while a download
    // is still outstanding.
    if (!PatchStaging::Apply(stagedFiles_, version, why)) {
      LastErrorStr = why;
      rt::Debug::LogError("Patcher cannot apply the patch " + version + ": " + why);
      failed = true;
    }
  }
  if (failed) {
    // StartUpdate refuses while a task exists, so it is dropped to allow a retry. The staged files
    // stay listed for that run's apply.
    downTask.reset();
    co_await rt::WaitForSeconds(rt::Random::Range(1.0f, 2.0f));
    RaiseEvent("PATCHER_DL_DONE", {rt::Variant(0), rt::Variant(LastErrorStr)});
    co_checkdownload_task = {};
    co_return;
  }
  const std::vector<std::string> applied = std::move(stagedFiles_);
  // A moved-from vector is valid but its contents are unspecified; clearing makes it surely empty.
  stagedFiles_.clear();
  co_await rt::WaitForEndOfFrame();
  if (DevConfig::HasEverRunGame && !copy.empty()) DevConfig::SetWillRebotClient(true);
  // One matching path among the applied files is enough to ask for the restart, whether or not the
  // condition above held.
  if (std::any_of(applied.begin(), applied.end(), [](const std::string& f) { return ForceCheckMD5(f); }))
    DevConfig::SetWillRebotClient(true);
  if (WillRebotClient) DevConfig::SetWillRebotClient(true);
  // The first value is the outcome: 2 for an applied patch, 0 with the error text for a failure.
  RaiseEvent("PATCHER_DL_DONE", {rt::Variant(2)});
  invalid_file_list.clear();
  // Without a list StartUpdate refuses, so another run needs a newly loaded one.
  file_version_list.reset();
  co_checkdownload_task = {};
  downTask.reset();
}

}  // namespace Patches
