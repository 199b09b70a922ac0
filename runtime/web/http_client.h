#pragma once
// The worker-thread HTTP form: a blocking HTTP/1.1 GET with "Connection: close" for download
// threads. Statuses of 400 and above arrive as errors whose text holds the status number; a
// failed connection's text holds "Connect" and a time-out's "timed" (callers sort errors by
// these words). Redirects are not followed unless asked: a 302 is an answer with its Location.
// Time-outs are measured on the injected clock; an abort flag is looked at every few ms.
#include <atomic>
#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>

namespace rt {

class Clock;

class HttpError : public std::runtime_error {
 public:
  enum class Kind { Connect, Timeout, Status, Trust, Aborted, Other };
  HttpError(Kind kind, const std::string& text, int status = 0)
      : std::runtime_error(text), kind_(kind), status_(status) {}
  Kind kind() const { return kind_; }
  // The answer's status for Kind::Status, else 0.
  int status() const { return status_; }

 private:
  Kind kind_;
  int status_;
};

struct HttpGetOptions {
  std::string url;
  // Asks for the bytes from this offset to the end ("Range: bytes=N-"); below 0: no range.
  int64_t rangeFrom = -1;
  // Until the answer's status line and headers are in.
  int answerTimeoutMs = 10000;
  // Between two pieces of the body.
  int readWriteTimeoutMs = 10000;
  bool followRedirects = false;
  // A PEM bundle of trusted certificates instead of the system's.
  std::string caFile;
  // Set from any thread to stop the request; the blocked call throws Kind::Aborted.
  const std::atomic<bool>* abort = nullptr;
  // Null: the engine's injected clock.
  Clock* clock = nullptr;
};

// One answer; use it on the thread that made it.
class HttpResponse {
 public:
  // Sends the GET and returns once the answer's headers are in. Throws HttpError.
  static std::unique_ptr<HttpResponse> Get(const HttpGetOptions& options);
  ~HttpResponse();
  HttpResponse(const HttpResponse&) = delete;
  HttpResponse& operator=(const HttpResponse&) = delete;

  int status() const;
  const std::string& reason() const;
  // The announced body length; -1 when the answer announces none.
  int64_t contentLength() const;
  // A header of the answer (name in any case); "" when absent.
  std::string header(std::string_view name) const;
  std::string location() const { return header("Location"); }

  // Up to `size` body bytes; 0 once the body ended (also when the connection closed before the
  // announced length: the caller compares counts). Throws HttpError on a time-out, an abort or
  // a broken connection.
  size_t Read(void* buffer, size_t size);
  // Reads the rest of the body (bounded by `limit` bytes; more throws Kind::Other).
  std::string ReadAll(size_t limit = size_t(64) << 20);
  // True while a Read waits for the network (any thread may look; lets a test move a manual
  // clock once the reader is blocked).
  bool waiting() const;

 private:
  struct Impl;
  explicit HttpResponse(std::unique_ptr<Impl> impl);
  std::unique_ptr<Impl> impl_;
};

}  // namespace rt
