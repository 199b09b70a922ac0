#include "platform/sdk/umeng_sdk_host.h"

#include "foundation/config/dev_config.h"
#include "runtime/engine/statics.h"
#include "runtime/engine/type_registry.h"

RT_STATIC_RESET(UmengSDKHost, {
  UmengSDKHost::ins_.reset();
  UmengSDKHost::agent.reset();
});

RT_TYPE(UmengSDKHost, rt::ScriptBehaviour) { t.Field("hasRun", &UmengSDKHost::hasRun); }

void UmengSDKHost::Awake() {
  if (DevConfig::_DownloadSourcesLua() == 4) return;
  ins_ = this;
  Run();
}

void UmengSDKHost::OnDestroy() {
  if (ins_.get() == this) ins_.reset();
}

void UmengSDKHost::Run() {
  if (hasRun) return;
  if (UmengAgent* a = agent.get()) {
    a->Start(appKey, "App_Android");
    a->SetLogEnabled(true);
  }
  hasRun = true;
}

bool UmengSDKHost::Started() {
  UmengSDKHost* host = ins_.get();
  return host && host->hasRun && agent;
}

void UmengSDKHost::Event(const std::string& id, const std::string& label) {
  if (!Started()) return;
  if (label.empty()) agent->Event(id);
  else agent->Event(id, label);
}
