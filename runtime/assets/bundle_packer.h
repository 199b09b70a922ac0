#pragma once
// The content packer behind tools/bundle_pack: a folder into one bundle, and a content tree into
// the package folder. The same input always gives byte-identical files, and files whose bytes
// did not change are not rewritten (their times stay, so builds and file lists stay stable).
//
// Content tree (see content/README.md):
//   resources/            built-in resources -> <package>/resources.bundle, plus the generated
//                         file list "FSFirmVersionList"
//   bundles/<name>.ab/    one bundle each (the name may have folders: "misc/game/character.ab");
//                         files are stored as "Assets/RawResources/" + their path in the folder
//   scenes/               package scenes -> <package>/Scenes/
// A folder may hold "bundle.json": {"dependencies": [...], "kinds": {".ext": "kind"},
// "assets": {"<relative path>": {"kind": "...", "meta": {...}}}, "encipher": [".ext", ...]}.
// Files with an "encipher" extension are stored enciphered (XXTEA under the packer's cipher key)
// as text assets named after the file with ".bytes" appended; packing them without a key fails.
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace rt {

class BundlePacker {
 public:
  static constexpr const char* kAssetRoot = "Assets/RawResources/";
  static constexpr const char* kSettingsFile = "bundle.json";
  static constexpr const char* kManifestName = "AssetBundles";
  // The built-in resource the packer writes itself: the package's file list, every file below
  // AssetBundles/ as {"file": "AssetBundles/<name>", "md5": <lower-case hex>, "size": <bytes>}.
  static constexpr const char* kFileListName = "FSFirmVersionList";

  struct Options {
    // The key of enciphered files (never written to notes or errors).
    std::string cipherKey;
  };

  // Packs every file below `folder` into a bundle named `bundleName`; asset paths are `assetRoot`
  // + the file's relative path. Empty with `error` set on failure.
  static std::vector<uint8_t> PackFolder(const std::filesystem::path& folder, const std::string& bundleName,
                                         const std::string& assetRoot, std::string* error, const Options& options = {});
  // Packs a content tree into a package folder. `notes` gets one line per file written.
  static bool PackPackage(const std::filesystem::path& contentDir, const std::filesystem::path& packageDir,
                          std::string* error, std::vector<std::string>* notes = nullptr, const Options& options = {});
  // Writes `bytes` unless the file already holds them (through a temporary file and a rename).
  // Sets `changed` to whether it wrote.
  static std::string Md5Hex(const std::vector<uint8_t>& bytes);
  // Writes a release of the package folder's bundles for the web server: "MAX_VERSION_<channel>.json"
  // (the manifest; its "Url" is the server path "/installer/qmv.apk"), "version/<version>/
  // FileVersionList.json" (every file below AssetBundles/, in the package list's form) and the files
  // under "patch_android/<version>/AssetBundles/". With `installer`, the installer is copied to
  // "installer/qmv.apk" and the manifest names its digest and size.
  static bool Publish(const std::filesystem::path& packageDir, const std::filesystem::path& serverDir,
                      const std::string& version, int channel, const std::filesystem::path& installer,
                      std::string* error);
  static bool WriteIfChanged(const std::filesystem::path& file, const std::vector<uint8_t>& bytes, bool* changed,
                             std::string* error);
};

}  // namespace rt
