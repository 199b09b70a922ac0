// The room entry message as the request channel carries it: decoded bytes either refuse cleanly or
// give a message that encodes and decodes to itself.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "foundation/util/utils.h"
#include "fuzz/fuzz_setup.h"
#include "rpc.pb.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzzsetup::Once();
  auto msg = Utils::ConvertToRpc(std::vector<uint8_t>(data, data + size));
  if (!msg) return 0;
  const std::vector<uint8_t> bytes = Utils::ConvertToBytes(*msg);
  auto again = Utils::ConvertToRpc(bytes);
  if (!again || again->peer_name() != msg->peer_name() || again->obsolete_rand_seed() != msg->obsolete_rand_seed())
    __builtin_trap();
  if (Utils::ConvertToBytes(*again) != bytes) __builtin_trap();
  return 0;
}
