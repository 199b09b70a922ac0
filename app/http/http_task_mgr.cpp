#include "app/http/http_task_mgr.h"

#include "foundation/storage/local_cache_mgr.h"
#include "runtime/engine/statics.h"
#include "runtime/engine/type_registry.h"
#include "runtime/web/web_request.h"


RT_TYPE(HttpTaskMgr, rt::ScriptBehaviour) { t.Field("useMultiThread", &HttpTaskMgr::useMultiThread); }

namespace {

bool StartsWith(const std::string& s, std::string_view prefix) { return s.rfind(prefix, 0) == 0; }

// Done with response code 200.
bool Succeeded(const rt::WebRequest& r) { return r.isDone() && r.responseCode() == 200 && !r.isNetworkError(); }

}  // namespace

void HttpTaskMgr::Awake() { ins_ = this; }

void HttpTaskMgr::OnDestroy() {
  if (ins_.get() == this) ins_.reset();
}

void HttpTaskMgr::AddTask(std::string url, VoidFuncString cb) {
  if (!StartsWith(url, "http")) url = "http://" + url;
  AddTask2(std::move(url), [cb = std::move(cb)](std::string text, int) {
    if (!cb) return;
    try {
      cb(text);
    } catch (...) {
      // The caller's failure stays with the caller.
    }
  });
}

void HttpTaskMgr::AddTask2(std::string url, VoidFunc2<std::string, int> cb) {
  _queue.push_back({std::move(cb), std::move(url)});
}

void HttpTaskMgr::Update() {
  if (ins_.get() == this && !running && !_queue.empty()) StartRoutine("RunQueue", RunQueue());
}

rt::Routine HttpTaskMgr::RunQueue() {
  running = true;
  Task task = std::move(_queue.front());
  _queue.pop_front();
  Current = rt::WebRequest::Get(task.url);
  std::shared_ptr<rt::AsyncOperation> op = Current->SendWebRequest();
  co_await rt::WaitForOperation(op);
  running = false;
  std::shared_ptr<rt::WebRequest> request = std::move(Current);
  Current.reset();
  if (!task.cb) co_return;
  try {
    if (Succeeded(*request))
      task.cb(request->text(), 200);
    else
      task.cb(std::string(), int(request->responseCode()));
  } catch (...) {
    // Exceptions of callbacks never reach the manager's loop.
  }
}

void HttpTaskMgr::AddTaskMulti(std::string url, VoidFuncString cb) {
  if (url.empty() || !cb) return;
  StartRoutine(Multi(std::move(url), std::move(cb)));
}

rt::Routine HttpTaskMgr::Multi(std::string url, VoidFuncString cb) {
  if (!StartsWith(url, "https://") && !StartsWith(url, "http://")) url = "http://" + url;
  auto request = rt::WebRequest::Get(url);
  std::shared_ptr<rt::AsyncOperation> op = request->SendWebRequest();
  co_await rt::WaitForOperation(op);
  const std::string text = Succeeded(*request) ? request->text() : std::string();
  try {
    cb(text);
  } catch (...) {
    // A failure here answers once more with the empty text.
    try {
      cb(std::string());
    } catch (...) {
    }
  }
}

namespace {
[[maybe_unused]] const bool kInstalled = (LocalDynamicDataMgr::httpGet = [](const std::string& url, VoidFuncString cb) {
  HttpTaskMgr* http = HttpTaskMgr::ins();
  if (!http) return false;
  http->AddTaskMulti(url, std::move(cb));
  return true;
}, true);
}  // namespace
