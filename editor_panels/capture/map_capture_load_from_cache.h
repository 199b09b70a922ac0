#pragma once
// The map picture cache: reads stored map pictures for the capture requests before any render is
// queued. Lives on the UI manager's child "MapCaptureCache" for as long as that object does.
#include <functional>
#include <memory>
#include <string>

#include "runtime/engine/component.h"
#include "runtime/engine/coroutine.h"

namespace rt {
class Texture2D;
}
struct MapRuntimeCaptureTask;

class MapCaptureLoadFromCache : public rt::ScriptBehaviour {
 public:
  using PictureCallback = std::function<void(rt::Texture2D*)>;

  // The live instance: set at its first frame, cleared when that instance goes.
  static MapCaptureLoadFromCache* ins() { return ins_.get(); }
  // Stops every read the instance runs; their callbacks are never called.
  static void ClearAll();

  // Starts reading the stored picture of published map `uuid` at that size (the weapon variant
  // with `showWeapon`) for `cb`; false, doing nothing, without a live instance, for a bad size, a
  // missing callback, an empty id or a missing file.
  static bool LoadFromCacheAsyncCapture(const std::string& uuid, PictureCallback cb, int WIDTH, int HEIGHT,
                                        bool showWeapon);
  // The same for the picture of the player's local map `uuid` ("tmp" + ..., no weapon variant).
  static bool LoadFromCacheAsyncCaptureLocalMapTmp(const std::string& uuid, PictureCallback cb, int WIDTH, int HEIGHT);

  // The picture file names inside the picture store.
  static std::string PublishedFileName(const std::string& uuid, int width, int height, bool showWeapon);
  static std::string LocalFileName(const std::string& uuid, int width, int height, bool showWeapon = false);

  void Start() override;
  void OnDestroy() override;

 private:
  // Reads `file`; a picture goes to the job's callback. A file that does not decode becomes the
  // capture job `job`, which renders the map anew, so the caller still gets an answer.
  rt::Routine Read(std::string file, std::shared_ptr<MapRuntimeCaptureTask> job);
  static bool Begin(const std::string& file, std::shared_ptr<MapRuntimeCaptureTask> job);
  static inline rt::Ref<MapCaptureLoadFromCache> ins_;
  friend struct MapCaptureLoadFromCacheReset;
};
