#pragma once
// The client's general HTTP GET service: queued requests that run one at a time with a (text,
// status) callback, parallel text requests, images through the local image store, and a map
// download by id. Callbacks run on the game thread.
#include <deque>
#include <functional>
#include <memory>
#include <string>

#include "foundation/core/callbacks.h"
#include "runtime/engine/component.h"
#include "runtime/engine/coroutine.h"
#include "runtime/engine/fwd.h"
#include "runtime/engine/variant.h"

namespace rt {
class Sprite;
}

class HttpTaskMgr : public rt::ScriptBehaviour {
 public:
  struct Task {
    VoidFunc2<std::string, int> cb;
    std::string url;
  };

  // The live manager, or null.
  static HttpTaskMgr* ins() { return ins_.get(); }

  // Read by nothing.
  bool useMultiThread = false;
  // A queued request is in flight.
  bool running = false;
  std::deque<Task> _queue;
  // The web request of the queued request in flight.
  std::shared_ptr<rt::WebRequest> Current;

  // Queued; "http://" goes in front of a URL that does not start with "http". cb(text) on
  // success, cb("") on failure.
  void AddTask(std::string url, VoidFuncString cb);
  // Queued, URL as given; cb(text, 200) on success, cb("", response code) otherwise.
  void AddTask2(std::string url, VoidFunc2<std::string, int> cb);
  // At once, in parallel; "http://" goes in front of a URL starting with neither "https://" nor
  // "http://". cb(text) on success, cb("") on failure; nothing for an empty URL or no callback.
  void AddTaskMulti(std::string url, VoidFuncString cb);
  // An image as a sprite, through the image store's file `file_name` (a plain name inside the
  // store; any other is refused with an error line): the stored file when there is one, else a
  // download; the image is stored (again) as PNG for a ".png" name, else as JPEG. The script form
  // gets the sprite, or no argument on failure; the host form is called only with a sprite.
  void AddTaskMultiSprite(std::string url, std::string file_name, rt::Callback cb);
  void AddTaskMultiSprite(std::string url, std::string file_name, std::function<void(rt::Sprite*)> cb);
  // The same at a known size; a stored file is called back before this returns. Nothing for a
  // width or height of 0 or less.
  void AddTaskMultiSpriteSync(std::string url, std::string file_name, int width, int height, rt::Callback cb);
  // The map editor's download of map `map_id` (no dialog): cb(map_id) when the text is a map's
  // document, cb("") otherwise or on failure.
  void DownLoadMap(std::string map_id, VoidFuncString cb);

  void Awake() override;
  void Update() override;
  void OnDestroy() override;

 private:
  rt::Routine RunQueue();
  static rt::Routine Multi(std::string url, VoidFuncString cb);
  rt::Routine MultiSprite(std::string url, std::string file_name, rt::Callback cb);
  rt::Routine MultiSpriteHost(std::string url, std::string file_name, std::function<void(rt::Sprite*)> cb);
  rt::Routine SpriteSyncDownload(std::string url, std::string file_name, rt::Callback cb);
  static rt::Routine Map(std::string map_id, VoidFuncString cb);
  // A handle: it reads null once the manager is destroyed, test resets included.
  static inline rt::Ref<HttpTaskMgr> ins_;
};
