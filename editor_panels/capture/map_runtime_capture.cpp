/*
 * Makes pictures of maps by loading a separate capture scene on top of the running ones, one scene
 * per job. Requests are checked, offered to the picture cache where one applies, and otherwise
 * queued; CheckTask then loads the scene. The component in that scene takes the front job, builds
 * the map, renders it, answers the callback and unloads the scene, and its OnDestroy starts the
 * next load if jobs remain. The queue, is_running and loading_ are static and outlive each scene,
 * while pending_ holds the running job's callback until Deliver uses it up.
 */
#include "editor_panels/capture/map_runtime_capture.h"

#include <utility>

#include "app/scene/destroy_when_scene_changed.h"
#include "app/scene/scene_mgr.h"
#include "combat/effects/destroy_after_time.h"
#include "editor/core/map_object_root.h"
#include "editor_panels/capture/map_capture_load_from_cache.h"
#include "editor_panels/gallery/map_http_task.h"
#include "foundation/config/static_data.h"
#include "foundation/storage/local_storage.h"
#include "foundation/storage/storage_path.h"
#include "maps/level/editor_weapon_spawn_point_tag.h"
#include "maps/level/runtime_serialize.h"
#include "maps/serializable/serializable.h"
#include "runtime/assets/resources.h"
#include "runtime/engine/file_io.h"
#include "runtime/engine/scene.h"
#include "runtime/engine/game_object.h"
#include "runtime/engine/log.h"
#include "runtime/engine/statics.h"
#include "runtime/engine/time.h"
#include "runtime/engine/transform.h"
#include "runtime/engine/type_registry.h"
#include "runtime/render/camera.h"
#include "runtime/render/texture.h"
#include "runtime/web/web_request.h"

struct MapRuntimeCaptureReset {
  static void Run() {
    MapRuntimeCapture::_tasks.clear();
    MapRuntimeCapture::is_running = false;
    MapRuntimeCapture::loading_.reset();
  }
};
RT_STATIC_RESET(MapRuntimeCapture, { MapRuntimeCaptureReset::Run(); });

RT_TYPE(MapRuntimeCapture, rt::ScriptBehaviour) {
  using M = MapRuntimeCapture;
  t.Field("camera", &M::camera);
  t.Field("since_level_loaded", &M::since_level_loaded);
  t.Field("download_ok", &M::download_ok);
}

namespace {

const rt::Vector3 kCapturePlace{0, 1000, 1000};

// Exceptions from the callback are swallowed so that one bad caller does not keep the others in a
// loop from being told.
void CallNull(const MapRuntimeCapture::PictureCallback& cb) {
  if (!cb) return;
  try {
    cb(nullptr);
  } catch (...) {
  }
}

std::string StoreFolder() { return LocalStorageMapCaptureImage::ins()->GetRootDirectory(); }

}  // namespace

// ---- requests ----

bool MapRuntimeCapture::ValidRequest(const std::string& uuid, int width, int height) {
  // Ids and sizes become file names in the picture store: plain ids only, and sizes the
  // rasteriser can make.
  return width > 0 && height > 0 && width <= rt::Texture2D::kMaxImageSide && height <= rt::Texture2D::kMaxImageSide &&
         StoragePath::IsSafeName(uuid);
}

void MapRuntimeCapture::Enqueue(Task task) {
  _tasks.push_back(std::move(task));
  // With more than one job waiting, a load was already asked for or follows from OnDestroy. Of
  // three requests A, B and C, A loads the scene, and B and C get theirs as each scene before them
  // closes.
  if (_tasks.size() <= 1) CheckTask();
}

void MapRuntimeCapture::AsyncGetSpriteMapCapture(const std::string& uuid, PictureCallback cb_sprite, int width,
                                                 int height, bool showWeapon) {
  if (!ValidRequest(uuid, width, height)) {
    rt::Debug::LogError("MapRuntimeCapture: bad size or empty id '" + uuid + "'");
    CallNull(cb_sprite);
    return;
  }
  // The callback is copied here because the queue needs it when the cache declines. The cache also
  // declines a request without a callback, which is then rendered to refresh the stored file.
  if (MapCaptureLoadFromCache::LoadFromCacheAsyncCapture(uuid, cb_sprite, width, height, showWeapon)) return;
  Task task;
  task.uuid = uuid;
  task.cb_sprite = std::move(cb_sprite);
  task.width = width;
  task.height = height;
  task.showWeapon = showWeapon;
  Enqueue(std::move(task));
}

void MapRuntimeCapture::AsyncGetSpriteMapCaptureLocalMapTmp(const std::string& uuid, PictureCallback cb_sprite,
                                                            int width, int height) {
  if (!ValidRequest(uuid, width, height)) {
    rt::Debug::LogError("MapRuntimeCapture: bad size or empty id '" + uuid + "'");
    CallNull(cb_sprite);
    return;
  }
  if (MapCaptureLoadFromCache::LoadFromCacheAsyncCaptureLocalMapTmp(uuid, cb_sprite, width, height)) return;
  Task task;
  task.uuid = uuid;
  task.cb_sprite = std::move(cb_sprite);
  task.width = width;
  task.height = height;
  task.LoadLocal = true;
  Enqueue(std::move(task));
}

namespace {

void EnqueueEditorMap(std::string json, MapRuntimeCapture::PictureCallback cb, int width, int height) {
  // No map to draw still answers, so a caller never waits for ever.
  if (json.empty()) {
    CallNull(cb);
    return;
  }
  MapRuntimeCapture::Task task;
  task.cb_sprite = std::move(cb);
  task.width = width;
  task.height = height;
  task.json = std::move(json);
  MapRuntimeCapture::Enqueue(std::move(task));
}

}  // namespace

void MapRuntimeCapture::AsyncGetSpriteMapCaptureCurrentEditMap(PictureCallback cb_sprite, int width, int height) {
  if (!ValidRequest("edit", width, height)) {
    CallNull(cb_sprite);
    return;
  }
  MapObjectRoot* root = MapObjectRoot::ins();
  EnqueueEditorMap(root ? root->SerializeToJson() : std::string(), std::move(cb_sprite), width, height);
}

void MapRuntimeCapture::AsyncTryGetSpriteMapCaptureCurrentEditMap(PictureCallback cb_sprite, int width, int height) {
  if (!ValidRequest("edit", width, height)) {
    CallNull(cb_sprite);
    return;
  }
  // The last serialisation outlives the editor: a map kept from an ended session is drawn too.
  EnqueueEditorMap(MapObjectRoot::record_json, std::move(cb_sprite), width, height);
}

void MapRuntimeCapture::CheckTask() {
  // While a capture scene is alive nothing is loaded; its OnDestroy calls here again.
  if (is_running || _tasks.empty()) return;
  // One capture scene at a time: a load under way counts as alive.
  if (loading_ && !loading_->isDone()) return;
  loading_ = SceneMgr::LoadLevelAdditiveAsync(kScene);
  // A scene that cannot load would leave every waiting caller without an answer: they hear null.
  auto failed = [] {
    rt::Debug::LogError("MapRuntimeCapture: the scene MapRuntimeCapture did not load");
    std::deque<Task> waiting;
    // The queue is emptied before anyone is told, so a callback that asks for another picture adds
    // to a fresh queue and not to the one being walked.
    waiting.swap(_tasks);
    for (const Task& t : waiting) CallNull(t.cb_sprite);
  };
  if (!loading_) {
    failed();
    return;
  }
  loading_->OnCompleted([failed](rt::AsyncOperation&) {
    // Awake sets is_running, so a load that completes with it still false brought no capture
    // object to life.
    if (!is_running) failed();
  });
}

// Dropped jobs are not answered, and a job already taken by Run goes on.
void MapRuntimeCapture::ClearTasks() { _tasks.clear(); }

void MapRuntimeCapture::ClearAll() {
  ClearTasks();
  MapCaptureLoadFromCache::ClearAll();
}

// ---- the capture scene ----

void MapRuntimeCapture::Awake() {
  is_running = true;
  loading_.reset();
}

void MapRuntimeCapture::Start() { StartRoutine(Run()); }

rt::Routine MapRuntimeCapture::Run() {
  co_await rt::WaitForEndOfFrame{};
  co_await rt::WaitForEndOfFrame{};
  // ClearTasks may have emptied the queue while the scene was loading.
  if (_tasks.empty()) {
    Unload();
    co_return;
  }
  Task task = std::move(_tasks.front());
  // The job leaves the queue before it runs, so when the scene closes CheckTask sees only the jobs
  // still to do.
  _tasks.pop_front();
  is_running = true;
  rt::Routine job = RunJob(std::move(task));
  co_await job;
}

rt::Routine MapRuntimeCapture::RunJob(Task task) {
  // Held by the component and not by the routine, so OnDestroy can still answer when the job is
  // cut while waiting.
  pending_ = std::move(task.cb_sprite);
  // The routines see a callback only when the job has one; it answers through Deliver, once.
  PictureCallback cb;
  if (pending_) cb = [this](rt::Texture2D* picture) { Deliver(picture); };
  // Routines awaited by name: GCC 12 mishandles temporaries of a co_await expression when the
  // scene goes while they wait.
  rt::Routine job = !task.json.empty()
                        ? AsyncCaptureCurrentEditMap(std::move(task.json), cb, task.width, task.height, task.showWeapon)
                    : task.LoadLocal ? AsyncCaptureLocalMapTmp(std::move(task.uuid), cb, task.width, task.height, task.showWeapon)
                                     : AsyncCapture(std::move(task.uuid), cb, task.width, task.height, task.showWeapon);
  try {
    co_await job;
  } catch (const std::exception& e) {
    // The scene stays until the job limit; the caller hears at once.
    rt::Debug::LogError(std::string("MapRuntimeCapture: capture failed: ") + e.what());
    Deliver(nullptr);
  }
}

void MapRuntimeCapture::Deliver(rt::Texture2D* picture) {
  // Taken out before the call, so a second answer finds nothing to call; the explicit null is
  // needed because a moved-from std::function has unspecified content.
  PictureCallback cb = std::move(pending_);
  pending_ = nullptr;
  if (!cb) {
    // A picture that comes after the answer has no taker, so it is destroyed here.
    if (picture) rt::Object::Destroy(picture);
    return;
  }
  try {
    cb(picture);
  } catch (const std::exception& e) {
    rt::Debug::LogError(std::string("MapRuntimeCapture: picture callback failed: ") + e.what());
  } catch (...) {
    rt::Debug::LogError("MapRuntimeCapture: picture callback failed");
  }
}

void MapRuntimeCapture::Update() {
  since_level_loaded += rt::Time::deltaTime();
  // The limit also ends a scene whose job failed or hangs. A callback still waiting is answered
  // later, by OnDestroy.
  if (since_level_loaded > kJobLimit) {
    rt::Debug::LogWarning("MapRuntimeCapture: job cut after " + std::to_string(int(kJobLimit)) + " s");
    Unload();
    since_level_loaded = 0;
  }
}

void MapRuntimeCapture::Unload() {
  // The time limit and the end of a job can both get here; the scene is unloaded once.
  if (unloading_) return;
  unloading_ = true;
  (void)SceneMgr::UnloadLevel(kScene);
}

void MapRuntimeCapture::OnDestroy() {
  try {
    std::vector<rt::GameObject*> doomed;
    for (auto* c : rt::FindObjectsOfType<DestroyWhenSceneChanged>()) doomed.push_back(c->gameObject());
    for (auto* c : rt::FindObjectsOfType<DestroyAfterTime>()) doomed.push_back(c->gameObject());
    // An object with both components is in the list twice, and destroying one may take others with
    // it, so each is looked up again before its turn.
    std::vector<rt::Ref<rt::GameObject>> refs(doomed.begin(), doomed.end());
    for (auto& r : refs)
      if (rt::GameObject* go = r.get()) rt::Object::DestroyImmediate(go);
  } catch (const std::exception& e) {
    rt::Debug::LogError(std::string("MapEditor.MapRuntimeCapture clear map-grabge errro   ") + e.what());
  }
  // A job cut by the limit (or whose scene went early) still answers.
  if (pending_) Deliver(nullptr);
  (void)rt::Resources::UnloadUnusedAssets();
  // The order matters: while is_running is still true, a request made by the callback above is
  // only queued, and CheckTask then picks it up. With the flag left set, CheckTask would return at
  // once.
  is_running = false;
  CheckTask();
}

// ---- routines ----

rt::Routine MapRuntimeCapture::AnswerFromStored(std::string file, PictureCallback cb,
                                                std::shared_ptr<bool> answered) {
  *answered = false;
  // Each early return from here on leaves the flag false, which tells the awaiting routine to
  // render the map.
  std::shared_ptr<rt::WebRequest> read = LocalStorageMapCaptureImage::ins()->LoadFromDisk(file);
  if (!read) co_return;
  // A named wait: GCC 12 destroys a capturing temporary of a co_await expression twice when the
  // routine is stopped while it waits.
  rt::WaitUntil done([read] { return read->isDone(); });
  co_await done;
  if (read->result() != rt::WebRequest::Result::Success) co_return;
  std::string why;
  rt::Texture2D* picture =
      rt::Texture2D::FromImage(std::vector<uint8_t>(read->data(), read->data() + read->text().size()), file, &why);
  if (!picture) {
    rt::Debug::LogWarning("MapRuntimeCapture: stored picture " + file + " does not decode (" + why +
                          "), rendering again");
    co_return;
  }
  // With no callback the picture goes and the map is rendered all the same.
  if (!cb) {
    rt::Object::Destroy(picture);
    co_return;
  }
  cb(picture);
  *answered = true;
  Unload();
}

// Tries the stored picture first although the cache was asked before queueing: when two requests
// for one new map are queued together, the first job writes the file and the second is answered
// from it. Otherwise the map is downloaded, loaded by the component beside this one, and rendered
// at the end of the frame.
rt::Routine MapRuntimeCapture::AsyncCapture(std::string uuid, PictureCallback cb, int WIDTH, int HEIGHT,
                                            bool showWeapon) {
  const std::string name = MapCaptureLoadFromCache::PublishedFileName(uuid, WIDTH, HEIGHT, showWeapon);
  const std::string path = StoreFolder() + "/" + name;
  auto answered = std::make_shared<bool>(false);
  rt::Routine stored = AnswerFromStored(name, cb, answered);
  co_await stored;
  if (*answered) co_return;
  download_ok = false;
  rt::Routine download = MapHttpTask::Download(
      uuid, [this](const std::string&) { download_ok = true; }, [this] { download_ok = false; }, true);
  co_await download;
  if (!download_ok) {
    if (cb) cb(nullptr);
    Unload();
    co_return;
  }
  if (showWeapon) ShowWeaponSpawnPoints();
  int64_t id = 0;
  try {
    // stoll reads leading digits, so "12ab" gives 12; text with no leading number, or one too
    // large, throws and becomes 0.
    id = std::stoll(uuid);
  } catch (...) {
    id = 0;
  }
  if (auto* loader = GetComponent<MapEditor::RuntimeSerialize>()) loader->Load(id);
  // The capture scene sits on top of others, so the map is moved as a whole, by its root, far from
  // their origin before it is drawn.
  transform()->SetPosition(kCapturePlace);
  co_await rt::WaitForEndOfFrame{};
  RenderStep(path, cb, WIDTH, HEIGHT, showWeapon);
}

rt::Routine MapRuntimeCapture::AsyncCaptureLocalMapTmp(std::string uuid, PictureCallback cb, int WIDTH, int HEIGHT,
                                                       bool showWeapon) {
  const std::string name = MapCaptureLoadFromCache::LocalFileName(uuid, WIDTH, HEIGHT, showWeapon);
  const std::string path = StoreFolder() + "/" + name;
  auto answered = std::make_shared<bool>(false);
  rt::Routine stored = AnswerFromStored(name, cb, answered);
  co_await stored;
  if (*answered) co_return;
  const std::string owner = StaticData::uuid ? *StaticData::uuid : std::string();
  std::string text;
  // For owner 7 and map 42 this tries 7_42.json and then 7_42_1.json. A file that gives no text,
  // fails to read or is not map text leads to the next; the first good one wins.
  for (const std::string& file : {owner + "_" + uuid + ".json", owner + "_" + uuid + "_1.json"}) {
    std::optional<std::string> read;
    try {
      read = LocalStorageMapTmp::ins()->LoadTextFromDisk(file);
    } catch (const std::exception& e) {
      rt::Debug::LogError(std::string("MapRuntimeCapture: ") + e.what());
    }
    if (read && Serializable::Map::IsMapJson(*read)) {
      text = std::move(*read);
      break;
    }
  }
  download_ok = !text.empty();
  if (!download_ok) {
    if (cb) cb(nullptr);
    Unload();
    co_return;
  }
  if (showWeapon) ShowWeaponSpawnPoints();
  if (auto* loader = GetComponent<MapEditor::RuntimeSerialize>()) loader->LoadFromJson(text);
  transform()->SetPosition(kCapturePlace);
  co_await rt::WaitForEndOfFrame{};
  RenderStep(path, cb, WIDTH, HEIGHT, showWeapon);
}

rt::Routine MapRuntimeCapture::AsyncCaptureCurrentEditMap(std::string json, PictureCallback cb, int WIDTH, int HEIGHT,
                                                          bool showWeapon) {
  if (showWeapon) ShowWeaponSpawnPoints();
  if (auto* loader = GetComponent<MapEditor::RuntimeSerialize>()) loader->LoadFromJson(json);
  transform()->SetPosition(kCapturePlace);
  co_await rt::WaitForEndOfFrame{};
  // An empty path means the picture goes to the callback and is not written to the store.
  RenderStep("", cb, WIDTH, HEIGHT, showWeapon);
}

void MapRuntimeCapture::ShowWeaponSpawnPoints() {
  // The group must be active by the time of the render, because CheckWeaponSpawnPoints looks at
  // active children only.
  if (rt::Transform* weapons = transform()->Find("WeaponSpawn")) weapons->gameObject()->SetActive(true);
}

void MapRuntimeCapture::CheckWeaponSpawnPoints() {
  for (EditorWeaponSpawnPointTag* tag : gameObject()->GetComponentsInChildren<EditorWeaponSpawnPointTag>(false)) {
    // One id above 0 is enough: {0, 5} shows the point, {0, 0} or an empty list hides it.
    bool armed = false;
    for (int32_t id : tag->weapon_ids) armed = armed || id > 0;
    tag->gameObject()->SetActive(armed);
  }
}

// Runs without a wait from start to end, so the time limit cannot cut in between rendering and
// answering.
void MapRuntimeCapture::RenderStep(const std::string& path, const PictureCallback& cb, int WIDTH, int HEIGHT,
                                   bool showWeapon) {
  if (showWeapon) CheckWeaponSpawnPoints();
  // The built map's behaviours stop; only the root keeps its components.
  for (rt::ScriptBehaviour* b : gameObject()->GetComponentsInChildren<rt::ScriptBehaviour>(true))
    if (b->gameObject() != gameObject()) rt::Object::Destroy(b);
  rt::Camera* cam = camera.get();
  auto* target = rt::Object::New<rt::RenderTexture>(WIDTH, HEIGHT, 20);
  if (cam) {
    cam->SetTargetTexture(target);
    cam->Render();
  }
  // ReadPixels copies from the active target, so it must be set first.
  rt::RenderTexture::SetActive(target);
  auto* picture = rt::Object::New<rt::Texture2D>(WIDTH, HEIGHT);
  picture->ReadPixels(rt::Rect(0, 0, float(WIDTH), float(HEIGHT)), 0, 0);
  picture->Apply();
  if (!path.empty()) {
    // The file is written before the callback gets the picture, which may then change or destroy
    // it. A failed write is only logged and the caller still gets the picture.
    const std::vector<uint8_t> jpg = picture->EncodeToJPG(75);
    std::string why;
    if (!rt::WriteFileAtomically(path, std::string_view(reinterpret_cast<const char*>(jpg.data()), jpg.size()), &why))
      rt::Debug::LogError("MapRuntimeCapture: cannot write " + path + ": " + why);
  }
  rt::RenderTexture::SetActive(nullptr);
  if (cam) cam->SetTargetTexture(nullptr);
  if (cb)
    cb(picture);
  else
    rt::Object::Destroy(picture);
  rt::Object::Destroy(target);
  // Comes after the answer, so OnDestroy finds no callback left to answer with null.
  Unload();
}
