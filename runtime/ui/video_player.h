#pragma once
// A film as numbered frames: each frame of the engine shows the picture due at the time played
// so far, in the target picture. Plays from its first frame on creation unless told otherwise;
// it stops on its last picture, or starts over when looping. A film file can be opened by path:
// the player checks the file is there (it decodes nothing; the pictures stay its frames), plays
// at once and reports its steps by kind and error code.
#include <string>
#include <vector>

#include "runtime/engine/component.h"
#include "runtime/ui/ui_event.h"

namespace rt {

enum class VideoPlayerEvent { MetaDataReady, ReadyToPlay, Started, FirstFrameReady, FinishedPlaying, Closing, Error };
enum class VideoError { None, LoadFailed };

class RawImage;
class Texture;

class VideoPlayer final : public ScriptBehaviour {
 public:
  std::vector<Ref<Texture>> frames;
  float frameRate = 10;
  bool isLooping = false;
  bool playOnAwake = true;
  Ref<RawImage> targetImage;

  void Play();
  void Stop();
  // Opens the file and plays it: MetaDataReady, ReadyToPlay, Started and FirstFrameReady at once,
  // FinishedPlaying after the last picture; a missing file reports Error with LoadFailed.
  void Open(const std::string& path);
  const std::string& url() const { return url_; }
  UIEvent<VideoPlayerEvent, VideoError>& onEvent() { return onEvent_; }
  bool isPlaying() const { return playing_; }
  // The picture shown now (-1 before the first).
  int frame() const { return frame_; }
  // Seconds played.
  double time() const { return time_; }

  void Awake() override;
  void Update() override;

 private:
  void Show(int index);
  void Report(VideoPlayerEvent e, VideoError err = VideoError::None) { onEvent_.Invoke(e, err); }
  std::string url_;
  bool opened_ = false;
  UIEvent<VideoPlayerEvent, VideoError> onEvent_;
  bool playing_ = false;
  double time_ = 0;
  int frame_ = -1;
};

}  // namespace rt
