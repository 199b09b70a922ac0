#pragma once
// The editor's tutorial box: the text of each editing step shown once per guide (step 1 when the
// guide first shows, steps 2 and 3 when the spawn-point and weapon steps are entered), and never
// after a test play of the map.
#include <string>

#include "runtime/engine/component.h"
#include "runtime/engine/object.h"

namespace rt {
class Text;
}

class UIEditorGuide : public rt::ScriptBehaviour {
 public:
  static UIEditorGuide* ins() { return ins_.get(); }
  // Set in the template: the two labels and the box that holds them.
  rt::Ref<rt::Text> txt_center;
  rt::Ref<rt::Text> txt_tip;
  rt::Ref<rt::GameObject> hide;
  // Whether the text of step 1, 2 or 3 has been shown.
  bool s1 = false, s2 = false, s3 = false;
  // The texts written last (also without labels).
  std::string centreText;
  std::string tipText;

  // The box is one button: a tap anywhere closes it.
  void Awake() override;
  void Start() override { ShowGuideStep1(); }
  void OnDestroy() override {
    if (ins_.get() == this) ins_ = nullptr;
  }
  void ShowGuideStep1();
  void ShowGuideStep2();
  void ShowGuideStep3();
  void OnClickOk() { SetVisible(false); }
  void SetVisible(bool visible);

 private:
  void Show(bool& once, const char* centre, const char* tip);
  static inline rt::Ref<UIEditorGuide> ins_;
};
