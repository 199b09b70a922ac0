#pragma once
// The local web server of the tests and demos: serves folders and in-memory files over HTTP/1.1
// (or HTTPS with a given certificate) on 127.0.0.1 with a port the system picks, with byte
// ranges, and with faults injected per path: a status, a redirect, a delay, a stall, a drip, a body cut
// short, no announced length, a range ignored. Every connection is closed after its answer.
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace peers {

struct HttpRequestRecord {
  std::string method;
  std::string path;  // without the query
  std::string query;
  std::string range;                           // the Range header, "" when absent
  std::map<std::string, std::string> headers;  // names in lower case
  std::string body;
};

struct HttpReply {
  int status = 200;
  std::string body;
  std::string contentType = "application/octet-stream";
  std::vector<std::pair<std::string, std::string>> headers;
};

struct HttpFault {
  int status = 0;            // answer with this status (and a short text body)
  std::string redirectTo;    // answer 302 with this Location (a path or a URL)
  int delayMs = 0;           // wait this long before answering
  bool stall = false;        // never answer (until ReleaseStalled or the server stops); with
                             // truncateAt: send that much, then hold the connection open
  int64_t truncateAt = -1;   // announce the whole length, send this many body bytes, close
  bool noLength = false;     // no Content-Length; the close ends the body
  bool ignoreRange = false;  // answer a range request with the whole file (200)
  int dripBytes = 0;         // send the body this many bytes at a time ...
  int dripEveryMs = 0;       // ... with this pause between pieces
  int times = -1;            // how many requests it applies to (-1: all)
};

// A fault from JSON with the member names as keys (missing keys keep the defaults). Throws
// std::invalid_argument for text that is not a JSON object, or a number that is not a whole number
// fitting its member, and the JSON library's errors for values of another kind.
HttpFault HttpFaultFromJson(const std::string& json);

class HttpFileServer {
 public:
  struct Options {
    std::string host = "127.0.0.1";
    uint16_t port = 0;
    // PEM files: given both, the server speaks HTTPS.
    std::string certFile;
    std::string keyFile;
  };
  explicit HttpFileServer(Options options);
  HttpFileServer() : HttpFileServer(Options{}) {}
  HttpFileServer(const HttpFileServer&) = delete;
  HttpFileServer& operator=(const HttpFileServer&) = delete;
  ~HttpFileServer();

  uint16_t port() const { return port_; }
  // "http://127.0.0.1:port" (or https).
  std::string BaseUrl() const;

  // Files under `dir` answer paths below `prefix` ("/" for all). Later mounts win on overlap.
  void Mount(std::string prefix, std::filesystem::path dir);
  void Put(std::string path, std::string body, std::string contentType = "application/octet-stream");
  void Remove(const std::string& path);
  // A scripted answer for a path (any method); runs on the server's thread.
  void Handle(std::string path, std::function<HttpReply(const HttpRequestRecord&)> handler);
  // The same for every path `matches` accepts (after exact handlers and files).
  void HandleMatching(std::function<bool(const std::string& path)> matches,
                      std::function<HttpReply(const HttpRequestRecord&)> handler);
  void SetFault(std::string path, HttpFault fault);
  void ClearFaults();
  // Closes the connections held by a stall.
  void ReleaseStalled();

  int Hits(const std::string& path) const;
  // Waits (real time, bounded) until `path` was asked `count` times.
  bool WaitForHits(const std::string& path, int count, std::chrono::milliseconds timeout) const;
  std::vector<HttpRequestRecord> Requests() const;

  struct Impl;

 private:
  std::unique_ptr<Impl> impl_;
  uint16_t port_ = 0;
  bool tls_ = false;
  std::string host_;
};

// Readers of what a client sends, over its bytes alone.

// Decodes "%xx"; false for a "%" without two hex digits after it.
bool PercentDecode(std::string_view in, std::string& out);

// What a Range header asks of a body of `size` bytes. Part: bytes `from`..`to` (206); Whole: no
// range served, the whole body goes with 200 (another unit, a list of ranges, or a range that is
// not valid, such as an end before the start); Unsatisfiable: 416 (a start at or past the end).
enum class RangeAnswer { Whole, Part, Unsatisfiable };
RangeAnswer ParseRange(std::string_view header, int64_t size, int64_t& from, int64_t& to);

// The request line and the headers of a head (up to its blank line). False for a head to answer
// with 400: no method and target, or a Content-Length that is not a number of 0..16 MiB.
bool ParseRequestHead(std::string_view head, HttpRequestRecord& req, int64_t& contentLength);

// The local file for a request path below a mount, or nothing when the path leaves the folder
// (after decoding %xx) or names no regular file.
std::optional<std::filesystem::path> ResolveUnder(const std::filesystem::path& dir, const std::string& relative);

}  // namespace peers
