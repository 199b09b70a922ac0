// Writes our own look content (the character's pictures and colour materials, the skin parts):
//   look_content content/bundles
#include <cstdio>
#include <filesystem>
#include <string>

#include "characters/skins/look_content.h"
#include "runtime/engine/file_io.h"
#include "runtime/engine/rt_engine.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: look_content CONTENT_BUNDLES_DIR\n");
    return 2;
  }
  rt::Engine::Init();
  const std::filesystem::path dir = argv[1];
  bool ok = true;
  for (const LookContent::File& f : LookContent::AllFiles()) {
    const std::filesystem::path path = dir / f.path;
    std::error_code ec;
    std::filesystem::create_directories(path.parent_path(), ec);
    std::string why;
    if (!rt::WriteFileAtomically(path.string(), f.bytes, &why)) {
      std::fprintf(stderr, "look_content: cannot write %s: %s\n", path.string().c_str(), why.c_str());
      ok = false;
      continue;
    }
    std::printf("look_content: %zu bytes to %s\n", f.bytes.size(), path.string().c_str());
  }
  return ok ? 0 : 1;
}
