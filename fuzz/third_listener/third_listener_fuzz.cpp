// The Java side's messages {callbackName, what}: any text is taken without failing; a message
// for a registered name reaches its callbacks with the payload of its "what", and callbacks that
// change the list during the delivery leave it whole.
#include <cstddef>
#include <cstdint>
#include <string>

#include <nlohmann/json.hpp>

#include "fuzz/fuzz_setup.h"
#include "platform/sdk/pt_third_noticer.h"
#include "runtime/engine/engine.h"
#include "runtime/engine/game_object.h"
#include "runtime/engine/statics.h"

using fuzzsetup::Check;

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzzsetup::Once();
  rt::Engine::Init();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  rt::Statics::ResetAll();
  PT_ThirdNoticer* noticer = rt::GameObject::Create("n")->AddComponent<PT_ThirdNoticer>();
  std::vector<std::string> got;
  PT_ThirdNoticer::Callback again = MakePCallback<const std::string&>([&](const std::string& s) { got.push_back(s); });
  PT_ThirdNoticer::Callback churn;
  churn = MakePCallback<const std::string&>([&](const std::string& s) {
    got.push_back(s);
    PT_ThirdNoticer::UnRegisterMessageCallback("a", churn);
    PT_ThirdNoticer::RegisterMessageCallback("a", again);
  });
  PT_ThirdNoticer::RegisterMessageCallback("a", churn);
  PT_ThirdNoticer::RegisterMessageCallback("a", again);
  noticer->ThirdListener(text);

  const auto j = nlohmann::ordered_json::parse(text, nullptr, false);
  const bool delivered = !j.is_discarded() && j.is_object() && j.contains("what") && !j["what"].is_null() &&
                         j.contains("callbackName") && j["callbackName"] == "a";
  Check(got.size() == (delivered ? 2u : 0u));
  if (delivered) Check(got[0] == got[1] && got[0] == PT_ThirdNoticer::PayloadText(j["what"].dump()));
  Check(PT_ThirdNoticer::CallbackCount("a") == 2u);
  return 0;
}
