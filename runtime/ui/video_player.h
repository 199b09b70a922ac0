#pragma once
// A film as numbered frames: each frame of the engine shows the picture due at the time played
// so far, in the target picture. Plays from its first frame on creation unless told otherwise;
// it stops on its last picture, or starts over when looping.
#include <vector>

#include "runtime/engine/component.h"

namespace rt {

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
  bool isPlaying() const { return playing_; }
  // The picture shown now (-1 before the first).
  int frame() const { return frame_; }
  // Seconds played.
  double time() const { return time_; }

  void Awake() override;
  void Update() override;

 private:
  void Show(int index);
  bool playing_ = false;
  double time_ = 0;
  int frame_ = -1;
};

}  // namespace rt
