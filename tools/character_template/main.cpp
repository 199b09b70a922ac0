// Writes the character template from the rig description:
//   character_template content/bundles/misc/game/character.ab/Misc/Game/Character/Character.prefab
#include <cstdio>
#include <string>

#include "characters/body/character_builder.h"
#include "runtime/engine/file_io.h"
#include "runtime/engine/rt_engine.h"
#include "tools/command_line/command_line.h"

// Builds the character template as text through CharacterBuilder and writes it to the file named
// on the command line, reporting the size or the reason for failure.
int main(int argc, char** argv) {
  CLI::App app{"Writes the character template.", "character_template"};
  cmdline::Prepare(app);
  std::string out;
  app.add_option("out", out, "The template file to write (.prefab, in a folder that exists)")
      ->required()
      ->type_name("FILE.prefab")
      ->check(cmdline::NewFileIn(".prefab"));
  if (auto code = cmdline::Parse(app, argc, argv)) return *code;

  // The engine starts only once the arguments are accepted, and before the template is built.
  rt::Engine::Init();
  std::string text = CharacterBuilder::WriteTemplate();
  std::string why;
  // On failure the reason comes back in why and the program returns kFailed.
  if (!rt::WriteFileAtomically(out, text, &why)) {
    std::fprintf(stderr, "character_template: cannot write %s: %s\n", out.c_str(), why.c_str());
    return cmdline::kFailed;
  }
  std::printf("character_template: %zu bytes to %s\n", text.size(), out.c_str());
  return cmdline::kDone;
}
