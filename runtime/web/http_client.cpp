/*
 * Performs one blocking HTTP GET by driving its own curl multi handle on the calling thread. Get
 * sets up the handle and pumps until the head is complete, turning failures and statuses from 400
 * up into HttpError; Read pumps again only when its buffer is used up. The curl callbacks run
 * inside curl calls made on that same thread and fill head and body in Impl, so these need no
 * lock; the abort and waiting flags are atomic because other threads use them. Working in short
 * steps lets the clock and the abort flag be checked in between.
 */
#include "runtime/web/http_client.h"

#include <algorithm>
#include <cstring>

#include "runtime/engine/clock.h"
#include "runtime/engine/time.h"
#include "runtime/web/curl_support.h"

namespace rt {

using web_detail::ResponseHead;

namespace {
// How long one wait for the sockets lasts before the clock and the abort flag are looked at.
constexpr int kSliceMs = 10;
// Body bytes held before the transfer is paused until the reader catches up.
constexpr size_t kHighWater = size_t(1) << 20;

// Redirects has no kind of its own here and becomes Other; curl's own text is kept at the end of
// the message.
HttpError Classify(CURLcode code, const char* detail) {
  const std::string what = web_detail::Describe(code, detail);
  switch (web_detail::Classify(code)) {
    case web_detail::Failure::Connect:
      return HttpError(HttpError::Kind::Connect, "Unable to Connect to the remote server: " + what);
    case web_detail::Failure::Timeout:
      return HttpError(HttpError::Kind::Timeout, "The operation timed out: " + what);
    case web_detail::Failure::Trust:
      return HttpError(HttpError::Kind::Trust, "Could not establish trust for the secure channel: " + what);
    default:
      return HttpError(HttpError::Kind::Other, "The underlying connection was closed: " + what);
  }
}
}  // namespace

// curl holds raw pointers into this object, so its address must not change: moving the unique_ptr
// is fine, moving the Impl itself is not.
struct HttpResponse::Impl {
  CURL* easy = nullptr;
  CURLM* multi = nullptr;
  curl_slist* headerList = nullptr;
  char errorBuffer[CURL_ERROR_SIZE] = {};
  bool follow = false;
  ResponseHead head;
  std::string body;
  // Bytes of body before this index were already read; it never exceeds body.size().
  size_t bodyPos = 0;
  bool paused = false;
  bool finished = false;
  CURLcode result = CURLE_OK;
  const std::atomic<bool>* abort = nullptr;
  Clock* clock = nullptr;
  int readWriteTimeoutMs = 0;
  std::atomic<bool> waiting{false};

  ~Impl() {
    // The order matters: the easy handle leaves the multi handle before either is cleaned up, and
    // the header list goes last because curl does not copy it.
    if (multi && easy) curl_multi_remove_handle(multi, easy);
    if (easy) curl_easy_cleanup(easy);
    if (multi) curl_multi_cleanup(multi);
    if (headerList) curl_slist_free_all(headerList);
  }

  static size_t OnHeader(char* data, size_t size, size_t count, void* user) {
    auto* self = static_cast<Impl*>(user);
    self->head.Line(std::string_view(data, size * count), self->follow);
    return size * count;
  }
  static size_t OnBody(char* data, size_t size, size_t count, void* user) {
    auto* self = static_cast<Impl*>(user);
    // Unread bytes are counted before the new piece is added, so the buffer can pass 1 MiB by one
    // piece. A refused piece is not lost: curl passes it again once the pause ends.
    if (self->body.size() - self->bodyPos >= kHighWater) {
      self->paused = true;
      return CURL_WRITEFUNC_PAUSE;
    }
    if (self->bodyPos > 0 && self->bodyPos == self->body.size()) {
      self->body.clear();
      self->bodyPos = 0;
    }
    self->body.append(data, size * count);
    return size * count;
  }

  // Runs the transfer until `ready()` holds or it ends; throws on a time-out of `timeoutMs`
  // since the call (or since the last body bytes while reading), an abort or a failure.
  // `mark` is the clock reading the time-out counts from.
  template <class Ready>
  void Pump(Ready ready, int timeoutMs, bool reading, int64_t mark) {
    size_t seen = body.size();
    for (;;) {
      if (abort && abort->load(std::memory_order_relaxed))
        throw HttpError(HttpError::Kind::Aborted, "The request was aborted");
      int running = 0;
      // OnHeader and OnBody run in here, which is why ready() is asked right after.
      curl_multi_perform(multi, &running);
      int left = 0;
      while (CURLMsg* m = curl_multi_info_read(multi, &left))
        if (m->msg == CURLMSG_DONE) {
          finished = true;
          result = m->data.result;
        }
      if (ready()) return;
      if (finished) {
        // A body cut short ends the body; the reader compares counts.
        if (result == CURLE_OK || (reading && result == CURLE_PARTIAL_FILE)) return;
        throw Classify(result, errorBuffer);
      }
      const int64_t now = clock->NowTicks();
      // New bytes restart the count, so a slow but steady body does not time out.
      if (body.size() != seen) {
        seen = body.size();
        mark = now;
      }
      // A limit of 0 or less never expires. With 10000 the wait ends after 10000 milliseconds'
      // worth of ticks on the given clock.
      if (timeoutMs > 0 && now - mark >= int64_t(timeoutMs) * (kTicksPerSecond / 1000))
        throw HttpError(HttpError::Kind::Timeout, reading ? "The read operation timed out" : "The operation timed out");
      // This wait is in real time, so a clock moved by hand is noticed at the next slice.
      curl_multi_poll(multi, nullptr, 0, kSliceMs, nullptr);
    }
  }
};

HttpResponse::HttpResponse(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
HttpResponse::~HttpResponse() = default;

std::unique_ptr<HttpResponse> HttpResponse::Get(const HttpGetOptions& options) {
  // Comes before curl_easy_init, which would otherwise do the global start itself, outside the
  // once guard.
  web_detail::EnsureCurl();
  auto impl = std::make_unique<Impl>();
  impl->easy = curl_easy_init();
  impl->multi = curl_multi_init();
  if (!impl->easy || !impl->multi) throw HttpError(HttpError::Kind::Other, "cannot start an HTTP transfer");
  impl->follow = options.followRedirects;
  impl->abort = options.abort;
  impl->clock = options.clock ? options.clock : &Time::clock();
  impl->readWriteTimeoutMs = options.readWriteTimeoutMs;

  web_detail::EasyOptions o;
  o.url = options.url;
  o.followRedirects = options.followRedirects;
  o.caFile = options.caFile;
  o.headers = {"Connection: close"};
  impl->headerList = web_detail::Configure(impl->easy, o, impl->errorBuffer);
  // Offset 500 asks for "500-"; offset 0 still sends a range, "0-". curl copies the string, so the
  // local may go out of scope.
  if (options.rangeFrom >= 0) {
    const std::string range = std::to_string(options.rangeFrom) + "-";
    curl_easy_setopt(impl->easy, CURLOPT_RANGE, range.c_str());
  }
  curl_easy_setopt(impl->easy, CURLOPT_HEADERFUNCTION, &Impl::OnHeader);
  curl_easy_setopt(impl->easy, CURLOPT_HEADERDATA, impl.get());
  curl_easy_setopt(impl->easy, CURLOPT_WRITEFUNCTION, &Impl::OnBody);
  curl_easy_setopt(impl->easy, CURLOPT_WRITEDATA, impl.get());
  curl_multi_add_handle(impl->multi, impl->easy);

  Impl& i = *impl;
  // Body bytes that arrive together with the head stay in Impl for the first Read.
  i.Pump([&] { return i.head.complete; }, options.answerTimeoutMs, false, i.clock->NowTicks());
  // Pump also returns when the transfer ends without an error, which does not prove that a full
  // head came.
  if (!i.head.complete) throw HttpError(HttpError::Kind::Other, "The server sent no answer");
  // To curl a 404 is a successful transfer, so statuses become errors here. A 404 sent without a
  // reason yields "(404) Not Found."
  if (i.head.status >= 400) {
    std::string reason = i.head.reason.empty() ? web_detail::ReasonPhrase(i.head.status) : i.head.reason;
    throw HttpError(HttpError::Kind::Status,
                    "The remote server returned an error: (" + std::to_string(i.head.status) + ") " + reason + ".",
                    i.head.status);
  }
  return std::unique_ptr<HttpResponse>(new HttpResponse(std::move(impl)));
}

int HttpResponse::status() const { return impl_->head.status; }
const std::string& HttpResponse::reason() const { return impl_->head.reason; }

// Only a whole, non-negative number counts: "120" gives 120, while "120x" and "-5" give -1.
int64_t HttpResponse::contentLength() const {
  const std::string v = impl_->head.Get("Content-Length");
  if (v.empty()) return -1;
  char* end = nullptr;
  const long long n = std::strtoll(v.c_str(), &end, 10);
  return end && *end == '\0' && n >= 0 ? int64_t(n) : -1;
}

std::string HttpResponse::header(std::string_view name) const { return impl_->head.Get(name); }

size_t HttpResponse::Read(void* buffer, size_t size) {
  Impl& i = *impl_;
  if (size == 0) return 0;
  // The network is touched only when the buffer is empty; leftovers are returned at once, even if
  // fewer than size.
  if (i.bodyPos == i.body.size()) {
    i.body.clear();
    i.bodyPos = 0;
    if (i.paused) {
      // Cleared before the call because curl may run OnBody inside it and pause again. The same
      // call can also fill body, hence the second look below.
      i.paused = false;
      curl_easy_pause(i.easy, CURLPAUSE_CONT);
    }
    if (i.body.empty() && !i.finished) {
      // Taken before the flag goes up, so a clock moved once `waiting()` shows counts.
      const int64_t mark = i.clock->NowTicks();
      // Lowers the flag on every way out, including an exception from Pump.
      struct Flag {
        std::atomic<bool>& f;
        explicit Flag(std::atomic<bool>& x) : f(x) { f = true; }
        ~Flag() { f = false; }
      } flag(i.waiting);
      i.Pump([&] { return !i.body.empty(); }, i.readWriteTimeoutMs, true, mark);
    }
  }
  const size_t n = std::min(size, i.body.size() - i.bodyPos);
  std::memcpy(buffer, i.body.data() + i.bodyPos, n);
  i.bodyPos += n;
  return n;
}

bool HttpResponse::waiting() const { return impl_->waiting.load(); }

std::string HttpResponse::ReadAll(size_t limit) {
  std::string out;
  char chunk[16 * 1024];
  for (;;) {
    const size_t n = Read(chunk, sizeof chunk);
    if (n == 0) return out;
    // Tested before appending, so out never passes limit; a body of exactly limit bytes is
    // accepted.
    if (out.size() + n > limit) throw HttpError(HttpError::Kind::Other, "The answer is longer than allowed");
    out.append(chunk, n);
  }
}

}  // namespace rt
