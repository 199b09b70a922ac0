#pragma once
// Buttons that cycle the login scene's showcase through character templates: each click replaces
// the model shown with the next template's, put on the showcase layer, coloured with its own
// colour and marked as the local character.
#include <vector>

#include "runtime/engine/component.h"
#include "runtime/math/vector.h"

class btn_showskin : public rt::ScriptBehaviour {
 public:
  static constexpr int kShowcaseLayer = 20;
  std::vector<rt::Ref<rt::GameObject>> PerfabToLoad;
  // The next template's index.
  int i = 0;
  rt::Ref<rt::GameObject> obj;
  // Where the model goes (zero: where the template puts it).
  rt::Vector3 pos;
  void OnClick();

 protected:
  // This form hides the model's "LineRenderers".
  virtual bool HideLineRenderers() const { return true; }
};

class btn_showSkin2 : public btn_showskin {
 protected:
  bool HideLineRenderers() const override { return false; }
};
