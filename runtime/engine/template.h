#pragma once
// Templates: an object tree (game objects, their transforms and components with their serialised
// members) in one JSON form, which scene files share:
//
//   {"objects": [
//     {"name": "Root", "id": 1, "active": true, "tag": "Untagged", "layer": 0,
//      "components": [{"type": "Transform", "id": 2, "data": {"localPosition": {"x": 0, "y": 1, "z": 0}}},
//                     {"type": "Mover", "id": 3, "data": {"target": {"ref": 5}, "icon": {"bundle": "ui", "path":
//                     "Assets/RawResources/ui/a.png"}}}],
//      "children": [ ...objects of the same form... ]}]}
//
// Ids are unique in the document. A reference member holds {"ref": id} (an object or component of
// the tree), {"bundle": b, "path": p} (an asset, found through TemplateAssets) or null. Every key
// but "objects" is optional; an object without a Transform entry gets an identity pose. A
// template has exactly one root; a scene file any number.
//
// Instantiate builds the whole copy with its fields set before the first creation callback; the
// creation and enable callbacks then run in pre-order; after them the root's name gets "(Clone)".
// An inactive root (or parent) defers the callbacks to its activation.
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "runtime/engine/json_box.h"
#include "runtime/engine/record_json.h"

namespace rt {

class GameObject;
class Transform;
class Scene;
struct RecordHooks;

struct AssetPath {
  std::string bundle;
  std::string path;  // "Assets/RawResources/..."
};

// The asset layer's side of template references.
class TemplateAssets {
 public:
  // Finds a loaded asset; null when absent (the resolver logs what it wants to).
  using Resolver = std::function<Object*(const AssetPath& where, const TypeInfo* expected)>;
  // Tells where an asset object came from; false for objects that are not assets.
  using Locator = std::function<bool(const Object* asset, AssetPath& where)>;
  static void SetResolver(Resolver r);
  static void SetLocator(Locator l);
  // The locator in place (to wrap it for a while).
  static Locator GetLocator();
  static Object* Resolve(const AssetPath& where, const TypeInfo* expected);
  static bool Locate(const Object* asset, AssetPath& where);
  // The asset layer calls this whenever what a (bundle, path) resolves to may change (a bundle
  // opened or closed); templates forget the assets they found before.
  static void Changed();
  static uint64_t generation();
};

class Template {
 public:
  // Parses and checks a template (one root) or scene (any number of roots). Null and one error
  // line when malformed: bad JSON, unknown component types, duplicate or dangling ids, member
  // values of the wrong type, nesting deeper than kMaxDepth.
  static std::shared_ptr<const Template> Parse(std::string_view json, std::string_view name = "", bool scene = false);
  // The same, with the reason handed back instead of logged (for loaders that name their source).
  static std::shared_ptr<const Template> Parse(std::string_view json, std::string_view name, bool scene,
                                               std::string* whyRefused);
  static std::shared_ptr<const Template> FromJson(const Json& doc, std::string_view name = "", bool scene = false);
  // A snapshot of a live tree; references leaving the tree stay references to the same objects.
  static std::shared_ptr<const Template> Capture(const GameObject* root);
  // Writes a live tree (or a scene's roots) in the file form: references leaving the tree become
  // asset references where the locator knows the target, else null.
  static std::string Write(const GameObject* root, NumberFormat format = NumberFormat::RoundTrip(), int indent = 2);
  static std::string WriteScene(const Scene& scene, NumberFormat format = NumberFormat::RoundTrip(), int indent = 2);

  const std::string& name() const { return name_; }
  size_t rootCount() const { return roots_.size(); }
  size_t objectCount() const { return nodes_.size(); }
  size_t componentCount() const { return comps_.size(); }
  const Json& json() const { return *doc_; }

  GameObject* Instantiate(Transform* parent = nullptr, bool worldPositionStays = false) const;
  GameObject* Instantiate(const Vector3& position, const Quaternion& rotation, Transform* parent = nullptr) const;
  // Looks up every asset the members name, as a build does, and those the templates among them
  // name in turn, so that a later first copy finds them loaded and found. The count of
  // references resolved.
  int ResolveAssets() const;
  // Builds every root into the scene being created (scene loading): all objects first, then the
  // callbacks root by root. Names are kept.
  std::vector<GameObject*> BuildRoots() const;

  struct Node {
    const Json* json;
    int parent;
    int id;
    std::vector<int> comps;
  };
  struct Comp {
    const TypeInfo* type;
    const Json* data;
    int id;
    int node;
  };
  struct BuildOptions;
  // The objects made, by document id (for Instantiate of a component).
  struct Built {
    GameObject* root = nullptr;      // the first root made (null when the build failed)
    std::vector<GameObject*> roots;  // every root, with BuildOptions::allRoots only
    Object* wanted = nullptr;        // the copy of the object with BuildOptions::want
  };
  Built Build(const BuildOptions& opts) const;
  int CapturedIdOf(const Object* o) const;

  Template() = default;
  // Kept member values point into themselves.
  Template(const Template&) = delete;
  Template& operator=(const Template&) = delete;

 private:
  // What a build hands SetMembers: the copies made so far, by node and component.
  struct Copy;
  bool Index(std::string& error, bool scene, bool allowLive);
  // Reads every member value once, references checked against the ids, and keeps what copies
  // can take without reading the document again. Stops at the first value that does not fit.
  bool ReadMembers(std::string& error);
  // The copy, in a build's lists, of the object or component with template id `id`, or null.
  Object* Made(int id, const std::vector<GameObject*>& objects, const std::vector<Component*>& comps) const;
  bool IndexObject(const Json& j, int parent, int depth, std::string& error);
  // Sets the stored members of component `ci`'s copy, as ReadRecord does.
  bool SetMembers(size_t ci, void* obj, const RecordHooks& hooks, const Copy& copy, std::string& error) const;

  // An asset reference of the document, decoded once. The asset found is remembered while it
  // lives and no bundle opened or closed.
  struct AssetRef {
    AssetPath where;
    const TypeInfo* expected = nullptr;
    ObjectId found;
    uint64_t generation = 0;
    bool hit = false;
  };
  // The asset `ref` names, as TemplateAssets::Resolve finds it; with `ask`, the resolver is asked
  // even when the one found before still stands.
  Object* FindAsset(AssetRef& ref, bool ask = false) const;

  // Where a copy's reference goes in a kept member value, and what it names there.
  struct RefSlot {
    Variant* element = nullptr;          // an element of a kept list,
    void* storage = nullptr;             // or a reference held inside a record of the value,
    const StorageOps* ops = nullptr;     //   filled through ops->assign
    const TypeInfo* expected = nullptr;  // (neither: the member value itself)
    int node = -1;                       // the target: an object of the copy,
    int comp = -1;                       //   a component of the copy,
    int asset = -1;                      //   or an asset (index into assets_)
  };
  // A member's value as every copy takes it. Set: the kept value is set as it is (its reference
  // slots first pointed into the copy); Clone: a record held through a shared pointer, each copy
  // gets its own clone of it; Read: read from the document again on each copy.
  struct MemberValue {
    enum class Use : uint8_t { Read, Set, Clone };
    const MemberInfo* member;
    const Json* json;
    Use use = Use::Read;
    uint32_t firstRef = 0;
    uint32_t refCount = 0;
    mutable Variant value;
  };
  struct SeenRef {
    const Json* json;
    const TypeInfo* expected;
  };
  // Whether `v` (member `m`'s value, read from `j` meeting the references `seen` in reading
  // order) can be kept for every copy, and how; on true its reference slots are in refs_.
  bool Keep(const Variant& v, const MemberInfo& m, const Json& j, const std::vector<SeenRef>& seen,
            MemberValue::Use& use);
  // Points the reference slots of a kept value at the copy's objects. False when a reference
  // inside a record refuses its target (the member is then read as a fresh copy would read it,
  // for the same error).
  bool Remap(const MemberValue& mv, const Copy& copy) const;

  std::string name_;
  JsonBox doc_;
  std::vector<Node> nodes_;
  std::vector<Comp> comps_;
  std::vector<int> roots_;
  std::unordered_map<int, int> objectIds_;  // id -> node
  std::unordered_map<int, int> compIds_;    // id -> comp
  bool allowLive_ = false;
  bool hasWorldPose_ = false;
  Vector3 worldPosition_;
  Quaternion worldRotation_;
  Vector3 worldScale_ = Vector3::one;
  std::unordered_map<int, int> capturedIds_;  // instance id of the original -> document id
  // Member values of every component, component by component (compMembers_[ci] .. [ci + 1]).
  // Each build writes the reference slots of the kept values just before setting them (a setter
  // has read its value before any code of the game runs): game thread only, like building.
  std::vector<MemberValue> members_;
  std::vector<uint32_t> compMembers_;
  std::vector<RefSlot> refs_;
  mutable std::vector<AssetRef> assets_;
  std::unordered_map<const Json*, int> assetIndex_;  // document node -> assets_
};

// A template loaded as an asset. Object::Instantiate of it builds a copy of the tree, as
// Template::Instantiate does; the asset itself never enters a scene.
class Prefab final : public Object {
 public:
  Prefab() = default;
  explicit Prefab(std::shared_ptr<const Template> t) : template_(std::move(t)) {}
  const std::shared_ptr<const Template>& tree() const { return template_; }
  void SetTree(std::shared_ptr<const Template> t) { template_ = std::move(t); }
  // The same as Object::Instantiate of this asset, typed.
  GameObject* Instantiate(Transform* parent = nullptr, bool worldPositionStays = false) const {
    return template_ ? template_->Instantiate(parent, worldPositionStays) : nullptr;
  }
  GameObject* Instantiate(const Vector3& position, const Quaternion& rotation, Transform* parent = nullptr) const {
    return template_ ? template_->Instantiate(position, rotation, parent) : nullptr;
  }

 private:
  std::shared_ptr<const Template> template_;
};

struct Template::BuildOptions {
  Transform* parent = nullptr;
  bool worldPositionStays = false;
  bool hasPose = false;
  Vector3 position;
  Quaternion rotation;
  bool cloneName = false;
  bool allRoots = false;
  int want = -1;  // an id whose copy Built::wanted hands back
};

}  // namespace rt
