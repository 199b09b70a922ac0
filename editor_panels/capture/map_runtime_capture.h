#pragma once
// Map pictures made by rendering: jobs wait in one static queue and run one at a time, each in its
// own load of the additive scene "MapRuntimeCapture", whose root carries this component, the map
// loader and the capture camera. A job builds its map under the root, renders it once into an
// off-screen target, writes the JPEG for next time (published and local maps) and hands the
// picture over; the scene then unloads, and its going starts the next job.
#include <deque>
#include <functional>
#include <memory>
#include <string>

#include "runtime/engine/component.h"
#include "runtime/engine/coroutine.h"
#include "runtime/engine/object.h"

namespace rt {
class AsyncOperation;
class Camera;
class Texture2D;
}  // namespace rt

// One capture job.
struct MapRuntimeCaptureTask {
  std::string uuid;  // map id (used verbatim in the file names)
  // Receives the picture (then the receiver's) or null; called at most once.
  std::function<void(rt::Texture2D*)> cb_sprite;
  int width = 1136;
  int height = 640;
  bool LoadLocal = false;  // one of the player's own maps
  std::string json;        // when not empty: the document to render (the editor's map)
  bool showWeapon = false;  // draw the weapon points that hold weapons
};

class MapRuntimeCapture : public rt::ScriptBehaviour {
 public:
  using Task = MapRuntimeCaptureTask;
  using PictureCallback = std::function<void(rt::Texture2D*)>;
  static constexpr const char* kScene = "MapRuntimeCapture";
  // A job still running after this long (seconds of frame time) is cut with its scene.
  static constexpr float kJobLimit = 10.f;

  // Waiting jobs, first in first out.
  static inline std::deque<Task> _tasks;
  // True while a capture scene is alive.
  static inline bool is_running = false;

  // Picture of published map `uuid`; the weapon variant with `showWeapon`.
  static void AsyncGetSpriteMapCapture(const std::string& uuid, PictureCallback cb_sprite, int width = 1136,
                                       int height = 640, bool showWeapon = false);
  // Picture of the player's local map `uuid`.
  static void AsyncGetSpriteMapCaptureLocalMapTmp(const std::string& uuid, PictureCallback cb_sprite, int width = 1136,
                                                  int height = 640);
  // Picture of the editor's map as it stands (serialised now); never written to a file.
  static void AsyncGetSpriteMapCaptureCurrentEditMap(PictureCallback cb_sprite, int width = 1136, int height = 640);
  // Picture of the editor's map as last serialised.
  static void AsyncTryGetSpriteMapCaptureCurrentEditMap(PictureCallback cb_sprite, int width = 1136,
                                                        int height = 640);
  // Starts the capture scene when none is alive (or loading) and jobs wait.
  static void CheckTask();
  static void ClearTasks();
  // Empties the queue and stops the cache's reads.
  static void ClearAll();
  // Appends a job, starting the scene when it is the only one waiting.
  static void Enqueue(Task task);
  // Whether a size and id may become a picture file name (sizes 1..8192, a plain id).
  static bool ValidRequest(const std::string& uuid, int width, int height);

  // The capture camera (disabled: it renders only when asked).
  rt::Ref<rt::Camera> camera;
  // Frame time since the component was made; the job limit counts it.
  float since_level_loaded = 0;
  // The last download or local read succeeded.
  bool download_ok = false;

  void Awake() override;
  void Start() override;
  void Update() override;
  void OnDestroy() override;

  rt::Routine AsyncCapture(std::string uuid, PictureCallback cb, int WIDTH, int HEIGHT, bool showWeapon);
  rt::Routine AsyncCaptureLocalMapTmp(std::string uuid, PictureCallback cb, int WIDTH, int HEIGHT, bool showWeapon);
  rt::Routine AsyncCaptureCurrentEditMap(std::string json, PictureCallback cb, int WIDTH, int HEIGHT, bool showWeapon);
  // Activates the root's child "WeaponSpawn".
  void ShowWeaponSpawnPoints();
  // Keeps active only the weapon markers below the root that hold a weapon id above 0.
  void CheckWeaponSpawnPoints();

 private:
  rt::Routine Run();
  rt::Routine RunJob(Task task);
  // Hands a stored picture that decodes to `cb` and unloads the scene (`answered` true); nothing
  // when it is missing, does not decode, or there is no callback.
  rt::Routine AnswerFromStored(std::string file, PictureCallback cb, std::shared_ptr<bool> answered);
  // Renders the built map; writes the JPEG to `path` unless it is empty; hands the picture over.
  void RenderStep(const std::string& path, const PictureCallback& cb, int WIDTH, int HEIGHT, bool showWeapon);
  // Hands `picture` to the running job's callback, once.
  void Deliver(rt::Texture2D* picture);
  void Unload();

  // The running job's callback until it has been answered: a job cut short gets null.
  PictureCallback pending_;
  bool unloading_ = false;
  static inline std::shared_ptr<rt::AsyncOperation> loading_;
  friend struct MapRuntimeCaptureReset;
};
