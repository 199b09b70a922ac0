// Writes the weapon templates from their description:
//   weapon_templates content/bundles
#include <cstdio>
#include <filesystem>
#include <string>

#include "combat/weapons/weapon_builder.h"
#include "runtime/engine/file_io.h"
#include "runtime/engine/rt_engine.h"
#include "tools/command_line/command_line.h"

namespace {
// Reports the outcome of one write and returns it as a bool, so main can carry on with the
// remaining files after a failure.
bool WriteFile(const std::filesystem::path& path, const std::string& text) {
  std::string why;
  if (!rt::WriteFileAtomically(path.string(), text, &why)) {
    std::fprintf(stderr, "weapon_templates: cannot write %s: %s\n", path.string().c_str(), why.c_str());
    return false;
  }
  std::printf("weapon_templates: %zu bytes to %s\n", text.size(), path.string().c_str());
  return true;
}
}  // namespace

int main(int argc, char** argv) {
  CLI::App app{"Writes the weapon and effect templates into the content's bundle folders.", "weapon_templates"};
  cmdline::Prepare(app);
  std::string bundles;
  cmdline::AddFolderArgument(app, "bundles-dir", bundles,
                             "The content's bundle folder (content/bundles); it must exist");
  // A code comes back only when the run should end here; otherwise the parsed folder is in
  // `bundles`.
  if (auto code = cmdline::Parse(app, argc, argv)) return *code;

  rt::Engine::Init();
  const std::filesystem::path dir = bundles;
  bool ok = true;
  for (const auto& w : WeaponBuilder::Weapons()) {
    // The write stands left of `&& ok` so that it still runs after an earlier failure; with the
    // operands swapped, the first failure would skip the remaining files.
    ok = WriteFile(dir / WeaponBuilder::HeldPath(w.id), WeaponBuilder::WriteHeld(w.id)) && ok;
    ok = WriteFile(dir / WeaponBuilder::PickupPath(w.id), WeaponBuilder::WritePickup(w.id)) && ok;
    // WriteBundleSettings takes no id: the weapon decides only the path.
    ok = WriteFile(dir / WeaponBuilder::BundleSettingsPath(w.id), WeaponBuilder::WriteBundleSettings()) && ok;
  }
  for (const auto& e : WeaponBuilder::Effects())
    ok = WriteFile(dir / WeaponBuilder::EffectPath(e), WeaponBuilder::WriteEffect(e)) && ok;
  // One failed write is enough for kFailed, even though other files may have been written.
  return ok ? cmdline::kDone : cmdline::kFailed;
}
