#pragma once
// Asset kinds and their loaders.
//
// A bundle's asset table gives every asset a kind ("text", "texture", "template", ...). The layer
// that owns a kind registers a loader that turns the stored bytes into an engine object, and may
// register views: objects of another type made from the main one (a sprite from a texture).
// Loaders run on the game thread and create their objects with Object::New.
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <typeindex>
#include <vector>

#include "runtime/engine/json_box.h"

namespace rt {

class Object;
class AssetBundle;

// One row of an asset table.
struct AssetEntry {
  std::string path;  // "Assets/RawResources/…" in bundles; relative name in resources
  std::string kind;  // "text", "texture", "template", "scene", ...
  JsonBox meta;      // kind-specific settings (an object; empty when none)
};

struct AssetLoadContext {
  const AssetEntry& entry;
  std::span<const uint8_t> bytes;
  AssetBundle* bundle = nullptr;  // the open bundle, or null for built-in resources
  std::string_view source;        // what to name in log lines (bundle file or "resources")
};

// Returns a new object (Object::New), or null after logging why.
using AssetLoader = std::function<Object*(const AssetLoadContext&)>;
// Makes an object of another type from the main object of an asset, or null.
using AssetViewLoader = std::function<Object*(Object& main, const AssetLoadContext&)>;

class AssetKinds {
 public:
  // Registrations are process-wide and survive test resets (they come from static initialisers).
  static void RegisterLoader(std::string kind, AssetLoader loader);
  static void RegisterView(std::string kind, std::type_index type, AssetViewLoader loader);
  template <class T>
  static void RegisterView(std::string kind, AssetViewLoader loader) {
    RegisterView(std::move(kind), std::type_index(typeid(T)), std::move(loader));
  }
  static const AssetLoader* FindLoader(std::string_view kind);
  static const AssetViewLoader* FindView(std::string_view kind, std::type_index type);
  static bool IsKnown(std::string_view kind);

  // The kind a content file gets from its extension ("" when the extension is not known).
  static std::string KindForExtension(std::string_view extension);

  // Loads the main object of an asset: the kind's loader, then the object named after the file
  // when the loader left it unnamed. Unknown kinds give null and one error line.
  static Object* LoadMain(const AssetLoadContext& ctx);
};

// Asset paths from outside: relative, '/'-separated, no empty, "." or ".." segments, no backslash,
// no control characters.
bool IsSafeAssetPath(std::string_view path);

}  // namespace rt
