#pragma once
// Our own look content: pictures of plain coloured shapes drawn here, the materials of the
// character colours, and the bundle files they are shipped as. Templates built while an asset set
// is in use refer to its pictures and materials; written through the set, those references become
// bundle paths. tools/look_content writes the files; a test fails when the shipped ones drift.
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "runtime/engine/fwd.h"
#include "runtime/engine/object.h"
#include "runtime/math/color.h"

namespace LookContent {

// A file of the content, its path below content/bundles/.
struct File {
  std::string path;
  std::string bytes;
};

// A square picture; (0, 0) is the bottom-left pixel.
class Image {
 public:
  explicit Image(int size) : size_(size), px_(size_t(size * size), rt::Color32(0, 0, 0, 0)) {}
  int size() const { return size_; }
  // Paints every pixel whose centre, in units of the picture's side (0..1 each way), passes `inside`.
  void Fill(const std::function<bool(float x, float y)>& inside, rt::Color32 c);
  void Disc(float cx, float cy, float r, rt::Color32 c);
  void Rect(float x0, float y0, float x1, float y1, rt::Color32 c);
  // A triangle pointing down, its tip at (0.5, y0) and its top edge at y1.
  void DownTriangle(float y0, float y1, float halfWidth, rt::Color32 c);
  const std::vector<rt::Color32>& pixels() const { return px_; }

 private:
  int size_;
  std::vector<rt::Color32> px_;
};

// The dark outline colour of our shapes.
inline constexpr rt::Color32 kInk{26, 26, 31, 255};

// Pictures and materials made here, each with the bundle file it stands for.
class AssetSet {
 public:
  // `bundle` is the bundle's name ("misc/game/character.ab"), `path` the file below the bundle's
  // folder ("Misc/Game/Character/Looks/head.png"). The picture is read as a sprite with its pivot
  // at the centre and `pixelsPerUnit`.
  rt::Sprite* AddSprite(const std::string& bundle, const std::string& path, const Image& image, float pixelsPerUnit);
  // A mesh of the content, stored as its vertices, triangles and colours.
  rt::Mesh* AddMesh(const std::string& bundle, const std::string& path, rt::Mesh* mesh);
  // An "Unlit/Color" material of that colour in the given render queue.
  rt::Material* AddMaterial(const std::string& bundle, const std::string& path, const rt::Color& colour,
                            int renderQueue);
  // The tree as the content stores it: references to this set's assets as bundle paths.
  std::string Write(const rt::GameObject* root) const;
  // The pictures, the materials and each bundle's settings file ("bundle.json").
  std::vector<File> Files() const;

 private:
  struct Entry {
    rt::Ref<rt::Object> object;
    std::string bundle;
    std::string path;
    std::string bytes;
    float pixelsPerUnit = 0;  // pictures only
  };
  std::vector<Entry> entries_;
};

// The character's own looks, in the character's bundle.
struct CharacterLooks {
  rt::Sprite* head = nullptr;          // the flat head, white with a dark rim and eyes (tinted)
  rt::Sprite* ball = nullptr;          // the ball head, white and shaded (coloured by its material)
  rt::Sprite* triangle = nullptr;      // the own player's marker, pointing down
  std::vector<rt::Material*> colours;  // one per colour id 1 to 7
};
CharacterLooks AddCharacterLooks(AssetSet& set);

// The skin parts of the content: each is the template and picture of one (slot, id) bundle.
struct SkinPartDesc {
  int type;  // the slot the folder is named after (a pair type for both halves)
  const char* id;
  const char* what;  // what it shows
};
const std::vector<SkinPartDesc>& SkinParts();
// The part's template root (inactive) referring to its picture in `set`.
rt::GameObject* BuildSkinPart(const SkinPartDesc& part, AssetSet& set);
// The template's path below content/bundles/.
std::string SkinPartPath(const SkinPartDesc& part);

// The showcase avatars' content: skeleton "1" and the parts (part name, id) below, each in its
// bundle "skinshow/<part>/<id>.ab" as the template "SkinShow/<part>/<id>/<id>.prefab", and the
// colour table of their default skin.
struct ShowcasePartDesc {
  const char* part;
  const char* id;
  const char* what;
};
const std::vector<ShowcasePartDesc>& ShowcaseParts();
// The template root (inactive) of the skeleton ("Skeleton", "1") or of a part.
rt::GameObject* BuildShowcasePart(const ShowcasePartDesc& part, AssetSet& set);
std::string ShowcasePartPath(const ShowcasePartDesc& part);

// Every file of our look content: the character's pictures and materials, and the skin parts.
std::vector<File> AllFiles();

}  // namespace LookContent
