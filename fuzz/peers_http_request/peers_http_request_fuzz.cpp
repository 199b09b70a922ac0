// What a client sends the local web server: request heads give a method, path, query, headers and
// a body length in bounds, or a refusal; percent-decoding never grows a text and undoes encoding;
// ranges give a part inside the body, the whole body, or "not satisfiable"; request paths never
// resolve outside the served folder (links that lead out included).
#include <stdlib.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "fuzz/fuzz_setup.h"
#include "tools/peers/http_file_server.h"

namespace {

namespace fs = std::filesystem;

using fuzzsetup::Check;

fs::path g_top, g_root;

void MakeFolders() {
  char pattern[] = "/tmp/peers_http_fuzz.XXXXXX";
  Check(::mkdtemp(pattern) != nullptr);
  g_top = pattern;
  g_root = g_top / "served";
  fs::create_directories(g_root / "sub");
  fs::create_directories(g_top / "outside");
  std::ofstream(g_root / "a.txt") << "a";
  std::ofstream(g_root / "sub" / "b%20c.txt") << "b";
  std::ofstream(g_top / "outside" / "secret.txt") << "s";
  fs::create_symlink(g_top / "outside", g_root / "out");
  fs::create_symlink(g_top / "outside" / "secret.txt", g_root / "leak.txt");
  fs::create_symlink(g_root / "a.txt", g_root / "alias.txt");
  std::atexit([] {
    std::error_code ec;
    fs::remove_all(g_top, ec);
  });
}

std::string Encode(const std::string& s) {
  static const char* hex = "0123456789ABCDEF";
  std::string out;
  for (unsigned char c : s) out += {'%', hex[c >> 4], hex[c & 15]};
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  MakeFolders();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  const int64_t body = int64_t(data[0]) * 4 + (data[1] & 3);  // 0..1023 bytes
  const std::string text(reinterpret_cast<const char*>(data + 2), size - 2);

  peers::HttpRequestRecord req;
  int64_t length = -1;
  if (peers::ParseRequestHead(text, req, length)) {
    Check(length >= 0 && length <= 16 * 1024 * 1024);
    Check(req.path.find('?') == std::string::npos && req.body.empty());
    Check(req.path.size() + req.query.size() + req.method.size() <= text.size());
    for (const auto& [name, value] : req.headers)
      for (char c : name) Check(!(c >= 'A' && c <= 'Z'));
    if (auto r = req.headers.find("range"); r != req.headers.end())
      Check(req.range == r->second);
    else
      Check(req.range.empty());
  }

  std::string decoded;
  if (peers::PercentDecode(text, decoded)) Check(decoded.size() <= text.size());
  std::string back;
  Check(peers::PercentDecode(Encode(text), back) && back == text);

  int64_t from = -1, to = -1;
  switch (peers::ParseRange(text, body, from, to)) {
    case peers::RangeAnswer::Part:
      Check(0 <= from && from <= to && to < body);
      break;
    case peers::RangeAnswer::Unsatisfiable:
    case peers::RangeAnswer::Whole:
      break;
  }

  if (auto file = peers::ResolveUnder(g_root, text)) {
    const fs::path rel = file->lexically_relative(fs::canonical(g_root));
    Check(!rel.empty() && *rel.begin() != ".." && fs::is_regular_file(*file));
  }
  return 0;
}
