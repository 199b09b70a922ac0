// bundle_pack: packs content into bundles and the package folder.
//   bundle_pack bundle <folder> <bundle-name> <out-file>   one folder into one bundle
//   bundle_pack package <content-dir> <package-dir>        the content tree into the package
//   bundle_pack publish <package-dir> <server-dir> --version V --channel N [--installer FILE]
//                                                          a release of the package for the web server
#include <cstdio>
#include <string>
#include <vector>

#include "runtime/assets/bundle_packer.h"
#include "runtime/engine/log.h"
#include "script_chunk_key.h"
#include "tools/command_line/command_line.h"

// Reads one of three subcommands and passes its arguments to BundlePacker, which does the packing.
// The options are bound to local variables that Parse fills; afterwards the code asks which
// subcommand was given, bundle first, then publish, with package as the remaining case. When a
// step fails, the packer's error text goes to stderr and kFailed is returned.
int main(int argc, char** argv) {
  CLI::App app{"Packs content into bundles and the package folder.", "bundle_pack"};
  cmdline::Prepare(app);
  // Exactly one subcommand must be given. The end of main relies on this: whatever is neither
  // bundle nor publish is taken to be package.
  app.require_subcommand(1);

  // CLI11 keeps references to the bound variables, so they have to stay alive until Parse has run.
  std::string folder, bundleName, outFile;
  CLI::App* bundle = app.add_subcommand("bundle", "Packs one folder into one bundle file");
  cmdline::AddFolderArgument(*bundle, "folder", folder, "The folder whose files become the bundle's assets");
  bundle->add_option("bundle-name", bundleName, "The bundle's name (a relative path, e.g. misc/game/character.ab)")
      ->required()
      ->type_name("NAME");
  bundle->add_option("out-file", outFile, "The bundle file to write")->required()->type_name("FILE");

  std::string contentDir, packageDir;
  bool quiet = false;
  CLI::App* package = app.add_subcommand("package", "Packs the content tree into the package folder");
  cmdline::AddFolderArgument(*package, "content-dir", contentDir,
                             "The content tree (with bundles/, resources/, scenes/)");
  package->add_option("package-dir", packageDir, "The package folder to write (made when missing)")
      ->required()
      ->type_name("DIR");
  package->add_flag("--quiet", quiet, "Do not list the files written");

  std::string releaseVersion, installer;
  int channel = 0;
  CLI::App* publish = app.add_subcommand("publish", "Writes a release of the package's bundles for the web server");
  cmdline::AddFolderArgument(*publish, "package-dir", packageDir,
                             "The package folder whose AssetBundles/ are released");
  // Shares outFile with the bundle command, where it names a file. The two cannot clash, since
  // only one subcommand runs.
  publish->add_option("server-dir", outFile, "The web server's folder to write (made when missing)")
      ->required()
      ->type_name("DIR");
  publish->add_option("--version", releaseVersion, "The release's version (main.sub.patch)")->required();
  publish->add_option("--channel", channel, "The distribution channel of the manifest")->required();
  // Optional: when it is left out, Publish receives an empty string.
  publish->add_option("--installer", installer, "The full installer the manifest names")->type_name("FILE");

  // A returned code ends the program here, before any packing starts.
  if (auto code = cmdline::Parse(app, argc, argv)) return *code;

  std::string error;
  // Script chunks are enciphered with the build's key.
  rt::BundlePacker::Options options;
  // Both bundle and package pass these options on, so their script chunks get the same key.
  // Publish takes none, as it works from a package folder that is already packed.
  options.cipherKey = kScriptChunkKey;
  if (*bundle) {
    auto bytes = rt::BundlePacker::PackFolder(folder, bundleName, rt::BundlePacker::kAssetRoot, &error, options);
    bool changed = false;
    // An empty result means packing failed. Testing it first skips the write, so an existing
    // output file is not replaced and the message from PackFolder is the one printed.
    if (bytes.empty() || !rt::BundlePacker::WriteIfChanged(outFile, bytes, &changed, &error)) {
      std::fprintf(stderr, "bundle_pack: %s\n", error.c_str());
      return cmdline::kFailed;
    }
    return cmdline::kDone;
  }
  if (*publish) {
    if (!rt::BundlePacker::Publish(packageDir, outFile, releaseVersion, channel, installer, &error)) {
      std::fprintf(stderr, "bundle_pack: %s\n", error.c_str());
      return cmdline::kFailed;
    }
    std::printf("bundle_pack: release %s of channel %d in %s\n", releaseVersion.c_str(), channel, outFile.c_str());
    return cmdline::kDone;
  }
  std::vector<std::string> notes;
  if (!rt::BundlePacker::PackPackage(contentDir, packageDir, &error, &notes, options)) {
    std::fprintf(stderr, "bundle_pack: %s\n", error.c_str());
    return cmdline::kFailed;
  }
  // Notes are listed only after success, and --quiet silences them but not errors.
  if (!quiet)
    for (const auto& n : notes) std::printf("bundle_pack: %s\n", n.c_str());
  return cmdline::kDone;
}
