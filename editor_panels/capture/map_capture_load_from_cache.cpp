/*
 * Answers map picture requests from files already on disk. Both public entry points pack their
 * arguments into a capture job and pass it with the matching file name to Begin, which checks it
 * and starts the Read routine on the live instance. Read loads and decodes the file, then calls
 * the job's callback or turns the job over to the capture queue. Reads run as routines of the
 * instance, so they depend on that object living on.
 */
#include "editor_panels/capture/map_capture_load_from_cache.h"

#include <utility>
#include <vector>

#include "editor_panels/capture/map_runtime_capture.h"
#include "foundation/storage/local_storage.h"
#include "runtime/engine/log.h"
#include "runtime/engine/statics.h"
#include "runtime/engine/type_registry.h"
#include "runtime/render/texture.h"
#include "runtime/web/web_request.h"

struct MapCaptureLoadFromCacheReset {
  static void Run() { MapCaptureLoadFromCache::ins_.reset(); }
};
RT_STATIC_RESET(MapCaptureLoadFromCache, { MapCaptureLoadFromCacheReset::Run(); });

void MapCaptureLoadFromCache::Start() { ins_ = this; }

void MapCaptureLoadFromCache::OnDestroy() {
  // A newer instance may have taken the slot in Start; an older one going must not clear it.
  if (ins_.get() == this) ins_.reset();
}

void MapCaptureLoadFromCache::ClearAll() {
  if (MapCaptureLoadFromCache* cache = ins_.get()) cache->StopAllRoutines();
}

std::string MapCaptureLoadFromCache::PublishedFileName(const std::string& uuid, int width, int height,
                                                       bool showWeapon) {
  // Size and variant are part of the name, so each has its own file: id 42 at 200 by 100 with
  // weapons gives 42_200_100_weapon.jpg.
  return uuid + "_" + std::to_string(width) + "_" + std::to_string(height) + (showWeapon ? "_weapon" : "") + ".jpg";
}

std::string MapCaptureLoadFromCache::LocalFileName(const std::string& uuid, int width, int height, bool showWeapon) {
  return "tmp" + PublishedFileName(uuid, width, height, showWeapon);
}

bool MapCaptureLoadFromCache::Begin(const std::string& file, std::shared_ptr<MapRuntimeCaptureTask> job) {
  MapCaptureLoadFromCache* cache = ins_.get();
  // Refusals are decided before the routine starts, so false means the callback will not be called
  // from here and the caller may still queue a render.
  if (!cache || !job->cb_sprite || !MapRuntimeCapture::ValidRequest(job->uuid, job->width, job->height)) return false;
  if (!LocalStorageMapCaptureImage::ins()->GetLocalPathIfExist(file)) return false;
  cache->StartRoutine(cache->Read(file, std::move(job)));
  return true;
}

bool MapCaptureLoadFromCache::LoadFromCacheAsyncCapture(const std::string& uuid, PictureCallback cb, int WIDTH,
                                                        int HEIGHT, bool showWeapon) {
  auto job = std::make_shared<MapRuntimeCaptureTask>();
  job->uuid = uuid;
  job->cb_sprite = std::move(cb);
  job->width = WIDTH;
  job->height = HEIGHT;
  job->showWeapon = showWeapon;
  return Begin(PublishedFileName(uuid, WIDTH, HEIGHT, showWeapon), std::move(job));
}

bool MapCaptureLoadFromCache::LoadFromCacheAsyncCaptureLocalMapTmp(const std::string& uuid, PictureCallback cb,
                                                                   int WIDTH, int HEIGHT) {
  auto job = std::make_shared<MapRuntimeCaptureTask>();
  job->uuid = uuid;
  job->cb_sprite = std::move(cb);
  job->width = WIDTH;
  job->height = HEIGHT;
  // Kept for the case where the file does not decode: the capture then looks for a local map
  // instead of downloading a published one.
  job->LoadLocal = true;
  return Begin(LocalFileName(uuid, WIDTH, HEIGHT), std::move(job));
}

rt::Routine MapCaptureLoadFromCache::Read(std::string file, std::shared_ptr<MapRuntimeCaptureTask> job) {
  std::shared_ptr<rt::WebRequest> read = LocalStorageMapCaptureImage::ins()->LoadFromDisk(file);
  if (!read) co_return;
  // A named wait: GCC 12 destroys a capturing temporary of a co_await expression twice when the
  // routine is stopped while it waits.
  rt::WaitUntil done([read] { return read->isDone(); });
  co_await done;
  rt::Texture2D* picture = nullptr;
  std::string why = read->error();
  if (read->result() == rt::WebRequest::Result::Success)
    picture = rt::Texture2D::FromImage(std::vector<uint8_t>(read->data(), read->data() + read->text().size()), file,
                                       &why);
  if (!picture) {
    // The capture renders the map again and overwrites the file; the caller is answered there.
    rt::Debug::LogWarning("MapCaptureLoadFromCache: " + file + " cannot be read (" + why + "), rendering again");
    // Read is the job's last holder, so its contents can be moved out.
    MapRuntimeCapture::Enqueue(std::move(*job));
    co_return;
  }
  try {
    job->cb_sprite(picture);
  } catch (const std::exception& e) {
    rt::Debug::LogError(std::string("MapCaptureLoadFromCache: picture callback failed: ") + e.what());
  }
}

RT_TYPE(MapCaptureLoadFromCache, rt::ScriptBehaviour) {}
