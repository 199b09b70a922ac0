/*
 * Fetches a URL into a local file from a worker thread that the constructor starts. Run loops over
 * Attempt, which truncates the target, sends the request and streams the body to disk while the
 * atomics publish progress. Attempt's answer steers the loop: Done ends the thread, Retry begins
 * again with a fresh redirect count, Restart goes on to a redirect's target with the count kept.
 * abort_ links Terminal to the pause, the HTTP request and the loop, and busy_ reports the
 * thread's working and sleeping spells to WorkerActivity.
 */
#include "app/patcher/wise_download.h"

#include <fmt/format.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>

#include "app/patcher/patcher.h"
#include "foundation/config/dev_config.h"
#include "runtime/engine/clock.h"
#include "runtime/engine/log.h"
#include "runtime/engine/time.h"
#include "runtime/web/http_client.h"

namespace fs = std::filesystem;

namespace Patches {
namespace {

constexpr int kTimeoutMs = 10000;

// Platforms 3 and 4 just switch on extra log lines here; the transfer itself runs the same.
bool TestServer() {
  const int p = DevConfig::_ServerPlatformLua();
  return p == 3 || p == 4;
}

// 302 has no name because Attempt follows it before this is reached; an unlisted status falls back
// to its digits, so 404 gives "404".
std::string StatusName(int status) {
  switch (status) {
    case 300:
      return "MultipleChoices";
    case 301:
      return "MovedPermanently";
    case 303:
      return "SeeOther";
    case 304:
      return "NotModified";
    case 305:
      return "UseProxy";
    case 307:
      return "TemporaryRedirect";
    case 308:
      return "PermanentRedirect";
    default:
      return std::to_string(status);
  }
}

bool StartsWithNoCase(std::string_view text, std::string_view prefix) {
  if (text.size() < prefix.size()) return false;
  for (size_t i = 0; i < prefix.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(text[i])) != prefix[i]) return false;
  return true;
}

std::string Trim(std::string s) {
  const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
  while (!s.empty() && blank(s.back())) s.pop_back();
  size_t i = 0;
  while (i < s.size() && blank(s[i])) ++i;
  return s.substr(i);
}

// The redirect target as an absolute address, or "" when it is not an http(s) one.
std::string RedirectTarget(const std::string& from, const std::string& location) {
  if (StartsWithNoCase(location, "http://") || StartsWithNoCase(location, "https://")) return location;
  if (location.empty() || location.front() != '/') return "";
  const size_t scheme = from.find("://");
  if (scheme == std::string::npos) return "";
  const size_t path = from.find('/', scheme + 3);
  return from.substr(0, path) + location;
}

// The error_code form reports a missing file without throwing; Run calls this outside any try
// block, where an exception would end the process.
void DeleteFile(const std::string& path) {
  std::error_code ec;
  fs::remove(path, ec);
}

}  // namespace

WiseDownload::WiseDownload(std::string url_, std::string savePath_, std::string md5_, rt::Clock* clock)
    : url(std::move(url_)),
      savePath(std::move(savePath_)),
      md5(std::move(md5_)),
      clock_(clock ? clock : &rt::Time::clock()) {
  if (TestServer()) rt::Debug::Log("Download url=" + url + "  save=" + savePath);
  // Counted as busy before the thread exists, so a host waiting for idle workers cannot slip in
  // ahead of its first step.
  busy_.emplace();
  thread_ = std::thread([this] {
    Run();
    busy_.reset();
  });
}

WiseDownload::~WiseDownload() { Terminal(); }

// Joins the worker, so it must not be called from it. The joinable test lets the destructor call
// it again after an explicit call. A transfer stopped this way can end with isDone still false.
void WiseDownload::Terminal() {
  {
    // Setting the flag under the pause's mutex keeps the notification from falling between the
    // sleeper's check and its wait, where it would be lost.
    std::lock_guard<std::mutex> hold(pauseMutex_);
    abort_ = true;
  }
  pauseCv_.notify_all();
  if (thread_.joinable()) thread_.join();
}

// The lock keeps the response alive during the call, since Attempt destroys it under the same
// mutex. The answer is false while the request is still being opened, because the pointer is
// published afterwards.
bool WiseDownload::NetworkWaiting() const {
  std::lock_guard<std::mutex> hold(responseMutex_);
  return response_ && response_->waiting();
}

bool WiseDownload::Pause(double seconds) {
  // One wake time for the wait and for the host that waits for busy workers: the wait ends the
  // moment the clock passes it.
  const int64_t wake = clock_->NowTicks() + rt::SecondsToTicks(seconds);
  // Must come before the wait: a host that waits for busy workers before moving the clock would
  // otherwise wait for a thread that itself waits for the clock.
  busy_->Suspend(wake);
  {
    std::unique_lock<std::mutex> lock(pauseMutex_);
    while (!abort_ && clock_->NowTicks() < wake)
      clock_->WaitFor(lock, pauseCv_, rt::TicksToSeconds(wake - clock_->NowTicks()),
                      [this, wake] { return abort_.load() || clock_->NowTicks() >= wake; });
  }
  // Reached after an abort too, so the worker counts as busy again until Run has returned.
  busy_->Resume();
  return !abort_.load();
}

void WiseDownload::Run() {
  int redirects = 0;
  for (;;) {
    // Attempt adds to this counter chunk by chunk, so it has to start from zero for every pass.
    downloadByte = 0;
    DeleteFile(savePath);
    if (!Pause(0.05)) return;
    // The first attempt starts after 0.05 s, one after a failure after 2.05 s. A redirect followed
    // once retryTimes is above zero waits the longer time as well.
    if (retryTimes >= 1) {
      if (!Pause(2.0)) return;
      if (TestServer()) rt::Debug::LogWarning(fmt::format("retry times is {}", retryTimes.load()));
    }
    const Next next = Attempt(redirects);
    if (abort_) return;
    if (next == Next::Done) return;
    // A Restart keeps the count, so a chain of redirects cannot run on without end.
    if (next == Next::Retry) redirects = 0;
  }
}

// The end step of a finished transfer or a final failure.
void WiseDownload::Finish() {
  // An empty message stands for success; the patcher's last error is then written with an empty
  // text.
  if (errorMsg.empty()) {
    Patcher::MakeLastError(PatcherErrorCode::DL_UNKNOW_ERROR, "");
  } else {
    isError = true;
    // The error code is chosen by searching the text, case included: a message containing "timed"
    // becomes a network error, while "cannot create" plus a path without these words becomes the
    // unknown one.
    const bool net = errorMsg.find("404") != std::string::npos || errorMsg.find("Connect") != std::string::npos ||
                     errorMsg.find("timed") != std::string::npos;
    Patcher::MakeLastError(net ? PatcherErrorCode::DL_NET_ERROR : PatcherErrorCode::DL_UNKNOW_ERROR, errorMsg);
  }
  // Set last, since a polling thread takes this flag as leave to read errorMsg.
  isDone = true;
}

// Used for bodies of the wrong length. With a limit of 10, a count of 9 still passes and becomes
// 10; the next failure ends the download, leaving the caller's errorMsg in place.
WiseDownload::Next WiseDownload::RetryRule() {
  if (retryTimes <= MAX_RETRY_TIMES - 1) {
    DeleteFile(savePath);
    isError = false;
    // The text goes with the attempt: a later complete transfer is a success.
    errorMsg.clear();
    ++retryTimes;
    return Next::Retry;
  }
  Patcher::MakeLastError(PatcherErrorCode::DL_NET_ERROR, "");
  isError = true;
  isDone = true;
  return Next::Done;
}

// Same limit as RetryRule, but giving up goes through Finish, which derives the error code from
// the text. isError is raised and taken back when a retry follows, so it means a final failure
// only together with isDone.
WiseDownload::Next WiseDownload::Fail(const std::string& text) {
  isError = true;
  errorMsg = text;
  rt::Debug::LogWarning("Download " + url + " to " + savePath + " failed: " + text);
  if (retryTimes >= MAX_RETRY_TIMES) {
    Finish();
    return Next::Done;
  }
  DeleteFile(savePath);
  isError = false;
  errorMsg.clear();
  ++retryTimes;
  return Next::Retry;
}

WiseDownload::Next WiseDownload::Attempt(int& redirects) {
  // Declared outside the try block so that the catch block can still drop it.
  std::unique_ptr<rt::HttpResponse> response;
  // Unpublishes the pointer and destroys the response under one lock, so NetworkWaiting never
  // meets a dangling pointer.
  const auto drop = [&] {
    std::lock_guard<std::mutex> hold(responseMutex_);
    response_ = nullptr;
    response.reset();
  };
  try {
    const fs::path target(savePath);
    if (target.has_parent_path()) fs::create_directories(target.parent_path());
    std::ofstream out(savePath, std::ios::binary | std::ios::trunc);
    if (!out) throw std::runtime_error("cannot create " + savePath);

    rt::HttpGetOptions options;
    options.url = url;
    options.answerTimeoutMs = kTimeoutMs;
    options.readWriteTimeoutMs = kTimeoutMs;
    options.abort = &abort_;
    options.clock = clock_;
    response = rt::HttpResponse::Get(options);
    {
      std::lock_guard<std::mutex> hold(responseMutex_);
      response_ = response.get();
    }
    const int status = response->status();
    retCode = status;
    // Set on any answer, redirects and error statuses included.
    isStart = true;

    if (status >= 200 && status <= 206) {
      const int64_t announced = response->contentLength();
      // downloadByte is still 0 here, so the total equals the announced length, negative values
      // included.
      totalByte = downloadByte + announced;
      if (announced > 0) {
        char chunk[1024];
        int64_t got = 0;
        for (;;) {
          const size_t n = response->Read(chunk, sizeof chunk);
          if (n == 0) break;
          out.write(chunk, std::streamsize(n));
          // Flushing each chunk brings a write error to light at the check below, before the bytes
          // are counted as downloaded.
          out.flush();
          if (!out) throw std::runtime_error("cannot write " + savePath);
          got += int64_t(n);
          downloadByte += int64_t(n);
          // Stops at the first surplus: with 1000 bytes announced, a first read of 1024 ends the
          // loop at once.
          if (got > announced) break;
        }
        // Closed before the outcome is settled, so the file is fully written when isDone appears
        // and no longer open when RetryRule deletes it.
        out.close();
        drop();
        if (got > announced) {
          // Counted as a retry: a server that always sends too much would otherwise be asked forever.
          isError = true;
          errorMsg = fmt::format("download data longer than announced: {} of {}", got, announced);
          rt::Debug::LogWarning("Download " + url + ": " + errorMsg);
          return RetryRule();
        }
        if (got < announced) {
          isError = true;
          errorMsg = fmt::format("download data the length=={}", totalByte.load());
          rt::Debug::LogWarning(fmt::format("下载数据错误，数据长度length={{0}}{}", totalByte.load()));
          return RetryRule();
        }
        Finish();
        return Next::Done;
      }
      out.close();
      drop();
      // Matters on the last attempt, as RetryRule deletes the file whenever it grants a retry: a
      // negative length leaves no file, a length of zero leaves an empty one.
      if (announced < 0) DeleteFile(savePath);
      isError = true;
      errorMsg = fmt::format("request data the length=={}", announced < 0 ? totalByte.load() : 0);
      rt::Debug::LogWarning(fmt::format("请求数据错误，数据长度length={{0}}{}", announced < 0 ? totalByte.load() : 0));
      return RetryRule();
    }
    if (status == 302) {
      // Copied out first, because drop destroys the response that holds it.
      const std::string location = Trim(response->location());
      drop();
      // The tenth redirect is still followed; the eleventh fails the attempt.
      if (++redirects > kMaxRedirects) {
        rt::Debug::LogWarning("Download " + url + ": more than ten redirects");
        return Fail("too many redirects");
      }
      const std::string next = RedirectTarget(url, location);
      if (next.empty()) return Fail("redirect to an address that is not http or https: " + location);
      // Overwrites the original address, so later retries start from the redirect's target.
      url = next;
      return Next::Restart;
    }
    drop();
    rt::Debug::LogWarning("httq请求错误，retcode== " + StatusName(status));
    if (retryTimes >= MAX_RETRY_TIMES) {
      isError = true;
      isDone = true;
      return Next::Done;
    }
    DeleteFile(savePath);
    isError = false;
    ++retryTimes;
    return Next::Retry;
  } catch (const std::exception& e) {
    drop();
    // An exception after an abort is part of stopping: no message is set and no retry counted.
    if (abort_) return Next::Done;
    return Fail(e.what());
  }
}

}  // namespace Patches
