/*
 * Creates shaders and default materials on first request, caches them by name, and stores each
 * material's properties. Getters fall back to fixed values for names that were not set, while
 * texture setters create the entry they write to. The render queue comes from the material's own
 * override or else from its shader, whose queue is derived from its name.
 */
#include "runtime/render/material.h"

#include <algorithm>
#include <cctype>

#include "runtime/engine/statics.h"
#include "runtime/render/texture.h"

namespace rt {
namespace {
std::map<std::string, Ref<Shader>, std::less<>>& Shaders() {
  static std::map<std::string, Ref<Shader>, std::less<>> m;
  return m;
}
bool Contains(std::string_view hay, std::string_view needle) {
  // The casts matter: std::tolower is undefined for negative values, which a plain char can hold
  // outside ASCII.
  auto it = std::search(hay.begin(), hay.end(), needle.begin(), needle.end(),
                        [](char a, char b) { return std::tolower(uint8_t(a)) == std::tolower(uint8_t(b)); });
  return it != hay.end();
}
std::map<std::string, Ref<Material>, std::less<>>& Defaults() {
  static std::map<std::string, Ref<Material>, std::less<>> m;
  return m;
}
}  // namespace

// The two caches are cleared together because the default materials refer to shaders held in the
// first.
RT_STATIC_RESET_ORDERED(Shaders, -10, {
  Shaders().clear();
  Defaults().clear();
});

// Callers asking for the same name share one object, so a property changed on it shows up for all
// of them.
Material* Material::GetDefault(std::string_view shader) {
  auto& m = Defaults();
  if (auto it = m.find(shader); it != m.end() && it->second) return it->second.get();
  auto* mat = Object::New<Material>(Shader::Find(shader));
  mat->SetName(std::string("Default-") + std::string(shader));
  mat->hideFlags = HideFlags::DontUnloadUnusedAsset;
  m[std::string(shader)] = mat;
  return mat;
}

Shader::Shader(std::string_view name, int renderQueue) : queue_(renderQueue) { SetName(name); }

// An unknown name creates a shader rather than failing. The queue follows from the name:
// "Sprites/Default" contains "sprite" and gets 3000, "Standard" gets 2000. That match ignores case
// but the cache does not, so "UI/Default" and "ui/default" are separate shaders.
Shader* Shader::Find(std::string_view name) {
  auto& m = Shaders();
  if (auto it = m.find(name); it != m.end() && it->second) return it->second.get();
  bool transparent = Contains(name, "sprite") || Contains(name, "ui/") || Contains(name, "particle") ||
                     Contains(name, "transparent") || Contains(name, "additive");
  auto* s = Object::New<Shader>(name, transparent ? 3000 : 2000);
  s->hideFlags = HideFlags::DontUnloadUnusedAsset;
  m[std::string(name)] = s;
  return s;
}

Material::Material(Shader* shader) : shader_(shader) { SetName(shader ? shader->name() : std::string("Material")); }

Material::Material(const Material* source) {
  if (!source) return;
  SetName(source->name());
  // Covers only colours, floats and textures, so shader, queue and keywords are copied separately
  // below.
  CopyPropertiesFromMaterial(source);
  shader_ = source->shader_;
  queue_ = source->queue_;
  keywords_ = source->keywords_;
}

Shader* Material::shader() const { return shader_.get(); }

int Material::renderQueue() const {
  // A negative value means no override: the shader decides, or 2000 applies without one.
  if (queue_ >= 0) return queue_;
  Shader* s = shader_.get();
  return s ? s->renderQueue() : 2000;
}

Color Material::GetColor(std::string_view name) const {
  auto it = colors_.find(name);
  return it == colors_.end() ? Color::white : it->second;
}
float Material::GetFloat(std::string_view name) const {
  auto it = floats_.find(name);
  return it == floats_.end() ? 0.0f : it->second;
}
Texture* Material::GetTexture(std::string_view name) const {
  auto it = textures_.find(name);
  return it == textures_.end() ? nullptr : it->second.texture.get();
}
// Texture, offset and scale share one entry, so replacing the texture keeps the other two.
void Material::SetTexture(std::string_view name, Texture* t) { textures_[std::string(name)].texture = t; }
Vector2 Material::GetTextureOffset(std::string_view name) const {
  auto it = textures_.find(name);
  return it == textures_.end() ? Vector2{0, 0} : it->second.offset;
}
// Creates the entry if needed, after which HasProperty() is true for the name even without a
// texture.
void Material::SetTextureOffset(std::string_view name, Vector2 o) { textures_[std::string(name)].offset = o; }
Vector2 Material::GetTextureScale(std::string_view name) const {
  auto it = textures_.find(name);
  return it == textures_.end() ? Vector2{1, 1} : it->second.scale;
}
void Material::SetTextureScale(std::string_view name, Vector2 s) { textures_[std::string(name)].scale = s; }

bool Material::HasProperty(std::string_view name) const {
  // The last two names count as present even when unset; the getters then return white and null.
  return colors_.count(name) || floats_.count(name) || textures_.count(name) || name == "_Color" || name == "_MainTex";
}

// Replaces the three tables instead of merging them: a property set only on this material is lost.
void Material::CopyPropertiesFromMaterial(const Material* m) {
  if (!m || m == this) return;
  colors_ = m->colors_;
  floats_ = m->floats_;
  textures_ = m->textures_;
}

void Material::EnableKeyword(std::string_view k) {
  // The check keeps the list free of duplicates, so enabling twice has no further effect.
  if (!IsKeywordEnabled(k)) keywords_.emplace_back(k);
}
void Material::DisableKeyword(std::string_view k) {
  keywords_.erase(std::remove(keywords_.begin(), keywords_.end(), k), keywords_.end());
}
bool Material::IsKeywordEnabled(std::string_view k) const {
  return std::find(keywords_.begin(), keywords_.end(), k) != keywords_.end();
}

}  // namespace rt
