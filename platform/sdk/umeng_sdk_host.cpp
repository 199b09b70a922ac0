/*
 * Forwards analytics reports to the installed UmengAgent through static methods that depend on the
 * current host component. Awake makes a component the current host and Run starts the agent.
 * Started() then checks the host, its hasRun and the agent on each report, so callers need no
 * checks of their own.
 */
#include "platform/sdk/umeng_sdk_host.h"

#include "foundation/config/dev_config.h"
#include "runtime/engine/statics.h"
#include "runtime/engine/type_registry.h"

RT_STATIC_RESET(UmengSDKHost, {
  UmengSDKHost::ins_.reset();
  UmengSDKHost::agent.reset();
});

RT_TYPE(UmengSDKHost, rt::ScriptBehaviour) { t.Field("hasRun", &UmengSDKHost::hasRun); }
RT_TYPE(UMengLevelInspeator, rt::ScriptBehaviour) {}

void UmengSDKHost::Awake() {
  if (DevConfig::_DownloadSourcesLua() == 4) return;
  ins_ = this;
  Run();
}

void UmengSDKHost::OnDestroy() {
  // Another host may have taken over ins_ in the meantime, and destroying this one must not clear
  // that reference.
  if (ins_.get() == this) ins_.reset();
}

void UmengSDKHost::Run() {
  if (hasRun) return;
  if (UmengAgent* a = agent.get()) {
    a->Start(appKey, "App_Android");
    a->SetLogEnabled(true);
  }
  // Set even when no agent is installed, so a later Run() on this component does not start an
  // agent added afterwards.
  hasRun = true;
}

bool UmengSDKHost::Started() {
  UmengSDKHost* host = ins_.get();
  return host && host->hasRun && agent;
}

void UmengSDKHost::Event(const std::string& id, const std::string& label) {
  if (!Started()) return;
  if (label.empty())
    agent->Event(id);
  else
    agent->Event(id, label);
}

void UmengSDKHost::SetUserLevel(const std::string& lv) {
  if (!Started()) return;
  agent->SetUserLevel(lv);
  agent->Use("测试道具", 1, 1.0);
}

void UmengSDKHost::StartLevel(const std::string& levelName) {
  if (Started() && !levelName.empty()) agent->StartLevel(levelName);
}

void UmengSDKHost::FinishLevel(const std::string& levelName) {
  if (Started() && !levelName.empty()) agent->FinishLevel(levelName);
}

void UmengSDKHost::FailLevel(const std::string& levelName) {
  if (Started() && !levelName.empty()) agent->FailLevel(levelName);
}

void UmengSDKHost::UseItem(const std::string& itemId, int32_t itemCount, double price) {
  if (Started()) agent->Use(itemId, itemCount, price);
}
