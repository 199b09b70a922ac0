/*
 * Manages file caches on disk, each store owning one folder below the persistent data path's Cache
 * folder. A file name passes from FilePath, which refuses unsuitable names, through
 * GetLocalPathIfExist to the load methods, and GetRootDirectory creates the folder on the way
 * whenever it is missing. Check removes about half the files of a store that is over its limits,
 * except in LocalStorageMapTmp, where it only warns. Custom stores are kept in one registry by
 * name and get a prefixed folder, so they can be found again from the directory listing. The last
 * part binds the stores for scripts.
 */
#include "foundation/storage/local_storage.h"

#include <fnmatch.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>

#include <utf8.h>

#include "foundation/config/dev_config.h"
#include "foundation/config/static_data.h"
#include "foundation/storage/storage_path.h"
#include "foundation/util/utils.h"
#include "runtime/engine/application.h"
#include "runtime/engine/log.h"
#include "runtime/engine/statics.h"
#include "runtime/engine/type_registry.h"
#include "runtime/web/web_request.h"

namespace fs = std::filesystem;

namespace {

// Regular files directly in `dir`, by name: the listing order every trim and count follows.
std::vector<fs::path> ListFiles(const fs::path& dir) {
  std::vector<fs::path> files;
  std::error_code ec;
  for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
    // A separate error code, so that one entry that cannot be examined is skipped without ending
    // the loop through ec.
    std::error_code fec;
    if (it->is_regular_file(fec)) files.push_back(it->path());
  }
  std::sort(files.begin(), files.end());
  return files;
}

int64_t TotalBytes(const std::vector<fs::path>& files) {
  int64_t total = 0;
  for (const fs::path& f : files) {
    std::error_code ec;
    const auto n = fs::file_size(f, ec);
    if (!ec) total += int64_t(n);
  }
  return total;
}

// Empty parts are kept, so the result has one part more than there are separators: "a__b" gives
// three and an empty text gives one.
std::vector<std::string> Split(const std::string& s, char sep) {
  std::vector<std::string> parts;
  size_t start = 0;
  for (size_t at; (at = s.find(sep, start)) != std::string::npos; start = at + 1)
    parts.push_back(s.substr(start, at - start));
  parts.push_back(s.substr(start));
  return parts;
}

std::string Uuid() { return StaticData::uuid ? *StaticData::uuid : std::string(); }

// Keyed by the name without its folder prefix. The map is built on first use, so it does not
// depend on the order in which static objects are initialised.
std::map<std::string, std::shared_ptr<LocalStorageCustom>>& CustomList() {
  static std::map<std::string, std::shared_ptr<LocalStorageCustom>> list;
  return list;
}
RT_STATIC_RESET(LocalStorageCustom, { CustomList().clear(); });

// Text of file bytes: a UTF-8 byte-order mark is dropped, UTF-16 ones are converted; damaged
// sequences become U+FFFD.
std::string DecodeText(const std::string& bytes) {
  auto u8 = [](const std::string& s) {
    std::string out;
    utf8::replace_invalid(s.begin(), s.end(), std::back_inserter(out));
    return out;
  };
  if (bytes.size() >= 3 && uint8_t(bytes[0]) == 0xEF && uint8_t(bytes[1]) == 0xBB && uint8_t(bytes[2]) == 0xBF)
    return u8(bytes.substr(3));
  if (bytes.size() >= 2 && ((uint8_t(bytes[0]) == 0xFF && uint8_t(bytes[1]) == 0xFE) ||
                            (uint8_t(bytes[0]) == 0xFE && uint8_t(bytes[1]) == 0xFF))) {
    const bool little = uint8_t(bytes[0]) == 0xFF;
    std::u16string units;
    // A left-over odd byte at the end is dropped. After FF FE, the bytes 41 00 give 0x0041; after
    // FE FF, the same unit is stored as 00 41.
    for (size_t i = 2; i + 1 < bytes.size(); i += 2) {
      uint8_t a = uint8_t(bytes[i]), b = uint8_t(bytes[i + 1]);
      units.push_back(char16_t(little ? (a | b << 8) : (a << 8 | b)));
    }
    std::string out;
    // Unpaired surrogates are replaced rather than failing the whole text.
    for (size_t i = 0; i < units.size(); ++i) {
      char32_t cp = units[i];
      // A high and a low surrogate form one code point: D83D DE00 gives 0x10000 + (0x3D << 10) +
      // 0x200 = 0x1F600, and ++i steps over the second unit. A half without its partner falls to
      // the next branch.
      if (cp >= 0xD800 && cp <= 0xDBFF && i + 1 < units.size() && units[i + 1] >= 0xDC00 && units[i + 1] <= 0xDFFF)
        cp = 0x10000 + ((cp - 0xD800) << 10) + (units[++i] - 0xDC00);
      else if (cp >= 0xD800 && cp <= 0xDFFF)
        cp = 0xFFFD;
      utf8::append(cp, std::back_inserter(out));
    }
    return out;
  }
  return u8(bytes);
}

}  // namespace

// ---- base ----

std::string LocalStorageBase::GetRoot() { throw std::logic_error("pleaer override this to your own dir"); }

// Multiplies unsigned so that large values wrap in a defined way. 2047 gives 2146435072, while
// 2048 comes out negative, which Check treats as no size limit.
int32_t LocalStorageBase::SizeLimitBytes(int mib) { return int32_t(uint32_t(mib) * 1048576u); }

// Runs before nearly every file access, so a folder removed by DeleteAll comes back by itself.
// Failure to create it throws, and that passes through the methods built on it.
std::string LocalStorageBase::GetRootDirectory() {
  const std::string dir = LocalStorageMgr::GetCacheRootDirectory() + "/" + GetRoot();
  std::error_code ec;
  fs::create_directories(dir, ec);
  if (ec) throw std::runtime_error("can not create " + dir + ": " + ec.message());
  return dir;
}

std::optional<std::string> LocalStorageBase::FilePath(const std::string& file_name) {
  return StoragePath::Join(GetRootDirectory(), file_name, "LocalStorage " + GetRoot());
}

std::optional<std::string> LocalStorageBase::GetLocalPathIfExist(const std::string& file_name) {
  std::optional<std::string> path = FilePath(file_name);
  std::error_code ec;
  if (!path || !fs::is_regular_file(*path, ec)) return std::nullopt;
  return path;
}

std::shared_ptr<rt::WebRequest> LocalStorageBase::LoadFromDisk(const std::string& file_name) {
  std::optional<std::string> path = GetLocalPathIfExist(file_name);
  if (!path) return nullptr;
  std::error_code ec;
  // An error while making the path absolute falls back to the path as joined. The request has
  // already been sent when the caller receives it.
  const fs::path full = fs::absolute(*path, ec);
  auto request = rt::WebRequest::GetLocalFile(ec ? *path : full.string());
  request->SendWebRequest();
  return request;
}

std::optional<std::vector<uint8_t>> LocalStorageBase::LoadBytesFromDisk(const std::string& file_name) {
  std::optional<std::string> path = GetLocalPathIfExist(file_name);
  if (!path) return std::nullopt;
  std::ifstream in(*path, std::ios::binary);
  // An absent file gives nullopt, but one that exists and cannot be opened throws, so callers can
  // tell the two apart.
  if (!in) throw std::runtime_error("can not read " + *path);
  std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (in.bad()) throw std::runtime_error("can not read " + *path);
  return bytes;
}

std::optional<std::string> LocalStorageBase::LoadTextFromDisk(const std::string& file_name) {
  std::optional<std::vector<uint8_t>> bytes = LoadBytesFromDisk(file_name);
  if (!bytes) return std::nullopt;
  return DecodeText(std::string(bytes->begin(), bytes->end()));
}

std::unique_ptr<std::istream> LocalStorageBase::LoadFileStreamFromDisk(const std::string& file_name) {
  std::optional<std::string> path = GetLocalPathIfExist(file_name);
  if (!path) return nullptr;
  auto in = std::make_unique<std::ifstream>(*path, std::ios::binary);
  if (!*in) throw std::runtime_error("can not read " + *path);
  return in;
}

bool LocalStorageBase::DeleteFiles(const std::string& file_pre_name, const std::string& pattern) {
  const std::string search = file_pre_name + pattern;
  const std::string dir = GetRootDirectory();
  if (!StoragePath::IsSafePattern(search)) {
    rt::Debug::LogError("LocalStorage " + GetRoot() + ": refused pattern");
    return false;
  }
  for (const fs::path& file : ListFiles(dir)) {
    const std::string name = file.filename().string();
    // FNM_NOESCAPE makes a backslash an ordinary character. "map_*.json" matches map_1.json but
    // not Map_1.json, since case counts.
    if (::fnmatch(search.c_str(), name.c_str(), FNM_NOESCAPE) != 0) continue;
    if (!StoragePath::IsInside(dir, file.string())) continue;
    std::error_code ec;
    // Stops at the first file that cannot be removed, leaving those after it; matches deleted
    // before stay deleted. If nothing matches, the result is true.
    if (!fs::remove(file, ec) || ec) return false;
  }
  return true;
}

bool LocalStorageBase::DeleteAll() {
  std::error_code ec;
  fs::remove_all(GetRootDirectory(), ec);
  return !ec;
}

void LocalStorageBase::Check() {
  const std::string dir = GetRootDirectory();
  std::vector<fs::path> files = ListFiles(dir);
  // A nonzero field overrides the getter, 0 falls back to it, and a limit below 1 switches that
  // test off. Being exactly at a limit is still within it.
  const int count = _MAX_FILE_COUNT_ != 0 ? _MAX_FILE_COUNT_ : GetMaxTotalFileCount();
  const bool overCount = count >= 1 && int64_t(files.size()) > count;
  if (!overCount) {
    const int32_t size = SizeLimitBytes(_MAX_FILE_SIZE_ != 0 ? _MAX_FILE_SIZE_ : GetMaxTotalFileSize());
    if (size < 1 || TotalBytes(files) <= size) return;
  }
  // Removes every second file in name order, in one pass: of a, b, c, d, e only b and d stay. Ten
  // files with a limit of 3 leave five, so a store can need several calls to get within its
  // limits.
  for (size_t i = 0; i < files.size(); i += 2) {
    std::error_code ec;
    if (fs::remove(files[i], ec) && !ec) rt::Debug::Log("LocalStorage delete file " + files[i].string());
  }
}

// ---- stores ----

int LocalStorageMap::GetMaxTotalFileCount() { return DevConfig::LocalStorageMapMaxLength; }
int LocalStorageMapCaptureImage::GetMaxTotalFileCount() { return DevConfig::LocalStorageMapCaptureImageMaxLength; }
int LocalStorageMapTmp::GetMaxTotalFileCount() { return DevConfig::LocalStorageMapTmpMaxLength; }
int LocalStorageMapTmp::GetMaxTotalFileSize() { return DevConfig::LocalStorageMapTmpMaxSize; }

void LocalStorageMapTmp::Check() {
  const std::vector<fs::path> files = ListFiles(GetRootDirectory());
  const int count = _MAX_FILE_COUNT_ != 0 ? _MAX_FILE_COUNT_ : GetMaxTotalFileCount();
  const int32_t size = SizeLimitBytes(_MAX_FILE_SIZE_ != 0 ? _MAX_FILE_SIZE_ : GetMaxTotalFileSize());
  if ((count >= 1 && int64_t(files.size()) > count) || (size >= 1 && TotalBytes(files) > size))
    rt::Debug::LogWarning("LocalStorage MapTmp is over its limits; the player's maps are kept");
}

std::vector<std::string> LocalStorageMapTmp::AccountNames() {
  const std::string uuid = Uuid();
  std::vector<std::string> names;
  for (const fs::path& f : ListFiles(GetRootDirectory())) {
    if (f.extension() != ".json") continue;
    const std::string stem = f.stem().string();
    // The underscore keeps other accounts out: for uuid 12 the stems 12, 12_7 and 12_7_x match,
    // 123_7 does not.
    if (stem == uuid || stem.rfind(uuid + "_", 0) == 0) names.push_back(stem);
  }
  return names;
}

int LocalStorageMapTmp::GetExistFileCount() { return int(AccountNames().size()); }

int LocalStorageMapTmp::GetExistUGCFileCount() {
  int n = 0;
  for (const std::string& stem : AccountNames()) n += Split(stem, '_').size() == 3 ? 1 : 0;
  return n;
}

// Returns the second part of each stem with exactly count parts, so count must be at least 2 and
// the uuid must hold no underscore. As a side effect it deletes the file named by the uuid alone.
// For uuid 12, Pieces(2) turns 12_7 into "7", passes over 12_7_x and removes 12.json.
std::vector<std::string> LocalStorageMapTmp::Pieces(int count) {
  std::vector<std::string> out;
  const std::string dir = GetRootDirectory();
  for (const std::string& stem : AccountNames()) {
    std::vector<std::string> parts = Split(stem, '_');
    if (int(parts.size()) == count) {
      out.push_back(parts[1]);
    } else if (parts.size() == 1) {
      std::error_code ec;
      fs::remove(fs::path(dir) / (stem + ".json"), ec);
    }
  }
  return out;
}

std::vector<std::string> LocalStorageMapTmp::GetExistAllFileWithoutExt() { return Pieces(2); }
std::vector<std::string> LocalStorageMapTmp::GetExistAllUGCFileWithoutExt() { return Pieces(3); }

// Hands out a new object each time and leaves the registry alone, unlike GetLocalStorage. Two
// stores created for the same name get the same RootName.
std::shared_ptr<LocalStorageCustom> LocalStorageCustom::Create(const std::string& root) {
  if (!StoragePath::IsSafeName(root)) {
    StoragePath::Join(LocalStorageMgr::GetCacheRootDirectory(), root, "LocalStorageCustom");  // logs the refusal
    return nullptr;
  }
  auto store = std::make_shared<LocalStorageCustom>();
  store->RootName = std::string(LuaPreName) + root;
  return store;
}

std::shared_ptr<LocalStorageCustom> LocalStorageCustom::GetLocalStorage(const std::string& root_name) {
  auto& list = CustomList();
  if (auto it = list.find(root_name); it != list.end()) return it->second;
  std::shared_ptr<LocalStorageCustom> store = Create(root_name);
  // A refused name is not entered, so each later request for it is tested and logged anew.
  if (store) list[root_name] = store;
  return store;
}

void LocalStorageCustom::CreateWithExistDirs() {
  CustomList().clear();
  std::error_code ec;
  const std::string prefix = LuaPreName;
  for (fs::directory_iterator it(LocalStorageMgr::GetCacheRootDirectory(), ec), end; !ec && it != end;
       it.increment(ec)) {
    std::error_code dec;
    const std::string name = it->path().filename().string();
    // The name is tested here so that an unsuitable folder is passed over quietly instead of being
    // logged by Create.
    if (it->is_directory(dec) && name.rfind(prefix, 0) == 0 && StoragePath::IsSafeName(name.substr(prefix.size())))
      GetLocalStorage(name.substr(prefix.size()));
  }
}

void LocalStorageCustom::DeleteAll1() {
  std::error_code ec;
  const std::string prefix = LuaPreName;
  // Folders are collected first because removing entries while a directory iterator walks them may
  // or may not show up in the walk.
  std::vector<fs::path> doomed;
  for (fs::directory_iterator it(LocalStorageMgr::GetCacheRootDirectory(), ec), end; !ec && it != end;
       it.increment(ec)) {
    std::error_code dec;
    if (it->is_directory(dec) && it->path().filename().string().rfind(prefix, 0) == 0) doomed.push_back(it->path());
  }
  for (const fs::path& d : doomed) {
    std::error_code rec;
    fs::remove_all(d, rec);
  }
  CustomList().clear();
}

// Measures the whole Cache folder, with the built-in stores, and not only the custom ones.
int64_t LocalStorageCustom::GetTotalSize() { return Utils::GetDirectorySize(LocalStorageMgr::GetCacheRootDirectory()); }

std::vector<std::string> LocalStorageCustom::RegisteredNames() {
  std::vector<std::string> names;
  for (const auto& [name, store] : CustomList()) names.push_back(name);
  return names;
}

// ---- manager ----

std::string LocalStorageMgr::GetCacheRootDirectory() {
  const std::string dir = rt::Application::persistentDataPath() + "/Cache";
  std::error_code ec;
  // An error is not reported here; it surfaces in GetRootDirectory, which then cannot create its
  // own folder below this one.
  fs::create_directories(dir, ec);
  return dir;
}

// LocalStorageMapTmp and the custom stores are not part of this pass.
void LocalStorageMgr::CheckAll() {
  LocalStorageMap::ins()->Check();
  LocalStorageImage::ins()->Check();
  LocalStorageMapCaptureImage::ins()->Check();
}

bool LocalStorageMgr::DeleteCacheRootDirectory() {
  std::error_code ec;
  // Spells the path out, since GetCacheRootDirectory would create the folder just to delete it.
  fs::remove_all(rt::Application::persistentDataPath() + "/Cache", ec);
  return !ec;
}

// ---- script bindings ----

namespace local_storage_detail {
// Scripts reach the shared instance under two names, ins and GetInstance. The unary plus turns
// each lambda into a plain function pointer.
template <class T>
void BindStore(rt::TypeBuilder<T>& t) {
  t.StaticProperty(
      "ins", +[] { return std::shared_ptr<T>(Singleton<T>::ins()); });
  t.Method(
      "GetInstance", +[] { return std::shared_ptr<T>(Singleton<T>::ins()); });
}
}  // namespace local_storage_detail

RT_TYPE(LocalStorageBase) {
  t.Field("_MAX_FILE_COUNT_", &LocalStorageBase::_MAX_FILE_COUNT_);
  t.Field("_MAX_FILE_SIZE_", &LocalStorageBase::_MAX_FILE_SIZE_);
  t.Method("Check", &LocalStorageBase::Check);
  t.Method("GetRoot", &LocalStorageBase::GetRoot);
  t.Method("GetMaxTotalFileSize", &LocalStorageBase::GetMaxTotalFileSize);
  t.Method("GetMaxTotalFileCount", &LocalStorageBase::GetMaxTotalFileCount);
  t.Method("SetMaxFileCount", &LocalStorageBase::SetMaxFileCount);
  t.Method("SetMaxFileSize", &LocalStorageBase::SetMaxFileSize);
  t.Method("GetRootDirectory", &LocalStorageBase::GetRootDirectory);
  t.Method("GetLocalPathIfExist", &LocalStorageBase::GetLocalPathIfExist);
  t.Method("LoadTextFromDisk", &LocalStorageBase::LoadTextFromDisk);
  t.Method("LoadBytesFromDisk", &LocalStorageBase::LoadBytesFromDisk);
  t.Method("DeleteFiles", &LocalStorageBase::DeleteFiles);
  t.Method("DeleteAll", &LocalStorageBase::DeleteAll);
}
RT_TYPE(LocalStorageMap, LocalStorageBase) {
  local_storage_detail::BindStore(t);
  t.Method(
      "Create", +[] { return LocalStorageMap::Create(); });
}
RT_TYPE(LocalStorageMapTmp, LocalStorageBase) {
  local_storage_detail::BindStore(t);
  t.Method(
      "Create", +[] { return LocalStorageMapTmp::Create(); });
  t.Method("GetExistFileCount", &LocalStorageMapTmp::GetExistFileCount);
  t.Method("GetExistUGCFileCount", &LocalStorageMapTmp::GetExistUGCFileCount);
  // Both list calls run Pieces and so delete the file named by the uuid alone, which
  // GetExistFileCount still counts; the count can drop after a listing.
  t.Method("GetExistAllFileWithoutExt", &LocalStorageMapTmp::GetExistAllFileWithoutExt);
  t.Method("GetExistAllUGCFileWithoutExt", &LocalStorageMapTmp::GetExistAllUGCFileWithoutExt);
}
RT_TYPE(LocalStorageMapCaptureImage, LocalStorageBase) {
  local_storage_detail::BindStore(t);
  t.Method(
      "Create", +[] { return LocalStorageMapCaptureImage::Create(); });
  t.Method("DeleteAllMapTmp", &LocalStorageMapCaptureImage::DeleteAllMapTmp);
}
RT_TYPE(LocalStorageImage, LocalStorageBase) {
  local_storage_detail::BindStore(t);
  t.Method(
      "Create", +[] { return LocalStorageImage::Create(); });
}
RT_TYPE(LocalStorageCustom, LocalStorageBase) {
  local_storage_detail::BindStore(t);
  t.StaticProperty(
      "LuaPreName", +[] { return std::string(LocalStorageCustom::LuaPreName); });
  // Read-only: scripts name a store, they cannot point it elsewhere.
  t.Property("RootName", &LocalStorageCustom::rootName);
  t.Method("Create", &LocalStorageCustom::Create);
  t.Method("GetLocalStorage", &LocalStorageCustom::GetLocalStorage);
  t.Method("CreateWithExistDirs", &LocalStorageCustom::CreateWithExistDirs);
  // Clears every prefixed folder and the registry, whereas the inherited DeleteAll empties one
  // store.
  t.Method("DeleteAll1", &LocalStorageCustom::DeleteAll1);
  t.Method("CheckAll", &LocalStorageCustom::CheckAll);
  t.Method("GetTotalSize", &LocalStorageCustom::GetTotalSize);
}
RT_TYPE(LocalStorageMgr) {
  t.Method("GetCacheRootDirectory", &LocalStorageMgr::GetCacheRootDirectory);
  t.Method("CheckAll", &LocalStorageMgr::CheckAll);
  t.Method("DeleteCacheRootDirectory", &LocalStorageMgr::DeleteCacheRootDirectory);
}
RT_TYPE(CheckLocalStorage, rt::ScriptBehaviour) {}
