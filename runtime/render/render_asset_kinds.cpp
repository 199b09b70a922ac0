// Loaders of the render asset kinds: textures (and sprites made from them), materials, shaders, fonts.
#include <string>

#include <nlohmann/json.hpp>
#include <utf8.h>

#include "runtime/assets/asset_kinds.h"
#include "runtime/engine/log.h"
#include "runtime/render/font.h"
#include "runtime/render/material.h"
#include "runtime/render/sprite.h"
#include "runtime/render/texture.h"

namespace rt {
namespace {

std::string FileStem(const std::string& path) {
  auto slash = path.rfind('/');
  std::string base = slash == std::string::npos ? path : path.substr(slash + 1);
  auto dot = base.rfind('.');
  return dot == std::string::npos ? base : base.substr(0, dot);
}

float Num(const nlohmann::ordered_json& j, const char* key, float def) {
  auto it = j.find(key);
  return it != j.end() && it->is_number() ? it->get<float>() : def;
}

bool ParseColor(const nlohmann::ordered_json& j, Color& out) {
  if (!j.is_array() || j.size() < 3 || j.size() > 4) return false;
  for (auto& v : j)
    if (!v.is_number()) return false;
  out = Color(j[0].get<float>(), j[1].get<float>(), j[2].get<float>(), j.size() == 4 ? j[3].get<float>() : 1.0f);
  return true;
}

nlohmann::ordered_json ParseJson(const AssetLoadContext& ctx) {
  auto j = nlohmann::ordered_json::parse(ctx.bytes.begin(), ctx.bytes.end(), nullptr, false);
  if (j.is_discarded() || !j.is_object()) {
    Debug::LogErrorFormat("Cannot load asset '{}' from {}: not a JSON object", ctx.entry.path, ctx.source);
    return nullptr;
  }
  return j;
}

const bool kRegistered = [] {
  AssetKinds::RegisterLoader("texture", [](const AssetLoadContext& ctx) -> Object* {
    std::vector<uint8_t> bytes(ctx.bytes.begin(), ctx.bytes.end());
    // A bad image is reported by the decoder.
    return Texture2D::FromImage(bytes, FileStem(ctx.entry.path));
  });
  // A texture read as a sprite: the whole image, pivot and pixels per unit from the entry's settings.
  AssetKinds::RegisterView<Sprite>("texture", [](Object& main, const AssetLoadContext& ctx) -> Object* {
    auto* tex = dynamic_cast<Texture2D*>(&main);
    if (!tex) return nullptr;
    const auto& m = ctx.entry.meta;
    Vector2 pivot(m.is_object() ? Num(m, "pivotX", 0.5f) : 0.5f, m.is_object() ? Num(m, "pivotY", 0.5f) : 0.5f);
    float ppu = m.is_object() ? Num(m, "pixelsPerUnit", 100) : 100;
    Sprite* s = Sprite::Create(tex, Rect(0, 0, float(tex->width()), float(tex->height())), pivot, ppu);
    if (s) s->SetName(tex->name());
    return s;
  });
  // {"shader": name, "color": [r, g, b, a], "renderQueue": n, "textures": {name: {"offset": [x, y], "scale": [x, y]}}}
  AssetKinds::RegisterLoader("material", [](const AssetLoadContext& ctx) -> Object* {
    auto j = ParseJson(ctx);
    if (j.is_null()) return nullptr;
    std::string shaderName = j.value("shader", std::string("Standard"));
    auto* mat = Object::New<Material>(Shader::Find(shaderName));
    Color c;
    if (j.contains("color") && ParseColor(j["color"], c)) mat->SetColor(c);
    if (j.contains("renderQueue") && j["renderQueue"].is_number_integer()) mat->SetRenderQueue(j["renderQueue"].get<int>());
    if (j.contains("textures") && j["textures"].is_object())
      for (auto& [name, t] : j["textures"].items()) {
        if (!t.is_object()) continue;
        if (t.contains("offset") && t["offset"].is_array() && t["offset"].size() == 2 && t["offset"][0].is_number() &&
            t["offset"][1].is_number())
          mat->SetTextureOffset(name, {t["offset"][0].get<float>(), t["offset"][1].get<float>()});
        if (t.contains("scale") && t["scale"].is_array() && t["scale"].size() == 2 && t["scale"][0].is_number() &&
            t["scale"][1].is_number())
          mat->SetTextureScale(name, {t["scale"][0].get<float>(), t["scale"][1].get<float>()});
      }
    mat->SetName(FileStem(ctx.entry.path));
    return mat;
  });
  // The shader's text is its name.
  AssetKinds::RegisterLoader("shader", [](const AssetLoadContext& ctx) -> Object* {
    std::string name(ctx.bytes.begin(), ctx.bytes.end());
    while (!name.empty() && (name.back() == '\n' || name.back() == '\r' || name.back() == ' ')) name.pop_back();
    if (name.empty()) name = FileStem(ctx.entry.path);
    return Shader::Find(name);
  });
  // Fonts are metrics tables: {"size": 16, "lineHeight": 18, "defaultAdvance": 0.5, "wideAdvance": 1,
  // "advances": {"a": 8, ...}}. Font files (.ttf, .otf) give a dynamic font of default metrics.
  AssetKinds::RegisterLoader("font", [](const AssetLoadContext& ctx) -> Object* {
    std::string name = FileStem(ctx.entry.path);
    bool metrics = ctx.entry.path.size() > 13 && ctx.entry.path.ends_with(".fontsettings");
    if (!metrics) {
      auto* f = Object::New<Font>(name, 16);
      f->SetDefaultAdvanceRatio(0.5f);
      f->SetWideAdvanceRatio(1.0f);
      return f;
    }
    auto j = ParseJson(ctx);
    if (j.is_null()) return nullptr;
    int size = j.contains("size") && j["size"].is_number_integer() ? j["size"].get<int>() : 16;
    if (size <= 0 || size > 1024) {
      Debug::LogErrorFormat("Cannot load font '{}' from {}: bad size", ctx.entry.path, ctx.source);
      return nullptr;
    }
    auto* f = Object::New<Font>(name, size);
    if (j.contains("lineHeight") && j["lineHeight"].is_number_integer()) f->SetLineHeight(j["lineHeight"].get<int>());
    f->SetDefaultAdvanceRatio(Num(j, "defaultAdvance", 0));
    f->SetWideAdvanceRatio(Num(j, "wideAdvance", 0));
    if (j.contains("advances") && j["advances"].is_object())
      for (auto& [ch, adv] : j["advances"].items()) {
        if (!adv.is_number_integer()) continue;
        auto it = ch.begin();
        try {
          char32_t cp = char32_t(utf8::next(it, ch.end()));
          if (it == ch.end()) f->SetAdvance(cp, adv.get<int>());
        } catch (...) {
        }
      }
    return f;
  });
  return true;
}();

}  // namespace
}  // namespace rt
