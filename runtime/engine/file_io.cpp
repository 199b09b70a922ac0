#include "runtime/engine/file_io.h"

#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>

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

}  // namespace

bool WriteFileAtomically(const std::string& path, std::string_view bytes, std::string* whyFailed) {
  if (path.empty()) return Fail(whyFailed, "no file name given");
  const fs::path target(path);
  if (!target.has_filename() || target.filename() == "." || target.filename() == "..") return Fail(whyFailed, "\"" + path + "\" names a folder, not a file");
  const std::string dir = target.has_parent_path() ? target.parent_path().string() : std::string(".");
  if (target.has_parent_path()) {
    std::error_code ec;
    fs::create_directories(target.parent_path(), ec);
    if (ec) return Fail(whyFailed, "cannot create the folder " + dir + ": " + ec.message());
  }

  // Unique per call, so concurrent writers (threads or processes) never share a temporary.
  std::string tmp = (fs::path(dir) / ("." + target.filename().string() + ".XXXXXX")).string();
  int fd = ::mkostemp(tmp.data(), O_CLOEXEC);
  if (fd < 0) return Fail(whyFailed, Reason("cannot create a temporary file in " + dir));

  struct stat old {};
  const mode_t mode = ::stat(path.c_str(), &old) == 0 && S_ISREG(old.st_mode) ? (old.st_mode & 07777) : 0644;
  std::string error;
  if (::fchmod(fd, mode) != 0) error = Reason("cannot set the mode of " + tmp);
  else if (!WriteAll(fd, bytes)) error = Reason("cannot write " + tmp);
  else if (SyncRetrying(fd) != 0) error = Reason("cannot flush " + tmp + " to disk");
  if (::close(fd) != 0 && error.empty()) error = Reason("cannot close " + tmp);
  if (error.empty() && ::rename(tmp.c_str(), path.c_str()) != 0) error = Reason("cannot replace " + path);
  if (!error.empty()) {
    ::unlink(tmp.c_str());
    return Fail(whyFailed, std::move(error));
  }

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
  int fd;
  do fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  while (fd < 0 && errno == EINTR);
  if (fd < 0) {
    if (missing) *missing = errno == ENOENT;
    return Fail(whyFailed, std::strerror(errno));
  }
  std::string error;
  struct stat st {};
  if (::fstat(fd, &st) != 0) {
    error = Reason("cannot inspect the file");
  } else if (S_ISDIR(st.st_mode)) {
    error = "a folder, not a file";
  } else if (!S_ISREG(st.st_mode)) {
    error = "not a regular file";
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
