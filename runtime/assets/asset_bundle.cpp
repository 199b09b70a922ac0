/*
 * Keeps the list of open bundles and answers asset, scene and manifest requests from them. Opening
 * from a file, from memory or through a queued request ends in Adopt, which refuses a duplicate
 * name, builds the bundle's AssetStore and records its scene names. Objects are loaded through
 * that store, while scenes are read as raw bytes by a finder registered with SceneSources. Closing
 * takes the bundle off the list and either destroys its loaded objects or hands them to Resources.
 * The manifest code parses and writes the list of bundles and walks their dependencies.
 */
#include "runtime/assets/asset_bundle.h"

#include <algorithm>
#include <map>
#include <set>

#include <nlohmann/json.hpp>

#include "runtime/assets/asset_store.h"
#include "runtime/assets/bundle_archive.h"
#include "runtime/assets/resources.h"
#include "runtime/engine/engine.h"
#include "runtime/engine/log.h"
#include "runtime/engine/record_json.h"
#include "runtime/engine/statics.h"
#include "runtime/engine/template.h"

namespace rt {
namespace {

// The Refs in `loaded` can go null when a bundle is destroyed, so each reader tests them before
// use.
struct BundleState {
  std::vector<Ref<AssetBundle>> loaded;
  std::vector<std::shared_ptr<AssetBundleCreateRequest>> pending;
  // Scene name -> the bundle that held it, for every bundle opened so far (so a scene whose bundle
  // was closed is refused as such rather than unknown).
  std::map<std::string, std::string, std::less<>> sceneBundles;
};

BundleState& S() {
  static BundleState s;
  return s;
}

// Requests still pending are dropped without being finished. The owner map is cleared afterwards,
// so no object is traced to a store from before the reset.
RT_STATIC_RESET_ORDERED(AssetBundles, -50, {
  S() = BundleState{};
  AssetStore::ResetAll();
});

void EnsureAsyncHook() {
  // Hooks outlive test resets, so one registration per process.
  static const bool hooked = [] {
    Engine::AddHook(Engine::Phase::FrameStart, [] {
      // The queue is moved out before any request finishes, so one added during the loop lands in
      // the fresh queue and waits for the next frame start instead of disturbing the iteration.
      auto pending = std::move(S().pending);
      S().pending.clear();
      for (auto& req : pending) req->Finish();
    });
    return true;
  }();
  (void)hooked;
}

bool IsSceneKind(const AssetEntry& e) { return e.kind == "scene"; }

// "Assets/RawResources/Scenes/Arena.scene" -> "Arena".
std::string_view SceneName(std::string_view path) {
  // The folder part goes first, so a dot in a folder name cannot cut the result: "Old.v1/Arena"
  // gives "Arena". Only the last extension is dropped: "Arena.v2.scene" gives "Arena.v2".
  auto slash = path.find_last_of('/');
  if (slash != std::string_view::npos) path = path.substr(slash + 1);
  auto dot = path.find_last_of('.');
  return dot == std::string_view::npos ? path : path.substr(0, dot);
}

// A name no opened bundle has held returns the default status, and so does a scene whose bytes
// cannot be read. A name whose bundle has since closed returns BundleNotLoaded with that bundle's
// name, which works because Close leaves sceneBundles alone.
SceneSource FindBundleScene(std::string_view name) {
  SceneSource src;
  auto known = S().sceneBundles.find(name);
  if (known == S().sceneBundles.end()) return src;
  AssetBundle* b = AssetBundle::FindLoaded(known->second);
  if (!b) {
    src.status = SceneSource::Status::BundleNotLoaded;
    src.bundle = known->second;
    return src;
  }
  for (const std::string& path : b->GetAllScenePaths()) {
    // The first path in table order with this name wins if one bundle holds the same scene name in
    // two folders.
    if (SceneName(path) != name) continue;
    std::vector<uint8_t> bytes;
    if (!b->ReadAssetBytes(path, bytes)) return src;  // the archive logged the damage
    src.status = SceneSource::Status::Found;
    src.json.assign(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    src.bundle = b->name();
    return src;
  }
  return src;
}

// Finders outlive test resets, like the engine's hooks.
const int kSceneFinder = SceneSources::Register(&FindBundleScene);

}  // namespace

AssetBundle::AssetBundle() = default;
AssetBundle::~AssetBundle() = default;

// Shared last step of both openers. A null archive passes straight through as null, so the openers
// need not test for a failed open themselves.
AssetBundle* AssetBundle::Adopt(std::unique_ptr<BundleArchive> archive, std::string filePath) {
  if (!archive) return nullptr;
  if (AssetBundle* other = FindLoaded(archive->name())) {
    Debug::LogErrorFormat("Unable to open bundle {}: another bundle named '{}' is already loaded ({})", filePath,
                          archive->name(), other->filePath());
    return nullptr;
  }
  auto* b = Object::New<AssetBundle>();
  // The name has to be copied here, before the archive is moved into the store below.
  b->SetName(archive->name());
  b->filePath_ = std::move(filePath);
  b->store_ = std::make_unique<AssetStore>(std::move(archive), b);
  S().loaded.emplace_back(b);
  TemplateAssets::Changed();
  // Needs store_ to be set, since GetAllScenePaths returns nothing without it. A scene name held
  // by two bundles points to the one opened last.
  for (const std::string& path : b->GetAllScenePaths()) S().sceneBundles[std::string(SceneName(path))] = b->name();
  return b;
}

AssetBundle* AssetBundle::LoadFromFile(const std::string& path) {
  auto archive = BundleArchive::OpenFile(path);
  // A bundle's name is its path below the bundle folder: a file whose table gives another name
  // would stand in for that bundle.
  if (archive) {
    const std::string& name = archive->name();
    // The name must match whole path segments, not just the ending. For "ui/panel.ab" (11
    // characters), "data/ui/panel.ab" (16) has '/' at index 16 - 11 - 1 = 4 and passes;
    // "data/gui/panel.ab" (17) has 'g' at index 5 and is refused.
    const bool named = path == name || (path.size() > name.size() && path.ends_with(name) &&
                                        path[path.size() - name.size() - 1] == '/');
    if (!named) {
      Debug::LogErrorFormat("Unable to open bundle {}: its table names another bundle, '{}'", path, name);
      return nullptr;
    }
  }
  return Adopt(std::move(archive), path);
}

AssetBundle* AssetBundle::LoadFromMemory(std::vector<uint8_t> bytes, std::string label) {
  // Copied first because the label itself is moved into the archive, while Adopt still needs the
  // text as the file path.
  std::string path = label;
  return Adopt(BundleArchive::Open(std::move(bytes), std::move(label)), std::move(path));
}

std::shared_ptr<AssetBundleCreateRequest> AssetBundle::LoadFromFileAsync(const std::string& path) {
  EnsureAsyncHook();
  auto req = std::make_shared<AssetBundleCreateRequest>(path);
  // The queue and the caller share the request, so it still completes if the caller lets go of it.
  S().pending.push_back(req);
  return req;
}

void AssetBundleCreateRequest::Finish() {
  // A request already taken out of the queue by the frame hook can be finished early through
  // assetBundle(); this check keeps the hook from opening its file a second time.
  if (isDone()) return;
  // A failed open still completes the request, with a null bundle, so waiting code is not left
  // hanging.
  bundle_ = AssetBundle::LoadFromFile(path_);
  SetProgress(1);
  Complete();
}

AssetBundle* AssetBundleCreateRequest::assetBundle() {
  if (!isDone()) {
    // Taken out of the queue before finishing, so the next frame start has nothing left to do for
    // it.
    std::erase_if(S().pending, [&](auto& r) { return r.get() == this; });
    Finish();
  }
  return bundle_.get();
}

std::vector<AssetBundle*> AssetBundle::GetAllLoadedAssetBundles() {
  std::vector<AssetBundle*> out;
  for (auto& r : S().loaded)
    if (AssetBundle* b = r.get()) out.push_back(b);
  return out;
}

AssetBundle* AssetBundle::FindLoaded(std::string_view bundleName) {
  for (auto& r : S().loaded)
    if (AssetBundle* b = r.get(); b && b->name() == bundleName) return b;
  return nullptr;
}

void AssetBundle::UnloadAllAssetBundles(bool unloadAllObjects) {
  // Walks a copy of the list, because each Unload erases entries from S().loaded.
  for (AssetBundle* b : GetAllLoadedAssetBundles()) b->Unload(unloadAllObjects);
}

const std::vector<std::string>& AssetBundle::dependencies() const { return store_->archive().dependencies(); }

bool AssetBundle::Contains(std::string_view path) const { return store_ && store_->archive().IndexOf(path) >= 0; }

std::vector<std::string> AssetBundle::GetAllAssetNames() const {
  std::vector<std::string> out;
  if (!store_) return out;
  for (const auto& e : store_->archive().assets())
    if (!IsSceneKind(e)) out.push_back(e.path);
  return out;
}

std::vector<std::string> AssetBundle::GetAllScenePaths() const {
  std::vector<std::string> out;
  if (!store_) return out;
  for (const auto& e : store_->archive().assets())
    if (IsSceneKind(e)) out.push_back(e.path);
  return out;
}

bool AssetBundle::isStreamedSceneAssetBundle() const { return !GetAllScenePaths().empty(); }

// The pointer refers into the archive's own table, so it must not be kept longer than the bundle.
const AssetEntry* AssetBundle::FindEntry(std::string_view path) const {
  if (!store_) return nullptr;
  int i = store_->archive().IndexOf(path);
  return i < 0 ? nullptr : &store_->archive().assets()[size_t(i)];
}

// Works for scenes too, unlike LoadAssetOfType, and neither creates an object nor marks the asset
// as loaded.
bool AssetBundle::ReadAssetBytes(std::string_view path, std::vector<uint8_t>& out) const {
  if (!store_) return false;
  int i = store_->archive().IndexOf(path);
  return i >= 0 && store_->archive().Read(i, out);
}

Object* AssetBundle::LoadAsset(std::string_view path) {
  return LoadAssetOfType(path, typeid(Object), &TypeTest<Object>);
}

// `type` selects the view to build when the main object does not fit, and `test` decides whether
// an object fits at all. A missing path returns null silently, but asking for a scene logs an
// error.
Object* AssetBundle::LoadAssetOfType(std::string_view path, std::type_index type, bool (*test)(const Object*)) {
  if (!IsAlive() || !store_) return nullptr;
  int i = store_->archive().IndexOf(path);
  if (i < 0) return nullptr;
  if (IsSceneKind(store_->archive().assets()[size_t(i)])) {
    Debug::LogErrorFormat("'{}' in bundle {} is a scene: load it through the scene manager", path, name());
    return nullptr;
  }
  return store_->Load(i, type, test);
}

std::vector<Object*> AssetBundle::LoadAllAssets() { return LoadAllAssetsOfType(typeid(Object), &TypeTest<Object>); }

// Every asset except scenes gets its main object loaded, even when it then fails the type test and
// is left out of the result, because the store builds the object before testing it.
std::vector<Object*> AssetBundle::LoadAllAssetsOfType(std::type_index type, bool (*test)(const Object*)) {
  std::vector<Object*> out;
  if (!IsAlive() || !store_) return out;
  const auto& assets = store_->archive().assets();
  for (size_t i = 0; i < assets.size(); ++i) {
    if (IsSceneKind(assets[i])) continue;
    if (Object* o = store_->Load(int(i), type, test)) out.push_back(o);
  }
  return out;
}

void AssetBundle::Close(bool destroyObjects) {
  // Also sweeps out entries whose bundle is already gone.
  std::erase_if(S().loaded, [&](auto& r) { return !r || r.get() == this; });
  TemplateAssets::Changed();
  if (!store_) return;
  // The store gives up its records before anything is destroyed, so these objects no longer trace
  // back to this bundle while they are being torn down or adopted.
  std::vector<Ref<Object>> objects = store_->TakeLoaded();
  if (destroyObjects) {
    for (auto& r : objects)
      if (Object* o = r.get()) Object::DestroyImmediate(o);
  } else {
    Resources::AdoptOrphans(std::move(objects));
  }
}

void AssetBundle::Unload(bool unloadAllLoadedObjects) {
  if (!IsAlive()) return;
  // The caller's choice must be applied before the bundle is destroyed: OnKill closes again with
  // false, and by then the store has no objects left to hand over.
  Close(unloadAllLoadedObjects);
  Object::DestroyImmediate(this);
}

void AssetBundle::OnKill() {
  // Destroyed without Unload: loaded objects stay, as with Unload(false).
  Close(false);
  Object::OnKill();
}

// ---- manifest

std::vector<std::string> AssetBundleManifest::GetAllAssetBundles() const {
  std::vector<std::string> out;
  for (const auto& b : bundles_) out.push_back(b.first);
  return out;
}

// An unknown bundle gives the same empty list as one without dependencies.
std::vector<std::string> AssetBundleManifest::GetDirectDependencies(std::string_view bundleName) const {
  for (const auto& b : bundles_)
    if (b.first == bundleName) return b.second;
  return {};
}

// Breadth-first walk in which `frontier` grows while it is read, hence the index instead of
// iterators. With a -> b, c; b -> d; c -> d, a, asking for a gives b, c, d: the second d and the
// return to a are already in `seen`.
std::vector<std::string> AssetBundleManifest::GetAllDependencies(std::string_view bundleName) const {
  std::vector<std::string> out;
  // Starts with the bundle itself, so a cycle never lists it as its own dependency.
  std::set<std::string, std::less<>> seen{std::string(bundleName)};
  std::vector<std::string> frontier{std::string(bundleName)};
  for (size_t i = 0; i < frontier.size(); ++i) {
    for (const auto& d : GetDirectDependencies(frontier[i])) {
      if (!seen.insert(d).second) continue;
      out.push_back(d);
      frontier.push_back(d);
    }
  }
  return out;
}

// Every row is checked before the object is created, so a refused manifest leaves nothing to clean
// up. A dependency need not have a row of its own; the lookups then treat it as having no
// dependencies.
AssetBundleManifest* AssetBundleManifest::Parse(std::span<const uint8_t> bytes, std::string_view source) {
  auto fail = [&](std::string_view why) -> AssetBundleManifest* {
    Debug::LogErrorFormat("Bad bundle manifest in {}: {}", source, why);
    return nullptr;
  };
  Json doc;
  std::string why;
  if (!ParseJson(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()), doc, why))
    return fail("not valid JSON: " + why);
  if (!doc.is_object()) return fail("not a JSON object");
  auto list = doc.find("bundles");
  if (list == doc.end() || !list->is_array()) return fail("no bundle list");
  std::vector<std::pair<std::string, std::vector<std::string>>> bundles;
  std::set<std::string, std::less<>> names;
  for (const auto& row : *list) {
    if (!row.is_object()) return fail("bundle row is not an object");
    auto name = row.find("name");
    // The string test must come before get_ref, which throws on a value of another type.
    if (name == row.end() || !name->is_string() || !IsSafeBundleName(name->get_ref<const std::string&>()))
      return fail("bad bundle name " + (name == row.end() ? std::string("(none)") : DescribeJson(*name)));
    if (!names.insert(name->get<std::string>()).second) return fail("bundle listed twice: " + name->get<std::string>());
    std::vector<std::string> deps;
    // A row without "dependencies" is accepted and means none.
    if (auto d = row.find("dependencies"); d != row.end()) {
      if (!d->is_array()) return fail("dependencies are not a list");
      for (const auto& x : *d) {
        if (!x.is_string() || !IsSafeBundleName(x.get_ref<const std::string&>()))
          return fail("bad dependency name " + DescribeJson(x));
        deps.push_back(x.get<std::string>());
      }
    }
    bundles.emplace_back(name->get<std::string>(), std::move(deps));
  }
  auto* m = Object::New<AssetBundleManifest>();
  m->bundles_ = std::move(bundles);
  return m;
}

// The ordered JSON type keeps "name" ahead of "dependencies", and rows follow the input order, so
// equal input gives equal text. Names are not checked here; Parse does that on reading.
std::string AssetBundleManifest::Write(const std::vector<std::pair<std::string, std::vector<std::string>>>& bundles) {
  nlohmann::ordered_json doc;
  doc["bundles"] = nlohmann::ordered_json::array();
  for (const auto& [name, deps] : bundles) {
    nlohmann::ordered_json row;
    row["name"] = name;
    row["dependencies"] = deps;
    doc["bundles"].push_back(std::move(row));
  }
  return doc.dump(1) + "\n";
}

namespace {
// Lets an entry of kind "manifest" load through LoadAsset like any other asset.
const bool manifestKind = [] {
  AssetKinds::RegisterLoader("manifest", [](const AssetLoadContext& ctx) -> Object* {
    return AssetBundleManifest::Parse(ctx.bytes, ctx.source);
  });
  return true;
}();
}  // namespace

}  // namespace rt
