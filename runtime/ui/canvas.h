#pragma once
// Canvases, canvas groups, the scaler, and the graphics drawn on them.
//
// A root canvas in screen space drives its own rectangle: an overlay canvas covers the screen in
// pixels (divided by its scale factor) on the z = 0 plane; a camera canvas stands `planeDistance`
// in front of its camera, facing it and scaled to fill its view (without a camera it acts as an
// overlay). Canvases refresh at the start of each frame and before rendering.
#include <string>
#include <string_view>
#include <vector>

#include "runtime/math/color.h"
#include "runtime/render/font.h"
#include "runtime/render/sprite.h"
#include "runtime/render/texture.h"  // before the camera: its target texture type
#include "runtime/render/camera.h"
#include "runtime/render/text_mesh.h"
#include "runtime/ui/layout.h"
#include "runtime/ui/ui_behaviour.h"

namespace rt {

class Camera;
class Material;
class Texture;

// A component that swaps the material a graphic on its object renders with (stencil writers).
class IMaterialModifier {
 public:
  virtual ~IMaterialModifier() = default;
  virtual Material* GetModifiedMaterial(Material* baseMaterial) = 0;
};

enum class StencilOp {
  Keep = 0,
  Zero = 1,
  Replace = 2,
  IncrementSaturate = 3,
  DecrementSaturate = 4,
  Invert = 5,
  IncrementWrap = 6,
  DecrementWrap = 7
};
enum class CompareFunction {
  Disabled = 0,
  Never = 1,
  Less = 2,
  Equal = 3,
  LessEqual = 4,
  Greater = 5,
  NotEqual = 6,
  GreaterEqual = 7,
  Always = 8
};
enum class ColorWriteMask { Alpha = 1, Blue = 2, Green = 4, Red = 8, All = 15 };

// Shared stencil variants of materials: one per base material and stencil settings, counted.
class StencilMaterial {
 public:
  // The variant writing these settings into "_Stencil", "_StencilOp", "_StencilComp",
  // "_StencilReadMask", "_StencilWriteMask" and "_ColorMask"; null for a null base.
  static Material* Add(Material* baseMat, int stencilID, StencilOp operation, CompareFunction compareFunction,
                       ColorWriteMask colorWriteMask, int readMask = 255, int writeMask = 255);
  // Drops one use of a variant; the last use destroys it.
  static void Remove(Material* customMat);
  static int count();
};

enum class RenderMode { ScreenSpaceOverlay = 0, ScreenSpaceCamera = 1, WorldSpace = 2 };

class Canvas final : public Behaviour {
 public:
  RenderMode renderMode() const { return renderMode_; }
  void SetRenderMode(RenderMode m) { renderMode_ = m; }
  Camera* worldCamera() const { return worldCamera_.get(); }
  void SetWorldCamera(Camera* c) { worldCamera_ = c; }
  float planeDistance() const { return planeDistance_; }
  void SetPlaneDistance(float d) { planeDistance_ = d; }
  // Own order when root or overriding, else the parent canvas's.
  int sortingOrder() const;
  void SetSortingOrder(int o) { sortingOrder_ = o; }
  int sortingLayerID() const;
  void SetSortingLayerID(int id) { sortingLayerID_ = id; }
  bool overrideSorting() const { return overrideSorting_; }
  void SetOverrideSorting(bool on) { overrideSorting_ = on; }
  // Root canvases: the scaler or the code sets it; nested ones read their root's.
  float scaleFactor() const;
  void SetScaleFactor(float f) { scaleFactor_ = f > 0 ? f : scaleFactor_; }
  float referencePixelsPerUnit() const { return referencePixelsPerUnit_; }
  void SetReferencePixelsPerUnit(float v) { referencePixelsPerUnit_ = v; }
  bool isRootCanvas() const;
  Canvas* rootCanvas() const;
  // The camera that sees this canvas's pointer events: null for overlays.
  Camera* eventCamera() const;
  // Where the root canvas is drawn, in screen pixels.
  Rect pixelRect() const;

  // Updates every root canvas's rectangle and its scaler (the frame hooks call it).
  static void ForceUpdateCanvases();
  void Awake() override;
  void OnEnable() override;
  void OnDisable() override;
  // Enabled canvases, in the order they were enabled (kept so per-frame passes need no search).
  static const std::vector<Canvas*>& enabledCanvases();

 private:
  void UpdateRoot();
  RenderMode renderMode_ = RenderMode::ScreenSpaceOverlay;
  Ref<Camera> worldCamera_;
  float planeDistance_ = 100;
  int sortingOrder_ = 0;
  int sortingLayerID_ = 0;
  bool overrideSorting_ = false;
  float scaleFactor_ = 1;
  float referencePixelsPerUnit_ = 100;
};

// Scales a root canvas with the screen.
class CanvasScaler final : public UIBehaviour {
 public:
  enum class ScaleMode { ConstantPixelSize, ScaleWithScreenSize, ConstantPhysicalSize };
  enum class ScreenMatchMode { MatchWidthOrHeight, Expand, Shrink };
  ScaleMode uiScaleMode = ScaleMode::ConstantPixelSize;
  float scaleFactor = 1;  // constant pixel size
  Vector2 referenceResolution{800, 600};
  ScreenMatchMode screenMatchMode = ScreenMatchMode::MatchWidthOrHeight;
  float matchWidthOrHeight = 0;  // 0 width, 1 height
  float referencePixelsPerUnit = 100;
  // The factor for the current screen.
  float ComputeScaleFactor() const;
};

class ICanvasRaycastFilter {
 public:
  virtual ~ICanvasRaycastFilter() = default;
  virtual bool IsRaycastLocationValid(Vector2 screenPoint, const Camera* eventCamera) const = 0;
};

class CanvasGroup final : public Behaviour, public ICanvasRaycastFilter {
 public:
  float alpha() const { return alpha_; }
  void SetAlpha(float a) { alpha_ = Math::Clamp01(a); }
  bool interactable() const { return interactable_; }
  void SetInteractable(bool on) { interactable_ = on; }
  bool blocksRaycasts() const { return blocksRaycasts_; }
  void SetBlocksRaycasts(bool on) { blocksRaycasts_ = on; }
  bool ignoreParentGroups() const { return ignoreParentGroups_; }
  void SetIgnoreParentGroups(bool on) { ignoreParentGroups_ = on; }
  bool IsRaycastLocationValid(Vector2, const Camera*) const override { return blocksRaycasts_; }

 private:
  float alpha_ = 1;
  bool interactable_ = true, blocksRaycasts_ = true, ignoreParentGroups_ = false;
};

// The quads a graphic is made of, in the rectangle's local space.
class VertexHelper {
 public:
  struct Quad {
    Rect rect;
    Rect uv{0, 0, 1, 1};
    Color color = Color::white;
  };
  void AddQuad(const Rect& rect, const Rect& uv, Color color) { quads_.push_back({rect, uv, color}); }
  void Clear() { quads_.clear(); }
  int currentQuadCount() const { return int(quads_.size()); }
  const std::vector<Quad>& quads() const { return quads_; }

 private:
  std::vector<Quad> quads_;
};

// Something drawn on a canvas.
class Graphic : public UIBehaviour {
 public:
  // The mesh: by default one quad over the rectangle in the graphic's colour. A graphic that only
  // catches pointer events clears it.
  virtual void OnPopulateMesh(VertexHelper& vh) const;
  // The texture the mesh samples; null draws plain colour.
  virtual const Texture* mainTexture() const { return nullptr; }
  Color color() const { return color_; }
  void SetColor(Color c);
  bool raycastTarget() const { return raycastTarget_; }
  void SetRaycastTarget(bool on) { raycastTarget_ = on; }
  // The nearest canvas at or above the object.
  Canvas* canvas() const;
  // Draw order within the root canvas (hierarchy order); -1 when not on an active canvas.
  int depth() const;
  // Filters of the object and its parents (groups, masks) up to an overriding canvas.
  virtual bool Raycast(Vector2 screenPoint, const Camera* eventCamera) const;
  // Colour times the alpha of the enclosing canvas groups.
  float inheritedAlpha() const;
  // The material set on the graphic (null: the default UI material).
  Material* material() const;
  void SetMaterial(Material* m);
  // The material after the object's material modifiers, in component order.
  Material* materialForRendering() const;

  // Rebuild bookkeeping: which parts changed since the canvas last drew.
  bool verticesDirty = true, materialDirty = true;
  void SetAllDirty();
  void SetVerticesDirty() { verticesDirty = true; }
  void SetMaterialDirty() { materialDirty = true; }
  void SetLayoutDirty();
  void OnRectTransformDimensionsChange() override { verticesDirty = true; }

 private:
  Color color_ = Color::white;
  bool raycastTarget_ = true;
  Ref<Material> material_;
};

class MaskableGraphic : public Graphic {
 public:
  bool maskable() const { return maskable_; }
  void SetMaskable(bool on) {
    maskable_ = on;
    SetMaterialDirty();
  }
  // Nesting depth of stencil masks above (0: none).
  int stencilDepth() const;

 private:
  bool maskable_ = true;
};

class Image : public MaskableGraphic, public ILayoutElement {
 public:
  enum class Type { Simple, Sliced, Tiled, Filled };
  enum class FillMethod { Horizontal, Vertical, Radial90, Radial180, Radial360 };
  Type type() const { return type_; }
  void SetType(Type t) {
    type_ = t;
    SetVerticesDirty();
  }
  FillMethod fillMethod() const { return fillMethod_; }
  void SetFillMethod(FillMethod m) {
    fillMethod_ = m;
    SetVerticesDirty();
  }
  float fillAmount() const { return fillAmount_; }
  void SetFillAmount(float a) {
    fillAmount_ = Math::Clamp01(a);
    SetVerticesDirty();
  }
  bool fillClockwise() const { return fillClockwise_; }
  void SetFillClockwise(bool on) {
    fillClockwise_ = on;
    SetVerticesDirty();
  }
  int fillOrigin() const { return fillOrigin_; }
  void SetFillOrigin(int o) {
    fillOrigin_ = o;
    SetVerticesDirty();
  }
  Sprite* sprite() const { return sprite_.get(); }
  void SetSprite(Sprite* s);
  // Shown instead of the sprite while set.
  Sprite* overrideSprite() const { return overrideSprite_ ? overrideSprite_.get() : sprite_.get(); }
  void SetOverrideSprite(Sprite* s);
  // Sprite pixels per canvas unit: the sprite's pixels per unit over the canvas's reference.
  float pixelsPerUnit() const;
  bool preserveAspect() const { return preserveAspect_; }
  void SetPreserveAspect(bool on) {
    preserveAspect_ = on;
    SetVerticesDirty();
  }
  float minWidth() const override { return 0; }
  float minHeight() const override { return 0; }
  // The shown sprite's size in canvas units; 0 without a sprite.
  float preferredWidth() const override;
  float preferredHeight() const override;

 private:
  Ref<Sprite> sprite_, overrideSprite_;
  Type type_ = Type::Simple;
  FillMethod fillMethod_ = FillMethod::Radial360;
  float fillAmount_ = 1;
  bool fillClockwise_ = true;
  int fillOrigin_ = 0;
  bool preserveAspect_ = false;
};

class RawImage final : public MaskableGraphic {
 public:
  Texture* texture() const { return texture_.get(); }
  void SetTexture(Texture* t);
  // Normalised part of the texture shown.
  Rect uvRect() const { return uvRect_; }
  void SetUvRect(const Rect& r) {
    uvRect_ = r;
    SetVerticesDirty();
  }

 private:
  Ref<Texture> texture_;
  Rect uvRect_{0, 0, 1, 1};
};

enum class HorizontalWrapMode { Wrap, Overflow };
enum class VerticalWrapMode { Truncate, Overflow };

class Text final : public MaskableGraphic, public ILayoutElement {
 public:
  ~Text() override;
  const std::string& text() const { return text_; }
  // The text keeps its room; one that outgrows it takes a dropped text's room where one is kept.
  void SetText(std::string_view t);
  // Null means the built-in default font.
  Font* font() const;
  void SetFont(Font* f) {
    font_ = f;
    SetAllDirty();
  }
  int fontSize() const { return fontSize_; }
  void SetFontSize(int s) {
    fontSize_ = s;
    SetAllDirty();
  }
  FontStyle fontStyle() const { return fontStyle_; }
  void SetFontStyle(FontStyle s) {
    fontStyle_ = s;
    SetAllDirty();
  }
  TextAnchor alignment() const { return alignment_; }
  void SetAlignment(TextAnchor a) {
    alignment_ = a;
    SetVerticesDirty();
  }
  float lineSpacing() const { return lineSpacing_; }
  void SetLineSpacing(float s) {
    lineSpacing_ = s;
    SetAllDirty();
  }
  HorizontalWrapMode horizontalOverflow() const { return hOverflow_; }
  void SetHorizontalOverflow(HorizontalWrapMode m) {
    hOverflow_ = m;
    SetAllDirty();
  }
  VerticalWrapMode verticalOverflow() const { return vOverflow_; }
  void SetVerticalOverflow(VerticalWrapMode m) {
    vOverflow_ = m;
    SetAllDirty();
  }
  bool supportRichText() const { return richText_; }
  void SetSupportRichText(bool on) {
    richText_ = on;
    SetAllDirty();
  }

  // One line's width from the font's advance table.
  float preferredWidth() const override;
  // Lines wrapped at the rectangle's width (unless overflowing) times the line height.
  float preferredHeight() const override;
  float minWidth() const override { return 0; }
  float minHeight() const override { return 0; }

 private:
  std::string text_;
  Ref<Font> font_;
  int fontSize_ = 14;
  FontStyle fontStyle_ = FontStyle::Normal;
  TextAnchor alignment_ = TextAnchor::UpperLeft;
  float lineSpacing_ = 1;
  HorizontalWrapMode hOverflow_ = HorizontalWrapMode::Wrap;
  VerticalWrapMode vOverflow_ = VerticalWrapMode::Truncate;
  bool richText_ = true;
};

// Clips children to its graphic's rectangle (stencil); pointer events outside it do not reach them.
class Mask : public UIBehaviour, public ICanvasRaycastFilter {
 public:
  bool showMaskGraphic() const { return showMaskGraphic_; }
  void SetShowMaskGraphic(bool on) { showMaskGraphic_ = on; }
  bool IsRaycastLocationValid(Vector2 screenPoint, const Camera* eventCamera) const override;

 private:
  bool showMaskGraphic_ = true;
};

// Rectangular clipping without a stencil.
class RectMask2D final : public UIBehaviour, public ICanvasRaycastFilter {
 public:
  bool IsRaycastLocationValid(Vector2 screenPoint, const Camera* eventCamera) const override;
};

}  // namespace rt
