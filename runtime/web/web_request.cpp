/*
 * Runs web requests in the background and reports their results on the game thread. SendWebRequest
 * builds a Transfer around a curl handle and submits it to one worker thread, which drives them
 * all and queues the finished ones. DeliverCompletions, hooked to the start of a frame, takes that
 * queue, fills in the owning requests and completes their operations, then expires overdue ones.
 * WebState holds the worker and the running operations and has no lock, so it belongs to the game
 * thread; the worker's lists and stop flag cross threads under its mutex.
 */
#include "runtime/web/web_request.h"

#include <atomic>

#include <algorithm>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <unordered_map>

#include "runtime/engine/engine.h"
#include "runtime/engine/log.h"
#include "runtime/engine/statics.h"
#include "runtime/engine/time.h"
#include "runtime/render/texture.h"
#include "runtime/web/curl_support.h"

namespace rt {

using web_detail::ResponseHead;

namespace {
// An answer body held in memory may not grow past this.
constexpr size_t kMaxBody = size_t(256) << 20;
}  // namespace

// Holds everything one curl handle points into. It is shared, so the worker can go on using it
// after the request itself is gone.
struct WebRequest::Transfer {
  CURL* easy = nullptr;
  curl_slist* headerList = nullptr;
  char errorBuffer[CURL_ERROR_SIZE] = {};
  std::string postBody;
  bool follow = true;
  // Written by the worker; read on the game thread after the completion was handed over.
  ResponseHead head;
  std::string body;
  bool tooLarge = false;
  CURLcode result = CURLE_OK;
  long code = 0;
  // Game thread only.
  std::weak_ptr<WebRequest> owner;

  ~Transfer() {
    // Runs on whichever thread drops the last reference, so the handle must have left the worker's
    // multi handle by then.
    if (easy) curl_easy_cleanup(easy);
    if (headerList) curl_slist_free_all(headerList);
  }
  static size_t OnHeader(char* data, size_t size, size_t count, void* user) {
    auto* t = static_cast<Transfer*>(user);
    t->head.Line(std::string_view(data, size * count), t->follow);
    return size * count;
  }
  static size_t OnBody(char* data, size_t size, size_t count, void* user) {
    auto* t = static_cast<Transfer*>(user);
    // Tested before appending: a body of exactly 256 MiB fits, one byte more fails the transfer,
    // and tooLarge tells DeliverCompletions why.
    if (t->body.size() + size * count > kMaxBody) {
      t->tooLarge = true;
      return 0;  // curl ends the transfer with a write error
    }
    t->body.append(data, size * count);
    return size * count;
  }
};

namespace {

using TransferPtr = std::shared_ptr<WebRequest::Transfer>;

// The web worker: one thread running every game-thread transfer on one curl multi handle.
class WebWorker {
 public:
  WebWorker() {
    web_detail::EnsureCurl();
    multi_ = curl_multi_init();
    thread_ = std::thread([this] { Run(); });
  }
  ~WebWorker() {
    {
      std::lock_guard lock(mutex_);
      stop_ = true;
    }
    // Ends the worker's poll early; without it the join could take up to a second.
    curl_multi_wakeup(multi_);
    thread_.join();
    // Only after the join, as Run still removes handles from multi_ on its way out.
    curl_multi_cleanup(multi_);
  }
  void Submit(TransferPtr t) {
    {
      std::lock_guard lock(mutex_);
      adds_.push_back(std::move(t));
    }
    // curl allows this call from another thread while the worker uses the multi handle; everything
    // else has to go through the lists.
    curl_multi_wakeup(multi_);
  }
  // This is only a request to the worker. The transfer may finish first, so its completion can
  // still turn up and DeliverCompletions has to drop it.
  void Cancel(TransferPtr t) {
    {
      std::lock_guard lock(mutex_);
      cancels_.push_back(std::move(t));
    }
    curl_multi_wakeup(multi_);
  }
  std::vector<TransferPtr> TakeCompleted() {
    std::lock_guard lock(mutex_);
    return std::exchange(completed_, {});
  }
  // Waits in real time, not on the injected clock, and leaves the queue as it is.
  bool WaitForCompleted(int timeoutMs) {
    std::unique_lock lock(mutex_);
    return completedCv_.wait_for(lock, std::chrono::milliseconds(timeoutMs), [&] { return !completed_.empty(); });
  }

 private:
  void Run() {
    // Keeps a reference to each transfer in the multi handle, so none is cleaned up while curl
    // uses it.
    std::unordered_map<CURL*, TransferPtr> running;
    for (;;) {
      std::vector<TransferPtr> adds, cancels;
      {
        std::lock_guard lock(mutex_);
        if (stop_) break;
        // Swapped out under the lock so that curl runs without it and the game thread is not held
        // up.
        adds.swap(adds_);
        cancels.swap(cancels_);
      }
      // Adds go before cancels: a transfer submitted and cancelled between two rounds is in both
      // lists, and the cancel must find it running.
      for (auto& t : adds) {
        curl_multi_add_handle(multi_, t->easy);
        running.emplace(t->easy, t);
      }
      for (auto& t : cancels) {
        // erase returns 0 for a transfer that already finished, whose handle was removed at that
        // point.
        if (running.erase(t->easy)) curl_multi_remove_handle(multi_, t->easy);
      }
      int active = 0;
      curl_multi_perform(multi_, &active);
      int left = 0;
      std::vector<TransferPtr> done;
      while (CURLMsg* m = curl_multi_info_read(multi_, &left)) {
        if (m->msg != CURLMSG_DONE) continue;
        auto it = running.find(m->easy_handle);
        if (it == running.end()) continue;
        TransferPtr t = it->second;
        running.erase(it);
        // Read before the handle is removed, since removal makes m invalid.
        t->result = m->data.result;
        curl_easy_getinfo(t->easy, CURLINFO_RESPONSE_CODE, &t->code);
        // Done before the hand-over, because the game thread may drop the last reference and clean
        // up the handle.
        curl_multi_remove_handle(multi_, t->easy);
        done.push_back(std::move(t));
      }
      if (!done.empty()) {
        {
          std::lock_guard lock(mutex_);
          for (auto& t : done) completed_.push_back(std::move(t));
        }
        completedCv_.notify_all();
      }
      // curl remembers a wakeup sent since the lists were swapped and ends this poll at once, so a
      // new submission does not wait out the second.
      curl_multi_poll(multi_, nullptr, 0, 1000, nullptr);
    }
    // Transfers cut off by the stop are detached before the map lets go of them; they are not
    // queued as completed.
    for (auto& [easy, t] : running) curl_multi_remove_handle(multi_, easy);
  }

  CURLM* multi_ = nullptr;
  std::thread thread_;
  std::mutex mutex_;
  std::condition_variable completedCv_;
  bool stop_ = false;
  std::vector<TransferPtr> adds_, cancels_, completed_;
};

// False once the process's statics are going: a request destroyed after the web state (held by
// another static) has no worker left to tell.
std::atomic<bool> g_webStateAlive{false};

struct WebState {
  WebState() { g_webStateAlive = true; }
  ~WebState() {
    // Requests still in flight go first, while the worker can hear of them.
    inFlight.clear();
    worker.reset();
    g_webStateAlive = false;
  }
  std::unique_ptr<WebWorker> worker;
  // Running requests' operations: they (and their callbacks) live until the request ends.
  std::vector<std::shared_ptr<WebRequestAsyncOperation>> inFlight;
  // Stays 0 until the first send registers the frame hook.
  int hook = 0;
};
WebState& S() {
  static WebState s;
  return s;
}
// Created on first use, and again on the next send after a reset has dropped it.
WebWorker& Worker() {
  auto& s = S();
  if (!s.worker) s.worker = std::make_unique<WebWorker>();
  return *s.worker;
}

// A space becomes %20, not a plus sign: "a b&c" gives "a%20b%26c". The buffer comes from curl, so
// it is copied and then released with curl_free.
std::string Encode(const std::string& s) {
  char* e = curl_easy_escape(nullptr, s.c_str(), int(s.size()));
  std::string out = e ? e : "";
  curl_free(e);
  return out;
}

}  // namespace

// Before the system's statics: requests in flight are dropped without completing.
RT_STATIC_RESET_ORDERED(web_requests, 100, {
  auto& s = S();
  auto inFlight = std::move(s.inFlight);
  s.inFlight.clear();
  for (auto& op : inFlight) op->webRequest()->Drop();
  s.worker.reset();
});

WebRequest::WebRequest(std::string url, std::string method) : url_(std::move(url)), method_(std::move(method)) {}

WebRequest::~WebRequest() {
  // The flag is tested before S(), whose static may already be destroyed. Without a worker there
  // is nothing to cancel.
  if (transfer_ && g_webStateAlive && S().worker) S().worker->Cancel(transfer_);
}

std::shared_ptr<WebRequest> WebRequest::Get(std::string url) {
  return std::shared_ptr<WebRequest>(new WebRequest(std::move(url), "GET"));
}

std::shared_ptr<WebRequest> WebRequest::Post(std::string url,
                                             const std::vector<std::pair<std::string, std::string>>& form) {
  auto r = std::shared_ptr<WebRequest>(new WebRequest(std::move(url), "POST"));
  for (const auto& [k, v] : form) {
    // Each pair adds at least "=", so the body is empty only before the first. The pairs "a b",
    // "1&2" and "c", "" give "a%20b=1%262&c=".
    if (!r->postBody_.empty()) r->postBody_ += '&';
    r->postBody_ += Encode(k) + "=" + Encode(v);
  }
  return r;
}

std::shared_ptr<WebRequest> WebRequest::GetTexture(std::string url) {
  auto r = Get(std::move(url));
  // Only a mark: decoding happens on the game thread in DeliverCompletions.
  r->wantTexture_ = true;
  return r;
}

std::shared_ptr<WebRequest> WebRequest::GetLocalFile(const std::string& path) {
  // Each piece of the path percent-encoded, the separators kept.
  std::string url = "file://";
  size_t start = 0;
  for (;;) {
    const size_t slash = path.find('/', start);
    url += Encode(path.substr(start, slash == std::string::npos ? std::string::npos : slash - start));
    if (slash == std::string::npos) break;
    url += '/';
    start = slash + 1;
  }
  auto r = Get(std::move(url));
  r->localFile_ = true;
  return r;
}

void WebRequest::SetRequestHeader(const std::string& name, const std::string& value) {
  // SendWebRequest copies the list, so headers added after the send have no effect on it.
  headers_.push_back(name + ": " + value);
}

std::shared_ptr<WebRequestAsyncOperation> WebRequest::SendWebRequest() {
  // The request holds its operation weakly, so the two do not keep each other alive. A repeated
  // call gets the same operation while it exists.
  if (auto op = operation_.lock()) return op;
  auto op = std::shared_ptr<WebRequestAsyncOperation>(new WebRequestAsyncOperation());
  op->request_ = shared_from_this();
  operation_ = op;
  // A request is never transferred twice; a new operation for a finished one completes at once.
  if (sent_) {
    if (isDone()) op->Complete();
    return op;
  }
  sent_ = true;
  auto& s = S();
  if (s.hook == 0) s.hook = Engine::AddHook(Engine::Phase::FrameStart, [] { WebRequest::DeliverCompletions(); });

  auto t = std::make_shared<Transfer>();
  web_detail::EnsureCurl();
  t->easy = curl_easy_init();
  // Fails before anything is submitted, so the operation is already complete when the caller gets
  // it.
  if (!t->easy) {
    Finish(Result::ConnectionError, 0, "Cannot start the request");
    return op;
  }
  web_detail::EasyOptions o;
  o.url = url_;
  o.followRedirects = !localFile_;
  o.redirectLimit = redirectLimit;
  // Only GetLocalFile requests may use the file protocol; the others keep the web default, so curl
  // refuses a file URL given to Get.
  if (localFile_) o.protocols = "file";
  o.caFile = caFile;
  o.headers = headers_;
  t->headerList = web_detail::Configure(t->easy, o, t->errorBuffer);
  if (method_ == "POST") {
    // curl does not copy POSTFIELDS, so the body is kept in the Transfer, which outlives the
    // handle's use of it.
    t->postBody = postBody_;
    curl_easy_setopt(t->easy, CURLOPT_POSTFIELDSIZE, long(t->postBody.size()));
    curl_easy_setopt(t->easy, CURLOPT_POSTFIELDS, t->postBody.c_str());
  }
  curl_easy_setopt(t->easy, CURLOPT_HEADERFUNCTION, &Transfer::OnHeader);
  curl_easy_setopt(t->easy, CURLOPT_HEADERDATA, t.get());
  curl_easy_setopt(t->easy, CURLOPT_WRITEFUNCTION, &Transfer::OnBody);
  curl_easy_setopt(t->easy, CURLOPT_WRITEDATA, t.get());
  // Weak, so a transfer does not keep its request alive; the inFlight entry below holds the
  // operation.
  t->owner = shared_from_this();
  transfer_ = t;
  startTicks_ = Time::clock().NowTicks();
  s.inFlight.push_back(op);
  Worker().Submit(std::move(t));
  return op;
}

void WebRequest::Abort() {
  if (isDone()) return;
  // Comes before Finish, which lets go of transfer_.
  if (transfer_ && S().worker) S().worker->Cancel(transfer_);
  Finish(Result::ConnectionError, 0, "Request aborted");
}

// Unlike Abort, this does not call Complete, so a reset ends the request without completing its
// operation.
void WebRequest::Drop() {
  if (isDone()) return;
  if (transfer_ && S().worker) S().worker->Cancel(transfer_);
  transfer_.reset();
  result_ = Result::ConnectionError;
  error_ = "Request aborted";
}

void WebRequest::Finish(Result result, long code, std::string error) {
  // Clearing transfer_ is what marks a late completion as stale. The result fields are set before
  // Complete so that its callbacks see them.
  transfer_.reset();
  result_ = result;
  responseCode_ = code;
  error_ = std::move(error);
  if (auto op = operation_.lock()) op->Complete();
}

std::string WebRequest::GetResponseHeader(const std::string& name) const {
  // Borrows ResponseHead's case-insensitive lookup, at the price of copying the headers on each
  // call.
  ResponseHead h;
  h.headers = responseHeaders_;
  return h.Get(name);
}

Texture2D* WebRequest::texture() const { return texture_.get(); }

size_t WebRequest::inFlight() { return S().inFlight.size(); }

// Delivers nothing itself; DeliverCompletions must still run. False means a time-out or that no
// worker exists.
bool WebRequest::WaitForCompletions(int timeoutMs) {
  auto& s = S();
  return s.worker && s.worker->WaitForCompleted(timeoutMs);
}

void WebRequest::DeliverCompletions() {
  auto& s = S();
  if (s.inFlight.empty()) return;
  if (s.worker) {
    // The batch is taken in one go, so callbacks run without the worker's lock and may send new
    // requests.
    for (auto& t : s.worker->TakeCompleted()) {
      auto owner = t->owner.lock();
      // Drops completions whose request is gone or was already ended by an abort or time-out.
      if (!owner || owner->transfer_ != t || owner->isDone()) continue;
      // Moved before the result is judged, so the body and headers of a failed request, such as a
      // 404 page, stay readable.
      owner->body_ = std::move(t->body);
      owner->responseHeaders_ = std::move(t->head.headers);
      if (t->result != CURLE_OK) {
        std::string what = web_detail::Describe(t->result, t->errorBuffer);
        switch (web_detail::Classify(t->result)) {
          case web_detail::Failure::Connect:
            what = "Cannot Connect to destination host: " + what;
            break;
          case web_detail::Failure::Timeout:
            what = "Request timed out: " + what;
            break;
          case web_detail::Failure::Redirects:
            what = "Redirect limit exceeded: " + what;
            break;
          default:
            if (t->tooLarge) what = "The answer is too large";
            break;
        }
        owner->Finish(Result::ConnectionError, t->code, std::move(what));
      } else if (t->code >= 400) {
        // Without a reason from the server, 404 gives "HTTP/1.1 404 Not Found". A local file has
        // code 0 and does not get here.
        const std::string reason = t->head.reason.empty() ? web_detail::ReasonPhrase(int(t->code)) : t->head.reason;
        owner->Finish(Result::ProtocolError, t->code, "HTTP/1.1 " + std::to_string(t->code) + " " + reason);
      } else if (owner->wantTexture_) {
        std::vector<uint8_t> bytes(owner->body_.begin(), owner->body_.end());
        owner->texture_ = Texture2D::FromImage(bytes, owner->url_);
        if (owner->texture_)
          owner->Finish(Result::Success, t->code, "");
        else
          owner->Finish(Result::DataProcessingError, t->code, "The texture could not be decoded");
      } else {
        owner->Finish(Result::Success, t->code, "");
      }
    }
  }
  // Time-outs on the injected clock.
  const int64_t now = Time::clock().NowTicks();
  // A copy, because a callback run by Finish may send a request and so grow inFlight during the
  // loop.
  auto running = s.inFlight;
  for (auto& op : running) {
    WebRequest* r = op->webRequest();
    if (r->isDone() || r->timeout <= 0) continue;
    // timeout is in whole seconds from the send: 5 expires once 5 * kTicksPerSecond ticks have
    // passed.
    if (now - r->startTicks_ >= int64_t(r->timeout) * kTicksPerSecond) {
      if (r->transfer_ && s.worker) s.worker->Cancel(r->transfer_);
      r->Finish(Result::ConnectionError, 0, "Request timed out");
    }
  }
  // Ended operations, aborted ones included, are released only here, after the loops that use
  // them.
  s.inFlight.erase(
      std::remove_if(s.inFlight.begin(), s.inFlight.end(), [](const auto& op) { return op->webRequest()->isDone(); }),
      s.inFlight.end());
}

}  // namespace rt
