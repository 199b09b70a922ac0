#pragma once
// The bundle file format: a zip archive with "bundle.json" (the bundle's name, its dependencies
// and the typed asset table) and one entry "data/<path>" per asset.
//
// Reading is defensive: the table is checked for types, safe paths, duplicates and a data entry
// per asset, and sizes are capped before anything is allocated. Writing is deterministic: the
// table first, the assets in path order, fixed entry times, attributes and compression.
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "runtime/assets/asset_kinds.h"

struct zip;

namespace rt {

class BundleArchive {
 public:
  static constexpr size_t kMaxTableBytes = 16u << 20;
  static constexpr size_t kMaxAssetBytes = 256u << 20;
  static constexpr uint64_t kMaxFileBytes = uint64_t(2) << 30;

  // Opens a bundle held in memory. `label` names it in log lines. Null and one error line when
  // the bytes are not a well-formed bundle.
  static std::unique_ptr<BundleArchive> Open(std::vector<uint8_t> bytes, std::string label);
  // Reads the file, then Open. A missing or unreadable file is an error too.
  static std::unique_ptr<BundleArchive> OpenFile(const std::string& path);
  ~BundleArchive();
  BundleArchive(const BundleArchive&) = delete;
  BundleArchive& operator=(const BundleArchive&) = delete;

  const std::string& name() const { return name_; }
  const std::vector<std::string>& dependencies() const { return dependencies_; }
  const std::vector<AssetEntry>& assets() const { return assets_; }
  const std::string& label() const { return label_; }
  // Index into assets(), or -1. A name without '/' also finds an asset by its file name (the
  // first in table order when several share it), as the engine's bundles allow.
  int IndexOf(std::string_view path) const;

  // The stored bytes of asset `index`; false and one error line when the data is damaged.
  bool Read(int index, std::vector<uint8_t>& out) const;

 private:
  BundleArchive() = default;
  std::vector<uint8_t> bytes_;
  zip* zip_ = nullptr;
  std::string label_;
  std::string name_;
  std::vector<std::string> dependencies_;
  std::vector<AssetEntry> assets_;
  std::vector<uint64_t> zipIndex_;  // parallel to assets_
  std::map<std::string, int, std::less<>> byPath_;
  std::map<std::string, int, std::less<>> byFileName_;
};

class BundleWriter {
 public:
  explicit BundleWriter(std::string name) : name_(std::move(name)) {}
  void AddDependency(std::string name) { dependencies_.push_back(std::move(name)); }
  void AddAsset(AssetEntry entry, std::vector<uint8_t> bytes);
  size_t assetCount() const { return assets_.size(); }
  // The archive bytes; empty with `error` set when an asset path is unsafe or repeated.
  std::vector<uint8_t> Finish(std::string* error) const;

 private:
  std::string name_;
  std::vector<std::string> dependencies_;
  std::vector<std::pair<AssetEntry, std::vector<uint8_t>>> assets_;
};

// A bundle name is a safe relative path ("misc/game/character.ab", "AssetBundles").
bool IsSafeBundleName(std::string_view name);

}  // namespace rt
