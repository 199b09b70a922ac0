/*
 * Fits root canvases to the screen or their camera, and answers what graphics need for drawing and
 * hit testing: order, alpha, mask depth, preferred size and material. Frame hooks walk the list of
 * enabled canvases, and each root takes its scale factor from its scaler, then its size and pose
 * from the pixel rectangle. Nested canvases get scale, camera and rectangle from their root.
 * Setters on graphics mark them dirty and, where the size may change, queue a layout rebuild that
 * the render hook runs after the canvases are updated. Masked materials come from a shared,
 * counted cache in which each Add needs a matching Remove.
 */
#include "runtime/ui/canvas.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>

#include "runtime/engine/engine.h"
#include "runtime/engine/game_object.h"
#include "runtime/engine/nested_scratch.h"
#include "runtime/engine/string_room.h"
#include "runtime/render/material.h"
#include "runtime/render/texture.h"  // before the camera: its target texture type
#include "runtime/render/camera.h"
#include "runtime/render/screen.h"
#include "runtime/ui/canvas_renderer.h"
#include "runtime/engine/statics.h"
#include "runtime/render/texture.h"

namespace rt {
namespace {

// Canvases follow the screen before input is handled and again before anything is drawn.
const bool kHooked = [] {
  Engine::AddHook(Engine::Phase::FrameStart, [] { Canvas::ForceUpdateCanvases(); });
  // Canvases come first because the layout pass works from the sizes they set.
  Engine::AddHook(Engine::Phase::Render, [] {
    Canvas::ForceUpdateCanvases();
    LayoutRebuilder::RebuildPending();
  });
  return true;
}();

// Holds raw pointers in the order the canvases were enabled; OnDisable has to remove a canvas
// before it goes away.
std::vector<Canvas*>& Enabled() {
  static std::vector<Canvas*> v;
  return v;
}
// Objects vanish without callbacks in a reset.
RT_STATIC_RESET_ORDERED(EnabledCanvases, -90, { Enabled().clear(); });

// Bit-exact: a write whose values are already there still dirties the whole tree below the root.
bool Same(float a, float b) { return std::bit_cast<uint32_t>(a) == std::bit_cast<uint32_t>(b); }
// Comparing bits makes 0.0 and -0.0 differ, while a NaN matches the same NaN, so an undefined
// value is not written again each frame.
bool Same(const Vector3& a, const Vector3& b) { return Same(a.x, b.x) && Same(a.y, b.y) && Same(a.z, b.z); }
bool Same(const Quaternion& a, const Quaternion& b) {
  return Same(a.x, b.x) && Same(a.y, b.y) && Same(a.z, b.z) && Same(a.w, b.w);
}

// Puts a root canvas at a world pose and uniform scale; when the transform already holds the local
// values the write would give it, nothing is written (the screen rarely changes between frames).
void PlaceRoot(Transform* t, const Vector3& position, const Quaternion& rotation, float scale) {
  const Transform* parent = t->parent();
  // The position and rotation arrive in world space, so they are converted to the parent's space
  // to compare with what the transform stores. The scale is taken as local already.
  const Vector3 localPosition = parent ? parent->InverseTransformPoint(position) : position;
  const Quaternion localRotation = parent ? Quaternion::Inverse(parent->rotation()) * rotation : rotation;
  const Vector3 localScale(scale, scale, scale);
  if (Same(t->localPosition(), localPosition) && Same(t->localRotation(), localRotation) &&
      Same(t->localScale(), localScale))
    return;
  t->SetPositionAndRotation(position, rotation);
  t->SetLocalScale(localScale);
}

// Starts the search at the parent so that a canvas does not find itself. Null means there is no
// canvas above, which is what makes a root.
Canvas* ParentCanvas(const Component* c) {
  Transform* p = c->transform()->parent();
  return p ? p->gameObject()->GetComponentInParent<Canvas>() : nullptr;
}

}  // namespace

// ---- canvas ----

void Canvas::Awake() {
  CanvasRenderer::EnsureRegistered();
  // UpdateRoot does nothing without a RectTransform, so one is added here.
  if (!GetComponent<RectTransform>()) gameObject()->AddComponent<RectTransform>();
}

bool Canvas::isRootCanvas() const { return ParentCanvas(this) == nullptr; }

Canvas* Canvas::rootCanvas() const {
  const Canvas* c = this;
  while (Canvas* p = ParentCanvas(c)) c = p;
  return const_cast<Canvas*>(c);
}

// A nested canvas without its own override asks the canvas above, and so on up to an overriding
// one or the root. Under a root with order 5, a child that stores 9 without overriding reports 5.
int Canvas::sortingOrder() const {
  if (isRootCanvas() || overrideSorting_) return sortingOrder_;
  return ParentCanvas(this)->sortingOrder();
}

int Canvas::sortingLayerID() const {
  if (isRootCanvas() || overrideSorting_) return sortingLayerID_;
  return ParentCanvas(this)->sortingLayerID();
}

float Canvas::scaleFactor() const { return isRootCanvas() ? scaleFactor_ : rootCanvas()->scaleFactor(); }

// Null for an overlay, and for a camera canvas with no camera set; a world-space canvas falls back
// to the main camera instead.
Camera* Canvas::eventCamera() const {
  const Canvas* root = rootCanvas();
  if (root->renderMode_ == RenderMode::ScreenSpaceOverlay) return nullptr;
  if (root->renderMode_ == RenderMode::ScreenSpaceCamera) return root->worldCamera_.get();
  return root->worldCamera_ ? root->worldCamera_.get() : Camera::main();
}

Rect Canvas::pixelRect() const {
  const Canvas* root = rootCanvas();
  // A camera canvas without a camera is treated like an overlay and covers the whole screen.
  if (root->renderMode_ != RenderMode::ScreenSpaceOverlay && root->worldCamera_) return root->worldCamera_->pixelRect();
  return Rect(0, 0, float(Screen::width()), float(Screen::height()));
}

// Recomputes the size, scale and pose of an active screen-space root; nested and world-space
// canvases keep their own transform.
void Canvas::UpdateRoot() {
  if (!isRootCanvas() || renderMode_ == RenderMode::WorldSpace || !gameObject()->activeInHierarchy()) return;
  RectTransform* rt = GetComponent<RectTransform>();
  if (!rt) return;
  // This has to come before the size and the placement, since both use the scale factor. Without
  // an enabled scaler the stored values stay in force.
  if (auto* scaler = GetComponent<CanvasScaler>(); scaler && scaler->isActiveAndEnabled()) {
    scaleFactor_ = scaler->ComputeScaleFactor();
    referencePixelsPerUnit_ = scaler->referencePixelsPerUnit;
  }
  Rect px = pixelRect();
  Transform* t = transform();
  // With both anchors at the same point the size delta is the full size, and the centred pivot
  // makes the position below the middle of the canvas.
  rt->SetAnchorMin(Vector2::zero);
  rt->SetAnchorMax(Vector2::zero);
  rt->SetPivot({0.5f, 0.5f});
  // Dividing here and scaling the transform by the same factor cancel out on screen: 1136x640
  // pixels at factor 2 give a 568x320 canvas drawn twice as large.
  rt->SetSizeDelta(Vector2(px.width, px.height) / scaleFactor_);
  Camera* cam = renderMode_ == RenderMode::ScreenSpaceCamera ? worldCamera_.get() : nullptr;
  if (!cam) {
    // Without a camera one world unit is one pixel, so a 1136x640 screen puts the centre at (568,
    // 320).
    PlaceRoot(t, {px.x + px.width / 2, px.y + px.height / 2, 0}, Quaternion::identity, scaleFactor_);
    return;
  }
  Transform* ct = cam->transform();
  // Height of the camera's view at the canvas plane. An orthographic size is half the height; in
  // perspective, a 60 degree field of view at distance 100 sees about 115.5 units, or 0.18 units
  // per pixel on 640 pixels.
  float viewHeight = cam->orthographic() ? 2 * cam->orthographicSize()
                                         : 2 * planeDistance_ * std::tan(cam->fieldOfView() * 0.5f * Math::Deg2Rad);
  float unitsPerPixel = px.height > 0 ? viewHeight / px.height : 1;
  // Centre of the camera's pixel rectangle, planeDistance in front of it.
  Vector3 centre = cam->ScreenToWorldPoint({px.x + px.width / 2, px.y + px.height / 2, planeDistance_});
  // Taking the camera's rotation keeps the canvas parallel to the view plane.
  PlaceRoot(t, centre, ct->rotation(), unitsPerPixel * scaleFactor_);
}

void Canvas::OnEnable() {
  Enabled().push_back(this);
  // Places the canvas at once, so its size is right before the next frame hook runs.
  UpdateRoot();
}

void Canvas::OnDisable() {
  auto& v = Enabled();
  v.erase(std::remove(v.begin(), v.end(), this), v.end());
}

const std::vector<Canvas*>& Canvas::enabledCanvases() { return Enabled(); }

void Canvas::ForceUpdateCanvases() {
  auto& v = Enabled();
  if (v.empty()) return;
  // UpdateRoot may enable or disable canvases: walk a copy.
  static NestedScratch<Canvas*> scratch;
  auto copy = scratch.Take();
  copy->assign(v.begin(), v.end());
  // An earlier UpdateRoot in this loop may have destroyed or disabled a canvas that is still in
  // the copy, so each is checked just before use.
  for (Canvas* c : *copy)
    if (rt::IsAlive(c) && c->isActiveAndEnabled()) c->UpdateRoot();
}

float CanvasScaler::ComputeScaleFactor() const {
  float w = float(Screen::width()), h = float(Screen::height());
  switch (uiScaleMode) {
    case ScaleMode::ConstantPixelSize:
      return scaleFactor;
    case ScaleMode::ConstantPhysicalSize:
      // The factor is 1 at 96 dots per inch and about 3.4 at 326.
      return Screen::dpi() > 0 ? Screen::dpi() / 96.0f : 1;
    case ScaleMode::ScaleWithScreenSize:
      break;
  }
  // The ratios and their logarithms need positive sizes; otherwise the scale is left at 1.
  if (referenceResolution.x <= 0 || referenceResolution.y <= 0 || w <= 0 || h <= 0) return 1;
  // For a 1136x640 screen and a 568x640 reference the ratios are 2 and 1: Expand gives 1, Shrink
  // gives 2, and matching halfway gives about 1.41.
  float rx = w / referenceResolution.x, ry = h / referenceResolution.y;
  switch (screenMatchMode) {
    case ScreenMatchMode::Expand:
      return std::min(rx, ry);
    case ScreenMatchMode::Shrink:
      return std::max(rx, ry);
    case ScreenMatchMode::MatchWidthOrHeight:
      break;
  }
  // Blend in log space so that matching halfway between a doubled width and a halved height is 1.
  float lw = std::log2(rx), lh = std::log2(ry);
  // A match value of 0 follows the width ratio and 1 the height ratio.
  return std::pow(2.0f, Math::Lerp(lw, lh, matchWidthOrHeight));
}

// ---- graphics ----

void Graphic::OnPopulateMesh(VertexHelper& vh) const {
  vh.Clear();
  if (RectTransform* r = rectTransform()) vh.AddQuad(r->rect(), Rect(0, 0, 1, 1), color_);
}

void Graphic::SetColor(Color c) {
  if (c == color_) return;
  color_ = c;
  // Colour does not affect the size, so no layout rebuild is queued.
  SetVerticesDirty();
}

Canvas* Graphic::canvas() const { return GetComponentInParent<Canvas>(); }

void Graphic::SetAllDirty() {
  verticesDirty = materialDirty = true;
  SetLayoutDirty();
}

void Graphic::SetLayoutDirty() {
  if (RectTransform* r = rectTransform()) LayoutRebuilder::MarkLayoutForRebuild(r);
}

// Gives the graphic's place in the drawing order of its root canvas, or -1 when it or its canvas
// is not active. It walks the hierarchy on each call, so the cost grows with the number of objects
// ahead of it.
int Graphic::depth() const {
  Canvas* c = canvas();
  if (!c || !c->isActiveAndEnabled() || !isActiveAndEnabled()) return -1;
  int index = 0, found = -1;
  // Pre-order over the root canvas: later in the hierarchy draws on top.
  std::vector<Transform*> stack{c->rootCanvas()->transform()};
  while (!stack.empty() && found < 0) {
    Transform* t = stack.back();
    stack.pop_back();
    // Skipping an inactive object also skips its children, as they are never pushed.
    if (!t->gameObject()->activeInHierarchy()) continue;
    for (Component* comp : t->gameObject()->components())
      if (auto* g = dynamic_cast<Graphic*>(comp); g && g->IsAlive() && g->isActiveAndEnabled()) {
        // The index counts active graphics, not objects: a parent graphic gets 0, its first child
        // graphic 1, and the parent's next sibling graphic 2.
        if (g == this) found = index;
        ++index;
      }
    const auto& kids = t->children();
    // The stack hands back the last item first, so children are pushed in reverse to be visited in
    // order.
    for (auto it = kids.rbegin(); it != kids.rend(); ++it) stack.push_back(*it);
  }
  return found;
}

// Climbs from the graphic towards the root and lets each active filter on the way veto the point.
// The graphic's own rectangle is not tested here, so true means that nothing blocked the hit.
bool Graphic::Raycast(Vector2 sp, const Camera* cam) const {
  if (!isActiveAndEnabled()) return false;
  bool ignoreParentGroups = false;
  for (Transform* t = transform(); t;) {
    bool keepGoing = true;
    for (Component* c : t->gameObject()->components()) {
      if (!c->IsAlive()) continue;
      // The climb ends after this object, whose remaining components are still asked.
      if (auto* cv = dynamic_cast<Canvas*>(c); cv && cv->overrideSorting()) keepGoing = false;
      auto* filter = dynamic_cast<ICanvasRaycastFilter*>(c);
      if (!filter || !c->isActiveAndEnabled()) continue;
      bool valid = true;
      if (auto* group = dynamic_cast<CanvasGroup*>(c)) {
        // The first group that ignores its parents is still asked itself; groups met after it are
        // skipped, while masks and other filters keep their veto.
        if (!ignoreParentGroups) {
          ignoreParentGroups = group->ignoreParentGroups();
          valid = filter->IsRaycastLocationValid(sp, cam);
        }
      } else {
        valid = filter->IsRaycastLocationValid(sp, cam);
      }
      if (!valid) return false;
    }
    t = keepGoing ? t->parent() : nullptr;
  }
  return true;
}

// Multiplies the graphic's alpha by that of each active group above it. Alpha 0.8 under two groups
// of 0.5 gives 0.2, or 0.4 if the nearer group ignores its parents, since its own alpha is applied
// before the loop stops.
float Graphic::inheritedAlpha() const {
  float a = color_.a;
  for (Transform* t = transform(); t; t = t->parent()) {
    auto* g = t->gameObject()->GetComponent<CanvasGroup>();
    if (g && g->isActiveAndEnabled()) {
      a *= g->alpha();
      if (g->ignoreParentGroups()) break;
    }
  }
  return a;
}

// Counts the active masks above the graphic, starting at the parent so that a mask on the same
// object does not count. A canvas that overrides sorting ends the count, after a mask on its own
// object has been included.
int MaskableGraphic::stencilDepth() const {
  if (!maskable_) return 0;
  int d = 0;
  for (Transform* t = transform()->parent(); t; t = t->parent()) {
    auto* m = t->gameObject()->GetComponent<Mask>();
    if (m && m->isActiveAndEnabled()) ++d;
    if (auto* c = t->gameObject()->GetComponent<Canvas>(); c && c->overrideSorting()) break;
  }
  return d;
}

void Image::SetSprite(Sprite* s) {
  // Setting the same sprite again returns early, which avoids a needless mesh and layout rebuild.
  if (sprite_.get() == s) return;
  sprite_ = s;
  SetAllDirty();
}

void Image::SetOverrideSprite(Sprite* s) {
  if (overrideSprite_.get() == s) return;
  overrideSprite_ = s;
  SetAllDirty();
}

// Source pixels per canvas unit: a sprite of 200 on a canvas with reference 100 gives 2, so 64
// pixels take 32 units. A missing canvas or a reference of zero or less counts as 100.
float Image::pixelsPerUnit() const {
  float spritePpu = sprite_ ? sprite_->pixelsPerUnit() : 100;
  Canvas* c = canvas();
  float ref = c ? c->referencePixelsPerUnit() : 100;
  return ref > 0 ? spritePpu / ref : spritePpu / 100;
}

float Image::preferredWidth() const {
  Sprite* s = overrideSprite();
  return s ? s->rect().width / pixelsPerUnit() : 0;
}

float Image::preferredHeight() const {
  Sprite* s = overrideSprite();
  return s ? s->rect().height / pixelsPerUnit() : 0;
}

void RawImage::SetTexture(Texture* t) {
  if (texture_.get() == t) return;
  texture_ = t;
  SetAllDirty();
}

Font* Text::font() const { return font_ ? font_.get() : Font::GetDefault(); }

Text::~Text() {
  // Hands the string's buffer back for reuse by later texts; the room can be null, and then the
  // string is simply destroyed.
  if (detail::StringRoom* room = detail::ThreadTextRoom()) room->Give(text_);
}

void Text::SetText(std::string_view t) {
  if (t == text_) return;
  detail::AssignKept(detail::ThreadTextRoom(), text_, t);
  SetAllDirty();
}

float Text::preferredWidth() const {
  // The widest explicit line.
  float widest = 0;
  size_t start = 0;
  // The comparison includes the end so that an empty text, or the empty line after a final
  // newline, is measured once; the break below ends the loop.
  while (start <= text_.size()) {
    size_t end = text_.find('\n', start);
    std::string_view line(text_.data() + start, (end == std::string::npos ? text_.size() : end) - start);
    widest = std::max(widest, TextMetrics::PreferredWidth(font(), fontSize_, fontStyle_, line));
    if (end == std::string::npos) break;
    start = end + 1;
  }
  return widest;
}

float Text::preferredHeight() const {
  int lines = 1;
  RectTransform* r = rectTransform();
  // Wrapped text is counted against the current width of the rectangle, so the width has to be
  // settled before this height means anything. Without wrapping, the count is the newlines plus
  // one.
  if (hOverflow_ == HorizontalWrapMode::Wrap && r)
    lines = TextMetrics::LineCount(font(), fontSize_, fontStyle_, text_, r->rect().width);
  else
    lines = 1 + int(std::count(text_.begin(), text_.end(), '\n'));
  return TextMetrics::PreferredHeight(font(), fontSize_, lines, lineSpacing_);
}

bool Mask::IsRaycastLocationValid(Vector2 sp, const Camera* cam) const {
  // A disabled mask lets the point through instead of blocking it.
  if (!isActiveAndEnabled()) return true;
  return RectTransformUtility::RectangleContainsScreenPoint(rectTransform(), sp, cam);
}

bool RectMask2D::IsRaycastLocationValid(Vector2 sp, const Camera* cam) const {
  if (!isActiveAndEnabled()) return true;
  return RectTransformUtility::RectangleContainsScreenPoint(rectTransform(), sp, cam);
}

}  // namespace rt

// ---- materials of graphics ----

namespace rt {

Material* Graphic::material() const {
  if (Material* m = material_.get()) return m;
  return Material::GetDefault("UI/Default");
}

void Graphic::SetMaterial(Material* m) {
  material_ = m;
  SetMaterialDirty();
}

// Passes the material through each active modifier in component order. Each one receives the
// previous result, so reordering the components can change the outcome.
Material* Graphic::materialForRendering() const {
  Material* m = material();
  for (Component* c : gameObject()->components())
    if (auto* mod = dynamic_cast<IMaterialModifier*>(c); mod && c->isActiveAndEnabled())
      m = mod->GetModifiedMaterial(m);
  return m;
}

namespace {
// One cached material: the base and the stencil settings form the key, and `count` is the number
// of Add calls not yet matched by Remove.
struct StencilEntry {
  Ref<Material> base;
  Ref<Material> custom;
  int stencilID, readMask, writeMask;
  StencilOp op;
  CompareFunction comp;
  ColorWriteMask colorMask;
  int count;
};
std::vector<StencilEntry>& StencilEntries() {
  static std::vector<StencilEntry> v;
  return v;
}
RT_STATIC_RESET_ORDERED(StencilMaterials, -90, { StencilEntries().clear(); });
}  // namespace

// Equal requests share one material, so a caller must not change it for itself and must call
// Remove once for each Add. A base that is no longer alive gives null and needs no Remove.
Material* StencilMaterial::Add(Material* baseMat, int stencilID, StencilOp op, CompareFunction comp,
                               ColorWriteMask colorMask, int readMask, int writeMask) {
  if (!IsAlive(baseMat)) return nullptr;
  auto& entries = StencilEntries();
  for (auto& e : entries)
    if (e.base.get() == baseMat && e.custom && e.stencilID == stencilID && e.op == op && e.comp == comp &&
        e.colorMask == colorMask && e.readMask == readMask && e.writeMask == writeMask) {
      ++e.count;
      return e.custom.get();
    }
  auto* custom = Object::New<Material>(baseMat);
  custom->SetName("Stencil Id:" + std::to_string(stencilID) + " " + baseMat->name());
  custom->SetInt("_Stencil", stencilID);
  custom->SetInt("_StencilOp", int(op));
  custom->SetInt("_StencilComp", int(comp));
  custom->SetInt("_StencilReadMask", readMask);
  custom->SetInt("_StencilWriteMask", writeMask);
  custom->SetInt("_ColorMask", int(colorMask));
  // The values follow the field order of StencilEntry; swapping the integer ones would still
  // compile. The count starts at 1 for this caller.
  entries.push_back({baseMat, custom, stencilID, readMask, writeMask, op, comp, colorMask, 1});
  return custom;
}

// The material is destroyed with its last user: after two Adds the first Remove leaves a count of
// 1 and the second destroys it. A material not in the cache is ignored.
void StencilMaterial::Remove(Material* customMat) {
  auto& entries = StencilEntries();
  for (size_t i = 0; i < entries.size(); ++i)
    if (entries[i].custom.get() == customMat) {
      if (--entries[i].count <= 0) {
        Object::DestroyImmediate(customMat);
        entries.erase(entries.begin() + std::ptrdiff_t(i));
      }
      return;
    }
}

// Counts distinct cached materials, not their users.
int StencilMaterial::count() { return int(StencilEntries().size()); }

}  // namespace rt
