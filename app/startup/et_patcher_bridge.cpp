/*
 * Drives the download panel from a message. Awake subscribes to NeedDownload; the handler shows
 * the panel, starts the framework's downloader and a routine that refreshes the texts; OnDestroy
 * ends both the routine and the subscription. The downloader is looked up again at each use
 * instead of being stored, and the panel's object and text references may be unset, so each is
 * tested first.
 */
#include "app/startup/et_patcher_bridge.h"

#include <fmt/format.h>

#include "account/bridge/msg_listener.h"
#include "runtime/engine/application.h"
#include "runtime/engine/game_object.h"
#include "runtime/engine/log.h"
#include "runtime/engine/type_registry.h"
#include "runtime/netfw/framework.h"
#include "runtime/ui/canvas.h"

namespace {

// Null when there is no current framework or it holds no downloader; callers must test the result.
rt::net::BundleDownloader* Downloader() {
  rt::net::Framework* f = rt::net::Framework::Current();
  return f ? f->bundleDownloader() : nullptr;
}

}  // namespace

// The division is whole and ".0" is fixed text, so fractions are dropped: 1536 bytes give "1.0kb"
// and 1048575 give "1023.0kb".
std::string ETPatcherBridge::SizeText(int64_t bytes) {
  if (bytes < 1024) return fmt::format("{}.0b", bytes);
  if (bytes < 1024 * 1024) return fmt::format("{}.0kb", bytes / 1024);
  return fmt::format("{}.0mb", bytes / (1024 * 1024));
}

void ETPatcherBridge::Awake() {
  if (DownlodContent) DownlodContent->SetActive(false);
  // The callback is bound to this object, so it must not outlive it; OnDestroy removes it by
  // building the same callback again.
  MsgListener::AddListener(ListenerType::NeedDownload, EventCallBack<int>::Of<&ETPatcherBridge::NeedDownload>(this));
  listening_ = true;
}

void ETPatcherBridge::OnDestroy() {
  if (progress_) StopRoutine(progress_);
  if (listening_)
    MsgListener::RemoveListener(ListenerType::NeedDownload,
                                EventCallBack<int>::Of<&ETPatcherBridge::NeedDownload>(this));
  listening_ = false;
}

void ETPatcherBridge::Init() {
  rt::net::BundleDownloader* d = Downloader();
  if (!DescriptionTxt) return;
  std::string words = ComfirmWords;
  const std::string size = SizeText(d ? d->TotalSize() : 0);
  // Replaces each "{temp}", six characters long, and searches on behind the inserted size, so the
  // new text is not scanned again.
  for (size_t at = words.find("{temp}"); at != std::string::npos; at = words.find("{temp}", at + size.size()))
    words.replace(at, 6, size);
  DescriptionTxt->SetText(words);
}

void ETPatcherBridge::NeedDownload(const int&) {
  if (DownlodingContent) DownlodingContent->SetActive(true);
  // The task is not awaited; the panel follows the download by polling the downloader in
  // ShowProgress.
  if (rt::net::BundleDownloader* d = Downloader()) d->DownloadAsync().Forget();
  // A repeated signal finds progress_ set and starts no second refresh routine.
  if (!progress_) progress_ = StartRoutine(UpdateProgress());
  rt::Debug::LogError("NeedDownload");
}

void ETPatcherBridge::OnClickCancleClick() { rt::Application::Quit(0, "quit: the bundle download was cancelled"); }

void ETPatcherBridge::ShowProgress() {
  rt::net::BundleDownloader* d = Downloader();
  // Without a downloader the texts keep what they last showed.
  if (!d) return;
  if (ProgressTxt) ProgressTxt->SetText(fmt::format("{}%", d->Progress()));
  if (SpeedTxt) SpeedTxt->SetText(SizeText(int64_t(d->Speed())) + "/s");
}

// Has no end of its own: it refreshes before the first wait, then after each 0.35 s, until
// OnDestroy stops it.
rt::Routine ETPatcherBridge::UpdateProgress() {
  for (;;) {
    ShowProgress();
    co_await rt::WaitForSeconds(0.35f);
  }
}

RT_TYPE(ETPatcherBridge, rt::ScriptBehaviour) {
  t.Field("DownlodContent", &ETPatcherBridge::DownlodContent);
  t.Field("DownlodingContent", &ETPatcherBridge::DownlodingContent);
  t.Field("ProgressTxt", &ETPatcherBridge::ProgressTxt);
  t.Field("SpeedTxt", &ETPatcherBridge::SpeedTxt);
  t.Field("DescriptionTxt", &ETPatcherBridge::DescriptionTxt);
  t.Field("ComfirmWords", &ETPatcherBridge::ComfirmWords);
  t.Method("Init", &ETPatcherBridge::Init);
  t.Method("OnClickDownLoadClick", &ETPatcherBridge::OnClickDownLoadClick);
  t.Method("OnClickCancleClick", &ETPatcherBridge::OnClickCancleClick);
}
