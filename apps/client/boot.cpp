#include "apps/client/boot.h"

#include <fmt/format.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>

#include "account/bridge/gateway_server.h"
#include "app/patcher/worker_activity.h"
#include "app/startup/init.h"
#include "app/startup/splash_film.h"
#include "app/scene/scene_game_login_ins.h"
#include "runtime/engine/rt_engine.h"
#include "runtime/prefs/player_prefs.h"
#include "runtime/web/web_request.h"
#include "runtime/ui/widgets.h"

namespace fs = std::filesystem;

namespace {

// The button `name` below `root`, when it is shown.
rt::Button* ShownButton(rt::GameObject* root, std::string_view name) {
  rt::Transform* t = root->transform()->Find(name);
  if (!t || !t->gameObject()->activeInHierarchy()) return nullptr;
  return t->gameObject()->GetComponent<rt::Button>();
}

// The user: answers the consent panel once it shows, taps the splash once it may be skipped.
struct HeadlessUser {
  explicit HeadlessUser(const BootOptions& o) : options(o) {}
  const BootOptions& options;
  bool answered = false;
  bool tapped = false;
  rt::Ref<SplashFilm> splash;
  double splashSeen = -1;

  void Act() {
    // The user logs in on a road of its own (the login road switches this supervisor on): until
    // then the start-up's gateway supervisor is off, as the scripts of a player who has not
    // logged in keep it.
    if (GatewayServer* gateway = GatewayServer::ins()) gateway->Disable = true;
    if (!answered && options.consent != Consent::Wait) {
      if (Init* init = rt::FindObjectOfType<Init>()) {
        const char* control = options.consent == Consent::Agree ? "PrivacyGo/Agree" : "PrivacyGo/Refuse";
        if (rt::Button* button = ShownButton(init->gameObject(), control)) {
          answered = true;
          button->onClick().Invoke();
        }
      }
    }
    SplashFilm* now = SplashFilm::ins();
    if (now != splash.get()) {
      splash = now;
      splashSeen = rt::Time::timeAsDouble();
      tapped = false;
    }
    if (now && !tapped && options.splash == SplashWatch::Skip &&
        rt::Time::timeAsDouble() - splashSeen >= options.tapAfter - 1e-9) {
      tapped = true;
      if (rt::Button* button = ShownButton(now->gameObject(), "Jump")) button->onClick().Invoke();
    }
  }
};

}  // namespace

std::string BootLine(const BootResult& result) {
  // Times from the entry scene's start.
  std::string line = "client: boot";
  const double start = result.scenes.empty() ? 0 : result.scenes.front().second;
  for (size_t i = 0; i < result.scenes.size(); ++i)
    line += fmt::format("{} {} {:.2f} s", i ? "," : "", result.scenes[i].first, result.scenes[i].second - start);
  if (!result.reached)
    line += result.quit ? ", then quit" : fmt::format(", not at GameLogin after {} frames", result.frames);
  return line;
}

BootResult RunBoot(const BootOptions& options) {
  BootResult result;
  HeadlessUser user(options);
  const int errorToken = rt::LogEvents::AddGameThread([&](const std::string&, const std::string&, rt::LogType type) {
    if (type == rt::LogType::Error || type == rt::LogType::Exception || type == rt::LogType::Assert) ++result.errors;
  });
  const int sceneToken = rt::SceneManager::AddActiveSceneChanged(
      [&](rt::Scene, rt::Scene next) { result.scenes.emplace_back(next.name(), rt::Time::timeAsDouble()); });
  rt::SceneManager::LoadScene("Init");
  while (result.frames < options.maxFrames) {
    // The frames run ahead of the wall clock: answers, downloads and file checks under way are
    // waited for, so that the frame clock does not run out their time-outs.
    if (rt::WebRequest::inFlight() > 0) rt::WebRequest::WaitForCompletions(10000);
    Patches::WorkerActivity::WaitUntilIdle(30000);
    rt::Engine::Tick(options.frameTime);
    ++result.frames;
    if (rt::Application::quitRequested()) {
      result.quit = true;
      result.exitCode = rt::Application::quitExitCode();
      result.quitReason = rt::Application::quitReason();
      break;
    }
    if (SceneGameLoginIns::ins() && rt::SceneManager::GetActiveScene().name() == "GameLogin") {
      result.reached = true;
      break;
    }
    user.Act();
  }
  rt::SceneManager::RemoveListener(sceneToken);
  rt::LogEvents::Remove(errorToken);
  return result;
}

RunDataFolder::RunDataFolder(const std::string& dataDir) {
  std::error_code ec;
  if (!dataDir.empty()) {
    path_ = dataDir;
    fs::create_directories(path_, ec);
    if (ec || !fs::is_directory(path_, ec)) error_ = "--data-dir " + dataDir + ": cannot use it as the data folder";
  } else {
    std::string pattern = (fs::temp_directory_path(ec) / "client-data-XXXXXX").string();
    if (char* made = ::mkdtemp(pattern.data())) {
      path_ = made;
      owned_ = true;
    } else {
      error_ = "cannot make a data folder under " + fs::temp_directory_path(ec).string();
    }
  }
  if (error_.empty()) {
    rt::Application::SetPersistentDataPath(path_);
    rt::PlayerPrefs::SetFilePath("");
  }
}

RunDataFolder::~RunDataFolder() {
  if (!owned_) return;
  std::error_code ec;
  fs::remove_all(path_, ec);
}
