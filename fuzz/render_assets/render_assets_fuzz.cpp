// Material, font, shader and mesh assets as bundles hold them: the first byte picks the loader, the rest
// is the asset. Loaders refuse what is malformed without crashing; what they accept is usable.
#include <cmath>
#include <cstddef>
#include <cstdint>

#include <nlohmann/json.hpp>

#include "fuzz/fuzz_setup.h"
#include "runtime/assets/asset_kinds.h"
#include "runtime/engine/object.h"
#include "runtime/engine/record_json.h"
#include "runtime/render/font.h"
#include "runtime/render/material.h"
#include "runtime/render/mesh.h"

namespace {

struct Loader {
  const char* kind;
  const char* path;
};
constexpr Loader kLoaders[] = {
    {"material", "Assets/RawResources/UI/Fuzz.mat"},    {"font", "Assets/RawResources/UI/Fuzz.fontsettings"},
    {"font", "Assets/RawResources/UI/Fuzz.ttf"},        {"shader", "Assets/RawResources/Shaders/Fuzz.shader"},
    {"mesh", "Assets/RawResources/SkinShow/Fuzz.mesh"},
};

bool Finite(const rt::Color& c) {
  return std::isfinite(c.r) && std::isfinite(c.g) && std::isfinite(c.b) && std::isfinite(c.a);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzzsetup::Once();
  if (size == 0) return 0;
  const Loader& l = kLoaders[data[0] % (sizeof kLoaders / sizeof kLoaders[0])];
  rt::AssetEntry entry{l.path, l.kind, rt::Json::object()};
  rt::AssetLoadContext ctx{entry, {data + 1, size - 1}, nullptr, "fuzz"};
  rt::Object* o = rt::AssetKinds::LoadMain(ctx);
  if (!o) return 0;
  if (auto* m = dynamic_cast<rt::Material*>(o)) {
    if (!m->shader() || !Finite(m->color())) __builtin_trap();
    rt::Object::DestroyImmediate(m);
  } else if (auto* f = dynamic_cast<rt::Font*>(o)) {
    if (f->fontSize() < 1 || f->fontSize() > 1024) __builtin_trap();
    rt::Object::DestroyImmediate(f);
  } else if (auto* mesh = dynamic_cast<rt::Mesh*>(o)) {
    for (int i : mesh->triangles())
      if (i < 0 || i >= mesh->vertexCount()) __builtin_trap();
    rt::Object::DestroyImmediate(mesh);
  }
  // Shaders are shared by name and stay.
  rt::ObjectDB::FlushGraveyard();
  return 0;
}
