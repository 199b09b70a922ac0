/*
 * Keeps the table of scenes with their root objects, and queues loads and unloads until
 * EngineCore::ProcessSceneOps runs them. A load request passes through Queue, which finds the
 * scene among the registered builders or as a JSON source; LoadNow later makes the scene, fills it
 * and tells the listeners. A Scene is just a handle looked up again on each call, so one whose
 * scene has gone turns invalid instead of dangling. State lives in function statics without locks,
 * so calls must not come from several threads at once.
 */
#include "runtime/engine/scene.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>

#include "runtime/engine/engine.h"
#include "runtime/engine/game_object.h"
#include "runtime/engine/application.h"
#include "runtime/engine/log.h"
#include "runtime/engine/nested_scratch.h"
#include "runtime/engine/statics.h"
#include "runtime/engine/string_room.h"
#include "runtime/engine/template.h"
#include "runtime/engine/type_registry.h"

namespace rt {
namespace {
// String room a load leaves kept: names for more than the copies a fight of four makes before its
// first destroy, texts for its labels' first lines.
constexpr size_t kNamesKeptPerLoad = 128;
constexpr size_t kNameRoomLength = 40;
constexpr size_t kTextsKeptPerLoad = 16;
constexpr size_t kTextRoomLength = 256;

struct SceneData {
  // Handles start at 1, because the counter is raised before use; 0 stands for no scene.
  int handle = 0;
  std::string name;
  std::string path;
  int buildIndex = -1;
  bool loaded = false;
  // Room for a long fight's roots (each weapon dropped in is one), so spawns do not grow it.
  std::vector<GameObject*> roots = [] {
    std::vector<GameObject*> r;
    r.reserve(512);
    return r;
  }();
};

// A scene built by code. LoadNow also makes one with no builder and index -1 to describe a data
// scene.
struct Registered {
  std::string name;
  SceneManager::Builder builder;
  int buildIndex;
};

struct SceneOp {
  enum Kind { Load, Unload } kind;
  std::string name;
  LoadSceneMode mode;
  int handle;  // unloads
  // Shared with the caller, who can poll it or hold back activation while the operation waits in
  // the queue.
  std::shared_ptr<AsyncOperation> op;
  std::shared_ptr<const Template> data;  // a data scene
};

struct SceneState {
  // A map, so a SceneData pointer stays valid while other scenes are added or erased.
  std::map<int, SceneData> scenes;
  // The first entry takes over when the active scene is unloaded. A handle leaves this list before
  // its scene is erased, so lookups through it need no null check.
  std::vector<int> loadOrder;  // loaded scenes, persistent excluded
  int active = 0;
  int persistent = 0;
  // The scene being filled by LoadNow, or 0. New objects go there instead of to the active scene.
  int building = 0;
  int nextHandle = 0;
  std::vector<SceneOp> ops;
  // Listeners are keyed by token, so they run in the order they were added.
  std::map<int, std::function<void(Scene, LoadSceneMode)>> loaded;
  std::map<int, std::function<void(Scene)>> unloaded;
  std::map<int, std::function<void(Scene, Scene)>> activeChanged;
  int nextToken = 0;
};

void InitScenes(SceneState& st);

// The one scene state, set up on first use. The flag is raised before InitScenes, so a call back
// into S() from there would not start the set-up again.
SceneState& S() {
  static SceneState s;
  static bool ready = false;
  if (!ready) {
    ready = true;
    InitScenes(s);
  }
  return s;
}
// Scenes registered by the host at start-up, or by a test for itself: the reset between tests
// drops them, so a builder (and what it captured) never outlives its test and build indices do
// not depend on the tests that ran before.
std::vector<Registered>& Registry() {
  static std::vector<Registered> r;
  return r;
}
RT_STATIC_RESET(SceneRegistry, { Registry().clear(); });

// Null for an unknown handle. The pointer holds until that scene is erased, so look it up again
// after running callbacks.
SceneData* Data(int handle) {
  auto it = S().scenes.find(handle);
  return it == S().scenes.end() ? nullptr : &it->second;
}

// "Scenes/Name.scene" style paths name the scene by their file name.
std::string_view BaseName(std::string_view nameOrPath) {
  // "Scenes/Harbor.scene" gives "Harbor.scene" here and "Harbor" after the next step. The result
  // is a view into the argument and must not outlive it.
  auto slash = nameOrPath.find_last_of('/');
  std::string_view base = slash == std::string_view::npos ? nameOrPath : nameOrPath.substr(slash + 1);
  // The length test leaves a name that is just ".scene" as it is, rather than making it empty.
  if (base.size() > 6 && base.ends_with(".scene")) base = base.substr(0, base.size() - 6);
  return base;
}

struct FinderEntry {
  int token;
  SceneSources::Finder fn;
};
std::vector<FinderEntry>& Finders() {
  static std::vector<FinderEntry> f;
  return f;
}

// Tries the full text against all entries before the file name, so an exact match wins even if
// registered later. The pointer is into a vector and dies when another scene is registered.
const Registered* Lookup(std::string_view nameOrPath) {
  for (auto& r : Registry())
    if (r.name == nameOrPath) return &r;
  // "Scenes/Name.scene" style paths resolve by their file name.
  const std::string_view base = BaseName(nameOrPath);
  for (auto& r : Registry())
    if (r.name == base) return &r;
  return nullptr;
}

int NewScene(std::string name, int buildIndex) {
  auto& st = S();
  int h = ++st.nextHandle;
  SceneData d;
  d.handle = h;
  // Built before the name is moved away in the next line.
  d.path = "Scenes/" + name + ".scene";
  d.name = std::move(name);
  d.buildIndex = buildIndex;
  d.loaded = true;
  st.scenes.emplace(h, std::move(d));
  return h;
}

// Changes the active scene and tells the listeners; setting the same handle again is silent. After
// an unload the previous Scene they receive may already be invalid.
void SetActive(int handle) {
  auto& st = S();
  if (st.active == handle) return;
  Scene prev(st.active);
  st.active = handle;
  // Iterates over a copy, because a listener may add or remove listeners. One removed during the
  // round is still called in it.
  auto copy = st.activeChanged;
  for (auto& [t, fn] : copy) fn(prev, Scene(handle));
}

// Takes a scene down at once. A Single load passes false for reassignActive, so no other scene
// becomes active for a moment between the old ones and the new one.
void UnloadNow(int handle, bool reassignActive = true) {
  auto& st = S();
  SceneData* d = Data(handle);
  // Also covers a second unload queued for the same scene, which finds nothing left to do.
  if (!d || handle == st.persistent) return;
  // Every object's disable callbacks, then the destroys.
  std::vector<ObjectId> roots;
  // Ids rather than pointers: disable and destroy callbacks may destroy other roots or change the
  // list, so each id is resolved again before use.
  for (GameObject* g : d->roots) roots.push_back(g->id());
  for (ObjectId id : roots)
    if (auto* g = static_cast<GameObject*>(ObjectDB::Resolve(id))) EngineCore::DisableTree(g);
  for (ObjectId id : roots)
    if (auto* g = static_cast<GameObject*>(ObjectDB::Resolve(id))) EngineCore::Kill(g);
  // Callbacks have run since the first lookup, so the scene is looked up again.
  d = Data(handle);
  if (!d) return;
  // During the unloaded callbacks the scene can still be asked for its name, but isLoaded is
  // false; the entry is erased after them.
  d->loaded = false;
  st.loadOrder.erase(std::remove(st.loadOrder.begin(), st.loadOrder.end(), handle), st.loadOrder.end());
  Scene gone(handle);
  auto copy = st.unloaded;
  for (auto& [t, fn] : copy) fn(gone);
  st.scenes.erase(handle);
  // With scenes 2, 5 and 7 loaded and 5 active, unloading 5 makes 2 active. With none left, the
  // active handle becomes 0.
  if (st.active == handle && reassignActive) SetActive(st.loadOrder.empty() ? 0 : st.loadOrder.front());
}

// Runs one queued load: takes down the old scenes for a Single load, makes the new one, fills it
// from the builder or the template, then settles the active scene and tells the listeners.
void LoadNow(const SceneOp& op) {
  auto& st = S();
  const Registered* reg = op.data ? nullptr : Lookup(op.name);
  // Tested before anything is unloaded, so a scene whose registration has gone since it was queued
  // leaves the current ones standing.
  if (!reg && !op.data) return;
  if (op.mode == LoadSceneMode::Single) {
    // A copy, because UnloadNow edits loadOrder. The persistent scene is not in that list and so
    // survives.
    std::vector<int> old = st.loadOrder;
    for (int h : old)
      if (SceneData* d = Data(h)) {
        // Objects of all the old scenes are disabled before any scene is torn down, so disable
        // callbacks can still reach objects in the other scenes.
        std::vector<ObjectId> roots;
        for (GameObject* g : d->roots) roots.push_back(g->id());
        for (ObjectId id : roots)
          if (auto* g = static_cast<GameObject*>(ObjectDB::Resolve(id))) EngineCore::DisableTree(g);
      }
    for (int h : old) UnloadNow(h, false);
  }
  // Copied because the builder may register scenes, which can move the registry's entries while it
  // runs.
  Registered copy = reg ? *reg : Registered{std::string(BaseName(op.name)), nullptr, -1};
  int h = NewScene(copy.name, copy.buildIndex);
  st.loadOrder.push_back(h);
  int prevBuilding = st.building;
  st.building = h;
  // If the builder throws, the exception is logged and the scene stays with what was made so far;
  // the load still finishes and the listeners are told.
  try {
    if (copy.builder) copy.builder(Scene(h));
    if (op.data) op.data->BuildRoots();
  } catch (const std::exception& e) {
    Debug::LogException(e);
  }
  st.building = prevBuilding;
  // What a fight makes before it destroys any (bullets, weapons, pick-ups, a log's lines) finds room.
  if (detail::StringRoom* names = detail::ThreadNameRoom()) names->Keep(kNamesKeptPerLoad, kNameRoomLength);
  if (detail::StringRoom* texts = detail::ThreadTextRoom()) texts->Keep(kTextsKeptPerLoad, kTextRoomLength);
  // An additive load leaves the active scene alone unless there is none. This comes before the
  // loaded listeners, so they already see the final active scene.
  if (op.mode == LoadSceneMode::Single || st.active == 0) SetActive(h);
  auto listeners = st.loaded;
  for (auto& [t, fn] : listeners) fn(Scene(h), op.mode);
}

// Checks a request and puts it in line; null means it was refused and the reason logged. Sources
// are found and parsed here, so the caller learns of a bad scene at once and the later step just
// builds it.
std::shared_ptr<AsyncOperation> Queue(SceneOp op) {
  if (op.kind == SceneOp::Load && !Lookup(op.name)) {
    SceneSource src = SceneSources::Find(op.name);
    if (src.status == SceneSource::Status::BundleNotLoaded) {
      Debug::LogError(
          fmt::format("Scene '{}' couldn't be loaded because its bundle '{}' is not loaded", op.name, src.bundle));
      return nullptr;
    }
    if (src.status == SceneSource::Status::NotFound) {
      Debug::LogError(
          fmt::format("Scene '{}' couldn't be loaded because it has not been added to the scene list", op.name));
      return nullptr;
    }
    op.data = Template::Parse(src.json, BaseName(op.name), true);
    if (!op.data) return nullptr;  // the parser logged why
  }
  if (!op.op) op.op = std::make_shared<AsyncOperation>();
  // Taken before op is moved into the queue.
  auto result = op.op;
  S().ops.push_back(std::move(op));
  return result;
}

std::string NameOfIndex(int buildIndex) {
  for (auto& r : Registry())
    if (r.buildIndex == buildIndex) return r.name;
  return {};
}

}  // namespace

// A callback added after completion runs at once, inside this call.
void AsyncOperation::OnCompleted(std::function<void(AsyncOperation&)> fn) {
  if (done_)
    fn(*this);
  else
    completed_.push_back(std::move(fn));
}

// Marks the operation done before running the callbacks, so one that adds another has it called
// straight away. A second call does nothing.
void AsyncOperation::Complete() {
  if (done_) return;
  progress_ = 1;
  done_ = true;
  // Moved out first, so the loop does not depend on the member list while callbacks run.
  auto fns = std::move(completed_);
  completed_.clear();
  for (auto& fn : fns) fn(*this);
}

bool Scene::IsValid() const { return Data(handle_) != nullptr; }
bool Scene::isLoaded() const {
  auto* d = Data(handle_);
  return d && d->loaded;
}
const std::string& Scene::name() const {
  // The function returns a reference, so an invalid scene needs a string that outlives the call.
  static const std::string empty;
  auto* d = Data(handle_);
  return d ? d->name : empty;
}
const std::string& Scene::path() const {
  static const std::string empty;
  auto* d = Data(handle_);
  return d ? d->path : empty;
}
int Scene::buildIndex() const {
  auto* d = Data(handle_);
  return d ? d->buildIndex : -1;
}
int Scene::rootCount() const {
  auto* d = Data(handle_);
  return d ? int(d->roots.size()) : 0;
}
std::vector<GameObject*> Scene::GetRootGameObjects() const {
  auto* d = Data(handle_);
  return d ? d->roots : std::vector<GameObject*>{};
}

int Scene::RootIndex(const GameObject* go) const {
  auto* d = Data(handle_);
  if (!d) return -1;
  auto it = std::find(d->roots.begin(), d->roots.end(), go);
  return it == d->roots.end() ? -1 : int(it - d->roots.begin());
}

// Registering a known name replaces its builder and keeps its build index unless a new one, 0 or
// above, is given.
void SceneManager::RegisterScene(std::string name, Builder builder, int buildIndex) {
  auto& r = Registry();
  for (auto& e : r)
    if (e.name == name) {
      e.builder = std::move(builder);
      if (buildIndex >= 0) e.buildIndex = buildIndex;
      return;
    }
  if (buildIndex < 0) {
    // One past the highest index in use: 0 and 4 give 5, and an empty registry gives 0.
    buildIndex = 0;
    for (auto& e : r) buildIndex = std::max(buildIndex, e.buildIndex + 1);
  }
  r.push_back({std::move(name), std::move(builder), buildIndex});
}
// For a scene that is not registered, Find reads the whole scene file, so this is no cheap test to
// repeat often. A scene whose bundle is not loaded counts as absent.
bool SceneManager::HasScene(std::string_view n) {
  return Lookup(n) != nullptr || SceneSources::Find(n).status == SceneSource::Status::Found;
}

int SceneSources::Register(Finder finder) {
  static int next = 0;
  Finders().push_back({++next, std::move(finder)});
  return next;
}

void SceneSources::Remove(int token) {
  auto& f = Finders();
  f.erase(std::remove_if(f.begin(), f.end(), [&](const FinderEntry& e) { return e.token == token; }), f.end());
}

// Looks for a scene document first as a file in the package's Scenes folder, then through the
// finders in the order they were registered.
SceneSource SceneSources::Find(std::string_view nameOrPath) {
  std::string_view name = BaseName(nameOrPath);
  // BaseName has already cut everything up to the last '/'. A name refused here is not tried as a
  // file but still goes to the finders.
  bool safe = !name.empty() && name.find('\\') == std::string_view::npos && name.find("..") == std::string_view::npos &&
              name.find('\0') == std::string_view::npos;
  if (safe) {
    namespace fs = std::filesystem;
    fs::path file = fs::path(Application::packagePath()) / "Scenes" / (std::string(name) + ".json");
    std::error_code ec;
    auto size = fs::file_size(file, ec);
    constexpr uintmax_t kMaxSceneBytes = 64u << 20;
    // A missing file sets ec. One over 64 MiB (67,108,864 bytes) is passed over like a missing
    // one, and so is a file that yields fewer bytes than its size.
    if (!ec && size <= kMaxSceneBytes) {
      std::ifstream in(file, std::ios::binary);
      std::string text(size_t(size), '\0');
      if (in.read(text.data(), std::streamsize(size))) {
        SceneSource src;
        src.status = SceneSource::Status::Found;
        src.json = std::move(text);
        return src;
      }
    }
  }
  SceneSource result;
  // A copy, so a finder may register or remove finders while it is asked.
  auto finders = Finders();
  for (auto& f : finders) {
    SceneSource s = f.fn(name);
    if (s.status == SceneSource::Status::Found) return s;
    // Remembered but not final, since a later finder may still have the scene. If several report
    // an unloaded bundle, the last one is returned.
    if (s.status == SceneSource::Status::BundleNotLoaded) result = std::move(s);
  }
  return result;
}
int SceneManager::sceneCountInBuildSettings() { return int(Registry().size()); }

// Nothing changes during this call: the current scenes stay until the next ProcessSceneOps.
void SceneManager::LoadScene(std::string_view name, LoadSceneMode mode) {
  Queue({SceneOp::Load, std::string(name), mode, 0, nullptr, nullptr});
}
void SceneManager::LoadScene(int buildIndex, LoadSceneMode mode) { LoadSceneAsync(buildIndex, mode); }
std::shared_ptr<AsyncOperation> SceneManager::LoadSceneAsync(std::string_view name, LoadSceneMode mode) {
  return Queue({SceneOp::Load, std::string(name), mode, 0, nullptr, nullptr});
}
std::shared_ptr<AsyncOperation> SceneManager::LoadSceneAsync(int buildIndex, LoadSceneMode mode) {
  std::string name = NameOfIndex(buildIndex);
  if (name.empty()) {
    Debug::LogError(fmt::format("Scene with build index {} couldn't be loaded: no scene has that index", buildIndex));
    return nullptr;
  }
  return LoadSceneAsync(name, mode);
}
std::shared_ptr<AsyncOperation> SceneManager::UnloadSceneAsync(Scene scene) {
  // The persistent scene cannot be unloaded; UnloadNow refuses it as well.
  if (!scene.isLoaded() || scene.handle() == S().persistent) return nullptr;
  return Queue({SceneOp::Unload, scene.name(), LoadSceneMode::Additive, scene.handle(), nullptr, nullptr});
}
std::shared_ptr<AsyncOperation> SceneManager::UnloadSceneAsync(std::string_view name) {
  return UnloadSceneAsync(GetSceneByName(name));
}

// Unlike a load, this takes effect at once and calls no loaded listeners. The scene becomes active
// only if there is no active one.
Scene SceneManager::CreateScene(std::string_view name) {
  int h = NewScene(std::string(name), -1);
  S().loadOrder.push_back(h);
  if (S().active == 0) SetActive(h);
  return Scene(h);
}
Scene SceneManager::GetActiveScene() { return Scene(S().active); }
bool SceneManager::SetActiveScene(Scene scene) {
  if (!scene.isLoaded() || scene.handle() == S().persistent) return false;
  SetActive(scene.handle());
  return true;
}
// Searches the loaded scenes in load order, so the earliest of several with one name wins and the
// persistent scene is not found.
Scene SceneManager::GetSceneByName(std::string_view name) {
  for (int h : S().loadOrder)
    if (Data(h)->name == name || Data(h)->path == name) return Scene(h);
  return Scene();
}
// Passing -1 finds the first loaded scene without a build index, such as one from CreateScene.
Scene SceneManager::GetSceneByBuildIndex(int buildIndex) {
  for (int h : S().loadOrder)
    if (Data(h)->buildIndex == buildIndex) return Scene(h);
  return Scene();
}
Scene SceneManager::GetSceneAt(int index) {
  auto& o = S().loadOrder;
  return index >= 0 && index < int(o.size()) ? Scene(o[size_t(index)]) : Scene();
}
int SceneManager::sceneCount() { return int(S().loadOrder.size()); }

void SceneManager::MoveGameObjectToScene(GameObject* go, Scene scene) {
  // Children move with their root, so just a live root can be moved; other requests are ignored
  // without a message. The persistent scene counts as loaded and is accepted.
  if (!go || !go->IsAlive() || go->transform()->parent() || !scene.isLoaded()) return;
  // Must come before AddRoot: RemoveRoot finds the old list through the object's scene handle,
  // which AddRoot overwrites.
  EngineCore::RemoveRoot(go);
  EngineCore::AddRoot(go, scene.handle());
}

int SceneManager::AddSceneLoaded(std::function<void(Scene, LoadSceneMode)> fn) {
  int t = ++S().nextToken;
  S().loaded.emplace(t, std::move(fn));
  return t;
}
int SceneManager::AddSceneUnloaded(std::function<void(Scene)> fn) {
  int t = ++S().nextToken;
  S().unloaded.emplace(t, std::move(fn));
  return t;
}
int SceneManager::AddActiveSceneChanged(std::function<void(Scene, Scene)> fn) {
  int t = ++S().nextToken;
  S().activeChanged.emplace(t, std::move(fn));
  return t;
}
void SceneManager::RemoveListener(int token) {
  // The three lists share one token counter, so a token is in at most one of them and the other
  // erases do nothing.
  S().loaded.erase(token);
  S().unloaded.erase(token);
  S().activeChanged.erase(token);
}

// Runs the waiting loads and unloads in the order they were queued. An operation is completed
// after its scene listeners have run.
void EngineCore::ProcessSceneOps() {
  auto& st = S();
  if (st.ops.empty()) return;
  std::vector<SceneOp> ops;
  // Swapped out, so operations queued by callbacks meanwhile wait for the next call instead of
  // changing the list being walked.
  ops.swap(st.ops);
  for (auto& op : ops) {
    // A held load stops at 0.9 and goes back in the queue; the operations behind it run without
    // waiting for it.
    if (op.kind == SceneOp::Load && !op.op->allowSceneActivation) {
      op.op->SetProgress(0.9f);
      st.ops.push_back(std::move(op));  // held until activation is allowed
      continue;
    }
    if (op.kind == SceneOp::Load)
      LoadNow(op);
    else
      UnloadNow(op.handle);
    op.op->Complete();
  }
}

void EngineCore::AddRoot(GameObject* go, int handle) {
  SceneData* d = Data(handle);
  if (!d) {
    // An unknown handle falls back to the active scene and then to the persistent one, which is
    // never unloaded.
    d = Data(S().active);
    if (!d) d = Data(S().persistent);
  }
  // The handle of the scene actually used, which may differ from the one asked for.
  go->sceneHandle_ = d->handle;
  d->roots.push_back(go);
}

void EngineCore::RemoveRoot(GameObject* go) {
  if (SceneData* d = Data(go->sceneHandle_)) {
    auto& r = d->roots;
    r.erase(std::remove(r.begin(), r.end(), go), r.end());
  }
  go->sceneHandle_ = 0;
}

void EngineCore::MoveRoot(GameObject* go, int index) {
  SceneData* d = Data(go->sceneHandle_);
  if (!d) return;
  auto& r = d->roots;
  r.erase(std::remove(r.begin(), r.end(), go), r.end());
  // The index counts after the removal: moving A to 1 in A, B, C gives B, A, C, and 99 puts it
  // last.
  index = std::clamp(index, 0, int(r.size()));
  r.insert(r.begin() + index, go);
}

int EngineCore::activeSceneHandle() { return S().active; }
int EngineCore::persistentSceneHandle() { return S().persistent; }
int EngineCore::creationSceneHandle() { return S().building ? S().building : S().active; }

void EngineCore::KeepAcrossScenes(Object* obj) {
  GameObject* go = dynamic_cast<GameObject*>(obj);
  // A component stands for the object it sits on.
  if (!go)
    if (auto* c = dynamic_cast<Component*>(obj)) go = c->gameObject();
  if (!go || !go->IsAlive()) return;
  if (go->transform()->parent()) {
    Debug::LogWarning("KeepAcrossScenes only works for root GameObjects or components on root GameObjects.");
    return;
  }
  if (go->sceneHandle_ == S().persistent) return;
  RemoveRoot(go);
  AddRoot(go, S().persistent);
}

namespace {
// A persistent scene and an empty untitled scene, active.
void InitScenes(SceneState& st) {
  // Drops listeners, queued operations and scene entries without calling anyone. The handle
  // counter restarts too, so the persistent scene is 1 and the untitled one 2 each time, and a
  // Scene kept from before may name a new scene.
  st = SceneState{};
  SceneData p;
  p.handle = st.persistent = ++st.nextHandle;
  p.name = "KeepAcrossScenes";
  p.loaded = true;
  st.scenes.emplace(p.handle, std::move(p));
  SceneData u;
  u.handle = st.active = ++st.nextHandle;
  u.loaded = true;
  st.scenes.emplace(u.handle, std::move(u));
  st.loadOrder.push_back(st.active);
}
}  // namespace

// Registered scenes and finders are held outside this state and stay.
void EngineCore::ResetScenes() { InitScenes(S()); }

namespace {
// The roots a walk lists first (a visit may destroy or add roots), kept between calls and made at
// load with room for a busy fight's roots (every weapon, bullet and effect is one).
NestedScratch<ObjectId> g_rootScratch(512);
}  // namespace

namespace detail {
// Visits the roots of the loaded scenes in load order and the persistent scene's last. Roots added
// during the walk are not visited, and ones destroyed before their turn are skipped.
void ForEachRoot(FunctionRef<void(GameObject*)> visit) {
  auto& st = S();
  auto lease = g_rootScratch.Take();
  std::vector<ObjectId>& roots = *lease;
  auto collect = [&](int h) {
    if (SceneData* d = Data(h))
      for (GameObject* g : d->roots) roots.push_back(g->id());
  };
  for (int h : st.loadOrder) collect(h);
  collect(st.persistent);
  for (ObjectId id : roots)
    if (auto* g = static_cast<GameObject*>(ObjectDB::Resolve(id))) visit(g);
}
}  // namespace detail

}  // namespace rt

// Scripts poll the loads they start.
RT_TYPE(rt::AsyncOperation) {
  t.Plain().NoFactory();
  t.Property("isDone", &rt::AsyncOperation::isDone);
  t.Property("progress", &rt::AsyncOperation::progress);
  t.Field("allowSceneActivation", &rt::AsyncOperation::allowSceneActivation);
  t.Field("priority", &rt::AsyncOperation::priority);
}
