#include "app/startup/init.h"

#include "app/patcher/patch_staging.h"

#include <exception>

#include "foundation/config/dev_config.h"
#include "runtime/engine/application.h"
#include "runtime/engine/game_object.h"
#include "runtime/engine/log.h"
#include "runtime/engine/scene.h"
#include "runtime/engine/transform.h"
#include "runtime/engine/type_registry.h"
#include "runtime/netfw/framework.h"
#include "runtime/prefs/player_prefs.h"

void Init::Start() {
  // Before any bundle opens: a patch whose apply was cut short is finished, a half-downloaded one
  // thrown away.
  Patches::PatchStaging::Recover();
  // Nobody awaits the sequence: its failure is logged and the chain stops where it was.
  StartAsync().Forget();
}

rt::net::Task<void> Init::StartAsync() {
  try {
    // The framework's context, timer, opcodes, dispatcher and sessions; the engine drains its
    // context at the start of every frame from now on.
    rt::net::Framework::Install();
    rt::Object::KeepAcrossScenes(gameObject());
    rt::Ref<Init> self(this);
    co_await rt::net::WaitAsync(2000);
    if (!self) co_return;
    PrivacyCheck();
  } catch (const std::exception& e) {
    rt::Debug::LogError(std::string("Init.StartAsync: ") + e.what());
  }
}

rt::GameObject* Init::PrivacyGo() const {
  rt::Transform* t = transform()->Find("PrivacyGo");
  return t ? t->gameObject() : nullptr;
}

void Init::ShowPrivacy(bool show) const {
  if (rt::GameObject* go = PrivacyGo()) go->SetActive(show);
}

void Init::PrivacyCheck() {
  // Consent given in an earlier run is trusted whatever value it stored.
  if (rt::PlayerPrefs::HasKey(kPrivacyKey)) {
    ShowPrivacy(false);
    OnPrivacyCheckSuccess();
    return;
  }
  ShowPrivacy(true);
}

void Init::OnPrivacyCheckSuccess() {
  rt::PlayerPrefs::SetInt(kPrivacyKey, 1);
  // Written now: a run that ends before any other save must not ask again.
  rt::PlayerPrefs::Save();
  PrivacyCheckEnd();
}

void Init::OnPrivacyCheckFailed() { rt::Application::Quit(0, "quit: consent refused"); }

void Init::PrivacyURL() { rt::Application::OpenURL(ResourceWebUrl + "privacy.html"); }

void Init::AgreementURL() { rt::Application::OpenURL(ResourceWebUrl + "skagreement.html"); }

void Init::PrivacyCheckEnd() {
  if (privacyCheckOver) return;
  ShowPrivacy(false);
  privacyCheckOver = true;
  HotfixCheck().Forget();
}

rt::net::Task<void> Init::HotfixCheck() {
  // The framework's bundle download of channel 4 is not part of this client: every channel goes
  // straight on.
  InitEnd();
  co_return;
}

void Init::InitEnd() { rt::SceneManager::LoadScene("FirstScene", rt::LoadSceneMode::Single); }

RT_TYPE(Init, rt::ScriptBehaviour) {
  t.Field("privacyCheckOver", &Init::privacyCheckOver);
  t.Method("PrivacyCheck", &Init::PrivacyCheck);
  t.Method("OnPrivacyCheckSuccess", &Init::OnPrivacyCheckSuccess);
  t.Method("OnPrivacyCheckFailed", &Init::OnPrivacyCheckFailed);
  t.Method("PrivacyURL", &Init::PrivacyURL);
  t.Method("AgreementURL", &Init::AgreementURL);
  t.Method("PrivacyCheckEnd", &Init::PrivacyCheckEnd);
  t.Method("InitEnd", &Init::InitEnd);
}
RT_TYPE(PrivacyScene, rt::ScriptBehaviour) { t.Field("privacyCheckOver", &PrivacyScene::privacyCheckOver); }
