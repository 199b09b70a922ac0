// The asset kinds that live on the engine's templates and records ("template", "data"), and the
// template hooks that find assets by (bundle, path) in the open bundles.
#include <string>

#include <nlohmann/json.hpp>

#include "runtime/assets/asset_bundle.h"
#include "runtime/assets/asset_kinds.h"
#include "runtime/assets/asset_store.h"
#include "runtime/assets/data_asset.h"
#include "runtime/engine/log.h"
#include "runtime/engine/record_json.h"
#include "runtime/engine/statics.h"
#include "runtime/engine/template.h"

namespace rt {
namespace {

// The result points into ctx.bytes and is valid only as long as they are. A leading UTF-8 byte
// order mark is skipped so that parsing starts at the document itself.
std::string_view Text(const AssetLoadContext& ctx) {
  std::string_view s(reinterpret_cast<const char*>(ctx.bytes.data()), ctx.bytes.size());
  if (s.size() >= 3 && s.substr(0, 3) == "\xEF\xBB\xBF") s.remove_prefix(3);
  return s;
}

// The expected type of the lookup in progress (loads run on the game thread, one at a time, and a
// plain function pointer cannot carry it).
thread_local const TypeInfo* tExpected = nullptr;
bool MatchesExpected(const Object* o) { return tExpected && tExpected->FromObject(o) != nullptr; }

Object* ResolveAsset(const AssetPath& where, const TypeInfo* expected) {
  AssetBundle* b = AssetBundle::FindLoaded(where.bundle);
  if (!b) {
    Debug::LogError(
        fmt::format("Asset '{}' of bundle '{}' is not available: the bundle is not open", where.path, where.bundle));
    return nullptr;
  }
  // Without an expected engine object type there is nothing to test against, so whatever main
  // object the path holds is returned.
  if (!expected || !expected->cppType() || !expected->Is(TypeFlags::EngineObject)) return b->LoadAsset(where.path);
  // Loads can nest: a data asset resolves its references while it is itself being loaded. The
  // store tests the outer object only after that, so without restoring the saved type it would be
  // tested against the type of the last inner reference.
  const TypeInfo* saved = tExpected;
  tExpected = expected;
  Object* o = b->LoadAssetOfType(where.path, std::type_index(*expected->cppType()), &MatchesExpected);
  tExpected = saved;
  return o;
}

// `where` is written only on success. An object made as a view gives the path of the asset it was
// made from.
bool LocateAsset(const Object* asset, AssetPath& where) {
  AssetStore* store = AssetStore::Owner(asset);
  if (!store || !store->owner()) return false;  // built-in resources are not bundle assets
  std::string path;
  if (!store->PathOf(asset, path)) return false;
  where.bundle = store->owner()->name();
  where.path = std::move(path);
  return true;
}

void InstallHooks() {
  TemplateAssets::SetResolver(&ResolveAsset);
  TemplateAssets::SetLocator(&LocateAsset);
}

// Tests may replace the hooks; every reset puts ours back.
RT_STATIC_RESET(AssetTemplateHooks, { InstallHooks(); });

Object* LoadTemplate(const AssetLoadContext& ctx) {
  std::string why;
  auto tree = Template::Parse(Text(ctx), ctx.entry.path, false, &why);
  if (!tree) {
    Debug::LogError(fmt::format("Cannot load template '{}' from {}: {}", ctx.entry.path, ctx.source, why));
    return nullptr;
  }
  return Object::New<Prefab>(std::move(tree));
}

// The type may be named in the document, in the entry's meta or in both, but two names must agree.
// All checks that need no object run before NewObject, so only a failed record read has something
// to destroy.
Object* LoadData(const AssetLoadContext& ctx) {
  auto fail = [&](std::string_view why) -> Object* {
    Debug::LogError(fmt::format("Data asset '{}' in {} refused: {}", ctx.entry.path, ctx.source, why));
    return nullptr;
  };
  Json doc;
  std::string error;
  if (!ParseJson(Text(ctx), doc, error)) return fail(error);
  if (!doc.is_object()) return fail("the document is not a JSON object");
  std::string typeName;
  if (auto t = doc.find("type"); t != doc.end()) {
    if (!t->is_string()) return fail("\"type\" must be a string");
    typeName = t->get<std::string>();
  }
  if (ctx.entry.meta->is_object()) {
    if (auto t = ctx.entry.meta->find("type"); t != ctx.entry.meta->end()) {
      if (!t->is_string()) return fail("the meta \"type\" must be a string");
      if (!typeName.empty() && typeName != t->get<std::string>())
        return fail("the document and its meta name different types");
      typeName = t->get<std::string>();
    }
  }
  if (typeName.empty()) return fail("no type named");
  const TypeInfo* type = DataAsset::FindType(typeName);
  if (!type) return fail("'" + typeName + "' is not a registered data type");
  auto data = doc.find("data");
  // Without "data" the asset is still valid and stays as NewObject made it.
  if (data != doc.end() && !data->is_object()) return fail("\"data\" must be an object");
  Object* obj = type->NewObject();
  if (!obj) return fail("'" + typeName + "' cannot be created");
  if (data != doc.end()) {
    RecordHooks hooks;
    // A malformed reference fails the whole asset, while a well-formed one that cannot be resolved
    // does not. {"bundle": "ui/panel.ab"} alone is refused for lack of a path; with a path, but
    // the bundle closed, the field stays an empty reference and loading goes on.
    hooks.readRef = [](const Json& j, const TypeInfo* expected, Variant& out, std::string& e) {
      out = Variant::FromObjectId({}, expected);
      auto b = j.find("bundle");
      auto p = j.find("path");
      if (!j.is_object() || b == j.end() || p == j.end() || !b->is_string() || !p->is_string())
        return e = "a reference needs \"bundle\" and \"path\"", false;
      if (Object* asset = TemplateAssets::Resolve({b->get<std::string>(), p->get<std::string>()}, expected))
        out = Variant::FromObject(asset);
      return true;
    };
    if (!ReadRecord(*data, type, type->FromObject(obj), error, &hooks)) {
      // The record may be partly filled by now, so the object is destroyed rather than returned.
      Object::DestroyImmediate(obj);
      return fail(error);
    }
  }
  return obj;
}

// Installs the hooks at start-up as well, so references resolve before the first reset has run.
const bool kRegistered = [] {
  AssetKinds::RegisterLoader("template", &LoadTemplate);
  AssetKinds::RegisterLoader("data", &LoadData);
  InstallHooks();
  return true;
}();

}  // namespace
}  // namespace rt
