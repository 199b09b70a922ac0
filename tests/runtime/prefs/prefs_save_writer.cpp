// One of several processes saving the same preference file at once:
//   prefs_save_writer FILE WRITER ROUNDS START_FD
// Waits until START_FD reads end-of-file (so all writers start together), then per round reloads
// the file (it must read as one whole save, or be missing at first), replaces every value with this
// writer's and saves. Exits 1 on any failed save, damaged read or logged error.
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "runtime/engine/log.h"
#include "runtime/prefs/player_prefs.h"
#include "tests/runtime/prefs/prefs_writer_values.h"

int main(int argc, char** argv) {
  if (argc != 5) {
    std::fprintf(stderr, "usage: prefs_save_writer FILE WRITER ROUNDS START_FD\n");
    return 2;
  }
  const std::string file = argv[1];
  const int writer = std::atoi(argv[2]), rounds = std::atoi(argv[3]), startFd = std::atoi(argv[4]);
  static std::atomic<int> errors{0};
  rt::LogEvents::AddThreaded([](const std::string& text, const std::string&, rt::LogType type) {
    if (type == rt::LogType::Error || type == rt::LogType::Exception) {
      ++errors;
      std::fprintf(stderr, "writer error: %s\n", text.c_str());
    }
  });
  rt::Debug::SetConsoleOutput(false);
  rt::PlayerPrefs::SetFilePath(file);

  char c;
  while (::read(startFd, &c, 1) > 0) {
  }
  ::close(startFd);

  for (int r = 0; r < rounds; ++r) {
    rt::PlayerPrefs::ReloadForTests();
    if (rt::PlayerPrefs::HasKey("writer")) {
      // Reading back through the store: it must hold one whole save of someone.
      for (int k = 0; k < prefswriter::kKeys; ++k) {
        if (!rt::PlayerPrefs::HasKey(prefswriter::KeyName(k))) {
          std::fprintf(stderr, "writer %d round %d: read a partial file\n", writer, r);
          return 1;
        }
      }
    } else if (r > 0) {
      std::fprintf(stderr, "writer %d round %d: the file lost its values\n", writer, r);
      return 1;
    }
    rt::PlayerPrefs::DeleteAll();
    rt::PlayerPrefs::SetInt("writer", writer);
    rt::PlayerPrefs::SetInt("round", r);
    for (int k = 0; k < prefswriter::kKeys; ++k)
      rt::PlayerPrefs::SetString(prefswriter::KeyName(k), prefswriter::ValueFor(writer, r, k));
    if (!rt::PlayerPrefs::Save()) return 1;
  }
  return errors == 0 ? 0 : 1;
}
