/*
 * Keeps run-time descriptions of types so that objects can be created, inspected and called by
 * name. A C++ type first gets a slot keyed by its type_info; Publish later gives that slot its
 * real name and enters it in the name tables. A call by name collects the overloads, scores them
 * with Match, converts the arguments and fills in defaults in MethodInfo::Call, and reaches the
 * typed function through invoke. The registry functions share one state object, which is built on
 * first use.
 */
#include "runtime/engine/type_registry.h"

#include <algorithm>

#include "runtime/engine/game_object.h"
#include "runtime/engine/log.h"

namespace rt {
namespace {

// Relies on Array being the last kind. A kind placed after it would have no room in the builtins
// table.
constexpr size_t kKinds = size_t(VariantKind::Array) + 1;

// byCpp and builtinStore own the descriptions, and the other tables point into them. Each
// description is allocated separately, so its address stays put when a table grows.
struct RegistryState {
  std::unordered_map<std::type_index, std::unique_ptr<TypeInfo>> byCpp;
  std::vector<std::unique_ptr<TypeInfo>> builtinStore;
  std::vector<TypeInfo*> declared;
  // Types from different namespaces may share a simple name, so each name keeps a list in order of
  // publication.
  std::unordered_map<std::string, std::vector<TypeInfo*>> bySimple;
  std::unordered_map<std::string, TypeInfo*> byFull;
  // Indexed by kind. A kind without a row in R, such as Null, stays null.
  const TypeInfo* builtins[kKinds] = {};
  const TypeInfo* any = nullptr;
  const TypeInfo* voidType = nullptr;
  // Remembers what TypeOfObject found by scanning, for classes that were not declared themselves.
  // A null entry means the scan found nothing.
  std::unordered_map<std::type_index, const TypeInfo*> objectTypes;
};

struct BuiltinDef {
  VariantKind kind;
  const char* name;
  const char* fullName;
  TypeFlags flags;
};

RegistryState& R();

// Brings names to one spelling for the tables: "::rt::Space" first becomes ".rt.Space" and then
// loses the leading dot. A name already written with dots passes through unchanged, so both forms
// can be looked up.
std::string Dotted(std::string_view qualified) {
  std::string out;
  for (size_t i = 0; i < qualified.size(); ++i) {
    if (qualified[i] == ':' && i + 1 < qualified.size() && qualified[i + 1] == ':') {
      out += '.';
      ++i;
    } else if (qualified[i] != ' ') {
      out += qualified[i];
    }
  }
  if (!out.empty() && out.front() == '.') out.erase(0, 1);
  return out;
}

}  // namespace

// Friend access for the registry's own set-up.
class TypeRegistryAccess {
 public:
  static std::unique_ptr<TypeInfo> Make(std::string name, std::string fullName, VariantKind kind, TypeFlags flags) {
    auto t = std::make_unique<TypeInfo>();
    TypeInfo::Impl::Init(t.get(), std::move(name), std::move(fullName), kind, flags);
    return t;
  }
};

void TypeInfo::Impl::Init(TypeInfo* t, std::string name, std::string fullName, VariantKind kind, TypeFlags flags) {
  t->name_ = std::move(name);
  t->fullName_ = std::move(fullName);
  // Taken from the full name, so it is worked out afresh when Publish calls Init with the real
  // name.
  t->module_ = t->fullName_.rfind("rt.", 0) == 0 ? "rt" : "";
  t->valueKind_ = kind;
  t->flags_ = flags;
}

namespace {
RegistryState& R() {
  // Allocated once and not freed, so code running during static initialisation or destruction in
  // other files can still use the registry.
  static RegistryState* s = [] {
    auto* st = new RegistryState();
    const BuiltinDef defs[] = {
        {VariantKind::Bool, "bool", "bool", TypeFlags::Primitive | TypeFlags::ValueType},
        {VariantKind::Byte, "byte", "byte", TypeFlags::Primitive | TypeFlags::ValueType},
        {VariantKind::Int16, "short", "short", TypeFlags::Primitive | TypeFlags::ValueType},
        {VariantKind::Int32, "int", "int", TypeFlags::Primitive | TypeFlags::ValueType},
        {VariantKind::Int64, "long", "long", TypeFlags::Primitive | TypeFlags::ValueType},
        {VariantKind::UInt64, "ulong", "ulong", TypeFlags::Primitive | TypeFlags::ValueType},
        {VariantKind::Float, "float", "float", TypeFlags::Primitive | TypeFlags::ValueType},
        {VariantKind::Double, "double", "double", TypeFlags::Primitive | TypeFlags::ValueType},
        {VariantKind::Enum, "enum", "enum", TypeFlags::Enum | TypeFlags::ValueType},
        {VariantKind::String, "string", "string", TypeFlags::Class},
        {VariantKind::Bytes, "bytes", "bytes", TypeFlags::Class | TypeFlags::Array},
        {VariantKind::Vector2, "Vector2", "rt.Vector2", TypeFlags::ValueType},
        {VariantKind::Vector3, "Vector3", "rt.Vector3", TypeFlags::ValueType},
        {VariantKind::Vector4, "Vector4", "rt.Vector4", TypeFlags::ValueType},
        {VariantKind::Quaternion, "Quaternion", "rt.Quaternion", TypeFlags::ValueType},
        {VariantKind::Color, "Color", "rt.Color", TypeFlags::ValueType},
        {VariantKind::Object, "Object", "rt.Object", TypeFlags::Class | TypeFlags::EngineObject},
        {VariantKind::Host, "host", "host", TypeFlags::Class},
        {VariantKind::Callback, "callback", "callback", TypeFlags::Class},
        {VariantKind::Record, "record", "record", TypeFlags::Class | TypeFlags::Record},
        {VariantKind::List, "List", "List", TypeFlags::Class | TypeFlags::List},
        {VariantKind::Array, "Array", "Array", TypeFlags::Class | TypeFlags::Array},
    };
    for (const auto& d : defs) {
      // Builtins go into their own store and not into the name tables, which Publish alone fills.
      // Find and All therefore do not return these entries; Builtin, Any and Void do.
      st->builtinStore.push_back(TypeRegistryAccess::Make(d.name, d.fullName, d.kind, d.flags | TypeFlags::Builtin));
      st->builtins[size_t(d.kind)] = st->builtinStore.back().get();
    }
    // The object and void descriptions both carry kind Null, so they are told apart by pointer and
    // not by kind.
    st->builtinStore.push_back(
        TypeRegistryAccess::Make("object", "object", VariantKind::Null, TypeFlags::Builtin | TypeFlags::Class));
    st->any = st->builtinStore.back().get();
    st->builtinStore.push_back(TypeRegistryAccess::Make("void", "void", VariantKind::Null, TypeFlags::Builtin));
    st->voidType = st->builtinStore.back().get();
    return st;
  }();
  return *s;
}

// Counts the type itself and its bases: a type without a base has depth 1, and null has 0.
int Depth(const TypeInfo* t) {
  int d = 0;
  for (; t; t = t->base()) ++d;
  return d;
}
}  // namespace

// ---- MemberInfo / MethodInfo ----

bool MemberInfo::serialized() const {
  // Saving needs both directions, so a member that can be read but not written is left out, as are
  // statics and constants.
  if (isStatic || isConstant || ignore || !canRead || !canWrite || !get || !set) return false;
  if (type && (type->valueKind() == VariantKind::Host || type->valueKind() == VariantKind::Callback)) return false;
  // A field takes part when it is public or marked; other kinds of member need the marker.
  return kind == MemberKind::Field ? (isPublic || serializedMarker) : serializedMarker;
}

bool MemberInfo::Set(void* obj, const Variant& v, std::string* error) const {
  if (!set) {
    if (error) *error = "member '" + name + "' cannot be written";
    return false;
  }
  return set(obj, v, error);
}

// Counts back from the end and stops at the first parameter without a default. With (a, b = 1, c,
// d = 2) the result is 3: the default of b does not help, as c still has to be passed.
size_t MethodInfo::requiredArgs() const {
  size_t n = params.size();
  while (n > 0 && params[n - 1].hasDefault) --n;
  return n;
}

// Rates how well the arguments fit; -1 means the method cannot take them. The score starts at 1,
// so a call without arguments still beats a refusal. Passing (int, int) to a method taking (int,
// int) scores 1 + 3 + 3 = 7, while one taking (int, float) scores 1 + 3 + 1 = 5 if the conversion
// succeeds.
int MethodInfo::Match(std::span<const Variant> args) const {
  if (args.size() > params.size() || args.size() < requiredArgs()) return -1;
  int score = 1;
  for (size_t i = 0; i < args.size(); ++i) {
    const TypeInfo* p = params[i].type;
    const Variant& a = args[i];
    if (!p || p == TypeRegistry::Any()) {
      score += 1;
      continue;
    }
    const TypeInfo* at = a.type();
    // A value of the same kind as a builtin parameter counts as exact even when its own
    // description is another one. Null is kept out, because it is not a kind that identifies a
    // type.
    if (at == p || (p->Is(TypeFlags::Builtin) && p->valueKind() == a.kind() && a.kind() != VariantKind::Null)) {
      score += 3;
      continue;
    }
    Variant c;
    // This conversion is a trial whose result is dropped; Call converts again for the overload
    // that is chosen.
    if (!a.ConvertTo(p, c)) return -1;
    bool reference =
        a.kind() == VariantKind::Object || a.kind() == VariantKind::Record || a.kind() == VariantKind::Host;
    // A converted reference ranks between an exact match and a converted plain value, so an
    // overload taking a base type is preferred to one reached by changing the value.
    score += reference ? 2 : 1;
  }
  return score;
}

namespace {

// Arguments already converted to the parameter types, read as the Variant call always read them:
// a value the parameter's type refuses leaves its default.
class VariantArgs final : public UniformArgSource<VariantArgs> {
 public:
  explicit VariantArgs(std::span<const Variant> args) : args_(args) {}
  template <class T>
  bool Take(size_t i, T& out) {
    (void)ValueTraits<T>::From(args_[i], out, nullptr);
    return true;
  }
  bool ReadObject(size_t i, const TypeInfo* type, Object*& out) override {
    Variant c;
    if (detail::ConvertForTraits(args_[i], type, c, nullptr)) out = c.AsObject();
    return true;
  }
  bool ReadAs(size_t i, const TypeInfo*, Variant& out) override {
    out = args_[i];
    return true;
  }

 private:
  // Borrowed, so the list must outlive the call. In MethodInfo::Call it is a local that does.
  std::span<const Variant> args_;
};

// The result as the Variant its C++ type converts to.
class VariantResult final : public UniformResultSink<VariantResult> {
 public:
  template <class T>
  void Give(T v) {
    // A view may point into storage that ends with the call, so its text is copied into a string.
    if constexpr (std::is_same_v<T, std::string_view>)
      value = Variant(std::string(v));
    else
      value = Variant(v);
  }
  void PutObject(Object* o, const TypeInfo* type) override { value = Variant::FromObject(o, type); }
  using UniformResultSink::Put;
  void Put(const Variant& v) override { value = v; }
  Variant value;
};

}  // namespace

// Checks neither the argument count nor the types; Call does that first. A method without a call
// function gives an empty Variant.
Variant MethodInfo::invoke(void* self, std::span<const Variant> args) const {
  VariantArgs in(args);
  VariantResult out;
  // Arguments beyond the parameter list are cut off here.
  if (call) call(*this, self, in, std::min(args.size(), params.size()), out);
  return std::move(out.value);
}

// Builds the full argument list before running anything, so a failed conversion returns false with
// the method not yet called. For three parameters of which the last has a default, two arguments
// give a list of three. Both result and error may be null.
bool MethodInfo::Call(void* self, std::span<const Variant> args, Variant* result, std::string* error) const {
  if (args.size() > params.size() || args.size() < requiredArgs()) {
    if (error) *error = "method '" + name + "' takes " + std::to_string(params.size()) + " arguments";
    return false;
  }
  VariantList conv;
  conv.reserve(params.size());
  for (size_t i = 0; i < params.size(); ++i) {
    if (i >= args.size()) {
      conv.push_back(params[i].defaultValue);
      continue;
    }
    Variant c;
    if (!args[i].ConvertTo(params[i].type, c, error)) return false;
    conv.push_back(std::move(c));
  }
  Variant r = invoke(self, std::span<const Variant>(conv.data(), conv.size()));
  if (result) *result = std::move(r);
  return true;
}

MethodBuilder& MethodBuilder::Params(std::initializer_list<const char*> names) {
  size_t i = 0;
  for (const char* n : names)
    if (i < m_->params.size()) m_->params[i++].name = n;
  return *this;
}

// Lines the values up with the last parameters. For SetParent, with two parameters and one value,
// first is 2 - 1 = 1, so the default goes to worldPositionStays. When there are more values than
// parameters, the extra ones at the end are dropped.
MethodBuilder& MethodBuilder::Defaults(std::initializer_list<Variant> values) {
  size_t n = std::min(values.size(), m_->params.size());
  size_t first = m_->params.size() - n;
  size_t i = 0;
  for (const Variant& v : values) {
    if (i >= n) break;
    ParamInfo& p = m_->params[first + i++];
    p.hasDefault = true;
    // Converted once here, because Call passes defaults on without converting them. A value that
    // does not convert is stored as given.
    if (!v.ConvertTo(p.type, p.defaultValue)) p.defaultValue = v;
  }
  return *this;
}

// ---- TypeInfo ----

MemberInfo& TypeInfo::Impl::AddMember(TypeInfo* t, std::string name, MemberKind kind, const TypeInfo* type) {
  MemberInfo m;
  m.name = name;
  m.kind = kind;
  m.type = type;
  m.declaringType = t;
  // The index holds positions. A second member of the same name takes over the entry, while the
  // first remains in the member list.
  t->memberIndex_[name] = t->members_.size();
  t->members_.push_back(std::move(m));
  // Makes serializedMembers rebuild its cached list, so that the new member is considered.
  t->serializedReady_ = false;
  return t->members_.back();
}

MethodInfo& TypeInfo::Impl::AddMethod(TypeInfo* t, std::string name) {
  MethodInfo m;
  m.name = name;
  m.declaringType = t;
  // A repeated name adds an overload instead of replacing the earlier method.
  t->methodIndex_[name].push_back(t->methods_.size());
  t->methods_.push_back(std::move(m));
  return t->methods_.back();
}

void TypeInfo::Impl::MakePlain(TypeInfo* t) {
  // Turns a record into a host type, which MemberInfo::serialized refuses, so members of this type
  // are then left out of saving.
  if (t->valueKind_ == VariantKind::Record) t->valueKind_ = VariantKind::Host;
  t->flags_ = TypeFlags(uint32_t(t->flags_) & ~uint32_t(TypeFlags::Record));
}

// After this NewComponent, NewObject and NewInstance return null. Clone is unaffected.
void TypeInfo::Impl::ClearFactories(TypeInfo* t) {
  t->newComponent_ = nullptr;
  t->newObject_ = nullptr;
  t->newInstance_ = nullptr;
}

// Searches from the type itself up to its bases, so a member declared again in a derived type
// hides the inherited one. Without inherited the loop runs once.
const MemberInfo* TypeInfo::FindMember(std::string_view name, bool inherited) const {
  for (const TypeInfo* t = this; t; t = inherited ? t->base_ : nullptr) {
    auto it = t->memberIndex_.find(std::string(name));
    if (it != t->memberIndex_.end()) return &t->members_[it->second];
  }
  return nullptr;
}

const std::vector<const MemberInfo*>& TypeInfo::serializedMembers() const {
  if (!serializedReady_) {
    serialized_.clear();
    // Starts from the base's list, so inherited members come first and the type's own follow in
    // the order they were added.
    if (base_) serialized_ = base_->serializedMembers();
    for (const MemberInfo& m : members_)
      if (m.serialized()) serialized_.push_back(&m);
    serializedReady_ = true;
  }
  return serialized_;
}

// Gathers overloads from the whole base chain, the most derived first. Nothing is hidden: a method
// declared in both places is listed twice.
std::vector<const MethodInfo*> TypeInfo::FindMethods(std::string_view name, bool inherited) const {
  std::vector<const MethodInfo*> out;
  std::string key(name);
  for (const TypeInfo* t = this; t; t = inherited ? t->base_ : nullptr) {
    auto it = t->methodIndex_.find(key);
    if (it == t->methodIndex_.end()) continue;
    for (size_t i : it->second) out.push_back(&t->methods_[i]);
  }
  return out;
}

const MethodInfo* TypeInfo::FindMethod(std::string_view name, std::span<const Variant> args, bool inherited) const {
  const MethodInfo* best = nullptr;
  int bestScore = -1;
  for (const MethodInfo* m : FindMethods(name, inherited)) {
    int s = m->Match(args);
    // A strict comparison, so on equal scores the earlier candidate stays. As FindMethods lists
    // derived types first, a redeclared method wins over its base version.
    if (s > bestScore) {
      best = m;
      bestScore = s;
    }
  }
  return best;
}

std::vector<const MethodInfo*> TypeInfo::constructors() const {
  std::vector<const MethodInfo*> out;
  for (const MethodInfo& m : methods_)
    if (m.isConstructor) out.push_back(&m);
  return out;
}

const std::string* TypeInfo::EnumName(int64_t value) const {
  for (const EnumValue& e : enumValues_)
    if (e.value == value) return &e.name;
  return nullptr;
}

// The name must match exactly, and value is left untouched when nothing does.
bool TypeInfo::EnumParse(std::string_view name, int64_t& value) const {
  for (const EnumValue& e : enumValues_)
    if (e.name == name) {
      value = e.value;
      return true;
    }
  return false;
}

// Follows the base chain and, at each level, the interfaces with their own ancestors. The base
// chain does not count the type itself, which is why IsAssignableFrom tests equality separately.
bool TypeInfo::IsSubclassOf(const TypeInfo* other) const {
  if (!other) return false;
  for (const TypeInfo* t = this; t; t = t->base_) {
    if (t != this && t == other) return true;
    for (const TypeInfo* i : t->interfaces_)
      if (i == other || i->IsSubclassOf(other)) return true;
  }
  return false;
}

bool TypeInfo::IsAssignableFrom(const TypeInfo* other) const {
  return other && (other == this || other->IsSubclassOf(this));
}

std::unique_ptr<Component> TypeInfo::NewComponent() const { return newComponent_ ? newComponent_() : nullptr; }
Object* TypeInfo::NewObject() const { return newObject_ ? newObject_() : nullptr; }
std::shared_ptr<void> TypeInfo::NewInstance() const { return newInstance_ ? newInstance_() : nullptr; }
std::shared_ptr<void> TypeInfo::Clone(const void* src) const { return clone_ && src ? clone_(src) : nullptr; }

// Moves the pointer one step at a time, since a base or interface may lie at a different address
// inside the object. The result may therefore differ from p and must be used as the target type.
// Unrelated types and a null pointer give null.
void* TypeInfo::CastTo(void* p, const TypeInfo* target) const {
  if (!p || !target) return nullptr;
  if (target == this) return p;
  // The type test comes first, so the pointer is converted along a branch that can lead to the
  // target.
  if (base_ && toBase_ && (base_ == target || base_->IsSubclassOf(target)))
    if (void* r = base_->CastTo(toBase_(p), target)) return r;
  for (size_t i = 0; i < interfaces_.size(); ++i)
    if (interfaces_[i] == target || interfaces_[i]->IsSubclassOf(target))
      if (void* r = interfaces_[i]->CastTo(toInterface_[i](p), target)) return r;
  return nullptr;
}

// ---- TypeRegistry ----

TypeInfo* TypeRegistry::Slot(const std::type_info& cpp, VariantKind kind, TypeFlags flags) {
  auto& st = R();
  auto it = st.byCpp.find(std::type_index(cpp));
  if (it != st.byCpp.end()) return it->second.get();
  auto t = TypeRegistryAccess::Make(cpp.name(), cpp.name(), kind, flags);
  t->cpp_ = &cpp;
  TypeInfo* raw = t.get();
  st.byCpp.emplace(std::type_index(cpp), std::move(t));
  return raw;
}

// Names a sequence after its element: int gives "int[]" as an array and "List<int>" as a list. The
// element must not be null. The entry is not published, so it is reached by its C++ type and not
// by name.
const TypeInfo* TypeRegistry::SequenceOf(const std::type_info& cpp, const TypeInfo* element, bool array) {
  auto& st = R();
  auto it = st.byCpp.find(std::type_index(cpp));
  if (it != st.byCpp.end()) return it->second.get();
  std::string n = array ? element->name() + "[]" : "List<" + element->name() + ">";
  std::string fn = array ? element->fullName() + "[]" : "List<" + element->fullName() + ">";
  auto t = TypeRegistryAccess::Make(n, fn, array ? VariantKind::Array : VariantKind::List,
                                    TypeFlags::Class | (array ? TypeFlags::Array : TypeFlags::List));
  t->cpp_ = &cpp;
  t->element_ = element;
  TypeInfo* raw = t.get();
  st.byCpp.emplace(std::type_index(cpp), std::move(t));
  return raw;
}

void TypeRegistry::Publish(TypeInfo* t, std::string_view qualifiedName) {
  auto& st = R();
  // The first declaration stands; publishing the same type again does nothing.
  if (t->declared_) return;
  std::string full = Dotted(qualifiedName);
  size_t dot = full.rfind('.');
  // For "rt::Transform" the full name is "rt.Transform" and the simple one is "Transform". A name
  // without a namespace serves as both.
  std::string simple = dot == std::string::npos ? full : full.substr(dot + 1);
  TypeInfo::Impl::Init(t, simple, full, t->valueKind_, t->flags_);
  t->declared_ = true;
  t->serializedReady_ = false;
  st.declared.push_back(t);
  st.bySimple[simple].push_back(t);
  // emplace leaves an existing entry alone, so the first type published under a full name keeps
  // it.
  st.byFull.emplace(full, t);
  // The new type may be a closer match for objects that were resolved by scanning, so those
  // answers are dropped.
  st.objectTypes.clear();
}

// A name with a dot or "::" must match the full name exactly. Among types that share a simple
// name, the first one not marked runtime is preferred, and a runtime one is the fallback.
const TypeInfo* TypeRegistry::Find(std::string_view name) {
  auto& st = R();
  if (name.find('.') != std::string_view::npos || name.find("::") != std::string_view::npos) return FindQualified(name);
  auto it = st.bySimple.find(std::string(name));
  if (it == st.bySimple.end() || it->second.empty()) return nullptr;
  for (TypeInfo* t : it->second)
    if (!t->isRuntime()) return t;
  return it->second.front();
}

const TypeInfo* TypeRegistry::Find(std::string_view name, TypeFlags required) {
  auto& st = R();
  if (name.find('.') != std::string_view::npos || name.find("::") != std::string_view::npos) {
    const TypeInfo* t = FindQualified(name);
    return t && t->Is(required) ? t : nullptr;
  }
  auto it = st.bySimple.find(std::string(name));
  if (it == st.bySimple.end()) return nullptr;
  const TypeInfo* runtime = nullptr;
  for (TypeInfo* t : it->second) {
    // Types lacking the flags are passed over, so a different kind of type with the same simple
    // name does not block the search.
    if (!t->Is(required)) continue;
    if (!t->isRuntime()) return t;
    if (!runtime) runtime = t;
  }
  return runtime;
}

const TypeInfo* TypeRegistry::FindQualified(std::string_view fullName) {
  auto& st = R();
  auto it = st.byFull.find(Dotted(fullName));
  return it == st.byFull.end() ? nullptr : it->second;
}

const TypeInfo* TypeRegistry::Get(const std::type_info& cpp) {
  auto& st = R();
  auto it = st.byCpp.find(std::type_index(cpp));
  // A slot that was created but not yet published counts as unknown.
  return it != st.byCpp.end() && it->second->declared() ? it->second.get() : nullptr;
}

// Looks up the object's dynamic type. If that class was not declared, the deepest declared type
// that accepts the object stands in for it, so an undeclared subclass is treated as its nearest
// declared ancestor.
const TypeInfo* TypeRegistry::TypeOfObject(const Object* o) {
  if (!o) return nullptr;
  auto& st = R();
  std::type_index key(typeid(*o));
  auto it = st.byCpp.find(key);
  if (it != st.byCpp.end() && it->second->declared()) return it->second.get();
  auto c = st.objectTypes.find(key);
  if (c != st.objectTypes.end()) return c->second;
  const TypeInfo* best = nullptr;
  for (TypeInfo* t : st.declared)
    if (t->FromObject(o) && (!best || Depth(t) > Depth(best))) best = t;
  // A failed search is stored too, so an unknown class is not scanned again until the next
  // Publish.
  st.objectTypes.emplace(key, best);
  return best;
}

const TypeInfo* TypeRegistry::Builtin(VariantKind k) {
  size_t i = size_t(k);
  return i < kKinds ? R().builtins[i] : nullptr;
}
const TypeInfo* TypeRegistry::Any() { return R().any; }
const TypeInfo* TypeRegistry::Void() { return R().voidType; }

std::vector<const TypeInfo*> TypeRegistry::All() {
  auto& d = R().declared;
  return {d.begin(), d.end()};
}

// The result includes the type itself if it has been published.
std::vector<const TypeInfo*> TypeRegistry::AssignableTo(const TypeInfo* t) {
  std::vector<const TypeInfo*> out;
  if (!t) return out;
  for (TypeInfo* x : R().declared)
    if (t->IsAssignableFrom(x)) out.push_back(x);
  return out;
}

Component* TypeRegistry::AddComponent(GameObject* go, std::string_view typeName) {
  if (!go || !go->IsAlive()) return nullptr;
  const TypeInfo* t = Find(typeName, TypeFlags::Component);
  // Reached when no component has this name. Searching again without the flag tells an unknown
  // name from one that belongs to another kind of type, for the messages below.
  if (!t) t = Find(typeName);
  if (!t) {
    Debug::LogError(fmt::format("AddComponent: no type named '{}' is registered", typeName));
    return nullptr;
  }
  if (!t->Is(TypeFlags::Component)) {
    Debug::LogError(fmt::format("AddComponent: '{}' is not a component type", typeName));
    return nullptr;
  }
  auto c = t->NewComponent();
  // A type can be registered and still have no component factory, in which case it cannot be made
  // this way.
  if (!c) {
    Debug::LogError(fmt::format("AddComponent: component '{}' cannot be created by name", typeName));
    return nullptr;
  }
  return go->AddComponent(std::move(c));
}

namespace {
// Finds the type whose methods apply. An object is looked up by its dynamic type, while host and
// record values carry theirs. Other kinds, such as numbers, are refused.
bool Target(const Variant& target, const TypeInfo*& type, std::string* error) {
  switch (target.kind()) {
    case VariantKind::Object:
      type = TypeRegistry::TypeOfObject(target.AsObject());
      break;
    case VariantKind::Host:
    case VariantKind::Record:
      type = target.type();
      break;
    default:
      type = nullptr;
  }
  if (!type) {
    if (error) *error = target.IsNull() ? "the target is null" : "the target's type is not registered";
    return false;
  }
  return true;
}
}  // namespace

bool TypeRegistry::Invoke(const Variant& target, std::string_view method, std::span<const Variant> args,
                          Variant* result, std::string* error) {
  const TypeInfo* type;
  if (!Target(target, type, error)) return false;
  const MethodInfo* m = type->FindMethod(method, args);
  if (!m) {
    if (error) *error = fmt::format("{} has no method '{}' taking {} arguments", type->fullName(), method, args.size());
    return false;
  }
  void* self = nullptr;
  // The method may come from a base or interface, so the pointer is adjusted to the declaring
  // type. A static method gets null.
  if (!m->isStatic)
    self = target.kind() == VariantKind::Object ? m->declaringType->FromObject(target.AsObject())
                                                : type->CastTo(target.AsPointer(), m->declaringType);
  return m->Call(self, args, result, error);
}

bool TypeRegistry::InvokeStatic(const TypeInfo* type, std::string_view method, std::span<const Variant> args,
                                Variant* result, std::string* error) {
  if (!type) return false;
  const MethodInfo* best = nullptr;
  int bestScore = -1;
  for (const MethodInfo* m : type->FindMethods(method))
    if (m->isStatic && !m->isConstructor)
      if (int s = m->Match(args); s > bestScore) best = m, bestScore = s;
  if (!best) {
    if (error)
      *error = fmt::format("{} has no static method '{}' taking {} arguments", type->fullName(), method, args.size());
    return false;
  }
  return best->Call(nullptr, args, result, error);
}

Variant TypeRegistry::Construct(const TypeInfo* type, std::span<const Variant> args, std::string* error) {
  if (!type) return Variant();
  const MethodInfo* best = nullptr;
  int bestScore = -1;
  for (const MethodInfo* m : type->constructors())
    if (int s = m->Match(args); s > bestScore) best = m, bestScore = s;
  if (best) {
    Variant r;
    // Once a constructor has been chosen, a failed call ends the attempt and the default factory
    // below is not tried.
    if (best->Call(nullptr, args, &r, error)) return r;
    return Variant();
  }
  // With no matching constructor, an empty argument list can still be served by the default
  // factory. The value is wrapped as a record or a host according to the type's kind.
  if (args.empty())
    if (auto p = type->NewInstance())
      return type->valueKind() == VariantKind::Record ? Variant::FromRecord(p, type) : Variant::FromHost(p, type);
  if (error) *error = fmt::format("{} has no constructor taking {} arguments", type->fullName(), args.size());
  return Variant();
}

// Sends a named message with an optional string. Returns true once a method was found and its
// object resolved, even if the call then fails; the failure is logged.
bool InvokeMessage(Component* c, std::string_view method, const std::string* arg) {
  const TypeInfo* type = TypeRegistry::TypeOfObject(c);
  if (!type) return false;
  const MethodInfo* none = nullptr;
  const MethodInfo* one = nullptr;
  for (const MethodInfo* m : type->FindMethods(method)) {
    if (m->isStatic) continue;
    // Overloads come most derived first, so keeping the first fit prefers the derived version. A
    // method whose single parameter has a default fits both roles.
    if (!none && m->requiredArgs() == 0) none = m;
    if (!one && !m->params.empty() && m->requiredArgs() <= 1) one = m;
  }
  // With an argument, the overload that takes it is preferred; if there is none, the argument is
  // dropped and the one needing nothing is called. Without an argument, a method that requires one
  // is not called.
  const MethodInfo* m = arg && one ? one : none;
  if (!m) return false;
  void* self = m->declaringType->FromObject(c);
  if (!self) return false;
  std::string error;
  bool ok;
  if (arg && m == one) {
    Variant a(*arg);
    ok = m->Call(self, std::span<const Variant>(&a, 1), nullptr, &error);
  } else {
    ok = m->Call(self, {}, nullptr, &error);
  }
  if (!ok) Debug::LogError(fmt::format("SendMessage {}: {}", method, error));
  return true;
}

Component* GameObject::AddComponent(std::string_view typeName) { return TypeRegistry::AddComponent(this, typeName); }

}  // namespace rt
