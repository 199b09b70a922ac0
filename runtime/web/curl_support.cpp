/*
 * Shared libcurl groundwork for the blocking client and the engine's request queue: one-time
 * start-up, common handle options, response-head parsing and the sorting of failures. A caller
 * runs EnsureCurl, passes its handle to Configure, then feeds each header line to
 * ResponseHead::Line until complete turns true. After a failed transfer, Classify puts the code
 * into a coarse group and Describe gives the text to show with it. A ResponseHead has no lock, so
 * one thread at a time may touch it.
 */
#include "runtime/web/curl_support.h"

#include <cctype>
#include <charconv>
#include <mutex>

namespace rt::web_detail {

// Callers may arrive from different threads; call_once makes the later ones wait until the global
// start has returned.
void EnsureCurl() {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

namespace {
bool IEquals(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  // The cast matters: std::tolower is undefined for the negative values a plain char can hold.
  for (size_t i = 0; i < a.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i]))) return false;
  return true;
}
// Returns a view into the input, valid only as long as the caller's buffer.
std::string_view Trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r' || s.back() == '\n'))
    s.remove_suffix(1);
  return s;
}
}  // namespace

void ResponseHead::Line(std::string_view line, bool followingRedirects) {
  const std::string_view t = Trim(line);
  if (t.rfind("HTTP/", 0) == 0) {
    // A new response: a redirect's or a 1xx's headers are not the answer's.
    headers.clear();
    complete = false;
    // For "HTTP/1.1 404 Not Found", rest is "404 Not Found", so status becomes 404 and reason "Not
    // Found"; "HTTP/2 200" leaves the reason empty.
    const size_t sp = t.find(' ');
    status = 0;
    reason.clear();
    if (sp != std::string_view::npos) {
      std::string_view rest = t.substr(sp + 1);
      auto [p, ec] = std::from_chars(rest.data(), rest.data() + rest.size(), status);
      if (ec != std::errc()) status = 0;
      const size_t sp2 = rest.find(' ');
      if (sp2 != std::string_view::npos) reason = std::string(Trim(rest.substr(sp2 + 1)));
    }
    return;
  }
  if (t.empty()) {
    // A 1xx head is interim; the final status line is still to come.
    if (status >= 100 && status < 200) return;
    const bool redirect = status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
    // A followed redirect is only a step, so complete stays false; a 302 without Location leads
    // nowhere and counts as the answer.
    if (followingRedirects && redirect && !Get("Location").empty()) return;
    complete = true;
    return;
  }
  // Split at the first colon only, so a value such as "12:30:00" keeps its own.
  const size_t colon = t.find(':');
  if (colon == std::string_view::npos) return;
  headers.emplace_back(std::string(Trim(t.substr(0, colon))), std::string(Trim(t.substr(colon + 1))));
}

// The first match wins when a header came twice; an empty value looks the same as a missing
// header.
std::string ResponseHead::Get(std::string_view name) const {
  for (const auto& [k, v] : headers)
    if (IEquals(k, name)) return v;
  return {};
}

curl_slist* Configure(CURL* easy, const EasyOptions& o, char* errorBuffer) {
  curl_easy_setopt(easy, CURLOPT_URL, o.url.c_str());
  // Keeps curl from using signals, which are process-wide, while transfers run on several threads.
  curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(easy, CURLOPT_HTTP_VERSION, long(CURL_HTTP_VERSION_1_1));
  curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, o.followRedirects ? 1L : 0L);
  curl_easy_setopt(easy, CURLOPT_MAXREDIRS, o.redirectLimit);
  // Certificates are checked the standard way; a given bundle replaces the system's.
  curl_easy_setopt(easy, CURLOPT_SSL_VERIFYPEER, 1L);
  curl_easy_setopt(easy, CURLOPT_SSL_VERIFYHOST, 2L);
  if (!o.caFile.empty()) curl_easy_setopt(easy, CURLOPT_CAINFO, o.caFile.c_str());
  // Only the protocols asked for (web ones unless said otherwise), also after a redirect.
  curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, o.protocols.c_str());
  curl_easy_setopt(easy, CURLOPT_REDIR_PROTOCOLS_STR, o.protocols.c_str());
  // curl keeps this pointer, so the buffer must live as long as the handle uses it.
  curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, errorBuffer);
  curl_slist* list = nullptr;
  for (const auto& h : o.headers) list = curl_slist_append(list, h.c_str());
  if (list) curl_easy_setopt(easy, CURLOPT_HTTPHEADER, list);
  return list;
}

// Codes not listed, such as a write error, count as Other.
Failure Classify(CURLcode code) {
  switch (code) {
    case CURLE_COULDNT_CONNECT:
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_RESOLVE_PROXY:
      return Failure::Connect;
    case CURLE_OPERATION_TIMEDOUT:
      return Failure::Timeout;
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_SSL_CACERT_BADFILE:
    case CURLE_SSL_CERTPROBLEM:
      return Failure::Trust;
    case CURLE_TOO_MANY_REDIRECTS:
      return Failure::Redirects;
    default:
      return Failure::Other;
  }
}

std::string Describe(CURLcode code, const char* errorBuffer) {
  return errorBuffer && *errorBuffer ? errorBuffer : curl_easy_strerror(code);
}

// Unlisted codes such as 429 give an empty string, not null, so callers can append the result.
const char* ReasonPhrase(int status) {
  switch (status) {
    case 200:
      return "OK";
    case 206:
      return "Partial Content";
    case 301:
      return "Moved Permanently";
    case 302:
      return "Found";
    case 400:
      return "Bad Request";
    case 401:
      return "Unauthorized";
    case 403:
      return "Forbidden";
    case 404:
      return "Not Found";
    case 416:
      return "Range Not Satisfiable";
    case 500:
      return "Internal Server Error";
    case 502:
      return "Bad Gateway";
    case 503:
      return "Service Unavailable";
    case 504:
      return "Gateway Timeout";
    default:
      return "";
  }
}

}  // namespace rt::web_detail
