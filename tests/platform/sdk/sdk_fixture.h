#pragma once
// The SDK adapters on a headless engine: the stand-in library and Java side installed, and a
// script host that records events and the SDK's global functions as "NAME|args".
#include <string>
#include <vector>

#include "tests/runtime/engine/engine_fixture.h"
#include "tests/support/script_event_log.h"
#include "tools/fake_sdk/fake_brask_sdk.h"
#include "tools/fake_sdk/fake_device_services.h"

namespace sdktest {

class SdkTest : public enginetest::EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    fakesdk::FakeBraskSDK::Install();
    fakesdk::FakeDeviceServices::Install();
    lua = scripttest::InstallScriptEventLog();
    EXPECT_TRUE(lua->state()->DoString(R"(
      local function keep(name) return function(...) Events.fire(name, ...) end end
      for _, name in ipairs({"SDK_PERMISSION_RESULT", "SDK_PERMISSION_CALLBACK", "BRASKSDK_INITCOMPLETE",
                             "BRASKSDK_LOGINCOMPLETE"}) do _G[name] = keep(name) end
    )"));
    Frames(1);
  }
  std::vector<std::string> Fired(const std::string& prefix = "") const {
    return scripttest::FiredStarting(lua, prefix);
  }
  // Waits for the library's workers, then lets the engine deliver what they posted.
  void Settle() {
    ASSERT_TRUE(fakesdk::FakeBraskSDK::WaitIdle());
    Frames(1);
  }

  LuaMgr* lua = nullptr;
};

}  // namespace sdktest
