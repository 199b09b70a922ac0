#pragma once
// File lists of the patcher: the server's list of the files a version consists of, and the
// package's own list of the files it ships.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "runtime/netfw/bundle_downloader.h"

namespace Patches {

// One file of a file list: its path below the patch folder ("/" separators), its MD5 as 32
// lower-case hex digits and its length.
struct FileVersion {
  std::string file;
  std::string md5;
  int32_t size = 0;
  // Other's size minus this size (a missing other counts as 0): sorting puts the largest first.
  int64_t CompareTo(const FileVersion* other) const { return int64_t(other ? other->size : 0) - int64_t(size); }
};

struct FileVersionList {
  // Entries are shared so that the verification can key its status table on them.
  std::vector<std::shared_ptr<FileVersion>> files;

  // Reads {"files": [{"file", "md5", "size"}, ...]}; missing keys keep the defaults. The list
  // comes from the web, so an entry whose path could leave the patch folder (absolute, "..",
  // a backslash, an empty segment), whose md5 is not 32 lower-case hex digits or whose size is
  // negative makes the whole list unreadable: false with `error` naming the entry.
  static bool FromJson(std::string_view text, FileVersionList& out, std::string& error);
  // The sum of the sizes.
  int64_t TotalSize() const;
};

// The framework's rule for paths joined to the patch folder.
using rt::net::SafeRelativePath;

enum class FileStatus : int32_t { NotCheck = 0, FileOK = 1, FileError = 2 };

struct FileVersionChecker {
  FileStatus status = FileStatus::NotCheck;
};

}  // namespace Patches
