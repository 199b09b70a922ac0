// The gateway server list as the web server sends it, read and acted on by the supervisor's
// check pass: whatever the text, nothing crashes; a list that reads switches supervision off only
// for the statuses "unavailable" and "out of date", and asks for a retry only for an unknown one.
#include <cstddef>
#include <cstdint>
#include <string>

#include "account/bridge/gateway_server.h"
#include "fuzz/fuzz_setup.h"
#include "runtime/engine/game_object.h"
#include "runtime/engine/rt_engine.h"

using fuzzsetup::Check;

namespace {
GatewayServer* g_gateway = nullptr;
}

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzzsetup::Once();
  rt::Engine::Init();
  g_gateway = rt::GameObject::Create("StartUp")->AddComponent<GatewayServer>();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  g_gateway->Disable = false;
  ServerList list;
  std::string why;
  const bool read = ServerList::Parse(text, list, why);
  Check(read || !why.empty());
  const bool retry = g_gateway->OnServerList(text);
  const auto status = ServerStatus(list.status);
  const bool known = status == ServerStatus::OK || status == ServerStatus::Unable || status == ServerStatus::Version;
  Check(retry == (read && !known));
  Check(g_gateway->Disable == (read && (status == ServerStatus::Unable || status == ServerStatus::Version)));
  return 0;
}
