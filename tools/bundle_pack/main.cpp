// bundle_pack: packs content into bundles and the package folder.
//   bundle_pack bundle <folder> <bundle-name> <out-file>   one folder into one bundle
//   bundle_pack package <content-dir> <package-dir>        the content tree into the package
#include <cstdio>
#include <string>
#include <vector>

#include "runtime/assets/bundle_packer.h"
#include "runtime/engine/log.h"
#include "script_chunk_key.h"

namespace {
int Usage() {
  std::fprintf(stderr,
               "usage: bundle_pack bundle <folder> <bundle-name> <out-file>\n"
               "       bundle_pack package <content-dir> <package-dir> [--quiet]\n");
  return 2;
}
}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  if (args.empty()) return Usage();
  std::string error;
  // Script chunks are enciphered with the build's key.
  rt::BundlePacker::Options options;
  options.cipherKey = kScriptChunkKey;
  if (args[0] == "bundle" && args.size() == 4) {
    auto bytes = rt::BundlePacker::PackFolder(args[1], args[2], rt::BundlePacker::kAssetRoot, &error, options);
    bool changed = false;
    if (bytes.empty() || !rt::BundlePacker::WriteIfChanged(args[3], bytes, &changed, &error)) {
      std::fprintf(stderr, "bundle_pack: %s\n", error.c_str());
      return 1;
    }
    return 0;
  }
  if (args[0] == "package" && (args.size() == 3 || (args.size() == 4 && args[3] == "--quiet"))) {
    std::vector<std::string> notes;
    if (!rt::BundlePacker::PackPackage(args[1], args[2], &error, &notes, options)) {
      std::fprintf(stderr, "bundle_pack: %s\n", error.c_str());
      return 1;
    }
    if (args.size() == 3)
      for (const auto& n : notes) std::printf("bundle_pack: %s\n", n.c_str());
    return 0;
  }
  return Usage();
}
