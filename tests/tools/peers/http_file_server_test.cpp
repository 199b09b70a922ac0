// The local web server's readers of requests: ranges, percent-decoding and request heads, alone
// and as a client on a socket sees them.
#include "tools/peers/http_file_server.h"

#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdint>
#include <string>

namespace {

using peers::RangeAnswer;

// The forms of a Range header, against bodies of 10 bytes (and 0).
TEST(HttpRanges, EachFormIsServedInPartWholeOrRefused) {
  // The sizes put rows on both sides of the edge: with 10 bytes, 9- is the last byte and 10- is
  // one past it. The end 9223372036854775807 is the largest int64_t, so adding one to it before
  // cutting it to the body would overflow. A start too big for int64_t counts as malformed and
  // gives Whole, not Unsatisfiable.
  struct Case {
    const char* header;
    int64_t size;
    RangeAnswer answer;
    // Both ends are inclusive: the last 3 of 10 bytes run from 10 - 3 = 7 to 9. The zeros in the
    // other rows are filler and are not compared.
    int64_t from, to;  // when Part
  } cases[] = {
      {"bytes=0-4", 10, RangeAnswer::Part, 0, 4},
      {"bytes=3-3", 10, RangeAnswer::Part, 3, 3},
      {"bytes=3-", 10, RangeAnswer::Part, 3, 9},
      {"bytes=9-", 10, RangeAnswer::Part, 9, 9},
      {"bytes=2-99", 10, RangeAnswer::Part, 2, 9},  // an end past the body stops at its end
      {"bytes=0-9223372036854775807", 10, RangeAnswer::Part, 0, 9},
      {"  bytes=1-2  ", 10, RangeAnswer::Part, 1, 2},
      {"Bytes=1-2", 10, RangeAnswer::Part, 1, 2},   // the unit is not case-sensitive
      {"bytes=-3", 10, RangeAnswer::Part, 7, 9},    // the last three bytes
      {"bytes=-30", 10, RangeAnswer::Part, 0, 9},   // more than there is: all of it
      {"bytes=3-1", 10, RangeAnswer::Whole, 0, 0},  // an end before the start is no range
      {"bytes=9-0", 10, RangeAnswer::Whole, 0, 0},
      {"bytes=10-", 10, RangeAnswer::Unsatisfiable, 0, 0},
      {"bytes=10-20", 10, RangeAnswer::Unsatisfiable, 0, 0},
      {"bytes=-0", 10, RangeAnswer::Unsatisfiable, 0, 0},
      {"bytes=0-", 0, RangeAnswer::Unsatisfiable, 0, 0},
      {"bytes=-5", 0, RangeAnswer::Unsatisfiable, 0, 0},
      {"bytes=0-1,4-5", 10, RangeAnswer::Whole, 0, 0},  // lists are served whole
      {"bytes=-", 10, RangeAnswer::Whole, 0, 0},
      {"bytes=a-3", 10, RangeAnswer::Whole, 0, 0},
      {"bytes=1-3x", 10, RangeAnswer::Whole, 0, 0},
      {"bytes=--3", 10, RangeAnswer::Whole, 0, 0},
      {"bytes=1--3", 10, RangeAnswer::Whole, 0, 0},
      {"bytes=99999999999999999999-", 10, RangeAnswer::Whole, 0, 0},
      {"bytes=1 - 3", 10, RangeAnswer::Whole, 0, 0},
      {"items=0-4", 10, RangeAnswer::Whole, 0, 0},
      {"bytes 0-4", 10, RangeAnswer::Whole, 0, 0},
      {"", 10, RangeAnswer::Whole, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.header);
    // No row expects -7, so an answer of Part that leaves either end unset fails below.
    int64_t from = -7, to = -7;
    EXPECT_EQ(peers::ParseRange(c.header, c.size, from, to), c.answer);
    if (c.answer == RangeAnswer::Part) {
      EXPECT_EQ(from, c.from);
      EXPECT_EQ(to, c.to);
      EXPECT_LE(from, to);
    }
  }
}

// The signed rows, %-1x and %+1, hold the decoder to two hex digits, since a general number parser
// such as strtol would take the sign.
TEST(HttpPercentDecoding, DecodesPairsAndRefusesBrokenEscapes) {
  struct Case {
    std::string in;
    bool ok;
    // A std::string keeps its length, so the %00 row can expect a single NUL byte; a C string
    // would end there and compare as empty.
    std::string out;
  } cases[] = {
      {"/plain/path.txt", true, "/plain/path.txt"},
      {"/a%20b", true, "/a b"},
      {"%2e%2E/%2F", true, "..//"},
      {"%00", true, std::string(1, '\0')},
      {"%ff%41", true,
       "\xff"
       "A"},
      {"", true, ""},
      {"%", false, ""},
      {"a%4", false, ""},
      {"%4g", false, ""},
      {"%-1x", false, ""},
      {"%+1", false, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.in);
    // Old content must be replaced, not appended to; the empty input shows it by expecting an
    // empty result. After a refusal the content is left unchecked.
    std::string out = "stale";
    EXPECT_EQ(peers::PercentDecode(c.in, out), c.ok);
    if (c.ok) {
      EXPECT_EQ(out, c.out);
    }
  }
}

TEST(HttpRequestHeads, ReadsLineAndHeadersAndRefusesBadLengths) {
  struct Case {
    std::string head;
    bool ok;
    // The target splits at the first question mark. A full URL loses its scheme and host, and the
    // path becomes / when nothing follows the host. The range is expected without its surrounding
    // spaces.
    std::string method, path, query, range;
    // 16777216, which is 16 * 1024 * 1024, is the largest length accepted, and one more refuses
    // the whole head. A head without Content-Length must give 0.
    int64_t length;
  } cases[] = {
      {"GET /a/b.txt?x=1&y HTTP/1.1\r\nHost: h\r\nRange:  bytes=1-2 \r\n\r\n", true, "GET", "/a/b.txt", "x=1&y",
       "bytes=1-2", 0},
      {"POST /up HTTP/1.1\r\ncontent-LENGTH: 12\r\n\r\n", true, "POST", "/up", "", "", 12},
      {"GET http://127.0.0.1:80/in/full?q HTTP/1.1\r\n\r\n", true, "GET", "/in/full", "q", "", 0},
      {"GET https://host HTTP/1.1\r\n\r\n", true, "GET", "/", "", "", 0},
      {"GET /no-headers HTTP/1.1", true, "GET", "/no-headers", "", "", 0},
      {"GET /x HTTP/1.1\r\nno colon here\r\nRange: bytes=0-\r\n\r\n", true, "GET", "/x", "", "bytes=0-", 0},
      {"GET /x HTTP/1.1\r\nContent-Length: 16777216\r\n\r\n", true, "GET", "/x", "", "", 16 * 1024 * 1024},
      {"GET /x HTTP/1.1\r\nContent-Length: 16777217\r\n\r\n", false, "", "", "", "", 0},
      {"GET /x HTTP/1.1\r\nContent-Length: -1\r\n\r\n", false, "", "", "", "", 0},
      {"GET /x HTTP/1.1\r\nContent-Length: 12abc\r\n\r\n", false, "", "", "", "", 0},
      {"GET /x HTTP/1.1\r\nContent-Length:\r\n\r\n", false, "", "", "", "", 0},
      {"GET /x HTTP/1.1\r\nContent-Length: 99999999999999999999\r\n\r\n", false, "", "", "", "", 0},
      {"GET\r\n\r\n", false, "", "", "", "", 0},
      {"GET/x\r\n\r\n", false, "", "", "", "", 0},
      {"", false, "", "", "", "", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.head);
    peers::HttpRequestRecord req;
    // The body and the length start out wrong on purpose, so a parse that succeeds must clear the
    // one and set the other even when the head names no length.
    req.body = "left over";
    int64_t length = -5;
    ASSERT_EQ(peers::ParseRequestHead(c.head, req, length), c.ok);
    if (!c.ok) continue;
    EXPECT_EQ(req.method, c.method);
    EXPECT_EQ(req.path, c.path);
    EXPECT_EQ(req.query, c.query);
    EXPECT_EQ(req.range, c.range);
    EXPECT_EQ(length, c.length);
    EXPECT_TRUE(req.body.empty());
  }
}

// One request on a fresh connection; the whole answer (the server closes after it).
std::string Ask(uint16_t port, const std::string& request) {
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return "";
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_port = htons(port);
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  std::string answer;
  // MSG_NOSIGNAL turns a write to a closed connection into an error return; otherwise SIGPIPE
  // would end the test process. A short send counts as failure and leaves the answer empty.
  if (::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0 &&
      ::send(fd, request.data(), request.size(), MSG_NOSIGNAL) == ssize_t(request.size())) {
    char buf[4096];
    // Reading stops when the server closes or on an error, not at Content-Length, so a server that
    // kept the connection open would block this loop.
    for (ssize_t n; (n = ::recv(fd, buf, sizeof buf, 0)) > 0;) answer.append(buf, size_t(n));
  }
  ::close(fd);
  return answer;
}

std::string Header(const std::string& answer, const std::string& name) {
  // The leading line break ties the match to the start of a header line. The name must match in
  // case too.
  const std::string key = "\r\n" + name + ": ";
  const size_t at = answer.find(key);
  if (at == std::string::npos) return "(none)";
  const size_t from = at + key.size();
  return answer.substr(from, answer.find("\r\n", from) - from);
}

// What a client gets back for each form: the status, the announced length and range, the body.
TEST(HttpRanges, AnswersOnTheWireMatchTheRangeAsked) {
  peers::HttpFileServer server;
  server.Put("/ten.bin", "0123456789");
  struct Case {
    const char* range;
    const char* status;
    // This is the length of the body sent, not of the file: bytes 2-5 give 5 - 2 + 1 = 4, and the
    // 416 row counts the 25 characters of its message.
    const char* length;
    const char* contentRange;
    const char* body;
  } cases[] = {
      {"bytes=2-5", "206", "4", "bytes 2-5/10", "2345"},
      {"bytes=7-", "206", "3", "bytes 7-9/10", "789"},
      {"bytes=-2", "206", "2", "bytes 8-9/10", "89"},
      {"bytes=3-1", "200", "10", "(none)", "0123456789"},
      {"bytes=0-1,5-6", "200", "10", "(none)", "0123456789"},
      {"bytes=10-", "416", "25", "bytes */10", "416 Range Not Satisfiable"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.range);
    const std::string answer =
        Ask(server.port(), std::string("GET /ten.bin HTTP/1.1\r\nHost: x\r\nRange: ") + c.range + "\r\n\r\n");
    // An empty answer from a failed Ask stops the test here. The prefix is 9 characters long,
    // which is why the status is read at offset 9.
    ASSERT_EQ(answer.rfind("HTTP/1.1 ", 0), 0u) << answer;
    EXPECT_EQ(answer.substr(9, 3), c.status);
    EXPECT_EQ(Header(answer, "Content-Length"), c.length);
    EXPECT_EQ(Header(answer, "Content-Range"), c.contentRange);
    const size_t body = answer.find("\r\n\r\n");
    // Without this stop, npos + 4 would wrap round to 3 and compare the wrong text.
    ASSERT_NE(body, std::string::npos);
    EXPECT_EQ(answer.substr(body + 4), c.body);
  }
  // A broken head is answered with 400.
  EXPECT_EQ(Ask(server.port(), "GET /ten.bin HTTP/1.1\r\nContent-Length: 3x\r\n\r\n").substr(0, 12), "HTTP/1.1 400");
}

}  // namespace
