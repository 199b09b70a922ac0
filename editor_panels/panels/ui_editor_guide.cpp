#include "editor_panels/panels/ui_editor_guide.h"

#include "editor/core/map_editor_mgr.h"
#include "runtime/engine/type_registry.h"

RT_TYPE(UIEditorGuide, rt::ScriptBehaviour) {}

void UIEditorGuide::Show(bool& once, const char* centre, const char* tip) {
  if (once || MapEditorMgr::ins()->HasPreview) return;
  once = true;
  centreText = centre;
  tipText = tip;
  shown = true;
}

void UIEditorGuide::ShowGuideStep2() {
  Show(
      step2Shown_,
      "教程：你必须设置4个出生点位置，拖动图中1P，2P,3P,4P位置到你想设置的出生点位即可，尽量不要把出生点位设置在比较尴尬的位置哦",
      "点击屏幕开始设置出生点");
}

void UIEditorGuide::ShowGuideStep3() {
  Show(
      step3Shown_,
      "你可以设置4个枪支掉落点，每个枪支掉落点可以设置0-5把武器掉落（武器掉落时间间隔为10秒）；点击武器掉落点后在底部点击你想要掉落的枪支，按顺序点击1-5把枪即设置完成。",
      "点击屏幕开始设置枪支掉落");
}
