/*
 * Runs the second layer panel and passes its layer commands to EditorLayerMgr. The first OnEnable
 * finds the controls by path, binds their clicks and calls LoadListView to build the rows; later
 * activations skip all of it. A delete takes two steps: ShowMsgBox opens the box, then OnClickOK
 * deletes the layer in deletedLayerIndex or OnClickCancel just closes the box.
 */
#include "editor_panels/panels/ui_panel_layer.h"

#include "editor/core/editor_layer_mgr.h"
#include "editor_panels/panels/panel_find.h"
#include "runtime/engine/log.h"
#include "runtime/engine/statics.h"
#include "runtime/engine/type_registry.h"
#include "runtime/ui/rect_transform.h"
#include "runtime/ui/widgets.h"

// Clears the private ins_ for RT_STATIC_RESET. It is a named struct so that the class can declare
// it a friend.
struct UIPanelLayerReset {
  static void Run() { UIPanelLayer::ins_.reset(); }
};
RT_STATIC_RESET(UIPanelLayer, { UIPanelLayerReset::Run(); });

RT_TYPE(UIPanelLayer, rt::ScriptBehaviour) { t.Field("deletedLayerIndex", &UIPanelLayer::deletedLayerIndex); }

void UIPanelLayer::Awake() { ins_ = this; }

void UIPanelLayer::OnDestroy() {
  // A newer panel may have taken over ins_ in its Awake, so only the panel that still holds it
  // clears it.
  if (ins_.get() == this) ins_.reset();
}

void UIPanelLayer::OnEnable() {
  if (built_) return;
  built_ = true;
  btnSave = PanelFind::Get<rt::Button>(this, "Top/btnSave");
  btnClose = PanelFind::Get<rt::Button>(this, "Top/btnClose");
  btnAddBackDec = PanelFind::Get<rt::Button>(this, "Mid/btnAddBackDec");
  btnAddForeDec = PanelFind::Get<rt::Button>(this, "Mid/btnAddForeDec");
  messageBox = PanelFind::Object(this, "Bottom/MessageBox");
  btnOK = PanelFind::Get<rt::Button>(this, "Bottom/MessageBox/btnOK");
  btnCancel = PanelFind::Get<rt::Button>(this, "Bottom/MessageBox/btnCancel");
  // This may stay empty: Build then puts the rows under the panel's own transform, and Resize does
  // nothing.
  rows.content = PanelFind::Get<rt::RectTransform>(this, "Mid/List/Viewport/ListContent");
  PanelFind::Bind(this, btnSave.get(), &UIPanelLayer::OnClickSave);
  PanelFind::Bind(this, btnClose.get(), &UIPanelLayer::OnClickClose);
  PanelFind::Bind(this, btnAddBackDec.get(), &UIPanelLayer::OnClickAddbackdec);
  PanelFind::Bind(this, btnAddForeDec.get(), &UIPanelLayer::OnClickAddforedec);
  PanelFind::Bind(this, btnOK.get(), &UIPanelLayer::OnClickOK);
  PanelFind::Bind(this, btnCancel.get(), &UIPanelLayer::OnClickCancel);
  LoadListView();
}

void UIPanelLayer::LoadListView() {
  rows.Build(transform());
  ResizeContent(GetLayerCount());
  Refresh();
}

void UIPanelLayer::Show() { gameObject()->SetActive(true); }

void UIPanelLayer::Hide() { gameObject()->SetActive(false); }

void UIPanelLayer::ShowMsgBox() {
  if (rt::GameObject* box = messageBox.get()) box->SetActive(true);
}

// Layer 3 is items[2]. An index below 1, such as the -1 that stands for no edit layer, or one past
// the last row is ignored.
void UIPanelLayer::OnUnSelectLayer(int index) {
  if (index < 1 || size_t(index) > rows.items.size()) return;
  if (UIPanelLayerItem* row = rows.items[size_t(index - 1)].get()) row->OnUnSelect();
}

void UIPanelLayer::OnClickSave() { rt::Debug::Log("OnClickBtnSave"); }

void UIPanelLayer::OnClickAddbackdec() { EditorLayerMgr::ins()->CreateBackDecLayer(); }

void UIPanelLayer::OnClickAddforedec() { EditorLayerMgr::ins()->CreateForeDecLayer(); }

void UIPanelLayer::OnClickOK() {
  if (rt::GameObject* box = messageBox.get()) box->SetActive(false);
  // Both values must name a layer: -1 means no edit layer and 0 means no layer to delete. The box
  // closes in either case.
  if (EditorLayerMgr::ins()->curEditLayer != -1 && deletedLayerIndex > 0)
    EditorLayerMgr::ins()->DeleteLayer(deletedLayerIndex);
}

void UIPanelLayer::OnClickCancel() {
  if (rt::GameObject* box = messageBox.get()) box->SetActive(false);
}

void UIPanelLayer::OnBeginDrag(rt::PointerEventData& e) { drag.Begin(GetComponent<rt::RectTransform>(), e); }

void UIPanelLayer::OnDrag(rt::PointerEventData& e) { drag.Drag(GetComponent<rt::RectTransform>(), e); }
