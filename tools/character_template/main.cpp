// Writes the character template from the rig description:
//   character_template content/bundles/misc/game/character.ab/Misc/Game/Character/Character.prefab
#include <cstdio>
#include <string>

#include "characters/body/character_builder.h"
#include "runtime/engine/file_io.h"
#include "runtime/engine/rt_engine.h"

int main(int argc, char** argv) {
  if (argc != 2 || std::string(argv[1]).size() < 8 ||
      std::string(argv[1]).compare(std::string(argv[1]).size() - 7, 7, ".prefab") != 0) {
    std::fprintf(stderr, "usage: character_template OUT.prefab\n");
    return 2;
  }
  rt::Engine::Init();
  std::string text = CharacterBuilder::WriteTemplate();
  std::string why;
  if (!rt::WriteFileAtomically(argv[1], text, &why)) {
    std::fprintf(stderr, "character_template: cannot write %s: %s\n", argv[1], why.c_str());
    return 1;
  }
  std::printf("character_template: %zu bytes to %s\n", text.size(), argv[1]);
  return 0;
}
