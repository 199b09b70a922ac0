/*
 * Downloads one file on a worker thread and publishes status and sizes through static atomics.
 * StartDownload joins any earlier worker, then the new one repeats Attempt until it returns End or
 * the abort flag is set. An attempt accepts a file on disk whose MD5 already matches; otherwise it
 * asks for the bytes after the file's current length, then checks length and digest. The file on
 * disk is the only resume state between attempts, so keeping or deleting it decides where the next
 * one starts.
 */
#include "app/patcher/installer_downloader.h"

#include <fmt/format.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <limits>
#include <memory>

#include "app/patcher/md5_code.h"
#include "app/patcher/worker_activity.h"
#include "platform/sdk/native_api.h"
#include "runtime/engine/log.h"
#include "runtime/engine/statics.h"
#include "runtime/engine/time.h"
#include "runtime/web/http_client.h"

namespace fs = std::filesystem;

RT_STATIC_RESET(InstallerDownloader, {
  Patches::InstallerDownloader::_Status = Patches::InstallerDownloader::Status::None;
  Patches::InstallerDownloader::TotalSize = 0;
  Patches::InstallerDownloader::CurrentSize = 0;
});

namespace Patches {
namespace {

constexpr int kTimeoutMs = 10000;
constexpr size_t kChunk = 10240;

// For the published sizes only: values above 2147483647 show as that limit and negative ones as 0.
// The length checks in Attempt use the 64-bit numbers.
int32_t Clamp32(int64_t v) { return int32_t(std::clamp<int64_t>(v, 0, std::numeric_limits<int32_t>::max())); }

bool StartsWithNoCase(std::string_view text, std::string_view prefix) {
  if (text.size() < prefix.size()) return false;
  for (size_t i = 0; i < prefix.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(text[i])) != prefix[i]) return false;
  return true;
}

// Removes the folder with everything in it, so path_to_save must not hold files that are needed
// elsewhere. A folder that does not exist is no error.
void DeleteFolder(const std::string& dir) {
  std::error_code ec;
  fs::remove_all(dir, ec);
  if (ec) rt::Debug::LogWarning("InstallerDownloader cannot delete " + dir + ": " + ec.message());
}

std::string Trim(std::string s) {
  const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
  while (!s.empty() && blank(s.back())) s.pop_back();
  size_t i = 0;
  while (i < s.size() && blank(s[i])) ++i;
  return s.substr(i);
}

}  // namespace

InstallerDownloader::InstallerDownloader(rt::Clock* clock) : clock_(clock ? clock : &rt::Time::clock()) {}

InstallerDownloader::~InstallerDownloader() { StopThread(); }

// The flag is cleared only after the join; cleared earlier, the worker could miss it and run on.
// Must not be called on the worker itself, which cannot join its own thread.
void InstallerDownloader::StopThread() {
  abort_ = true;
  if (t_download.joinable()) t_download.join();
  abort_ = false;
}

void InstallerDownloader::StartDownload(const std::string& url, const std::string& path_to_save,
                                        const std::string& file_name, const std::string& md5, bool enable_break_point) {
  // Assigning to a std::thread that is still joinable ends the program, so the old worker has to
  // be joined first.
  StopThread();
  IsThreadRunning = true;
  DownloadParam param{url, path_to_save, file_name, enable_break_point, md5, false};
  try_times = 0;
  // Set before the thread starts, so that a poller does not take the previous run's result for
  // this one's.
  _Status = Status::Checking;
  // The Busy object is made on the calling thread and moved into the worker, which holds it until
  // ThreadFunc returns; no gap is left before the thread begins to run.
  t_download = std::thread([this, param, busy = WorkerActivity::Busy()]() mutable {
    const WorkerActivity::Busy held = std::move(busy);
    ThreadFunc(param);
  });
}

void InstallerDownloader::Terminal() {
  // Joined first, or the worker could overwrite the values reset below.
  StopThread();
  CurrentSize = 0;
  TotalSize = 0;
  _Status = Status::None;
}

// A missing file leaves the whole size: with a total of 1000, no file gives 1000, a file of 300
// bytes gives 700 and one of 1200 gives 0.
int32_t InstallerDownloader::GetLeftSize(const std::string& path_to_save, const std::string& file_name,
                                         int32_t total_size) {
  std::error_code ec;
  const auto length = fs::file_size(path_to_save + "/" + file_name, ec);
  if (ec) return total_size;
  return Clamp32(int64_t(total_size) - int64_t(length));
}

bool InstallerDownloader::StartInstallApk(const std::string& full_file_path) {
  try {
    return NativeApi::InstallApk(full_file_path);
  } catch (const std::exception& e) {
    rt::Debug::LogWarning(std::string("InstallerDownloader cannot open the installer: ") + e.what());
    return false;
  }
}

void InstallerDownloader::DownloadOK() {
  _Status = Status::OK;
  rt::Debug::LogWarning("download ok");
}

void InstallerDownloader::ThreadFunc(DownloadParam param) {
  // Lives outside Attempt because a chain of redirects spans several attempts.
  int redirects = 0;
  while (!abort_ && Attempt(param, redirects) == Next::Again) {
  }
}

InstallerDownloader::Next InstallerDownloader::Attempt(DownloadParam& param, int& redirects) {
  CurrentSize = 0;
  TotalSize = 0;
  rt::Debug::LogWarning("start to download " + param.url);
  // Following a redirect does not use up a try; the flag is consumed here so that the attempt
  // after it counts again. A counted attempt starts a new redirect chain, and the eleventh ends
  // with Error before any request.
  if (param.IsRedirect) {
    param.IsRedirect = false;
  } else {
    redirects = 0;
    if (++try_times >= 11) {
      _Status = Status::Error;
      return Next::End;
    }
  }
  const std::string file = param.path_to_save + "/" + param.file_name;
  _Status = Status::Verifying;
  try {
    std::error_code ec;
    if (fs::exists(file, ec) && !param.md5.empty() && MD5Code::GetMD5HashFromFile(file) == param.md5) {
      DownloadOK();
      return Next::End;
    }
  } catch (const std::exception&) {
  }
  _Status = Status::Checking;
  // Without resuming, each attempt begins with an emptied folder, so the offset below is 0 even
  // after a short download.
  if (!param.enable_break_point) DeleteFolder(param.path_to_save);
  {
    std::error_code ec;
    fs::create_directories(param.path_to_save, ec);
    if (ec) rt::Debug::LogWarning("InstallerDownloader cannot create " + param.path_to_save + ": " + ec.message());
  }
  // The final check of a complete file. On a mismatch the folder goes, since resuming would only
  // add to wrong bytes.
  const auto verified = [&](const char* prefix) {
    _Status = Status::Verifying;
    const std::string digest = MD5Code::GetMD5HashFromFile(file);
    if (!param.md5.empty() && digest == param.md5) {
      DownloadOK();
      return Next::End;
    }
    if (!param.md5.empty())
      rt::Debug::LogWarning(std::string(prefix) + "excepted md5=" + param.md5 + "  file=" + digest);
    DeleteFolder(param.path_to_save);
    return Next::Again;
  };

  std::fstream out;
  try {
    // Opening with in and out keeps the existing bytes but fails when there is no file; the second
    // open then creates it. With out alone the partial file would be cut to zero.
    out.open(file, std::ios::binary | std::ios::in | std::ios::out);
    if (!out) out.open(file, std::ios::binary | std::ios::out | std::ios::trunc);
    if (!out) throw std::runtime_error("cannot open " + file);
    out.seekp(0, std::ios::end);
    int64_t offset = int64_t(out.tellp());
    if (offset < 0) offset = 0;

    rt::HttpGetOptions options;
    options.url = param.url;
    options.answerTimeoutMs = kTimeoutMs;
    options.readWriteTimeoutMs = kTimeoutMs;
    options.abort = &abort_;
    options.clock = clock_;
    if (offset > 0) {
      // The first byte still missing: a file of 500 bytes holds bytes 0 to 499, so the range
      // starts at 500.
      options.rangeFrom = offset;
      CurrentSize = Clamp32(offset);
    }
    std::unique_ptr<rt::HttpResponse> response = rt::HttpResponse::Get(options);
    const int status = response->status();
    rt::Debug::Log(fmt::format("InstallDownloader http {}", status));

    if (status >= 200 && status <= 206 && status != 206) {
      // The whole file came instead of the range: start over from zero.
      out.close();
      DeleteFolder(param.path_to_save);
      std::error_code ec;
      fs::create_directories(param.path_to_save, ec);
      out.open(file, std::ios::binary | std::ios::out | std::ios::trunc);
      if (!out) throw std::runtime_error("cannot create " + file);
      offset = 0;
      CurrentSize = 0;
    }
    if (status >= 200 && status <= 206) {
      // For a 206 answer this length covers only the rest: 300 bytes on disk and 700 announced
      // make a total of 1000.
      const int64_t announced = response->contentLength();
      const int64_t total = offset + std::max<int64_t>(announced, 0);
      TotalSize = Clamp32(total);
      if (offset < total) {
        if (offset > 0) CurrentSize = Clamp32(offset);
        std::string chunk(kChunk, '\0');
        int64_t received = 0;
        for (;;) {
          const size_t n = response->Read(chunk.data(), chunk.size());
          if (n == 0) break;
          _Status = Status::Downloading;
          out.write(chunk.data(), std::streamsize(n));
          // Flushed per chunk so that a write error shows in the check below and the file's length
          // keeps up with CurrentSize.
          out.flush();
          if (!out) throw std::runtime_error("cannot write " + file);
          received += int64_t(n);
          CurrentSize = Clamp32(offset + received);
          // More than announced is already a failure, so the rest is not read.
          if (offset + received > total) break;
        }
        out.close();
        response.reset();
        // The short file stays on disk: after 600 of 1000 bytes the next attempt asks from 600 on,
        // provided enable_break_point is set.
        if (offset + received < total) {
          rt::Debug::LogWarning("file is smaller will re-try");
          return Next::Again;
        }
        if (offset + received > total) {
          DeleteFolder(param.path_to_save);
          rt::Debug::LogWarning("file is bigger will delete and re-download");
          return Next::Again;
        }
        return verified("");
      }
      out.close();
      response.reset();
      if (offset != announced) {
        DeleteFolder(param.path_to_save);
        rt::Debug::LogWarning("file is bigger will delete and re-download  2");
        return Next::Again;
      }
      rt::Debug::LogWarning("file is  req just done");
      return verified("1");
    }
    if (status == 302) {
      const std::string location = Trim(response->location());
      response.reset();
      out.close();
      // Ten redirects in a row are followed; the eleventh throws and is handled below like a
      // failed attempt.
      if (++redirects > kMaxRedirects) throw std::runtime_error("too many redirects");
      if (!StartsWithNoCase(location, "http://") && !StartsWithNoCase(location, "https://"))
        throw std::runtime_error("redirect to an address that is not http or https: " + location);
      // Replaces the address for all later attempts, not just the next one.
      param.url = location;
      rt::Debug::Log("Redirect " + param.url);
      param.IsRedirect = true;
      return Next::Again;
    }
    // Other answers, such as 404, end the run at once without using the remaining tries.
    response.reset();
    out.close();
    std::error_code ec;
    fs::remove(file, ec);
    rt::Debug::LogWarning("error");
    // Left at Checking the scripts would be told "checking" for ever.
    _Status = Status::Error;
    return Next::End;
  } catch (const std::exception& e) {
    // After an abort the partial file is kept, so that a later run can resume it.
    if (abort_) return Next::End;
    rt::Debug::LogWarning(std::string("InstallerDownloader ") + param.url + ": " + e.what());
    _Status = Status::Checking;
    if (out.is_open()) out.close();
    std::error_code ec;
    // Unlike a short body, an exception costs the partial file, and the next attempt starts from
    // zero.
    fs::remove(file, ec);
    return Next::Again;
  }
}

}  // namespace Patches
