// Loaders of the render asset kinds: textures (and sprites made from them), materials, shaders, fonts,
// animator controllers.
#include <cmath>
#include <limits>
#include <string>

#include <fmt/format.h>
#include <nlohmann/json.hpp>
#include <utf8.h>

#include "runtime/assets/asset_kinds.h"
#include "runtime/engine/log.h"
#include "runtime/engine/record_json.h"
#include "runtime/render/animator.h"
#include "runtime/render/font.h"
#include "runtime/render/material.h"
#include "runtime/render/mesh.h"
#include "runtime/render/sprite.h"
#include "runtime/render/texture.h"

namespace rt {
namespace {

constexpr int kMaxFontSize = 1024;

// The directory goes first, so a dot in a folder name is not taken for an extension:
// "v1.2/sword.png" gives "sword". Only the last extension is cut, so "a.b.png" gives "a.b".
std::string FileStem(const std::string& path) {
  auto slash = path.rfind('/');
  std::string base = slash == std::string::npos ? path : path.substr(slash + 1);
  auto dot = base.rfind('.');
  return dot == std::string::npos ? base : base.substr(0, dot);
}

// A JSON number that a float holds (no overflow to infinity).
bool IsFloat(const Json& j) {
  if (!j.is_number()) return false;
  // The range is tested as a double, before any narrowing: 1e39 is a finite double but too large
  // for a float.
  const double d = j.get<double>();
  return std::isfinite(d) && std::fabs(d) <= std::numeric_limits<float>::max();
}

// A missing key, a value of another type and a number too large for a float all read as `def`,
// with no log line.
float Num(const Json& j, const char* key, float def) {
  auto it = j.find(key);
  return it != j.end() && IsFloat(*it) ? it->get<float>() : def;
}

// An integer member within [lo, hi], else `def`.
int Int(const Json& j, const char* key, int lo, int hi, int def) {
  auto it = j.find(key);
  // A number written as 3.0 counts as floating point in the JSON library, so it gives `def` too.
  if (it == j.end() || !it->is_number_integer()) return def;
  // The value is compared as 64 bits before it is narrowed; 4294967297 cut to 32 bits first would
  // pass as 1.
  const int64_t v = it->get<int64_t>();
  return v < lo || v > hi ? def : int(v);
}

// Three components give an alpha of 1. `out` is written only after every component has passed, so
// on false the caller's colour is unchanged.
bool ParseColor(const Json& j, Color& out) {
  if (!j.is_array() || j.size() < 3 || j.size() > 4) return false;
  for (auto& v : j)
    if (!IsFloat(v)) return false;
  out = Color(j[0].get<float>(), j[1].get<float>(), j[2].get<float>(), j.size() == 4 ? j[3].get<float>() : 1.0f);
  return true;
}

bool ParseVector2(const Json& j, Vector2& out) {
  if (!j.is_array() || j.size() != 2 || !IsFloat(j[0]) || !IsFloat(j[1])) return false;
  out = {j[0].get<float>(), j[1].get<float>()};
  return true;
}

// The asset as a JSON object, or null after one error line naming the asset and the reason.
Json ParseObject(const AssetLoadContext& ctx, const char* what) {
  Json j;
  std::string why;
  if (!ParseJson(std::string_view(reinterpret_cast<const char*>(ctx.bytes.data()), ctx.bytes.size()), j, why)) {
    Debug::LogErrorFormat("Cannot load {} '{}' from {}: not valid JSON: {}", what, ctx.entry.path, ctx.source, why);
    // The null pointer converts to a JSON null, which the loaders test with is_null(). A document
    // that is itself `null` fails the object check below, so a null result always means that an
    // error was logged.
    return nullptr;
  }
  if (!j.is_object()) {
    Debug::LogErrorFormat("Cannot load {} '{}' from {}: the document is a JSON {}, not an object", what, ctx.entry.path,
                          ctx.source, j.type_name());
    return nullptr;
  }
  return j;
}

// Bounds of a controller document: it comes with downloaded bundles.
constexpr size_t kMaxControllerLayers = 32;
constexpr size_t kMaxControllerStates = 256;
constexpr size_t kMaxControllerParameters = 256;

// Names match by exact case, so "float" is refused. On false `out` keeps its old value.
bool ParameterType(const std::string& name, AnimatorControllerParameterType& out) {
  if (name == "Float")
    out = AnimatorControllerParameterType::Float;
  else if (name == "Int")
    out = AnimatorControllerParameterType::Int;
  else if (name == "Bool")
    out = AnimatorControllerParameterType::Bool;
  else if (name == "Trigger")
    out = AnimatorControllerParameterType::Trigger;
  else
    return false;
  return true;
}

// The controller described by `j`, or null with the reason in `why`. States carry no clips here:
// a state's length is that of its clip, so these states have length 0.
AnimatorController* ParseController(const Json& j, std::string& why) {
  // The whole document is checked into local lists before the controller is created, so the early
  // returns leave no half-built object behind. A structural error rejects the document, while a
  // bad optional number falls back to its default.
  auto layers = j.find("layers");
  if (layers == j.end() || !layers->is_array() || layers->empty() || layers->size() > kMaxControllerLayers) {
    why = "\"layers\" must be a list of 1 to " + std::to_string(kMaxControllerLayers) + " layers";
    return nullptr;
  }
  std::vector<AnimatorLayerDef> defs;
  for (const Json& l : *layers) {
    if (!l.is_object()) {
      why = "a layer is not an object";
      return nullptr;
    }
    AnimatorLayerDef def;
    if (auto n = l.find("name"); n != l.end() && n->is_string()) def.name = n->get<std::string>();
    auto states = l.find("states");
    // The list must be present but may be empty, unlike the list of layers.
    if (states == l.end() || !states->is_array() || states->size() > kMaxControllerStates) {
      why = "layer \"" + def.name + "\" needs \"states\", a list of at most " + std::to_string(kMaxControllerStates);
      return nullptr;
    }
    for (const Json& s : *states) {
      auto n = s.is_object() ? s.find("name") : s.end();
      // The order of these tests matters: `n` may be dereferenced only once `s` is known to be an
      // object and the key has been found.
      if (!s.is_object() || n == s.end() || !n->is_string() || n->get<std::string>().empty()) {
        why = "a state of layer \"" + def.name + "\" has no name";
        return nullptr;
      }
      AnimatorStateDef state;
      state.name = n->get<std::string>();
      state.speed = Num(s, "speed", 1);
      def.states.push_back(std::move(state));
    }
    // The index must name a state of this layer: with three states 0 to 2 are accepted, and 5
    // falls back to 0. The max keeps the range at 0 to 0 for a layer with no states, where size -
    // 1 would be -1.
    def.defaultState = Int(l, "defaultState", 0, std::max(0, int(def.states.size()) - 1), 0);
    def.defaultWeight = Num(l, "weight", 1);
    defs.push_back(std::move(def));
  }
  std::vector<AnimatorControllerParameter> params;
  // A document without "parameters" is valid and gives a controller with none; one where it is not
  // a list is refused.
  if (auto ps = j.find("parameters"); ps != j.end()) {
    if (!ps->is_array() || ps->size() > kMaxControllerParameters) {
      why = "\"parameters\" must be a list of at most " + std::to_string(kMaxControllerParameters);
      return nullptr;
    }
    for (const Json& p : *ps) {
      auto n = p.is_object() ? p.find("name") : p.end();
      auto t = p.is_object() ? p.find("type") : p.end();
      AnimatorControllerParameter param;
      // A missing key and a non-object entry both show up as p.end(), so those tests come before
      // the dereferences. The last test also fills in param.type when the type name is known.
      if (n == p.end() || !n->is_string() || t == p.end() || !t->is_string() ||
          !ParameterType(t->get<std::string>(), param.type)) {
        why = "a parameter needs a name and a type (Float, Int, Bool or Trigger)";
        return nullptr;
      }
      param.name = n->get<std::string>();
      param.defaultFloat = Num(p, "defaultFloat", 0);
      // The full int range is allowed, so only a value that an int cannot hold, such as
      // 3000000000, falls back to 0.
      param.defaultInt = Int(p, "defaultInt", std::numeric_limits<int>::min(), std::numeric_limits<int>::max(), 0);
      if (auto b = p.find("defaultBool"); b != p.end() && b->is_boolean()) param.defaultBool = b->get<bool>();
      params.push_back(std::move(param));
    }
  }
  auto* c = Object::New<AnimatorController>();
  c->layers = std::move(defs);
  c->parameters = std::move(params);
  return c;
}

constexpr size_t kMaxMeshVertices = 65536;
// Three indices per triangle, so this allows 131072 triangles, or 393216 indices.
constexpr size_t kMaxMeshIndices = 3 * 131072;

bool ParseVector3(const Json& j, Vector3& out) {
  if (!j.is_array() || j.size() != 3 || !IsFloat(j[0]) || !IsFloat(j[1]) || !IsFloat(j[2])) return false;
  out = {j[0].get<float>(), j[1].get<float>(), j[2].get<float>()};
  return true;
}

// {"vertices": [[x, y, z], ...], "triangles": [i, ...], "colors": [[r, g, b, a], ...], "uv": [[u, v], ...]};
// colours and UVs are optional and, when given, one per vertex.
Mesh* ParseMesh(const Json& j, std::string& why) {
  // Null has two meanings here: an optional list that is absent leaves `why` empty, while a
  // refused list or an absent required one fills it. Callers of optional lists must therefore look
  // at `why` as well as at the pointer.
  auto list = [&](const char* key, size_t limit, bool required) -> const Json* {
    auto it = j.find(key);
    if (it == j.end()) {
      if (required) why = fmt::format("\"{}\" is missing", key);
      return nullptr;
    }
    if (!it->is_array() || it->size() > limit) {
      why = fmt::format("\"{}\" must be a list of at most {} entries", key, limit);
      return nullptr;
    }
    return &*it;
  };
  const Json* vs = list("vertices", kMaxMeshVertices, true);
  if (!vs) return nullptr;
  // Each entry of a list through `parse`; false (with `why`) at the first that does not parse.
  auto entries = [&why](const Json& items, auto& out, auto parse, const char* what) {
    for (const Json& item : items) {
      // The element type comes from the output vector, so the same lambda serves positions,
      // colours and UVs with their own parsers.
      typename std::decay_t<decltype(out)>::value_type v;
      if (!parse(item, v)) {
        why = what;
        return false;
      }
      out.push_back(v);
    }
    return true;
  };
  std::vector<Vector3> vertices;
  if (!entries(*vs, vertices, ParseVector3, "a vertex is not three numbers")) return nullptr;
  // Triangles are read after the vertices because each index is checked against the number of
  // vertices parsed.
  const Json* ts = list("triangles", kMaxMeshIndices, true);
  if (!ts) return nullptr;
  std::vector<int> triangles;
  for (const Json& t : *ts) {
    if (!t.is_number_integer() || t.get<int64_t>() < 0 || t.get<int64_t>() >= int64_t(vertices.size())) {
      // The size is made signed before the subtraction, so an empty vertex list reports -1 and not
      // a huge unsigned number. With four vertices the message says 0 to 3.
      why = fmt::format("a triangle index is not a vertex number from 0 to {}", int64_t(vertices.size()) - 1);
      return nullptr;
    }
    triangles.push_back(int(t.get<int64_t>()));
  }
  if (triangles.size() % 3 != 0) {
    why = "the triangle list's length is not a multiple of 3";
    return nullptr;
  }
  std::vector<Color> colours;
  std::vector<Vector2> uvs;
  const Json* cs = list("colors", kMaxMeshVertices, false);
  // `why` is tested first because a null `cs` alone does not tell an absent list from a refused
  // one.
  if (!why.empty() || (cs && !entries(*cs, colours, ParseColor, "a colour is not three or four numbers")))
    return nullptr;
  const Json* us = list("uv", kMaxMeshVertices, false);
  if (!why.empty() || (us && !entries(*us, uvs, ParseVector2, "a UV is not two numbers"))) return nullptr;
  // An empty list counts as absent, so it passes whatever the number of vertices.
  if ((!colours.empty() && colours.size() != vertices.size()) || (!uvs.empty() && uvs.size() != vertices.size())) {
    why = "colours and UVs must be one per vertex";
    return nullptr;
  }
  auto* mesh = Object::New<Mesh>();
  // Vertices go in first, since the other setters measure their input against them. What those
  // setters would refuse has been ruled out above, so the result of SetTriangles is not checked.
  mesh->SetVertices(std::move(vertices));
  mesh->SetTriangles(std::move(triangles));
  if (!colours.empty()) mesh->SetColors(std::move(colours));
  if (!uvs.empty()) mesh->SetUV(std::move(uvs));
  return mesh;
}

// Initialising this constant runs the registrations during static initialisation, so no other code
// has to call them.
const bool kRegistered = [] {
  AssetKinds::RegisterLoader("texture", [](const AssetLoadContext& ctx) -> Object* {
    std::vector<uint8_t> bytes(ctx.bytes.begin(), ctx.bytes.end());
    std::string why;
    Texture2D* t = Texture2D::FromImage(bytes, FileStem(ctx.entry.path), &why);
    if (!t) Debug::LogErrorFormat("Cannot load texture '{}' from {}: {}", ctx.entry.path, ctx.source, why);
    return t;
  });
  // A texture read as a sprite: the whole image, pivot and pixels per unit from the entry's settings.
  AssetKinds::RegisterView<Sprite>("texture", [](Object& main, const AssetLoadContext& ctx) -> Object* {
    // The view receives the loaded asset as a plain Object, so its type is checked before it is
    // used as a texture; any other object gives no sprite.
    auto* tex = dynamic_cast<Texture2D*>(&main);
    if (!tex) return nullptr;
    const Json& m = *ctx.entry.meta;
    // Without settings the pivot is the middle of the image, and the scale below is 100 pixels per
    // unit.
    Vector2 pivot(m.is_object() ? Num(m, "pivotX", 0.5f) : 0.5f, m.is_object() ? Num(m, "pivotY", 0.5f) : 0.5f);
    float ppu = m.is_object() ? Num(m, "pixelsPerUnit", 100) : 100;
    Sprite* s = Sprite::Create(tex, Rect(0, 0, float(tex->width()), float(tex->height())), pivot, ppu);
    if (s) s->SetName(tex->name());
    return s;
  });
  // {"layers": [{"name": n, "defaultState": i, "states": [{"name": n, "speed": s}]}],
  //  "parameters": [{"name": n, "type": "Float" | "Int" | "Bool" | "Trigger", "defaultFloat": ...}]}
  AssetKinds::RegisterLoader("controller", [](const AssetLoadContext& ctx) -> Object* {
    const Json j = ParseObject(ctx, "animator controller");
    // ParseObject has already logged the reason, so the loader returns without a second error
    // line.
    if (j.is_null()) return nullptr;
    std::string why;
    AnimatorController* c = ParseController(j, why);
    if (!c) Debug::LogErrorFormat("Cannot load animator controller '{}' from {}: {}", ctx.entry.path, ctx.source, why);
    return c;
  });
  // {"shader": name, "color": [r, g, b, a], "renderQueue": n, "textures": {name: {"offset": [x, y], "scale": [x, y]}}}
  AssetKinds::RegisterLoader("material", [](const AssetLoadContext& ctx) -> Object* {
    const Json j = ParseObject(ctx, "material");
    if (j.is_null()) return nullptr;
    // A material that names no shader gets this one. A "shader" that is not a string fails the
    // load, while a malformed colour, queue or texture entry is skipped.
    std::string shaderName = "Standard";
    if (auto s = j.find("shader"); s != j.end()) {
      if (!s->is_string()) {
        Debug::LogErrorFormat("Cannot load material '{}' from {}: \"shader\" must be a shader name", ctx.entry.path,
                              ctx.source);
        return nullptr;
      }
      shaderName = s->get<std::string>();
    }
    auto* mat = Object::New<Material>(Shader::Find(shaderName));
    Color c;
    // ParseColor leaves `c` alone on failure, and SetColor is then not called, so the colour stays
    // unset and reads as white.
    if (auto it = j.find("color"); it != j.end() && ParseColor(*it, c)) mat->SetColor(c);
    // The engine's render queues run from 0 to 5000.
    if (int q = Int(j, "renderQueue", 0, 5000, -1); q >= 0) mat->SetRenderQueue(q);
    // Only the offset and scale of each named slot are read here; no texture is assigned. Either
    // may be given without the other.
    if (auto textures = j.find("textures"); textures != j.end() && textures->is_object())
      for (auto& [name, t] : textures->items()) {
        if (!t.is_object()) continue;
        Vector2 v;
        if (auto o = t.find("offset"); o != t.end() && ParseVector2(*o, v)) mat->SetTextureOffset(name, v);
        if (auto sc = t.find("scale"); sc != t.end() && ParseVector2(*sc, v)) mat->SetTextureScale(name, v);
      }
    mat->SetName(FileStem(ctx.entry.path));
    return mat;
  });
  AssetKinds::RegisterLoader("mesh", [](const AssetLoadContext& ctx) -> Object* {
    const Json j = ParseObject(ctx, "mesh");
    if (j.is_null()) return nullptr;
    std::string why;
    Mesh* m = ParseMesh(j, why);
    if (!m) Debug::LogErrorFormat("Cannot load mesh '{}' from {}: {}", ctx.entry.path, ctx.source, why);
    return m;
  });
  // The shader's text is its name.
  AssetKinds::RegisterLoader("shader", [](const AssetLoadContext& ctx) -> Object* {
    // Only line ends and spaces at the end are trimmed, so a text of "Standard" followed by a line
    // break still finds "Standard". Leading spaces and tabs stay part of the name.
    std::string name(ctx.bytes.begin(), ctx.bytes.end());
    while (!name.empty() && (name.back() == '\n' || name.back() == '\r' || name.back() == ' ')) name.pop_back();
    // A blank text falls back to the file's own name, so the lookup does not run with an empty
    // one.
    if (name.empty()) name = FileStem(ctx.entry.path);
    return Shader::Find(name);
  });
  // Fonts are metrics tables: {"size": 16, "lineHeight": 18, "defaultAdvance": 0.5, "wideAdvance": 1,
  // "advances": {"a": 8, ...}}. Font files (.ttf, .otf) give a dynamic font of default metrics.
  AssetKinds::RegisterLoader("font", [](const AssetLoadContext& ctx) -> Object* {
    std::string name = FileStem(ctx.entry.path);
    // The extension is 13 characters long, so the size test asks for at least one character in
    // front of it.
    bool metrics = ctx.entry.path.size() > 13 && ctx.entry.path.ends_with(".fontsettings");
    if (!metrics) {
      // The file's bytes are not read on this path: any path without the metrics extension gives a
      // font of size 16 with these fixed ratios.
      auto* f = Object::New<Font>(name, 16);
      f->SetDefaultAdvanceRatio(0.5f);
      f->SetWideAdvanceRatio(1.0f);
      return f;
    }
    const Json j = ParseObject(ctx, "font");
    if (j.is_null()) return nullptr;
    int size = 16;
    // A missing size means 16, but one that is present and invalid fails the load, unlike the
    // other fields, which are skipped or take a default.
    if (auto s = j.find("size"); s != j.end()) {
      if (!s->is_number_integer() || s->get<int64_t>() < 1 || s->get<int64_t>() > kMaxFontSize) {
        Debug::LogErrorFormat("Cannot load font '{}' from {}: size {} is not a whole number from 1 to {}",
                              ctx.entry.path, ctx.source, DescribeJson(*s), kMaxFontSize);
        return nullptr;
      }
      size = int(s->get<int64_t>());
    }
    auto* f = Object::New<Font>(name, size);
    // A line height that is absent or out of range leaves the one the font was created with.
    if (int h = Int(j, "lineHeight", 0, 16 * kMaxFontSize, -1); h >= 0) f->SetLineHeight(h);
    // A table that omits these ratios gets 0, not the 0.5 and 1 of the fonts made without a table.
    f->SetDefaultAdvanceRatio(Num(j, "defaultAdvance", 0));
    f->SetWideAdvanceRatio(Num(j, "wideAdvance", 0));
    if (auto advances = j.find("advances"); advances != j.end() && advances->is_object())
      for (auto& [ch, adv] : advances->items()) {
        // Advances run from 0 to 16384, the same limit as the line height; an entry outside it is
        // skipped and the others still load.
        if (!adv.is_number_integer() || adv.get<int64_t>() < 0 || adv.get<int64_t>() > 16 * kMaxFontSize) continue;
        auto it = ch.begin();
        try {
          // next() decodes one character and moves `it` past it, so the key counts only if that
          // reaches the end: "a" is stored, while "ab" stops before the b and is ignored. An empty
          // key throws and is ignored as well.
          char32_t cp = char32_t(utf8::next(it, ch.end()));
          if (it == ch.end()) f->SetAdvance(cp, int(adv.get<int64_t>()));
        } catch (const utf8::exception&) {
          // A key that is not one UTF-8 character names no glyph; the rest of the table stands.
        }
      }
    return f;
  });
  return true;
}();

}  // namespace
}  // namespace rt
