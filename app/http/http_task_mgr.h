#pragma once
// The client's general HTTP GET service: queued requests that run one at a time with a (text,
// status) callback, and parallel text requests. Callbacks run on the game thread.
#include <deque>
#include <memory>
#include <string>

#include "foundation/core/callbacks.h"
#include "runtime/engine/component.h"
#include "runtime/engine/coroutine.h"
#include "runtime/engine/fwd.h"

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

  void Awake() override;
  void Update() override;
  void OnDestroy() override;

 private:
  rt::Routine RunQueue();
  static rt::Routine Multi(std::string url, VoidFuncString cb);
  // A handle: it reads null once the manager is destroyed, test resets included.
  static inline rt::Ref<HttpTaskMgr> ins_;
};
