/*
 * Builds the objects of one archive on demand, keeps them for later requests and records which
 * store each belongs to. Load fills one slot per table index with the main object and its views,
 * and Track enters each in a process-wide map from object id to store, which Owner reads. Slots
 * hold Refs, so an object destroyed elsewhere reads as null and is built again by the next Load.
 */
#include "runtime/assets/asset_store.h"

#include "runtime/assets/asset_bundle.h"

namespace rt {
namespace {

// Index 2 with generation 5 gives 0x0000000200000005, so a reused index with a new generation is a
// different key.
uint64_t Key(const Object* o) { return (uint64_t(o->id().index) << 32) | o->id().generation; }

// Never destroyed: stores may be freed during static destruction.
std::unordered_map<uint64_t, AssetStore*>& Owners() {
  static auto* m = new std::unordered_map<uint64_t, AssetStore*>();
  return *m;
}

}  // namespace

AssetStore::AssetStore(std::unique_ptr<BundleArchive> archive, AssetBundle* owner)
    : archive_(std::move(archive)), owner_(owner) {}

// Without this the map would keep pointers to a freed store.
AssetStore::~AssetStore() {
  for (auto& [index, l] : loaded_) {
    if (Object* o = l.main.get()) Owners().erase(Key(o));
    for (auto& v : l.views)
      if (Object* o = v.second.get()) Owners().erase(Key(o));
  }
}

void AssetStore::Track(Object* obj) { Owners()[Key(obj)] = this; }

Object* AssetStore::Load(int index, std::type_index type, AssetTypeTest test) {
  const auto& assets = archive_->assets();
  if (index < 0 || size_t(index) >= assets.size()) return nullptr;
  Loaded& l = loaded_[index];
  Object* main = l.main.get();
  std::vector<uint8_t> bytes;
  bool haveBytes = false;
  const AssetEntry& entry = assets[size_t(index)];
  if (!main) {
    // The archive's bytes never change, so a refused asset is refused again: logged once.
    if (l.failed) return nullptr;
    // Set before the attempt so that each early return leaves it set. It also ends reference
    // cycles: a data asset that leads back to itself while loading gets null here instead of
    // recursing.
    l.failed = true;
    if (!archive_->Read(index, bytes)) return nullptr;
    haveBytes = true;
    main = AssetKinds::LoadMain({entry, bytes, owner_, archive_->label()});
    if (!main) return nullptr;
    l.failed = false;
    l.main = main;
    Track(main);
  }
  if (test(main)) return main;
  for (auto& [t, ref] : l.views)
    if (t == type && ref) return ref.get();
  const AssetViewLoader* view = AssetKinds::FindView(entry.kind, type);
  if (!view) return nullptr;
  // The bytes are read again when the main object came from an earlier call.
  if (!haveBytes && !archive_->Read(index, bytes)) return nullptr;
  Object* made = (*view)(*main, {entry, bytes, owner_, archive_->label()});
  if (!made || !test(made)) return nullptr;
  if (made->name().empty()) made->SetName(main->name());
  // Only a dead Ref of this type can remain here; removing it keeps one entry per type.
  std::erase_if(l.views, [&](auto& v) { return v.first == type; });
  l.views.emplace_back(type, made);
  Track(made);
  return made;
}

bool AssetStore::PathOf(const Object* obj, std::string& path) const {
  for (const auto& [index, l] : loaded_) {
    bool hit = l.main.get() == obj;
    for (const auto& v : l.views) hit = hit || v.second.get() == obj;
    if (hit) {
      path = archive_->assets()[size_t(index)].path;
      return true;
    }
  }
  return false;
}

// Clearing the slots also forgets past failures.
std::vector<Ref<Object>> AssetStore::TakeLoaded() {
  std::vector<Ref<Object>> out;
  for (auto& [index, l] : loaded_) {
    if (Object* o = l.main.get()) {
      Owners().erase(Key(o));
      out.push_back(o);
    }
    for (auto& v : l.views)
      if (Object* o = v.second.get()) {
        Owners().erase(Key(o));
        out.push_back(o);
      }
  }
  loaded_.clear();
  return out;
}

AssetStore* AssetStore::Owner(const Object* obj) {
  if (!obj) return nullptr;
  auto it = Owners().find(Key(obj));
  return it == Owners().end() ? nullptr : it->second;
}

void AssetStore::Forget(const Object* obj) {
  Owners().erase(Key(obj));
  for (auto& [index, l] : loaded_) {
    if (l.main.get() == obj) l.main.reset();
    std::erase_if(l.views, [&](auto& v) { return v.second.get() == obj; });
  }
}

void AssetStore::ResetAll() { Owners().clear(); }

}  // namespace rt
