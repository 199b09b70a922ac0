/*
 * Packs a content tree into the client's package, and lays out a finished package for a patch
 * server. A folder becomes a bundle by reading its settings file, choosing a kind for each file,
 * enciphering the listed extensions and handing the results to a BundleWriter; single folders and
 * whole packages share this path. A whole package is built in a fixed order: bundles, manifest,
 * removal of stale files, then the resource archive, which carries MD5 sums of what the earlier
 * steps left on disk, and last the scenes. Outputs whose bytes have not changed are not rewritten.
 * Publishing reads the package folder, so it has to come after packing.
 */
#include "runtime/assets/bundle_packer.h"

#include <openssl/evp.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <set>

#include <nlohmann/json.hpp>

#include "runtime/assets/asset_bundle.h"
#include "runtime/assets/bundle_archive.h"
#include "runtime/assets/resources.h"
#include "runtime/engine/file_io.h"
#include "runtime/engine/record_json.h"
#include "runtime/engine/xxtea.h"

namespace fs = std::filesystem;

namespace rt {
namespace {

// Reads a content file; false with `why` naming the file and the reason.
bool ReadFile(const fs::path& p, std::vector<uint8_t>& out, std::string* why = nullptr) {
  // why is set only on failure and may be null, as in WriteIfChanged, where an unreadable old file
  // is no error.
  std::string reason;
  if (ReadWholeFile(p.string(), BundleArchive::kMaxAssetBytes, out, &reason)) return true;
  if (why) *why = p.string() + ": cannot read: " + reason;
  return false;
}

// Regular files below `root`, as sorted '/'-separated relative paths; dot files are skipped.
std::vector<std::string> ListFiles(const fs::path& root) {
  std::vector<std::string> out;
  std::error_code ec;
  // A missing folder gives an empty list, so callers can list optional folders without testing for
  // them first.
  if (!fs::is_directory(root, ec)) return out;
  for (auto it = fs::recursive_directory_iterator(root, ec); !ec && it != fs::recursive_directory_iterator();
       it.increment(ec)) {
    std::string leaf = it->path().filename().string();
    if (!leaf.empty() && leaf[0] == '.') {
      // Without this the walk would pass over a folder such as .cache but still list the files
      // inside it.
      if (it->is_directory()) it.disable_recursion_pending();
      continue;
    }
    if (it->is_regular_file()) out.push_back(fs::relative(it->path(), root).generic_string());
  }
  // The order of a directory walk is unspecified, so without the sort the file lists would depend
  // on the file system.
  std::sort(out.begin(), out.end());
  return out;
}

// The parsed settings file of one bundle folder. Extensions are stored in lower case to match what
// Extension returns, and asset rows are keyed by the path on disk, not by the path in the bundle.
struct FolderSettings {
  std::vector<std::string> dependencies;
  std::map<std::string, std::string> kinds;              // extension -> kind
  std::map<std::string, nlohmann::ordered_json> assets;  // relative path -> {"kind", "meta"}
  std::set<std::string> encipher;                        // extensions stored enciphered
};

// The lambda takes unsigned char because std::tolower is undefined for negative values, which a
// plain char can hold for bytes outside ASCII.
std::string LowerExtension(std::string e) {
  std::transform(e.begin(), e.end(), e.begin(), [](unsigned char c) { return char(std::tolower(c)); });
  return e;
}

// A folder without a settings file is fine and leaves s as it was. An unknown key is an error, so
// a misspelt one stops the packing instead of being ignored. On failure s may be partly filled and
// should not be used.
bool ReadSettings(const fs::path& folder, FolderSettings& s, std::string* error) {
  fs::path file = folder / BundlePacker::kSettingsFile;
  std::error_code ec;
  if (!fs::exists(file, ec)) return true;
  std::vector<uint8_t> bytes;
  auto bad = [&](const std::string& why) {
    *error = file.string() + ": " + why;
    return false;
  };
  if (!ReadFile(file, bytes, error)) return false;
  Json doc;
  std::string why;
  if (!ParseJson(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()), doc, why))
    return bad("not valid JSON: " + why);
  if (!doc.is_object()) return bad("not a JSON object");
  for (auto& [key, value] : doc.items()) {
    if (key == "dependencies") {
      if (!value.is_array()) return bad("\"dependencies\" must be a list of bundle names");
      for (auto& d : value) {
        if (!d.is_string()) return bad("\"dependencies\" must be a list of bundle names");
        s.dependencies.push_back(d.get<std::string>());
      }
    } else if (key == "kinds") {
      if (!value.is_object()) return bad("\"kinds\" must map extensions to kinds");
      for (auto& [ext, kind] : value.items()) {
        if (!kind.is_string()) return bad("\"kinds\" must map extensions to kinds");
        s.kinds[LowerExtension(ext)] = kind.get<std::string>();
      }
    } else if (key == "encipher") {
      if (!value.is_array()) return bad("\"encipher\" must be a list of extensions");
      for (auto& e : value) {
        // The shortest entry accepted is a dot and one character. An entry such as txt, without
        // the dot, could never equal a result of Extension and would match no file.
        if (!e.is_string() || e.get<std::string>().size() < 2 || e.get<std::string>()[0] != '.')
          return bad("\"encipher\" must be a list of extensions");
        s.encipher.insert(LowerExtension(e.get<std::string>()));
      }
    } else if (key == "assets") {
      if (!value.is_object()) return bad("\"assets\" must map file paths to settings");
      for (auto& [path, row] : value.items()) {
        if (!row.is_object()) return bad("settings of " + path + " must be an object");
        if (auto k = row.find("kind"); k != row.end() && !k->is_string())
          return bad("kind of " + path + " must be text");
        if (auto m = row.find("meta"); m != row.end() && !m->is_object())
          return bad("meta of " + path + " must be an object");
        // Kind and meta were checked above because BuildBundle reads them without testing their
        // types. Other keys in a row are accepted and have no effect.
        s.assets[path] = row;
      }
    } else {
      return bad("unknown key \"" + key + "\"");
    }
  }
  return true;
}

// The last dot of the file name counts: ui/Hero.tar.GZ gives .gz. The folders are cut off first,
// so a dot in a folder name does not matter. A name without a dot, or whose only dot comes first,
// gives an empty string.
std::string Extension(const std::string& path) {
  std::string leaf = path.substr(path.rfind('/') == std::string::npos ? 0 : path.rfind('/') + 1);
  size_t dot = leaf.rfind('.');
  if (dot == std::string::npos || dot == 0) return "";
  return LowerExtension(leaf.substr(dot));
}

// Fills w and deps from one folder. root is put before each relative path as it stands, so it must
// be empty or end in a slash. deps comes back as written in the settings, repeats included. error
// must not be null. After a failure w may hold some of the files and has to be dropped.
bool BuildBundle(const fs::path& folder, const std::string& name, const std::string& root, BundleWriter& w,
                 std::vector<std::string>& deps, std::string* error, const BundlePacker::Options& options) {
  FolderSettings settings;
  if (!ReadSettings(folder, settings, error)) return false;
  deps = settings.dependencies;
  for (const auto& d : deps) w.AddDependency(d);
  // The list alone calls for a key, even when no file in the folder matches it, so the outcome
  // does not depend on which files happen to be there.
  if (!settings.encipher.empty() && options.cipherKey.empty()) {
    *error = (folder / BundlePacker::kSettingsFile).string() + ": files to encipher but the packer has no cipher key";
    return false;
  }
  std::set<std::string> used;
  for (const std::string& rel : ListFiles(folder)) {
    // rel is the whole relative path, so this matches just the settings file at the top of the
    // folder.
    if (rel == BundlePacker::kSettingsFile) continue;
    AssetEntry e;
    e.path = root + rel;
    *e.meta = nlohmann::ordered_json::object();
    std::string ext = Extension(rel);
    const bool encipher = settings.encipher.count(ext) > 0;
    if (encipher) {
      // An enciphered file keeps its own extension and gains another: main.lua is stored as
      // main.lua.bytes. The kinds map is not consulted for it.
      e.path += ".bytes";
      e.kind = "text";
    } else if (auto k = settings.kinds.find(ext); k != settings.kinds.end())
      e.kind = k->second;
    else
      e.kind = AssetKinds::KindForExtension(ext);
    // The lookup uses rel, without root or an added .bytes. A kind given here wins over the kinds
    // map, the extension table and the text kind of enciphered files.
    if (auto a = settings.assets.find(rel); a != settings.assets.end()) {
      used.insert(rel);
      if (auto k = a->second.find("kind"); k != a->second.end()) e.kind = k->get<std::string>();
      if (auto m = a->second.find("meta"); m != a->second.end()) *e.meta = *m;
    }
    if (e.kind.empty()) {
      *error = (folder / rel).string() + ": no asset kind for this extension (name one in " +
               BundlePacker::kSettingsFile + ")";
      return false;
    }
    std::vector<uint8_t> bytes;
    if (!ReadFile(folder / rel, bytes, error)) return false;
    if (encipher) bytes = Xxtea::Encrypt(bytes, options.cipherKey);
    w.AddAsset(std::move(e), std::move(bytes));
  }
  // A settings row that met no file, for example after a rename, fails the packing; otherwise its
  // kind and meta would be lost without notice.
  for (const auto& [path, row] : settings.assets)
    if (!used.count(path)) {
      *error = (folder / BundlePacker::kSettingsFile).string() + ": settings for a file that does not exist: " + path;
      return false;
    }
  return true;
}

// Removes regular files below `dir` that are not in `keep` (relative paths), then empty folders.
void RemoveStale(const fs::path& dir, const std::set<std::string>& keep, std::vector<std::string>* notes) {
  // ListFiles passes over dot files, so they are not removed here, and a folder that holds one is
  // not empty and stays too.
  for (const std::string& rel : ListFiles(dir)) {
    if (keep.count(rel)) continue;
    std::error_code ec;
    fs::remove(dir / rel, ec);
    if (notes) notes->push_back("removed " + (dir / rel).string());
  }
  // The folders are collected before one is removed, so the walk does not run over a tree that is
  // changing.
  std::vector<fs::path> dirs;
  std::error_code ec;
  for (auto it = fs::recursive_directory_iterator(dir, ec); !ec && it != fs::recursive_directory_iterator();
       it.increment(ec))
    if (it->is_directory()) dirs.push_back(it->path());
  // Descending order puts a/b before a, so a parent left empty by the removal of its children goes
  // in the same pass.
  std::sort(dirs.rbegin(), dirs.rend());
  for (auto& d : dirs)
    if (fs::is_empty(d, ec)) fs::remove(d, ec);
}

// Why `dir` cannot be packed from, or "" for a folder.
std::string FolderProblem(const fs::path& dir) {
  std::error_code ec;
  const fs::file_status st = fs::status(dir, ec);
  if (!fs::exists(st)) return "the folder " + dir.string() + " does not exist";
  if (!fs::is_directory(st)) return dir.string() + ": not a folder";
  return {};
}

}  // namespace

// Returns the archive bytes, or an empty vector on failure. The two cannot be confused, since a
// finished archive holds at least its table.
std::vector<uint8_t> BundlePacker::PackFolder(const fs::path& folder, const std::string& bundleName,
                                              const std::string& assetRoot, std::string* error,
                                              const Options& options) {
  std::string scratch;
  // BuildBundle writes through error without testing it, so a null from the caller is replaced by
  // a local string.
  if (!error) error = &scratch;
  if (std::string why = FolderProblem(folder); !why.empty()) {
    *error = why;
    return {};
  }
  BundleWriter w(bundleName);
  std::vector<std::string> deps;
  if (!BuildBundle(folder, bundleName, assetRoot, w, deps, error, options)) return {};
  std::string why;
  auto bytes = w.Finish(&why);
  if (bytes.empty()) *error = folder.string() + ": " + why;
  return bytes;
}

// Gives 32 lower-case digits, or an empty string when the digest cannot be computed. The high half
// of a byte comes first: 0x3f adds 3 and then f.
std::string BundlePacker::Md5Hex(const std::vector<uint8_t>& bytes) {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int len = 0;
  if (EVP_Digest(bytes.data(), bytes.size(), digest, &len, EVP_md5(), nullptr) != 1) return {};
  static const char* hex = "0123456789abcdef";
  std::string out;
  for (unsigned int i = 0; i < len; ++i) {
    out += hex[digest[i] >> 4];
    out += hex[digest[i] & 15];
  }
  return out;
}

// An equal file is left alone and keeps its modification time. An old file that is missing,
// unreadable or over the read limit counts as different and is replaced. On failure changed stays
// false.
bool BundlePacker::WriteIfChanged(const fs::path& file, const std::vector<uint8_t>& bytes, bool* changed,
                                  std::string* error) {
  if (changed) *changed = false;
  std::vector<uint8_t> old;
  std::error_code ec;
  if (fs::is_regular_file(file, ec) && ReadFile(file, old) && old == bytes) return true;
  std::string why;
  if (!WriteFileAtomically(file.string(), std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()),
                           &why)) {
    if (error) *error = file.string() + ": " + why;
    return false;
  }
  if (changed) *changed = true;
  return true;
}

// Stops at the first problem and returns false. What was written before it stays on disk, so the
// package is complete only after a return of true.
bool BundlePacker::PackPackage(const fs::path& contentDir, const fs::path& packageDir, std::string* error,
                               std::vector<std::string>* notes, const Options& options) {
  std::string scratch;
  if (!error) error = &scratch;
  auto write = [&](const fs::path& file, const std::vector<uint8_t>& bytes) {
    bool changed = false;
    if (!WriteIfChanged(file, bytes, &changed, error)) return false;
    if (changed && notes) notes->push_back("wrote " + file.string());
    return true;
  };
  // A content tree that is not there is an error, not an empty package.
  if (std::string why = FolderProblem(contentDir); !why.empty()) {
    *error = why;
    return false;
  }

  // Bundles: every folder named *.ab below bundles/.
  const fs::path bundlesDir = contentDir / "bundles";
  const fs::path outBundles = packageDir / "AssetBundles";
  std::vector<std::string> names;
  std::error_code ec;
  if (fs::is_directory(bundlesDir, ec)) {
    for (auto it = fs::recursive_directory_iterator(bundlesDir, ec); !ec && it != fs::recursive_directory_iterator();
         it.increment(ec)) {
      if (!it->is_directory()) continue;
      std::string rel = fs::relative(it->path(), bundlesDir).generic_string();
      // The length test keeps a top-level folder named just .ab from counting as a bundle.
      if (rel.size() > 3 && rel.compare(rel.size() - 3, 3, ".ab") == 0) {
        names.push_back(rel);
        // The search does not go into a bundle: ui.ab/old.ab/x.png is an asset of ui.ab, and
        // old.ab is no bundle of its own.
        it.disable_recursion_pending();
      }
    }
  }
  // This gives the manifest a steady order, and the binary_search over names below depends on it.
  std::sort(names.begin(), names.end());
  std::vector<std::pair<std::string, std::vector<std::string>>> manifest;
  std::set<std::string> keep;
  for (const std::string& name : names) {
    std::string lower = name;
    std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    // The manifest is stored as a bundle in the same output folder, so a content bundle with its
    // name would be overwritten.
    if (lower != name || !IsSafeBundleName(name) || name == kManifestName) {
      *error = (bundlesDir / name).string() + ": bundle names are lower case relative paths ending in .ab";
      return false;
    }
    BundleWriter w(name);
    std::vector<std::string> deps;
    if (!BuildBundle(bundlesDir / name, name, kAssetRoot, w, deps, error, options)) return false;
    std::string why;
    auto bytes = w.Finish(&why);
    if (bytes.empty()) {
      *error = (bundlesDir / name).string() + ": " + why;
      return false;
    }
    if (!write(outBundles / name, bytes)) return false;
    // The manifest gets each dependency once: b, a, b becomes a, b. BundleWriter does the same for
    // the bundle's own table.
    std::sort(deps.begin(), deps.end());
    deps.erase(std::unique(deps.begin(), deps.end()), deps.end());
    manifest.emplace_back(name, std::move(deps));
    keep.insert(name);
  }
  // This waits until the loop is done, though names was complete before it, so a missing
  // dependency is reported after the bundles have been written but before the manifest is.
  for (const auto& [name, deps] : manifest)
    for (const auto& d : deps)
      if (!std::binary_search(names.begin(), names.end(), d)) {
        *error = (bundlesDir / name / kSettingsFile).string() + ": dependency on a bundle that does not exist: " + d;
        return false;
      }
  {
    BundleWriter w(kManifestName);
    std::string doc = AssetBundleManifest::Write(manifest);
    w.AddAsset({AssetBundleManifest::kAssetPath, "manifest", {}}, std::vector<uint8_t>(doc.begin(), doc.end()));
    std::string why;
    auto bytes = w.Finish(&why);
    if (bytes.empty() || !write(outBundles / kManifestName, bytes)) {
      if (error->empty()) *error = why;
      return false;
    }
    keep.insert(kManifestName);
  }
  // Stale files must go before the file list is made, because the list is taken from this folder
  // and would include them.
  RemoveStale(outBundles, keep, notes);

  // Built-in resources, with the file list of what was packed above.
  {
    nlohmann::ordered_json list;
    list["files"] = nlohmann::ordered_json::array();
    // Listing the folder instead of names brings in the manifest as well, and reading the files
    // back makes the sums describe what is on disk.
    for (const std::string& rel : ListFiles(outBundles)) {
      std::vector<uint8_t> bytes;
      if (!ReadFile(outBundles / rel, bytes, error)) return false;
      nlohmann::ordered_json row;
      row["file"] = "AssetBundles/" + rel;
      row["md5"] = Md5Hex(bytes);
      row["size"] = bytes.size();
      list["files"].push_back(std::move(row));
    }
    std::string listText = list.dump();

    const fs::path resources = contentDir / "resources";
    BundleWriter w("resources");
    std::vector<std::string> unusedDeps;
    // The resources folder is optional; without it the archive holds just the file list. The root
    // is empty, so resources keep their paths relative to that folder. Dependencies named there go
    // into this archive's table but not into the manifest.
    if (fs::is_directory(resources, ec) && !BuildBundle(resources, "resources", "", w, unusedDeps, error, options))
      return false;
    // The list's name is refused alone and with any extension. If the name were list, then list
    // and list.json would fail while list2.txt passes.
    for (const std::string& rel : ListFiles(resources))
      if (rel.rfind(kFileListName, 0) == 0 &&
          (rel.size() == std::strlen(kFileListName) || rel[std::strlen(kFileListName)] == '.')) {
        *error = (resources / rel).string() + ": this resource is written by the packer";
        return false;
      }
    w.AddAsset({std::string(kFileListName) + ".txt", "text", {}},
               std::vector<uint8_t>(listText.begin(), listText.end()));
    std::string why;
    auto bytes = w.Finish(&why);
    if (bytes.empty()) {
      *error = resources.string() + ": " + why;
      return false;
    }
    if (!write(packageDir / Resources::kArchiveName, bytes)) return false;
  }

  // Package scenes, copied as they are.
  {
    const fs::path scenes = contentDir / "scenes";
    std::set<std::string> keepScenes;
    for (const std::string& rel : ListFiles(scenes)) {
      std::vector<uint8_t> bytes;
      if (!ReadFile(scenes / rel, bytes, error)) return false;
      if (!write(packageDir / "Scenes" / rel, bytes)) return false;
      keepScenes.insert(rel);
    }
    // With no scenes in the content keepScenes is empty, so scenes left from an earlier packing
    // are removed. The test covers a package that has no such folder.
    if (fs::is_directory(packageDir / "Scenes", ec)) RemoveStale(packageDir / "Scenes", keepScenes, notes);
  }
  return true;
}

}  // namespace rt

namespace rt {

bool BundlePacker::Publish(const fs::path& packageDir, const fs::path& serverDir, const std::string& version,
                           int channel, const fs::path& installer, std::string* error) {
  const fs::path bundles = packageDir / "AssetBundles";
  std::error_code ec;
  if (!fs::is_directory(bundles, ec)) {
    *error = "no AssetBundles folder in " + packageDir.string();
    return false;
  }
  const fs::path files = serverDir / "patch_android" / version / "AssetBundles";
  // The version's folder is cleared first, so a bundle since dropped from the package does not
  // linger when the same version is published again.
  fs::remove_all(serverDir / "patch_android" / version, ec);
  nlohmann::ordered_json list;
  list["files"] = nlohmann::ordered_json::array();
  // The rows have the same keys, in the same order, as the list PackPackage puts into the resource
  // archive, so for an unchanged package both texts are equal. Change the two together.
  for (const std::string& rel : ListFiles(bundles)) {
    std::vector<uint8_t> bytes;
    if (!ReadFile(bundles / rel, bytes, error)) return false;
    nlohmann::ordered_json row;
    row["file"] = "AssetBundles/" + rel;
    row["md5"] = Md5Hex(bytes);
    row["size"] = bytes.size();
    list["files"].push_back(std::move(row));
    bool changed = false;
    if (!WriteIfChanged(files / rel, bytes, &changed, error)) return false;
  }
  // One string is both written to the file and hashed for FileVersionListMD5; a second dump with
  // other formatting would give a sum that does not match the file.
  const std::string listText = list.dump();
  bool changed = false;
  if (!WriteIfChanged(serverDir / "version" / version / "FileVersionList.json",
                      std::vector<uint8_t>(listText.begin(), listText.end()), &changed, error))
    return false;

  nlohmann::ordered_json manifest;
  manifest["Version"] = version;
  manifest["MD5"] = std::string(32, '0');
  manifest["FileSize"] = 5000;
  manifest["Url"] = "/installer/qmv.apk";
  manifest["RollBackUrl"] = "";
  manifest["FileVersionListMD5"] = Md5Hex(std::vector<uint8_t>(listText.begin(), listText.end()));
  // Without an installer the MD5 and FileSize set above stay. With one they are replaced in place,
  // since ordered_json keeps the position of a key that is assigned again.
  if (!installer.empty()) {
    std::vector<uint8_t> bytes;
    if (!ReadFile(installer, bytes, error)) return false;
    if (bytes.size() > size_t(0x7fffffff)) {
      *error = installer.string() + " is larger than an installer may be (2 GiB)";
      return false;
    }
    manifest["MD5"] = Md5Hex(bytes);
    manifest["FileSize"] = bytes.size();
    if (!WriteIfChanged(serverDir / "installer" / "qmv.apk", bytes, &changed, error)) return false;
  }
  const std::string text = manifest.dump();
  // Written last, so a failure in an earlier step leaves the channel's previous file as it was.
  // Channel 7 gets MAX_VERSION_7.json.
  return WriteIfChanged(serverDir / ("MAX_VERSION_" + std::to_string(channel) + ".json"),
                        std::vector<uint8_t>(text.begin(), text.end()), &changed, error);
}

}  // namespace rt
