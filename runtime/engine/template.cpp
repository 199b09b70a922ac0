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

constexpr size_t kMaxObjects = 100000;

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
  const TypeInfo* named = t->Is(TypeFlags::Component) ? TypeRegistry::Find(t->name(), TypeFlags::Component)
                                                     : TypeRegistry::Find(t->name());
  return named == t ? t->name() : t->fullName();
}

bool IsAssetRef(const Json& j) {
  auto b = j.find("bundle");
  auto p = j.find("path");
  return b != j.end() && p != j.end() && b->is_string() && p->is_string();
}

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

  void Assign(const GameObject* go) {
    ids_[go->GetInstanceID()] = next_++;
    for (const Component* c : go->components()) ids_[c->GetInstanceID()] = next_++;
    for (const Transform* t : go->transform()->children()) Assign(t->gameObject());
  }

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
      const TypeInfo* type = TypeRegistry::Get(typeid(*c));
      if (!type) {
        Debug::LogError(fmt::format("Component {} on '{}' is not registered and is not copied", typeid(*c).name(),
                                    go->name()));
        continue;
      }
      out_.BeginObject();
      out_.Key("type");
      out_.String(TypeName(type));
      out_.Key("id");
      out_.Int(ids_[c->GetInstanceID()]);
      out_.Key("data");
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

  RecordHooks hooks_{[this](const Object* o, JsonOut& out) { WriteRef(o, out); }, nullptr};
  std::unordered_map<int, int> ids_;

 private:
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

void TemplateAssets::Changed() { ++AssetGeneration(); }
uint64_t TemplateAssets::generation() { return AssetGeneration(); }
void TemplateAssets::SetResolver(Resolver r) {
  AssetResolver() = std::move(r);
  Changed();
}
void TemplateAssets::SetLocator(Locator l) { AssetLocator() = std::move(l); }
TemplateAssets::Locator TemplateAssets::GetLocator() { return AssetLocator(); }
Object* TemplateAssets::Resolve(const AssetPath& where, const TypeInfo* expected) {
  return AssetResolver() ? AssetResolver()(where, expected) : nullptr;
}
bool TemplateAssets::Locate(const Object* asset, AssetPath& where) {
  return AssetLocator() && asset && AssetLocator()(asset, where);
}

int Template::ResolveAssets() const {
  // Templates met so far, so that templates naming each other are walked once.
  std::vector<const Template*> seen{this};
  std::vector<const Template*> todo{this};
  int found = 0;
  RecordHooks hooks;
  hooks.readRef = [&](const Json& j, const TypeInfo* expected, Variant& out, std::string&) {
    out = Variant::FromObjectId({}, expected);
    if (!IsAssetRef(j)) return true;
    Object* asset = TemplateAssets::Resolve({j["bundle"].get<std::string>(), j["path"].get<std::string>()}, expected);
    if (!asset) return true;
    ++found;
    if (auto* prefab = dynamic_cast<const Prefab*>(asset); prefab && prefab->tree()) {
      const Template* t = prefab->tree().get();
      if (std::find(seen.begin(), seen.end(), t) == seen.end()) {
        seen.push_back(t);
        todo.push_back(t);
      }
    }
    return true;
  };
  while (!todo.empty()) {
    const Template* t = todo.back();
    todo.pop_back();
    t->ReadMembers(hooks, nullptr);
  }
  return found;
}

bool Template::ReadMembers(RecordHooks& hooks, std::string* error) const {
  for (const Comp& c : comps_) {
    if (!c.data) continue;
    for (const MemberInfo* m : c.type->serializedMembers()) {
      auto it = c.data->find(m->name);
      if (it == c.data->end()) continue;
      Variant scratch;
      std::string e;
      if (!ReadMember(*it, *m, scratch, e, &hooks, 1) && error) {
        *error = fmt::format("{}.{}: {}", c.type->name(), m->name, e);
        return false;
      }
    }
  }
  return true;
}

// ---- parsing and checking ----

std::shared_ptr<const Template> Template::Parse(std::string_view json, std::string_view name, bool scene) {
  std::string error;
  auto t = Parse(json, name, scene, &error);
  if (!t) Debug::LogError(fmt::format("Template '{}' refused: {}", name, error));
  return t;
}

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

bool Template::IndexObject(const Json& j, int parent, int depth, std::string& error) {
  if (depth > kMaxDepth) return error = "objects nested too deep", false;
  if (!j.is_object()) return error = "an object entry is not a JSON object", false;
  if (nodes_.size() >= kMaxObjects) return error = "too many objects", false;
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
  nodes_.push_back(node);
  if (auto comps = j.find("components"); comps != j.end()) {
    bool transform = false;
    for (const Json& c : *comps) {
      if (!c.is_object()) return error = "a component entry is not a JSON object", false;
      auto type = c.find("type");
      if (type == c.end() || !type->is_string()) return error = "a component has no type name", false;
      const TypeInfo* t = TypeRegistry::Find(type->get_ref<const std::string&>(), TypeFlags::Component);
      if (!t || !t->Is(TypeFlags::Component)) return error = "unknown component type '" + type->get<std::string>() + "'", false;
      bool isTransform = t == TypeOf<Transform>();
      if (isTransform && transform) return error = "an object has two transforms", false;
      transform |= isTransform;
      if (!isTransform && !t->CanCreate()) return error = "component type '" + t->name() + "' cannot be created", false;
      if (auto id = c.find("id"); id != c.end() && !id->is_number_integer()) return error = "a component id is not an integer", false;
      auto data = c.find("data");
      if (data != c.end() && !data->is_object()) return error = "component data is not an object", false;
      int ci = int(comps_.size());
      int id = addId(c, false, ci);
      if (id == -2) return false;
      comps_.push_back({t, data == c.end() ? nullptr : &*data, id, index});
      nodes_[size_t(index)].comps.push_back(ci);
    }
  }
  if (auto children = j.find("children"); children != j.end())
    for (const Json& child : *children)
      if (!IndexObject(child, index, depth + 1, error)) return false;
  return true;
}

bool Template::Index(std::string& error, bool scene, bool allowLive) {
  allowLive_ = allowLive;
  const Json& doc = *doc_;
  if (!doc.is_object()) return error = "the document is not a JSON object", false;
  auto objects = doc.find("objects");
  if (objects == doc.end() || !objects->is_array()) return error = "no \"objects\" array", false;
  if (!scene && objects->size() != 1) return error = "a template has exactly one root object", false;
  for (const Json& o : *objects) {
    roots_.push_back(int(nodes_.size()));
    if (!IndexObject(o, -1, 0, error)) return false;
  }
  if (allowLive) return true;
  // Member values: read each into a scratch value, references checked against the ids.
  RecordHooks hooks;
  hooks.readRef = [this](const Json& j, const TypeInfo* expected, Variant& out, std::string& e) {
    out = Variant::FromObjectId({}, expected);
    if (!j.is_object()) return e = "a reference must be an object or null", false;
    if (auto r = j.find("ref"); r != j.end()) {
      if (!r->is_number_integer()) return e = "\"ref\" must be an integer id", false;
      int id = int(r->get<int64_t>());
      if (auto n = objectIds_.find(id); n != objectIds_.end())
        return expected->IsAssignableFrom(TypeOf<GameObject>()) ? true
                                                                : (e = "ref " + std::to_string(id) + " is a game object, not a " + expected->name(), false);
      if (auto c = compIds_.find(id); c != compIds_.end())
        return expected->IsAssignableFrom(comps_[size_t(c->second)].type)
                   ? true
                   : (e = "ref " + std::to_string(id) + " is a " + comps_[size_t(c->second)].type->name() + ", not a " + expected->name(), false);
      return e = "ref " + std::to_string(id) + " names nothing in the tree", false;
    }
    if (IsAssetRef(j)) return true;
    return e = "a reference needs \"ref\" or \"bundle\" and \"path\"", false;
  };
  return ReadMembers(hooks, &error);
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
  t->capturedIds_ = std::move(w.ids_);
  t->hasWorldPose_ = true;
  t->worldPosition_ = root->transform()->position();
  t->worldRotation_ = root->transform()->rotation();
  t->worldScale_ = root->transform()->lossyScale();
  return t;
}

int Template::CapturedIdOf(const Object* o) const {
  auto it = o ? capturedIds_.find(o->GetInstanceID()) : capturedIds_.end();
  return it == capturedIds_.end() ? -1 : it->second;
}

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

Object* Template::Made(int id, const std::vector<GameObject*>& objects, const std::vector<Component*>& comps) const {
  if (auto n = objectIds_.find(id); n != objectIds_.end()) return objects[size_t(n->second)];
  if (auto c = compIds_.find(id); c != compIds_.end()) return comps[size_t(c->second)];
  return nullptr;
}

namespace {
// Whether a member set from a kept value gets its own copy of everything in it: records held by
// value whose members (at any depth) are plain values, records held by value, or lists of those.
// A record held through a shared pointer would be shared by every copy.
bool CopiedWhole(const StorageOps* ops, int depth = 0) {
  if (!ops || depth > 8) return false;
  switch (ops->holder) {
    case StorageOps::Holder::Shared:
      return false;
    case StorageOps::Holder::Sequence:
      return CopiedWhole(ops->element, depth + 1);
    case StorageOps::Holder::Value:
      break;
  }
  if (!ops->type || ops->type->valueKind() != VariantKind::Record) return true;
  for (const MemberInfo* m : ops->type->serializedMembers())
    if (!m->storage || !CopiedWhole(m->storage, depth + 1)) return false;
  return true;
}
// A value that every copy may share: numbers, texts, vectors, colours, enums, records the member
// copies whole, and for list members lists of those. Texts, lists and kept records are shared on
// copy but never changed through a member set from them (the set copies into the member);
// references and hosts are per copy.
bool Shareable(const Variant& v, const MemberInfo& m) {
  switch (v.kind()) {
    case VariantKind::Record:
      return CopiedWhole(m.storage);
    case VariantKind::Object: case VariantKind::Host: case VariantKind::Callback:
    case VariantKind::List: case VariantKind::Array:
      return false;
    default:
      return true;
  }
}
bool Keepable(const Variant& v, const MemberInfo& m) {
  if (!v.IsSequence()) return Shareable(v, m);
  if (!m.type || !(Has(m.type->flags(), TypeFlags::List) || Has(m.type->flags(), TypeFlags::Array))) return false;
  for (const Variant& e : *v.AsSequence())
    if (!Shareable(e, m)) return false;
  return true;
}
}  // namespace

bool Template::SetMembers(size_t ci, void* obj, const RecordHooks& hooks, std::string& error) const {
  const Comp& c = comps_[ci];
  // Copies of live trees are made once each.
  if (allowLive_ || !c.data->is_object()) return ReadRecord(*c.data, c.type, obj, error, &hooks);
  if (compValues_.size() != comps_.size()) compValues_.resize(comps_.size());
  CompValues& values = compValues_[ci];
  auto fail = [&](const MemberInfo& m, const std::string& e) {
    error = c.type->name() + "." + m.name + ": " + e;
    return false;
  };
  if (values.read) {
    for (const MemberValue& mv : values.members) {
      void* target = c.type->CastTo(obj, mv.member->declaringType);
      std::string e;
      if (mv.kept) {
        if (!mv.member->Set(target, mv.value, &e)) return fail(*mv.member, e);
        continue;
      }
      Variant v;
      if (!ReadMember(*mv.json, *mv.member, v, e, &hooks, 1) || !mv.member->Set(target, v, &e)) return fail(*mv.member, e);
    }
    return true;
  }
  // The first copy reads every member as ReadRecord does and notes which values had references.
  std::vector<MemberValue> members;
  bool sawRef = false;
  RecordHooks watch = hooks;
  watch.readRef = [&](const Json& j, const TypeInfo* expected, Variant& out, std::string& e) {
    sawRef = true;
    return hooks.readRef(j, expected, out, e);
  };
  for (const MemberInfo* m : c.type->serializedMembers()) {
    auto it = c.data->find(m->name);
    if (it == c.data->end()) continue;
    Variant v;
    std::string e;
    sawRef = false;
    if (!ReadMember(*it, *m, v, e, &watch, 1) || !m->Set(c.type->CastTo(obj, m->declaringType), v, &e)) return fail(*m, e);
    const bool kept = !sawRef && Keepable(v, *m);
    members.push_back({m, &*it, kept ? std::move(v) : Variant(), kept});
  }
  values.members = std::move(members);
  values.read = true;
  return true;
}

Object* Template::FindAsset(const Json& ref, const TypeInfo* expected) const {
  const uint64_t now = TemplateAssets::generation();
  auto hit = assetHits_.find(&ref);
  if (hit != assetHits_.end() && hit->second.expected == expected && hit->second.generation == now)
    if (Object* asset = ObjectDB::Resolve(hit->second.asset)) return asset;
  Object* asset = TemplateAssets::Resolve({ref["bundle"].get<std::string>(), ref["path"].get<std::string>()}, expected);
  // Misses are looked up again: the resolver says why each time, and the asset may come later.
  if (asset) assetHits_.insert_or_assign(&ref, AssetHit{expected, asset->id(), now});
  else if (hit != assetHits_.end()) assetHits_.erase(hit);
  return asset;
}

Template::Built Template::Build(const BuildOptions& opts) const {
  Built built;
  auto objectsLease = ObjectsScratch().Take();
  auto rootsLease = ObjectsScratch().Take();
  auto compsLease = CompsScratch().Take();
  std::vector<GameObject*>& objects = *objectsLease;
  std::vector<GameObject*>& roots = *rootsLease;
  std::vector<Component*>& comps = *compsLease;
  objects.assign(nodes_.size(), nullptr);
  comps.assign(comps_.size(), nullptr);
  size_t end = nodes_.size();
  if (!opts.allRoots && roots_.size() > 1) end = size_t(roots_[1]);
  // 1. Objects and components, dormant: no callbacks yet.
  for (size_t i = 0; i < end; ++i) {
    const Node& n = nodes_[i];
    const Json& j = *n.json;
    Transform* parent = n.parent < 0 ? (opts.parent && opts.parent->IsAlive() ? opts.parent : nullptr)
                                     : objects[size_t(n.parent)]->transform();
    auto name = j.find("name");
    GameObject* go = name != j.end() && name->is_string()
                         ? GameObject::Create(name->get_ref<const std::string&>(), parent)
                         : GameObject::Create(j.value("name", std::string("GameObject")), parent);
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
  // One pointer captured: the hook fits in the function's own room and a copy allocates nothing.
  struct Copy {
    const Template* of;
    const std::vector<GameObject*>& objects;
    const std::vector<Component*>& comps;
  } copy{this, objects, comps};
  hooks.readRef = [c = &copy](const Json& j, const TypeInfo* expected, Variant& out, std::string& e) {
    out = Variant::FromObjectId({}, expected);
    if (!j.is_object()) return e = "a reference must be an object or null", false;
    if (auto r = j.find("ref"); r != j.end() && r->is_number_integer()) {
      if (Object* made = c->of->Made(int(r->get<int64_t>()), c->objects, c->comps)) out = Variant::FromObject(made);
      return true;
    }
    ObjectId live;
    if (c->of->allowLive_ && LiveId(j, live)) {
      out = Variant::FromObjectId(live, expected);
      return true;
    }
    if (IsAssetRef(j)) {
      if (Object* asset = c->of->FindAsset(j, expected)) out = Variant::FromObject(asset);
      return true;
    }
    return e = "bad reference", false;
  };
  for (size_t ci = 0; ci < comps_.size(); ++ci) {
    const Comp& c = comps_[ci];
    Component* made = comps[ci];
    if (!c.data || !made || !made->IsAlive()) continue;
    std::string error;
    if (!SetMembers(ci, c.type->FromObject(made), hooks, error)) {
      Debug::LogError(fmt::format("Template '{}': {}", name_, error));
      for (GameObject* r : roots) Object::DestroyImmediate(r);
      return {};
    }
  }
  // 3. The root's pose.
  if (!roots.empty() && !opts.allRoots) {
    Transform* t = roots[0]->transform();
    Vector3 wp = hasWorldPose_ ? worldPosition_ : t->localPosition();
    Quaternion wr = hasWorldPose_ ? worldRotation_ : t->localRotation();
    if (opts.hasPose) {
      t->SetPositionAndRotation(opts.position, opts.rotation);
    } else if (!t->parent() || opts.worldPositionStays) {
      t->SetPositionAndRotation(wp, wr);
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
  if (!IsAlive(b.root)) return nullptr;
  EngineCore::AppendToName(b.root, "(Clone)");
  return b.root;
}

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

std::vector<GameObject*> Template::BuildRoots() const {
  BuildOptions o;
  o.allRoots = true;
  return Build(o).roots;
}

// ---- engine hooks ----

void EngineCore::AppendToName(GameObject* go, std::string_view suffix) { go->name_.append(suffix); }

void EngineCore::MakeDormant(GameObject* go, bool activeSelf) {
  go->activeSelf_ = activeSelf;
  go->activeInHierarchy_ = false;
}

namespace {
Object* CopyTree(const Object* original, const Template::BuildOptions& opts) {
  const GameObject* go = dynamic_cast<const GameObject*>(original);
  const Component* comp = dynamic_cast<const Component*>(original);
  if (comp) go = comp->gameObject();
  auto t = Template::Capture(go);
  if (!t) return nullptr;
  Template::BuildOptions o = opts;
  if (comp) o.want = t->CapturedIdOf(comp);
  Template::Built b = t->Build(o);
  if (!IsAlive(b.root)) return nullptr;
  b.root->SetName(go->name() + "(Clone)");
  if (!comp) return b.root;
  return b.wanted;
}
}  // namespace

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
  return dynamic_cast<GameObject*>(Instantiate(static_cast<const Object*>(original), parent, worldPositionStays));
}
GameObject* Object::Instantiate(const Prefab* original, const Vector3& position, const Quaternion& rotation,
                                Transform* parent) {
  return dynamic_cast<GameObject*>(Instantiate(static_cast<const Object*>(original), position, rotation, parent));
}

Object* Object::Instantiate(const Object* original, const Vector3& position, const Quaternion& rotation, Transform* parent) {
  if (auto* ta = dynamic_cast<const Prefab*>(original); ta && rt::IsAlive(original) && ta->tree())
    return ta->tree()->Instantiate(position, rotation, parent);
  if (!rt::IsAlive(original) || !(dynamic_cast<const GameObject*>(original) || dynamic_cast<const Component*>(original)))
    return Instantiate(original, parent, false);
  Template::BuildOptions o;
  o.parent = parent;
  o.hasPose = true;
  o.position = position;
  o.rotation = rotation;
  return CopyTree(original, o);
}

}  // namespace rt

RT_TYPE(rt::Prefab, rt::Object) { t.NoFactory(); }
