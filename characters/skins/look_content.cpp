/*
 * Generates the art of the character and the showcase avatars in code and returns it as a list of
 * files. Pictures are painted from simple shape tests and meshes are assembled from boxes. An
 * AssetSet creates each live asset and records its file bytes, bundle and path at the same time.
 * The Build functions assemble an object tree from those assets, and AssetSet::Write stores the
 * tree with references to the recorded paths. The tree must therefore be built with the same set
 * that later writes it. AllFiles runs the whole sequence and destroys each tree once it is
 * written.
 */
#include "characters/skins/look_content.h"

#include <algorithm>
#include <cmath>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "characters/skins/h_skeleton.h"
#include "characters/skins/skin_part.h"
#include "foundation/config/const.h"
#include "runtime/engine/game_object.h"
#include "runtime/engine/template.h"
#include "runtime/engine/transform.h"
#include "runtime/render/material.h"
#include "runtime/render/mesh.h"
#include "runtime/render/renderer.h"
#include "runtime/render/sprite.h"
#include "runtime/render/texture.h"

namespace LookContent {

// ---- pictures ----

void Image::Fill(const std::function<bool(float, float)>& inside, rt::Color32 c) {
  // Shapes are tested at pixel centres in 0 to 1 coordinates, with y growing upward: in a 64 pixel
  // image the first centre is 0.5 / 64, about 0.008. A hit replaces the pixel without blending, so
  // shapes drawn later cover earlier ones.
  for (int y = 0; y < size_; ++y)
    for (int x = 0; x < size_; ++x)
      if (inside((float(x) + 0.5f) / float(size_), (float(y) + 0.5f) / float(size_))) px_[size_t(y * size_ + x)] = c;
}

void Image::Disc(float cx, float cy, float r, rt::Color32 c) {
  Fill([=](float x, float y) { return (x - cx) * (x - cx) + (y - cy) * (y - cy) <= r * r; }, c);
}

void Image::Rect(float x0, float y0, float x1, float y1, rt::Color32 c) {
  Fill([=](float x, float y) { return x >= x0 && x <= x1 && y >= y0 && y <= y1; }, c);
}

void Image::DownTriangle(float y0, float y1, float halfWidth, rt::Color32 c) {
  // The width grows linearly from nothing at y0 to its full value at y1, so the point is at the
  // bottom. With y0 0.05, y1 0.95 and halfWidth 0.45, the half width at y 0.5 is 0.225. y1 must be
  // greater than y0, as their difference is the divisor.
  Fill([=](float x, float y) { return y >= y0 && y <= y1 && std::fabs(x - 0.5f) <= halfWidth * (y - y0) / (y1 - y0); },
       c);
}

namespace {

constexpr rt::Color32 kWhite{255, 255, 255, 255};

std::string Png(const Image& image) {
  rt::Texture2D tex(image.size(), image.size(), rt::TextureFormat::RGBA32, false);
  tex.SetPixels32(image.pixels());
  const std::vector<uint8_t> bytes = tex.EncodeToPNG();
  // The string serves as a byte buffer; building it from the iterators keeps zero bytes that a C
  // string would end at.
  return std::string(bytes.begin(), bytes.end());
}

// Stored references carry this prefix, while the entries and the output file names use the bare
// path.
std::string AssetPathOf(const std::string& path) { return std::string("Assets/RawResources/") + path; }

}  // namespace

rt::Sprite* AssetSet::AddSprite(const std::string& bundle, const std::string& path, const Image& image,
                                float pixelsPerUnit) {
  auto* tex = rt::Object::New<rt::Texture2D>(image.size(), image.size(), rt::TextureFormat::RGBA32, false);
  tex->SetPixels32(image.pixels());
  const auto side = float(image.size());
  rt::Sprite* sprite = rt::Sprite::Create(tex, {0, 0, side, side}, {0.5f, 0.5f}, pixelsPerUnit);
  // The PNG is encoded now, so later changes to the live texture do not reach the file. The scale
  // is kept in the entry because Files writes it separately from the picture.
  entries_.push_back({sprite, bundle, path, Png(image), pixelsPerUnit});
  return sprite;
}

rt::Material* AssetSet::AddMaterial(const std::string& bundle, const std::string& path, const rt::Color& colour,
                                    int renderQueue) {
  auto* m = rt::Object::New<rt::Material>(rt::Shader::Find("Unlit/Color"));
  m->SetColor(colour);
  m->SetRenderQueue(renderQueue);
  nlohmann::ordered_json j;
  j["shader"] = "Unlit/Color";
  j["color"] = {colour.r, colour.g, colour.b, colour.a};
  j["renderQueue"] = renderQueue;
  // The JSON repeats by hand what was set on the live material, so a new property has to be added
  // in both places. The final 0 marks an entry without a pixels-per-unit setting.
  entries_.push_back({m, bundle, path, j.dump(1) + "\n", 0});
  return m;
}

rt::Mesh* AssetSet::AddMesh(const std::string& bundle, const std::string& path, rt::Mesh* mesh) {
  nlohmann::ordered_json j;
  j["vertices"] = nlohmann::ordered_json::array();
  for (const rt::Vector3& v : mesh->vertices()) j["vertices"].push_back({v.x, v.y, v.z});
  j["triangles"] = mesh->triangles();
  // Vertex colours are optional: a mesh without them gets no "colors" key at all, rather than an
  // empty list.
  if (!mesh->colors().empty()) {
    j["colors"] = nlohmann::ordered_json::array();
    for (const rt::Color& c : mesh->colors()) j["colors"].push_back({c.r, c.g, c.b, c.a});
  }
  entries_.push_back({mesh, bundle, path, j.dump() + "\n", 0});
  return mesh;
}

std::string AssetSet::Write(const rt::GameObject* root) const {
  const rt::TemplateAssets::Locator previous = rt::TemplateAssets::GetLocator();
  // While the tree is written, an asset is recognised by its address among this set's entries.
  // Others are passed to the former locator if there was one. That locator is put back afterwards,
  // since this one refers to the set and must not outlive it.
  rt::TemplateAssets::SetLocator([this, previous](const rt::Object* asset, rt::AssetPath& where) {
    for (const Entry& e : entries_)
      if (e.object.get() == asset) {
        where = {e.bundle, AssetPathOf(e.path)};
        return true;
      }
    return previous && previous(asset, where);
  });
  std::string text = rt::Template::Write(root);
  rt::TemplateAssets::SetLocator(previous);
  // Built inactive so nothing ran; the stored template is active.
  nlohmann::ordered_json doc = nlohmann::ordered_json::parse(text);
  doc["objects"][0]["active"] = true;
  return doc.dump(1) + "\n";
}

std::vector<File> AssetSet::Files() const {
  std::vector<File> files;
  // Sprite scales are grouped by bundle, giving one bundle.json for each bundle that has sprites.
  // Thus head.png is listed with 160 in misc/game/character.ab/bundle.json. Keep a bundle's
  // sprites in a single set: lists from two sets are not merged and would yield two files of the
  // same name.
  std::map<std::string, nlohmann::ordered_json> settings;
  for (const Entry& e : entries_) {
    files.push_back({e.bundle + "/" + e.path, e.bytes});
    if (e.pixelsPerUnit > 0) settings[e.bundle]["assets"][e.path]["meta"]["pixelsPerUnit"] = e.pixelsPerUnit;
  }
  for (auto& [bundle, j] : settings) files.push_back({bundle + "/bundle.json", j.dump(1) + "\n"});
  return files;
}

// ---- the character ----

CharacterLooks AddCharacterLooks(AssetSet& set) {
  const std::string bundle = "misc/game/character.ab";
  const std::string dir = "Misc/Game/Character/Looks/";
  // The colours are appended from id 1 upward, so the material of id n is at index n - 1, as in
  // RoleColors.
  CharacterLooks looks;

  // 64 pixels over 0.4 units: a head a little larger than its 0.3 body, so it reads on screen.
  Image head(64);
  // The ink disc goes first and the smaller white one over it, which leaves a ring 0.08 of the
  // picture wide, about 5 pixels. The eyes and mouth must follow, or the white would hide them.
  head.Disc(0.5f, 0.5f, 0.48f, kInk);
  head.Disc(0.5f, 0.5f, 0.40f, kWhite);
  head.Disc(0.36f, 0.58f, 0.07f, kInk);
  head.Disc(0.64f, 0.58f, 0.07f, kInk);
  head.Rect(0.34f, 0.28f, 0.66f, 0.34f, kInk);
  looks.head = set.AddSprite(bundle, dir + "head.png", head, 160);

  // Lit from the upper left: brighter toward the highlight.
  Image ball(64);
  // The discs go from large to small, each inside the one before: the radius falls from 0.47 to
  // 0.12 while the centre moves to (0.36, 0.64). The grey rises from 170 to 254, so with this
  // increment a ninth step would give 266 and wrap around in uint8_t.
  for (int step = 0; step < 8; ++step) {
    const auto v = uint8_t(170 + step * 12);
    ball.Disc(0.5f - 0.02f * float(step), 0.5f + 0.02f * float(step), 0.47f - 0.05f * float(step),
              rt::Color32(v, v, v, 255));
  }
  looks.ball = set.AddSprite(bundle, dir + "ball.png", ball, 160);

  // 32 pixels at 128 per unit make the picture 0.25 units wide.
  Image triangle(32);
  triangle.DownTriangle(0.05f, 0.95f, 0.45f, kInk);
  triangle.DownTriangle(0.2f, 0.85f, 0.32f, kWhite);
  looks.triangle = set.AddSprite(bundle, dir + "triangle.png", triangle, 128);

  // Drawn with the sprites, after the limb lines.
  for (int id = 1; id <= HCommonDefine::COLOR_MAX; ++id)
    looks.colours.push_back(set.AddMaterial(bundle, dir + fmt::format("colour_{}.mat", id),
                                            HCommonDefine::RoleColors[size_t(id - 1)], 3100));
  return looks;
}

// ---- skin parts ----

namespace {

using Skin::SkinPart;
using T = SkinPartType;

// The position and angles go on the part's root, while width and height set both the proportions
// of the shape in PictureOf and the sprite's scale in BuildSkinPart.
struct PartLook {
  rt::Vector3 position;  // the root's offset from its mount point (left halves)
  rt::Vector3 euler;
  float width, height;  // world units of the shape
  rt::Color32 colour;
  bool ownColour;  // tinted in the character's colour instead
};

PartLook LookOf(const SkinPartDesc& d) {
  const std::string id = d.id;
  switch (T(d.type)) {
    case T::Hand:
    case T::Hand_Left:
      return {{-0.02f, -0.02f, 0}, {0, 15, 0}, 0.16f, 0.16f, {245, 245, 245, 255}, false};
    case T::Arm:
      return {{-0.02f, 0, 0}, {0, 15, 0}, 0.14f, 0.32f, {255, 255, 255, 255}, true};
    case T::Elbow:
      return {{-0.02f, 0.1f, 0}, {0, 15, 0}, 0.12f, 0.12f, {128, 128, 140, 255}, false};
    case T::Leg:
      return {{-0.02f, 0, 0}, {0, 15, 0}, 0.17f, 0.47f, {40, 50, 90, 255}, false};
    case T::Knee:
      return {{-0.02f, -0.1f, 0}, {0, 15, 0}, 0.16f, 0.26f, {30, 30, 30, 255}, false};
    case T::Torso:
      return {{0, 0, 0}, {0, 0, 0}, 0.26f, 0.46f, {30, 80, 160, 255}, false};
    case T::Neck:
      return {{0, -0.02f, 0}, {0, 0, 0}, 0.16f, 0.1f, {200, 40, 40, 255}, false};
    case T::Hip:
      return {{0, 0, 0}, {0, 0, 0}, 0.24f, 0.22f, {110, 70, 40, 255}, false};
    case T::Head:
      // Any head id other than "001" gets the cap, so a further head needs its own case here to
      // look different.
      return id == "001" ? PartLook{{0, 0.1f, 0}, {0, 0, 0}, 0.36f, 0.2f, {250, 200, 20, 255}, false}
                         : PartLook{{0, 0.16f, 0}, {0, 0, 0}, 0.26f, 0.1f, {210, 30, 30, 255}, false};
    case T::EffectHolder:
      return {{0, 0.4f, 0}, {0, 0, 0}, 0.12f, 0.12f, {255, 230, 60, 255}, false};
    default:
      // A type without a case shows up as a small magenta square.
      return {{0, 0, 0}, {0, 0, 0}, 0.1f, 0.1f, {255, 0, 255, 255}, false};
  }
}

Image PictureOf(const SkinPartDesc& d, const PartLook& look) {
  Image img(64);
  // The shape fills the picture's height or width, whichever is larger, centred.
  const float side = std::max(look.width, look.height);
  // An arm of 0.14 by 0.32 gives hw 0.21875 and hh 0.5, so it fills the picture's height and stays
  // in proportion. BuildSkinPart then uses 64 / 0.32 = 200 pixels per unit, which brings the 28
  // pixel wide shape back to 0.14 units.
  const float hw = 0.5f * look.width / side, hh = 0.5f * look.height / side;
  const float ink = 0.04f;
  const T type = T(d.type);
  // These shapes are drawn from hw alone, so their looks must have equal width and height, as they
  // do in LookOf.
  if (type == T::Hand || type == T::Hand_Left || type == T::Elbow || type == T::EffectHolder) {
    img.Disc(0.5f, 0.5f, hw, kInk);
    img.Disc(0.5f, 0.5f, hw - ink, look.colour);
  } else if (type == T::Head) {
    // A dome over the top of the head with a brim.
    img.Fill(
        [=](float x, float y) {
          return y >= 0.5f - hh && y <= 0.5f + hh &&
                 (x - 0.5f) * (x - 0.5f) + (y - 0.5f + hh) * (y - 0.5f + hh) <= hw * hw;
        },
        kInk);
    // The centre stays where it was while the radius and both edges of the band shrink by the ink
    // width, so the outline also runs along the flat bottom.
    img.Fill(
        [=](float x, float y) {
          return y >= 0.5f - hh + ink && y <= 0.5f + hh - ink &&
                 (x - 0.5f) * (x - 0.5f) + (y - 0.5f + hh) * (y - 0.5f + hh) <= (hw - ink) * (hw - ink);
        },
        look.colour);
  } else {
    img.Rect(0.5f - hw, 0.5f - hh, 0.5f + hw, 0.5f + hh, kInk);
    // Needs hw and hh above the ink width; a thinner shape would have no room for its colour and
    // stay all ink.
    img.Rect(0.5f - hw + ink, 0.5f - hh + ink, 0.5f + hw - ink, 0.5f + hh - ink, look.colour);
  }
  return img;
}

// Both hand types share the left-hand component, and a type without a case gets the base SkinPart.
// The head case must keep returning SkinPartHead, because BuildSkinPart casts to it.
SkinPart* AddPartComponent(rt::GameObject* go, int type) {
  switch (T(type)) {
    case T::Hand:
    case T::Hand_Left:
      return go->AddComponent<Skin::SkinPartHandLeft>();
    case T::Arm:
      return go->AddComponent<Skin::SkinPartArmLeft>();
    case T::Elbow:
      return go->AddComponent<Skin::SkinPartElbowLeft>();
    case T::Knee:
      return go->AddComponent<Skin::SkinPartKneeLeft>();
    case T::Leg:
      return go->AddComponent<Skin::SkinPartLegLeft>();
    case T::Torso:
      return go->AddComponent<Skin::SkinPartTorso>();
    case T::Neck:
      return go->AddComponent<Skin::SkinPartNeck>();
    case T::Hip:
      return go->AddComponent<Skin::SkinPartHip>();
    case T::Head:
      return go->AddComponent<Skin::SkinPartHead>();
    case T::EffectHolder:
      return go->AddComponent<Skin::SkinPartEffect>();
    default:
      return go->AddComponent<SkinPart>();
  }
}

std::string FolderOf(const SkinPartDesc& d) { return std::string(Skin::SkinPartTypeName(d.type)) + "/" + d.id; }
std::string LowerCase(std::string s) {
  // The character is taken as unsigned because tolower is undefined for negative values other than
  // EOF.
  std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return char(std::tolower(c)); });
  return s;
}
// Only the bundle name is lower case; the asset paths inside it keep the case that FolderOf gives.
std::string BundleOf(const SkinPartDesc& d) { return "skin/" + LowerCase(FolderOf(d)) + ".ab"; }

}  // namespace

// The list is built on the first call and lives until the program ends, so the reference stays
// valid. The pair of type and id must be unique, since the bundle and file names are made from it.
const std::vector<SkinPartDesc>& SkinParts() {
  static const std::vector<SkinPartDesc> parts = {
      {int(T::Hand), "001", "white gloves"},
      {int(T::Hand_Left), "001", "one white glove"},
      {int(T::Arm), "001", "sleeves in the character's colour"},
      {int(T::Elbow), "001", "grey elbow pads"},
      {int(T::Leg), "001", "dark blue trousers"},
      {int(T::Knee), "001", "black boots"},
      {int(T::Torso), "001", "a blue vest"},
      {int(T::Neck), "001", "a red scarf"},
      {int(T::Hip), "001", "brown shorts"},
      {int(T::Head), "001", "a yellow helmet over the ball head"},
      {int(T::Head), "002", "a red cap over the flat head"},
      {int(T::EffectHolder), "001", "a star over the head"},
  };
  return parts;
}

rt::GameObject* BuildSkinPart(const SkinPartDesc& d, AssetSet& set) {
  const PartLook look = LookOf(d);
  rt::GameObject* root = rt::GameObject::Create(d.id);
  // Made inactive before any component is added, so that none of them starts running while the
  // template is built. Write turns the stored root active again.
  root->SetActive(false);
  root->transform()->SetLocalPosition(look.position);
  root->transform()->SetLocalEulerAngles(look.euler);
  SkinPart* part = AddPartComponent(root, d.type);
  if (T(d.type) == T::Head) {
    part->ArtShowType = T::Head;
    if (std::string(d.id) == "001") {
      // The ball head shows under the helmet: the head group counts as covered.
      part->isUse3DHead = true;
      // The cast holds because AddPartComponent creates a SkinPartHead for this type.
      static_cast<Skin::SkinPartHead*>(part)->offset = 0.9f;
    }
  }
  // Faces the side-on camera like the rest of the character's drawing, above the limb lines.
  rt::GameObject* art = rt::GameObject::Create("Art", root->transform());
  art->transform()->SetLocalEulerAngles({0, 90, 0});
  auto* sr = art->AddComponent<rt::SpriteRenderer>();
  // Must be the same measure that PictureOf scales by. For the helmet the larger side is 0.36, so
  // 64 pixels at about 178 per unit span 0.36 units.
  const float side = std::max(look.width, look.height);
  sr->SetSprite(
      set.AddSprite(BundleOf(d), "Skin/" + FolderOf(d) + "/" + d.id + ".png", PictureOf(d, look), 64.0f / side));
  sr->SetSortingOrder(20);
  if (look.ownColour) art->AddComponent<Skin::SetSkinPartColor>();
  return root;
}

// The template is stored in the same bundle and folder as its picture and takes its file name from
// the id.
std::string SkinPartPath(const SkinPartDesc& d) {
  return BundleOf(d) + "/Skin/" + FolderOf(d) + "/" + d.id + ".prefab";
}

// ---- showcase avatars ----

namespace {

// The offset is relative to the named parent, and a null parent means the skeleton's root. In
// kBones a parent must come before its children.
struct BoneDesc {
  const char* name;
  const char* parent;
  rt::Vector3 local;
};
// The avatar stands on y = 0 facing +z; the hat hangs on the slot above the head.
constexpr BoneDesc kBones[] = {
    {"Bip01", nullptr, {0, 0.95f, 0}},     {"Spine", "Bip01", {0, 0.05f, 0}}, {"Neck", "Spine", {0, 0.46f, 0}},
    {"Head", "Neck", {0, 0.08f, 0}},       {"HatSlot", "Head", {0, 0.3f, 0}}, {"LegL", "Bip01", {0.1f, -0.05f, 0}},
    {"LegR", "Bip01", {-0.1f, -0.05f, 0}},
};

// The bone tree under `root`, by name.
std::map<std::string, rt::Transform*> AddBones(rt::Transform* root) {
  std::map<std::string, rt::Transform*> bones;
  for (const BoneDesc& b : kBones) {
    // at() throws if the parent has not been created yet, which is why the order of the table
    // matters.
    rt::GameObject* go = rt::GameObject::Create(b.name, b.parent ? bones.at(b.parent) : root);
    go->transform()->SetLocalPosition(b.local);
    bones[b.name] = go->transform();
  }
  return bones;
}

// A bone's place in the skeleton's reference pose (the skeleton's root at the origin).
rt::Vector3 ReferencePosition(const std::string& name) {
  for (const BoneDesc& b : kBones)
    if (name == b.name) return b.local + (b.parent ? ReferencePosition(b.parent) : rt::Vector3::zero);
  return rt::Vector3::zero;
}

struct BoxDesc {
  rt::Vector3 centre, size;
};

rt::Mesh* Boxes(const std::vector<BoxDesc>& boxes) {
  std::vector<rt::Vector3> v;
  std::vector<int> t;
  // Twelve triangles over the eight corners, two per side in the order -z, +z, -y, +y, -x, +x.
  // Each is wound so that the cross product of its first two edges points out of the box.
  static const int kFaces[] = {0, 2, 1, 0, 3, 2, 4, 5, 6, 4, 6, 7, 0, 1, 5, 0, 5, 4,
                               3, 7, 6, 3, 6, 2, 0, 4, 7, 0, 7, 3, 1, 2, 6, 1, 6, 5};
  for (const BoxDesc& b : boxes) {
    // Corner numbers restart at 0 for each box, so the vertices already present are added: the
    // second box uses 8 to 15.
    const int base = int(v.size());
    const rt::Vector3 h = b.size * 0.5f;
    // This corner order is what kFaces relies on: 0 to 3 run round the -z side from the lower
    // left, and 4 to 7 repeat that on the +z side.
    for (int z : {-1, 1})
      for (auto [x, y] : {std::pair{-1, -1}, std::pair{1, -1}, std::pair{1, 1}, std::pair{-1, 1}})
        v.push_back(b.centre + rt::Vector3(float(x) * h.x, float(y) * h.y, float(z) * h.z));
    for (int i : kFaces) t.push_back(base + i);
  }
  auto* m = rt::Object::New<rt::Mesh>();
  m->SetVertices(std::move(v));
  m->SetTriangles(std::move(t));
  return m;
}

std::string ShowFolder(const ShowcasePartDesc& d) { return std::string(d.part) + "/" + d.id; }
// Hat with id 1 gives "skinshow/hat/1.ab".
std::string ShowBundle(const ShowcasePartDesc& d) { return "skinshow/" + LowerCase(ShowFolder(d)) + ".ab"; }

// A renderer drawing `boxes` on a new child of `parent`: skinned to `rootBone` when given, else a
// plain mesh. Without a colour it is the default skin, coloured by the avatar's colour id.
rt::GameObject* AddShape(const ShowcasePartDesc& d, AssetSet& set, rt::Transform* parent, const char* name,
                         rt::Transform* rootBone, std::vector<rt::Transform*> bones, const std::vector<BoxDesc>& boxes,
                         const rt::Color* colour) {
  rt::GameObject* go = rt::GameObject::Create(name, parent);
  const std::string dir = "SkinShow/" + ShowFolder(d) + "/";
  // The shape's name is also the file name of its mesh and material, so it must be unique within a
  // part.
  rt::Mesh* mesh = set.AddMesh(ShowBundle(d), dir + name + ".mesh", Boxes(boxes));
  rt::Renderer* r = nullptr;
  if (rootBone) {
    auto* smr = go->AddComponent<rt::SkinnedMeshRenderer>();
    smr->SetSharedMesh(mesh);
    smr->SetRootBone(rootBone);
    smr->SetBones(bones);
    r = smr;
  } else {
    go->AddComponent<rt::MeshFilter>()->SetSharedMesh(mesh);
    r = go->AddComponent<rt::MeshRenderer>();
  }
  // Without a colour no material is assigned or stored; the tag marks the renderer instead.
  if (colour)
    r->SetSharedMaterial(set.AddMaterial(ShowBundle(d), dir + name + ".mat", *colour, 2000));
  else
    go->SetTag("DefaultSkin");
  return go;
}

}  // namespace

// The part names must match those tested in BuildShowcasePart; one it does not know would yield a
// bare bone tree.
const std::vector<ShowcasePartDesc>& ShowcaseParts() {
  static const std::vector<ShowcasePartDesc> parts = {
      {"Skeleton", "1", "the bones, the hat slot and a weapon bone"},
      {"Body", "1", "a vest in the skin colour with a red cape on a bone of its own"},
      {"Head", "1", "a head in the skin colour with dark eyes"},
      {"Leg", "1", "dark blue trousers"},
      {"Hat", "1", "a green hat with a star shown only with the special effects"},
  };
  return parts;
}

rt::GameObject* BuildShowcasePart(const ShowcasePartDesc& d, AssetSet& set) {
  const std::string part = d.part;
  rt::GameObject* root = rt::GameObject::Create(d.id);
  root->SetActive(false);
  rt::Transform* rt_ = root->transform();
  const rt::Color ink = rt::Color(kInk), red(0.75f, 0.1f, 0.1f, 1), blue(0.12f, 0.16f, 0.42f, 1),
                  green(0.2f, 0.7f, 0.3f, 1), gold(1, 0.95f, 0.5f, 1);
  if (part == "Skeleton") {
    auto bones = AddBones(rt_);
    // This bone hangs directly on the root and is not in kBones, so the other parts' bone trees
    // lack it.
    rt::GameObject::Create("WeaponBone", rt_)->transform()->SetLocalPosition({0.32f, 1.0f, 0});
    auto* skeleton = root->AddComponent<HSkeleton>();
    auto slot = std::make_shared<SkeletonSlot>();
    // The key has to equal the part name passed to HSkeleton::SetSlot, which compares the two
    // exactly.
    slot->SetData("Hat", bones.at("HatSlot"));
    skeleton->m_Slot.Add(slot);
    return root;
  }
  if (part == "Hat") {
    // Boneless parts are authored where they sit on the skeleton in its reference pose.
    rt_->SetLocalPosition(ReferencePosition("HatSlot"));
    // The pieces are stacked up from the slot: the brim spans 0 to 0.04, the crown 0.04 to 0.18,
    // and the star floats at 0.25 to 0.35.
    AddShape(d, set, rt_, "Brim", nullptr, {}, {{{0, 0.02f, 0}, {0.36f, 0.04f, 0.34f}}}, &green);
    AddShape(d, set, rt_, "Crown", nullptr, {}, {{{0, 0.11f, 0}, {0.24f, 0.14f, 0.22f}}}, &green);
    AddShape(d, set, rt_, "StarShow", nullptr, {}, {{{0, 0.3f, 0}, {0.1f, 0.1f, 0.1f}}}, &gold);
    return root;
  }
  // Each remaining part carries its own copy of the full bone tree, so its renderers can refer to
  // bones within the same template.
  auto bones = AddBones(rt_);
  if (part == "Body") {
    // The cape's bone exists only in this part, not in the Skeleton template. Its box runs from 0
    // down to -0.4, so the cloth hangs from the bone.
    rt::GameObject* cape = rt::GameObject::Create("Cape", bones.at("Spine"));
    cape->transform()->SetLocalPosition({0, 0.4f, -0.12f});
    AddShape(d, set, rt_, "BodyMesh", bones.at("Spine"), {bones.at("Spine"), bones.at("Neck")},
             {{{0, 0.22f, 0}, {0.36f, 0.44f, 0.2f}}}, nullptr);
    AddShape(d, set, rt_, "CapeMesh", cape->transform(), {cape->transform()}, {{{0, -0.2f, 0}, {0.34f, 0.4f, 0.02f}}},
             &red);
  } else if (part == "Head") {
    AddShape(d, set, rt_, "HeadMesh", bones.at("Head"), {bones.at("Head")}, {{{0, 0.14f, 0}, {0.28f, 0.28f, 0.26f}}},
             nullptr);
    // The eyes are centred at z 0.135 and are 0.01 deep, so they start at 0.13, exactly the front
    // of the head box, and stand out from it.
    AddShape(d, set, rt_, "EyesMesh", bones.at("Head"), {bones.at("Head")},
             {{{-0.06f, 0.17f, 0.135f}, {0.05f, 0.05f, 0.01f}}, {{0.06f, 0.17f, 0.135f}, {0.05f, 0.05f, 0.01f}}}, &ink);
  } else if (part == "Leg") {
    // Both legs share one mesh. Their tops lie at -0.45 + 0.4 = -0.05, the height of LegL and LegR
    // below Bip01.
    AddShape(d, set, rt_, "LegsMesh", bones.at("Bip01"), {bones.at("LegL"), bones.at("LegR")},
             {{{0.1f, -0.45f, 0}, {0.13f, 0.8f, 0.14f}}, {{-0.1f, -0.45f, 0}, {0.13f, 0.8f, 0.14f}}}, &blue);
  }
  return root;
}

std::string ShowcasePartPath(const ShowcasePartDesc& d) {
  return ShowBundle(d) + "/SkinShow/" + ShowFolder(d) + "/" + d.id + ".prefab";
}

namespace {

// The default skin's colour table: one material per colour id, in the table's own bundle.
std::vector<File> PlayerMaterialFiles() {
  AssetSet set;
  nlohmann::ordered_json list = nlohmann::ordered_json::array();
  for (int id = 1; id <= HCommonDefine::COLOR_MAX; ++id) {
    const std::string path = fmt::format("Config/PlayerMaterial/colour_{}.mat", id);
    set.AddMaterial("config.ab", path, HCommonDefine::RoleColors[size_t(id - 1)], 2000);
    // There is no object tree here for Write to resolve, so the reference to each material is
    // written out by hand, with the prefixed path. The key is the colour id itself, starting at 1.
    list.push_back({{"m_Key", id}, {"m_Value", {{"bundle", "config.ab"}, {"path", AssetPathOf(path)}}}});
  }
  nlohmann::ordered_json doc;
  doc["type"] = "ConfigPlayerMaterial";
  doc["data"]["m_Materials"]["m_KVList"] = list;
  std::vector<File> files = set.Files();
  // The table is not an AssetSet entry, so it is added after the materials it refers to.
  files.push_back({"config.ab/Config/ConfigPlayerMaterial.asset", doc.dump(1) + "\n"});
  return files;
}

}  // namespace

std::vector<File> AllFiles() {
  AssetSet character;
  AddCharacterLooks(character);
  std::vector<File> files = character.Files();
  for (const SkinPartDesc& d : SkinParts()) {
    // A fresh set for each part limits its references and files to that part's own assets.
    AssetSet set;
    rt::GameObject* root = BuildSkinPart(d, set);
    files.push_back({SkinPartPath(d), set.Write(root)});
    // The tree may go only after Write has read it; it is removed at once so that templates do not
    // pile up in the scene.
    rt::Object::DestroyImmediate(root);
    for (File& f : set.Files()) files.push_back(std::move(f));
  }
  for (const ShowcasePartDesc& d : ShowcaseParts()) {
    AssetSet set;
    rt::GameObject* root = BuildShowcasePart(d, set);
    files.push_back({ShowcasePartPath(d), set.Write(root)});
    rt::Object::DestroyImmediate(root);
    for (File& f : set.Files()) files.push_back(std::move(f));
  }
  for (File& f : PlayerMaterialFiles()) files.push_back(std::move(f));
  return files;
}

}  // namespace LookContent
