#pragma once
// The start-up chain as a user meets it, headless: the entry scene "Init", the consent panel
// (answered as --consent says), "FirstScene" and its splash (tapped as --splash says), up to the
// menu scene "GameLogin". The roads go on from there.
#include <string>
#include <vector>

struct ClientOptions;

enum class Consent { Agree, Refuse, Wait };
enum class SplashWatch { Skip, Watch };

struct BootOptions {
  Consent consent = Consent::Agree;
  SplashWatch splash = SplashWatch::Skip;
  // Game seconds after the splash appears that a skipping user taps it.
  double tapAfter = 2.1;
  int maxFrames = 9000;
  double frameTime = 1.0 / 60.0;
};

struct BootResult {
  // "GameLogin" reached.
  bool reached = false;
  // The program asked to quit on the way (consent refused, the watchdog): its code and reason.
  bool quit = false;
  int exitCode = 0;
  std::string quitReason;
  int frames = 0;
  // Each scene that became active, with the game time it did.
  std::vector<std::pair<std::string, double>> scenes;
  int errors = 0;
};

// The line a run prints: "client: boot Init 0.00 s, FirstScene 2.02 s, GameLogin 4.13 s", times
// from the entry scene's start.
std::string BootLine(const BootResult& result);

// Loads the entry scene and runs frames until the menu scene is active, the program quits, or
// maxFrames pass.
BootResult RunBoot(const BootOptions& options);

// The data folder of a run: --data-dir, or a new empty folder under the temporary folder that the
// returned object removes.
class RunDataFolder {
 public:
  explicit RunDataFolder(const std::string& dataDir);
  ~RunDataFolder();
  RunDataFolder(const RunDataFolder&) = delete;
  RunDataFolder& operator=(const RunDataFolder&) = delete;
  const std::string& path() const { return path_; }
  // Empty when the folder is usable; else why not.
  const std::string& error() const { return error_; }

 private:
  std::string path_;
  std::string error_;
  bool owned_ = false;
};
