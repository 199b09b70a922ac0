/*
 * Opens the tutorial box with the text of an editing step. Each ShowGuideStep hands its own once
 * flag and two texts to Show, which drops the call if the flag is set or a test play has taken
 * place, and otherwise sets the flag, keeps the texts, fills the labels and opens the box. A click
 * on the box's button comes back through OnClickOk and closes it.
 */
#include "editor_panels/panels/ui_editor_guide.h"

#include "editor/core/map_editor_mgr.h"
#include "runtime/engine/game_object.h"
#include "runtime/engine/type_registry.h"
#include "runtime/ui/canvas.h"
#include "runtime/ui/widgets.h"

RT_TYPE(UIEditorGuide, rt::ScriptBehaviour) {
  using G = UIEditorGuide;
  t.Field("txt_center", &G::txt_center);
  t.Field("txt_tip", &G::txt_tip);
  t.Field("hide", &G::hide);
  t.Method("OnClickOk", &G::OnClickOk);
  t.Method("SetVisible", &G::SetVisible);
}

void UIEditorGuide::Awake() {
  ins_ = this;
  auto* button = hide ? hide->GetComponent<rt::Button>() : nullptr;
  if (!button) return;
  rt::Ref<UIEditorGuide> self(this);
  // The listener holds a Ref instead of a raw this, so a click that arrives after the guide is
  // gone finds null and does nothing.
  button->onClick().AddListener([self] {
    if (UIEditorGuide* g = self.get()) g->OnClickOk();
  });
}

void UIEditorGuide::SetVisible(bool visible) {
  if (rt::GameObject* box = hide.get()) box->SetActive(visible);
}

void UIEditorGuide::Show(bool& once, const char* centre, const char* tip) {
  // A call refused because of HasPreview leaves the flag false.
  if (once || MapEditorMgr::ins()->HasPreview) return;
  once = true;
  centreText = centre;
  tipText = tip;
  if (rt::Text* t = txt_center.get()) t->SetText(centre);
  if (rt::Text* t = txt_tip.get()) t->SetText(tip);
  SetVisible(true);
}

void UIEditorGuide::ShowGuideStep1() {
  Show(s1,
       "教程：顶部点击“画笔”可以在“画笔”与“橡皮”之间切换。“画笔”为添加组件，“橡皮”为删除组件，“手指”为编辑组件，“网格”为辅助对齐，“撤销”可以协助恢复误操作，“运行”可以试玩关卡。底部为各种类型组件展示待选。",
       "点击屏幕开始关卡设计");
}

void UIEditorGuide::ShowGuideStep2() {
  Show(
      s2,
      "教程：你必须设置4个出生点位置，拖动图中1P，2P,3P,4P位置到你想设置的出生点位即可，尽量不要把出生点位设置在比较尴尬的位置哦",
      "点击屏幕开始设置出生点");
}

void UIEditorGuide::ShowGuideStep3() {
  Show(
      s3,
      "你可以设置4个枪支掉落点，每个枪支掉落点可以设置0-5把武器掉落（武器掉落时间间隔为10秒）；点击武器掉落点后在底部点击你想要掉落的枪支，按顺序点击1-5把枪即设置完成。",
      "点击屏幕开始设置枪支掉落");
}
