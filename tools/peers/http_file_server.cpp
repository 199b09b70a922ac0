/*
 * Answers HTTP or HTTPS requests from mounted directories, in-memory bodies and handler functions,
 * and can spoil chosen answers with faults. One I/O thread runs the acceptor and the connections;
 * a connection reads one request, has Route turn it into a Plan, writes that plan out and closes.
 * The public methods work on tables under a mutex, which Route also takes while it looks a request
 * up, so other threads may change the answers while the server runs. Work on stalled connections
 * is posted to the I/O thread instead.
 */
#include "tools/peers/http_file_server.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <fstream>
#include <limits>
#include <list>

#include <asio/buffer.hpp>
#include <asio/io_context.hpp>
#include <asio/ip/tcp.hpp>
#include <asio/read.hpp>
#include <asio/read_until.hpp>
#include <asio/ssl.hpp>
#include <asio/steady_timer.hpp>
#include <asio/streambuf.hpp>
#include <asio/write.hpp>
#include <nlohmann/json.hpp>

#include "runtime/engine/record_json.h"
#include "tools/peers/json_numbers.h"

namespace peers {

namespace fs = std::filesystem;

namespace {

// A code not listed, such as 418, still needs a phrase in the status line and gets "Status".
const char* Reason(int status) {
  switch (status) {
    case 200:
      return "OK";
    case 206:
      return "Partial Content";
    case 301:
      return "Moved Permanently";
    case 302:
      return "Found";
    case 304:
      return "Not Modified";
    case 400:
      return "Bad Request";
    case 403:
      return "Forbidden";
    case 404:
      return "Not Found";
    case 405:
      return "Method Not Allowed";
    case 416:
      return "Range Not Satisfiable";
    case 500:
      return "Internal Server Error";
    case 503:
      return "Service Unavailable";
    default:
      return "Status";
  }
}

// tolower is undefined for a negative char, so each byte goes through unsigned char first.
std::string Lower(std::string s) {
  for (auto& c : s) c = char(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

constexpr int64_t kMaxRequestBody = 16 * 1024 * 1024;

std::string Trim(std::string_view s) {
  size_t a = 0, b = s.size();
  while (a < b && (s[a] == ' ' || s[a] == '\t')) ++a;
  while (b > a && (s[b - 1] == ' ' || s[b - 1] == '\t' || s[b - 1] == '\r')) --b;
  return std::string(s.substr(a, b - a));
}

}  // namespace

// False when a % is not followed by two hex digits; `out` then holds what was decoded so far.
// "a%20b" gives "a b", while "a%2" fails the length test with i = 1 and a size of 3. A plus sign
// is kept as it is.
bool PercentDecode(std::string_view in, std::string& out) {
  out.clear();
  for (size_t i = 0; i < in.size(); ++i) {
    if (in[i] != '%') {
      out.push_back(in[i]);
      continue;
    }
    if (i + 2 >= in.size()) return false;
    unsigned v = 0;
    auto [p, ec] = std::from_chars(in.data() + i + 1, in.data() + i + 3, v, 16);
    // from_chars stops at the first character that is no hex digit: "%4g" reads as 4, and only the
    // end pointer shows the mistake.
    if (ec != std::errc() || p != in.data() + i + 3) return false;
    out.push_back(char(v));
    i += 2;
  }
  return true;
}

// `from` and `to` are inclusive and written only for Part. With a size of 1000, "bytes=0-99" gives
// 0 to 99, "bytes=900-" gives 900 to 999 and "bytes=-200" gives 800 to 999. A header that cannot
// be read as one range yields Whole, so the client gets the full body; a start at or past the end
// yields Unsatisfiable.
RangeAnswer ParseRange(std::string_view header, int64_t size, int64_t& from, int64_t& to) {
  // `ranges` and the views cut from it point into this string, so it has to outlive them.
  const std::string h = Trim(header);
  if (Lower(h.substr(0, 6)) != "bytes=") return RangeAnswer::Whole;
  const std::string_view ranges = std::string_view(h).substr(6);
  const size_t dash = ranges.find('-');
  // One range only: a list would need a multipart answer, and the whole body is as good.
  if (dash == std::string_view::npos || ranges.find(',') != std::string_view::npos) return RangeAnswer::Whole;
  // The whole text must be one number that fits: "12x", an empty text and an overflow all fail.
  auto num = [](std::string_view t, int64_t& v) {
    auto [p, ec] = std::from_chars(t.data(), t.data() + t.size(), v);
    return !t.empty() && ec == std::errc() && p == t.data() + t.size() && v >= 0;
  };
  const std::string_view first = ranges.substr(0, dash), last = ranges.substr(dash + 1);
  int64_t a = 0, b = 0;
  if (first.empty()) {  // "-N": the last N bytes
    if (!num(last, b)) return RangeAnswer::Whole;
    if (b == 0 || size <= 0) return RangeAnswer::Unsatisfiable;
    // A suffix longer than the body means all of it: 5000 asked of 1000 bytes starts at 0.
    from = size - std::min(b, size);
    to = size - 1;
    return RangeAnswer::Part;
  }
  if (!num(first, a)) return RangeAnswer::Whole;
  if (last.empty())
    b = std::numeric_limits<int64_t>::max();
  else if (!num(last, b))
    return RangeAnswer::Whole;
  if (b < a) return RangeAnswer::Whole;  // an end before the start is no range at all
  if (a >= size) return RangeAnswer::Unsatisfiable;
  from = a;
  to = std::min(b, size - 1);
  return RangeAnswer::Part;
}

// The target is what lies between the first and the last space of the first line, so a line with
// fewer than two spaces is refused. After a false return `req` may be partly filled. The path
// stays percent-encoded: hits, faults, handlers and in-memory files go by that raw text, and only
// ResolveUnder decodes it.
bool ParseRequestHead(std::string_view head, HttpRequestRecord& req, int64_t& contentLength) {
  req = {};
  contentLength = 0;
  const size_t lineEnd = head.find("\r\n");
  const std::string_view line = head.substr(0, lineEnd);
  const size_t s1 = line.find(' '), s2 = line.rfind(' ');
  if (s1 == std::string_view::npos || s2 == s1) return false;
  req.method = std::string(line.substr(0, s1));
  std::string target(line.substr(s1 + 1, s2 - s1 - 1));
  if (target.rfind("http://", 0) == 0 || target.rfind("https://", 0) == 0) {
    const size_t slash = target.find('/', target.find("//") + 2);
    target = slash == std::string::npos ? "/" : target.substr(slash);
  }
  const size_t q = target.find('?');
  req.path = target.substr(0, q);
  if (q != std::string::npos) req.query = target.substr(q + 1);
  size_t pos = lineEnd == std::string_view::npos ? head.size() : lineEnd + 2;
  while (pos < head.size()) {
    const size_t end = head.find("\r\n", pos);
    if (end == std::string_view::npos || end == pos) break;
    const std::string_view h = head.substr(pos, end - pos);
    const size_t colon = h.find(':');
    // Names are stored in lower case, so the lookups below need one spelling. A repeated header
    // keeps its last value, and a line without a colon is passed over.
    if (colon != std::string_view::npos) req.headers[Lower(Trim(h.substr(0, colon)))] = Trim(h.substr(colon + 1));
    pos = end + 2;
  }
  if (auto r = req.headers.find("range"); r != req.headers.end()) req.range = r->second;
  // The value must be a whole number from 0 to kMaxRequestBody. Without the header the body counts
  // as empty.
  if (auto c = req.headers.find("content-length"); c != req.headers.end()) {
    const std::string& v = c->second;
    auto [p, ec] = std::from_chars(v.data(), v.data() + v.size(), contentLength);
    if (ec != std::errc() || p != v.data() + v.size() || contentLength < 0 || contentLength > kMaxRequestBody)
      return false;
  }
  return true;
}

// Maps a request path to a regular file inside `dir`, or gives nothing. Decoding comes first, so
// that the checks after it see "%2e%2e" as "..".
std::optional<fs::path> ResolveUnder(const fs::path& dir, const std::string& relative) {
  std::string decoded;
  if (!PercentDecode(relative, decoded)) return std::nullopt;
  if (decoded.find('\0') != std::string::npos || decoded.find('\\') != std::string::npos) return std::nullopt;
  // The leading slash has to go: joined to `root` below, an absolute path would replace it.
  fs::path rel = fs::path(decoded).relative_path();
  for (const auto& part : rel)
    if (part == "..") return std::nullopt;
  std::error_code ec;
  const fs::path root = fs::weakly_canonical(dir, ec);
  if (ec) return std::nullopt;
  const fs::path full = fs::weakly_canonical(root / rel, ec);
  if (ec) return std::nullopt;
  // Symbolic links that lead outside are refused too.
  auto [r, f] = std::mismatch(root.begin(), root.end(), full.begin(), full.end());
  // Whole path components were compared, not characters, so a root of /srv/data does not take in
  // /srv/data2.
  if (r != root.end()) return std::nullopt;
  if (!fs::is_regular_file(full, ec)) return std::nullopt;
  return full;
}

// What one answer sends: a header block, then `length` body bytes from a string or a file.
struct Plan {
  int status = 200;
  std::string head;
  std::string text;    // body when not from a file
  fs::path file;       // body from here when set
  int64_t offset = 0;  // into the file or the text
  // Counts down as WriteBody sends, and can start below the Content-Length written in `head`.
  int64_t length = 0;  // body bytes to send
  int delayMs = 0;
  bool stall = false;          // hold without answering
  bool holdAfterBody = false;  // hold once the (cut) body went out
  int dripBytes = 0;           // body pieces of this size ...
  int dripEveryMs = 0;         // ... this far apart
};

struct HttpFileServer::Impl {
  // Declared first and so destroyed last: the acceptor, and the sockets and timers of held
  // connections, need it until they are gone.
  asio::io_context io{1};
  asio::ip::tcp::acceptor acceptor{io};
  std::unique_ptr<asio::ssl::context> tls;
  std::thread thread;
  std::string baseUrl;

  // Guards the tables from `mounts` down to `requests`.
  mutable std::mutex mutex;
  mutable std::condition_variable hitsChanged;
  std::vector<std::pair<std::string, fs::path>> mounts;
  std::map<std::string, std::pair<std::string, std::string>> files;  // path -> body, type
  std::map<std::string, std::function<HttpReply(const HttpRequestRecord&)>> handlers;
  // Tried in the order they were added, and only for a path with no handler or in-memory file of
  // its own.
  std::vector<std::pair<std::function<bool(const std::string&)>, std::function<HttpReply(const HttpRequestRecord&)>>>
      matchers;
  std::map<std::string, HttpFault> faults;
  std::map<std::string, int> hits;
  std::vector<HttpRequestRecord> requests;
  // Connections held open by a stall (I/O thread only).
  std::list<std::shared_ptr<void>> stalled;
  // `stalled` has lost the connection's type, so each entry there has a function here that can
  // still call Close.
  std::vector<std::function<void()>> stallClosers;

  Plan Route(const HttpRequestRecord& req);
  void Accept();
};

namespace {

template <class Stream>
asio::ip::tcp::socket& Lowest(Stream& s) {
  // Decided at compile time, because a plain socket has no next_layer() to call.
  if constexpr (std::is_same_v<Stream, asio::ip::tcp::socket>)
    return s;
  else
    return s.next_layer();
}

// Serves one request over a plain or a TLS socket. Each pending operation holds a shared pointer
// to the connection, which is destroyed once a callback returns without starting another step,
// unless Hold has stored it. The steps follow one another on the I/O thread, so the members need
// no lock.
template <class Stream>
class Connection : public std::enable_shared_from_this<Connection<Stream>> {
 public:
  template <class... A>
  Connection(HttpFileServer::Impl& server, A&&... args)
      : server_(server), stream_(std::forward<A>(args)...), timer_(server.io), in_(64 * 1024) {}

  void Start() {
    auto self = this->shared_from_this();
    if constexpr (std::is_same_v<Stream, asio::ip::tcp::socket>) {
      ReadHead();
    } else {
      stream_.async_handshake(asio::ssl::stream_base::server, [self](const std::error_code& ec) {
        if (!ec) self->ReadHead();
      });
    }
  }
  // Errors are dropped, since the peer may be gone or the socket closed already.
  void Close() {
    std::error_code ignored;
    Lowest(stream_).shutdown(asio::ip::tcp::socket::shutdown_both, ignored);
    Lowest(stream_).close(ignored);
  }

 private:
  void ReadHead() {
    auto self = this->shared_from_this();
    // If the 64 KiB buffer fills up without a blank line, this ends in an error and the connection
    // closes unanswered. On success `n` counts through the blank line, and bytes read beyond it
    // stay in the buffer as the start of the body.
    asio::async_read_until(stream_, in_, "\r\n\r\n", [self](const std::error_code& ec, size_t n) {
      if (ec) return self->Close();
      self->ParseHead(n);
    });
  }

  void ParseHead(size_t n) {
    std::string head(asio::buffers_begin(in_.data()), asio::buffers_begin(in_.data()) + std::ptrdiff_t(n));
    in_.consume(n);
    int64_t length = 0;
    if (!ParseRequestHead(head, req_, length)) return Answer400();
    // With a Content-Length of 10 and 4 bytes already buffered, 6 more are read.
    const int64_t have = int64_t(in_.size());
    if (have >= length) return GotBody(size_t(length));
    auto self = this->shared_from_this();
    asio::async_read(stream_, in_, asio::transfer_exactly(size_t(length - have)),
                     [self, length](const std::error_code& ec, size_t) {
                       if (ec) return self->Close();
                       self->GotBody(size_t(length));
                     });
  }

  void GotBody(size_t length) {
    req_.body.assign(asio::buffers_begin(in_.data()), asio::buffers_begin(in_.data()) + std::ptrdiff_t(length));
    in_.consume(length);
    // Route and the handler it may call run right here on the I/O thread, so a slow handler holds
    // up the other connections too.
    plan_ = server_.Route(req_);
    // A stall wins over a delay: not even the head is sent.
    if (plan_.stall) return Hold();
    if (plan_.delayMs > 0) {
      timer_.expires_after(std::chrono::milliseconds(plan_.delayMs));
      auto self = this->shared_from_this();
      timer_.async_wait([self](const std::error_code& ec) {
        if (!ec) self->WriteHead();
      });
      return;
    }
    WriteHead();
  }

  // Keeps the connection open without sending more, until released or the server stops.
  void Hold() {
    // No operation is pending now to keep the object alive, so `stalled` does. The closer has only
    // a weak pointer, which leaves clearing `stalled` to free the connection.
    auto self = this->shared_from_this();
    server_.stalled.push_back(self);
    server_.stallClosers.push_back([weak = std::weak_ptr<Connection>(self)] {
      if (auto c = weak.lock()) c->Close();
    });
  }

  // Goes round Route, so a request that cannot be parsed appears in neither the hits nor the
  // request list and meets no fault.
  void Answer400() {
    plan_ = {};
    plan_.status = 400;
    plan_.text = "bad request";
    plan_.length = int64_t(plan_.text.size());
    plan_.head =
        "HTTP/1.1 400 Bad Request\r\nContent-Length: " + std::to_string(plan_.length) + "\r\nConnection: close\r\n\r\n";
    WriteHead();
  }

  void WriteHead() {
    if (!plan_.file.empty()) {
      file_.open(plan_.file, std::ios::binary);
      file_.seekg(plan_.offset);
    }
    auto self = this->shared_from_this();
    // async_write does not copy the text: it must stay unchanged in `plan_` until the callback,
    // and `self` keeps it alive.
    asio::async_write(stream_, asio::buffer(plan_.head), [self](const std::error_code& ec, size_t) {
      if (ec) return self->Close();
      self->WriteBody();
    });
  }

  // Sends one piece and is started again from the callback until `length` reaches 0, so a file is
  // not loaded whole. Without a drip, 150000 bytes go out as 65536, 65536 and 18928. With
  // dripBytes 10 and dripEveryMs 50, 25 bytes go out as 10, 10 and 5 with two pauses between them.
  void WriteBody() {
    if (plan_.length <= 0) return Finish();
    const int64_t piece = plan_.dripBytes > 0 ? plan_.dripBytes : 64 * 1024;
    const size_t n = size_t(std::min<int64_t>(plan_.length, piece));
    chunk_.resize(n);
    if (!plan_.file.empty()) {
      file_.read(chunk_.data(), std::streamsize(n));
      // The file could not give the bytes Route measured. The head has already gone out, so
      // cutting the connection is the only way left to show the failure.
      if (size_t(file_.gcount()) != n) return Close();
    } else {
      chunk_.assign(plan_.text, size_t(plan_.offset), n);
      plan_.offset += int64_t(n);
    }
    plan_.length -= int64_t(n);
    auto self = this->shared_from_this();
    asio::async_write(stream_, asio::buffer(chunk_), [self](const std::error_code& ec, size_t) {
      if (ec) return self->Close();
      if (self->plan_.dripBytes <= 0 || self->plan_.dripEveryMs <= 0 || self->plan_.length <= 0)
        return self->WriteBody();
      self->timer_.expires_after(std::chrono::milliseconds(self->plan_.dripEveryMs));
      self->timer_.async_wait([self](const std::error_code& wait) {
        if (!wait) self->WriteBody();
      });
    });
  }

  // A connection carries one answer, so the close also marks the end of a body sent without a
  // Content-Length.
  void Finish() {
    if (plan_.holdAfterBody) return Hold();
    // The peer reads until the close; a TLS close notify is not waited for.
    Close();
  }

  HttpFileServer::Impl& server_;
  Stream stream_;
  asio::steady_timer timer_;
  asio::streambuf in_;
  HttpRequestRecord req_;
  Plan plan_;
  std::ifstream file_;
  std::string chunk_;
};

}  // namespace

// Decides the whole answer before a byte is sent. A status or redirect fault comes first, then the
// path's own handler, its in-memory file, the first matching test function and last the mounts.
// The other faults only alter how the answer found is sent.
Plan HttpFileServer::Impl::Route(const HttpRequestRecord& req) {
  Plan plan;
  HttpFault fault;
  bool faulted = false;
  std::function<HttpReply(const HttpRequestRecord&)> handler;
  std::optional<std::pair<std::string, std::string>> memory;
  std::vector<std::pair<std::string, fs::path>> mountList;
  {
    // What is needed gets copied out under the lock. The handler and the file system calls below
    // then run without it, so a handler may itself call Put or SetFault.
    std::lock_guard lock(mutex);
    ++hits[req.path];
    requests.push_back(req);
    // `times` is the number of requests still to spoil: above 0 it goes down by one, 0 means used
    // up, and a negative value never runs out.
    if (auto f = faults.find(req.path); f != faults.end() && f->second.times != 0) {
      fault = f->second;
      faulted = true;
      if (f->second.times > 0) --f->second.times;
    }
    if (auto h = handlers.find(req.path); h != handlers.end()) handler = h->second;
    if (auto m = files.find(req.path); m != files.end()) memory = m->second;
    if (!handler && !memory)
      for (auto& [matches, h] : matchers)
        if (matches(req.path)) {
          handler = h;
          break;
        }
    mountList = mounts;
  }
  // Waiters wake before the answer is sent: a hit means that the request arrived, not that it was
  // served.
  hitsChanged.notify_all();

  auto head = [&](int status, int64_t length, const std::string& type,
                  const std::vector<std::pair<std::string, std::string>>& extra, bool announce) {
    std::string h = "HTTP/1.1 " + std::to_string(status) + " " + Reason(status) + "\r\n";
    if (announce) h += "Content-Length: " + std::to_string(length) + "\r\n";
    if (!type.empty()) h += "Content-Type: " + type + "\r\n";
    for (auto& [k, v] : extra) h += k + ": " + v + "\r\n";
    h += "Connection: close\r\n\r\n";
    return h;
  };
  auto textAnswer = [&](int status, std::string body, std::vector<std::pair<std::string, std::string>> extra = {}) {
    plan.status = status;
    plan.text = std::move(body);
    plan.length = int64_t(plan.text.size());
    plan.head = head(status, plan.length, "text/plain", extra, true);
  };

  if (faulted) {
    plan.delayMs = fault.delayMs;
    // With truncateAt set, a stall lets the body go out first and hangs after it; without it, the
    // stall comes before the head.
    plan.stall = fault.stall && fault.truncateAt < 0;
    plan.holdAfterBody = fault.stall && fault.truncateAt >= 0;
    plan.dripBytes = std::max(0, fault.dripBytes);
    plan.dripEveryMs = std::max(0, fault.dripEveryMs);
    // Answers whether or not the path exists, and the handler is not called.
    if (fault.status != 0) {
      textAnswer(fault.status, std::to_string(fault.status) + " " + Reason(fault.status));
      return plan;
    }
    if (!fault.redirectTo.empty()) {
      // A target that starts with a slash is on this server and gets its scheme, host and port put
      // in front.
      const std::string target = fault.redirectTo.front() == '/' ? baseUrl + fault.redirectTo : fault.redirectTo;
      textAnswer(302, "moved", {{"Location", target}});
      return plan;
    }
  }

  // The body: a scripted answer, an in-memory file or a mounted file.
  std::string type = "application/octet-stream";
  // Below 0 means that nothing was found. An empty body has size 0 and is still a find.
  int64_t size = -1;
  std::vector<std::pair<std::string, std::string>> extra;
  if (handler) {
    HttpReply r = handler(req);
    // Such an answer goes out as scripted: Range and truncateAt do not touch it, though a delay or
    // a drip still applies.
    if (r.status != 200 && r.status != 206) {
      plan.status = r.status;
      plan.text = std::move(r.body);
      plan.length = int64_t(plan.text.size());
      plan.head = head(r.status, plan.length, r.contentType, r.headers, true);
      return plan;
    }
    plan.text = std::move(r.body);
    type = r.contentType;
    extra = r.headers;
    size = int64_t(plan.text.size());
  } else if (memory) {
    plan.text = memory->first;
    type = memory->second;
    size = int64_t(plan.text.size());
  } else {
    // The newest mount is asked first. If it lacks the file the search goes on, so a later mount
    // lays its files over those of an earlier one with the same prefix.
    for (auto it = mountList.rbegin(); it != mountList.rend(); ++it) {
      const std::string& prefix = it->first;
      if (req.path.rfind(prefix, 0) != 0) continue;
      // A prefix ends at a path component: "/data" takes "/data" and "/data/x" but not
      // "/database".
      if (prefix.back() != '/' && req.path.size() > prefix.size() && req.path[prefix.size()] != '/') continue;
      if (auto file = ResolveUnder(it->second, req.path.substr(prefix.size()))) {
        std::error_code ec;
        plan.file = *file;
        size = int64_t(fs::file_size(*file, ec));
        // A failed file_size returns the largest unsigned value, which became -1 in `size`, so the
        // request ends as a 404.
        if (ec) plan.file.clear();
        break;
      }
    }
  }
  if (size < 0) {
    textAnswer(404, "404 Not Found");
    return plan;
  }

  int status = 200;
  int64_t from = 0, to = size - 1;
  if (!req.range.empty() && !(faulted && fault.ignoreRange)) {
    switch (ParseRange(req.range, size, from, to)) {
      case RangeAnswer::Unsatisfiable:
        plan.file.clear();
        textAnswer(416, "416 Range Not Satisfiable", {{"Content-Range", "bytes */" + std::to_string(size)}});
        return plan;
      case RangeAnswer::Part:
        status = 206;
        extra.push_back(
            {"Content-Range", "bytes " + std::to_string(from) + "-" + std::to_string(to) + "/" + std::to_string(size)});
        break;
      case RangeAnswer::Whole:
        from = 0;
        to = size - 1;
        break;
    }
  }
  plan.status = status;
  plan.offset = from;
  const int64_t announced = to - from + 1;
  plan.length = announced;
  // Only the bytes sent are cut, not the length announced. For "bytes=100-299" with truncateAt 50
  // the head promises 200 bytes and 50 follow, which the client sees as a broken transfer.
  if (faulted && fault.truncateAt >= 0) plan.length = std::min(plan.length, fault.truncateAt);
  plan.head = head(status, announced, type, extra, !(faulted && fault.noLength));
  // Comes after the head is built, so HEAD gets the same headers as GET, with the full length, and
  // no body.
  if (req.method == "HEAD") plan.length = 0;
  return plan;
}

// Takes one connection and then arms itself again. A failed accept is skipped, but once the
// acceptor is closed the chain must end, or it would go on failing without pause.
void HttpFileServer::Impl::Accept() {
  acceptor.async_accept([this](const std::error_code& ec, asio::ip::tcp::socket socket) {
    if (!acceptor.is_open()) return;
    if (!ec) {
      if (tls) {
        auto c = std::make_shared<Connection<asio::ssl::stream<asio::ip::tcp::socket>>>(*this, std::move(socket), *tls);
        c->Start();
      } else {
        auto c = std::make_shared<Connection<asio::ip::tcp::socket>>(*this, std::move(socket));
        c->Start();
      }
    }
    Accept();
  });
}

// Listens before it returns, so a client can connect at once. TLS needs both the certificate and
// the key file; with either one absent the server speaks plain HTTP. An address that cannot be
// parsed or bound throws.
HttpFileServer::HttpFileServer(Options options) : impl_(std::make_unique<Impl>()), host_(options.host) {
  if (!options.certFile.empty() && !options.keyFile.empty()) {
    impl_->tls = std::make_unique<asio::ssl::context>(asio::ssl::context::tls_server);
    impl_->tls->use_certificate_chain_file(options.certFile);
    impl_->tls->use_private_key_file(options.keyFile, asio::ssl::context::pem);
    tls_ = true;
  }
  const asio::ip::tcp::endpoint endpoint(asio::ip::make_address(options.host), options.port);
  impl_->acceptor.open(endpoint.protocol());
  impl_->acceptor.set_option(asio::ip::tcp::acceptor::reuse_address(true));
  impl_->acceptor.bind(endpoint);
  impl_->acceptor.listen();
  // With port 0 the system picks a free one, so the real number is read back after the bind.
  port_ = impl_->acceptor.local_endpoint().port();
  // Set before the thread starts, since Route reads it without the lock.
  impl_->baseUrl = BaseUrl();
  impl_->Accept();
  impl_->thread = std::thread([this] { impl_->io.run(); });
}

HttpFileServer::~HttpFileServer() {
  asio::post(impl_->io, [this] {
    std::error_code ignored;
    impl_->acceptor.close(ignored);
    for (auto& close : impl_->stallClosers) close();
    impl_->stallClosers.clear();
    impl_->stalled.clear();
  });
  // Open transfers are cut off.
  impl_->io.stop();
  // The thread must have ended before `impl_` is destroyed, because its callbacks use it.
  impl_->thread.join();
}

std::string HttpFileServer::BaseUrl() const {
  return std::string(tls_ ? "https://" : "http://") + host_ + ":" + std::to_string(port_);
}

void HttpFileServer::Mount(std::string prefix, fs::path dir) {
  // Request paths start with a slash, so a prefix without one would not match. An empty prefix
  // becomes "/" and covers every path.
  if (prefix.empty() || prefix.front() != '/') prefix.insert(prefix.begin(), '/');
  std::lock_guard lock(impl_->mutex);
  impl_->mounts.emplace_back(std::move(prefix), std::move(dir));
}

// Replaces an earlier body for the path. An answer under way is not disturbed, as Route gave it a
// copy.
void HttpFileServer::Put(std::string path, std::string body, std::string contentType) {
  std::lock_guard lock(impl_->mutex);
  impl_->files[std::move(path)] = {std::move(body), std::move(contentType)};
}

// Uncovers what the in-memory file hid: the path falls back to a matching test function or a
// mount.
void HttpFileServer::Remove(const std::string& path) {
  std::lock_guard lock(impl_->mutex);
  impl_->files.erase(path);
}

// Wins over an in-memory file at the same path. The handler runs on the I/O thread, so it must not
// wait for another request to this server.
void HttpFileServer::Handle(std::string path, std::function<HttpReply(const HttpRequestRecord&)> handler) {
  std::lock_guard lock(impl_->mutex);
  impl_->handlers[std::move(path)] = std::move(handler);
}

// `matches` is called with the mutex held, so it must not call methods of the server that lock it.
// `handler` is called without it.
void HttpFileServer::HandleMatching(std::function<bool(const std::string&)> matches,
                                    std::function<HttpReply(const HttpRequestRecord&)> handler) {
  std::lock_guard lock(impl_->mutex);
  impl_->matchers.emplace_back(std::move(matches), std::move(handler));
}

// Missing members keep the defaults of HttpFault. Text that is not a JSON object throws
// std::invalid_argument.
HttpFault HttpFaultFromJson(const std::string& json) {
  rt::Json j;
  std::string why;
  if (!rt::ParseJson(json, j, why)) throw std::invalid_argument("fault: " + why);
  if (!j.is_object()) throw std::invalid_argument("fault: not a JSON object");
  HttpFault f;
  f.status = WholeNumberOr(j, "status", f.status);
  f.redirectTo = j.value("redirectTo", f.redirectTo);
  f.delayMs = WholeNumberOr(j, "delayMs", f.delayMs);
  f.stall = j.value("stall", f.stall);
  f.truncateAt = WholeNumberOr(j, "truncateAt", f.truncateAt);
  f.noLength = j.value("noLength", f.noLength);
  f.ignoreRange = j.value("ignoreRange", f.ignoreRange);
  f.dripBytes = WholeNumberOr(j, "dripBytes", f.dripBytes);
  f.dripEveryMs = WholeNumberOr(j, "dripEveryMs", f.dripEveryMs);
  f.times = WholeNumberOr(j, "times", f.times);
  return f;
}

// Replaces the path's earlier fault together with what was left of its count. The path is compared
// with the request's raw path, without the query.
void HttpFileServer::SetFault(std::string path, HttpFault fault) {
  std::lock_guard lock(impl_->mutex);
  impl_->faults[std::move(path)] = std::move(fault);
}

// Affects later requests only: connections already stalled stay held until ReleaseStalled.
void HttpFileServer::ClearFaults() {
  std::lock_guard lock(impl_->mutex);
  impl_->faults.clear();
}

// The stall lists belong to the I/O thread, so the work is posted and may not be done when this
// returns. The connections are closed, not answered. The closers run before `stalled` is cleared,
// while their weak pointers can still be locked.
void HttpFileServer::ReleaseStalled() {
  asio::post(impl_->io, [this] {
    for (auto& close : impl_->stallClosers) close();
    impl_->stallClosers.clear();
    impl_->stalled.clear();
  });
}

// Counts each parsed request since the start, spoiled ones included.
int HttpFileServer::Hits(const std::string& path) const {
  std::lock_guard lock(impl_->mutex);
  auto it = impl_->hits.find(path);
  return it == impl_->hits.end() ? 0 : it->second;
}

// `count` is a total since the start, not a number of new requests, so this returns true at once
// if it was reached before the call. False means that the time ran out.
bool HttpFileServer::WaitForHits(const std::string& path, int count, std::chrono::milliseconds timeout) const {
  std::unique_lock lock(impl_->mutex);
  return impl_->hitsChanged.wait_for(lock, timeout, [&] {
    auto it = impl_->hits.find(path);
    return it != impl_->hits.end() && it->second >= count;
  });
}

// Returns a copy, since the I/O thread may append to the list at any moment.
std::vector<HttpRequestRecord> HttpFileServer::Requests() const {
  std::lock_guard lock(impl_->mutex);
  return impl_->requests;
}

}  // namespace peers
