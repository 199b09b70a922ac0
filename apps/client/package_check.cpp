/*
 * Tries out the package in a fixed order (built-in resources, manifest, each listed bundle,
 * character template, maps) and stops at the first problem with a one-line reason. The log is
 * captured meanwhile, because the loaders' own error messages supply most of those reasons. A pass
 * replays the captured messages on the console, while a failure leaves them unsaid.
 */
#include "apps/client/package_check.h"

#include <memory>
#include <utility>
#include <vector>

#include "apps/client/practice_scene.h"
#include "characters/body/character_builder.h"
#include "runtime/assets/asset_bundle.h"
#include "runtime/assets/bundle_archive.h"
#include "runtime/engine/application.h"
#include "runtime/engine/log.h"
#include "runtime/engine/object.h"

namespace {

// The log of the checks, kept off the console.
class KeptLog {
 public:
  // The listener captures this object's address, so the object must stay in place until Stop has
  // run.
  KeptLog() {
    rt::Debug::SetConsoleOutput(false);
    token_ = rt::LogEvents::AddGameThread([this](const std::string& message, const std::string&, rt::LogType type) {
      kept_.emplace_back(type, message);
    });
  }
  ~KeptLog() { Stop(); }
  // The first error logged, or `fallback` when there was none.
  std::string FirstError(std::string fallback) const {
    // Messages are kept in arrival order, so this finds the earliest failure; warnings and plain
    // messages are passed over.
    for (const auto& [type, message] : kept_)
      if (type == rt::LogType::Error || type == rt::LogType::Exception || type == rt::LogType::Assert) return message;
    return fallback;
  }
  // Back on the console, saying again what was kept.
  void Replay() {
    // Stopping first turns the console back on and ends the capture, so the replayed messages are
    // seen and are not added to the list being walked.
    Stop();
    for (const auto& [type, message] : kept_) rt::Debug::LogMessage(type, message);
  }

 private:
  void Stop() {
    // A negative token means the capture has already ended, so the destructor does nothing more
    // after a replay.
    if (token_ < 0) return;
    rt::LogEvents::Remove(token_);
    token_ = -1;
    rt::Debug::SetConsoleOutput(true);
  }
  int token_ = -1;
  std::vector<std::pair<rt::LogType, std::string>> kept_;
};

std::string Check(const std::string& map, const KeptLog& log) {
  const std::string root = rt::Application::packagePath();
  const std::string resources = root + "/resources.bundle";
  // The opened archive is dropped at once; only whether it opens matters here.
  if (!rt::BundleArchive::OpenFile(resources)) return log.FirstError(resources + ": cannot be opened");

  const std::string bundles = root + "/AssetBundles/";
  const std::string manifestFile = bundles + "AssetBundles";
  std::unique_ptr<rt::BundleArchive> manifestBundle = rt::BundleArchive::OpenFile(manifestFile);
  if (!manifestBundle) return log.FirstError(manifestFile + ": cannot be opened");
  std::vector<uint8_t> bytes;
  const int at = manifestBundle->IndexOf(rt::AssetBundleManifest::kAssetPath);
  if (at < 0) return manifestFile + ": holds no bundle manifest";
  if (!manifestBundle->Read(at, bytes)) return log.FirstError(manifestFile + ": the manifest cannot be read");
  rt::AssetBundleManifest* manifest = rt::AssetBundleManifest::Parse(bytes, manifestFile);
  if (!manifest) return log.FirstError(manifestFile + ": the manifest is refused");
  const std::vector<std::string> names = manifest->GetAllAssetBundles();
  // The names were taken into a vector of their own, so the manifest can be destroyed before the
  // loop uses them.
  rt::Object::DestroyImmediate(manifest);
  for (const std::string& name : names)
    if (!rt::BundleArchive::OpenFile(bundles + name)) return log.FirstError(bundles + name + ": cannot be opened");

  if (!CharacterBuilder::LoadTemplate()) return log.FirstError("the character template cannot be loaded");
  if (std::string why = practice::MapProblem(map); !why.empty()) return why;
  return {};
}

}  // namespace

std::string CheckPackage(const std::string& map) {
  KeptLog log;
  std::string problem = Check(map, log);
  if (problem.empty()) log.Replay();
  return problem;
}
