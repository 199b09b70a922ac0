#include "runtime/ui/video_player.h"

#include <cmath>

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

void VideoPlayer::Stop() { playing_ = false; }

void VideoPlayer::Show(int index) {
  if (frames.empty() || index == frame_) return;
  frame_ = index;
  if (RawImage* image = targetImage.get()) image->SetTexture(frames[size_t(index)].get());
}

void VideoPlayer::Update() {
  if (!playing_ || frames.empty() || frameRate <= 0) return;
  // A film plays on unscaled time: slow motion does not slow it.
  time_ += Time::unscaledDeltaTime();
  auto index = int64_t(std::floor(time_ * frameRate));
  const auto count = int64_t(frames.size());
  if (index >= count) {
    if (!isLooping) {
      Show(int(count - 1));
      playing_ = false;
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
