/*
 * Brings downloaded files into the patch folder in a way that can be completed after an
 * interruption. Stage collects them in a folder of their own; Apply writes a journal with the
 * version and the paths, and Finish then moves the files, saves the version and drops the journal.
 * While a journal exists, Recover can run Finish again. Without a usable one the staged files are
 * thrown away, as nothing shows that the set is complete.
 */
#include "app/patcher/patch_staging.h"

#include <filesystem>

#include "app/patcher/file_version_list.h"
#include "app/patcher/patcher.h"
#include "runtime/engine/application.h"
#include "runtime/engine/file_io.h"
#include "runtime/engine/log.h"
#include "runtime/engine/record_json.h"
#include "runtime/prefs/player_prefs.h"

#include <nlohmann/json.hpp>

namespace fs = std::filesystem;

namespace Patches {
namespace {
// 16 times 1048576, or 16777216 bytes: the limit Recover passes when it reads the journal.
constexpr size_t kMaxJournalBytes = size_t(16) << 20;
}

std::string PatchStaging::StagingDir() { return rt::Application::persistentDataPath() + "/PatchStorage/staging"; }
std::string PatchStaging::JournalFile() {
  return rt::Application::persistentDataPath() + "/PatchStorage/apply.journal";
}
std::string PatchStaging::StagedPath(const std::string& file) { return StagingDir() + "/" + file; }

// Keeps the subfolders, so "ui/a.bytes" lands in "staging/ui/a.bytes". On success the source file
// is gone.
bool PatchStaging::Stage(const std::string& from, const std::string& file, std::string& why) {
  if (!SafeRelativePath(file)) {
    why = "the path " + file + " leaves the patch folder";
    return false;
  }
  std::error_code ec;
  const fs::path to = StagedPath(file);
  fs::create_directories(to.parent_path(), ec);
  if (!ec) fs::rename(from, to, ec);
  if (ec) {
    why = "cannot stage " + file + ": " + ec.message();
    return false;
  }
  return true;
}

bool PatchStaging::Apply(const std::vector<std::string>& files, const std::string& version, std::string& why) {
  nlohmann::ordered_json j;
  j["version"] = version;
  j["files"] = files;
  // Must be on disk before the first move; otherwise an apply cut short would leave a mix of old
  // and new files that Recover could not complete.
  if (!rt::WriteFileAtomically(JournalFile(), j.dump(), &why)) {
    why = "cannot write the apply journal: " + why;
    return false;
  }
  rt::Debug::Log("Patcher apply journal written: " + std::to_string(files.size()) + " files of " + version);
  return Finish(files, version, why);
}

// Can be repeated: if 2 of 5 files were moved before a stop, the next call skips those and moves
// the other 3. A false return leaves the journal in place for that.
bool PatchStaging::Finish(const std::vector<std::string>& files, const std::string& version, std::string& why) {
  const std::string root = Patcher::PatchRootDir();
  for (const std::string& file : files) {
    const fs::path staged = StagedPath(file);
    std::error_code ec;
    // Moved already by an apply that was cut short.
    if (!fs::exists(staged, ec)) continue;
    const fs::path target = root + "/" + file;
    fs::create_directories(target.parent_path(), ec);
    if (!ec) fs::rename(staged, target, ec);
    if (ec) {
      why = "cannot move " + file + " into the patch folder: " + ec.message();
      return false;
    }
  }
  // Saved after the last move, so that the stored version does not run ahead of the files, and
  // before the journal goes, so that a stop in between is still recoverable.
  rt::PlayerPrefs::SetString("__client_version__", version);
  if (!rt::PlayerPrefs::Save()) {
    why = "cannot save the client version " + version;
    return false;
  }
  std::error_code ec;
  fs::remove(JournalFile(), ec);
  fs::remove_all(StagingDir(), ec);
  return true;
}

bool PatchStaging::Recover() {
  std::vector<uint8_t> bytes;
  std::string why;
  bool missing = false;
  if (!rt::ReadWholeFile(JournalFile(), kMaxJournalBytes, bytes, &why, &missing)) {
    if (!missing) rt::Debug::LogError("Patcher apply journal " + JournalFile() + " is unreadable: " + why);
    // Also runs when there is simply no journal, which clears files staged by a download that
    // never reached its apply.
    Discard();
    return false;
  }
  rt::Json j;
  std::vector<std::string> files;
  std::string version;
  bool ok = rt::ParseJson(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()), j, why) &&
            j.is_object() && j.contains("version") && j["version"].is_string() && j.contains("files") &&
            j["files"].is_array();
  if (ok) {
    version = j["version"].get<std::string>();
    // Parsed only to check the form; the text itself is what gets saved.
    Version parsed;
    ok = parsed.Parse(version);
    for (const auto& f : j["files"]) {
      // The paths are joined to the patch folder again, so they pass the same rule as in Stage;
      // one bad path rejects the whole journal.
      if (!f.is_string() || !SafeRelativePath(f.get<std::string>())) {
        ok = false;
        break;
      }
      files.push_back(f.get<std::string>());
    }
  }
  if (!ok) {
    rt::Debug::LogError("Patcher apply journal " + JournalFile() + " is not a journal; staging is thrown away");
    Discard();
    return false;
  }
  rt::Debug::Log("Patcher finishes the apply of " + version + " (" + std::to_string(files.size()) + " files)");
  // No Discard on this failure: journal and staged files stay, so a later call can try again.
  if (!Finish(files, version, why)) {
    rt::Debug::LogError("Patcher cannot finish the apply of " + version + ": " + why);
    return false;
  }
  return true;
}

void PatchStaging::Discard() {
  std::error_code ec;
  fs::remove(JournalFile(), ec);
  fs::remove_all(StagingDir(), ec);
}

}  // namespace Patches
