/*
 * Checks names in two stages before they become paths. The first looks at the text alone and
 * accepts a small ASCII set; the second resolves links on disk and requires the result to lie
 * below the root. Join and JoinRelative run both, and either refusal is logged and gives nothing.
 */
#include "foundation/storage/storage_path.h"

#include <filesystem>

#include "runtime/engine/log.h"

namespace StoragePath {
namespace fs = std::filesystem;
namespace {

bool PlainChar(char c, bool wildcards) {
  if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) return true;
  if (c == '_' || c == '-' || c == '.') return true;
  return wildcards && (c == '*' || c == '?');
}

bool Plain(std::string_view name, bool wildcards) {
  // The 255 limit applies to one name; JoinRelative applies it to each piece, not to the whole
  // path.
  if (name.empty() || name.size() > 255) return false;
  // "." would mean the folder itself. Two dots in a row are refused anywhere, so "a..b" fails as
  // well.
  if (name == "." || name.find("..") != std::string_view::npos) return false;
  for (char c : name)
    if (!PlainChar(c, wildcards)) return false;
  return true;
}

}  // namespace

bool IsSafeName(std::string_view name) { return Plain(name, false); }
bool IsSafePattern(std::string_view pattern) { return Plain(pattern, true); }

bool IsInside(const std::string& root, const std::string& path) {
  std::error_code ec;
  // weakly_canonical accepts a path whose last parts do not exist yet, so files about to be
  // created can be checked.
  fs::path r = fs::weakly_canonical(fs::path(root), ec);
  if (ec) return false;
  fs::path p = fs::weakly_canonical(fs::path(path), ec);
  if (ec) return false;
  // Compares whole path parts, not text prefixes: for root /c/Map, /c/Map/a gives "a" and passes,
  // while /c/Map2 gives "../Map2" and fails. The root itself gives "." and fails.
  fs::path rel = p.lexically_relative(r);
  return !rel.empty() && *rel.begin() != ".." && rel != ".";
}

namespace {
// A plain name can only resolve outside its root through a link.
constexpr std::string_view kLeadsOutside = ": a link that leads outside the folder";
void LogRefused(std::string_view name, std::string_view what, std::string_view why);

bool SafeRelative(std::string_view relative) {
  if (relative.empty()) return false;
  size_t start = 0;
  // "Config/a.txt" is checked as "Config", then "a.txt". A leading, trailing or doubled slash
  // yields an empty piece, which IsSafeName refuses.
  for (;;) {
    size_t slash = relative.find('/', start);
    if (!IsSafeName(relative.substr(start, slash == std::string_view::npos ? std::string_view::npos : slash - start)))
      return false;
    if (slash == std::string_view::npos) return true;
    start = slash + 1;
  }
}
}  // namespace

std::optional<std::string> JoinRelative(const std::string& root, std::string_view relative, std::string_view what) {
  if (!SafeRelative(relative)) {
    LogRefused(relative, what, "");
    return std::nullopt;
  }
  std::string path = root + "/" + std::string(relative);
  if (IsInside(root, path)) return path;
  LogRefused(relative, what, kLeadsOutside);
  return std::nullopt;
}

std::optional<std::string> Join(const std::string& root, std::string_view name, std::string_view what) {
  if (!IsSafeName(name)) {
    LogRefused(name, what, "");
    return std::nullopt;
  }
  std::string path = root + "/" + std::string(name);
  if (IsInside(root, path)) return path;
  LogRefused(name, what, kLeadsOutside);
  return std::nullopt;
}

namespace {
void LogRefused(std::string_view name, std::string_view what, std::string_view why) {
  // Outside text goes into the log only printable and short.
  std::string shown;
  for (char c : name.substr(0, 64)) shown += (c >= 0x20 && c < 0x7f) ? c : '?';
  rt::Debug::LogError(std::string(what) + ": refused name '" + shown + "'" + std::string(why));
}
}  // namespace

}  // namespace StoragePath
