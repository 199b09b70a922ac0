// Writes the inspector's content from its look: the editor templates and the window template into
// the bundle "inspector.ab", and the built-in resource "MapEditorsMap" that names them:
//   inspector_content content
#include <cstdio>
#include <filesystem>
#include <string>

#include "editor_panels/inspector/inspector_look.h"
#include "runtime/engine/file_io.h"
#include "runtime/engine/rt_engine.h"
#include "tools/command_line/command_line.h"

int main(int argc, char** argv) {
  CLI::App app{"Writes the inspector's templates and its editor registry resource.", "inspector_content"};
  cmdline::Prepare(app);
  std::string root;
  app.add_option("content", root, "The content folder (holds bundles/ and resources/)")
      ->required()
      ->check(CLI::ExistingDirectory);
  if (auto code = cmdline::Parse(app, argc, argv)) return *code;

  rt::Engine::Init();
  for (const inspector_look::ContentFile& f : inspector_look::WriteContent()) {
    const std::filesystem::path path = std::filesystem::path(root) / f.path;
    std::error_code ec;
    std::filesystem::create_directories(path.parent_path(), ec);
    std::string why;
    if (!rt::WriteFileAtomically(path.string(), f.text, &why)) {
      std::fprintf(stderr, "inspector_content: cannot write %s: %s\n", path.c_str(), why.c_str());
      return cmdline::kFailed;
    }
    std::printf("inspector_content: %zu bytes to %s\n", f.text.size(), path.c_str());
  }
  return cmdline::kDone;
}
