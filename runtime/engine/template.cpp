/*
 * Writes live object trees as JSON documents and builds object trees from such documents. A
 * document is indexed into flat node and component lists that point into it, so it must not change
 * afterwards; for parsed templates the member values are then read once and kept, with a slot for
 * each reference. Build creates the objects dormant, sets their members with references pointed
 * into the new copy, places the root and only then runs callbacks. Instantiating a live object
 * takes the same path through a template captured on the spot, whose members are read straight
 * from its JSON.
 */
#include "runtime/engine/template.h"

#include <algorithm>
#include <unordered_set>

#include <nlohmann/json.hpp>

#include "runtime/engine/engine.h"
#include "runtime/engine/game_object.h"
#include "runtime/engine/log.h"
#include "runtime/engine/nested_scratch.h"
#include "runtime/engine/scene.h"
#include "runtime/engine/transform.h"

namespace rt {
namespace {

// IndexObject tests this before it adds a node, so the 100000th object is accepted and the next
// one refuses the document.
constexpr size_t kMaxObjects = 100000;

// A function-local static, built on first use, so setting a resolver from a static initialiser
// works in whatever order the units start. It is empty until set, which Resolve tests for.
TemplateAssets::Resolver& AssetResolver() {
  static TemplateAssets::Resolver r;
  return r;
}
TemplateAssets::Locator& AssetLocator() {
  static TemplateAssets::Locator l;
  return l;
}

// The name a document uses for a type: the simple one unless another type takes it.
std::string TypeName(const TypeInfo* t) {
  // Components are looked up among components only, the same way IndexObject looks the name up
  // again, so the name written here leads back to this type. If the simple name finds another
  // type, the full name is written instead.
  const TypeInfo* named =
      t->Is(TypeFlags::Component) ? TypeRegistry::Find(t->name(), TypeFlags::Component) : TypeRegistry::Find(t->name());
  return named == t ? t->name() : t->fullName();
}

// Both keys must be present and be strings; callers then read them with get<std::string>() without
// another check.
bool IsAssetRef(const Json& j) {
  auto b = j.find("bundle");
  auto p = j.find("path");
  return b != j.end() && p != j.end() && b->is_string() && p->is_string();
}

// Reads the {"$live": [index, generation]} form that live copies write for objects outside the
// tree. Anything but two unsigned numbers gives false and leaves `id` untouched.
bool LiveId(const Json& j, ObjectId& id) {
  auto it = j.find("$live");
  if (it == j.end() || !it->is_array() || it->size() != 2 || !(*it)[0].is_number_unsigned() ||
      !(*it)[1].is_number_unsigned())
    return false;
  id.index = uint32_t((*it)[0].get<uint64_t>());
  id.generation = uint32_t((*it)[1].get<uint64_t>());
  return true;
}

// Writes one object (and its subtree) of a live tree.
class TreeWriter {
 public:
  TreeWriter(JsonOut& out, bool live) : out_(out), live_(live) {}

  // Numbers an object, then its components, then its children's subtrees, counting from 1: a root
  // with two components takes 1, 2 and 3, and its first child 4. It must run over all the trees to
  // be written before WriteObject does, because a reference may point at something written later.
  void Assign(const GameObject* go) {
    ids_[go->GetInstanceID()] = next_++;
    for (const Component* c : go->components()) ids_[c->GetInstanceID()] = next_++;
    for (const Transform* t : go->transform()->children()) Assign(t->gameObject());
  }

  // Writes `active`, `tag` and `layer` only where they differ from true, "Untagged" and 0.
  // Children come after the components and recurse through this same method, so the document nests
  // as the hierarchy does.
  void WriteObject(const GameObject* go) {
    out_.BeginObject();
    out_.Key("name");
    out_.String(go->name());
    out_.Key("id");
    out_.Int(ids_[go->GetInstanceID()]);
    if (!go->activeSelf()) {
      out_.Key("active");
      out_.Bool(false);
    }
    if (go->tag() != "Untagged") {
      out_.Key("tag");
      out_.String(go->tag());
    }
    if (go->layer() != 0) {
      out_.Key("layer");
      out_.Int(go->layer());
    }
    out_.Key("components");
    out_.BeginArray();
    for (const Component* c : go->components()) {
      if (!c->IsAlive()) continue;
      // Looked up by the object's dynamic type, so a derived component is written as itself. An
      // unregistered one is reported and left out, while the rest of the object is still written.
      const TypeInfo* type = TypeRegistry::Get(typeid(*c));
      if (!type) {
        Debug::LogError(
            fmt::format("Component {} on '{}' is not registered and is not copied", typeid(*c).name(), go->name()));
        continue;
      }
      out_.BeginObject();
      out_.Key("type");
      out_.String(TypeName(type));
      out_.Key("id");
      out_.Int(ids_[c->GetInstanceID()]);
      out_.Key("data");
      // References met inside the record come back through hooks_ to WriteRef, which picks their
      // written form.
      WriteRecord(type, type->FromObject(c), out_, &hooks_);
      out_.EndObject();
    }
    out_.EndArray();
    if (go->transform()->childCount() > 0) {
      out_.Key("children");
      out_.BeginArray();
      for (const Transform* t : go->transform()->children()) WriteObject(t->gameObject());
      out_.EndArray();
    }
    out_.EndObject();
  }

  // The lambda captures `this`, so a writer has to stay where it was constructed while it is in
  // use. The ids are public because Capture takes them over once writing is done.
  RecordHooks hooks_{[this](const Object* o, JsonOut& out) { WriteRef(o, out); }, nullptr};
  std::unordered_map<int, int> ids_;

 private:
  // The first form that fits wins: a target in the numbered trees becomes {"ref": id}; otherwise a
  // live copy writes the object's runtime id, while a text document writes a bundle and path if
  // the locator knows them. `o` must not be null, as its instance id is read at once.
  void WriteRef(const Object* o, JsonOut& out) {
    auto it = ids_.find(o->GetInstanceID());
    if (it != ids_.end()) {
      out.BeginObject();
      out.Key("ref");
      out.Int(it->second);
      out.EndObject();
      return;
    }
    if (live_) {
      out.BeginObject();
      out.Key("$live");
      out.BeginArray();
      out.UInt(o->id().index);
      out.UInt(o->id().generation);
      out.EndArray();
      out.EndObject();
      return;
    }
    AssetPath where;
    if (TemplateAssets::Locate(o, where)) {
      out.BeginObject();
      out.Key("bundle");
      out.String(where.bundle);
      out.Key("path");
      out.String(where.path);
      out.EndObject();
      return;
    }
    // An outside object that is no known asset has no lasting name, so a text document loses the
    // link and reads back null there.
    out.Null();
  }

  JsonOut& out_;
  bool live_;
  int next_ = 1;
};

}  // namespace

namespace {
uint64_t& AssetGeneration() {
  static uint64_t g = 0;
  return g;
}
}  // namespace

// Makes remembered assets stale: FindAsset compares the generation stored in a reference with this
// counter and asks the resolver again when they differ.
void TemplateAssets::Changed() { ++AssetGeneration(); }
uint64_t TemplateAssets::generation() { return AssetGeneration(); }
void TemplateAssets::SetResolver(Resolver r) {
  AssetResolver() = std::move(r);
  Changed();
}
// Does not call Changed, unlike SetResolver: the locator only turns assets into paths for writing,
// while the remembered hits come from the resolver.
void TemplateAssets::SetLocator(Locator l) { AssetLocator() = std::move(l); }
TemplateAssets::Locator TemplateAssets::GetLocator() { return AssetLocator(); }
// Null without a resolver, which callers treat like an asset that was not found.
Object* TemplateAssets::Resolve(const AssetPath& where, const TypeInfo* expected) {
  return AssetResolver() ? AssetResolver()(where, expected) : nullptr;
}
bool TemplateAssets::Locate(const Object* asset, AssetPath& where) {
  return AssetLocator() && asset && AssetLocator()(asset, where);
}

// Looks up the asset references of this template and of the templates reached through the prefabs
// they name, and returns how many resolved. Two hits here, one of them a prefab whose own tree has
// three, give 5. References that do not resolve are skipped and not counted.
int Template::ResolveAssets() const {
  // Templates met so far, so that templates naming each other are walked once.
  std::vector<const Template*> seen{this};
  // An explicit work list instead of recursion, so a long chain of prefabs does not deepen the
  // call stack.
  std::vector<const Template*> todo{this};
  int found = 0;
  while (!todo.empty()) {
    const Template* t = todo.back();
    todo.pop_back();
    for (AssetRef& ref : t->assets_) {
      // Asking forces a fresh lookup even where an earlier hit is remembered, and leaves the new
      // hit in the reference for later builds.
      Object* asset = t->FindAsset(ref, true);
      if (!asset) continue;
      ++found;
      if (auto* prefab = dynamic_cast<const Prefab*>(asset); prefab && prefab->tree()) {
        const Template* named = prefab->tree().get();
        if (std::find(seen.begin(), seen.end(), named) == seen.end()) {
          seen.push_back(named);
          todo.push_back(named);
        }
      }
    }
  }
  return found;
}

// ---- parsing and checking ----

std::shared_ptr<const Template> Template::Parse(std::string_view json, std::string_view name, bool scene) {
  // Wraps the overload below and logs the reason, for callers that only need the result.
  std::string error;
  auto t = Parse(json, name, scene, &error);
  if (!t) Debug::LogError(fmt::format("Template '{}' refused: {}", name, error));
  return t;
}

// Returns null when the text does not parse or the index refuses it, and then puts the reason in
// `whyRefused` unless that is null. No half-indexed template gets out.
std::shared_ptr<const Template> Template::Parse(std::string_view json, std::string_view name, bool scene,
                                                std::string* whyRefused) {
  auto t = std::make_shared<Template>();
  t->name_ = name;
  std::string error;
  // Parsed straight into the template: the depth limit holds before anything walks the tree.
  if (!ParseJson(json, *t->doc_, error) || !t->Index(error, scene, false)) {
    if (whyRefused) *whyRefused = std::move(error);
    return nullptr;
  }
  return t;
}

// Copies the document before indexing, since nodes, components and references keep pointers into
// it. The caller may therefore change or drop `doc` afterwards.
std::shared_ptr<const Template> Template::FromJson(const Json& doc, std::string_view name, bool scene) {
  auto t = std::make_shared<Template>();
  t->name_ = name;
  *t->doc_ = doc;
  std::string error;
  if (!t->Index(error, scene, false)) {
    Debug::LogError(fmt::format("Template '{}' refused: {}", name, error));
    return nullptr;
  }
  return t;
}

// Checks one object entry and appends it and its subtree in pre-order: a root gets index 0, its
// first child 1, that child's child 2 and the root's second child 3. A parent thus has a lower
// index than its children, which Build needs to find the parent already made. Each refusal sets
// `error` and returns false through the comma expression.
bool Template::IndexObject(const Json& j, int parent, int depth, std::string& error) {
  if (depth > kMaxDepth) return error = "objects nested too deep", false;
  if (!j.is_object()) return error = "an object entry is not a JSON object", false;
  if (nodes_.size() >= kMaxObjects) return error = "too many objects", false;
  // A missing key passes and only a present one of the wrong kind is refused. This lets the code
  // below, and Build later, read these keys without testing their types again.
  auto check = [&](const char* key, bool (Json::*is)() const noexcept, const char* what) {
    auto it = j.find(key);
    if (it != j.end() && !((*it).*is)()) {
      error = fmt::format("object {}: \"{}\" must be {}", nodes_.size(), key, what);
      return false;
    }
    return true;
  };
  if (!check("name", &Json::is_string, "a string") || !check("tag", &Json::is_string, "a string") ||
      !check("active", &Json::is_boolean, "a boolean") || !check("layer", &Json::is_number_integer, "an integer") ||
      !check("id", &Json::is_number_integer, "an integer") || !check("components", &Json::is_array, "an array") ||
      !check("children", &Json::is_array, "an array"))
    return false;
  if (auto it = j.find("layer"); it != j.end() && (it->get<int64_t>() < 0 || it->get<int64_t>() > 31))
    return error = "layer out of range", false;
  int index = int(nodes_.size());
  Node node{&j, parent, -1, {}};
  // Gives -1 for an entry without an id, -2 for a bad one and otherwise the id. Objects and
  // components share one number space, so an object and a component both numbered 3 are refused; a
  // "ref" can then mean one thing only.
  auto addId = [&](const Json& holder, bool object, int at) {
    auto it = holder.find("id");
    if (it == holder.end()) return -1;
    int64_t id = it->get<int64_t>();
    if (id < 0 || id > INT32_MAX || objectIds_.count(int(id)) || compIds_.count(int(id))) {
      error = fmt::format("id {} is out of range or used twice", id);
      return -2;
    }
    (object ? objectIds_ : compIds_)[int(id)] = at;
    return int(id);
  };
  node.id = addId(j, true, index);
  if (node.id == -2) return false;
  // Added before the children are visited, so that their indices come after this one and `index`
  // is a valid parent for them.
  nodes_.push_back(node);
  if (auto comps = j.find("components"); comps != j.end()) {
    bool transform = false;
    for (const Json& c : *comps) {
      if (!c.is_object()) return error = "a component entry is not a JSON object", false;
      auto type = c.find("type");
      if (type == c.end() || !type->is_string()) return error = "a component has no type name", false;
      const TypeInfo* t = TypeRegistry::Find(type->get_ref<const std::string&>(), TypeFlags::Component);
      if (!t || !t->Is(TypeFlags::Component))
        return error = "unknown component type '" + type->get<std::string>() + "'", false;
      bool isTransform = t == TypeOf<Transform>();
      if (isTransform && transform) return error = "an object has two transforms", false;
      transform |= isTransform;
      // A transform needs no factory because Build uses the one the new game object already has.
      // That is also why a second transform entry is refused above: both would land on the same
      // transform.
      if (!isTransform && !t->CanCreate()) return error = "component type '" + t->name() + "' cannot be created", false;
      if (auto id = c.find("id"); id != c.end() && !id->is_number_integer())
        return error = "a component id is not an integer", false;
      auto data = c.find("data");
      if (data != c.end() && !data->is_object()) return error = "component data is not an object", false;
      int ci = int(comps_.size());
      int id = addId(c, false, ci);
      if (id == -2) return false;
      // Keeps a pointer to the data inside the document, or null when there is none; Build leaves
      // such a component with the values it was created with.
      comps_.push_back({t, data == c.end() ? nullptr : &*data, id, index});
      // `node` was copied into the list above, so the component index has to go into the stored
      // node.
      nodes_[size_t(index)].comps.push_back(ci);
    }
  }
  if (auto children = j.find("children"); children != j.end())
    for (const Json& child : *children)
      if (!IndexObject(child, index, depth + 1, error)) return false;
  return true;
}

// Fills the flat lists from the document. Only a scene may have a number of roots other than one,
// zero included. On false the lists may be partly filled, and the callers drop the template.
bool Template::Index(std::string& error, bool scene, bool allowLive) {
  allowLive_ = allowLive;
  const Json& doc = *doc_;
  if (!doc.is_object()) return error = "the document is not a JSON object", false;
  auto objects = doc.find("objects");
  if (objects == doc.end() || !objects->is_array()) return error = "no \"objects\" array", false;
  if (!scene && objects->size() != 1) return error = "a template has exactly one root object", false;
  for (const Json& o : *objects) {
    // The index the root is about to get. The next root's entry therefore marks where this root's
    // tree ends, which Build uses when it makes the first tree only.
    roots_.push_back(int(nodes_.size()));
    if (!IndexObject(o, -1, 0, error)) return false;
  }
  // A captured tree is built straight after capture, so nothing is kept for it; SetMembers reads
  // its members from the JSON.
  if (allowLive) return true;
  return ReadMembers(error);
}

namespace {
// Whether a member set from a kept value gets its own copy of everything in it: records held by
// value whose members (at any depth) are plain values, records held by value, or lists of those.
// A record held through a shared pointer would be shared by every copy.
bool CopiedWhole(const StorageOps* ops, int depth = 0);
// Whether copying a record of `type` copies everything in it (see CopiedWhole).
bool RecordCopiedWhole(const TypeInfo* type, int depth) {
  for (const MemberInfo* m : type->serializedMembers())
    if (!m->storage || !CopiedWhole(m->storage, depth + 1)) return false;
  return true;
}
// Follows lists to their elements and records to their members. The depth limit also ends the walk
// for a type that contains lists of itself: it answers false past 8 levels, and the value is then
// read anew for each copy, which is slower but gives the same result.
bool CopiedWhole(const StorageOps* ops, int depth) {
  if (!ops || depth > 8) return false;
  switch (ops->holder) {
    case StorageOps::Holder::Shared:
      return false;
    case StorageOps::Holder::Sequence:
      return CopiedWhole(ops->element, depth + 1);
    case StorageOps::Holder::Value:
      break;
  }
  return !ops->type || ops->type->valueKind() != VariantKind::Record || RecordCopiedWhole(ops->type, depth);
}
}  // namespace

// Reads each component's members once when the template is loaded, so a bad value or reference
// refuses the template before anything is built. What Keep accepts is stored as a value; the rest
// stays as JSON for SetMembers to read on each build.
bool Template::ReadMembers(std::string& error) {
  // Every reference is checked against the ids and noted, in reading order, for the slots.
  std::vector<SeenRef> seen;
  RecordHooks hooks;
  hooks.readRef = [this, &seen](const Json& j, const TypeInfo* expected, Variant& out, std::string& e) {
    // A typed null until the build supplies the target: at this point there are no objects to
    // refer to, only ids to check.
    out = Variant::FromObjectId({}, expected);
    if (!j.is_object()) return e = "a reference must be an object or null", false;
    if (auto r = j.find("ref"); r != j.end()) {
      if (!r->is_number_integer()) return e = "\"ref\" must be an integer id", false;
      int id = int(r->get<int64_t>());
      if (auto n = objectIds_.find(id); n != objectIds_.end()) {
        // The type is checked here as well, so a member that expects a component cannot name a
        // game object, nor a component of an unrelated type.
        if (!expected->IsAssignableFrom(TypeOf<GameObject>()))
          return e = "ref " + std::to_string(id) + " is a game object, not a " + expected->name(), false;
      } else if (auto c = compIds_.find(id); c != compIds_.end()) {
        if (!expected->IsAssignableFrom(comps_[size_t(c->second)].type))
          return e = "ref " + std::to_string(id) + " is a " + comps_[size_t(c->second)].type->name() + ", not a " +
                     expected->name(),
                 false;
      } else {
        return e = "ref " + std::to_string(id) + " names nothing in the tree", false;
      }
      seen.push_back({&j, expected});
      return true;
    }
    if (!IsAssetRef(j)) return e = "a reference needs \"ref\" or \"bundle\" and \"path\"", false;
    // Keyed by the address of the JSON entry, so reading the same entry again adds no second
    // reference. Two entries with the same path at different places do get one each, with their
    // own expected type.
    if (assetIndex_.emplace(&j, int(assets_.size())).second) {
      AssetRef ref;
      ref.where = {j["bundle"].get<std::string>(), j["path"].get<std::string>()};
      ref.expected = expected;
      assets_.push_back(std::move(ref));
    }
    seen.push_back({&j, expected});
    return true;
  };
  // Running offsets: the members of component i are those from compMembers_[i] up to
  // compMembers_[i + 1]. Components with 2, 0 and 3 members give 0, 2, 2, 5. One without data must
  // still add its entry, or the later ones would shift.
  compMembers_.assign(1, 0);
  for (const Comp& c : comps_) {
    if (c.data) {
      for (const MemberInfo* m : c.type->serializedMembers()) {
        auto it = c.data->find(m->name);
        if (it == c.data->end()) continue;
        Variant v;
        std::string e;
        // Emptied for each member, because Keep compares this list with the references of that one
        // value.
        seen.clear();
        if (!ReadMember(*it, *m, v, e, &hooks, 1)) {
          error = fmt::format("{}.{}: {}", c.type->name(), m->name, e);
          return false;
        }
        MemberValue mv{m, &*it, MemberValue::Use::Read, uint32_t(refs_.size()), 0, {}};
        if (Keep(v, *m, *it, seen, mv.use)) {
          // The slots made by Keep hold addresses inside `v`, in its list items or its record, so
          // this relies on the move handing that storage over rather than copying it.
          mv.value = std::move(v);
        } else {
          mv.use = MemberValue::Use::Read;
          // Keep may have added some slots before it gave up. They are dropped here so that the
          // next member's range starts at the right place.
          refs_.resize(mv.firstRef);
        }
        mv.refCount = uint32_t(refs_.size() - mv.firstRef);
        members_.push_back(std::move(mv));
      }
    }
    compMembers_.push_back(uint32_t(members_.size()));
  }
  return true;
}

// Decides whether a read value can serve later builds, and adds a slot for each reference in it.
// The walk has to meet the references of `seen` in the same order and all of them; if three were
// read and only two got a slot, the value is refused, since the third would stay null in the
// copies.
bool Template::Keep(const Variant& v, const MemberInfo& m, const Json& j, const std::vector<SeenRef>& seen,
                    MemberValue::Use& use) {
  size_t next = 0;  // references of `seen` given a slot so far
  // A slot for the reference read from `at`: it must be the next one the reading met.
  auto slot = [&](RefSlot s, const Json& at) {
    // Compared by address, not content: two equal references in one list are still different
    // entries, and mixing them up would put a target in the wrong place.
    if (next >= seen.size() || seen[next].json != &at) return false;
    s.expected = seen[next++].expected;
    if (auto r = at.find("ref"); r != at.end()) {
      const int id = int(r->get<int64_t>());
      if (auto n = objectIds_.find(id); n != objectIds_.end())
        s.node = n->second;
      else
        s.comp = compIds_.at(id);
    } else {
      s.asset = assetIndex_.at(&at);
    }
    refs_.push_back(s);
    return true;
  };
  // The references inside a record the value holds, walked as ReadRecord reads them: reference
  // fields, lists of references, and those of records held by value in fields or lists.
  auto walkStorage = [&](auto& self, void* storage, const StorageOps* ops, const Json& at, int depth) -> bool {
    if (!storage || !ops || !ops->type || at.is_null() || depth > kMaxDepth) return true;
    switch (ops->holder) {
      case StorageOps::Holder::Value:
        // This slot carries the field's storage and its operations, so Remap can write the target
        // straight into the kept record.
        if (ops->type->valueKind() == VariantKind::Object) return slot({nullptr, storage, ops}, at);
        if (ops->type->valueKind() != VariantKind::Record || !at.is_object()) return true;
        for (const MemberInfo* f : ops->type->serializedMembers()) {
          auto it = at.find(f->name);
          if (it == at.end() || !f->address || !f->storage) continue;
          if (!self(self, f->address(ops->type->CastTo(storage, f->declaringType)), f->storage, *it, depth + 1))
            return false;
        }
        return true;
      case StorageOps::Holder::Sequence:
        // A list read from the document holds one element per entry.
        if (!ops->at || !at.is_array()) return true;
        for (size_t i = 0; i < at.size(); ++i)
          if (!self(self, ops->at(storage, i), ops->element, at[i], depth + 1)) return false;
        return true;
      case StorageOps::Holder::Shared:
        // Nothing gets a slot behind a shared pointer. A reference in there stays unmatched and
        // the final count refuses the value.
        return true;
    }
    return true;
  };
  // Anything else holding a reference leaves it unmatched below.
  // A record element or value: copied whole, its reference fields slotted.
  auto keptRecord = [&](const Variant& rec, const StorageOps* ops, const Json& at) {
    if (!ops || !rec.type() || !RecordCopiedWhole(rec.type(), 0)) return false;
    // The record's own storage, walked as a value of its type.
    StorageOps value;
    value.type = rec.type();
    return walkStorage(walkStorage, rec.AsPointer(), &value, at, 0);
  };
  // Plain values, and objects given as one reference, are set as they are; only a shared record
  // changes this below.
  use = MemberValue::Use::Set;
  switch (v.kind()) {
    case VariantKind::Object:
      // An empty slot stands for the value as a whole. A null in the document needs none, as it
      // stays null in each copy.
      if (!j.is_null() && !slot({}, j)) return false;
      break;
    case VariantKind::Host:
    case VariantKind::Callback:
      return false;
    case VariantKind::Record:
      if (!m.storage) return false;
      if (m.storage->holder == StorageOps::Holder::Shared) {
        // Each copy its own record: a clone of the kept one.
        if (!v.type() || !v.type()->Clone(v.AsPointer())) return false;
        use = MemberValue::Use::Clone;
      } else if (m.storage->holder != StorageOps::Holder::Value) {
        return false;
      }
      if (!keptRecord(v, m.storage, j)) return false;
      break;
    case VariantKind::List:
    case VariantKind::Array: {
      if (!m.type || !(Has(m.type->flags(), TypeFlags::List) || Has(m.type->flags(), TypeFlags::Array))) return false;
      const StorageOps* element =
          m.storage && m.storage->holder == StorageOps::Holder::Sequence ? m.storage->element : nullptr;
      VariantList& items = *v.AsSequence();
      // Items and JSON entries are paired by position below, so a list of another length than its
      // array cannot be kept.
      if (!j.is_array() || j.size() != items.size()) return false;
      for (size_t i = 0; i < items.size(); ++i) {
        Variant& e = items[i];
        switch (e.kind()) {
          case VariantKind::Object:
            // The slot points at this one item, and Remap replaces it without touching its
            // neighbours.
            if (!j[i].is_null() && !slot({&e}, j[i])) return false;
            break;
          case VariantKind::Record:
            if (!element || element->holder != StorageOps::Holder::Value || !keptRecord(e, element, j[i])) return false;
            break;
          case VariantKind::Host:
          case VariantKind::Callback:
          case VariantKind::List:
          case VariantKind::Array:
            // Host values, callbacks and nested lists are not taken apart here, so a list that
            // holds one is read from the JSON for each copy.
            return false;
          default:
            break;
        }
      }
      break;
    }
    default:
      break;
  }
  return next == seen.size();
}

// ---- capture and writing ----

std::shared_ptr<const Template> Template::Capture(const GameObject* root) {
  if (!IsAlive(root)) return nullptr;
  JsonDomOut out;
  TreeWriter w(out, true);
  w.Assign(root);
  out.BeginObject();
  out.Key("objects");
  out.BeginArray();
  w.WriteObject(root);
  out.EndArray();
  out.EndObject();
  auto t = std::make_shared<Template>();
  t->name_ = root->name();
  *t->doc_ = out.take();
  std::string error;
  if (!t->Index(error, false, true)) {
    Debug::LogError(fmt::format("Instantiate of '{}' failed: {}", root->name(), error));
    return nullptr;
  }
  // Taken after writing, when the numbering is complete. CapturedIdOf uses it to find the document
  // id of an original object or component.
  t->capturedIds_ = std::move(w.ids_);
  // The document holds only local values, so the world pose is noted separately for a copy that is
  // placed without the original's parent.
  t->hasWorldPose_ = true;
  t->worldPosition_ = root->transform()->position();
  t->worldRotation_ = root->transform()->rotation();
  t->worldScale_ = root->transform()->lossyScale();
  return t;
}

// Gives -1 for null and for anything outside the captured tree; Build reads a negative `want` as
// no request.
int Template::CapturedIdOf(const Object* o) const {
  auto it = o ? capturedIds_.find(o->GetInstanceID()) : capturedIds_.end();
  return it == capturedIds_.end() ? -1 : it->second;
}

// Text form of one tree, which Parse can read as a template with one root. A dead root gives an
// empty string.
std::string Template::Write(const GameObject* root, NumberFormat format, int indent) {
  if (!IsAlive(root)) return {};
  JsonTextOut out(format, indent);
  TreeWriter w(out, false);
  w.Assign(root);
  out.BeginObject();
  out.Key("objects");
  out.BeginArray();
  w.WriteObject(root);
  out.EndArray();
  out.EndObject();
  return out.take();
}

std::string Template::WriteScene(const Scene& scene, NumberFormat format, int indent) {
  JsonTextOut out(format, indent);
  TreeWriter w(out, false);
  auto roots = scene.GetRootGameObjects();
  // All roots are numbered before the first is written, so a component in one root can refer to an
  // object in a later one. A scene without roots gives an empty "objects" array.
  for (const GameObject* g : roots) w.Assign(g);
  out.BeginObject();
  out.Key("objects");
  out.BeginArray();
  for (const GameObject* g : roots) w.WriteObject(g);
  out.EndArray();
  out.EndObject();
  return out.take();
}

// ---- building ----

namespace {
// The copies made by the builds under way (a creation callback may build again): kept between
// builds, so copying a template does not allocate these lists each time.
NestedScratch<GameObject*>& ObjectsScratch() {
  static NestedScratch<GameObject*> s;
  return s;
}
NestedScratch<Component*>& CompsScratch() {
  static NestedScratch<Component*> s;
  return s;
}
NestedScratch<ObjectId>& RootIdsScratch() {
  static NestedScratch<ObjectId> s;
  return s;
}
}  // namespace

// Maps a document id to the object or component this copy has for it. The result is also null for
// a known id whose object was not built, as when only the first of several roots is made.
Object* Template::Made(int id, const std::vector<GameObject*>& objects, const std::vector<Component*>& comps) const {
  if (auto n = objectIds_.find(id); n != objectIds_.end()) return objects[size_t(n->second)];
  if (auto c = compIds_.find(id); c != compIds_.end()) return comps[size_t(c->second)];
  return nullptr;
}

// Borrows the two lists of the build under way, so it must not outlive that Build call.
struct Template::Copy {
  const std::vector<GameObject*>& objects;
  const std::vector<Component*>& comps;
};

// Points the references of a kept value at the copy being built. It writes into the template's own
// kept value, which is sound because each slot in the range is overwritten on each build before
// the value is used. False means a field would not take its target, and SetMembers then reads the
// member from the JSON.
bool Template::Remap(const MemberValue& mv, const Copy& copy) const {
  for (uint32_t i = mv.firstRef; i < mv.firstRef + mv.refCount; ++i) {
    const RefSlot& s = refs_[i];
    Object* target = s.node >= 0   ? static_cast<Object*>(copy.objects[size_t(s.node)])
                     : s.comp >= 0 ? static_cast<Object*>(copy.comps[size_t(s.comp)])
                                   : FindAsset(assets_[size_t(s.asset)]);
    // A target that is missing, such as an asset that cannot be found now, becomes a null of the
    // expected type rather than an error.
    Variant ref = target ? Variant::FromObject(target) : Variant::FromObjectId({}, s.expected);
    if (s.ops) {
      if (!s.ops->assign(s.storage, ref, nullptr)) return false;
    } else {
      *(s.element ? s.element : &mv.value) = std::move(ref);
    }
  }
  return true;
}

// Sets the members of component `ci` on `obj`, in the order they were read. The component must
// have data, which Build checks first. Stops at the first member that fails and names it in
// `error`.
bool Template::SetMembers(size_t ci, void* obj, const RecordHooks& hooks, const Copy& copy, std::string& error) const {
  const Comp& c = comps_[ci];
  // Copies of live trees are made once each.
  if (allowLive_ || !c.data->is_object()) return ReadRecord(*c.data, c.type, obj, error, &hooks);
  for (uint32_t i = compMembers_[ci]; i < compMembers_[ci + 1]; ++i) {
    const MemberValue& mv = members_[i];
    const MemberInfo& m = *mv.member;
    // A member may be declared in a base class, so its setter needs the address of that base part
    // of the object.
    void* target = c.type->CastTo(obj, m.declaringType);
    std::string e;
    bool ok;
    if (mv.use == MemberValue::Use::Read || !Remap(mv, copy)) {
      Variant v;
      ok = ReadMember(*mv.json, m, v, e, &hooks, 1) && m.Set(target, v, &e);
    } else if (mv.use == MemberValue::Use::Clone) {
      // Cloned after Remap has run, so the new record already carries this copy's references.
      // Setting the kept record itself would make all copies share it.
      ok = m.Set(target, Variant::FromRecord(mv.value.type()->Clone(mv.value.AsPointer()), mv.value.type()), &e);
    } else {
      ok = m.Set(target, mv.value, &e);
    }
    if (!ok) {
      error = c.type->name() + "." + m.name + ": " + e;
      return false;
    }
  }
  return true;
}

// Uses the remembered asset if it was a hit, the generation still matches and the object still
// exists; otherwise it asks the resolver. An id is remembered rather than a pointer, so an asset
// destroyed in the meantime is noticed.
Object* Template::FindAsset(AssetRef& ref, bool ask) const {
  // Read before the resolver runs. Should the resolver itself call Changed, the hit is stored
  // under the older number and the next lookup asks again.
  const uint64_t now = TemplateAssets::generation();
  if (!ask && ref.hit && ref.generation == now)
    if (Object* asset = ObjectDB::Resolve(ref.found)) return asset;
  Object* asset = TemplateAssets::Resolve(ref.where, ref.expected);
  // Misses are looked up again: the resolver says why each time, and the asset may come later.
  ref.hit = asset != nullptr;
  if (asset) {
    ref.found = asset->id();
    ref.generation = now;
  }
  return asset;
}

// Makes one copy of the template and returns its root, or all its roots with `allRoots`. If a
// member cannot be set, the partial copy is destroyed and the result is empty. Callbacks run
// before it returns and may destroy the root, so callers test it with IsAlive.
Template::Built Template::Build(const BuildOptions& opts) const {
  Built built;
  auto objectsLease = ObjectsScratch().Take();
  auto rootsLease = ObjectsScratch().Take();
  auto compsLease = CompsScratch().Take();
  std::vector<GameObject*>& objects = *objectsLease;
  std::vector<GameObject*>& roots = *rootsLease;
  std::vector<Component*>& comps = *compsLease;
  // Sized for the whole template even if only one root is built, because ids map to positions in
  // the full lists. What is not built stays null.
  objects.assign(nodes_.size(), nullptr);
  comps.assign(comps_.size(), nullptr);
  size_t end = nodes_.size();
  // With roots at 0 and 4, for example, only nodes 0 to 3 are made.
  if (!opts.allRoots && roots_.size() > 1) end = size_t(roots_[1]);
  // 1. Objects and components, dormant: no callbacks yet.
  for (size_t i = 0; i < end; ++i) {
    const Node& n = nodes_[i];
    const Json& j = *n.json;
    // An inner node finds its parent among those already made, thanks to the pre-order. A root
    // goes under the given parent, or under none if that one is no longer alive.
    Transform* parent = n.parent < 0 ? (opts.parent && opts.parent->IsAlive() ? opts.parent : nullptr)
                                     : objects[size_t(n.parent)]->transform();
    auto name = j.find("name");
    GameObject* go = name != j.end() && name->is_string()
                         ? GameObject::Create(name->get_ref<const std::string&>(), parent)
                         : GameObject::Create(j.value("name", std::string("GameObject")), parent);
    // Has to come before the components are added: an active object could start them before their
    // members are set in step 2.
    EngineCore::MakeDormant(go, j.value("active", true));
    if (auto tag = j.find("tag"); tag != j.end()) go->SetTag(tag->get_ref<const std::string&>());
    if (auto layer = j.find("layer"); layer != j.end()) go->SetLayer(int(layer->get<int64_t>()));
    objects[i] = go;
    if (n.parent < 0) roots.push_back(go);
    for (int ci : n.comps) {
      const Comp& c = comps_[size_t(ci)];
      Component* made = c.type == TypeOf<Transform>() ? go->transform() : go->AddComponent(c.type->NewComponent());
      comps[size_t(ci)] = made;
    }
  }
  // 2. Member values, references remapped into the copy.
  RecordHooks hooks;
  hooks.copyOfLiveObject = allowLive_;
  struct Refs {
    const Template* of;
    Copy copy;
  } refs{this, {objects, comps}};
  // One pointer captured: the hook fits in the function's own room and a copy allocates nothing.
  hooks.readRef = [r = &refs](const Json& j, const TypeInfo* expected, Variant& out, std::string& e) {
    out = Variant::FromObjectId({}, expected);
    if (!j.is_object()) return e = "a reference must be an object or null", false;
    if (auto id = j.find("ref"); id != j.end() && id->is_number_integer()) {
      if (Object* made = r->of->Made(int(id->get<int64_t>()), r->copy.objects, r->copy.comps))
        out = Variant::FromObject(made);
      return true;
    }
    ObjectId live;
    if (r->of->allowLive_ && LiveId(j, live)) {
      out = Variant::FromObjectId(live, expected);
      return true;
    }
    if (IsAssetRef(j)) {
      // Found by the entry's address, so a reference noted at load time uses its remembered asset.
      // One that was not noted goes to the resolver directly.
      auto at = r->of->assetIndex_.find(&j);
      Object* asset =
          at != r->of->assetIndex_.end()
              ? r->of->FindAsset(r->of->assets_[size_t(at->second)])
              : TemplateAssets::Resolve({j["bundle"].get<std::string>(), j["path"].get<std::string>()}, expected);
      if (asset) out = Variant::FromObject(asset);
      return true;
    }
    return e = "bad reference", false;
  };
  // A loop of its own, after all objects exist, so that a component can refer to one that comes
  // later in the document.
  for (size_t ci = 0; ci < comps_.size(); ++ci) {
    const Comp& c = comps_[ci];
    Component* made = comps[ci];
    if (!c.data || !made || !made->IsAlive()) continue;
    std::string error;
    if (!SetMembers(ci, c.type->FromObject(made), hooks, refs.copy, error)) {
      Debug::LogError(fmt::format("Template '{}': {}", name_, error));
      // The roots have not been activated yet, so the failed copy is removed before step 4 would
      // have started it.
      for (GameObject* r : roots) Object::DestroyImmediate(r);
      return {};
    }
  }
  // 3. The root's pose.
  if (!roots.empty() && !opts.allRoots) {
    Transform* t = roots[0]->transform();
    // For a parsed template the root's local values stand in for the world pose. With a local
    // position of (1, 0, 0) and `worldPositionStays`, the copy lands at world (1, 0, 0) wherever
    // the parent is.
    Vector3 wp = hasWorldPose_ ? worldPosition_ : t->localPosition();
    Quaternion wr = hasWorldPose_ ? worldRotation_ : t->localRotation();
    // A given pose wins. Under a parent without `worldPositionStays` neither branch applies, and
    // the root keeps the local values from the document.
    if (opts.hasPose) {
      t->SetPositionAndRotation(opts.position, opts.rotation);
    } else if (!t->parent() || opts.worldPositionStays) {
      t->SetPositionAndRotation(wp, wr);
      // Without a parent the local scale is the world scale: an original of local scale 1 under a
      // parent of scale 2 is copied with scale 2, and so keeps its size.
      if (hasWorldPose_ && !t->parent()) t->SetLocalScale(worldScale_);
    }
  }
  // Looked up again after the callbacks, which may destroy it.
  Object* wanted = opts.want >= 0 ? Made(opts.want, objects, comps) : nullptr;
  const ObjectId wantedId = wanted ? wanted->id() : ObjectId{};
  // 4. Callbacks, pre-order, root by root.
  auto idsLease = RootIdsScratch().Take();
  std::vector<ObjectId>& ids = *idsLease;
  for (GameObject* r : roots) ids.push_back(r->id());
  for (ObjectId id : ids)
    if (auto* r = static_cast<GameObject*>(ObjectDB::Resolve(id))) EngineCore::RefreshActivity(r);
  if (wanted) built.wanted = ObjectDB::Resolve(wantedId);
  if (!roots.empty()) built.root = roots[0];
  if (opts.allRoots) built.roots = roots;
  return built;
}

GameObject* Template::Instantiate(Transform* parent, bool worldPositionStays) const {
  BuildOptions o;
  o.parent = parent;
  o.worldPositionStays = worldPositionStays;
  o.cloneName = true;
  Built b = Build(o);
  // The name is extended only after Build, so callbacks that ran in there saw the template's own
  // name.
  if (!IsAlive(b.root)) return nullptr;
  EngineCore::AppendToName(b.root, "(Clone)");
  return b.root;
}

// The pose is applied as position and rotation after the parent is set, in place of those in the
// document; the root's scale still comes from the template.
GameObject* Template::Instantiate(const Vector3& position, const Quaternion& rotation, Transform* parent) const {
  BuildOptions o;
  o.parent = parent;
  o.hasPose = true;
  o.position = position;
  o.rotation = rotation;
  o.cloneName = true;
  Built b = Build(o);
  if (!IsAlive(b.root)) return nullptr;
  EngineCore::AppendToName(b.root, "(Clone)");
  return b.root;
}

// Builds all roots without a parent, each with its pose and name as in the document. The list is
// empty if the build fails.
std::vector<GameObject*> Template::BuildRoots() const {
  BuildOptions o;
  o.allRoots = true;
  return Build(o).roots;
}

// ---- engine hooks ----

void EngineCore::MakeDormant(GameObject* go, bool activeSelf) {
  go->activeSelf_ = activeSelf;
  go->activeInHierarchy_ = false;
}

namespace {
// Copies a live object with its subtree. For a component the whole game object is copied, and the
// component matching the original is returned, or null if a callback destroyed it.
Object* CopyTree(const Object* original, const Template::BuildOptions& opts) {
  const GameObject* go = dynamic_cast<const GameObject*>(original);
  const Component* comp = dynamic_cast<const Component*>(original);
  if (comp) go = comp->gameObject();
  auto t = Template::Capture(go);
  if (!t) return nullptr;
  Template::BuildOptions o = opts;
  // The document id links the original component to its copy: Build looks up what it made for that
  // id.
  if (comp) o.want = t->CapturedIdOf(comp);
  Template::Built b = t->Build(o);
  if (!IsAlive(b.root)) return nullptr;
  b.root->SetName(go->name() + "(Clone)");
  if (!comp) return b.root;
  return b.wanted;
}
}  // namespace

// Chooses by the kind of object: live game objects and components are captured and rebuilt,
// prefabs build from their parsed tree, and other registered objects are copied member by member.
// A null or dead original, an empty prefab or a type that cannot be created is logged and gives
// null.
Object* Object::Instantiate(const Object* original, Transform* parent, bool worldPositionStays) {
  if (!rt::IsAlive(original)) {
    Debug::LogError("The Object you want to instantiate is null.");
    return nullptr;
  }
  if (dynamic_cast<const GameObject*>(original) || dynamic_cast<const Component*>(original)) {
    Template::BuildOptions o;
    o.parent = parent;
    o.worldPositionStays = worldPositionStays;
    return CopyTree(original, o);
  }
  if (auto* ta = dynamic_cast<const Prefab*>(original)) {
    if (!ta->tree()) {
      Debug::LogError(fmt::format("Instantiate: template '{}' is empty", ta->name()));
      return nullptr;
    }
    return ta->tree()->Instantiate(parent, worldPositionStays);
  }
  // Other engine objects (assets): a new one of the same type with the serialised members copied.
  const TypeInfo* type = TypeRegistry::Get(typeid(*original));
  Object* copy = type ? type->NewObject() : nullptr;
  if (!copy) {
    Debug::LogError(fmt::format("Instantiate: {} cannot be copied (type not registered)", typeid(*original).name()));
    return nullptr;
  }
  JsonDomOut out;
  RecordHooks hooks;
  hooks.copyOfLiveObject = true;
  // References are written as runtime ids and read back the same way, so the copy refers to the
  // same objects as the original; the objects they point at are not copied.
  hooks.writeRef = [](const Object* o, JsonOut& w) {
    w.BeginObject();
    w.Key("$live");
    w.BeginArray();
    w.UInt(o->id().index);
    w.UInt(o->id().generation);
    w.EndArray();
    w.EndObject();
  };
  hooks.readRef = [](const Json& j, const TypeInfo* expected, Variant& v, std::string&) {
    ObjectId id;
    v = LiveId(j, id) ? Variant::FromObjectId(id, expected) : Variant::FromObjectId({}, expected);
    return true;
  };
  WriteRecord(type, type->FromObject(original), out, &hooks);
  std::string error;
  ReadRecord(out.take(), type, type->FromObject(copy), error, &hooks);
  copy->SetName(original->name() + "(Clone)");
  return copy;
}

GameObject* Object::Instantiate(const Prefab* original, Transform* parent, bool worldPositionStays) {
  // The cast selects the general overload. Without it the call would match this function again and
  // never end.
  return dynamic_cast<GameObject*>(Instantiate(static_cast<const Object*>(original), parent, worldPositionStays));
}
GameObject* Object::Instantiate(const Prefab* original, const Vector3& position, const Quaternion& rotation,
                                Transform* parent) {
  return dynamic_cast<GameObject*>(Instantiate(static_cast<const Object*>(original), position, rotation, parent));
}

Object* Object::Instantiate(const Object* original, const Vector3& position, const Quaternion& rotation,
                            Transform* parent) {
  if (auto* ta = dynamic_cast<const Prefab*>(original); ta && rt::IsAlive(original) && ta->tree())
    return ta->tree()->Instantiate(position, rotation, parent);
  // What has no pose to set goes to the overload without one: assets are copied there with the
  // pose ignored, and dead objects and empty prefabs get their error logged.
  if (!rt::IsAlive(original) ||
      !(dynamic_cast<const GameObject*>(original) || dynamic_cast<const Component*>(original)))
    return Instantiate(original, parent, false);
  Template::BuildOptions o;
  o.parent = parent;
  o.hasPose = true;
  o.position = position;
  o.rotation = rotation;
  return CopyTree(original, o);
}

}  // namespace rt

// Registered without a factory. Object::Instantiate deals with prefabs before it asks the registry
// for a new object, so copying one does not need it.
RT_TYPE(rt::Prefab, rt::Object) { t.NoFactory(); }
