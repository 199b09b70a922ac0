#pragma once
// The abstract base of the menu's showcase avatar; its manager drives avatars through these
// operations, each of which does nothing here.
#include <memory>
#include <string>
#include <vector>

#include "foundation/core/callbacks.h"
#include "runtime/engine/component.h"
#include "runtime/engine/fwd.h"

class CSkinShowInfo;

class PlayerBase : public rt::ScriptBehaviour {
 public:
  virtual void LoadSkin(std::shared_ptr<CSkinShowInfo> showInfo, VoidFunc2<int, int> callback) {}
  virtual void LoadSkin(const std::vector<int>& skinIds) {}
  virtual void UpdateSkinColor(int skinColor) {}
  virtual void ShowCustomCameraRT(rt::RawImage* img, int width, int height) {}
  virtual void DestroyPlayer() {}
  virtual void SetTouchPad(rt::GameObject* touch) {}
  virtual void LoadSkinPart(const std::string& part, const std::string& id, bool isAni) {}
  virtual void StartLoad(const std::string& skeleton, bool isShowSpecail) {}

 protected:
  PlayerBase() = default;
};
