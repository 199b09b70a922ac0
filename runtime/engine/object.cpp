#include "runtime/engine/object.h"

#include "runtime/engine/engine.h"
#include "runtime/engine/recycled_blocks.h"
#include "runtime/engine/statics.h"
#include "runtime/engine/type_registry.h"

namespace rt {

std::vector<ObjectDB::Slot> ObjectDB::slots_(1);
std::vector<std::unique_ptr<Object>> ObjectDB::owned_(1);
namespace {
// Room for the objects a busy frame destroys: the first such frame mid-fight adds none.
std::vector<std::unique_ptr<Object>> Graves() {
  std::vector<std::unique_ptr<Object>> v;
  v.reserve(1024);
  return v;
}
}  // namespace
std::vector<std::unique_ptr<Object>> ObjectDB::graveyard_ = Graves();
std::vector<std::unique_ptr<Object>> ObjectDB::burying_ = Graves();
bool ObjectDB::flushing_ = false;
uint32_t ObjectDB::freeHead_ = 0;
size_t ObjectDB::live_ = 0;
int ObjectDB::lastInstanceId_ = 0;

namespace {
// What is still alive at exit is freed before the registry's own tables go: each object leaves
// its slot first, so a destructor that looks up another object (an asset bundle its assets)
// finds it gone instead of reading freed memory. Defined after the tables, so it runs first.
struct FreeAtExit {
  ~FreeAtExit() { ObjectDB::ReleaseAll(); }
} freeAtExit;
}  // namespace

// Objects up to 4 KiB (game objects, transforms, components) are recycled.
void* Object::operator new(std::size_t size) { return detail::ThreadObjectBlocks().Take(size); }
void Object::operator delete(void* p, std::size_t size) noexcept { detail::ThreadObjectBlocks().Give(p, size); }
uint64_t Object::RecycledAllocations() { return detail::ThreadObjectBlocks().reused; }

Object::Object() = default;
Object::~Object() = default;

void Object::Register(std::unique_ptr<Object> obj) { ObjectDB::Add(std::move(obj)); }

void Object::OnKill() {}

void Object::Destroy(Object* obj, float delaySeconds) { EngineCore::Destroy(obj, delaySeconds); }
void Object::DestroyImmediate(Object* obj) { EngineCore::DestroyImmediate(obj); }
void Object::KeepAcrossScenes(Object* obj) { EngineCore::KeepAcrossScenes(obj); }

ObjectId ObjectDB::Add(std::unique_ptr<Object> obj) {
  uint32_t index;
  if (freeHead_ != 0) {
    index = freeHead_;
    freeHead_ = slots_[index].nextFree;
  } else {
    index = static_cast<uint32_t>(slots_.size());
    slots_.push_back({});
    owned_.emplace_back();
  }
  Slot& s = slots_[index];
  s.object = obj.get();
  s.nextFree = 0;
  obj->id_ = {index, s.generation};
  obj->instanceId_ = NextInstanceId();
  obj->alive_ = true;
  owned_[index] = std::move(obj);
  ++live_;
  return {index, s.generation};
}

void ObjectDB::Release(Object* obj) {
  if (!obj || !obj->alive_) return;
  uint32_t index = obj->id_.index;
  if (index == 0 || index >= slots_.size() || slots_[index].object != obj) return;
  obj->alive_ = false;
  Slot& s = slots_[index];
  s.object = nullptr;
  ++s.generation;
  if (s.generation == 0) s.generation = 1;
  s.nextFree = freeHead_;
  freeHead_ = index;
  graveyard_.push_back(std::move(owned_[index]));
  --live_;
}

void ObjectDB::FlushGraveyard() {
  // Destructors may release further objects: swap first. Both lists keep their room, so that
  // frames destroying objects do not allocate; a flush from inside a destructor leaves the work
  // to the loop already running.
  if (flushing_) return;
  flushing_ = true;
  while (!graveyard_.empty()) {
    burying_.swap(graveyard_);
    burying_.clear();
  }
  flushing_ = false;
}

void ObjectDB::ReleaseAll() {
  // Generations keep counting, so a handle kept from before never resolves again.
  for (size_t i = slots_.size() - 1; i >= 1; --i) {
    if (slots_[i].object) Release(slots_[i].object);
  }
  FlushGraveyard();
}

void ObjectDB::ResetForTests() { ReleaseAll(); }

}  // namespace rt

RT_TYPE(rt::HideFlags) {
  RT_ENUM_VALUES(t, rt::HideFlags, None, HideInHierarchy, HideInInspector, DontSaveInEditor, NotEditable,
                 DontSaveInBuild, DontUnloadUnusedAsset, DontSave, HideAndDontSave);
  t.Flags(rt::TypeFlags::FlagsEnum);
}

RT_TYPE(rt::Object) {
  t.NoFactory();
  t.Property("name", &rt::Object::name, &rt::Object::SetName);
  t.Field("hideFlags", &rt::Object::hideFlags).Ignore();  // not kept in templates
  t.Method("GetInstanceID", &rt::Object::GetInstanceID);
}
