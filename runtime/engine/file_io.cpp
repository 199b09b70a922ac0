#include "runtime/engine/file_io.h"

#include <dirent.h>
#include <fcntl.h>
#include <stdlib.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <set>

#include <fmt/format.h>

namespace rt {
namespace {

namespace fs = std::filesystem;

bool Fail(std::string* whyFailed, std::string what) {
  if (whyFailed) *whyFailed = std::move(what);
  return false;
}

std::string Reason(std::string what) { return what + ": " + std::strerror(errno); }

bool WriteAll(int fd, std::string_view bytes) {
  size_t done = 0;
  while (done < bytes.size()) {
    ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return false;
    if (n == 0) {
      errno = EIO;
      return false;
    }
    done += static_cast<size_t>(n);
  }
  return true;
}

int SyncRetrying(int fd) {
  int r;
  do r = ::fsync(fd);
  while (r != 0 && errno == EINTR);
  return r;
}

// A temporary is ".<name>.XXXXXX", the six letters and digits mkostemp puts in.
bool IsTemporaryOf(std::string_view entry, std::string_view name) {
  if (entry.size() != name.size() + 8 || entry[0] != '.' || entry.substr(1, name.size()) != name ||
      entry[name.size() + 1] != '.')
    return false;
  for (char c : entry.substr(name.size() + 2))
    if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'))) return false;
  return true;
}

// A writer holds an exclusive lock on its temporary until the rename, and the kernel drops the
// lock when the writer dies: a temporary nobody holds is what a killed save left behind.
void RemoveStaleTemporaries(const std::string& dir, const std::string& name) {
  DIR* d = ::opendir(dir.c_str());
  if (!d) return;
  const int dirFd = ::dirfd(d);
  while (const dirent* e = ::readdir(d)) {
    if (!IsTemporaryOf(e->d_name, name)) continue;
    const int fd = ::openat(dirFd, e->d_name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) continue;
    struct stat held {
    }, now{};
    if (::fstat(fd, &held) == 0 && S_ISREG(held.st_mode) && ::flock(fd, LOCK_EX | LOCK_NB) == 0 &&
        ::fstatat(dirFd, e->d_name, &now, AT_SYMLINK_NOFOLLOW) == 0 && now.st_dev == held.st_dev &&
        now.st_ino == held.st_ino)
      ::unlinkat(dirFd, e->d_name, 0);
    ::close(fd);
  }
  ::closedir(d);
}

// A target's leftovers are looked for at its first save in this process: they come from earlier runs.
bool FirstSaveOf(const std::string& path) {
  static std::mutex mutex;
  static std::set<std::string> seen;
  std::lock_guard lock(mutex);
  return seen.insert(path).second;
}

// A fresh temporary beside the target, locked, and still linked (a cleaner that took it before
// the lock removed it: make another).
int MakeLockedTemporary(std::string& tmp, const std::string& pattern) {
  for (int attempt = 0; attempt < 8; ++attempt) {
    tmp = pattern;
    const int fd = ::mkostemp(tmp.data(), O_CLOEXEC);
    if (fd < 0) return -1;
    struct stat st {};
    const bool locked = ::flock(fd, LOCK_EX | LOCK_NB) == 0;
    // A file system without locks refuses a cleaner's lock too, so the temporary is safe there.
    if ((locked || errno != EWOULDBLOCK) && ::fstat(fd, &st) == 0 && st.st_nlink > 0) return fd;
    ::close(fd);
  }
  errno = EAGAIN;
  return -1;
}

// What a path that is no regular file is, in a user's words; null for a regular file.
const char* NotAFile(mode_t mode) {
  if (S_ISREG(mode)) return nullptr;
  if (S_ISDIR(mode)) return "a folder, not a file";
  if (S_ISFIFO(mode)) return "a named pipe, not a file";
  if (S_ISSOCK(mode)) return "a socket, not a file";
  if (S_ISCHR(mode) || S_ISBLK(mode)) return "a device, not a file";
  return "not a regular file";
}

}  // namespace

bool WriteFileAtomically(const std::string& path, std::string_view bytes, std::string* whyFailed) {
  if (path.empty()) return Fail(whyFailed, "no file name given");
  const fs::path target(path);
  if (!target.has_filename() || target.filename() == "." || target.filename() == "..")
    return Fail(whyFailed, "\"" + path + "\" names a folder, not a file");
  const std::string dir = target.has_parent_path() ? target.parent_path().string() : std::string(".");
  if (target.has_parent_path()) {
    std::error_code ec;
    fs::create_directories(target.parent_path(), ec);
    if (ec) return Fail(whyFailed, "cannot create the folder " + dir + ": " + ec.message());
  }

  const std::string name = target.filename().string();
  if (FirstSaveOf(path)) RemoveStaleTemporaries(dir, name);
  // Unique per call, so concurrent writers (threads or processes) never share a temporary.
  std::string tmp;
  int fd = MakeLockedTemporary(tmp, (fs::path(dir) / ("." + name + ".XXXXXX")).string());
  if (fd < 0) return Fail(whyFailed, Reason("cannot create a temporary file in " + dir));
  // The lock lives in the open file, so this second descriptor keeps it past the checked close.
  const int hold = ::fcntl(fd, F_DUPFD_CLOEXEC, 0);

  struct stat old {};
  const mode_t mode = ::stat(path.c_str(), &old) == 0 && S_ISREG(old.st_mode) ? (old.st_mode & 07777) : 0644;
  std::string error;
  if (hold < 0)
    error = Reason("cannot hold " + tmp);
  else if (::fchmod(fd, mode) != 0)
    error = Reason("cannot set the mode of " + tmp);
  else if (!WriteAll(fd, bytes))
    error = Reason("cannot write " + tmp);
  else if (SyncRetrying(fd) != 0)
    error = Reason("cannot flush " + tmp + " to disk");
  if (::close(fd) != 0 && error.empty()) error = Reason("cannot close " + tmp);
  if (error.empty() && ::rename(tmp.c_str(), path.c_str()) != 0) error = Reason("cannot replace " + path);
  if (!error.empty()) ::unlink(tmp.c_str());
  if (hold >= 0) ::close(hold);
  if (!error.empty()) return Fail(whyFailed, std::move(error));

  // The new contents are in place; syncing the folder makes the rename itself durable.
  int dfd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dfd < 0) return Fail(whyFailed, Reason("written, but cannot open the folder " + dir + " to sync it"));
  const bool synced = SyncRetrying(dfd) == 0;
  const std::string syncError = synced ? std::string() : Reason("written, but cannot sync the folder " + dir);
  ::close(dfd);
  if (!synced) return Fail(whyFailed, syncError);
  return true;
}

bool ReadWholeFile(const std::string& path, size_t maxBytes, std::vector<uint8_t>& out, std::string* whyFailed,
                   bool* missing) {
  out.clear();
  if (missing) *missing = false;
  // The type first: opening a named pipe waits for a writer, and a device may do anything.
  struct stat st {};
  int r;
  do r = ::stat(path.c_str(), &st);
  while (r != 0 && errno == EINTR);
  if (r != 0) {
    if (missing) *missing = errno == ENOENT;
    return Fail(whyFailed, std::strerror(errno));
  }
  if (const char* kind = NotAFile(st.st_mode)) return Fail(whyFailed, kind);
  // Non-blocking, in case a pipe took the file's place since.
  int fd;
  do fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  while (fd < 0 && errno == EINTR);
  if (fd < 0) {
    if (missing) *missing = errno == ENOENT;
    return Fail(whyFailed, std::strerror(errno));
  }
  std::string error;
  if (::fstat(fd, &st) != 0) {
    error = Reason("cannot inspect the file");
  } else if (const char* kind = NotAFile(st.st_mode)) {
    error = kind;
  } else if (uint64_t(st.st_size) > maxBytes) {
    error = fmt::format("{} bytes, over the limit of {} bytes", static_cast<long long>(st.st_size), maxBytes);
  } else {
    out.resize(size_t(st.st_size));
    size_t got = 0;
    while (got < out.size()) {
      ssize_t n = ::read(fd, out.data() + got, out.size() - got);
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) {
        error = Reason("read failed");
        break;
      }
      if (n == 0) break;  // shrank underneath us: what is there is the file
      got += size_t(n);
    }
    out.resize(got);
  }
  ::close(fd);
  if (!error.empty()) {
    out.clear();
    return Fail(whyFailed, std::move(error));
  }
  return true;
}

}  // namespace rt
