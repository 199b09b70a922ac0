#pragma once
// Small layout pieces of the panels: size fitting for texts and headers, a screen-height stretch,
// a stencil-writing image, a minimal image graphic with its property setters, and a marker.
#include "runtime/engine/component.h"
#include "runtime/math/color.h"
#include "runtime/math/vector.h"
#include "runtime/ui/canvas.h"
#include "runtime/ui/layout.h"

namespace rt {
class ContentSizeFitter;
class Sprite;
}  // namespace rt

// Scales its size by the root's height against 640 at its first frame.
class UGUIStretch : public rt::ScriptBehaviour {
 public:
  void Start() override;
};

// A header that is as wide as a short text and wraps a long one at a fixed width.
class UGUITILayout : public rt::ScriptBehaviour {
 public:
  rt::Ref<rt::ContentSizeFitter> contentSizeFitter;
  rt::Ref<rt::RectTransform> rootRT;
  rt::Ref<rt::Text> txt_Content;
  rt::Vector2 m_FixedSize{100, 30};
  void SetText(const std::string& text);
};

// Sizes the two side images after half the text's width whenever it is enabled.
class HTextFitter : public rt::ScriptBehaviour {
 public:
  rt::Ref<rt::Text> m_TxtContent;
  rt::Ref<rt::RectTransform> m_ImgLeft, m_ImgRight;
  float m_fTempValue = 0;
  void OnEnable() override;
};

// Makes its image write a stencil value wherever it draws.
class CustomStencilImag : public rt::ScriptBehaviour, public rt::IMaterialModifier {
 public:
  int32_t stencilValue = 0;
  rt::Ref<rt::Image> img;
  int32_t StencilValue() const { return stencilValue; }
  void SetStencilValue(int32_t v);
  rt::Material* GetModifiedMaterial(rt::Material* baseMaterial) override;
  void Start() override;
  void OnDisable() override;
  void OnDestroy() override;

 private:
  // The variant handed out last (released when replaced).
  rt::Ref<rt::Material> variant_;
};

// A minimal image graphic (the base of round images).
class BaseImage : public rt::MaskableGraphic, public rt::ILayoutElement, public rt::ICanvasRaycastFilter {
 public:
  rt::Ref<rt::Sprite> m_Sprite, m_OverrideSprite;
  rt::Sprite* sprite() const { return m_Sprite.get(); }
  void SetSprite(rt::Sprite* s);
  rt::Sprite* overrideSprite() const { return m_OverrideSprite.get(); }
  void SetOverrideSprite(rt::Sprite* s);
  // The override sprite while set, else the sprite.
  rt::Sprite* activeSprite() const;
  const rt::Texture* mainTexture() const override;
  float pixelsPerUnit() const;
  float minWidth() const override { return 0; }
  float minHeight() const override { return 0; }
  float preferredWidth() const override;
  float preferredHeight() const override;
  float flexibleWidth() const override { return -1; }
  float flexibleHeight() const override { return -1; }
  int layoutPriority() const override { return 0; }
  bool IsRaycastLocationValid(rt::Vector2, const rt::Camera*) const override { return true; }
};

// Only carries a state number for the scenes.
class ControllSpriteShowOrHide : public rt::ScriptBehaviour {
 public:
  int32_t CurrentStatueID = 0;
};

struct SetPropertyUtilityExt {
  // False when all four channels are equal; otherwise stores the new colour.
  static bool SetColor(rt::Color& current, const rt::Color& value);
  // False when both are none or equal; otherwise stores the new value.
  template <class T>
  static bool SetClass(rt::Ref<T>& current, T* value) {
    if ((!current && !value) || current.get() == value) return false;
    current = value;
    return true;
  }
};
