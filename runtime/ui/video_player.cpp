/*
 * Turns played time into a frame index and puts the matching texture in the target image. Play
 * rewinds the clock, Update advances it, and the image is set in Show alone. Closing and finishing
 * are reported only if the last Open found its file, so a film started by Play alone runs
 * silently.
 */
#include "runtime/ui/video_player.h"

#include <cmath>
#include <filesystem>

#include "runtime/engine/time.h"
#include "runtime/engine/type_registry.h"
#include "runtime/render/texture.h"
#include "runtime/ui/canvas.h"

namespace rt {

void VideoPlayer::Awake() {
  if (playOnAwake) Play();
}

void VideoPlayer::Play() {
  playing_ = true;
  time_ = 0;
  Show(0);
}

void VideoPlayer::Stop() {
  if (opened_ && playing_) Report(VideoPlayerEvent::Closing);
  playing_ = false;
}

void VideoPlayer::Open(const std::string& path) {
  url_ = path;
  opened_ = false;
  playing_ = false;
  std::error_code ec;
  if (!std::filesystem::is_regular_file(path, ec)) {
    Report(VideoPlayerEvent::Error, VideoError::LoadFailed);
    return;
  }
  opened_ = true;
  Report(VideoPlayerEvent::MetaDataReady);
  Report(VideoPlayerEvent::ReadyToPlay);
  Play();
  Report(VideoPlayerEvent::Started);
  Report(VideoPlayerEvent::FirstFrameReady);
}

void VideoPlayer::Show(int index) {
  // An unchanged index does nothing, so a film at 10 frames per second sets the texture about ten
  // times a second, not on each engine frame.
  if (frames.empty() || index == frame_) return;
  frame_ = index;
  if (RawImage* image = targetImage.get()) image->SetTexture(frames[size_t(index)].get());
}

void VideoPlayer::Update() {
  if (playing_ && opened_ && frames.empty()) {
    // A film without pictures ends on its first frame.
    playing_ = false;
    Report(VideoPlayerEvent::FinishedPlaying);
    return;
  }
  if (!playing_ || frames.empty() || frameRate <= 0) return;
  // A film plays on unscaled time: slow motion does not slow it.
  time_ += Time::unscaledDeltaTime();
  // With 25 pictures at 10 per second, 2.47 s gives index 24 and 2.5 s gives 25, past the end:
  // looping wraps to 0, otherwise 24 stays.
  auto index = int64_t(std::floor(time_ * frameRate));
  const auto count = int64_t(frames.size());
  if (index >= count) {
    if (!isLooping) {
      Show(int(count - 1));
      playing_ = false;
      if (opened_) Report(VideoPlayerEvent::FinishedPlaying);
      return;
    }
    index %= count;
  }
  Show(int(index));
}

}  // namespace rt

RT_TYPE(rt::VideoPlayer, rt::ScriptBehaviour) {
  using V = rt::VideoPlayer;
  t.Field("frames", &V::frames);
  t.Field("frameRate", &V::frameRate);
  t.Field("isLooping", &V::isLooping);
  t.Field("playOnAwake", &V::playOnAwake);
  t.Field("targetImage", &V::targetImage);
  t.Method("Play", &V::Play);
  t.Method("Stop", &V::Stop);
}
