/*
 * Turns each typed get or set into one pass over a namespace's file: the name is joined to the
 * chunk folder, the shared slot record is pointed at namespace and position, and the shared stream
 * is opened, used for that one slot and closed. All namespaces go through the same stream and
 * record, so a call has to finish before the next one starts. Clear drops both objects, after
 * which Set and Get return early.
 */
#include "foundation/storage/player_local_kv.h"

#include <filesystem>

#include "foundation/storage/fixed_byte_file_stream.h"
#include "foundation/storage/storage_path.h"
#include "runtime/engine/application.h"
#include "runtime/engine/log.h"
#include "runtime/engine/statics.h"

namespace fs = std::filesystem;

namespace {
struct Shared {
  std::unique_ptr<FixedByteFileStream> fixedByteStream = std::make_unique<FixedByteFileStream>();
  std::unique_ptr<FixedByteFile> fixedByteFile = std::make_unique<FixedByteFile>();
  std::string ns_path;
};
Shared& S() {
  static Shared s;
  return s;
}
// Assigning a fresh Shared also brings back the stream and record that Clear has dropped, and
// empties ns_path.
RT_STATIC_RESET(PlayerLocalKV, { S() = Shared{}; });

std::string RootPath() { return rt::Application::persistentDataPath() + "/LocalCache/Chunk"; }
}  // namespace

// A failed creation is swallowed here; it shows up later, when the free space reads as 0 or the
// file does not open.
std::string PlayerLocalKV::GetRoot() {
  std::string root = RootPath();
  std::error_code ec;
  fs::create_directories(root, ec);
  return root;
}

const std::string& PlayerLocalKV::ns_path() { return S().ns_path; }

// Whole MiB, rounded down. An error gives 0, which makes CheckDiskSpace refuse the write.
int64_t PlayerLocalKV::GetFreeDiskSpace() {
  std::error_code ec;
  fs::space_info info = fs::space(GetRoot(), ec);
  return ec ? 0 : int64_t(info.available / 1048576);
}

// Compares the rounded-down figure, strictly: 100.9 MiB free counts as 100, and 104857600 >
// 104857600 is false, so a write needs at least 101 whole MiB.
bool PlayerLocalKV::CheckDiskSpace() { return GetFreeDiskSpace() * 1048576 > DISK_SIZE_THRESHOLD; }

template <class T>
void PlayerLocalKV::Set(const std::string& ns, int ns_pos, const T& value) {
  Shared& s = S();
  if (!s.fixedByteStream || !s.fixedByteFile) return;
  std::optional<std::string> path = StoragePath::Join(GetRoot(), ns, "PlayerLocalKV");
  if (!path) return;
  s.ns_path = *path;
  // The path and the record are already updated when the space check or the open fails, so ns_path
  // can name a file that was not written.
  s.fixedByteFile->Set(ns, ns_pos, value);
  if (!CheckDiskSpace()) {
    rt::Debug::LogError("local cache not enough free space.");
    return;
  }
  FixedByteFileStream& stream = *s.fixedByteStream;
  if (!stream.OpenWrite(s.ns_path, FixedFileMode::OpenOrCreate)) {
    rt::Debug::LogError("open file stream failure");
    return;
  }
  stream.Write(*s.fixedByteFile);
  stream.CloseWritetream();
}

template <class R, class F>
R PlayerLocalKV::Get(const std::string& ns, int ns_pos, R fallback, F read) {
  Shared& s = S();
  if (!s.fixedByteStream || !s.fixedByteFile) return fallback;
  // Uses RootPath rather than GetRoot, so a read does not create the folder; ns_path is left alone
  // too.
  std::optional<std::string> joined = StoragePath::Join(RootPath(), ns, "PlayerLocalKV");
  if (!joined) return fallback;
  const std::string& path = *joined;
  std::error_code ec;
  if (!fs::is_regular_file(path, ec)) return fallback;
  FixedByteFileStream& stream = *s.fixedByteStream;
  if (!stream.OpenRead(path)) return fallback;
  // Only namespace and position are given here; the read callback then picks the typed read for
  // that slot.
  s.fixedByteFile->Set(ns, ns_pos);
  R value = read(stream, *s.fixedByteFile);
  stream.CloseReadStream();
  return value;
}

void PlayerLocalKV::SetBool(const std::string& ns, int p, bool v) { Set(ns, p, v); }
void PlayerLocalKV::SetInt(const std::string& ns, int p, int32_t v) { Set(ns, p, v); }
void PlayerLocalKV::SetFloat(const std::string& ns, int p, float v) { Set(ns, p, v); }
void PlayerLocalKV::SetString(const std::string& ns, int p, const std::string& v) { Set(ns, p, v); }

bool PlayerLocalKV::GetBool(const std::string& ns, int p) {
  return Get(ns, p, false, [](FixedByteFileStream& st, const FixedByteFile& f) { return st.ReadBool(f); });
}
int32_t PlayerLocalKV::GetInt(const std::string& ns, int p) {
  return Get(ns, p, int32_t(0), [](FixedByteFileStream& st, const FixedByteFile& f) { return st.ReadInt32(f); });
}
float PlayerLocalKV::GetFloat(const std::string& ns, int p) {
  return Get(ns, p, 0.0f, [](FixedByteFileStream& st, const FixedByteFile& f) { return st.ReadFloat(f); });
}
std::string PlayerLocalKV::GetString(const std::string& ns, int p) {
  return Get(ns, p, std::string(), [](FixedByteFileStream& st, const FixedByteFile& f) { return st.ReadString(f); });
}

void PlayerLocalKV::Delete(const std::string& ns) {
  std::optional<std::string> path = StoragePath::Join(RootPath(), ns, "PlayerLocalKV");
  if (!path) return;
  std::error_code ec;
  // The error_code overload does not throw on file system errors, so deleting a namespace that has
  // no file is harmless.
  fs::remove(*path, ec);
}

void PlayerLocalKV::DeleteAll() {
  std::error_code ec;
  // Removes the Chunk folder itself as well; the next write makes it again through GetRoot.
  fs::remove_all(RootPath(), ec);
}

// Closes the stream before releasing it. The null tests let Clear be called twice.
void PlayerLocalKV::Clear() {
  Shared& s = S();
  if (s.fixedByteStream) s.fixedByteStream->Close();
  s.fixedByteStream.reset();
  s.fixedByteFile.reset();
}
