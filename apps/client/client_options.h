#pragma once
// The client's command line.
#include <span>
#include <string>
#include <string_view>

struct ClientOptions {
  // 150 s: the fight stops earlier, a second after one fighter is left.
  int frames = 9000;
  // Seeds the shared random generator (mixed first), so one seed gives one fight.
  int seed = 1;
  double frameTime = 1.0 / 60.0;
  std::string packageDir;
  std::string capture;      // PNG of the last frame
  std::string netSettings;  // where the peers are (a file the local peers write)
  std::string map;          // the packaged battle map of the offline fight; empty: the default
  bool help = false;
};

inline constexpr const char* kClientUsage =
    "usage: client [--frames N] [--seed N] [--map NAME] [--package-dir DIR] [--capture FILE.png] [--net-settings FILE] "
    "[--help]";

// Reads the arguments after the program name. On a bad argument returns false and says what is
// wrong in `error`; nothing is guessed (a number with trailing text, or out of range, is refused).
bool ParseClientOptions(std::span<const std::string_view> args, ClientOptions& out, std::string& error);
