#pragma once
// The entry scene's bundle-download panel: shown when the bundle download finds something to
// fetch, it starts the download and shows its progress and speed until the entry scene goes.
#include <cstdint>
#include <string>

#include "runtime/engine/component.h"
#include "runtime/engine/coroutine.h"

namespace rt {
class Text;
}

class ETPatcherBridge : public rt::ScriptBehaviour {
 public:
  rt::Ref<rt::GameObject> DownlodContent;
  rt::Ref<rt::GameObject> DownlodingContent;
  rt::Ref<rt::Text> ProgressTxt;
  rt::Ref<rt::Text> SpeedTxt;
  rt::Ref<rt::Text> DescriptionTxt;
  // "{temp}" stands for the download size.
  std::string ComfirmWords = "发现版本更新，更新大小约为{temp},是否更新？";

  // A byte count with one decimal place and its unit: 512.0b, 4.0kb, 3.0mb.
  static std::string SizeText(int64_t bytes);

  // Fills the confirmation sentence.
  void Init();
  // The push table's signal: something must be fetched.
  void NeedDownload(const int& value);
  void OnClickDownLoadClick() {}
  void OnClickCancleClick();

  void Awake() override;
  void OnDestroy() override;

 private:
  rt::Routine UpdateProgress();
  void ShowProgress();
  rt::Coroutine progress_;
  bool listening_ = false;
};
