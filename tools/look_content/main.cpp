// Writes our own look content (the character's pictures and colour materials, the skin parts):
//   look_content content/bundles
#include <cstdio>
#include <filesystem>
#include <string>

#include "characters/skins/look_content.h"
#include "runtime/engine/file_io.h"
#include "runtime/engine/rt_engine.h"
#include "tools/command_line/command_line.h"

int main(int argc, char** argv) {
  CLI::App app{"Writes the character's pictures, colour materials and skin parts into the content's bundle folders.",
               "look_content"};
  cmdline::Prepare(app);
  std::string bundles;
  cmdline::AddFolderArgument(app, "bundles-dir", bundles,
                             "The content's bundle folder (content/bundles); it must exist");
  // Parse gives a value only when the program must end here, and that value is the exit code.
  if (auto code = cmdline::Parse(app, argc, argv)) return *code;

  rt::Engine::Init();
  const std::filesystem::path dir = bundles;
  bool ok = true;
  // Each file path is relative to the bundle folder. A file that cannot be written does not stop
  // the loop, so one run reports every failing path and still writes the others; the exit code is
  // kDone only if all of them succeeded.
  for (const LookContent::File& f : LookContent::AllFiles()) {
    const std::filesystem::path path = dir / f.path;
    std::string why;
    if (!rt::WriteFileAtomically(path.string(), f.bytes, &why)) {
      std::fprintf(stderr, "look_content: cannot write %s: %s\n", path.string().c_str(), why.c_str());
      ok = false;
      continue;
    }
    std::printf("look_content: %zu bytes to %s\n", f.bytes.size(), path.string().c_str());
  }
  return ok ? cmdline::kDone : cmdline::kFailed;
}
