/*
 * Maps an asset kind to the function that builds its object, and a kind plus a C++ type to the
 * function that makes a further object from it. Other layers register these functions from static
 * initialisers; AssetStore later calls LoadMain for the main object and FindView when another type
 * is wanted. Both tables sit in one function-local registry, created on first use, so
 * registrations can come in any order. The other helpers choose a kind by file extension and check
 * the form of asset paths.
 */
#include "runtime/assets/asset_kinds.h"

#include <algorithm>
#include <map>
#include <unordered_map>

#include "runtime/engine/log.h"
#include "runtime/engine/object.h"

namespace rt {
namespace {

struct Registry {
  std::map<std::string, AssetLoader, std::less<>> loaders;
  std::map<std::pair<std::string, std::type_index>, AssetViewLoader, std::less<>> views;
};

Registry& R() {
  static Registry r;
  return r;
}

std::string Lower(std::string_view s) {
  std::string out(s);
  // Taken as unsigned char because tolower is undefined for negative values.
  std::transform(out.begin(), out.end(), out.begin(), [](unsigned char c) { return char(std::tolower(c)); });
  return out;
}

std::string FileStem(std::string_view path) {
  size_t slash = path.rfind('/');
  std::string_view file = slash == std::string_view::npos ? path : path.substr(slash + 1);
  size_t dot = file.rfind('.');
  // A dot in first place is part of the name: ".hidden" stays whole, while "Arena.v2.mat" becomes
  // "Arena.v2".
  if (dot != std::string_view::npos && dot > 0) file = file.substr(0, dot);
  return std::string(file);
}

}  // namespace

void AssetKinds::RegisterLoader(std::string kind, AssetLoader loader) {
  // Registering a kind again replaces its loader.
  R().loaders[std::move(kind)] = std::move(loader);
}

void AssetKinds::RegisterView(std::string kind, std::type_index type, AssetViewLoader loader) {
  R().views.insert_or_assign({std::move(kind), type}, std::move(loader));
}

const AssetLoader* AssetKinds::FindLoader(std::string_view kind) {
  auto it = R().loaders.find(kind);
  return it == R().loaders.end() ? nullptr : &it->second;
}

const AssetViewLoader* AssetKinds::FindView(std::string_view kind, std::type_index type) {
  auto it = R().views.find(std::make_pair(std::string(kind), type));
  return it == R().views.end() ? nullptr : &it->second;
}

bool AssetKinds::IsKnown(std::string_view kind) { return FindLoader(kind) != nullptr; }

// Expects the leading dot and ignores case: ".PNG" gives "texture", "png" gives "".
std::string AssetKinds::KindForExtension(std::string_view extension) {
  static const std::unordered_map<std::string, std::string> table = {
      {".txt", "text"},     {".bytes", "text"},        {".json", "text"},
      {".lua", "text"},     {".csv", "text"},          {".xml", "text"},
      {".html", "text"},    {".md", "text"},           {".prefab", "template"},
      {".scene", "scene"},  {".asset", "data"},        {".png", "texture"},
      {".jpg", "texture"},  {".jpeg", "texture"},      {".wav", "audio"},
      {".mat", "material"}, {".shader", "shader"},     {".ttf", "font"},
      {".otf", "font"},     {".fontsettings", "font"}, {".controller", "controller"},
      {".mesh", "mesh"},
  };
  auto it = table.find(Lower(extension));
  return it == table.end() ? std::string() : it->second;
}

Object* AssetKinds::LoadMain(const AssetLoadContext& ctx) {
  const AssetLoader* loader = FindLoader(ctx.entry.kind);
  if (!loader) {
    Debug::LogErrorFormat("Cannot load asset '{}' from {}: no loader for asset kind '{}'", ctx.entry.path, ctx.source,
                          ctx.entry.kind);
    return nullptr;
  }
  Object* obj = (*loader)(ctx);
  if (obj && obj->name().empty()) obj->SetName(FileStem(ctx.entry.path));
  return obj;
}

bool IsSafeAssetPath(std::string_view path) {
  if (path.empty() || path.size() > 1024) return false;
  size_t start = 0;
  while (true) {
    size_t end = path.find('/', start);
    std::string_view seg = path.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
    // The empty case covers a leading, trailing or doubled slash: for "a/", start becomes 2 and
    // the last segment is empty.
    if (seg.empty() || seg == "." || seg == "..") return false;
    if (end == std::string_view::npos) break;
    start = end + 1;
  }
  // Read as unsigned char so that UTF-8 bytes from 0x80 up pass; as negative values they would
  // fall below 0x20 and be refused.
  for (unsigned char c : path)
    if (c < 0x20 || c == 0x7f || c == '\\' || c == ':') return false;
  return true;
}

}  // namespace rt
