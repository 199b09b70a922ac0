#pragma once
// The game-thread HTTP form: a GET (or form POST) sent as an async operation. Transfers run on
// the web worker thread (curl multi, redirects followed); their completions reach the game
// thread at the start of a frame, where every result field is set and the operation completes.
//
//   auto req = rt::WebRequest::Get(url);
//   co_await req->SendWebRequest();       // in a routine
//   if (req->result() == rt::WebRequest::Result::Success) Use(req->text());
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "runtime/engine/object.h"
#include "runtime/engine/scene.h"

namespace rt {

class Texture2D;
class WebRequest;

class WebRequestAsyncOperation final : public AsyncOperation {
 public:
  WebRequest* webRequest() const { return request_.get(); }

 private:
  friend class WebRequest;
  std::shared_ptr<WebRequest> request_;
};

class WebRequest : public std::enable_shared_from_this<WebRequest> {
 public:
  enum class Result { InProgress, Success, ConnectionError, ProtocolError, DataProcessingError };

  static std::shared_ptr<WebRequest> Get(std::string url);
  // A form POST (application/x-www-form-urlencoded).
  static std::shared_ptr<WebRequest> Post(std::string url,
                                          const std::vector<std::pair<std::string, std::string>>& form);
  // A GET whose body is decoded into a texture when it succeeds.
  static std::shared_ptr<WebRequest> GetTexture(std::string url);
  // An asynchronous read of a local file, as a request of "file://" + the absolute `path`: the
  // body is the file's bytes. Only this form reads files; the others take web addresses only.
  static std::shared_ptr<WebRequest> GetLocalFile(const std::string& path);

  // Settings, before SendWebRequest.
  // Seconds of the injected clock after which the request fails with "Request timed out"; 0: none.
  int timeout = 0;
  long redirectLimit = 32;
  // A PEM bundle of trusted certificates instead of the system's.
  std::string caFile;
  void SetRequestHeader(const std::string& name, const std::string& value);

  // Starts the transfer (once; a later call returns the same operation, or a completed one).
  std::shared_ptr<WebRequestAsyncOperation> SendWebRequest();
  // Ends a running request now with "Request aborted".
  void Abort();

  // Results, on the game thread once done.
  bool isDone() const { return result_ != Result::InProgress; }
  Result result() const { return result_; }
  bool isNetworkError() const { return result_ == Result::ConnectionError; }
  bool isHttpError() const { return result_ == Result::ProtocolError; }
  // 0 when no answer came.
  long responseCode() const { return responseCode_; }
  const std::string& error() const { return error_; }
  const std::string& url() const { return url_; }
  const std::string& method() const { return method_; }
  std::string GetResponseHeader(const std::string& name) const;
  // The body as text, and as bytes.
  const std::string& text() const { return body_; }
  const uint8_t* data() const { return reinterpret_cast<const uint8_t*>(body_.data()); }
  size_t dataSize() const { return body_.size(); }
  uint64_t downloadedBytes() const { return body_.size(); }
  // The decoded texture of GetTexture (caller-owned engine object), or null.
  Texture2D* texture() const;

  ~WebRequest();

  // Blocks (real time, at most `timeoutMs`) until a finished transfer waits to be handed to the
  // game thread; for hosts and tests that have nothing else to do meanwhile.
  static bool WaitForCompletions(int timeoutMs);
  // Engine-internal: the frame-start step of the web layer.
  static void DeliverCompletions();
  static size_t inFlight();
  struct Transfer;  // internal
  // Internal (test resets): ends without completing the operation, whose callbacks may belong
  // to what is gone.
  void Drop();

 private:
  WebRequest(std::string url, std::string method);
  void Finish(Result result, long code, std::string error);

  std::string url_;
  std::string method_;
  std::string postBody_;
  std::vector<std::string> headers_;
  bool wantTexture_ = false;
  bool localFile_ = false;
  int64_t startTicks_ = 0;
  std::shared_ptr<Transfer> transfer_;
  // The operation holds the request, not the other way round (no cycle).
  std::weak_ptr<WebRequestAsyncOperation> operation_;
  bool sent_ = false;
  Result result_ = Result::InProgress;
  long responseCode_ = 0;
  std::string error_;
  std::string body_;
  std::vector<std::pair<std::string, std::string>> responseHeaders_;
  Ref<Texture2D> texture_;
};

// The texture of a GetTexture request (null until done, or when decoding failed).
struct DownloadHandlerTexture {
  static Texture2D* GetContent(const WebRequest& request) { return request.texture(); }
};

}  // namespace rt
