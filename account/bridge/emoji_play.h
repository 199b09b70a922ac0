#pragma once
// The battle interface's emoji player. Emoji are shown only while `canPlay` is true (the battle
// countdown holds them back while the names show).
#include "runtime/engine/component.h"

class EmojiPlay : public rt::MonoBehaviour {
 public:
  static EmojiPlay* ins() { return ins_.get(); }
  void Awake() override { ins_ = this; }
  void OnDestroy() override;

  bool canPlay = true;

 private:
  static inline rt::Ref<EmojiPlay> ins_;
  friend struct EmojiPlayReset;
};
