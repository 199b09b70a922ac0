// Feeds arbitrary bytes as a fixed-slot file: every slot is read as every type, then a few writes
// are tried. Nothing may crash or read outside the file, a refused write must leave the bytes as
// they were, and a write that goes through must read back.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "foundation/storage/player_local_kv.h"
#include "runtime/engine/application.h"
#include "runtime/engine/log.h"

namespace fs = std::filesystem;

namespace {
std::string Slurp(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const fs::path root = [] {
    fs::path dir = fs::temp_directory_path() / ("fixed_slot_fuzz_" + std::to_string(::getpid()));
    fs::create_directories(dir);
    rt::Application::SetPersistentDataPath(dir.string());
    rt::Debug::SetConsoleOutput(false);
    return dir;
  }();
  const fs::path file = fs::path(PlayerLocalKV::GetRoot()) / "f";
  const std::string input(reinterpret_cast<const char*>(data), size);
  std::ofstream(file, std::ios::binary | std::ios::trunc) << input;

  for (int slot = -1; slot <= 204; ++slot) {
    (void)PlayerLocalKV::GetBool("f", slot);
    (void)PlayerLocalKV::GetInt("f", slot);
    (void)PlayerLocalKV::GetFloat("f", slot);
    (void)PlayerLocalKV::GetString("f", slot);
  }
  // The slot to write comes from the input's first byte.
  const int slot = size ? data[0] % 206 - 1 : 0;
  PlayerLocalKV::SetInt("f", slot, 12345);
  const std::string after = Slurp(file);
  if (after != input && PlayerLocalKV::GetInt("f", slot) != 12345) __builtin_trap();
  PlayerLocalKV::SetString("f", slot, "fuzz");
  const std::string after2 = Slurp(file);
  if (after2 != after && PlayerLocalKV::GetString("f", slot) != "fuzz") __builtin_trap();
  (void)root;
  return 0;
}
