/*
 * Keeps a list of live objects that construction joins and disposal or destruction leaves, and
 * prints it to trace objects still alive. LazyDispose takes an object off that list and parks it
 * in the pool, whose Clear later calls Dispose on it. Create builds objects by name through the
 * type registry. The file also holds the per-frame callback pass of MonoUpdater.
 */
#include "foundation/core/qx_object.h"

#include <cxxabi.h>

#include "runtime/engine/type_registry.h"

#include <algorithm>
#include <cstdlib>

#include "foundation/util/creatable.h"
#include "runtime/engine/log.h"

std::vector<QXObject*> QXObject::track_list;

RT_TYPE(QXObject) {}

RT_STATIC_RESET(QXObjectTrack, { QXObject::track_list.clear(); });

QXObject::QXObject() { track_list.push_back(this); }

// An object destroyed without Dispose must not stay in the live list.
QXObject::~QXObject() { RemoveFromTrack(this); }

// A missing object is ignored, which lets Dispose, LazyDispose and the destructor each call this
// for the same object.
void QXObject::RemoveFromTrack(QXObject* o) {
  auto it = std::find(track_list.begin(), track_list.end(), o);
  if (it != track_list.end()) track_list.erase(it);
}

void QXObject::Dispose() {
  RemoveFromTrack(this);
  OnDispose();
}

void QXObject::LazyDispose() {
  RemoveFromTrack(this);
  // The object must already be owned by a shared_ptr, or shared_from_this throws. The pool's
  // reference keeps it alive until Clear.
  AutoReleasePool::ins()->AddObject(shared_from_this());
}

std::string QXObject::FullName(const std::type_info& type) {
  int status = 0;
  // The demangler returns a malloc'd buffer, hence the free below; on failure the raw type name is
  // used, and freeing null is harmless.
  char* dem = abi::__cxa_demangle(type.name(), nullptr, nullptr, &status);
  std::string name = status == 0 && dem ? dem : type.name();
  std::free(dem);
  // Dotted, as the class names of the logs read.
  for (size_t p; (p = name.find("::")) != std::string::npos;) name.replace(p, 2, ".");
  return name;
}

std::string QXObject::ClassName() const { return FullName(typeid(*this)); }

void QXObject::log(const std::string& what) const { rt::Debug::Log(ClassName() + ":" + what); }

namespace {
std::string AliveLine(const QXObject* o) {
  return fmt::format("[QXObject MemoryTrack]: class {} alive in HashCode:{}", o->ClassName(),
                     reinterpret_cast<uintptr_t>(o));
}
}  // namespace

std::shared_ptr<QXObject> QXObject::Create(const std::string& name) {
  const rt::TypeInfo* type = Creatable::Find(name);
  if (!type) {
    rt::Debug::LogError("UnKnown type:" + name);
    return nullptr;
  }
  const rt::TypeInfo* base = rt::TypeRegistry::Get(typeid(QXObject));
  if (!base || !(type == base || type->IsSubclassOf(base))) {
    rt::Debug::LogError("class " + name + " not the subclass of QXObject");
    return nullptr;
  }
  std::shared_ptr<void> p = type->NewInstance();
  // The base part may sit at another address than the whole object, so the registry converts the
  // untyped pointer.
  void* asBase = p ? type->CastTo(p.get(), base) : nullptr;
  if (!asBase) {
    rt::Debug::LogError("UnKnown type:" + name);
    return nullptr;
  }
  // Shares ownership with p while pointing at the base part, so the last release destroys the
  // object the way NewInstance set up.
  return std::shared_ptr<QXObject>(p, static_cast<QXObject*>(asBase));
}

void QXObject::PrintMemoryTrack() {
  rt::Debug::LogWarning("[QXObject MemoryTrack]:------------Start------------");
  for (const QXObject* o : track_list) rt::Debug::LogWarning(AliveLine(o));
  rt::Debug::LogWarning(fmt::format("[QXObject MemoryTrack]: {} QXObject alive", track_list.size()));
  rt::Debug::LogWarning("[QXObject MemoryTrack]:------------End------------");
}

void QXObject::PrintMemoryTrackOf(const std::string& fullName, const std::function<bool(const QXObject*)>& match) {
  rt::Debug::LogWarning("[QXObject MemoryTrack Of Type=" + fullName + "]:------------Start------------");
  size_t n = 0;
  for (const QXObject* o : track_list)
    if (match(o)) {
      rt::Debug::LogWarning(AliveLine(o));
      ++n;
    }
  rt::Debug::LogWarning(fmt::format("[QXObject MemoryTrack Of Type]: {} QXObject  Of Type({}) alive", n, fullName));
  rt::Debug::LogWarning("[QXObject MemoryTrack Of Type=" + fullName + "]:------------End------------");
}

bool QXObject::BaseClassCheck(const std::type_info& maybeBase, const std::type_info& derived) {
  // The Itanium ABI's class type info can walk base classes: ask whether `derived` has `maybeBase` as a base.
  auto* d = dynamic_cast<const abi::__class_type_info*>(&derived);
  auto* b = dynamic_cast<const abi::__class_type_info*>(&maybeBase);
  // A class does not count as its own base; equal types give false.
  if (!d || !b || d == b) return false;
  // A class with one simple base links straight to it, so the search climbs: for C from B from A,
  // asking for A checks B, then A.
  if (auto* si = dynamic_cast<const abi::__si_class_type_info*>(d)) {
    return si->__base_type == b || BaseClassCheck(maybeBase, *si->__base_type);
  }
  // Several or virtual bases come as an array, and each branch is searched in turn.
  if (auto* vmi = dynamic_cast<const abi::__vmi_class_type_info*>(d)) {
    for (unsigned i = 0; i < vmi->__base_count; ++i) {
      const auto* base = vmi->__base_info[i].__base_type;
      if (base == b || BaseClassCheck(maybeBase, *base)) return true;
    }
  }
  return false;
}

void AutoReleasePool::AddObject(const std::shared_ptr<QXObject>& obj) {
  if (!obj) return;
  if (std::find(list.begin(), list.end(), obj) != list.end()) {
    rt::Debug::LogWarning("AutoReleasePool:Obj has been in pool Type: class " + obj->ClassName());
    return;
  }
  list.push_back(obj);
  // From here on IsValid is false, even though the object has not been disposed yet.
  obj->isInAutoReleasePool = true;
}

void AutoReleasePool::Clear() {
  // Emptying the pool first lets a Dispose add objects without disturbing the loop; those wait for
  // the next Clear.
  auto pooled = std::move(list);
  list.clear();
  for (auto& o : pooled) o->Dispose();
}

void MonoUpdater::Update() {
  // Callbacks added during the pass wait for the next frame.
  size_t n = _list.size();
  // The second bound covers callbacks that shrink the list during the pass.
  for (size_t i = 0; i < n && i < _list.size(); ++i) {
    // A copy, because a callback that adds another may reallocate the list while it runs.
    VoidFuncVoid cb = _list[i];
    if (cb) cb();
  }
}
