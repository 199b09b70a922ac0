#pragma once
// Names that become paths under a store folder come from scripts and servers: only plain names
// are taken, and the joined path must stay inside its root.
#include <optional>
#include <string>
#include <string_view>

namespace StoragePath {

// Letters, digits, "_", "-" and "."; not empty, no separators, no "..".
bool IsSafeName(std::string_view name);
// The same, and the wildcards "*" and "?" (a file search pattern inside one folder).
bool IsSafePattern(std::string_view pattern);
// root + "/" + name when the name is safe and the canonical result stays under the canonical root;
// otherwise nothing, after the error line "<what>: refused name '<name>'" (with ": a link that
// leads outside the folder" when the name is plain but resolves outside the root).
std::optional<std::string> Join(const std::string& root, std::string_view name, std::string_view what);
// The same for a relative path of plain names separated by "/" ("Config/a.txt").
std::optional<std::string> JoinRelative(const std::string& root, std::string_view relative, std::string_view what);
// Whether `path` (existing or not) lies inside `root` after resolving links.
bool IsInside(const std::string& root, const std::string& path);

}  // namespace StoragePath
