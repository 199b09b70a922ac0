// Reflection of the UI components, so templates and the inspector can carry them.
//
// A RectTransform stores its anchors, pivot and size before its anchored position: changing the
// anchors keeps the anchored position, so the position is written last. Templates apply objects
// parents first, so a child's values are set after its parent's rectangle is final.
#include "runtime/engine/type_registry.h"
#include "runtime/render/camera.h"
#include "runtime/render/font.h"
#include "runtime/render/sprite.h"
#include "runtime/render/texture.h"
#include "runtime/ui/canvas.h"
#include "runtime/ui/event_trigger.h"
#include "runtime/ui/layout.h"
#include "runtime/ui/rect_transform.h"
#include "runtime/ui/ui_behaviour.h"
#include "runtime/ui/widgets.h"

// The serialized entries cover the four shape members plus the position, which the component does
// not hold itself but reads from the Transform. Entries are written in the order listed here, so
// reordering them changes how a template is applied.
RT_TYPE(rt::RectTransform, rt::Component) {
  using R = rt::RectTransform;
  t.Property("anchorMin", &R::anchorMin, &R::SetAnchorMin).Serialized();
  t.Property("anchorMax", &R::anchorMax, &R::SetAnchorMax).Serialized();
  t.Property("pivot", &R::pivot, &R::SetPivot).Serialized();
  t.Property("sizeDelta", &R::sizeDelta, &R::SetSizeDelta).Serialized();
  // An offset, not a place: the local position it leads to depends on the anchors and pivot. In a
  // parent spanning -100 to 100, an offset of 10 lands at -90 with both anchors at 0 and at 110
  // with both at 1.
  t.Property("anchoredPosition", &R::anchoredPosition, &R::SetAnchoredPosition).Serialized();
  // Shares x and y with the entry above and takes z from the Transform's local position, so
  // marking it as well would store the same position twice.
  t.Property("anchoredPosition3D", &R::anchoredPosition3D, &R::SetAnchoredPosition3D);
  // Both offsets follow from position, size delta and pivot, so they are usable by name but not
  // stored. Position 20, size 100 and pivot 0.5 read as -30 and 70. Writing either one changes
  // size and position together.
  t.Property("offsetMin", &R::offsetMin, &R::SetOffsetMin);
  t.Property("offsetMax", &R::offsetMax, &R::SetOffsetMax);
  // Has no setter because it is computed from the parent's rectangle; resize through sizeDelta or
  // the offsets.
  t.Property("rect", &R::rect);
}

// Registered as the base that the types below name, with no factory of its own.
RT_TYPE(rt::UIBehaviour, rt::ScriptBehaviour) { t.NoFactory(); }

RT_TYPE(rt::RenderMode) {
  using M = rt::RenderMode;
  // Enumerators are listed by name, so one added to the C++ enum needs adding here too. The second
  // call carries on the same type's list.
  RT_ENUM_VALUES(t, M, ScreenSpaceOverlay, ScreenSpaceCamera);
  RT_ENUM_VALUES(t, M, WorldSpace);
}

RT_TYPE(rt::Canvas, rt::Behaviour) {
  using C = rt::Canvas;
  // Canvas values go through setters, so applying a template runs the same code as a direct call.
  t.Property("renderMode", &C::renderMode, &C::SetRenderMode).Serialized();
  t.Property("worldCamera", &C::worldCamera, &C::SetWorldCamera).Serialized();
  t.Property("planeDistance", &C::planeDistance, &C::SetPlaneDistance).Serialized();
  t.Property("overrideSorting", &C::overrideSorting, &C::SetOverrideSorting).Serialized();
  t.Property("sortingOrder", &C::sortingOrder, &C::SetSortingOrder).Serialized();
  t.Property("sortingLayerID", &C::sortingLayerID, &C::SetSortingLayerID).Serialized();
  t.Property("scaleFactor", &C::scaleFactor, &C::SetScaleFactor).Serialized();
  t.Property("referencePixelsPerUnit", &C::referencePixelsPerUnit, &C::SetReferencePixelsPerUnit).Serialized();
  // Getter only: it can be read by name but neither set nor stored.
  t.Property("isRootCanvas", &C::isRootCanvas);
}

RT_TYPE(rt::CanvasScaler::ScaleMode) {
  using M = rt::CanvasScaler::ScaleMode;
  RT_ENUM_VALUES(t, M, ConstantPixelSize, ScaleWithScreenSize);
  RT_ENUM_VALUES(t, M, ConstantPhysicalSize);
}
RT_TYPE(rt::CanvasScaler::ScreenMatchMode) {
  using M = rt::CanvasScaler::ScreenMatchMode;
  RT_ENUM_VALUES(t, M, MatchWidthOrHeight, Expand, Shrink);
}
RT_TYPE(rt::CanvasScaler, rt::UIBehaviour) {
  using S = rt::CanvasScaler;
  // These are plain members, so a write by name runs no setter. The Serialized mark is used on
  // properties only; no Field in these registrations carries it.
  t.Field("uiScaleMode", &S::uiScaleMode);
  t.Field("scaleFactor", &S::scaleFactor);
  t.Field("referenceResolution", &S::referenceResolution);
  t.Field("screenMatchMode", &S::screenMatchMode);
  t.Field("matchWidthOrHeight", &S::matchWidthOrHeight);
  t.Field("referencePixelsPerUnit", &S::referencePixelsPerUnit);
}

RT_TYPE(rt::CanvasGroup, rt::Behaviour) {
  using G = rt::CanvasGroup;
  // Setters are used for every value here, so a change made by name takes the same path as one
  // made in code.
  t.Property("alpha", &G::alpha, &G::SetAlpha).Serialized();
  t.Property("interactable", &G::interactable, &G::SetInteractable).Serialized();
  t.Property("blocksRaycasts", &G::blocksRaycasts, &G::SetBlocksRaycasts).Serialized();
  t.Property("ignoreParentGroups", &G::ignoreParentGroups, &G::SetIgnoreParentGroups).Serialized();
}

RT_TYPE(rt::Graphic, rt::UIBehaviour) {
  using G = rt::Graphic;
  // Graphic is a base for concrete graphics and gets no factory. Its colour and raycast entries
  // are registered once here, and derived types list just what they add.
  t.NoFactory();
  t.Property("color", &G::color, &G::SetColor).Serialized();
  t.Property("raycastTarget", &G::raycastTarget, &G::SetRaycastTarget).Serialized();
  // Neither canvas nor depth has a setter, so a template cannot carry them.
  t.Property("canvas", &G::canvas);
  t.Property("depth", &G::depth);
}

RT_TYPE(rt::MaskableGraphic, rt::Graphic) {
  t.NoFactory();
  // The one value added between Graphic and the image and text types below, which name this type
  // as their base.
  t.Property("maskable", &rt::MaskableGraphic::maskable, &rt::MaskableGraphic::SetMaskable).Serialized();
}

RT_TYPE(rt::Image::Type) {
  using T = rt::Image::Type;
  RT_ENUM_VALUES(t, T, Simple, Sliced, Tiled, Filled);
}
RT_TYPE(rt::Image::FillMethod) {
  using F = rt::Image::FillMethod;
  RT_ENUM_VALUES(t, F, Horizontal, Vertical, Radial90, Radial180, Radial360);
}

RT_TYPE(rt::Image, rt::MaskableGraphic) {
  using I = rt::Image;
  t.Property("sprite", &I::sprite, &I::SetSprite).Serialized();
  t.Property("type", &I::type, &I::SetType).Serialized();
  t.Property("fillMethod", &I::fillMethod, &I::SetFillMethod).Serialized();
  t.Property("fillAmount", &I::fillAmount, &I::SetFillAmount).Serialized();
  t.Property("fillClockwise", &I::fillClockwise, &I::SetFillClockwise).Serialized();
  t.Property("fillOrigin", &I::fillOrigin, &I::SetFillOrigin).Serialized();
  t.Property("preserveAspect", &I::preserveAspect, &I::SetPreserveAspect).Serialized();
  // Settable by name but not marked Serialized, so a template keeps the sprite and leaves out an
  // override put over it.
  t.Property("overrideSprite", &I::overrideSprite, &I::SetOverrideSprite);
}

RT_TYPE(rt::RawImage, rt::MaskableGraphic) {
  using I = rt::RawImage;
  // RawImage takes a texture and a rectangle where Image takes a sprite; the fill and slice
  // settings belong to Image alone.
  t.Property("texture", &I::texture, &I::SetTexture).Serialized();
  t.Property("uvRect", &I::uvRect, &I::SetUvRect).Serialized();
}

// Both wrap enums have an Overflow, which does not clash because each enum is registered as its
// own type.
RT_TYPE(rt::HorizontalWrapMode) { RT_ENUM_VALUES(t, rt::HorizontalWrapMode, Wrap, Overflow); }
RT_TYPE(rt::VerticalWrapMode) { RT_ENUM_VALUES(t, rt::VerticalWrapMode, Truncate, Overflow); }

RT_TYPE(rt::Text, rt::MaskableGraphic) {
  using T = rt::Text;
  // The lambda fixes the setter's argument as a const string reference, whatever form SetText
  // itself takes.
  t.Property("text", &T::text, [](T& x, const std::string& s) { x.SetText(s); }).Serialized();
  t.Property("font", &T::font, &T::SetFont).Serialized();
  t.Property("fontSize", &T::fontSize, &T::SetFontSize).Serialized();
  t.Property("fontStyle", &T::fontStyle, &T::SetFontStyle).Serialized();
  t.Property("alignment", &T::alignment, &T::SetAlignment).Serialized();
  t.Property("lineSpacing", &T::lineSpacing, &T::SetLineSpacing).Serialized();
  t.Property("horizontalOverflow", &T::horizontalOverflow, &T::SetHorizontalOverflow).Serialized();
  t.Property("verticalOverflow", &T::verticalOverflow, &T::SetVerticalOverflow).Serialized();
  t.Property("supportRichText", &T::supportRichText, &T::SetSupportRichText).Serialized();
}

RT_TYPE(rt::Mask, rt::UIBehaviour) {
  t.Property("showMaskGraphic", &rt::Mask::showMaskGraphic, &rt::Mask::SetShowMaskGraphic).Serialized();
}
// Has no values of its own to carry; the entry makes the type and its base known to the registry.
RT_TYPE(rt::RectMask2D, rt::UIBehaviour) {}

RT_TYPE(rt::Selectable, rt::UIBehaviour) {
  using S = rt::Selectable;
  // Button, Toggle, Slider, InputField and Dropdown all name Selectable as their base, so these
  // two entries are not repeated there.
  t.Property("interactable", &S::interactable, &S::SetInteractable).Serialized();
  t.Property("targetGraphic", &S::targetGraphic, &S::SetTargetGraphic).Serialized();
}

RT_TYPE(rt::Button, rt::Selectable) {}

RT_TYPE(rt::ToggleGroup, rt::UIBehaviour) {
  // The group's toggles are not listed here. The link is stored from the other side, in each
  // Toggle's group property.
  t.Property("allowSwitchOff", &rt::ToggleGroup::allowSwitchOff, &rt::ToggleGroup::SetAllowSwitchOff).Serialized();
}

RT_TYPE(rt::Toggle, rt::Selectable) {
  using T = rt::Toggle;
  t.Property("graphic", &T::graphic, &T::SetGraphic).Serialized();
  // Listed before isOn, so the toggle already has its group when its state is written.
  t.Property("group", &T::group, &T::SetGroup).Serialized();
  // Without notifying: a template sets state, it does not click.
  t.Property("isOn", &T::isOn, &T::SetIsOnWithoutNotify).Serialized();
}

RT_TYPE(rt::Slider::Direction) {
  using D = rt::Slider::Direction;
  RT_ENUM_VALUES(t, D, LeftToRight, RightToLeft, BottomToTop, TopToBottom);
}
RT_TYPE(rt::Slider, rt::Selectable) {
  using S = rt::Slider;
  t.Property("direction", &S::direction, &S::SetDirection).Serialized();
  // The limits and wholeNumbers come before value, so value is written to a slider whose range is
  // already its own. Keep that order when adding entries.
  t.Property("minValue", &S::minValue, &S::SetMinValue).Serialized();
  t.Property("maxValue", &S::maxValue, &S::SetMaxValue).Serialized();
  t.Property("wholeNumbers", &S::wholeNumbers, &S::SetWholeNumbers).Serialized();
  // Uses the setter without notification for the same reason as Toggle's isOn: applying a template
  // is not user input.
  t.Property("value", &S::value, &S::SetValueWithoutNotify).Serialized();
  t.Property("handleArea", &S::handleArea, &S::SetHandleArea).Serialized();
  // Not stored, since value already is. Its setter is the ordinary one, not a variant without
  // notification.
  t.Property("normalizedValue", &S::normalizedValue, &S::SetNormalizedValue);
}

RT_TYPE(rt::ScrollRect::MovementType) {
  using M = rt::ScrollRect::MovementType;
  RT_ENUM_VALUES(t, M, Unrestricted, Elastic, Clamped);
}
RT_TYPE(rt::ScrollRect, rt::UIBehaviour) {
  using S = rt::ScrollRect;
  // The two object references go through setters, while the scrolling options below are plain
  // members written directly.
  t.Property("content", &S::content, &S::SetContent).Serialized();
  t.Property("viewport", &S::viewport, &S::SetViewport).Serialized();
  t.Field("horizontal", &S::horizontal);
  t.Field("vertical", &S::vertical);
  t.Field("movementType", &S::movementType);
  t.Field("elasticity", &S::elasticity);
  t.Field("inertia", &S::inertia);
  t.Field("decelerationRate", &S::decelerationRate);
  t.Field("scrollSensitivity", &S::scrollSensitivity);
  // Left unmarked, so a template does not carry a scroll position under this name.
  t.Property("normalizedPosition", &S::normalizedPosition, &S::SetNormalizedPosition);
}

RT_TYPE(rt::InputField::ContentType) {
  using C = rt::InputField::ContentType;
  RT_ENUM_VALUES(t, C, Standard, Autocorrected, IntegerNumber, DecimalNumber, Alphanumeric, Name, EmailAddress,
                 Password, Pin, Custom);
}
RT_TYPE(rt::InputField::CharacterValidation) {
  using V = rt::InputField::CharacterValidation;
  // Several names also occur in ContentType, but the two enums are separate types and a property
  // takes names from its own.
  RT_ENUM_VALUES(t, V, None, Integer, Decimal, Alphanumeric, Name, EmailAddress);
}
RT_TYPE(rt::InputField, rt::Selectable) {
  using F = rt::InputField;
  t.Property("textComponent", &F::textComponent, &F::SetTextComponent).Serialized();
  t.Property("placeholder", &F::placeholder, &F::SetPlaceholder).Serialized();
  t.Property("contentType", &F::contentType, &F::SetContentType).Serialized();
  // Follows contentType, so a stored validation is written over whatever setting the content type
  // leaves behind.
  t.Property("characterValidation", &F::characterValidation, &F::SetCharacterValidation).Serialized();
  t.Property("characterLimit", &F::characterLimit, &F::SetCharacterLimit).Serialized();
  t.Field("readOnly", &F::readOnly);
  // Last, so the text arrives once content type, validation and limit are in place. The lambda
  // picks the setter without notification, so loading a text does not count as typing.
  t.Property("text", &F::text, [](F& f, const std::string& s) { f.SetTextWithoutNotify(s); }).Serialized();
}

RT_TYPE(rt::LayoutElement, rt::UIBehaviour) {
  using L = rt::LayoutElement;
  t.Property("ignoreLayout", &L::ignoreLayout, &L::SetIgnoreLayout).Serialized();
  // Sizes come in width and height pairs for minimum, preferred and flexible; each is a separate
  // entry, so one axis can be set without the other.
  t.Property("minWidth", &L::minWidth, &L::SetMinWidth).Serialized();
  t.Property("minHeight", &L::minHeight, &L::SetMinHeight).Serialized();
  t.Property("preferredWidth", &L::preferredWidth, &L::SetPreferredWidth).Serialized();
  t.Property("preferredHeight", &L::preferredHeight, &L::SetPreferredHeight).Serialized();
  t.Property("flexibleWidth", &L::flexibleWidth, &L::SetFlexibleWidth).Serialized();
  t.Property("flexibleHeight", &L::flexibleHeight, &L::SetFlexibleHeight).Serialized();
  t.Property("layoutPriority", &L::layoutPriority, &L::SetLayoutPriority).Serialized();
}

// A value type with no base, described member by member. The order is left, right, top, bottom,
// not clockwise.
RT_TYPE(rt::RectOffset) {
  t.Field("left", &rt::RectOffset::left);
  t.Field("right", &rt::RectOffset::right);
  t.Field("top", &rt::RectOffset::top);
  t.Field("bottom", &rt::RectOffset::bottom);
}

RT_TYPE(rt::LayoutGroup, rt::UIBehaviour) {
  using L = rt::LayoutGroup;
  // Shared base of the row, column and grid groups, which inherit padding and alignment from here.
  t.NoFactory();
  t.Property("padding", &L::padding, &L::SetPadding).Serialized();
  t.Property("childAlignment", &L::childAlignment, &L::SetChildAlignment).Serialized();
}

RT_TYPE(rt::HorizontalOrVerticalLayoutGroup, rt::LayoutGroup) {
  using L = rt::HorizontalOrVerticalLayoutGroup;
  // An intermediate base: the row and column groups share every setting, so both are registered
  // below with empty bodies and differ by type alone.
  t.NoFactory();
  t.Property("spacing", &L::spacing, &L::SetSpacing).Serialized();
  t.Property("childForceExpandWidth", &L::childForceExpandWidth, &L::SetChildForceExpandWidth).Serialized();
  t.Property("childForceExpandHeight", &L::childForceExpandHeight, &L::SetChildForceExpandHeight).Serialized();
  t.Property("childControlWidth", &L::childControlWidth, &L::SetChildControlWidth).Serialized();
  t.Property("childControlHeight", &L::childControlHeight, &L::SetChildControlHeight).Serialized();
}
RT_TYPE(rt::HorizontalLayoutGroup, rt::HorizontalOrVerticalLayoutGroup) {}
RT_TYPE(rt::VerticalLayoutGroup, rt::HorizontalOrVerticalLayoutGroup) {}

RT_TYPE(rt::GridLayoutGroup::Corner) {
  using C = rt::GridLayoutGroup::Corner;
  RT_ENUM_VALUES(t, C, UpperLeft, UpperRight, LowerLeft);
  RT_ENUM_VALUES(t, C, LowerRight);
}
// Has the same enumerator names as the RectTransform axis but is a distinct type.
RT_TYPE(rt::GridLayoutGroup::Axis) { RT_ENUM_VALUES(t, rt::GridLayoutGroup::Axis, Horizontal, Vertical); }
RT_TYPE(rt::GridLayoutGroup::Constraint) {
  using C = rt::GridLayoutGroup::Constraint;
  RT_ENUM_VALUES(t, C, Flexible, FixedColumnCount, FixedRowCount);
}
RT_TYPE(rt::GridLayoutGroup, rt::LayoutGroup) {
  using G = rt::GridLayoutGroup;
  t.Property("startCorner", &G::startCorner, &G::SetStartCorner).Serialized();
  t.Property("startAxis", &G::startAxis, &G::SetStartAxis).Serialized();
  t.Property("cellSize", &G::cellSize, &G::SetCellSize).Serialized();
  // Registered again because the grid derives from LayoutGroup directly and does not inherit the
  // spacing of the row and column groups.
  t.Property("spacing", &G::spacing, &G::SetSpacing).Serialized();
  t.Property("constraint", &G::constraint, &G::SetConstraint).Serialized();
  // Written after constraint, so the count is applied with the mode already chosen.
  t.Property("constraintCount", &G::constraintCount, &G::SetConstraintCount).Serialized();
}

RT_TYPE(rt::ContentSizeFitter::FitMode) {
  using F = rt::ContentSizeFitter::FitMode;
  RT_ENUM_VALUES(t, F, Unconstrained, MinSize, PreferredSize);
}
RT_TYPE(rt::ContentSizeFitter, rt::UIBehaviour) {
  using F = rt::ContentSizeFitter;
  // One FitMode enum serves both axes, and each axis is stored on its own, so a fitter can drive
  // the height and leave the width alone.
  t.Property("horizontalFit", &F::horizontalFit, &F::SetHorizontalFit).Serialized();
  t.Property("verticalFit", &F::verticalFit, &F::SetVerticalFit).Serialized();
}

// The element type of Dropdown's options, which are a vector of these, so its members need a
// description of their own.
RT_TYPE(rt::Dropdown::OptionData) {
  t.Field("text", &rt::Dropdown::OptionData::text);
  t.Field("image", &rt::Dropdown::OptionData::image);
}
RT_TYPE(rt::Dropdown, rt::Selectable) {
  using D = rt::Dropdown;
  t.Property("captionText", &D::captionText, &D::SetCaptionText).Serialized();
  // Options before the value, which is clamped to them.
  t.Property("options", &D::options, [](D& d, const std::vector<D::OptionData>& o) { d.SetOptions(o); }).Serialized();
  // Set without notification, like the toggle and slider states.
  t.Property("value", &D::value, &D::SetValueWithoutNotify).Serialized();
}

// A pointer event as handlers (and scripts) read it: a copy of the pointer's state at the event.
RT_TYPE(rt::PointerEventData) {
  using P = rt::PointerEventData;
  // Plain members with no Serialized mark: they are there to be read by name during an event, not
  // kept in a template.
  t.Field("pointerId", &P::pointerId);
  t.Field("position", &P::position);
  t.Field("delta", &P::delta);
  t.Field("pressPosition", &P::pressPosition);
  t.Field("scrollDelta", &P::scrollDelta);
  t.Field("clickTime", &P::clickTime);
  t.Field("clickCount", &P::clickCount);
  t.Field("dragging", &P::dragging);
}
// Registers the type alone; no members of the trigger are exposed by name.
RT_TYPE(rt::EventTrigger, rt::UIBehaviour) {}

// Scenes carry their event system and the canvases' raycasters.
RT_TYPE(rt::BaseRaycaster, rt::UIBehaviour) { t.NoFactory(); }
RT_TYPE(rt::GraphicRaycaster, rt::BaseRaycaster) {
  // The only entry a canvas raycaster adds; its base registers none.
  t.Field("ignoreReversedGraphics", &rt::GraphicRaycaster::ignoreReversedGraphics);
}
RT_TYPE(rt::EventSystem, rt::UIBehaviour) {}
