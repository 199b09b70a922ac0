// Battle messages the relay reads from the seats of a room (two players, two bots): each is
// forwarded, answered, acted on or refused, whatever its bytes and whichever seat sends it. The
// input is a list of messages: a byte naming the seat (1..4, and others that name none) and a
// length byte, then that many bytes.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "fuzz/fuzz_setup.h"
#include "runtime/netfw/framework.h"
#include "tools/peers/battle_relay.h"

namespace {

using fuzzsetup::Check;

rt::net::Framework* g_fw = nullptr;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzzsetup::Once();
  g_fw = new rt::net::Framework();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  peers::RelayConfig config;
  config.startDelayMs = 0;
  auto relay = std::make_unique<peers::BattleRelay>(*g_fw, config);
  int64_t room = 0;
  relay->CreateRoom({{10001, "A", 1}, {10002, "B", 2}}, 2, &room);
  relay->SetHost(room, 10001);
  int messages = 0;
  for (size_t at = 0; at + 2 <= size;) {
    const int seat = data[at] % 6;  // 0 and 5 name no seat
    const size_t n = std::min<size_t>(data[at + 1], size - at - 2);
    relay->Receive(room, seat, std::string(reinterpret_cast<const char*>(data + at + 2), n));
    at += 2 + n;
    ++messages;
  }
  const auto& c = relay->counters();
  Check(c.forwarded >= 0 && c.refused >= 0 && c.forwarded + c.refused <= messages);
  Check(relay->Seats(room).size() == 4 && relay->HostOf(room) == 10001);
  relay.reset();
  g_fw->Update();
  return 0;
}
