// The patcher's verification of the patch folder against the server's file list.
#include <fmt/format.h>

#include <algorithm>
#include <filesystem>

#include "app/patcher/md5_code.h"
#include "app/patcher/patcher.h"
#include "app/patcher/patch_staging.h"
#include "app/patcher/worker_activity.h"
#include "foundation/config/dev_config.h"
#include "runtime/engine/application.h"
#include "runtime/engine/file_io.h"
#include "runtime/engine/log.h"
#include "runtime/math/random.h"
#include "runtime/web/web_request.h"
#include "ui/lua/lua_mgr.h"

namespace fs = std::filesystem;

namespace Patches {
namespace {

// 64 MiB, or 67,108,864 bytes, as the upper limit for reading the cached list.
constexpr size_t kMaxListBytes = size_t(64) << 20;
// At 0.1 seconds between polls, 6000 polls bound the wait for the workers at roughly ten minutes.
constexpr int kMaxPolls = 6000;

}  // namespace

void Patcher::RaiseEvent(const char* name, std::vector<rt::Variant> args) {
  // Without a Lua manager the event is dropped; the verification itself does not depend on a
  // listener.
  if (LuaMgr* lua = LuaMgr::ins()) lua->CallGlobalEvent("Patcher", name, args);
}

std::string Patcher::FolderVersion() {
  const auto parsed = [](const std::string& text) {
    Version v;
    if (!v.Parse(text)) return Version{};  // counts as 1.7.0
    return v;
  };
  const std::string local = LocalVersionText();
  // The server's version wins ties. A text that does not parse is compared as the default version,
  // yet the text returned is the original one.
  if (_MAX_VERSION && parsed(_current_server_version_).GetVersionLong() >= parsed(local).GetVersionLong())
    return _current_server_version_;
  return local;
}

std::string Patcher::ServerFileListUrl() {
  return fmt::format("{}/version/{}/FileVersionList.json", NetConfig::GateWayWWW_IP, FolderVersion());
}

std::vector<std::vector<std::shared_ptr<FileVersion>>> Patcher::DealToWorkers(
    const std::vector<std::shared_ptr<FileVersion>>& sorted, int workers) {
  // At least one list is made, which also keeps the modulo below from dividing by zero. Five files
  // for two workers are dealt as 0, 2, 4 and 1, 3, so neighbours in the sorted order go to
  // different workers.
  std::vector<std::vector<std::shared_ptr<FileVersion>>> lists(size_t(std::max(1, workers)));
  for (size_t i = 0; i < sorted.size(); ++i) lists[i % lists.size()].push_back(sorted[i]);
  return lists;
}

void Patcher::CheckFileVersionList(bool check_md5) {
  // One check at a time: a call during a running check changes nothing, not even CheckMD5.
  if (check_version_info) return;
  CheckMD5 = check_md5;
  rt::Coroutine started = StartRoutine(CheckFileVersionListRoutine());
  // The routine clears check_version_info when it ends. If it has ended already, storing its
  // finished handle here would make later calls return at the test above.
  if (started.running()) check_version_info = started;
}

void Patcher::JoinVerifyWorkers() {
  // Destroying a std::thread that is still joinable terminates the process, so each one is joined
  // before the vector is cleared.
  for (std::thread& t : verifyWorkers_)
    if (t.joinable()) t.join();
  verifyWorkers_.clear();
}

rt::Routine Patcher::CheckFileVersionListRoutine() {
  bool failed = false;
  // Staged files belong to the list they were fetched for; an apply cut short is finished first.
  if (!co_checkdownload_task) {
    PatchStaging::Recover();
    stagedFiles_.clear();
  }
  RaiseEvent("PATCHER_FS_START");
  std::optional<FileVersionList> list;
  const std::string cache = VersionListCacheFileName();
  {
    std::vector<uint8_t> bytes;
    std::string why;
    bool missing = false;
    if (rt::ReadWholeFile(cache, kMaxListBytes, bytes, &why, &missing)) {
      FileVersionList cached;
      if (FileVersionList::FromJson(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()), cached,
                                    why))
        list = std::move(cached);
      else
        rt::Debug::LogWarning("Patcher cached file list " + cache + " is unreadable: " + why);
    }
    // A cache that could not be used is removed. The error code overload keeps a file that does
    // not exist from raising an exception.
    if (!list) {
      std::error_code ec;
      fs::remove(cache, ec);
    }
  }
  if (!list) {
    const std::string url = ServerFileListUrl();
    std::shared_ptr<rt::WebRequest> request = rt::WebRequest::Get(url);
    request->timeout = 8;
    rt::Debug::Log("Patcher file list " + url);
    co_await request->SendWebRequest();
    if (request->isDone() && !request->isNetworkError()) {
      FileVersionList fetched;
      std::string why;
      if (FileVersionList::FromJson(request->text(), fetched, why)) {
        list = std::move(fetched);
        // Only a readable list is kept: the next run would throw anything else away anyway.
        if (!rt::WriteFileAtomically(cache, request->text(), &why))
          rt::Debug::LogWarning("Patcher cannot keep the file list: " + why);
      } else {
        rt::Debug::LogError("Patcher file list " + url + " is unreadable: " + why);
      }
    } else {
      rt::Debug::LogError("Patcher file list " + url + " failed: " + request->error());
    }
  }

  std::shared_ptr<VerifyTables> tables;
  if (!list) {
    failed = true;
  } else {
    FileVersionList package;
    std::string why;
    if (!FileVersionList::FromJson(packageFileList ? *packageFileList : DevConfig::FSFirmVersionList(), package, why)) {
      rt::Debug::LogError("Patcher package file list is unusable: " + why);
      failed = true;
    } else {
      tables = std::make_shared<VerifyTables>();
      // Indexed by file name for the workers. emplace keeps the first entry if a name occurs
      // twice.
      for (auto& f : package.files) tables->_fsfirm_files.emplace(f->file, f);
    }
  }

  if (!failed) {
    std::vector<std::shared_ptr<FileVersion>>& files = list->files;
    const int total = int(files.size());
    RaiseEvent("PATCHER_FS_VERIFYING", {rt::Variant(0), rt::Variant(total)});
    std::vector<std::shared_ptr<FileVersion>> toDownload;
    std::stable_sort(files.begin(), files.end(),
                     [](const auto& a, const auto& b) { return a->CompareTo(b.get()) < 0; });
    // What the workers need is copied into the tables before they start, so they never touch the
    // Patcher object itself.
    tables->useLebian = mUseLb;
    tables->status = StaticData::ClientVersionHotUpdateStatus;
    tables->patchRoot = PatchRootDir();
    // The map gets all its entries before a thread exists; afterwards only statuses change, under
    // the lock. The raw pointer keys stay valid because the file list and the workers' shares own
    // the entries.
    for (const auto& f : files) tables->_thread_tags.emplace(f.get(), FileVersionChecker{});
    _thread_tags = tables;
    // Threads of an earlier run must be gone before new ones are added to the same vector.
    JoinVerifyWorkers();
    const int workers = verifyWorkerCount > 0 ? verifyWorkerCount : VerifyWorkerCount(rt::SystemInfo::processorCount());
    for (auto& share : DealToWorkers(files, workers))
      verifyWorkers_.emplace_back([weak = std::weak_ptr<VerifyTables>(tables), share = std::move(share),
                                   busy = WorkerActivity::Busy()]() mutable {
        // Held for the whole thread function, so the activity mark is released only after the last
        // entry.
        const WorkerActivity::Busy held = std::move(busy);
        FileCheckThreadTask(std::move(weak), std::move(share));
      });
    co_await rt::WaitForEndOfFrame();

    int polls = 0;
    co_await rt::WaitForSeconds(0.1f);
    for (;;) {
      ++polls;
      size_t finished = 0;
      size_t size = 0;
      {
        // The lock covers just the count and is released before the event and the wait, so workers
        // can record results meanwhile.
        std::lock_guard<std::mutex> hold(tables->lock);
        size = tables->_thread_tags.size();
        for (const auto& [entry, checker] : tables->_thread_tags)
          if (checker.status != FileStatus::NotCheck) ++finished;
      }
      if (finished >= size || polls > kMaxPolls) break;
      // Reports the file being worked on: with 0 of 10 finished it says 1 of 10. The break above
      // keeps the number from exceeding the total.
      RaiseEvent("PATCHER_FS_VERIFYING", {rt::Variant(int(finished) + 1), rt::Variant(int(size))});
      co_await rt::WaitForSeconds(0.1f);
    }
    {
      std::lock_guard<std::mutex> hold(tables->lock);
      for (const auto& f : files) {
        const auto it = tables->_thread_tags.find(f.get());
        if (it != tables->_thread_tags.end() && it->second.status == FileStatus::FileError) toDownload.push_back(f);
      }
    }
    if (tables->wrongPackageCopy.load()) WillRebotClient = true;
    RaiseEvent("PATCHER_FS_VERIFYING", {rt::Variant(total), rt::Variant(total)});
    co_await rt::WaitForEndOfFrame();

    // The first argument of PATCHER_FS_DONE tells the outcome: 0 for nothing to fetch, 1 for files
    // to fetch with the size as text, 2 for a failed check.
    if (toDownload.empty()) {
      if (DevConfig::HasEverRunGame) DevConfig::SetWillRebotClient(true);
      CheckSaveVersionInfo();
      RaiseEvent("PATCHER_FS_DONE", {rt::Variant(0), rt::Variant(0)});
    } else {
      FileVersionList wanted;
      wanted.files = toDownload;
      const int64_t size = wanted.TotalSize();
      invalid_file_list = std::move(toDownload);
      file_version_list = std::move(*list);
      RaiseEvent("PATCHER_FS_DONE", {rt::Variant(1), rt::Variant(SizeText(size))});
    }
  }

  // Dropping the tables tells workers still running to stop at their next entry.
  _thread_tags.reset();
  // The routine's own pointer is the second owner and must go as well before the join; otherwise
  // the workers' weak pointers would stay valid and the join would wait for their whole lists.
  tables.reset();
  JoinVerifyWorkers();
  // Reset on success and failure alike, since CheckFileVersionList refuses to start while it is
  // set.
  check_version_info = {};
  if (!failed) co_return;
  co_await rt::WaitForSeconds(rt::Random::Range(3.0f, 4.0f));
  RaiseEvent("PATCHER_FS_DONE", {rt::Variant(2)});
}

void Patcher::FileCheckThreadTask(std::weak_ptr<VerifyTables> weak, std::vector<std::shared_ptr<FileVersion>> list) {
  while (!list.empty()) {
    // Locked anew for each entry. A worker busy with one keeps the tables alive until it is done,
    // then finds them gone and returns.
    std::shared_ptr<VerifyTables> tables = weak.lock();
    if (!tables) return;
    const std::shared_ptr<FileVersion> entry = list.back();
    bool good = false;
    // In this mode each entry counts as good and the disk is not read.
    if (tables->useLebian) {
      good = true;
    } else {
      try {
        const auto known = tables->_fsfirm_files.find(entry->file);
        const FileVersion* packaged = known == tables->_fsfirm_files.end() ? nullptr : known->second.get();
        const std::string copy = tables->patchRoot + "/" + entry->file;
        std::error_code ec;
        const auto length = fs::file_size(copy, ec);
        const bool pending =
            tables->status == CheckResult::NeedForceUpdate || tables->status == CheckResult::NeedHotUpdate;
        // No readable copy in the patch folder: the entry is good only if the package lists the
        // same file with the same MD5.
        if (ec) {
          good = packaged && packaged->md5 == entry->md5;
        } else if (!packaged && !pending) {
          // A file unknown to the package, with no update pending, is judged by length alone,
          // which avoids hashing it.
          good = length == uint64_t(entry->size);
        } else {
          good = MD5Code::GetMD5HashFromFile(copy) == entry->md5;
          // Records that a patch copy of a packaged file has the wrong content; the routine turns
          // this into WillRebotClient after the polling.
          if (!good && packaged) tables->wrongPackageCopy = true;
        }
      } catch (const std::exception&) {
        // A file that cannot be hashed counts as bad, so it joins the download list and the
        // exception stays inside the thread.
        good = false;
      }
    }
    list.pop_back();
    // Taken only now, after the slow file work, so hashing in one worker does not hold up the
    // others or the poll.
    std::lock_guard<std::mutex> hold(tables->lock);
    const auto it = tables->_thread_tags.find(entry.get());
    if (it != tables->_thread_tags.end()) it->second.status = good ? FileStatus::FileOK : FileStatus::FileError;
  }
}

}  // namespace Patches
