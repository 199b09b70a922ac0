#pragma once
// The full installer's download on a thread of its own into the installer folder: a partial file
// from an earlier run is resumed with a byte range, redirects are followed, the length and the MD5
// are checked and failures retried (at most 10 counted attempts). The patcher polls the static
// status and sizes every frame.
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>

namespace rt {
class Clock;
}

namespace Patches {

class InstallerDownloader {
 public:
  static constexpr const char* ApkName = "qmv.apk";
  enum class Status : int32_t { None = 0, Error = 1, Downloading = 2, Checking = 3, Verifying = 4, OK = 5 };

  struct DownloadParam {
    std::string url;
    std::string path_to_save;
    std::string file_name;
    bool enable_break_point = false;
    std::string md5;
    bool IsRedirect = false;
  };

  static inline std::atomic<Status> _Status{Status::None};
  static inline std::atomic<int32_t> TotalSize{0};
  static inline std::atomic<int32_t> CurrentSize{0};
  std::atomic<bool> IsThreadRunning{false};
  int32_t HttpRetCode = 0;
  std::atomic<int32_t> try_times{0};
  static constexpr int kMaxRedirects = 10;

  explicit InstallerDownloader(rt::Clock* clock = nullptr);
  ~InstallerDownloader();
  InstallerDownloader(const InstallerDownloader&) = delete;
  InstallerDownloader& operator=(const InstallerDownloader&) = delete;

  void StartDownload(const std::string& url, const std::string& path_to_save, const std::string& file_name,
                     const std::string& md5, bool enable_break_point);
  // Stops and joins the thread; sizes to 0, status None.
  void Terminal();
  static int32_t GetLeftSize(const std::string& path_to_save, const std::string& file_name, int32_t total_size);
  // Opens the Android package installer for the file; false when that failed (an exception
  // from the Java side counts as failed).
  static bool StartInstallApk(const std::string& full_file_path);
  void DownloadOK();

 private:
  enum class Next { End, Again };
  void ThreadFunc(DownloadParam param);
  Next Attempt(DownloadParam& param, int& redirects);
  void StopThread();

  rt::Clock* clock_;
  std::atomic<bool> abort_{false};
  std::thread t_download;
};

}  // namespace Patches
