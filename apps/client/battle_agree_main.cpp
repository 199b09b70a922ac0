// battle_agree A.json B.json: whether two clients of one room saw the same battle. Prints "the two
// clients agree" and exits 0, or the first field that differs and exits 1; 2 for a bad command
// line or a file that cannot be read.
#include <cstdio>
#include <string>
#include <vector>

#include "apps/client/battle_agree.h"
#include "runtime/engine/file_io.h"

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: %s RESULT_A.json RESULT_B.json\n", argv[0]);
    return 2;
  }
  std::string texts[2];
  for (int i = 0; i < 2; ++i) {
    std::string why;
    std::vector<uint8_t> bytes;
    if (!rt::ReadWholeFile(argv[i + 1], size_t(16) << 20, bytes, &why)) {
      std::fprintf(stderr, "battle_agree: cannot read %s: %s\n", argv[i + 1], why.c_str());
      return 2;
    }
    texts[i].assign(bytes.begin(), bytes.end());
  }
  const std::string d = BattleResultsDisagree(texts[0], texts[1]);
  if (!d.empty()) {
    std::printf("the two clients disagree: %s\n", d.c_str());
    return 1;
  }
  std::printf("the two clients agree\n");
  return 0;
}
