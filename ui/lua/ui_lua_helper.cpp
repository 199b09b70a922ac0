/*
 * Guards and adapts the calls by which scripts attach listeners to UI controls, detach them, and
 * change pictures or dropdown options. Every operation is static and keeps no state: the callback
 * is moved into the control's own event, which holds it until the listeners are cleared. Bad
 * arguments make a call do nothing, without a log line. The registration at the end publishes the
 * operations by name.
 */
#include "ui/lua/ui_lua_helper.h"

#include "runtime/engine/type_registry.h"
#include "runtime/ui/canvas.h"
#include "runtime/ui/widgets.h"

void UILuaHelper::ButtonOnClick(rt::Button* btn, std::function<void()> cb) {
  // An empty std::function throws std::bad_function_call when called, so it is refused here and
  // never reaches the click event.
  if (!btn || !cb) return;
  btn->onClick().AddListener(std::move(cb));
}

void UILuaHelper::InputFieldOnValueChanged(rt::InputField* input, std::function<void(const std::string&)> cb) {
  if (!input || !cb) return;
  input->onValueChanged().AddListener(std::move(cb));
}

void UILuaHelper::InputFieldOnEndEdit(rt::InputField* input, std::function<void(const std::string&)> cb) {
  if (!input) return;
  // The empty test sits inside the listener because one is added in either case; without it,
  // ending an edit would throw for a missing callback.
  input->onEndEdit().AddListener([cb = std::move(cb)](const std::string& text) {
    if (cb) cb(text);
  });
}

void UILuaHelper::SliderOnValueChanged(rt::Slider* obj, std::function<void(float)> cb) {
  if (!obj || !cb) return;
  obj->onValueChanged().AddListener(std::move(cb));
}

void UILuaHelper::ScrollRectOnValueChanged(rt::ScrollRect* obj, std::function<void(float, float)> cb) {
  if (!obj || !cb) return;
  // The event delivers one vector, while the callback takes two numbers, so a small adapter splits
  // it.
  obj->onValueChanged().AddListener([cb = std::move(cb)](rt::Vector2 p) { cb(p.x, p.y); });
}

void UILuaHelper::ToggleOnValueChanged(rt::Toggle* obj, std::function<void(bool)> cb) {
  if (!obj || !cb) return;
  obj->onValueChanged().AddListener(std::move(cb));
}

void UILuaHelper::DropDownOnValueChanged(rt::Dropdown* obj, std::function<void(int)> cb) {
  if (!obj || !cb) return;
  obj->onValueChanged().AddListener(std::move(cb));
}

void UILuaHelper::ButtonClearOnClick(rt::Button* btn) {
  if (btn) btn->onClick().RemoveAllListeners();
}
void UILuaHelper::InputFieldClearOnValueChanged(rt::InputField* input) {
  if (input) input->onValueChanged().RemoveAllListeners();
}
void UILuaHelper::InputFieldClearOnEndEdit(rt::InputField* input) {
  if (input) input->onEndEdit().RemoveAllListeners();
}
void UILuaHelper::SliderClearOnValueChanged(rt::Slider* obj) {
  if (obj) obj->onValueChanged().RemoveAllListeners();
}
void UILuaHelper::ScrollRectClearOnValueChanged(rt::ScrollRect* obj) {
  if (obj) obj->onValueChanged().RemoveAllListeners();
}
void UILuaHelper::ToggleClearOnValueChanged(rt::Toggle* obj) {
  if (obj) obj->onValueChanged().RemoveAllListeners();
}
void UILuaHelper::DropDownClearOnValueChanged(rt::Dropdown* obj) {
  if (obj) obj->onValueChanged().RemoveAllListeners();
}

void UILuaHelper::ImageSetImage(rt::Image* img, rt::Sprite* sp2) {
  // A null sprite leaves the present picture in place, so this call cannot blank an image.
  if (img && sp2) img->SetSprite(sp2);
}

void UILuaHelper::DropDownAddOptionWithText(rt::Dropdown* obj, const rt::Variant& txt) {
  // The kind is tested before the text is read, and other kinds are not converted: the number 5
  // adds nothing, the string "5" adds one option.
  if (!obj || txt.kind() != rt::VariantKind::String || txt.AsString().empty()) return;
  obj->AddOptions({rt::Dropdown::OptionData{txt.AsString(), {}}});
}

void UILuaHelper::DropDownAddOptionWithSprite(rt::Dropdown* obj, rt::Sprite* sp2) {
  if (!obj || !sp2) return;
  // The option carries an empty caption, so only its picture tells it apart.
  obj->AddOptions({rt::Dropdown::OptionData{"", sp2}});
}

void UILuaHelper::DropDownAddOption(rt::Dropdown* obj, rt::Sprite* sp2, const rt::Variant& txt) {
  // Only the kind of the text matters here: "" with a sprite adds an option, while a nil text adds
  // none.
  if (!obj || !sp2 || txt.kind() != rt::VariantKind::String) return;
  obj->AddOptions({rt::Dropdown::OptionData{txt.AsString(), sp2}});
}

// The quoted names are separate from the C++ names, so renaming a method here changes what callers
// by name must use.
RT_TYPE(UILuaHelper) {
  t.Method("ButtonOnClick", &UILuaHelper::ButtonOnClick);
  t.Method("InputFieldOnValueChanged", &UILuaHelper::InputFieldOnValueChanged);
  t.Method("InputFieldOnEndEdit", &UILuaHelper::InputFieldOnEndEdit);
  t.Method("SliderOnValueChanged", &UILuaHelper::SliderOnValueChanged);
  t.Method("ScrollRectOnValueChanged", &UILuaHelper::ScrollRectOnValueChanged);
  t.Method("ToggleOnValueChanged", &UILuaHelper::ToggleOnValueChanged);
  t.Method("DropDownOnValueChanged", &UILuaHelper::DropDownOnValueChanged);
  t.Method("ButtonClearOnClick", &UILuaHelper::ButtonClearOnClick);
  t.Method("InputFieldClearOnValueChanged", &UILuaHelper::InputFieldClearOnValueChanged);
  t.Method("InputFieldClearOnEndEdit", &UILuaHelper::InputFieldClearOnEndEdit);
  t.Method("SliderClearOnValueChanged", &UILuaHelper::SliderClearOnValueChanged);
  t.Method("ScrollRectClearOnValueChanged", &UILuaHelper::ScrollRectClearOnValueChanged);
  t.Method("ToggleClearOnValueChanged", &UILuaHelper::ToggleClearOnValueChanged);
  t.Method("DropDownClearOnValueChanged", &UILuaHelper::DropDownClearOnValueChanged);
  t.Method("ImageSetImage", &UILuaHelper::ImageSetImage);
  t.Method("DropDownAddOptionWithText", &UILuaHelper::DropDownAddOptionWithText);
  t.Method("DropDownAddOptionWithSprite", &UILuaHelper::DropDownAddOptionWithSprite);
  t.Method("DropDownAddOption", &UILuaHelper::DropDownAddOption);
}
