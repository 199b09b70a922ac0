/*
 * Connects a video player to scripts in both directions. Awake subscribes to the player's events
 * and relays them as text to the registered function, while ShowVideo checks a requested name,
 * picks the file and opens it. The function is looked up when an event fires, so it may be
 * registered or replaced after Awake.
 */
#include "ui/widgets/video_controller.h"

#include <filesystem>

#include "runtime/assets/bundle_archive.h"
#include "runtime/engine/application.h"
#include "runtime/engine/log.h"
#include "runtime/engine/type_registry.h"
#include "runtime/ui/video_player.h"

namespace {

// Scripts receive these strings, so changing one breaks any script comparing against it. A value
// outside the listed cases gives an empty string.
const char* KindName(rt::VideoPlayerEvent e) {
  switch (e) {
    case rt::VideoPlayerEvent::MetaDataReady:
      return "MetaDataReady";
    case rt::VideoPlayerEvent::ReadyToPlay:
      return "ReadyToPlay";
    case rt::VideoPlayerEvent::Started:
      return "Started";
    case rt::VideoPlayerEvent::FirstFrameReady:
      return "FirstFrameReady";
    case rt::VideoPlayerEvent::FinishedPlaying:
      return "FinishedPlaying";
    case rt::VideoPlayerEvent::Closing:
      return "Closing";
    case rt::VideoPlayerEvent::Error:
      return "Error";
  }
  return "";
}

}  // namespace

void VideoController::Awake() {
  rt::VideoPlayer* player = videoPlayer.get();
  if (!player) return;
  // The returned id is kept because OnDestroy needs it to unsubscribe.
  listener_ = player->onEvent().AddListener(
      [self = rt::Ref<VideoController>(this)](rt::VideoPlayerEvent e, rt::VideoError err) {
        VideoController* c = self.get();
        // Any error other than None reaches the script as "LoadFailed", so the exact cause is lost
        // here.
        if (c && c->videoLuaCallfunc)
          c->videoLuaCallfunc(KindName(e), err == rt::VideoError::None ? "None" : "LoadFailed");
      });
}

void VideoController::OnDestroy() {
  videoLuaCallfunc = nullptr;
  // The player may already be gone at this point, in which case there is nothing to unsubscribe
  // from.
  if (rt::VideoPlayer* player = videoPlayer.get()) player->onEvent().RemoveListener(listener_);
}

void VideoController::RegisterVideoCallfunc(std::function<void(const std::string&, const std::string&)> callfunc) {
  videoLuaCallfunc = std::move(callfunc);
}

void VideoController::ShowVideo(const std::string& videoName) {
  rt::VideoPlayer* player = videoPlayer.get();
  if (!player || videoName.empty()) return;
  // The name comes from the scripts: it must stay inside the videos folder.
  if (!rt::IsSafeBundleName(videoName)) {
    rt::Debug::LogError("VideoController: refused video name " + videoName);
    return;
  }
  const std::string relative = "AssetBundles/videos/" + videoName;
  const std::string patched = rt::Application::persistentDataPath() + "/Patch3/" + relative;
  // With an error code, exists returns false instead of throwing, so an unreadable patch path
  // falls back to the streaming assets. For "a.mp4" the first choice is
  // Patch3/AssetBundles/videos/a.mp4 under the persistent data path.
  std::error_code ec;
  player->Open(std::filesystem::exists(patched, ec) ? patched
                                                    : rt::Application::streamingAssetsPath() + "/" + relative);
}

RT_TYPE(VideoController, rt::ScriptBehaviour) {
  t.Field("videoPlayer", &VideoController::videoPlayer);
  t.Method("ShowVideo", &VideoController::ShowVideo);
  t.Method("RegisterVideoCallfunc", &VideoController::RegisterVideoCallfunc);
}
