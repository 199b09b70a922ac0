/*
 * Keeps small texts as whole files in two folders under the persistent data path, one grouped by
 * name space and one flat. Each lookup or save turns the script's key into a path through
 * EntryPath, then uses ReadWhole or Save, so both stores treat bad names and I/O errors alike. An
 * empty string stands for absent text throughout. The dynamic store answers from disk first and
 * falls back to a download, whose result it saves for the next call. The end binds both classes
 * for scripts.
 */
#include "foundation/storage/local_cache_mgr.h"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>

#include "foundation/storage/storage_path.h"
#include "runtime/engine/application.h"
#include "runtime/engine/file_io.h"
#include "runtime/engine/log.h"
#include "runtime/engine/statics.h"
#include "runtime/engine/type_registry.h"

namespace fs = std::filesystem;

// Scripts can assign ext, so the reset puts the default extensions back.
RT_STATIC_RESET(LocalCacheMgr, {
  LocalCacheMgr::ext = ".txt";
  LocalDynamicDataMgr::ext = ".json";
});

namespace {

std::optional<std::string> ReadWhole(const std::string& path) {
  std::error_code ec;
  // Keeps out directories, which an ifstream can open on some systems. A missing file gives
  // nullopt and an empty one an empty text, though the callers below fold both into "".
  if (!fs::is_regular_file(path, ec)) return std::nullopt;
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (in.bad()) return std::nullopt;
  return text;
}

bool Save(const std::string& path, const std::string& content, const char* what) {
  std::string why;
  if (rt::WriteFileAtomically(path, content, &why)) return true;
  rt::Debug::LogError(std::string(what) + ": " + why);
  return false;
}

}  // namespace

// ---- LocalCacheMgr ----

namespace {
// The entry's file: the key must be a plain name by itself, and with the extension too.
std::optional<std::string> EntryPath(const std::string& dir, const std::string& key, const std::string& ext,
                                     const char* what) {
  // The bare key is tested first, because the extension can hide a bad one: ".." plus ".txt"
  // becomes "...txt", no longer a parent reference.
  if (!StoragePath::IsSafeName(key)) return StoragePath::Join(dir, key, what);  // logs the refusal
  return StoragePath::Join(dir, key + ext, what);
}
}  // namespace

std::string LocalCacheMgr::GetRoot() { return rt::Application::persistentDataPath() + "/LocalCache"; }

void LocalCacheMgr::Awake() {
  std::error_code ec;
  fs::create_directories(GetRoot(), ec);
}

bool LocalCacheMgr::CheckNameSpace(const std::string& ns) {
  std::optional<std::string> dir = StoragePath::Join(GetRoot(), ns, "LocalCacheMgr");
  if (!dir) return false;
  std::error_code ec;
  fs::create_directories(*dir, ec);
  return !ec && fs::is_directory(*dir, ec);
}

bool LocalCacheMgr::SetString(const std::string& name_space, const std::string& name_space_sub,
                              const std::string& content) {
  // Has to come before the path is built, since name_space is appended to the root unchecked in
  // the next statement and relies on the test made here.
  if (!CheckNameSpace(name_space)) return false;
  std::optional<std::string> path = EntryPath(GetRoot() + "/" + name_space, name_space_sub, ext, "LocalCacheMgr");
  return path && Save(*path, content, "LocalCacheMgr");
}

std::string LocalCacheMgr::GetString(const std::string& name_space, const std::string& name_space_sub) {
  // Reading, too, creates the name space folder if it is missing.
  if (!CheckNameSpace(name_space)) return "";
  std::optional<std::string> path = EntryPath(GetRoot() + "/" + name_space, name_space_sub, ext, "LocalCacheMgr");
  if (!path) return "";
  return ReadWhole(*path).value_or("");
}

bool LocalCacheMgr::SwitchAccount(const std::string&) {
  std::error_code ec;
  // A root that is already gone counts as success. The folders come back with the next
  // CheckNameSpace.
  fs::remove_all(GetRoot(), ec);
  return !ec;
}

void LocalCacheMgr::DeleteRootDirectory() {
  std::error_code ec;
  fs::remove_all(GetRoot(), ec);
}

// ---- LocalDynamicDataMgr ----

std::string LocalDynamicDataMgr::GetRoot() { return rt::Application::persistentDataPath() + "/LocalDynamicData"; }

void LocalDynamicDataMgr::Awake() {
  std::error_code ec;
  fs::create_directories(GetRoot(), ec);
}

namespace {
std::optional<std::string> DynamicPath(const std::string& key) {
  return EntryPath(LocalDynamicDataMgr::GetRoot(), key, LocalDynamicDataMgr::ext, "LocalDynamicDataMgr");
}
}  // namespace

std::string LocalDynamicDataMgr::GetDataFromLocal(const std::string& key) {
  if (key.empty()) return "";
  std::optional<std::string> path = DynamicPath(key);
  return path ? ReadWhole(*path).value_or("") : "";
}

void LocalDynamicDataMgr::saveLocalData(const std::string& key, const std::string& data) {
  // Empty data leaves an existing entry as it is; DeleteLocalData is the way to remove one.
  if (key.empty() || data.empty()) return;
  if (std::optional<std::string> path = DynamicPath(key)) Save(*path, data, "LocalDynamicDataMgr");
}

void LocalDynamicDataMgr::DeleteLocalData(const std::string& key) {
  if (key.empty()) return;
  if (std::optional<std::string> path = DynamicPath(key)) {
    std::error_code ec;
    fs::remove(*path, ec);
  }
}

void LocalDynamicDataMgr::RequestFromUrl(const std::string& key, const std::string& url, VoidFuncString cb) {
  if (key.empty() || url.empty()) {
    if (cb) cb("");
    return;
  }
  // Without an HTTP task manager nothing happens and cb is not called.
  if (!httpGet) return;
  // The lambda holds its own copy of key, since the caller's reference may be gone when the answer
  // arrives. cb gets the result even if saving it failed, as saveLocalData only logs that.
  httpGet(url, [key, cb = std::move(cb)](const std::string& result) {
    // Saved before the callback sees it; a failure (the empty text) is not saved.
    if (!result.empty()) saveLocalData(key, result);
    if (cb) cb(result);
  });
}

void LocalDynamicDataMgr::GetDataFromLocalOrUrl(const std::string& key, const std::string* url, VoidFuncString cb) {
  if (key.empty()) {
    if (cb) cb("");
    return;
  }
  // A stored text wins without any age check, so url is not used again for this key until the
  // entry is gone.
  std::string local = GetDataFromLocal(key);
  if (!local.empty()) {
    if (cb) cb(local);
    return;
  }
  if (url) {
    RequestFromUrl(key, *url, std::move(cb));
    return;
  }
  if (cb) cb("");
}

RT_TYPE(LocalCacheMgr) {
  // The root is fixed: scripts read it but cannot point it elsewhere.
  t.StaticProperty(
      "_Root", +[] { return LocalCacheMgr::GetRoot(); });
  // File names are built from the current value, so entries saved under another extension are no
  // longer found after a change.
  t.StaticField("ext", &LocalCacheMgr::ext);
  t.Method("Awake", &LocalCacheMgr::Awake);
  t.Method("GetRoot", &LocalCacheMgr::GetRoot);
  t.Method("CheckNameSpace", &LocalCacheMgr::CheckNameSpace);
  t.Method("SetString", &LocalCacheMgr::SetString);
  t.Method("GetString", &LocalCacheMgr::GetString);
  t.Method("SwitchAccount", &LocalCacheMgr::SwitchAccount);
  t.Method("DeleteRootDirectory", &LocalCacheMgr::DeleteRootDirectory);
}
RT_TYPE(LocalDynamicDataMgr) {
  t.StaticProperty(
      "_Root", +[] { return LocalDynamicDataMgr::GetRoot(); });
  t.StaticField("ext", &LocalDynamicDataMgr::ext);
  t.Method("Awake", &LocalDynamicDataMgr::Awake);
  t.Method("GetRoot", &LocalDynamicDataMgr::GetRoot);
  t.Method("GetDataFromLocal", &LocalDynamicDataMgr::GetDataFromLocal);
  t.Method("saveLocalData", &LocalDynamicDataMgr::saveLocalData);
  t.Method("DeleteLocalData", &LocalDynamicDataMgr::DeleteLocalData);
  t.Method("RequestFromUrl", &LocalDynamicDataMgr::RequestFromUrl);
  // A script's nil url is an absent one.
  t.Method(
      "GetDataFromLocalOrUrl", +[](const std::string& key, std::optional<std::string> url, VoidFuncString cb) {
        LocalDynamicDataMgr::GetDataFromLocalOrUrl(key, url ? &*url : nullptr, std::move(cb));
      });
}
