#pragma once
// Internal: what both HTTP forms share over libcurl.
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <curl/curl.h>

namespace rt::web_detail {

// curl's process-wide start, once.
void EnsureCurl();

// The headers of the last response of a transfer (redirects and 1xx start a new one).
struct ResponseHead {
  int status = 0;
  std::string reason;
  std::vector<std::pair<std::string, std::string>> headers;  // names as sent
  bool complete = false;  // the blank line after the headers of a final answer arrived

  // Feeds one header line as curl passes it (with its line end).
  void Line(std::string_view line, bool followingRedirects);
  std::string Get(std::string_view name) const;  // case-insensitive; "" when absent
};

// Common settings of a GET or POST easy handle.
struct EasyOptions {
  std::string url;
  bool followRedirects = false;
  long redirectLimit = 32;
  std::string caFile;
  std::vector<std::string> headers;  // "Name: value"
  // The protocols the transfer may use, also after a redirect (curl's list form).
  std::string protocols = "http,https";
};
// Applies `o` to `easy`; the returned list must outlive the transfer (curl_slist_free_all).
curl_slist* Configure(CURL* easy, const EasyOptions& o, char* errorBuffer);

// What a failed transfer's curl code means to callers.
enum class Failure { Connect, Timeout, Trust, Redirects, Other };
Failure Classify(CURLcode code);
// curl's message for a failed transfer: its error buffer when filled, else the code's text.
std::string Describe(CURLcode code, const char* errorBuffer);

// The reason phrase of a status code.
const char* ReasonPhrase(int status);

}  // namespace rt::web_detail
