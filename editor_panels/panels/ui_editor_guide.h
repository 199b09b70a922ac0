#pragma once
// The editor's tutorial overlay: a centre text and a tip, shown once per guide for the spawn-point
// step and once for the weapon step, and not after a test play.
#include <string>

#include "runtime/engine/component.h"
#include "runtime/engine/object.h"

class UIEditorGuide : public rt::ScriptBehaviour {
 public:
  static UIEditorGuide* ins() { return ins_.get(); }
  std::string centreText;
  std::string tipText;
  bool shown = false;

  void Awake() override { ins_ = this; }
  void OnDestroy() override {
    if (ins_.get() == this) ins_ = nullptr;
  }
  void ShowGuideStep2();
  void ShowGuideStep3();

 private:
  void Show(bool& once, const char* centre, const char* tip);
  bool step2Shown_ = false;
  bool step3Shown_ = false;
  static inline rt::Ref<UIEditorGuide> ins_;
};
