/*
 * Turns a folder name and an asset name into an object from an asset bundle. LoadOfType builds the
 * bundle's relative path; GetAssetBundle first has CheckDeps open what the manifest lists for it,
 * then looks for the file in the patch directory and after that in the package. _cache keeps open
 * bundles by relative path and _all_deps by full path. Entries can outlive their bundle, so
 * lookups test them with Live before use. Destroy drops this state, after which loads start
 * afresh.
 */
#include "foundation/resources/resource_loader_base.h"

#include <algorithm>
#include <cctype>
#include <deque>
#include <filesystem>
#include <string_view>

#include "runtime/assets/bundle_archive.h"
#include "runtime/assets/bundle_packer.h"
#include "runtime/engine/application.h"
#include "runtime/engine/log.h"
#include "runtime/engine/statics.h"

struct ResourceLoaderBaseReset {
  // Emptying the two manifest paths makes CheckDeps build them again. No bundle is unloaded here.
  static void Run() {
    ResourceLoaderBase::DEP_AB_STREAM_FULL_PATH.clear();
    ResourceLoaderBase::DEP_AB_WEITEABLE_FULL_PATH.clear();
    ResourceLoaderBase::_dep_ab.reset();
    ResourceLoaderBase::_all_deps.clear();
  }
};
RT_STATIC_RESET(ResourceLoaderBase, { ResourceLoaderBaseReset::Run(); });

namespace {

bool Live(const rt::Ref<rt::AssetBundle>& b) { return bool(b); }

void AppendLower(std::string& out, std::string_view s) {
  // The unsigned type matters: plain char can be negative for bytes above 127, and std::tolower is
  // undefined for negative values other than EOF.
  for (unsigned char c : s) out += char(std::tolower(c));
}

// Path texts kept between loads, one pair per nesting level (opening a bundle may load more):
// loads during a fight build their paths without allocating.
struct PathRoom {
  std::string bundle, asset;
};
// Lends the room of the current nesting depth for one scope. Leases must end in reverse order, as
// locals do, since the destructor only steps the depth back; a copy would step it back twice.
class PathLease {
 public:
  PathLease() : room_(Enter()) {}
  ~PathLease() { --depth_; }
  PathLease(const PathLease&) = delete;
  PathLease& operator=(const PathLease&) = delete;
  PathRoom* operator->() { return &room_; }

 private:
  static PathRoom& Enter() {
    // Adding to the end of a deque leaves references to its elements valid, so outer leases keep
    // their room while a nested one adds another.
    if (rooms_.size() <= depth_) rooms_.emplace_back();
    return rooms_[depth_++];
  }
  static inline thread_local std::deque<PathRoom> rooms_;
  static inline thread_local size_t depth_ = 0;
  PathRoom& room_;
};

// The part of a relative path below "AssetBundles/" must be a safe bundle name.
bool SafeRelative(const std::string& relativePath) {
  std::string_view pre = ResourceLoaderBase::AssetBundlePreName;
  if (relativePath.compare(0, pre.size(), pre) != 0) return false;
  return rt::IsSafeBundleName(std::string_view(relativePath).substr(pre.size()));
}

}  // namespace

std::string ResourceLoaderBase::WriteablePath() { return rt::Application::persistentDataPath() + "/"; }
std::string ResourceLoaderBase::StreamingAssetsPath() { return rt::Application::packagePath() + "/"; }

std::string ResourceLoaderBase::GetRelativePath(const std::string& ab_name) {
  std::string out;
  AppendRelativePath(out, ab_name);
  return out;
}
std::string ResourceLoaderBase::GetRelativePathRaw(const std::string& ab_name) {
  std::string out;
  AppendRelativePath(out, ab_name);
  // std::size counts the terminating zero, so this takes off 4 - 1 = 3 characters: ui.ab becomes
  // ui.
  out.resize(out.size() - std::size(".ab") + 1);  // without the extension
  return out;
}
void ResourceLoaderBase::AppendRelativePath(std::string& out, const std::string& ab_name) {
  out += AssetBundlePreName;
  AppendLower(out, GetAssetPathPreName());
  AppendLower(out, ab_name);
  out += ".ab";
}

// Both answers are remembered, so a file that appears or vanishes later goes unnoticed until
// Destroy clears the table.
bool ResourceLoaderBase::FileExists(const std::string& fullPath) {
  auto it = _cache_file_exist.find(fullPath);
  if (it != _cache_file_exist.end()) return it->second;
  std::error_code ec;
  bool exists = std::filesystem::is_regular_file(fullPath, ec);
  _cache_file_exist[fullPath] = exists;
  return exists;
}

rt::AssetBundle* ResourceLoaderBase::GetOrCreateAssetBundle(const std::string& relativePath,
                                                            const std::string& fullPath) {
  if (auto it = _cache.find(relativePath); it != _cache.end() && Live(it->second)) return it->second.get();
  if (auto it = _all_deps.find(fullPath); it != _all_deps.end() && Live(it->second)) return it->second.get();
  // A missing file is the caller's to report (or not): only damaged files log here.
  std::error_code ec;
  if (!std::filesystem::is_regular_file(fullPath, ec)) return nullptr;
  // A bundle opened elsewhere (the character builder opens the character's) is shared, since the
  // engine refuses a second copy of one bundle.
  const std::string_view pre = AssetBundlePreName;
  const std::string name = relativePath.rfind(pre, 0) == 0 ? relativePath.substr(pre.size()) : relativePath;
  rt::AssetBundle* b = rt::AssetBundle::FindLoaded(name);
  if (!b) b = rt::AssetBundle::LoadFromFile(fullPath);
  if (!b) return nullptr;
  _cache[relativePath] = b;
  _all_deps[fullPath] = b;
  return b;
}

rt::AssetBundle* ResourceLoaderBase::GetAssetBundle(const std::string& relativePath) {
  if (!SafeRelative(relativePath)) {
    rt::Debug::LogError("refusing bundle path " + relativePath);
    return nullptr;
  }
  // Dependencies are opened first. If ui.ab and font.ab need each other, the nested call for ui.ab
  // finds its path already marked and opens it at once; font.ab opens next, and the outer call
  // then finds ui.ab open.
  CheckDeps(relativePath);
  // A bundle already open under this path is the one the paths below lead to.
  if (auto it = _cache.find(relativePath); it != _cache.end() && Live(it->second)) return it->second.get();
  std::string full = WriteablePath() + PatchPath + relativePath;
  if (!FileExists(full)) full = StreamingAssetsPath() + relativePath;
  return GetOrCreateAssetBundle(relativePath, full);
}

rt::AssetBundle* ResourceLoaderBase::CheckDeps(const std::string& relativePath) {
  // Null here means the path was handled before, not that something failed. The mark is set before
  // any work and stays even when no manifest is found.
  if (!_cache_check_deps.insert(relativePath).second) return nullptr;  // also ends cycles
  rt::AssetBundle* manifestBundle = _dep_ab.get();
  if (!manifestBundle) {
    if (DEP_AB_STREAM_FULL_PATH.empty() || DEP_AB_WEITEABLE_FULL_PATH.empty()) {
      std::string rel = AssetBundlePreName;
      rel += rt::BundlePacker::kManifestName;
      DEP_AB_STREAM_FULL_PATH = StreamingAssetsPath() + rel;
      DEP_AB_WEITEABLE_FULL_PATH = WriteablePath() + PatchPath + rel;
    }
    const std::string& path =
        FileExists(DEP_AB_WEITEABLE_FULL_PATH) ? DEP_AB_WEITEABLE_FULL_PATH : DEP_AB_STREAM_FULL_PATH;
    manifestBundle = rt::AssetBundle::FindLoaded(rt::BundlePacker::kManifestName);
    std::error_code ec;
    if (!manifestBundle && std::filesystem::is_regular_file(path, ec))
      manifestBundle = rt::AssetBundle::LoadFromFile(path);
  }
  if (!manifestBundle) return nullptr;
  _dep_ab = manifestBundle;
  auto* manifest = manifestBundle->LoadAsset<rt::AssetBundleManifest>(rt::AssetBundleManifest::kAssetPath);
  if (!manifest) return manifestBundle;
  std::vector<std::string> deps;
  for (const std::string& name : manifest->GetAllAssetBundles()) {
    // Containment, not equality: for AssetBundles/ui/data.ab the names ui/data.ab and data.ab
    // would both match. The dependencies of all matches are merged, each path once, in the order
    // found.
    if (relativePath.find(name) == std::string::npos) continue;
    for (const std::string& d : manifest->GetDirectDependencies(name)) {
      std::string p = std::string(AssetBundlePreName) + d;
      if (std::find(deps.begin(), deps.end(), p) == deps.end()) deps.push_back(p);
    }
  }
  // A dependency that cannot be opened is logged, and the caller still goes on to open the bundle
  // that wanted it.
  for (const std::string& p : deps)
    if (!GetAssetBundle(p)) rt::Debug::LogError("load dep error: can not find " + p);
  return manifestBundle;
}

rt::Object* ResourceLoaderBase::LoadOfType(const std::string& _ab_name, const std::string& _asset_name,
                                           std::type_index type, bool (*test)(const rt::Object*), bool ignore_error) {
  PathLease room;
  room->bundle.clear();
  AppendRelativePath(room->bundle, _ab_name);
  rt::AssetBundle* b = GetAssetBundle(room->bundle);
  if (!b) {
    // ignore_error silences this message and the missing-asset one below; refused paths and
    // missing dependencies are still logged.
    if (!ignore_error) rt::Debug::LogError("can not find ab " + _ab_name);
    return nullptr;
  }
  std::string& path = room->asset;
  path.assign(AssetPreName);
  // Unlike the bundle path, which is lower-cased, the asset path keeps the case it is given.
  path += GetAssetPathPreName();
  path += _asset_name;
  rt::Object* asset = b->LoadAssetOfType(path, type, test);
  if (!asset && !ignore_error) rt::Debug::LogError("can not find asset " + path);
  return asset;
}

rt::GameObject* ResourceLoaderBase::LoadAndInstantiate(const std::string& folder, const std::string& asset_name,
                                                       rt::Transform* parent, bool world_position_stay) {
  auto* prefab = Load<rt::Prefab>(folder, asset_name);
  return prefab ? rt::Object::Instantiate(prefab, parent, world_position_stay) : nullptr;
}

void ResourceLoaderBase::PreLoadAssetBundle(const std::string& _ab_name) { GetAssetBundle(GetRelativePath(_ab_name)); }

void ResourceLoaderBase::UnloadAssetBundle(const std::string& name, bool flag) {
  // Accepts a full relative path or a bare bundle name; the first key found in _cache is the only
  // one unloaded.
  for (const std::string& key : {name, GetRelativePath(name)}) {
    auto it = _cache.find(key);
    if (it == _cache.end()) continue;
    if (rt::AssetBundle* b = it->second.get()) b->Unload(flag);
    _cache.erase(it);
    return;
  }
}

// Walks _cache only: _dep_ab still holds the manifest bundle for later dependency lookups.
void ResourceLoaderBase::RemoveAllAssetbundles(bool force) {
  for (auto& [key, ref] : _cache)
    if (rt::AssetBundle* b = ref.get()) b->Unload(force);
  _cache.clear();
}

// Unloads nothing itself; it only waits one frame.
rt::Routine ResourceLoaderBase::UnloadScene() { co_await rt::NextFrame{}; }

rt::Routine ResourceLoaderBase::RemoveBundlesThenWaitFrame() {
  RemoveAllAssetbundles(true);
  co_await rt::NextFrame{};
}

// _dep_ab and _all_deps belong to the class, so other loaders lose them too; the next CheckDeps on
// a path not yet marked opens the manifest again.
void ResourceLoaderBase::Destroy() {
  if (rt::AssetBundle* m = _dep_ab.get()) m->Unload(true);
  _dep_ab.reset();
  for (auto& [key, ref] : _cache)
    if (rt::AssetBundle* b = ref.get()) b->Unload(true);
  _cache.clear();
  _cache_check_deps.clear();
  _cache_file_exist.clear();
  _all_deps.clear();
}

// Entries whose bundle was unloaded elsewhere can remain in _cache and are left out of the count.
size_t ResourceLoaderBase::cachedBundleCount() const {
  return size_t(std::count_if(_cache.begin(), _cache.end(), [](const auto& e) { return Live(e.second); }));
}

void ResourceLoaderBase::OnDestroy() { Destroy(); }
