#include "app/startup/init.h"

#include <exception>
#include <filesystem>
#include <map>
#include <memory>

#include "account/bridge/msg_listener.h"
#include "app/patcher/file_version_list.h"
#include "app/patcher/md5_code.h"
#include "app/patcher/patch_staging.h"
#include "app/patcher/patcher.h"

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

namespace {

// Where the bundle downloader of channel 4 finds its list and files, and how it writes: through
// the patcher's staging and journal, so a kill leaves the old bundles or the new ones.
rt::net::BundleDownloader::Options BundleDownloadOptions(std::function<void()> completion) {
  rt::net::BundleDownloader::Options o;
  o.listUrl = NetConfig::GateWayWWW_IP + Init::BundleWebPath + "/FileVersionList.json";
  o.fileBase = NetConfig::GateWayWWW_IP + Init::BundleWebPath;
  o.tempFile = Patches::Patcher::WriteablePath() + "PatchStorage/bundle.bytes";
  // The package's digests, read here on the game thread; the worker only looks them up.
  auto package = std::make_shared<std::map<std::string, std::string>>();
  Patches::FileVersionList list;
  std::string why;
  if (Patches::FileVersionList::FromJson(DevConfig::FSFirmVersionList(), list, why))
    for (const auto& f : list.files) (*package)[f->file] = f->md5;
  const std::string patchRoot = Patches::Patcher::PatchRootDir();
  o.localMd5 = [package, patchRoot](const std::string& file) {
    std::error_code ec;
    const std::string patched = patchRoot + "/" + file;
    if (std::filesystem::is_regular_file(patched, ec)) return Patches::MD5Code::GetMD5HashFromFile(patched);
    auto it = package->find(file);
    return it == package->end() ? std::string() : it->second;
  };
  o.stage = [](const std::string& from, const std::string& file, std::string& why) {
    return Patches::PatchStaging::Stage(from, file, why);
  };
  o.apply = [](const std::vector<std::string>& files, std::string& why) {
    // The bundles change, the client's version stays.
    std::string version = rt::PlayerPrefs::GetString("__client_version__");
    if (version.empty()) version = Patches::Patcher::__BASE_VERSION__();
    return Patches::PatchStaging::Apply(files, version, why);
  };
  o.completion = std::move(completion);
  return o;
}

}  // namespace

rt::net::Task<void> Init::HotfixCheck() {
  if (DevConfig::_DownloadSources() != DownloadSources::_HuLai) {
    InitEnd();
    co_return;
  }
  rt::Ref<Init> self(this);
  rt::net::BundleDownloader& downloader = rt::net::Framework::Install().AddBundleDownloader(
      BundleDownloadOptions([self] {
        if (self) self->InitEnd();
      }));
  const bool fetch = co_await downloader.StartAsync();
  if (!self) co_return;
  if (!fetch) {
    InitEnd();
    co_return;
  }
  // The panel of the entry scene starts the download; the downloader's completion goes on.
  rt::Debug::LogError("NeedDownload");
  MsgListener::Send(ListenerType::NeedDownload, 1);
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
