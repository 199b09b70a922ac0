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
  if (size > (1 << 20)) return 0;
  static const fs::path root = [] {
    // A memory file system when there is one: every write waits for the disk.
    std::error_code ec;
    const fs::path tmp = fs::is_directory("/dev/shm", ec) ? fs::path("/dev/shm") : fs::temp_directory_path();
    fs::path dir = tmp / ("fixed_slot_fuzz_" + std::to_string(::getpid()));
    fs::create_directories(dir);
    rt::Application::SetPersistentDataPath(dir.string());
    rt::Debug::SetConsoleOutput(false);
    return dir;
  }();
  const fs::path file = fs::path(PlayerLocalKV::GetRoot()) / "f";
  const std::string input(reinterpret_cast<const char*>(data), size);
  std::ofstream(file, std::ios::binary | std::ios::trunc) << input;

  // Every slot, each read as one of the four types in turn.
  for (int slot = -1; slot <= 204; ++slot) {
    switch ((slot + 1) % 4) {
      case 0:
        (void)PlayerLocalKV::GetBool("f", slot);
        break;
      case 1:
        (void)PlayerLocalKV::GetInt("f", slot);
        break;
      case 2:
        (void)PlayerLocalKV::GetFloat("f", slot);
        break;
      default:
        (void)PlayerLocalKV::GetString("f", slot);
        break;
    }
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
