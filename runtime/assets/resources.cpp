/*
 * Finds built-in resources by name in the package's archive and sweeps up assets that no longer
 * belong to a source. Each load first goes through Store(), which opens the archive or reopens it
 * after a change and rebuilds the name index, so the index and the store belong together. Objects
 * of a replaced archive are handed to the orphan list, where bundles leave theirs too.
 * UnloadUnusedAssets later destroys the orphans that neither a flag nor a probe holds on to.
 */
#include "runtime/assets/resources.h"

#include <filesystem>
#include <map>

#include "runtime/assets/asset_store.h"
#include "runtime/engine/application.h"
#include "runtime/engine/component.h"
#include "runtime/engine/game_object.h"
#include "runtime/engine/log.h"
#include "runtime/engine/statics.h"

namespace rt {
namespace {

struct ResourceState {
  std::string openedPath;  // the archive behind `store`, or the path that failed
  bool failed = false;
  std::pair<std::filesystem::file_time_type, uintmax_t> stamp{};
  std::unique_ptr<AssetStore> store;
  std::map<std::string, std::vector<int>, std::less<>> byName;  // name without extension -> entries
  std::vector<Ref<Object>> orphans;
};

ResourceState& S() {
  static ResourceState s;
  return s;
}

// Kept apart from ResourceState because the reset below replaces that whole object, and the
// registered probes have to outlast it.
struct Probes {
  int next = 0;
  std::vector<std::pair<int, std::function<bool(const Object&)>>> list;
};
Probes& P() {
  static Probes p;
  return p;
}

RT_STATIC_RESET_ORDERED(Resources, -50, { S() = ResourceState{}; });

// Only a dot inside the last path part counts, and not as its first character: "UI/a.b.txt" gives
// "UI/a.b", while "v1.2/readme" and "UI/.hidden" stay whole.
std::string StripExtension(const std::string& path) {
  size_t slash = path.rfind('/');
  size_t dot = path.rfind('.');
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash) || dot == 0 ||
      (slash != std::string::npos && dot == slash + 1))
    return path;
  return path.substr(0, dot);
}

// The store of the current package's archive, or null when it has none (or a broken one).
AssetStore* Store() {
  ResourceState& s = S();
  std::string path = Resources::archivePath();
  // A rebuilt package (a new file at the same place) is opened again.
  std::error_code ec;
  auto stamp = std::make_pair(std::filesystem::last_write_time(path, ec), std::filesystem::file_size(path, ec));
  if (ec) stamp = {};
  // The last condition retries a package whose archive was simply absent, while a failure that was
  // logged waits for a new path or stamp.
  if (path != s.openedPath || stamp != s.stamp || (!s.store && !s.failed)) {
    s.stamp = stamp;
    // Loaded objects must leave the store before it is reset; as orphans they stay within reach of
    // the sweep.
    if (s.store) Resources::AdoptOrphans(s.store->TakeLoaded());
    s.store.reset();
    s.byName.clear();
    s.failed = false;
    s.openedPath = path;
    if (!std::filesystem::is_regular_file(path, ec)) {
      // A package without resources is quiet; no package at all is the first thing to report.
      if (std::string why = Application::CheckPackageFolder(); !why.empty()) {
        Debug::LogError("Resources: " + why);
        s.failed = true;
      }
      return nullptr;
    }
    auto archive = BundleArchive::OpenFile(path);
    if (!archive) {
      s.failed = true;  // logged once; not retried until the package changes
      return nullptr;
    }
    s.store = std::make_unique<AssetStore>(std::move(archive), nullptr);
    const auto& assets = s.store->archive().assets();
    // Files that differ only in extension share a name, so "a.png" and "a.json" both land under
    // "a", in archive order.
    for (size_t i = 0; i < assets.size(); ++i) s.byName[StripExtension(assets[i].path)].push_back(int(i));
  }
  return s.store.get();
}

}  // namespace

std::string Resources::archivePath() { return Application::packagePath() + "/" + kArchiveName; }

Object* Resources::Load(std::string_view path) { return LoadOfType(path, typeid(Object), &TypeTest<Object>); }

Object* Resources::LoadOfType(std::string_view path, std::type_index type, bool (*test)(const Object*)) {
  AssetStore* store = Store();
  if (!store) return nullptr;
  auto it = S().byName.find(path);
  if (it == S().byName.end()) return nullptr;
  // With several entries under one name, the first that yields an object of the wanted type wins.
  for (int index : it->second)
    if (Object* o = store->Load(index, type, test)) return o;
  return nullptr;
}

std::vector<Object*> Resources::LoadAll(std::string_view path) {
  return LoadAllOfType(path, typeid(Object), &TypeTest<Object>);
}

std::vector<Object*> Resources::LoadAllOfType(std::string_view path, std::type_index type,
                                              bool (*test)(const Object*)) {
  std::vector<Object*> out;
  AssetStore* store = Store();
  if (!store) return out;
  std::string prefix(path);
  while (!prefix.empty() && prefix.back() == '/') prefix.pop_back();
  for (const auto& [name, indices] : S().byName) {
    // The character after the prefix must be a slash, so "UI" takes in "UI/Main" but not
    // "UIKit/Main". An entry named exactly like the prefix counts too.
    bool inside =
        prefix.empty() || name == prefix ||
        (name.size() > prefix.size() && name.compare(0, prefix.size(), prefix) == 0 && name[prefix.size()] == '/');
    if (!inside) continue;
    for (int index : indices)
      if (Object* o = store->Load(index, type, test)) out.push_back(o);
  }
  return out;
}

void Resources::UnloadAsset(Object* asset) {
  if (!IsAlive(asset)) return;
  if (dynamic_cast<GameObject*>(asset) || dynamic_cast<Component*>(asset)) {
    Debug::LogError(
        "UnloadAsset may only be used on individual assets and can not be used on GameObject's / Components");
    return;
  }
  // The owning store drops its record first, so it is not left with an entry for a destroyed
  // object. An asset without an owner is just destroyed.
  if (AssetStore* owner = AssetStore::Owner(asset)) owner->Forget(asset);
  Object::DestroyImmediate(asset);
}

void Resources::AdoptOrphans(std::vector<Ref<Object>> objects) {
  auto& orphans = S().orphans;
  // References whose object has died are dropped here, so the list does not grow with dead entries
  // between sweeps.
  std::erase_if(orphans, [](const Ref<Object>& r) { return !r; });
  for (auto& r : objects)
    if (r) orphans.push_back(r);
}

std::shared_ptr<AsyncOperation> Resources::UnloadUnusedAssets() {
  // The sweep works on a local list, so an AdoptOrphans call made while probes or destruction run
  // cannot disturb the loop. Survivors are appended to whatever has arrived by then.
  std::vector<Ref<Object>> orphans = std::move(S().orphans);
  S().orphans.clear();
  std::vector<Ref<Object>> kept;
  for (auto& r : orphans) {
    Object* o = r.get();
    if (!o) continue;
    bool keep = (o->hideFlags & HideFlags::DontUnloadUnusedAsset) != HideFlags::None;
    for (auto& [token, probe] : P().list)
      if (!keep && probe(*o)) keep = true;
    if (keep)
      kept.push_back(r);
    else
      Object::DestroyImmediate(o);
  }
  for (auto& r : kept) S().orphans.push_back(r);
  auto op = std::make_shared<AsyncOperation>();
  op->SetProgress(1);
  op->Complete();
  return op;
}

int Resources::AddInUseProbe(std::function<bool(const Object&)> probe) {
  int token = ++P().next;
  P().list.emplace_back(token, std::move(probe));
  return token;
}

void Resources::RemoveInUseProbe(int token) {
  std::erase_if(P().list, [&](auto& p) { return p.first == token; });
}

}  // namespace rt
