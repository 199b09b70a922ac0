/*
 * Fits elements to what their text, sprite or topmost parent measures, and supplies a stencil
 * material for images. UGUIStretch measures at Start, HTextFitter on each enabling and
 * UGUITILayout on each SetText. CustomStencilImag remembers the material variant it holds, so that
 * each one it adds is also removed. BaseImage derives its texture and preferred size from
 * activeSprite, where the override sprite wins.
 */
#include "ui/widgets/ui_fitters.h"

#include "runtime/engine/game_object.h"
#include "runtime/engine/transform.h"
#include "runtime/engine/type_registry.h"
#include "runtime/render/material.h"
#include "runtime/render/sprite.h"
#include "runtime/render/texture.h"
#include "runtime/ui/rect_transform.h"

// ---- stretch ----

void UGUIStretch::Start() {
  rt::Transform* top = transform()->parent();
  if (!top) return;
  while (top->parent()) top = top->parent();
  auto* rootRect = top->gameObject()->GetComponent<rt::RectTransform>();
  auto* self = GetComponent<rt::RectTransform>();
  if (!rootRect || !self) return;
  // A root height of 630 gives the factor 1 and 1270 gives 2. The result is multiplied into the
  // current size, so running this twice would scale twice.
  self->SetSizeDelta(self->sizeDelta() * ((rootRect->sizeDelta().y + 10) / 640));
}

// ---- header ----

void UGUITILayout::SetText(const std::string& text) {
  rt::ContentSizeFitter* fitter = contentSizeFitter.get();
  rt::RectTransform* root = rootRT.get();
  rt::Text* txt = txt_Content.get();
  if (!fitter || !root || !txt) return;
  // The first attempt is a single line: the width follows the text and the height stays fixed.
  fitter->SetHorizontalFit(rt::ContentSizeFitter::FitMode::PreferredSize);
  fitter->SetVerticalFit(rt::ContentSizeFitter::FitMode::Unconstrained);
  root->SetSizeDelta(m_FixedSize);
  txt->SetText(text);
  // With a fixed width of 300, a text 200 wide stays on one line; one 420 wide goes back to width
  // 300 and grows in height instead.
  if (txt->preferredWidth() > m_FixedSize.x) {
    root->SetSizeDelta(m_FixedSize);
    fitter->SetHorizontalFit(rt::ContentSizeFitter::FitMode::Unconstrained);
    fitter->SetVerticalFit(rt::ContentSizeFitter::FitMode::PreferredSize);
    txt->SetText(text);
  }
  // Rebuilding now lets a caller read the final size right after this call, without waiting for
  // the next layout pass.
  rt::LayoutRebuilder::ForceRebuildLayoutImmediate(root);
}

// ---- side images ----

void HTextFitter::OnEnable() {
  rt::Text* txt = m_TxtContent.get();
  if (!txt) return;
  // Each side image gets half the text width plus 3, so a text 100 wide gives 53; the height is
  // kept.
  const float w = txt->preferredWidth() * 0.5f + 3;
  for (const auto& side : {m_ImgLeft, m_ImgRight})
    if (rt::RectTransform* r = side.get()) r->SetSizeDelta({w, r->sizeDelta().y});
  m_fTempValue = w;
}

// ---- stencil writer ----

void CustomStencilImag::SetStencilValue(int32_t v) {
  if (v == stencilValue) return;
  stencilValue = v;
  // A dirty material makes the image ask for its modified material again, which picks up the new
  // value.
  if (rt::Image* i = img.get()) i->SetMaterialDirty();
}

rt::Material* CustomStencilImag::GetModifiedMaterial(rt::Material* baseMaterial) {
  // Always with Replace writes the value wherever the image draws. Adding before removing keeps a
  // shared variant alive when old and new are the same one.
  rt::Material* made = rt::StencilMaterial::Add(baseMaterial, stencilValue, rt::StencilOp::Replace,
                                                rt::CompareFunction::Always, rt::ColorWriteMask::All, 255, 255);
  // One use held at a time: the shared variant is released when this one replaces it.
  if (rt::Material* old = variant_.get()) rt::StencilMaterial::Remove(old);
  variant_ = made;
  return made;
}

void CustomStencilImag::Start() {
  if (!img) img = GetComponent<rt::Image>();
}

void CustomStencilImag::OnDisable() {
  if (rt::Material* old = variant_.get()) rt::StencilMaterial::Remove(old);
  // With the reference cleared, the second run from OnDestroy finds nothing to release, so the
  // variant is not removed twice.
  variant_.reset();
  if (rt::Image* i = img.get()) i->SetMaterialDirty();
}

void CustomStencilImag::OnDestroy() { OnDisable(); }

// ---- minimal image ----

void BaseImage::SetSprite(rt::Sprite* s) {
  if (SetPropertyUtilityExt::SetClass(m_Sprite, s)) SetAllDirty();
}

void BaseImage::SetOverrideSprite(rt::Sprite* s) {
  if (SetPropertyUtilityExt::SetClass(m_OverrideSprite, s)) SetAllDirty();
}

rt::Sprite* BaseImage::activeSprite() const {
  if (rt::Sprite* o = m_OverrideSprite.get()) return o;
  return m_Sprite.get();
}

const rt::Texture* BaseImage::mainTexture() const {
  rt::Sprite* s = activeSprite();
  if (s && s->texture()) return s->texture();
  // Without a sprite the white texture lets the image still draw, as a flat area of its colour.
  return rt::Texture2D::whiteTexture();
}

float BaseImage::pixelsPerUnit() const {
  const float spritePpu = m_Sprite ? m_Sprite->pixelsPerUnit() : 100;
  rt::Canvas* c = canvas();
  const float ref = c ? c->referencePixelsPerUnit() : 100;
  // A sprite at 200 pixels per unit on a canvas at 100 gives 2, so 300 pixels become a preferred
  // width of 150. The fallback to 100 avoids dividing by zero.
  return spritePpu / (ref > 0 ? ref : 100);
}

float BaseImage::preferredWidth() const {
  rt::Sprite* s = activeSprite();
  return s ? s->rect().width / pixelsPerUnit() : 0;
}

float BaseImage::preferredHeight() const {
  rt::Sprite* s = activeSprite();
  return s ? s->rect().height / pixelsPerUnit() : 0;
}

bool SetPropertyUtilityExt::SetColor(rt::Color& current, const rt::Color& value) {
  // The comparison is exact, and false tells the caller that nothing needs redrawing.
  if (current.r == value.r && current.g == value.g && current.b == value.b && current.a == value.a) return false;
  current = value;
  return true;
}

RT_TYPE(UGUIStretch, rt::ScriptBehaviour) {}
RT_TYPE(UGUITILayout, rt::ScriptBehaviour) {
  t.Field("contentSizeFitter", &UGUITILayout::contentSizeFitter);
  t.Field("rootRT", &UGUITILayout::rootRT);
  t.Field("txt_Content", &UGUITILayout::txt_Content);
  t.Field("m_FixedSize", &UGUITILayout::m_FixedSize);
  t.Method("SetText", &UGUITILayout::SetText);
}
RT_TYPE(HTextFitter, rt::ScriptBehaviour) {
  t.Field("m_TxtContent", &HTextFitter::m_TxtContent);
  t.Field("m_ImgLeft", &HTextFitter::m_ImgLeft);
  t.Field("m_ImgRight", &HTextFitter::m_ImgRight);
  t.Field("m_fTempValue", &HTextFitter::m_fTempValue);
}
RT_TYPE(CustomStencilImag, rt::ScriptBehaviour) {
  t.Field("stencilValue", &CustomStencilImag::stencilValue);
  t.Field("img", &CustomStencilImag::img);
  // Writing this property refreshes the material; writing the plain field above does not.
  t.Property("StencilValue", &CustomStencilImag::StencilValue, &CustomStencilImag::SetStencilValue);
}
RT_TYPE(BaseImage, rt::MaskableGraphic) {
  t.Field("m_Sprite", &BaseImage::m_Sprite);
  t.Field("m_OverrideSprite", &BaseImage::m_OverrideSprite);
}
RT_TYPE(ControllSpriteShowOrHide, rt::ScriptBehaviour) {
  t.Field("CurrentStatueID", &ControllSpriteShowOrHide::CurrentStatueID);
}
