#pragma once
// Shaders (by name, with a render queue) and materials (named colours, floats and textures).
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "runtime/engine/object.h"
#include "runtime/math/color.h"

namespace rt {

class Texture;

class Shader final : public Object {
 public:
  explicit Shader(std::string_view name, int renderQueue);
  // The shader of that name. Any name resolves (content names shaders freely); the queue is
  // transparent (3000) for names of sprite, UI, particle and transparent shaders, else geometry (2000).
  static Shader* Find(std::string_view name);
  int renderQueue() const { return queue_; }

 private:
  int queue_;
};

class Material final : public Object {
 public:
  explicit Material(Shader* shader);
  // A copy of another material (its shader and every property).
  explicit Material(const Material* source);

  Shader* shader() const;
  void SetShader(Shader* s) { shader_ = s; }
  // The queue set on the material, else the shader's.
  int renderQueue() const;
  void SetRenderQueue(int q) { queue_ = q; }

  // "_Color".
  Color color() const { return GetColor("_Color"); }
  void SetColor(Color c) { SetColor("_Color", c); }
  // "_MainTex".
  Texture* mainTexture() const { return GetTexture("_MainTex"); }
  void SetMainTexture(Texture* t) { SetTexture("_MainTex", t); }
  Vector2 mainTextureOffset() const { return GetTextureOffset("_MainTex"); }
  void SetMainTextureOffset(Vector2 o) { SetTextureOffset("_MainTex", o); }
  Vector2 mainTextureScale() const { return GetTextureScale("_MainTex"); }
  void SetMainTextureScale(Vector2 s) { SetTextureScale("_MainTex", s); }

  // Unset colours read white, unset floats 0, unset scales (1, 1).
  Color GetColor(std::string_view name) const;
  void SetColor(std::string_view name, Color c) { colors_[std::string(name)] = c; }
  float GetFloat(std::string_view name) const;
  void SetFloat(std::string_view name, float v) { floats_[std::string(name)] = v; }
  int GetInt(std::string_view name) const { return int(GetFloat(name)); }
  void SetInt(std::string_view name, int v) { SetFloat(name, float(v)); }
  Texture* GetTexture(std::string_view name) const;
  void SetTexture(std::string_view name, Texture* t);
  Vector2 GetTextureOffset(std::string_view name) const;
  void SetTextureOffset(std::string_view name, Vector2 o);
  Vector2 GetTextureScale(std::string_view name) const;
  void SetTextureScale(std::string_view name, Vector2 s);
  bool HasProperty(std::string_view name) const;
  void CopyPropertiesFromMaterial(const Material* m);
  // The built-in default material of a shader, shared by every renderer that has no other.
  static Material* GetDefault(std::string_view shaderName);

  // Keywords, kept as state.
  void EnableKeyword(std::string_view k);
  void DisableKeyword(std::string_view k);
  bool IsKeywordEnabled(std::string_view k) const;

 private:
  struct TexSlot {
    Ref<Texture> texture;
    Vector2 offset{0, 0};
    Vector2 scale{1, 1};
  };
  Ref<Shader> shader_;
  int queue_ = -1;
  std::map<std::string, Color, std::less<>> colors_;
  std::map<std::string, float, std::less<>> floats_;
  std::map<std::string, TexSlot, std::less<>> textures_;
  std::vector<std::string> keywords_;
};

}  // namespace rt
